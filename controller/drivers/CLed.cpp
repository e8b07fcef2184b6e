#include "CLed.h"

CLed::CLed(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_LED") { Create(); }

CLed::~CLed() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CLed::SetStatusMode(int mode) {
    Call("SetStatusMode(%d)", mode);
    m_mode.store(mode);
}

void CLed::SetSecurityMode(int value) { Call("SetSecurityMode(%d)", value); }

void CLed::SetRecordMode(int park) { Call("SetRecordMode(%d)", park); }

void CLed::SetGpsStatus(int status) { Call("SetGpsStatus(%d)", status); }

void CLed::SetWifiStatus(int status) { Call("SetWifiStatus(%d)", status); }

void CLed::SetMicStatus(int status) { Call("SetMicStatus(%d)", status); }

void CLed::ParkDone() {}
