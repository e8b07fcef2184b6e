// The event loop's handlers of keys, settings and user-interface events.
// Each takes one event (the loop frees its payload afterwards) and returns 1
// when the loop ends with the exit command it wrote, else 0.
#pragma once

#include "AppUiThread.h"

// APP_MSG_ID_UI_KEY_DOWN
int AppUiKeyDown(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_KEY_UP
int AppUiKeyUp(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LCD_OFF
int AppUiLcdOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LCD_ON
int AppUiLcdOn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SCREENSAVER_OFF
int AppUiScreensaverOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SCREENSAVER_ON
int AppUiScreensaverOn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION
int AppUiParkEventNotification(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_VOICE_SETTING_CHANGE
int AppUiVoiceSettingChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_VOICE_MENT_CHANGE
int AppUiVoiceMentChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_EVENT_SOUND_CHANGE
int AppUiEventSoundChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_EFFECT_SOUND_CHANGE
int AppUiEffectSoundChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE
int AppUiSpeakerSettingChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PIP_TYPE_CHANGE
int AppUiPipTypeChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PIP_TYPE_CHANGE_TEST
int AppUiPipTypeChangeTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PIP_POSITION_CHANGE
int AppUiPipPositionChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE
int AppUiPlayListTypeChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARKTYPE_CHANGE
int AppUiParktypeChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARKOFF_CHANGE
int AppUiParkoffChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_START_SCREEN_CHANGE
int AppUiStartScreenChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE
int AppUiVoltageDisplayChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_MICOM_UPGRADE_DONE
int AppUiMicomUpgradeDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_AP_UPGRADE_DONE
int AppUiApUpgradeDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LOADSETTING
int AppUiLoadsetting(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SETTING_INIT
int AppUiSettingInit(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SETTING_RESET
int AppUiSettingReset(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SETTING_FACTORY_RESET
int AppUiSettingFactoryReset(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENTER_PLAY
int AppUiEnterPlay(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENTER_PLAY_VOLUME_SET
int AppUiEnterPlayVolumeSet(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_EXIT_PLAY
int AppUiExitPlay(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENTER_PLAY_IN_SETTING
int AppUiEnterPlayInSetting(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENTER_SETTING
int AppUiEnterSetting(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_EXIT_SETTING, APP_MSG_ID_UI_EXIT_SETTING_2
int AppUiExitSetting(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENTER_MENU
int AppUiEnterMenu(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENTER_MENU_UPDATE
int AppUiEnterMenuUpdate(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_EXIT_MENU
int AppUiExitMenu(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PLAY_DECODER_START
int AppUiPlayDecoderStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PLAY_DECODER_STOP
int AppUiPlayDecoderStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SPEAKER_TEST
int AppUiSpeakerTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SPEAKER_VOLUME_TEST
int AppUiSpeakerVolumeTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SPEAKER_VOLUME
int AppUiSpeakerVolume(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST
int AppUiSpeakerVolumeSetTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_VOLUME_TEST
int AppUiNetworkVolumeTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LIVE_ON_TEST
int AppUiLiveOnTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LIVE_OFF_TEST
int AppUiLiveOffTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LIVE_BRIGHTNESS_TEST
int AppUiLiveBrightnessTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST
int AppUiLiveBrightnessStepTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LANGUAGE_SAVE
int AppUiLanguageSave(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FRONT_LIVE_ON
int AppUiFrontLiveOn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FRONT_LIVE_OFF
int AppUiFrontLiveOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PREVIEW_ON
int AppUiPreviewOn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PREVIEW_OFF
int AppUiPreviewOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_ISP_SET
int AppUiEncodingIspSet(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_CLOCK_AUDIO_NOTI
int AppUiClockAudioNoti(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_AI_EVENT_TEST_NOTI
int AppUiAiEventTestNoti(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI
int AppUiDriveTimeAudioNoti(const SystemMessage& msg, AppExitCommand* exit);
