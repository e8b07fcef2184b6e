// G-sensor driver (id 2). Stand-in until the driver is built: a unit at rest
// that never reports an impact.
#pragma once

#include "CDriverCommon.h"

class CLog;

class CGsensor : public CDriverCommon {
public:
    CGsensor(int id, const char* name);
    ~CGsensor() override;

    // Clears the run and enable flags without joining (before all drivers are disabled).
    void Stop();
    void SetRecordMode(int park);
    // The current acceleration in g.
    void GetGValue(float* x, float* y, float* z);
    void SetLog(CLog* log);
    void SetLogEnable(int on);
    int SetWakeupMode(int mode);
    int GetWakeupStatus();
};
