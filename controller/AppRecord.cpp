/*
 * Runs the recorder program, sends it its commands and sets the devices up for drive or park.
 * AppRecordSettingLoad loads the settings and fixes the record mode that later starts and the LED
 * follow. A start makes sure the recorder runs, rebuilds camwriterInfo under AppRecordInfoLock and
 * sends it; a stop sends its command and keeps its type in pendingStopType, which blocks further
 * stops until it is reset. Watch timers cover both: two from the start, another from the stop
 * request.
 */
#include "AppRecord.h"

#include <cstdint>
#include <mutex>

#include "AppDebug.h"
#include "AppInfo.h"
#include "AppIpcSend.h"
#include "AppLogOption.h"
#include "AppParkTimeOut.h"
#include "AppPlay.h"
#include "AppRecordInfo.h"
#include "AppRecordState.h"
#include "AppShared.h"
#include "AppShell.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "AppUiThread.h"
#include "DeviceDrv.h"
#include "TransferQueue.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "setting.h"
#include "timer.h"

namespace {

// Result of the last AppSettingBackupLoad. Above 0 lets AppDeviceSettingApply use stored values;
// the initial 0 selects the defaults.
int gBackupResult = 0;

using RecordLock = std::lock_guard<std::recursive_mutex>;

const char kPlusLine[] = "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n";

// The recorder command of a stop type.
int StopCommand(int stopType) {
    // Takes the type as it was asked for: 17 gets the sleep stop here, although AppRecordStop
    // later stores it as 16, which would get the plain stop.
    switch (stopType) {
        case 8:
        case 19:
        case 20:
        case 28:
        case 29:
        case 30:
            return IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP;
        case 14:
        case 17:
            return IPC_MSG_ID_CAMWRITER_ENCODING_SLEEP_STOP;
        default:
            return IPC_MSG_ID_CAMWRITER_ENCODING_STOP;
    }
}

// Sets mute and volume together, so a speaker muted by an earlier 0 is heard again at 1 or more.
// speaker must not be null.
int Volume(int volume, CSpeaker* speaker) {
    if (volume < 1) {
        speaker->Mute();
    } else {
        speaker->Unmute();
    }
    speaker->SetVolume(volume);
    return volume;
}

}  // namespace

int AppRecorderRun() {
    if (AppIsRunning("clipview") > 0) AppIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_RESET);
    // A negative answer means not running. A recorder that already runs is left alone, so calling
    // this before each start is harmless.
    if (AppIsRunning("camwriter") >= 0) return 1;
    APP_LOG(0, "MAINCTL run CAMWRITER.\n");
    AppRunCamwriter();
    // A fresh recorder needs the per-frame feed switched on, since AppRecorderKill disables it.
    AppRecordUserDataEnable(20);
    return 1;
}

void AppRecordUserDataEnable(int rate) {
    CUserData* userData = userdataDrv;
    if (userData == nullptr) return;
    // Zeroed so that the fourth value, the only one used, is 0 if the getter leaves it unset.
    uint8_t sensor[4] = {};
    GetSensorSettingValue(0, sensor);
    // Callback and rate are in place before Enable, so the feed does not begin without them.
    userData->SetCallback(AppUserDataCallback);
    userData->SetInfo(USERDATA_SET_INFO{rate, sensor[3]});
    userData->Enable();
}

int AppRecorderKill() {
    // Nothing sends to a recorder that has ended: its per-frame feed stops
    // first, and what is left for it goes, or it would fill the queue that
    // every program shares (a player's own wake record among them).
    if (CUserData* userData = userdataDrv) userData->Disable();
    KillApp("camwriter", AppIsRunning("camwriter"));
    IPCMessage left;
    int dropped = 0;
    // Records are removed only once the recorder is really gone; one that survived still reads its
    // own.
    if (AppIsRunning("camwriter") < 0) {
        while (IPCMessageReceive(&left, IPC_MSG_TYPE_CAMWRITER, 1) > 0) ++dropped;
    }
    if (dropped > 0) APP_LOG(1, "%d records for the ended recorder dropped\n", dropped);
    return 1;
}

int AppSettingBackupLoad(int a, int b) {
    gBackupResult = SettingBackupLoad(a, b);
    return gBackupResult;
}

int AppGetSettingBackupResult() { return gBackupResult; }

// Gives screen, security LED and speaker their first values from the backup. AppSettingBackupLoad
// has to run before it, or the defaults are applied.
int AppDeviceSettingApply() {
    const bool stored = gBackupResult > 0;
    lcdDrv->LcdOn();
    lcdDrv->SetBrightness(stored ? GetLCDBrightnessValue() : GetLCDBrightnessDefaultValue());
    ledDrv->SetSecurityMode(stored ? GetSecurityLedValue(0) : GetSecurityLedDefaultValue(0));
    Volume(stored ? GetSpeakerVolumeValue() : GetSpeakerDefaultVolumeValue(), speakerDrv);
    return 1;
}

