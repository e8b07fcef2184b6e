#include "CAudio.h"

CAudio::CAudio(int id, CSpeaker* speaker, const char* name) : CDriverCommon(id, name, "BB_DEBUG_AUDIO") {
    (void)speaker;
    Create();
}

CAudio::~CAudio() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CAudio::Play(AUDIO_PLAY_INFO info) {
    Call("Play(%d,%d,%d,%d)", info.id[0], info.id[1], info.id[2], info.volume);
    return 0;
}

int CAudio::HighPriorityPlay(AUDIO_PLAY_INFO info) {
    Call("HighPriorityPlay(%d,%d,%d,%d)", info.id[0], info.id[1], info.id[2], info.volume);
    return 0;
}

int CAudio::Stop() {
    Call("Stop()");
    return 1;
}

int CAudio::WaitStop() { return 1; }

int CAudio::WaitStopFast() { return 1; }

int CAudio::PlayDeleteAll(AUDIO_PLAY_INFO info) {
    Call("PlayDeleteAll(%d)", info.id[0]);
    return 0;
}

int CAudio::SetPlayStatusEnable(int value) {
    Call("SetPlayStatusEnable(%d)", value);
    return value;
}

int CAudio::SetPowerOff(int flag) {
    Call("SetPowerOff(%d)", flag);
    return flag;
}

int CAudio::GetStatus() { return 0; }

int CAudio::GetCurrentID() { return -1; }

int CAudio::IsQueued() { return 0; }
