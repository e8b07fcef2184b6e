#include "CGps.h"

#include <cstring>

CGps::CGps(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_GPS") {}

CGps::~CGps() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CGps::SetPower(int on, int a, int b) {
    (void)a;
    (void)b;
    Call("SetPower(%d)", on);
    return 1;
}

int CGps::SetAlwaysPowerOn(int n) { return n; }

void CGps::SetLog(CLog* log) { (void)log; }

void CGps::SetLogEnable(int on) { Call("SetLogEnable(%d)", on); }

void CGps::SetSpeedType(int type) { Call("SetSpeedType(%d)", type); }

int CGps::ClearTimeSync() {
    Call("ClearTimeSync()");
    return 0;
}

int CGps::BootStart() { return 1; }

int CGps::GetStatus() { return 0; }

int CGps::IsReceived() { return 0; }

int CGps::GetPosition(float* latitude, float* longitude, float* speed) {
    if (latitude != nullptr) *latitude = 0.0f;
    if (longitude != nullptr) *longitude = 0.0f;
    if (speed != nullptr) *speed = 0.0f;
    return GetStatus();
}

int CGps::GetLatitudeDir() { return 0; }

int CGps::GetLongitudeDir() { return 0; }

int CGps::GetDistance() { return 0; }

int CGps::GetMaxSpeed() { return 0; }

int CGps::GetValue() { return 0; }

int CGps::GetGPSTime(struct tm* tm) {
    if (tm != nullptr) memset(tm, 0, sizeof *tm);
    return 0;
}

int CGps::ConvertRMCTime2TM(const GPS_RMC_INFO* rmc, struct tm* tm) {
    if (rmc == nullptr || tm == nullptr) return 0;
    memset(tm, 0, sizeof *tm);
    tm->tm_year = 100 + rmc->year;
    tm->tm_mon = rmc->month - 1;
    tm->tm_mday = rmc->day;
    tm->tm_hour = rmc->hour;
    tm->tm_min = rmc->minute;
    tm->tm_sec = rmc->second;
    return 1;
}
