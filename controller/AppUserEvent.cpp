#include "AppUserEvent.h"

#include <unistd.h>

#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppNetSupport.h"
#include "AppParkTimeOut.h"
#include "AppPlay.h"
#include "AppPower.h"
#include "AppRecord.h"
#include "AppRecordInfo.h"
#include "AppRecordState.h"
#include "AppSensorEvent.h"
#include "AppShared.h"
#include "AppShell.h"
#include "AppStopRequest.h"
#include "AppUiMsg.h"
#include "DeviceDrv.h"
#include "IpcMessage.h"
#include "setting.h"

namespace {

constexpr int kKeyValueMask = 0xFFFFFF;
constexpr int kKeyShort = 0x1000000;
constexpr int kKeyLong = 0x2000000;

bool Recording(const MAINCTL_INFO& info) { return info.recordStatus > 0; }
bool Parking(const MAINCTL_INFO& info) { return info.recordMode == 1; }

void Led(int mode) {
    if (CLed* led = ledDrv) led->SetStatusMode(mode);
}

void SetPlayStatus(int on) {
    if (CAudio* audio = audioDrv) audio->SetPlayStatusEnable(on);
}

void Monitor(void (CBattery::*op)()) {
    if (CBattery* battery = batteryDrv) (battery->*op)();
}

// A setting changed at the unit: marked changed and saved with a ready card.
void SettingChanged() {
    SetSettingUpdate();
    AppSettingSaveWhenReady();
}

// Recording starts again in the current mode.
void RestartRecording() {
    AppUiMsgSend(Parking(AppRecordStateGet()) ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START);
}

// The quick power-off the keys and the park-off setting ask for.
int QuickOff(int reason, int type, AppExitCommand* exit) {
    SetRecordOffReason(reason);
    return AppQuickPowerOff(1, AppRecordStateGet().recordStatus, type, exit) == 1 ? 1 : 0;
}

// A picture-in-picture change is only for a recording with a rear camera.
int PipChange(const SystemMessage& msg, int (*setter)(int), int ipcId, bool save) {
    const int recording = AppRecordStateGet().recordStatus == 1 ? 1 : 0;
    const int rears = DeviceDrvRearCamCount();
    if (recording == 0 || rears <= 0) {
        APP_LOG(-1, "[ERROR] Can't change pip.(%d, %d)\n", recording, rears);
        return 0;
    }
    if (setter != nullptr) setter(msg.param1);
    if (save) SettingChanged();
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    AppRecordInfoUpdate(0, 0);
    AppIpcSendRecordInfo(ipcId);
    return 0;
}

// Ends the loop with the reset once no other stop stands in the way.
int ResetUnlessStopping(int id, const char* what, AppExitCommand* exit) {
    if (AppStopDuplicateCheck(id) == 1) return AppExitWith(exit, 7, 12);
    APP_LOG(-1, ">>>>> wait for stopping(%s) <<<<<\n", what);
    return 0;
}

int LogOnly(const SystemMessage& msg) {
    AppUiLogMsg(msg, 1);
    return 0;
}

int Key(int word, AppExitCommand* exit) {
    const int value = word & kKeyValueMask;
    const int press = word & ~kKeyValueMask;
    const MAINCTL_INFO info = AppRecordStateGet();
    const bool factory = AppState().factoryMode > 0;
    if (press != kKeyShort && press != kKeyLong) {
        APP_LOG(0, "app Ui msg : key word 0x%x refused\n", word);
        return 0;
    }
    switch (value) {
        case 1:
            if (factory) {
                APP_LOG(0, "Factory Mode. Key Drv re-enable.\n");
                return 0;
            }
            return QuickOff(2, 8, exit);
        case 2:
            if (factory) {
                APP_LOG(0, "input manual key - Factory Mode.\n");
                return 0;
            }
            APP_LOG(0, "input manual key\n");
            AppUiMsgSend(APP_MSG_ID_UI_MANUAL);
            return 0;
        case 4:
            if (Recording(info) && Parking(info)) {
                APP_LOG(0, "Park Mode. Park Disabled.\n");
                return QuickOff(3, 19, exit);
            }
            APP_LOG(0, "Drive Mode. Park Key Skip.\n");
            return 0;
        case 8:
            if (press == kKeyShort) {
                CMic* mic = micDrv;
                AppUiMsgSendParam(APP_MSG_ID_UI_VOICE_SETTING_CHANGE, mic != nullptr ? mic->GetMute() : 0);
            } else {
                CSpeaker* speaker = speakerDrv;
                AppUiMsgSendParam(APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, speaker != nullptr ? speaker->GetMute() : 0);
            }
            return 0;
        case 16:
            if (!Recording(info)) {
                AppPlayVoice(54, 0);
                return 0;
            }
            AppUiMsgSend(info.wifiPowerFlag != 0 ? APP_MSG_ID_UI_WIFI_OFF : APP_MSG_ID_UI_WIFI_ON);
            return 0;
        case 64:
            if (press != kKeyLong || Parking(info)) break;
            if (Recording(info)) {
                AppRecordStop(1, 1, 1, 10);
            } else {
                AppUiMsgSend(APP_MSG_ID_UI_SETTING_FACTORY_RESET);
            }
            return 0;
        case 32:
            if (press != kKeyLong || !Recording(info) || Parking(info)) break;
            AppNetConfigDelete();
            AppNetChannelDelete();
            AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
            return 0;
        default:
            APP_LOG(0, "app Ui msg : key word 0x%x refused\n", word);
            return 0;
    }
    return 0;
}

}  // namespace

