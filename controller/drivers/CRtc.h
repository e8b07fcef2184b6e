// Real-time clock driver (id 10). Stand-in until the driver is built: no chip
// answers, so the time comes from the system clock.
#pragma once

#include <ctime>

#include "CDriverCommon.h"

class CRtc : public CDriverPlain {
public:
    CRtc(int id, const char* name);
    ~CRtc() override;

    // The chip's time into tm: 1, or 0 when no chip answers (tm untouched).
    int GetRTCTime(struct tm* tm);
    // The chip's time, or the system's local time when the chip cannot be read; 1.
    int GetTime(struct tm* tm);
    int GetRtcType();
    int GetResetStatus();
    int ClearResetStatus();
    // Sets the system clock, with write > 0 the chip as well; 1.
    int SetSystemRtcTime(struct tm* tm, int write);
    int SetTime(struct tm* tm, int write);
    int TimeAdjust();
};
