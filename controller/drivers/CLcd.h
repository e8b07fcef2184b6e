// LCD driver (id 12). This model has no display: every operation is accepted
// and does nothing.
#pragma once

#include "CDriverCommon.h"

class CLcd : public CDriverPlain {
public:
    CLcd(int id, const char* name);
    ~CLcd() override;

    int IsLcdOff();
    void LcdOn();
    void LcdOff();
    void SetBrightness(int level);
};
