// Wi-Fi power driver (id 17): the module's power line and the controller's
// idea of whether Wi-Fi is on. Stand-in until the driver is built: keeps the
// state without touching the line.
#pragma once

#include "CDriverCommon.h"

class CWifi : public CDriverCommon {
public:
    // Switches the power on.
    CWifi(int id, const char* name);
    ~CWifi() override;

    void SetPower(int on);
    // The state only, the line stays as it is.
    void SetPowerFlag(int on);
    int GetPower();

private:
    std::atomic<int> m_power{0};
};
