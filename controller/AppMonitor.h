// The controller's monitors: the IPC App and CPU-usage threads started at
// start-up, and the memory figures of the system-status timer.
#pragma once

#include <cstdint>

// The four figures the once-a-second refresh copies into MAINCTL_INFO.
struct AppSystemStatus {
    int32_t memUsedMB;
    int32_t memTotalMB;
    int32_t cpuUser;
    int32_t cpuSystem;
};

// Clears MAINCTL_INFO, then starts the IPC App thread and the CPU-usage
// thread; a thread that cannot be created is only logged. Returns 1.
int AppMonitorCpuUsage();
// Samples the CPU load every 5 s while its run flag is set.
void* AppCpuUsageThread(void* arg);
// Stops and joins the CPU-usage thread when it runs.
void AppCpuUsageThreadStop();
// Reads /proc/meminfo, logs temperature, voltage and memory and keeps the
// figures. Returns 1.
int AppPrintSystemStatus();
AppSystemStatus AppGetSystemStatus();
