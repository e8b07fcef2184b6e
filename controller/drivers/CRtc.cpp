#include "CRtc.h"

#include "appprocess.h"

CRtc::CRtc(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_RTC") {}

CRtc::~CRtc() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CRtc::GetRTCTime(struct tm* tm) {
    (void)tm;
    return 0;
}

int CRtc::GetTime(struct tm* tm) {
    Clock_GetSystemTimeTM(tm);
    return 1;
}

int CRtc::GetRtcType() { return 0; }

int CRtc::GetResetStatus() { return 0; }

int CRtc::ClearResetStatus() { return 0; }

int CRtc::SetSystemRtcTime(struct tm* tm, int write) {
    Call("SetSystemRtcTime(%d)", write);
    (void)tm;
    return 1;
}

int CRtc::SetTime(struct tm* tm, int write) { return SetSystemRtcTime(tm, write); }

int CRtc::TimeAdjust() {
    Call("TimeAdjust()");
    return 1;
}
