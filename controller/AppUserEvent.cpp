/*
 * Gives the event loop one function for each key, display, sound, setting, playback and live-view
 * event, so its table of handlers can name them separately. AppUiParkEventNotification acts by
 * itself: it logs the two counts of the message and plays a prompt. The other handlers hand the
 * message and the exit pointer unchanged to AppUiPending and return what it returns, so a change
 * to that function reaches all of them at once. No state is kept here. The payload belongs to the
 * loop, which frees it once the handler is back, and nothing here stores a pointer to it.
 */
#include "AppUserEvent.h"

#include "AppDebug.h"
#include "AppPlay.h"

// Until these events are built each handler logs its event and goes on.
int AppUiKeyDown(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

// Key down and key up are two separate events with no state between them, so a handler that needs
// to measure how long a key was held has to keep the time of the press itself.
int AppUiKeyUp(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLcdOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLcdOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiScreensaverOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiScreensaverOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

// The parking period's counts, announced on the return to driving.
int AppUiParkEventNotification(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    // The counts travel in the two integer parameters of the message and not in its payload:
    // param1 is printed as g and param2 as m. A sender that swaps them swaps the figures in the
    // log.
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION. g:%d, m:%d\n", msg.param1, msg.param2);
    // The prompt does not depend on the counts. A message with g 3 and m 12 plays prompt 7, and so
    // does one with 0 and 0, so whether there is anything to announce must be decided by the
    // sender.
    AppPlayVoice(7, 0);
    // 0 keeps the loop running. The exit command stays unwritten, which is allowed only together
    // with this value: a handler that returns 1 must have filled it in.
    return 0;
}

int AppUiVoiceSettingChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiVoiceMentChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEventSoundChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEffectSoundChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSpeakerSettingChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPipTypeChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPipTypeChangeTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPipPositionChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPlayListTypeChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiParktypeChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiParkoffChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiStartScreenChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiVoltageDisplayChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiMicomUpgradeDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiApUpgradeDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLoadsetting(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSettingInit(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSettingReset(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSettingFactoryReset(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEnterPlay(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEnterPlayVolumeSet(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiExitPlay(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEnterPlayInSetting(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEnterSetting(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

// Two message ids lead here, APP_MSG_ID_UI_EXIT_SETTING and APP_MSG_ID_UI_EXIT_SETTING_2. Code
// that has to tell them apart must look at the id in the message, since the function itself is the
// same for both.
int AppUiExitSetting(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEnterMenu(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEnterMenuUpdate(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiExitMenu(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPlayDecoderStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPlayDecoderStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSpeakerTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSpeakerVolumeTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSpeakerVolume(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSpeakerVolumeSetTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkVolumeTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLiveOnTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLiveOffTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLiveBrightnessTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLiveBrightnessStepTest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiLanguageSave(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFrontLiveOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFrontLiveOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPreviewOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiPreviewOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingIspSet(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiClockAudioNoti(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiAiEventTestNoti(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiDriveTimeAudioNoti(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }
