#include "CLog.h"

CLog::CLog(int id, const char* name, CBattery* battery, CTemp* temp) : CDriverCommon(id, name, "BB_DEBUG_LOG") {
    (void)battery;
    (void)temp;
    Create();
}

CLog::~CLog() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CLog::BootLogPush(int close, int type, int code) {
    Call("BootLogPush(%d,%d,%d)", close, type, code);
    return 0;
}

int CLog::BootEnable(int countSwitch, int* bootCount, int* offCount) {
    Call("BootEnable(%d)", countSwitch);
    if (bootCount != nullptr) *bootCount = 0;
    if (offCount != nullptr) *offCount = 0;
    return 0;
}

int CLog::IsBootLogReady() { return 0; }

int CLog::IsLogOpen() { return 0; }

int CLog::LogClose() {
    Call("LogClose()");
    return 0;
}

int CLog::LogProtect(int value) {
    Call("LogProtect(%d)", value);
    return 0;
}

int CLog::GpsEnable() { return 0; }

int CLog::VoltageEnable() { return 0; }

int CLog::TemperatureEnable() { return 0; }

int CLog::GSensorEnable() { return 0; }

int CLog::OBDEnable() { return 0; }

int CLog::GSensorPush(float x, float y, float z) {
    (void)x;
    (void)y;
    (void)z;
    return 0;
}
