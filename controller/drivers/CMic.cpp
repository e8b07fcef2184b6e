#include "CMic.h"

CMic::CMic(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_MIC") {}

CMic::~CMic() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CMic::SetVolume(int volume) {
    Call("SetVolume(%d)", volume);
    m_volume.store(volume);
}

void CMic::Mute() {
    Call("Mute()");
    m_mute.store(1);
}

void CMic::Unmute() {
    Call("Unmute()");
    m_mute.store(0);
}

int CMic::GetVolume() { return m_volume.load(); }

int CMic::GetMute() { return m_mute.load(); }
