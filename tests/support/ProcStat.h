// Figures of a running process read from /proc, for the benchmarks.
#pragma once

#include <sys/types.h>

namespace bbtest {

// utime + stime in clock ticks.
long long ProcCpuTicks(pid_t pid);
// A "Key:" line of /proc/PID/status in KiB (VmHWM:, VmRSS:), -1 when absent.
long ProcStatusKb(pid_t pid, const char* key);

}  // namespace bbtest
