// Watchdog driver (id 11): refreshes the PMIC watchdog. Stand-in until the
// driver is built: records the commands it is given.
#pragma once

#include "CDriverCommon.h"

class CWatchdog : public CDriverCommon {
public:
    CWatchdog(int id, const char* name);
    ~CWatchdog() override;

    void RefreshStop();
    void RefreshStart();
    // Interval in the PMIC's unit (seconds).
    void SetInterval(int interval);
    void DisableExternal();
    void ForceExternal();
};
