// Watchdog driver (id 11): keeps the power-management chip's watchdog fed
// through its sysfs files. The thread writes the refresh file every 2 s
// unless the refresh is stopped; disabling the driver does not stop it (only
// RefreshStop or Destroy do), so a shut-down that disables every driver
// stays guarded until the controller asks otherwise.
#pragma once

#include <atomic>
#include <string>

#include "CDriverCommon.h"

class CWatchdog : public CDriverCommon {
public:
    // thread false: no worker thread; a test calls ThreadStart and Cycle itself.
    CWatchdog(int id, const char* name, bool thread = true);
    ~CWatchdog() override;

    int Create() override;
    void RefreshStop();
    void RefreshStart();
    // Writes the interval (the chip's unit; the controller uses 20 and 10)
    // and one refresh, stopped or not.
    void SetInterval(int interval);
    void DisableExternal();
    void ForceExternal();

    // The worker's steps: the start writes, then one pass per period.
    void ThreadStart();
    void Cycle();

private:
    static void* WatchdogThreadMain(void* self);
    void WatchdogThread();
    // One decimal write to a sysfs file; the text written, "" when the file
    // is not there (then nothing is written).
    static std::string WriteValue(const char* path, int value);

    const bool m_withThread;
    std::atomic<int> m_stop{0};
};
