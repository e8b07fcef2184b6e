// Rear camera driver (id 15). Stand-in until the driver is built: ready at
// once, with no rear camera attached.
#pragma once

#include "CDriverCommon.h"

constexpr int kRearChannels = 3;

class CRearCam : public CDriverCommon {
public:
    CRearCam(int id, const char* name);
    ~CRearCam() override;

    void SetPower(int on);
    int GetPower();
    int RequestFirstCheck();
    // The channel 0 decoder gave a readable status after start.
    int IsReady();
    // Per rear channel 0-2: counts as connected / detected at the last poll /
    // the width reported (-1 none).
    int GetRearConnect(int channel);
    int GetRearDetect(int channel);
    int GetRearResolution(int channel);

private:
    std::atomic<int> m_power{0};
};
