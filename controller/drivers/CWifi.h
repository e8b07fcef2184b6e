// Wi-Fi power driver (id 17): the Wi-Fi module's power line, GPIO 195, and
// the controller's idea of whether Wi-Fi is on. The line is switched on at
// start-up and off right before the Wi-Fi manager starts, which drives it
// from then on; later on/off requests only change the state (SetPowerFlag).
// No worker thread runs: the over-current monitor exists, but nothing
// starts it in this model.
#pragma once

#include <atomic>

#include "CDriverCommon.h"

struct BbGpio;

class CWifi : public CDriverCommon {
public:
    // Switches the power on.
    CWifi(int id, const char* name);
    ~CWifi() override;

    int Create() override;
    int Destroy() override;
    void SetPower(int on);
    // The state only, the line stays as it is.
    void SetPowerFlag(int on);
    int GetPower();
    // The over-current monitor: one poll of its input (GPIO 0, 0 meaning
    // over-current, which switches the power off) while the driver is
    // enabled, and the thread that polls it every period.
    int StartOverCurrentMonitor(int periodMs);
    void OverCurrentCycle();

private:
    static void* WifiThreadMain(void* self);
    void WifiThread();

    std::atomic<int> m_power{0};
    BbGpio* m_gpio = nullptr;
    BbGpio* m_overCurrent = nullptr;
};