// init below 1 is a reload: the settings are read again and the screen comes on. init above 0 is
// the start of the program; when that is a wake from sleep, nothing is loaded, the screen stays
// dark and the return value is 0. Otherwise the code of SettingLoad is returned.
int AppRecordSettingLoad(int init) {
    const bool sleeping = AppGetSleepState() > 0;
    int code = 0;
    if (init < 1) {
        code = SettingLoad(1);
    } else if (!sleeping) {
        code = SettingLoad(sdcardDrv->SDReady(0) > 0 ? 1 : 0);
    }
    const int acc = batteryDrv->GetACC();
    // ACC 0 means park (1), any other value drive (0).
    int mode = acc == 0 ? 1 : 0;
    APP_LOG(-1, mode == 1 ? "\033[1;31m[PARK RECORD]\033[0m\n" : "\033[1;31m[DRIVE RECORD]\033[0m\n");
    AppHdrTimerCheck(1, acc);
    const AppLoopState& st = AppState();
    // Overrides the mode alone: with ACC on, the HDR timer check above has still been given the
    // real ACC value.
    if (st.forcedParkRecord > 0) {
        APP_LOG(-1, "Forced Park Recording.\n");
        mode = 1;
    }
    // The new mode and the cleared states go in with one edit, so no status of the previous
    // recording is left beside the new mode.
    AppRecordStateEdit([mode](MAINCTL_INFO& i) {
        i.recordMode = mode;
        i.adasStatus = 0;
        i.recordStatus = 0;
        i.eventStatus = 0;
    });

    CLcd* lcd = lcdDrv;
    if (init < 1 || !sleeping) {
        lcd->LcdOn();
        lcd->SetBrightness(st.testBrightness > 0 ? st.testBrightness : GetLCDBrightnessValue());
    } else {
        lcd->LcdOff();
    }
    // The security LED has two settings: index 0 for drive, 1 for park.
    ledDrv->SetSecurityMode(GetSecurityLedValue(mode != 0 ? 1 : 0));
    CMic* mic = micDrv;
    mic->SetVolume(GetMicVolumeValue());
    // The volume is set even when voice recording is off; the mute and the microphone LED follow
    // the setting.
    if (GetVoiceRecordValue() < 1) {
        mic->Mute();
        ledDrv->SetMicStatus(0);
    } else {
        mic->Unmute();
        ledDrv->SetMicStatus(1);
    }
    // A negative testVolume means no override, as 0 is a valid one.
    if (st.testVolume < 0) {
        Volume(GetSpeakerVolumeValue(), speakerDrv);
    } else {
        // The card's override: 0 mutes, any other value is the volume.
        CSpeaker* speaker = speakerDrv;
        if (st.testVolume == 0) {
            speaker->Mute();
        } else {
            speaker->Unmute();
        }
        speaker->SetVolume(st.testVolume);
    }
    CRearCam* rear = rearcamDrv;
    // While parking, the rear camera runs only if its setting allows it. Power comes before Enable
    // and goes after Disable, so the driver is not enabled on an unpowered camera.
    if (mode == 0 || GetParkRearCameraUseValue() != 0) {
        rear->SetPower(1);
        rear->Enable();
    } else {
        rear->Disable();
        rear->SetPower(0);
    }
    CGps* gps = gpsDrv;
    if (mode == 0) {
        gps->SetPower(1, 2);
    } else {
        gps->SetPower(0, 3);
    }
    gps->SetSpeedType(GetGpsSpeedTypeValue());
    // Only the program's start waits for the camera; a reload goes on at once.
    if (init > 0) DeviceDrvRearCamWaitReady();
    batteryDrv->SetLowVoltageLimit();
    int32_t limits[SettingModel::kHighTempCount] = {};
    GetHighTempValue(limits);
    tempDrv->SetTemperatureLimit(TEMP_LIMIT_INFO{limits[0], limits[1], limits[2], limits[3], limits[4], limits[5],
                                                 limits[6], limits[7], limits[8]});
    // Set last, when the devices above have taken their values.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.settingLoaded = 1; });
    return code;
}