int AppUiKeyDown(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_KEY_DOWN(0x%x)\n", msg.param1);
    return 0;
}

int AppUiKeyUp(const SystemMessage& msg, AppExitCommand* exit) {
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_KEY_UP(0x%x)\n", msg.param1);
    return Key(msg.param1, exit);
}

int AppUiLcdOff(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    if (CLcd* lcd = lcdDrv) lcd->LcdOff();
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP);
    return 0;
}

int AppUiLcdOn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    CLcd* lcd = lcdDrv;
    if (lcd != nullptr && lcd->IsLcdOff() > 0) {
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START);
        lcd->LcdOn();
    }
    return 0;
}

int AppUiScreensaverOff(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START);
    return 0;
}

int AppUiScreensaverOn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP);
    return 0;
}

int AppUiParkEventNotification(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION. g:%d, m:%d\n", msg.param1, msg.param2);
    AppPlayVoice(7, 0);
    return 0;
}

int AppUiVoiceSettingChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    const int value = msg.param1;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_VOICE_SETTING_CHANGE(%d)\n", value);
    SetVoiceRecordValue(value);
    SettingChanged();
    CMic* mic = micDrv;
    CLed* led = ledDrv;
    if (value != 0) {
        AppPlayVoice(32, 0);
        if (mic != nullptr) mic->Unmute();
        if (led != nullptr) led->SetMicStatus(1);
    } else {
        AppPlayVoice(33, 0);
        if (mic != nullptr) mic->Mute();
        if (led != nullptr) led->SetMicStatus(0);
    }
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    if (mic != nullptr) {
        camwriterInfo.micVolume = static_cast<uint8_t>(mic->GetVolume());
        camwriterInfo.micMute = static_cast<uint8_t>(mic->GetMute());
    }
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_AUDIO_ENCODER_SET);
    return 0;
}

namespace {

int SimpleSetting(const SystemMessage& msg, const char* name, int (*setter)(int)) {
    APP_LOG(1, "app Ui msg : %s(%d)\n", name, msg.param1);
    if (setter != nullptr) setter(msg.param1);
    SettingChanged();
    return 0;
}

}  // namespace

int AppUiVoiceMentChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return SimpleSetting(msg, "APP_MSG_ID_UI_VOICE_MENT_CHANGE", SetVoiceMentValue);
}

int AppUiEventSoundChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return SimpleSetting(msg, "APP_MSG_ID_UI_EVENT_SOUND_CHANGE", SetEventSoundValue);
}

int AppUiEffectSoundChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return SimpleSetting(msg, "APP_MSG_ID_UI_EFFECT_SOUND_CHANGE", SetEffectSoundValue);
}

int AppUiPlayListTypeChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return SimpleSetting(msg, "APP_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE", SetPlayListTypeValue);
}

int AppUiParktypeChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return SimpleSetting(msg, "APP_MSG_ID_UI_PARKTYPE_CHANGE", nullptr);
}

int AppUiSpeakerSettingChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    const int value = msg.param1;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE(%d)\n", value);
    CSpeaker* speaker = speakerDrv;
    if (value != 0) {
        SetVoiceMentValue(value);
        if (speaker != nullptr) {
            speaker->Unmute();
            speaker->SetVolume(GetSpeakerDefaultVolumeValue());
        }
        SetSpeakerVolumeSettingValue(GetSpeakerDefaultVolume());
        SetSettingUpdate();
        AppPlayVoice(39, 0);
    } else {
        AppPlayVoice(40, 0);
        if (speaker != nullptr) {
            speaker->Mute();
            speaker->SetVolume(0);
        }
        SetSpeakerVolumeSettingValue(0);
        SetVoiceMentValue(0);
        SetSettingUpdate();
    }
    AppSettingSaveWhenReady();
    return 0;
}

int AppUiPipTypeChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return PipChange(msg, SetPIPTypeValue, IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE, true);
}

int AppUiPipTypeChangeTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppRecordLiveChange(msg.param1);
    return 0;
}

int AppUiPipPositionChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return PipChange(msg, SetPIPPosValue, IPC_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE, true);
}

int AppUiStartScreenChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return PipChange(msg, SetPIPTypeValue, IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE, false);
}

int AppUiParkoffChange(const SystemMessage& msg, AppExitCommand* exit) {
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_PARKOFF_CHANGE(%d)\n", msg.param1);
    AppSettingSaveWhenReady();
    if (GetParkOffValue() >= 1 && Parking(AppRecordStateGet())) return QuickOff(3, 19, exit);
    return 0;
}

int AppUiVoltageDisplayChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiMicomUpgradeDone(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    return AppExitWith(exit, 7, 0);
}

int AppUiApUpgradeDone(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    return AppExitWith(exit, 7, 0);
}

int AppUiLoadsetting(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const int zone = GetTimeZoneValue();
    const int parkOff = GetParkOffTimeValue();
    AppRecordSettingLoad(0);
    const int now = GetTimeZoneValue();
    if (now != zone) {
        APP_LOG(-1, "APP_MSG_ID_UI_LOADSETTING GPS Time Sync Retry. GMT Time Zone is changed(%d)\n", now);
        AppSetGpsTimeSynced(0);
        if (CGps* gps = gpsDrv) gps->ClearTimeSync();
    }
    AppParkTimeOutUpdate(AppRecordStateGet().recordMode, parkOff);
    return 0;
}

int AppUiSettingInit(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    const int zone = GetNetTimeZoneSettingValue();
    const int language = GetLanguageTypeValue();
    AppNetConfigDelete();
    AppNetChannelDelete();
    MakeDefaultSetting();
    SetNetTimeZoneSettingValue(zone);
    SetLanguageTypeValue(language);
    AppSettingSaveWhenReady();
    return AppExitWith(exit, 7, 0);
}

int AppUiSettingReset(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    return AppExitWith(exit, 7, 12);
}

int AppUiSettingFactoryReset(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    AppPlayVoice(3, 0);
    sleep(1);
    if (AppFactoryReset() == 1) {
        AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
        return 0;
    }
    return ResetUnlessStopping(msg.id, "APP_MSG_ID_UI_SETTING_FACTORY_RESET", exit);
}

int AppUiEnterPlay(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppPlayStopNoWait(0);
    SetPlayStatus(0);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.playEnter = 1; });
    Monitor(&CBattery::MonitorDisable);
    Led(20);
    AppWifiOnOff(0, 0, 0);
    return 0;
}

int AppUiEnterPlayVolumeSet(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiExitPlay(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const int menu = msg.param1;
    AppRecordStateEdit([menu](MAINCTL_INFO& i) {
        i.menuOn = static_cast<uint8_t>(menu);
        i.playEnter = 0;
    });
    SetPlayStatus(1);
    Monitor(&CBattery::MonitorEnable);
    RestartRecording();
    return 0;
}

int AppUiEnterPlayInSetting(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppPlayStopNoWait(0);
    SetPlayStatus(0);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.settingEnter = 1; });
    Led(21);
    AppWifiOnOff(0, 0, 0);
    return 0;
}

int AppUiEnterSetting(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    SetPlayStatus(1);
    Monitor(&CBattery::MonitorDisable);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.settingEnter = 1; });
    AppSettingSaveWhenReady();
    Led(21);
    AppWifiOnOff(0, 0, 0);
    return 0;
}

// The first leaves the settings and records again, the second only leaves.
int AppUiExitSetting(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const int menu = msg.param1;
    AppRecordStateEdit([menu](MAINCTL_INFO& i) {
        i.menuOn = static_cast<uint8_t>(menu);
        i.settingEnter = 0;
    });
    Monitor(&CBattery::MonitorEnable);
    if (msg.id == APP_MSG_ID_UI_EXIT_SETTING) RestartRecording();
    return 0;
}

