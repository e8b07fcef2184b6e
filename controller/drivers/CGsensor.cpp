#include "CGsensor.h"

CGsensor::CGsensor(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_GSENSOR") { Create(); }

CGsensor::~CGsensor() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CGsensor::Stop() {
    Call("Stop()");
    m_run.store(0);
    m_enable.store(0);
}

void CGsensor::SetRecordMode(int park) { Call("SetRecordMode(%d)", park); }

void CGsensor::GetGValue(float* x, float* y, float* z) {
    if (x != nullptr) *x = 0.0f;
    if (y != nullptr) *y = 0.0f;
    if (z != nullptr) *z = 0.0f;
}

void CGsensor::SetLog(CLog* log) { (void)log; }

void CGsensor::SetLogEnable(int on) { Call("SetLogEnable(%d)", on); }

int CGsensor::SetWakeupMode(int mode) {
    Call("SetWakeupMode(%d)", mode);
    return 0;
}

int CGsensor::GetWakeupStatus() { return 0; }