// The order matters: the recorder must run before it is sent anything, the record is rebuilt
// before it is sent, and the watch timers are armed before the command goes out. The lock is held
// to the end of the function.
int AppRecordStart(int startType, int mute) {
    const MAINCTL_INFO before = AppRecordStateGet();
    const uint64_t ms = Clock_GetSystemElapseMSEC();
    APP_LOG(-1, "[Elapse Record Start] time: %d.%03dsec\n", static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
    APP_LOG(0, "AppRecordStart start. startType:%d, recordMode:%d(menuon:%d, mute:%d)\n", startType,
            before.recordMode, before.menuOn, mute);
    AppRecorderRun();
    // The sensor refresh reads the drivers and changes nothing the rebuild
    // takes: done first, the record's lock is not held across driver calls.
    AppInfoUpdate();
    // The rebuilt record goes out with the command that starts it: a recorder
    // report copied in between must not replace what this start sends.
    RecordLock lock(AppRecordInfoLock());
    AppRecordInfoUpdate(1, 0);
    // Written after the rebuild, which fills the same record and could overwrite it.
    camwriterInfo.returnMute = static_cast<uint8_t>(mute);
    AppKillTimers({APP_TIMER_ID_MOTION_WAIT_TIMEOUT, APP_TIMER_ID_FCWS_DISPLAY, APP_TIMER_ID_LDWS_DISPLAY,
                   APP_TIMER_ID_STOP_GO_DISPLAY, 26});
    const MAINCTL_INFO info = AppRecordStateGet();
    // The retry runs after 10 s only with network and server connected and something queued.
    // Otherwise a timer left from an earlier start is removed.
    if (info.networkConnected == 1 && info.serverConnected == 1 && TransferQueueIsEmpty() == 0) {
        StartTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY, 10000);
    } else {
        KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    }
    // The first start after the card's check writes DRIVE ON or PARK ON;
    // BOOT is the log driver's own record of the unit's start.
    if (AppLogOptionCheck() == 0) {
        // Drive mode 0 writes record 1, park mode writes record 2.
        if (CLog* log = logDrv) log->BootLogPush(0, info.recordMode == 0 ? 1 : 2, 0);
    }
    // 60 s and 70 s, so the start watch runs out 10 s before the alive watch. AppRecordStop and
    // AppRecordStoppedNext remove both.
    StartTimer(APP_TIMER_ID_START_WATCH, 60000);
    StartTimer(APP_TIMER_ID_ALIVE_WATCH, 70000);
    // Taken on every start, but posted only after a fast wake-up.
    const int earlyReport = AppTakeWakeupStartReport();
    if (AppGetFastWakeup() > 0) {
        // The wake-up already sent the start with the kept record; the
        // recorder's answer, when it came first, is taken now.
        APP_LOG(0, "AppRecordStart fast wake-up\n");
        if (earlyReport != 0) AppUiMsgSend(earlyReport);
    } else if (startType == 0) {
        // Start type 0 sends the general start; any other type names drive or park by the record
        // mode.
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_START);
    } else {
        AppIpcSendRecordInfo(info.recordMode == 0 ? IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START
                                                  : IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START);
    }
    // Kept for the next wake-up. The fast flag is then cleared, so that the following start sends
    // its own command again.
    AppSaveWakeupRecordInfo(info.recordMode);
    AppSetFastWakeup(0);
    APP_LOG(0, "AppRecordStart end.\n");
    return 1;
}

int AppRecordStop(int lcd, int audio, int notification, int stopType) {
    AppLoopState& st = AppState();
    APP_LOG(0, "AppRecordStop start. lcd:%d, audio:%d, notification:%d, record:%d, type:%d\n", lcd, audio,
            notification, AppRecordStateGet().recordMode, stopType);
    // One stop at a time: a second request returns 0 and the first type stays, so its follow-up is
    // not lost.
    if (st.pendingStopType != -1) {
        APP_LOG(-1, "%s", kPlusLine);
        APP_LOG(-1, " Already stop is requested. but encoder is not stopped.(%d) \n", st.pendingStopType);
        APP_LOG(-1, "%s", kPlusLine);
        return 0;
    }
    CLcd* display = lcdDrv;
    if (lcd != 0 && display->IsLcdOff() != 0) {
        // The recorder is told to feed the display before the screen is lit.
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START);
        display->LcdOn();
    }
    DeviceDrvSensorDisable();
    if (audio != 0) AppPlayVoice(6, 0);
    AppRecordStateClear();
    const int command = StopCommand(stopType);
    if (command == IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP) {
        APP_LOG(0, "Request record poweroff stop. stop type:%d\n", stopType);
    } else {
        APP_LOG(0, "Request record stop. stop type:%d\n", stopType);
    }
    AppIpcSendRecordInfo(command);
    // From here the recorder owes a stop report, not signs of life: the 60 s stop watch replaces
    // the start and alive watches.
    AppKillTimers({APP_TIMER_ID_START_WATCH, APP_TIMER_ID_ALIVE_WATCH});
    StartTimer(APP_TIMER_ID_STOP_WATCH, 60000);
    AppKillTimers({APP_TIMER_ID_FCWS_DISPLAY, APP_TIMER_ID_LDWS_DISPLAY, APP_TIMER_ID_STOP_GO_DISPLAY, 26,
                   APP_TIMER_ID_WIFI_TRANSFER_RETRY});
    // The sleep-cycle stop is confirmed like the parking time-out it stands for.
    st.pendingStopType = stopType == 17 ? 16 : stopType;
    APP_LOG(0, "AppRecordStop end(type:%d).\n", st.pendingStopType);
    return 1;
}

