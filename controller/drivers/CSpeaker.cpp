/*
 * Keeps three pieces of state, the user's volume, a temporary level and the mute flag, and turns
 * them into one mixer level. Muting writes 0 to the mixer but leaves m_volume alone, which is how
 * Unmute finds the level to restore. The Temp methods change the mixer without changing the flag
 * or the user's volume.
 */
#include "CSpeaker.h"

#include "AlsaMixer.h"

CSpeaker::CSpeaker(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_SPEAKER") {
    CDriverPlain::Create();
    m_volume.store(0);
    m_tempVolume.store(0);
    // The flag has to say muted here, or SetVolume's call to Unmute would skip and leave it
    // unchanged.
    m_mute.store(1);
    SetVolume(50);
}

CSpeaker::~CSpeaker() { DrvDebug(2, "~%s\n", GetName()); }

int CSpeaker::Create() {
    CDriverPlain::Create();
    m_mute.store(1);
    SetVolume(50);
    return 1;
}

void CSpeaker::SetVolume(int volume) {
    Call("SetVolume(%d)", volume);
    // Stored before Unmute is called, since Unmute takes its level from m_volume.
    m_volume.store(volume);
    m_tempVolume.store(volume);
    if (volume <= 0) {
        Mute();
    } else {
        Unmute();
    }
    // Needed although Unmute writes the level too: when the speaker was already unmuted, Unmute
    // skips and this is the write that changes the mixer.
    const int rc = AlsaMixerVolume(ALSA_MIXER_SPEAKER, volume);
    DrvDebug(0, "SetVolume(%d). Volume - %d\n", rc, volume);
}

void CSpeaker::SetVolumeWithoutMute(int volume) {
    Call("SetVolumeWithoutMute(%d)", volume);
    m_volume.store(volume);
    m_tempVolume.store(volume);
    const int rc = AlsaMixerVolume(ALSA_MIXER_SPEAKER, volume);
    DrvDebug(0, "SetVolumeWithoutMute(%d). Volume - %d\n", rc, volume);
}

int CSpeaker::Mute() {
    Call("Mute()");
    if (m_mute.load() != 0) {
        DrvDebug(0, "Mute. skip. already mute(%d).\n", m_mute.load());
        return 0;
    }
    const int rc = AlsaMixerVolume(ALSA_MIXER_SPEAKER, 0);
    m_mute.store(1);
    DrvDebug(0, "Mute(%d). mute:%d\n", rc, 1);
    return 1;
}

int CSpeaker::Unmute() {
    Call("Unmute()");
    const int volume = m_volume.load();
    // With a stored volume of 0 the speaker stays muted; a SetVolume above 0 is what brings it
    // back.
    if (volume <= 0 || m_mute.load() == 0) {
        DrvDebug(0, "Unmute. skip. volume(%d) is zero or already unmute(%d)\n", volume, m_mute.load() == 0 ? 1 : 0);
        return 0;
    }
    const int rc = AlsaMixerVolume(ALSA_MIXER_SPEAKER, volume);
    m_mute.store(0);
    DrvDebug(0, "Unmute(%d)\n", rc);
    return 1;
}

int CSpeaker::GetVolume() { return m_volume.load(); }

int CSpeaker::GetMute() { return m_mute.load(); }

int CSpeaker::SetTempVolume(int level) {
    // The shortcut holds only while unmuted. A muted speaker has its mixer at 0, so the same level
    // must be written again for the prompt to be heard.
    if (m_mute.load() == 0 && level == m_tempVolume.load()) return m_mute.load();
    m_tempVolume.store(level);
    if (level <= 0) {
        TempMute();
    } else {
        TempUnmute();
    }
    const int rc = AlsaMixerVolume(ALSA_MIXER_SPEAKER, level);
    DrvDebug(0, "SetTempVolume(%d). Volume - %d\n", rc, level);
    return m_mute.load();
}

void CSpeaker::TempMute() {
    const int rc = AlsaMixerVolume(ALSA_MIXER_SPEAKER, 0);
    DrvDebug(0, "TempMute(%d). mute:%d\n", rc, 1);
}

void CSpeaker::TempUnmute() {
    const int rc = AlsaMixerVolume(ALSA_MIXER_SPEAKER, m_tempVolume.load());
    DrvDebug(0, "TempUnmute(%d)\n", rc);
}
