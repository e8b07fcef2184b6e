/*
 * Starts the controller's two background threads and keeps a small status record of memory and CPU
 * load. The sampling thread stores its latest CPU figures in two atomics every five seconds.
 * AppPrintSystemStatus reads the memory figures, logs them and joins them with those atomics in
 * gStatus, from which AppGetSystemStatus returns a copy. AppCpuUsageThreadStop ends the sampling
 * thread only; the IPC App thread has its own stop.
 */
#include "AppMonitor.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcThread.h"
#include "AppShared.h"
#include "BoardPath.h"
#include "qzxutil.h"

namespace {

constexpr int kSampleMs = 5000;
constexpr int kMeminfoLines = 45;

// The run flag, under a lock so that a stop wakes the 5 s wait at once.
std::mutex gCpuMutex;
std::condition_variable gCpuWake;
std::atomic<int> gCpuRun{0};
pthread_t gCpuThread{};
bool gCpuStarted = false;
std::atomic<int> gCpuUser{0};
std::atomic<int> gCpuSystem{0};

std::mutex gStatusMutex;
AppSystemStatus gStatus{};

// "%[^0-9]%d[0-9]": the first number of a line.
int NumberOf(const char* line) {
    // The scan width of 127 leaves room for the NUL. "MemTotal: 2048000 kB" gives 2048000; a line
    // without a number, or one that starts with a digit, gives 0.
    char label[128];
    int value = 0;
    return sscanf(line, "%127[^0-9]%d", label, &value) == 2 ? value : 0;
}

bool Starts(const char* line, const char* key) { return strncmp(line, key, strlen(key)) == 0; }

}  // namespace

int AppMonitorCpuUsage() {
    {
        // Cleared before either thread starts, because the IPC App thread writes to this record
        // too. A later call would wipe the values gathered since.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        memset(AppGetInfo(), 0, sizeof(MAINCTL_INFO));
    }
    const int err = AppIpcThreadStart();
    if (err == 0) {
        APP_LOG(0, "IPC App Interface - create ok : pid - %d, tid - %ld\n", static_cast<int>(getpid()),
                static_cast<long>(AppIpcThreadId()));
    } else {
        APP_LOG(-1, "IPC App Interface - create error:%d(%s)\n", err, strerror(err));
    }
    gCpuRun.store(1);
    const int ret = pthread_create(&gCpuThread, nullptr, AppCpuUsageThread, nullptr);
    if (ret == 0) {
        gCpuStarted = true;
        APP_LOG(0, "AppMonitorCpuUsage - create ok : ret - %d, tid - %ld\n", ret, static_cast<long>(gCpuThread));
    } else {
        gCpuRun.store(0);
        APP_LOG(-1, "AppMonitorCpuUsage - create error:%d(%s)\n", ret, strerror(ret));
    }
    // Returned even if a thread could not be created; failures show only in the log.
    return 1;
}

void* AppCpuUsageThread(void* arg) {
    (void)arg;
    QZXUTIL_CPU_READER* reader = QZXUTIL_UsageCpuOpen();
    while (gCpuRun.load() != 0) {
        QZXUTIL_CPU_USAGE sample{};
        if (reader != nullptr && QZXUTIL_UsageCpuGet(reader, &sample) == 1) {
            APP_LOG(-1, "%s: USR %d%% / SYS %d%% (%d%%)\n", sample.name, sample.user, sample.system, sample.total);
            gCpuUser.store(sample.user);
            gCpuSystem.store(sample.system);
        }
        std::unique_lock<std::mutex> lock(gCpuMutex);
        // The predicate is tested before waiting and after each wake-up, so a stop that came early
        // is noticed and a spurious wake-up does not shorten the interval.
        gCpuWake.wait_for(lock, std::chrono::milliseconds(kSampleMs), [] { return gCpuRun.load() == 0; });
    }
    QZXUTIL_UsageCpuClose(reader);
    return nullptr;
}

void AppCpuUsageThreadStop() {
    if (!gCpuStarted) return;
    {
        // Changing the flag under the mutex keeps the stop from falling between the thread's test
        // and its wait, where the notification would be lost for up to 5 s.
        std::lock_guard<std::mutex> lock(gCpuMutex);
        gCpuRun.store(0);
    }
    gCpuWake.notify_all();
    pthread_join(gCpuThread, nullptr);
    gCpuStarted = false;
}

int AppPrintSystemStatus() {
    // If the file cannot be opened, a total of 100 kB becomes 0 MB below and leads to the error
    // line instead of a division by zero.
    int total = 100, free = 0, buffers = 0, cached = 0, cmaTotal = 0, cmaFree = 0;
    if (FILE* f = BoardFopen("/proc/meminfo", "r")) {
        char line[128];
        bool afterCached = false;
        for (int n = 0; n < kMeminfoLines && fgets(line, sizeof line, f) != nullptr; ++n) {
            // Once Cached has been seen, only the Cma lines matter, and CmaFree ends the search.
            // Kernels without them leave both values at 0.
            if (afterCached) {
                if (!Starts(line, "Cma")) continue;
                if (Starts(line, "CmaTotal:")) cmaTotal = NumberOf(line);
                if (Starts(line, "CmaFree:")) {
                    cmaFree = NumberOf(line);
                    break;
                }
            } else if (Starts(line, "MemTotal:")) {
                total = NumberOf(line);
            } else if (Starts(line, "MemFree:")) {
                free = NumberOf(line);
            } else if (Starts(line, "Buffers:")) {
                buffers = NumberOf(line);
            } else if (Starts(line, "Cached:")) {
                cached = NumberOf(line);
                afterCached = true;
            }
        }
        fclose(f);
    }
    // Each term is cut to whole MB on its own. With 2048000 total, 512000 free, 20480 buffers and
    // 409600 cached this is 1500 - 20 - 400 = 1080 MB, which is 54% of 2000 MB.
    const int used = ((total - free) / 1024) - buffers / 1024 - cached / 1024;
    const int totalMB = total / 1024;
    if (used == 0) APP_LOG(-1, "use_mem:%d\n", used);
    int temperature;
    float volt;
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        temperature = AppGetInfo()->temperature;
        volt = AppGetInfo()->voltageLevel;
    }
    APP_LOG(-1, "Temp:%03d 'C. Volt:%02.1f V\n", temperature, static_cast<double>(volt));
    if (totalMB == 0) {
        APP_LOG(-1, "MEM: total mem error:0\n");
    } else {
        const int16_t percent = static_cast<int16_t>(used * 100 / totalMB);
        APP_LOG(-1, "MEM: %dM/%dM %d%% (CMA %dM/%dM)", used, totalMB, percent, (cmaTotal - cmaFree) / 1024,
                cmaTotal / 1024);
    }
    // Held to the end, so that AppGetSystemStatus sees the four values of one update together.
    std::lock_guard<std::mutex> lock(gStatusMutex);
    gStatus.memUsedMB = used;
    gStatus.memTotalMB = totalMB;
    gStatus.cpuUser = gCpuUser.load();
    gStatus.cpuSystem = gCpuSystem.load();
    return 1;
}

AppSystemStatus AppGetSystemStatus() {
    std::lock_guard<std::mutex> lock(gStatusMutex);
    return gStatus;
}
