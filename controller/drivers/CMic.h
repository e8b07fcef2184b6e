// Microphone driver (id 14): the capture level and mute state the recordings
// use, on the codec's capture chain. No thread.
#pragma once

#include "CDriverCommon.h"

class CMic : public CDriverPlain {
public:
    // Ends up at level 100, not muted.
    CMic(int id, const char* name);
    ~CMic() override;

    // SetVolume(100).
    int Create() override;
    // Sets the capture level even while muted; the mute flag stays.
    void SetVolume(int volume);
    void Mute();
    void Unmute();
    int GetVolume();
    int GetMute();

private:
    std::atomic<int> m_volume{0};
    std::atomic<int> m_mute{0};
};
