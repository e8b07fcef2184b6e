// Power-control driver (id 18): the board's power-hold line. Stand-in until
// the driver is built: records the commands it is given.
#pragma once

#include "CDriverCommon.h"

class CPowerCtrl : public CDriverPlain {
public:
    CPowerCtrl(int id, const char* name);
    ~CPowerCtrl() override;

    // Holds the board's power.
    void TurnOn();
    // Releases the power-hold line: the board loses its supply.
    void TurnOff();
    void Ready();
};
