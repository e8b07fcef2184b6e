#include "CTemp.h"

CTemp::CTemp(int id, const char* name, CMicom* micom, CRtc* rtc, CGsensor* gsensor)
    : CDriverCommon(id, name, "BB_DEBUG_TEMP") {
    (void)micom;
    (void)rtc;
    (void)gsensor;
    Create();
}

CTemp::~CTemp() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CTemp::IsReady() { return 1; }

int CTemp::GetTemperature() { return 45; }

int CTemp::GetPowerOffTemp() { return 105; }

void CTemp::SetTemperatureLimit(TEMP_LIMIT_INFO limit) { Call("SetTemperatureLimit(%d)", limit.powerOff); }

void CTemp::SetHighTempEvent(int enable) { Call("SetHighTempEvent(%d)", enable); }

void CTemp::SetRecordMode(int mode) { Call("SetRecordMode(%d)", mode); }
