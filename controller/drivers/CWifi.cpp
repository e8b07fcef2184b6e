/*
 * Drives one GPIO line and mirrors its level in the atomic m_power, which other threads may read
 * through GetPower. SetPower opens the pin on first use and writes both line and state, while
 * SetPowerFlag writes the state alone. The monitor thread opens its own input pin, polls it once a
 * period through OverCurrentCycle, and goes through SetPower to cut the power.
 */
#include "CWifi.h"

#include <pthread.h>

#include "bbgpio.h"

namespace {

constexpr int kPowerGpio = 195;
constexpr int kOverCurrentGpio = 0;
constexpr const char* kDash25 = "-------------------------";

}  // namespace

CWifi::CWifi(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_WIFI") { SetPower(1); }

CWifi::~CWifi() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CWifi::Create() {
    // Normally finds the state already 1 from the constructor and returns early; if bbGpioInit
    // failed there, this call tries again.
    SetPower(1);
    return 1;
}

int CWifi::Destroy() {
    // The thread has to end first: its poll can call SetPower, which uses m_gpio and would reopen
    // it once it is null.
    if (ThreadRunning()) StopThread();
    if (m_gpio != nullptr) bbGpioDeinit(m_gpio);
    m_gpio = nullptr;
    return 1;
}

void CWifi::SetPower(int on) {
    Call("SetPower(%d)", on);
    if (m_gpio == nullptr) m_gpio = bbGpioInit(kPowerGpio);
    if (m_gpio == nullptr) {
        DrvDebug(0, "<<<<< WIFI POWER bbGpioInit(%d) returns NULL! >>>>>\n", kPowerGpio);
        return;
    }
    // Only a repeated "on" is cut short; "off" is written to the line even when the state is
    // already 0. After SetPowerFlag(1), an "on" request therefore leaves the line untouched.
    if (on > 0 && m_power.load() != 0) {
        DrvDebug(0, ">>>>> WIFI POWER is already ON <<<<<\n");
        return;
    }
    const int level = on > 0 ? 1 : 0;
    bbGpioSetValue(m_gpio, level);
    bbGpioDirection(m_gpio, 1, level);
    bbGpioSetValue(m_gpio, level);
    DrvDebug(0, level != 0 ? "<<<<< WIFI POWER ON >>>>>\n" : "<<<<< WIFI POWER OFF >>>>>\n");
    m_power.store(level);
}

void CWifi::SetPowerFlag(int on) {
    Call("SetPowerFlag(%d)", on);
    if (on > 0) {
        DrvDebug(0, m_power.load() != 0 ? ">>>>> [fake] wifi already power on <<<<<\n" : "<<<<< [fake] WIFI POWER ON >>>>>\n");
    } else {
        DrvDebug(0, "<<<<< [fake] WIFI POWER OFF >>>>>\n");
    }
    m_power.store(on > 0 ? 1 : 0);
}

int CWifi::GetPower() { return m_power.load(); }

int CWifi::StartOverCurrentMonitor(int periodMs) { return StartThread(periodMs, &CWifi::WifiThreadMain); }

void CWifi::OverCurrentCycle() {
    if (IsEnable() == 0 || m_overCurrent == nullptr) return;
    if (bbGpioGetValue(m_overCurrent) != 0) return;
    Framed(-1, kDash25, true, "[EVENT] WIFI Over Current");
    SetPower(0);
}

void* CWifi::WifiThreadMain(void* self) {
    static_cast<CWifi*>(self)->WifiThread();
    pthread_exit(nullptr);
}

void CWifi::WifiThread() {
    m_overCurrent = bbGpioInit(kOverCurrentGpio);
    bbGpioDirection(m_overCurrent, 0, 0);
    DrvDebug(0, "wifi over current:%d, power:%d\n", bbGpioGetValue(m_overCurrent), m_power.load());
    DrvDebug(0, "start Thread\n");
    while (PeriodWait()) OverCurrentCycle();
    bbGpioDeinit(m_overCurrent);
    m_overCurrent = nullptr;
    DrvDebug(2, "end Thread\n");
}
