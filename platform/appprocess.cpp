/*
 * Finds and ends processes through /proc, and wraps the clocks, the allocator and the stack
 * printer. Looking up and killing share one test, Matches: the command name, then a live state,
 * then, on a host, the same board root. KillApp repeats that test before each signal, because a
 * pid can pass to another process in the meantime. The clock calls split in two: elapsed time is
 * monotonic, while calendar time comes from the board's wall clock.
 */
#include "appprocess.h"

#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoardClock.h"
#include "BoardPath.h"

namespace {

constexpr size_t kCommLen = 15;  // the kernel keeps 15 characters of a name

// Reads at most max bytes and drops the rest without a sign. The files of /proc report no useful
// size, so the buffer is sized by the caller. An empty read still returns true.
bool ReadSmall(const std::string& path, std::string* out, size_t max) {
    FILE* f = fopen(path.c_str(), "re");
    if (f == nullptr) return false;
    out->resize(max);
    size_t n = fread(out->data(), 1, max, f);
    fclose(f);
    out->resize(n);
    return true;
}

bool NameMatches(int pid, const char* name) {
    std::string comm;
    if (!ReadSmall("/proc/" + std::to_string(pid) + "/comm", &comm, 64)) return false;
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    // The wanted name is cut as the kernel cuts it: "ardeno_controller" is compared as
    // "ardeno_controll". Two long names with the same first 15 characters therefore match alike.
    return comm == std::string(name).substr(0, kCommLen);
}

// A zombie or a process being torn down does not run any more.
bool IsLive(int pid) {
    std::string stat;
    if (!ReadSmall("/proc/" + std::to_string(pid) + "/stat", &stat, 512)) return false;
    // The name stands in parentheses and may itself hold spaces or ')', so the last ')' is taken:
    // in "12 (a) b) S 1" the state S is two characters after it.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

bool SameBoardRoot(int pid) {
    if (!BoardIsHost()) return true;
    const std::string& root = BoardRoot();
    std::string env;
    // The variables are separated by NUL bytes. An environment that cannot be read counts as
    // another root.
    if (!ReadSmall("/proc/" + std::to_string(pid) + "/environ", &env, 1 << 16)) return false;
    const std::string want = "BB_BOARD_ROOT=";
    size_t pos = 0;
    while (pos < env.size()) {
        size_t end = env.find('\0', pos);
        if (end == std::string::npos) end = env.size();
        if (env.compare(pos, want.size(), want) == 0) {
            std::string theirs = env.substr(pos + want.size(), end - pos - want.size());
            while (theirs.size() > 1 && theirs.back() == '/') theirs.pop_back();
            return theirs == root;
        }
        pos = end + 1;
    }
    // A process without the variable matches only a caller whose own root is empty.
    return root.empty();
}

bool Matches(int pid, const char* name) { return NameMatches(pid, name) && IsLive(pid) && SameBoardRoot(pid); }

}  // namespace

int AppIsRunning(const char* name) {
    if (name == nullptr || *name == '\0') return -1;
    DIR* d = opendir("/proc");
    if (d == nullptr) return -1;
    const int self = static_cast<int>(getpid());
    int found = -1;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        // Skips entries that are not wholly a number, such as "self", and the caller's own
        // process.
        if (end == e->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
        if (Matches(static_cast<int>(pid), name)) {
            found = static_cast<int>(pid);
            break;
        }
    }
    closedir(d);
    return found;
}

int KillApp(const char* name, int pid) {
    if (name == nullptr || pid <= 0 || pid == static_cast<int>(getpid())) return -1;
    if (!Matches(pid, name)) return -1;
    if (kill(pid, SIGTERM) != 0) return -1;
    for (int i = 0; i < 100; ++i) {  // up to 1 s for a tidy end
        if (!IsLive(pid)) return 1;
        usleep(10 * 1000);
    }
    // After the wait the pid may belong to a new process, so the whole test runs again before the
    // signal that cannot be caught.
    if (Matches(pid, name)) kill(pid, SIGKILL);
    return 1;
}

// backtrace() loads libgcc on its first call, which allocates: done once at
// start, so the fault handlers that print the stack do not allocate.
[[maybe_unused]] const bool kBacktraceLoaded = [] {
    void* frame[1];
    return backtrace(frame, 1) >= 0;
}();

void API_PrintCallStack() {
    void* frames[64];
    int n = backtrace(frames, 64);
    // Writes straight to the descriptor, where backtrace_symbols would allocate its result.
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}

uint64_t Clock_GetSystemElapseMSEC() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 12 s and 345678901 ns give 12345; the part below a millisecond is dropped.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t Clock_GetSystemElapseSEC() { return Clock_GetSystemElapseMSEC() / 1000u; }

time_t Clock_GetSystemTime() { return BoardWallTime(); }

int Clock_GetSystemTimeTM(struct tm* out) {
    if (out == nullptr) return -1;
    time_t t = BoardWallTime();
    return localtime_r(&t, out) != nullptr ? 1 : -1;
}

// malloc(0) may return null, which a caller would take for exhausted memory.
void* bbMemAlloc(size_t size) { return malloc(size == 0 ? 1 : size); }

void bbMemFree(void* p) { free(p); }
