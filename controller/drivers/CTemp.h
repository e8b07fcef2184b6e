// Temperature driver (id 8). Stand-in until the driver is built: the board's
// thermal zone as it reads now (45 degrees on a bench, 0 when unreadable),
// with no events.
#pragma once

#include <cstdint>

#include "CDriverCommon.h"

class CMicom;
class CRtc;
class CGsensor;

// The nine limits, in this order (degrees C, waits in ms).
struct TEMP_LIMIT_INFO {
    int32_t powerOn;
    int32_t powerOff;
    int32_t lcdOn;
    int32_t lcdOff;
    int32_t clockDown;
    int32_t clockUp;
    int32_t tempWait;
    int32_t lcdWait;
    int32_t clkWait;
};
static_assert(sizeof(TEMP_LIMIT_INFO) == 36, "nine int32 limits");

class CTemp : public CDriverCommon {
public:
    CTemp(int id, const char* name, CMicom* micom, CRtc* rtc, CGsensor* gsensor);
    ~CTemp() override;

    int IsReady();
    // Degrees C.
    int GetTemperature();
    int GetPowerOffTemp();
    void SetTemperatureLimit(TEMP_LIMIT_INFO limit);
    void SetHighTempEvent(int enable);
    void SetRecordMode(int mode);
};
