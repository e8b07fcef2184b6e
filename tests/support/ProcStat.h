// Figures of a running process read from /proc, for the benchmarks and tests.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>

namespace bbtest {

// utime + stime in clock ticks.
long long ProcCpuTicks(pid_t pid);
// A "Key:" line of /proc/PID/status in KiB (VmHWM:, VmRSS:), -1 when absent.
long ProcStatusKb(pid_t pid, const char* key);
// Each thread's name and utime + stime ticks, by thread id.
std::map<int, std::pair<std::string, long long>> ProcThreadTicks(pid_t pid);
// How often a thread of this process gave up the processor by itself (it
// blocked or slept), -1 when unknown: a thread blocked in the kernel shows no
// more while it waits, one that polls shows every poll.
long long ThreadVoluntarySwitches(pid_t tid);
// The process of that command name whose BB_BOARD_ROOT is root, or -1.
pid_t ProcOfBoard(const char* name, const std::string& root);

}  // namespace bbtest
