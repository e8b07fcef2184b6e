// LCD driver (id 12). This model has no display: every operation is accepted
// and does nothing, and the display is never off.
#pragma once

#include "CDriverCommon.h"

class CLcd : public CDriverPlain {
public:
    CLcd(int id, const char* name);
    ~CLcd() override;

    int Disable() override;
    int IsLcdOff();
    void LcdOn();
    void LcdOff();
    void SetBrightness(int level);

private:
    int m_fd = -1;  // the display device; none in this model
};
