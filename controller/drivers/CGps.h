// GPS driver (id 3). Stand-in until the driver is built: no receiver
// answers, so there is never a fix.
#pragma once

#include <ctime>

#include "CDriverCommon.h"
#include "GpsRmcInfo.h"

class CLog;

class CGps : public CDriverCommon {
public:
    CGps(int id, const char* name);
    ~CGps() override;

    // Only the first argument counts.
    int SetPower(int on, int a = 0, int b = 0);
    int SetAlwaysPowerOn(int n);
    void SetLog(CLog* log);
    void SetLogEnable(int on);
    void SetSpeedType(int type);
    int ClearTimeSync();
    int BootStart();
    // 0 none, 1 connected, 2 fix.
    int GetStatus();
    int IsReceived();
    // All 0 without a fix; returns the status.
    int GetPosition(float* latitude, float* longitude, float* speed);
    int GetLatitudeDir();
    int GetLongitudeDir();
    int GetDistance();
    int GetMaxSpeed();
    int GetValue();
    int GetGPSTime(struct tm* tm);
    // The date and time of an RMC record (UTC) as a calendar time; 1.
    int ConvertRMCTime2TM(const GPS_RMC_INFO* rmc, struct tm* tm);
};