int AppUiEnterMenu(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 3);
    Monitor(&CBattery::MonitorDisable);
    return 0;
}

int AppUiEnterMenuUpdate(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 3);
    Monitor(&CBattery::MonitorRefresh);
    return 0;
}

int AppUiExitMenu(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 3);
    Monitor(&CBattery::MonitorEnable);
    return 0;
}

int AppUiPlayDecoderStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_ENTER_PLAY);
    return 0;
}

int AppUiPlayDecoderStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_EXIT_PLAY);
    return 0;
}

int AppUiSpeakerTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    CSpeaker* speaker = speakerDrv;
    if (CAudio* audio = audioDrv) audio->Play({{49, -1, -1}, speaker != nullptr ? speaker->GetVolume() : 0});
    return 0;
}

int AppUiSpeakerVolumeTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const bool preset = msg.param1 == 1001 || msg.param1 == 1002;
    const int volume = msg.param1 == 1001   ? GetSpeakerVolumeValueParam(1)
                       : msg.param1 == 1002 ? GetSpeakerVolumeValueParam(3)
                                            : msg.param1;
    if (CSpeaker* speaker = speakerDrv) speaker->SetVolumeWithoutMute(volume);
    if (CAudio* audio = audioDrv) audio->Stop();
    AppPlayVoice(preset ? 0 : 50, 0);
    return 0;
}

int AppUiSpeakerVolume(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    if (CSpeaker* speaker = speakerDrv) {
        if (msg.param1 < 1) {
            speaker->Mute();
        } else {
            speaker->Unmute();
        }
        speaker->SetVolume(msg.param1);
    }
    return 0;
}

int AppUiSpeakerVolumeSetTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    SetSpeakerVolumeSettingValue(msg.param1);
    SettingChanged();
    const int volume = GetSpeakerVolumeValue();
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST(volume:%d/%d)\n", msg.param1, volume);
    if (CSpeaker* speaker = speakerDrv) {
        if (volume < 1) {
            speaker->Mute();
        } else {
            speaker->Unmute();
        }
        speaker->SetVolume(volume);
    }
    AppPlayVoice(50, 0);
    return 0;
}

int AppUiNetworkVolumeTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const int volume = GetSpeakerVolumeValueParam(msg.param1);
    if (volume > 0) AppSetPromptForce(1);
    CSpeaker* speaker = speakerDrv;
    const int kept = speaker != nullptr ? speaker->GetVolume() : 0;
    if (speaker != nullptr) speaker->SetVolume(volume);
    AppPlayWav(50, -1, -1, volume, 1);
    AppPlayStopWait(0);
    if (speaker != nullptr) speaker->SetVolume(kept);
    AppSetPromptForce(0);
    return 0;
}

int AppUiLiveOnTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiLiveOffTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiLiveBrightnessTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const int brightness = GetLCDBrightnessValueParam(msg.param1);
    CLcd* lcd = lcdDrv;
    if (brightness >= 0 && lcd != nullptr) {
        lcd->LcdOn();
        lcd->SetBrightness(brightness);
    }
    return 0;
}

int AppUiLiveBrightnessStepTest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    if (CLcd* lcd = lcdDrv) {
        lcd->LcdOn();
        lcd->SetBrightness(msg.param1);
    }
    return 0;
}

int AppUiLanguageSave(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_LANGUAGE_SAVE(%d)\n", msg.param1);
    SetLanguageTypeValue(msg.param1);
    return 0;
}

int AppUiFrontLiveOn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppRecordLiveStart();
    return 0;
}

int AppUiFrontLiveOff(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppRecordStateEdit([](MAINCTL_INFO& i) {
        i.adasStatus = 0;
        i.recordStatus = 0;
        i.eventStatus = 0;
    });
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_STOP);
    AppState().pendingStopType = 33;
    return 0;
}

int AppUiPreviewOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiScreensaverOff(msg, exit); }

int AppUiPreviewOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiScreensaverOn(msg, exit); }

int AppUiEncodingIspSet(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    const int32_t wait = AppRecordStateGet().firstIspSet != 0 ? 2000 : 1000;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_ISP_SET mode:%d, wait time:%d\n", msg.param1, wait);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.firstIspSet = 0; });
    AppIpcSendRecordData(IPC_MSG_ID_CAMWRITER_ENCODING_ISP_UPDATED, &wait, sizeof wait);
    return 0;
}

int AppUiClockAudioNoti(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiAiEventTestNoti(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiDriveTimeAudioNoti(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}
