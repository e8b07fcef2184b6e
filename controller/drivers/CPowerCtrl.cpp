/*
 * Holds or releases the board's supply through one GPIO line that Create opens and Destroy closes;
 * if the line could not be opened, turning on or off only logs.
 */
#include "CPowerCtrl.h"

#include "bbgpio.h"

namespace {

constexpr int kPowerHoldGpio = 363;

}  // namespace

// Create runs this class's own version here, since a virtual call in a constructor stops at the
// class being constructed.
CPowerCtrl::CPowerCtrl(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_POWERCTRL") { Create(); }

CPowerCtrl::~CPowerCtrl() {
    DrvDebug(0, "~%s\n", GetName());
    Destroy();
}

int CPowerCtrl::Create() {
    m_run.store(1);
    m_gpio = bbGpioInit(kPowerHoldGpio);
    if (m_gpio == nullptr) return 0;
    bbGpioSetValue(m_gpio, 1);
    bbGpioDirection(m_gpio, 1, 1);
    return 1;
}

int CPowerCtrl::Destroy() {
    if (m_gpio != nullptr) bbGpioDeinit(m_gpio);
    m_gpio = nullptr;
    return 1;
}

int CPowerCtrl::Disable() {
    m_enable.store(0);
    Call("Disable()");
    DrvDebug(-1, "disable\n");
    return 1;
}

void CPowerCtrl::TurnOn() {
    Call("TurnOn()");
    Framed(0, "---------", true, " Turn On ");
    if (m_gpio != nullptr) bbGpioSetValue(m_gpio, 1);
}

void CPowerCtrl::TurnOff() {
    Call("TurnOff()");
    Framed(0, "----------", true, " Turn Off ");
    if (m_gpio != nullptr) bbGpioSetValue(m_gpio, 0);
}

void CPowerCtrl::Ready() { Call("Ready()"); }
