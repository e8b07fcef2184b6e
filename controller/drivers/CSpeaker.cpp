#include "CSpeaker.h"

CSpeaker::CSpeaker(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_SPEAKER") {
    Create();
    SetVolume(50);
}

CSpeaker::~CSpeaker() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CSpeaker::SetVolume(int volume) {
    Call("SetVolume(%d)", volume);
    m_volume.store(volume);
    if (volume <= 0) {
        Mute();
    } else {
        Unmute();
    }
}

void CSpeaker::SetVolumeWithoutMute(int volume) {
    Call("SetVolumeWithoutMute(%d)", volume);
    m_volume.store(volume);
}

int CSpeaker::Mute() {
    Call("Mute()");
    return m_mute.exchange(1) == 0 ? 1 : 0;
}

int CSpeaker::Unmute() {
    Call("Unmute()");
    if (m_volume.load() <= 0) return 0;
    return m_mute.exchange(0) == 1 ? 1 : 0;
}

int CSpeaker::GetVolume() { return m_volume.load(); }

int CSpeaker::GetMute() { return m_mute.load(); }
