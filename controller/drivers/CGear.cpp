/*
 * State holder without a worker: the constructor calls Create itself, so the run flag is set
 * before the first Enable, and once Destroy has cleared it Enable and Disable are refused until
 * Create runs again.
 */
#include "CGear.h"

#include <unistd.h>

namespace {

constexpr int kPeriodMs = 200;

}  // namespace

CGear::CGear(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_GEAR") { Create(); }

CGear::~CGear() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CGear::Create() {
    m_period.store(kPeriodMs);
    m_run.store(1);
    return 1;
}

int CGear::Destroy() {
    m_run.store(0);
    m_enable.store(0);
    DrvDebug(2, "thread - destroy\n");
    return 1;
}

int CGear::GetState() { return m_state.load(); }

int CGear::GetValue() { return m_value.load(); }

void CGear::SetValue(int value) { m_value.store(value); }

int CGear::IsReverse() { return 0; }

int CGear::IsChanged() { return 0; }

int CGear::Wait(int ms) { return StopWait(ms) ? 1 : 0; }
