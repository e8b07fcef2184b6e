#include "CTemp.h"

#include <cstdlib>
#include <string>

#include "BoardPath.h"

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

// The board's thermal zone in millidegrees; a zone that cannot be read reads as 0 degrees.
int CTemp::GetTemperature() {
    std::string text;
    if (!BoardReadText("/sys/devices/virtual/thermal/thermal_zone0/temp", &text, 64)) return 0;
    return atoi(text.c_str()) / 1000;
}

int CTemp::GetPowerOffTemp() { return 105; }

void CTemp::SetTemperatureLimit(TEMP_LIMIT_INFO limit) { Call("SetTemperatureLimit(%d)", limit.powerOff); }

void CTemp::SetHighTempEvent(int enable) { Call("SetHighTempEvent(%d)", enable); }

void CTemp::SetRecordMode(int mode) { Call("SetRecordMode(%d)", mode); }
