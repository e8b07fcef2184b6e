// Microphone driver (id 14): capture level and mute state. Stand-in until the
// driver is built: keeps both without touching the mixer.
#pragma once

#include "CDriverCommon.h"

class CMic : public CDriverPlain {
public:
    CMic(int id, const char* name);
    ~CMic() override;

    void SetVolume(int volume);
    void Mute();
    void Unmute();
    int GetVolume();
    int GetMute();

private:
    std::atomic<int> m_volume{0};
    std::atomic<int> m_mute{0};
};
