/*
 * Every prompt request ends in AppPlayWav, which checks the quick power-off flag and the settings
 * before it hands an AUDIO_PLAY_INFO to the audio driver; the voice forms add the speaker's volume
 * on the way. The stop forms share StopPrompts and differ in the driver method they pass. Driver
 * pointers are copied to a local and tested, so a request without its driver does nothing.
 */
#include "AppPlay.h"

#include "AppDebug.h"
#include "AppShell.h"
#include "DeviceDrv.h"
#include "setting.h"

int AppPlayWav(int id, int a, int b, int volume, int priority) {
    if (AppGetQuickPowerOff() != 0) {
        APP_LOG(-1, "AppPlayWav Skipped. Set quick power off. id:%d, priority:%d\n", id, priority);
        return 0;
    }
    if (IsSystemSettingLoad() > 0) {
        const int speaker = GetSpeakerVolumeValue();
        const int ment = GetVoiceMentValue();
        // With speaker 3 and guidance 0 the prompt is dropped here, unless AppGetPromptForce
        // returns exactly 1.
        if (!((speaker > 0 && ment > 0) || AppGetPromptForce() == 1)) {
            APP_LOG(-1, "AppPlayWav(id:%d, volume:%d) load:%d, ment:%d, s-volume:%d\n", id, volume,
                    IsSystemSettingLoad(), ment, speaker);
            return 0;
        }
    }
    CAudio* audio = audioDrv;
    if (audio == nullptr) return 0;
    const AUDIO_PLAY_INFO info = {{id, a, b}, volume};
    if (priority > 0) {
        audio->HighPriorityPlay(info);
    } else {
        audio->Play(info);
    }
    return 1;
}

int AppPlayVoice(int id, int priority) { return AppPlayVoice3(id, -1, -1, priority); }

int AppPlayVoice3(int id1, int id2, int id3, int priority) {
    CSpeaker* speaker = speakerDrv;
    // A missing speaker driver counts as volume 0, so nothing is queued.
    const int volume = speaker != nullptr ? speaker->GetVolume() : 0;
    if (volume == 0) return 0;
    // The second and third prompt ride in the two words after the first id.
    return AppPlayWav(id1, id2, id3, volume, priority);
}

namespace {

// Logs "<what> - Mute:%d", runs the audio driver's wait or stop, then mutes.
int StopPrompts(const char* what, int mute, int (CAudio::*op)()) {
    APP_LOG(0, "%s - Mute:%d\n", what, mute);
    // Runs before the mute, so a prompt being waited for is still heard to its end.
    if (CAudio* audio = audioDrv) (audio->*op)();
    if (mute != 0) {
        if (CSpeaker* s = speakerDrv) s->Mute();
    }
    return 1;
}

}  // namespace

int AppPlayStopWait(int mute) { return StopPrompts("AppPlayStopWait", mute, &CAudio::WaitStop); }

int AppPowerOffPlayStopWait(int mute) { return StopPrompts("AppPowerOffPlayStopWait", mute, &CAudio::WaitStopFast); }

int AppPlayStopNoWait(int mute) { return StopPrompts("AppPlayStopNoWait", mute, &CAudio::Stop); }

int AppPlayDeleteAll(int id) {
    CAudio* audio = audioDrv;
    if (audio == nullptr) return 0;
    const AUDIO_PLAY_INFO info = {{id, -1, -1}, 0};
    return audio->PlayDeleteAll(info);
}
