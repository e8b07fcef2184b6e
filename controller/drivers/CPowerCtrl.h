// Power-control driver (id 18): the board's power-hold line, GPIO 363. Driven
// high the board stays powered; driven low it loses its supply, the last step
// of a power-off. No worker thread.
#pragma once

#include "CDriverCommon.h"

struct BbGpio;

class CPowerCtrl : public CDriverPlain {
public:
    CPowerCtrl(int id, const char* name);
    ~CPowerCtrl() override;

    // Opens the line and drives it high.
    int Create() override;
    int Destroy() override;
    int Disable() override;
    // Holds the board's power.
    void TurnOn();
    // Releases the power-hold line: the board loses its supply.
    void TurnOff();
    void Ready();

private:
    BbGpio* m_gpio = nullptr;
};
