#include "CRearCam.h"

CRearCam::CRearCam(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_REARCAM") {
    Create();
    SetPower(1);
}

CRearCam::~CRearCam() {
    DrvDebug(2, "~%s\n", GetName());
    SetPower(0);
    Destroy();
}

void CRearCam::SetPower(int on) {
    Call("SetPower(%d)", on);
    m_power.store(on > 0 ? 1 : 0);
}

int CRearCam::GetPower() { return m_power.load(); }

int CRearCam::RequestFirstCheck() {
    Call("RequestFirstCheck()");
    return 0;
}

int CRearCam::IsReady() { return 1; }

int CRearCam::GetRearConnect(int channel) {
    (void)channel;
    return 0;
}

int CRearCam::GetRearDetect(int channel) {
    (void)channel;
    return 0;
}

int CRearCam::GetRearResolution(int channel) {
    (void)channel;
    return -1;
}
