// Log driver (id 20): boot log and sensor text logs on the card. Stand-in
// until the driver is built: no log is ever open.
#pragma once

#include "CDriverCommon.h"

class CBattery;
class CTemp;

class CLog : public CDriverCommon {
public:
    CLog(int id, const char* name, CBattery* battery, CTemp* temp);
    ~CLog() override;

    // Appends one boot-log record; close > 0 closes the boot log after it.
    int BootLogPush(int close, int type, int code);
    int BootEnable(int countSwitch, int* bootCount, int* offCount);
    int IsBootLogReady();
    int IsLogOpen();
    int LogClose();
    int LogProtect(int value);
    int GpsEnable();
    int VoltageEnable();
    int TemperatureEnable();
    int GSensorEnable();
    int OBDEnable();
    // Appends one line of acceleration (g) to the G-sensor log when it is open.
    int GSensorPush(float x, float y, float z);
};
