/*
 * Keeps the wanted level and the mute flag in two atomics and passes levels on to the ALSA mixer,
 * where muting is simply level 0.
 */
#include "CMic.h"

#include "AlsaMixer.h"

CMic::CMic(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_MIC") { SetVolume(100); }

CMic::~CMic() { DrvDebug(2, "~%s\n", GetName()); }

int CMic::Create() {
    CDriverPlain::Create();
    SetVolume(100);
    return 1;
}

void CMic::SetVolume(int volume) {
    Call("SetVolume(%d)", volume);
    m_volume.store(volume);
    const int rc = AlsaMixerVolume(ALSA_MIXER_MIC, volume);
    DrvDebug(0, "SetVolume(%d). Volume - %d\n", rc, volume);
}

void CMic::Mute() {
    Call("Mute()");
    m_mute.store(1);
    // Leaves m_volume alone: after SetVolume(70) and Mute, Unmute reads 70 back and restores it.
    const int rc = AlsaMixerVolume(ALSA_MIXER_MIC, 0);
    DrvDebug(0, "Mute(%d)\n", rc);
}

void CMic::Unmute() {
    Call("Unmute()");
    m_mute.store(0);
    const int rc = AlsaMixerVolume(ALSA_MIXER_MIC, m_volume.load());
    DrvDebug(0, "Unmute(%d)\n", rc);
}

int CMic::GetVolume() { return m_volume.load(); }

int CMic::GetMute() { return m_mute.load(); }
