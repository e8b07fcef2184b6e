#include "CWifi.h"

CWifi::CWifi(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_WIFI") { SetPower(1); }

CWifi::~CWifi() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CWifi::SetPower(int on) {
    Call("SetPower(%d)", on);
    m_power.store(on > 0 ? 1 : 0);
}

void CWifi::SetPowerFlag(int on) {
    Call("SetPowerFlag(%d)", on);
    m_power.store(on > 0 ? 1 : 0);
}

int CWifi::GetPower() { return m_power.load(); }
