// Gear driver: a skeleton for a reverse-gear input. The driver manager of
// this model does not create it, and it starts no thread although its run
// flag is set, so Enable and Disable succeed.
#pragma once

#include <atomic>

#include "CDriverCommon.h"

class CGear : public CDriverCommon {
public:
    CGear(int id, const char* name);
    ~CGear() override;

    int Create() override;
    int Destroy() override;
    // The two state words (the first 0 from construction).
    int GetState();
    int GetValue();
    void SetValue(int value);
    // No gear input is wired: never in reverse, never changed.
    int IsReverse();
    int IsChanged();
    // Waits up to ms in 1 ms steps: 0 as soon as the run flag clears, else 1.
    int Wait(int ms);

private:
    std::atomic<int> m_state{0};
    std::atomic<int> m_value{0};
};
