// Speaker driver (id 13): the user volume and mute state. Stand-in until the
// driver is built: keeps both without touching the mixer.
#pragma once

#include "CDriverCommon.h"

class CSpeaker : public CDriverPlain {
public:
    // Ends up unmuted at volume 50.
    CSpeaker(int id, const char* name);
    ~CSpeaker() override;

    // Volume 0 or less mutes, else unmutes.
    void SetVolume(int volume);
    void SetVolumeWithoutMute(int volume);
    // 1 when it changed the state, 0 when it was already so.
    int Mute();
    int Unmute();
    int GetVolume();
    int GetMute();

private:
    std::atomic<int> m_volume{0};
    std::atomic<int> m_mute{1};
};
