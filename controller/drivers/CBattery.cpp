#include "CBattery.h"

CBattery::CBattery(int id, const char* name, CMicom* micom) : CDriverCommon(id, name, "BB_DEBUG_BATTERY") {
    (void)micom;
    Create();
}

CBattery::~CBattery() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CBattery::IsReady() { return 1; }

int CBattery::GetVolType() { return 12; }

float CBattery::GetVoltage() { return 12.6f; }

float CBattery::GetLowVoltageLimit() { return 0.0f; }

void CBattery::SetLowVoltageLimit() { Call("SetLowVoltageLimit()"); }

void CBattery::SetLowVoltageEvent(int on) { Call("SetLowVoltageEvent(%d)", on); }

void CBattery::SetRecordMode(int park) { Call("SetRecordMode(%d)", park); }

void CBattery::MonitorEnable() { Call("MonitorEnable()"); }

void CBattery::MonitorDisable() { Call("MonitorDisable()"); }

void CBattery::MonitorRefresh() {}

void CBattery::SetACC(int v) {
    Call("SetACC(%d)", v);
    m_acc = v > 0 ? 1 : 0;
}

int CBattery::GetACC() { return m_acc; }

int CBattery::GetACCRaw() { return 1; }

int CBattery::GetDCStatus() { return 1; }

int CBattery::IsParkAvailable() { return 1; }

int CBattery::ReadAccRaw() { return 1; }

int CBattery::CheckDC() { return 1; }