int AppEventStart(int kind) {
    // An event of any kind ends the wait for motion, even a kind that the switch below ignores.
    if (IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT) > 0) {
        APP_LOG(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT cancel(%d) <<<<<\n", kind);
        KillTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT);
    }
    int led, command;
    // Each kind pairs an LED mode with a recorder command. The high-priority forms share the LED
    // of the normal ones: 5 shows 8 like 1, and 6 shows 10 like 3. Other kinds, such as 4, return
    // with neither.
    switch (kind) {
        case 1: led = 8, command = IPC_MSG_ID_CAMWRITER_ENCODING_GSENSOR; break;
        case 2: led = 12, command = IPC_MSG_ID_CAMWRITER_ENCODING_MOTION; break;
        case 3: led = 10, command = IPC_MSG_ID_CAMWRITER_ENCODING_MANUAL; break;
        case 5: led = 8, command = IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_GSENSOR; break;
        case 6: led = 10, command = IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_MANUAL; break;
        default: return 1;
    }
    ledDrv->SetStatusMode(led);
    AppIpcSendRecordInfo(command);
    return 1;
}

int AppRecordLiveStart() {
    AppRecorderRun();
    // Held over rebuild and send, so that no other holder changes the record in between. Unlike
    // AppRecordStart, this arms no watch timers.
    RecordLock lock(AppRecordInfoLock());
    AppRecordInfoUpdate(1, 1);
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_START);
    return 1;
}

int AppRecordLiveChange(int direction) {
    APP_LOG(0, "AppRecordLiveChange:%d\n", direction);
    RecordLock lock(AppRecordInfoLock());
    CAMWRITER_PIP& pip = camwriterInfo.pip;
    // Writes the new positions straight into the shared record without a rebuild. A direction
    // above 0 asks for step 1 and type 2; 0 or below asks for step -1 and type 3.
    GetPipLiveOnlyPositionValue(direction > 0 ? 1 : -1, &pip.front, pip.rear);
    pip.pipType = direction > 0 ? 2 : 3;
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE);
    return 1;
}

int AppRecordPipTest(int key) {
    int command;
    if (key == 108) {
        command = IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE;
    } else if (key == 104) {
        command = IPC_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE;
    } else {
        // Other keys leave before the log level is touched.
        return 1;
    }
    // A test key pressed again and again would flood the log with rebuilds.
    const int level = BbLogLevel(gAppLog);
    BbLogSetLevel(gAppLog, -1);
    {
        RecordLock lock(AppRecordInfoLock());
        AppRecordInfoUpdate(0, 0);
        AppIpcSendRecordInfo(command);
    }
    // Restored after the block above has released the lock; a return added in between would leave
    // the log silenced.
    BbLogSetLevel(gAppLog, level);
    return 1;
}

int AppRecordLedMode() {
    // Record mode 1, park, shows 6; any other mode shows 5.
    ledDrv->SetStatusMode(AppRecordStateGet().recordMode == 1 ? 6 : 5);
    return 1;
}

// Returns 1 only when sleep goes ahead, which AppSystemPowerOff turns into mode 3 for command 9.
int AppSleepOffCheck(int stopType) {
    if (GetSleepMode() < 1) {
        APP_LOG(-1, "AppSleepOffCheck type:%d - off\n", stopType);
        return 0;
    }
    // A voltage cut-off must not end in sleep: the sleep state is cleared and the unit powers off,
    // even with sleep on.
    if (stopType == 8) {
        APP_LOG(-1, "AppSleepOffCheck. MICOM_CMD_VOLTAGE_CUT_OFF. off\n");
        AppSetSleepState(0, 0);
        return 0;
    }
    APP_LOG(-1, "AppSleepOffCheck type:%d. sleep\n", stopType);
    // The parking time-out is switched off before the recorder is told to enter sleep.
    AppParkTimeOutDisable();
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENTER_SLEEP);
    return 1;
}
