// Speaker driver (id 13): the user's volume and mute state on the codec's
// line-out level, and the temporary level the audio prompt driver plays each
// prompt at. No thread. Called from the event loop and the audio prompt
// thread: the words are atomic, the mixer serialises itself.
#pragma once

#include "CDriverCommon.h"

class CSpeaker : public CDriverPlain {
public:
    // Ends up unmuted at volume 50.
    CSpeaker(int id, const char* name);
    ~CSpeaker() override;

    // Mute flag 1, then SetVolume(50).
    int Create() override;
    // Volume and temporary volume; 0 or less mutes, else unmutes; then the
    // mixer level.
    void SetVolume(int volume);
    // The same without touching the mute flag.
    void SetVolumeWithoutMute(int volume);
    // 1 when it changed the state, 0 when it was already so.
    int Mute();
    int Unmute();
    int GetVolume();
    int GetMute();
    // A prompt's level; returns the mute flag, so a caller whose speaker is
    // muted silences it again with TempMute after the prompt.
    int SetTempVolume(int level);
    // Mixer level 0 or the temporary volume; the mute flag stays.
    void TempMute();
    void TempUnmute();

private:
    std::atomic<int> m_volume{0};
    std::atomic<int> m_mute{1};
    std::atomic<int> m_tempVolume{0};
};
