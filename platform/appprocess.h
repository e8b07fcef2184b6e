// Process, clock, memory and call-stack helpers of the platform.
// Host: a process counts only when it runs in the same board root as the
// caller, so systems in several board roots side by side never see or signal
// each other.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// Pid of a running process with that command name (not the caller), or -1.
int AppIsRunning(const char* name);
// Ends the process pid when, and only when, it runs under that command name:
// SIGTERM, then SIGKILL after a short wait. Nothing for pid 0 or below.
// Returns 1 when it signalled, -1 otherwise.
int KillApp(const char* name, int pid);
// Prints the caller's call stack to standard error.
void API_PrintCallStack();

// Milliseconds and seconds since boot, monotonic.
uint64_t Clock_GetSystemElapseMSEC();
uint64_t Clock_GetSystemElapseSEC();
// The board's wall time in seconds, and as local calendar time.
time_t Clock_GetSystemTime();
int Clock_GetSystemTimeTM(struct tm* out);

// The platform allocator: a block of the size asked for, or null when none is left.
void* bbMemAlloc(size_t size);
void bbMemFree(void* p);
