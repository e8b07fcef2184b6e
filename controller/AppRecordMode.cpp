/*
 * Carries the recording through its changes of state: ignition, user and timer messages become
 * starts, stops, mode changes or an exit, and the recorder's reports complete them. A request
 * stores the wanted mode and status in MAINCTL_INFO and calls AppRecordStart or AppRecordStop;
 * what depends on the outcome waits for the report. recordStatus holds what was asked for, while
 * recorderRecording follows what the recorder reports, and the two can differ in between.
 * pendingStopType, -1 when no stop is under way, selects what AppRecordStoppedNext does next.
 * Handlers return 0 to carry on and pass on a result that ends the loop.
 */
#include "AppRecordMode.h"

#include <unistd.h>

#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppLogOption.h"
#include "AppNetSupport.h"
#include "AppParkEvent.h"
#include "AppParkTimeOut.h"
#include "AppPlay.h"
#include "AppPower.h"
#include "AppRecord.h"
#include "AppRecordInfo.h"
#include "AppRecordState.h"
#include "AppSensorEvent.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "AppStopRequest.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "BoardRunner.h"
#include "DeviceDrv.h"
#include "appprocess.h"
#include "history.h"
#include "setting.h"
#include "timer.h"

namespace {

// A stop whose follow-up starts the controller's record mode again.
constexpr int kRestartStop = 38;

const char kStarLine[] = "************************************************************\n";
const char kEqualLine[] = "============================================================\n";

// line, the text, line; all at level.
void Framed(int level, const char* line, const char* text) {
    APP_LOG(level, "%s", line);
    APP_LOG(level, "%s", text);
    APP_LOG(level, "%s", line);
}

// 0 is driving and 1 parking.
int RecordMode() { return AppRecordStateGet().recordMode; }

// Tells what the controller asked for, not what the recorder does; for that, see
// recorderRecording.
int Recording() { return AppRecordStateGet().recordStatus == 1 ? 1 : 0; }

// Used once an error is being handled, so that a watch running out later does not start a second
// exit with a different code.
void KillWatches() {
    AppKillTimers({APP_TIMER_ID_START_WATCH, APP_TIMER_ID_ALIVE_WATCH, APP_TIMER_ID_STOP_WATCH});
}

// The automatic tests of the card's control files stop with the recorder.
void KillTestTimers() {
    AppKillTimers({APP_TIMER_ID_AUTO_EVENT, APP_TIMER_ID_RANDOM_EVENT, APP_TIMER_ID_AUTO_DRIVE_PARK_CHANGE,
                   APP_TIMER_ID_AUTO_START_STOP, APP_TIMER_ID_AUTO_RESTART, APP_TIMER_ID_AUTO_CHANNEL_CHANGE,
                   APP_TIMER_ID_AUTO_RESET, APP_TIMER_ID_AUTO_TOUCH});
}

void TestModeLine(int mode) { APP_LOG(-1, " Encoder Test Mode(%d). Ignore encoder error. \n", mode); }

// The mode and status of a start request, then the start itself. A start
// sent to a recorder that still records fails in the recorder and resets the
// unit; such a recorder is stopped instead, and the stop's report starts
// the mode asked for (with the settings as they are then).
void StartIn(int mode, int startType, int mute) {
    AppLoopState& st = AppState();
    if (st.recorderRecording != 0) {
        // With a stop under way the request is dropped and the mode is left alone, because the
        // follow-up of that stop already decides what comes next.
        if (st.pendingStopType != -1) {
            APP_LOG(-1, "[ERROR] Record start(mode:%d) while the recorder stops(%d). The stop's follow-up decides.\n",
                    mode, st.pendingStopType);
            return;
        }
        APP_LOG(-1, "[ERROR] Record start(mode:%d) while the recorder records. Stop, then start again.\n", mode);
        // Stored before the stop, because the follow-up of kRestartStop starts the mode it finds
        // here. startType and mute are not carried over to that start.
        AppRecordStateEdit([mode](MAINCTL_INFO& i) { i.recordMode = mode; });
        AppRecordStop(0, 0, 0, kRestartStop);
        return;
    }
    // The status must be 1 before the command goes out: EncodingStarted ignores a started report
    // for which no start is on record.
    AppRecordStateEdit([mode](MAINCTL_INFO& i) {
        i.recordMode = mode;
        i.recordStatus = 1;
        i.eventStatus = 0;
        i.adasStatus = 0;
    });
    AppRecordStart(startType, mute);
}

// A mode change the recorder made on its own: recording in that mode.
void RecordingIn(int mode) {
    // No StartIn came before this change, so both views are set here: recorderRecording for the
    // recorder and the status fields for the controller. Nothing is sent.
    AppState().recorderRecording = 1;
    AppRecordStateEdit([mode](MAINCTL_INFO& i) {
        i.recordMode = mode;
        i.recordStatus = 1;
        i.eventStatus = 0;
        i.snapshotStatus = 0;
        i.adasStatus = 0;
    });
}

// The live display before a stop that changes the mode; a display that is
// off is switched on with it.
void LiveDisplayStart() {
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START);
    CLcd* lcd = lcdDrv;
    if (lcd->IsLcdOff() != 0) {
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START);
        lcd->LcdOn();
    }
}

void LowVoltageEvent() {
    // Once the low-voltage protection has acted, the event is not switched on again; the state is
    // only logged.
    const AppLoopState& st = AppState();
    if (st.lowVoltageProtected != 0) {
        APP_LOG(-1, "***** Low Voltage Protected:%d *****\n", st.lowVoltageProtected);
    } else {
        batteryDrv->SetLowVoltageEvent(1);
    }
}

// Wi-Fi on at a drive start when the setting or the user asked for it,
// except once after a start that was told to leave it.
void WifiOnForDrive() {
    AppLoopState& st = AppState();
    // Returns before the skip flag is looked at, so a drive start that does not want Wi-Fi leaves
    // the flag for a later one.
    if (GetWifiOnOffValue() <= 0 && AppRecordStateGet().wifiByUser == 0) return;
    if (st.wifiStartSkip != 0) {
        st.wifiStartSkip = 0;
        return;
    }
    AppWifiOnOff(1, 1, 0);
}

// The per-frame feed as the recorder's record asks for it.
void UserDataFromRecord() {
    int enable, rate;
    {
        // The two fields are copied so that the lock is not held during the driver calls.
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        enable = camwriterInfo.userDataEnable;
        rate = camwriterInfo.userDataRate;
    }
    if (enable != 0 && rate > 0) {
        AppRecordUserDataEnable(rate);
    } else {
        userdataDrv->Disable();
    }
}

// Reads and clears in one locked step, so a mute covers a single start report and the next start
// is heard again.
int TakeReturnMute() {
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    const int mute = camwriterInfo.returnMute;
    camwriterInfo.returnMute = 0;
    return mute;
}

// An ignition change with a write-protected card: the mode changes, and the
// card's error is handled after the stop (or at once). True when it was.
bool WriteProtected(int mode) {
    if (sdcardDrv->WriteProtectCheck(0) <= 0) return false;
    KillTimer(APP_TIMER_ID_ERROR_ANNOUNCE);
    // Set here because a true result makes the ignition handlers return before they reach their
    // own mode change.
    AppRecordStateEdit([mode](MAINCTL_INFO& i) { i.recordMode = mode; });
    batteryDrv->Enable();
    if (Recording() != 0) {
        AppRecordStop(1, 1, 1, 34);
    } else {
        AppUiMsgSendParam(APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0);
    }
    return true;
}

// A stop asked by the user: quietId stops without the stop prompt.
int StopRequest(const SystemMessage& msg, int quietId, int stopType, const char* refusal) {
    AppUiLogMsg(msg, 1);
    // The record mode is not looked at: a drive stop and a park stop both end whatever recording
    // runs, and only stopType tells them apart.
    if (Recording() == 0) {
        APP_LOG(-1, "%s", refusal);
        return 0;
    }
    AppRecordStop(1, msg.id != quietId ? 1 : 0, 0, stopType);
    return 0;
}

// The handling of an event that is only logged.
int Logged(const SystemMessage& msg, int level) {
    AppUiLogMsg(msg, level);
    return 0;
}

}  // namespace

int AppUiBatteryAccOutDelay(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppLoopState& st = AppState();
    const int delay = GetParkRecordTimeValue();
    // The setting is in seconds: 30 starts a timer of 30000 ms. The change to parking is then
    // posted by the timer, or earlier by AppUiParkDelayCancel.
    if (delay > 0) {
        st.parkStartDelay = 0;
        batteryDrv->Enable();
        LowVoltageEvent();
        StartTimer(APP_TIMER_ID_PARK_DELAY, delay * 1000);
        return 0;
    }
    AppUiMsgSendParam(APP_MSG_ID_UI_BATTERY_ACC_OUT, 0);
    // With no delay to wait for, parkStartDelay stays 1 for the first 90 seconds of parking, until
    // AppTimerParkEventCountDelay clears it.
    st.parkStartDelay = 1;
    StartTimer(APP_TIMER_ID_PARK_EVET_COUNT_DELAY, 90000);
    return 0;
}

int AppUiParkDelayCancel(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // A cancel that comes after the delay ended (the ignition came back)
    // must not send a running car into parking.
    if (IsTimerStart(APP_TIMER_ID_PARK_DELAY) <= 0) {
        APP_LOG(-1, "Park delay is not running. park delay cancel is ignored.\n");
        return 0;
    }
    // Cancelling ends the waiting, not the parking: the change is posted at once. The timer is
    // killed first so that it cannot post the same message again.
    KillTimer(APP_TIMER_ID_PARK_DELAY);
    AppUiMsgSendParam(APP_MSG_ID_UI_BATTERY_ACC_OUT, 0);
    return 0;
}

int AppTimerParkDelay(int id, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(3, "app TIMER event : APP_TIMER_ID_PARK_DELAY\n");
    // Once killed, the timer no longer counts as running, so a cancel that arrives later is
    // ignored and parking is not posted twice.
    KillTimer(id);
    AppUiMsgSendParam(APP_MSG_ID_UI_BATTERY_ACC_OUT, 0);
    return 0;
}

int AppTimerParkEventCountDelay(int id, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(3, "app TIMER event : APP_TIMER_ID_PARK_EVET_COUNT_DELAY\n");
    KillTimer(id);
    AppState().parkStartDelay = 0;
    return 0;
}

// Settles the change to parking in a fixed order: factory mode and a unit that already parks
// change nothing, a unit that may not park powers off, and the rest goes to parking. A running
// recording gets there through a stop, an idle unit through start messages.
int AppUiBatteryAccOut(const SystemMessage& msg, AppExitCommand* exit) {
    AppLoopState& st = AppState();
    const MAINCTL_INFO info = AppRecordStateGet();
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_OUT(recordMode:%d)\n", info.recordMode);
    CBattery* battery = batteryDrv;
    if (st.factoryMode != 0) {
        APP_LOG(0, "APP_MSG_ID_UI_BATTERY_ACC_OUT - Factory Mode\n");
        // No stop or start follows on this path, so the battery driver is enabled here.
        battery->Enable();
        return 0;
    }
    if (info.recordMode == 1) {
        battery->Enable();
        APP_LOG(-1,
                "[ERROR] >>>>>>>>>>> APP_MSG_ID_UI_BATTERY_ACC_OUT. tried to change drive to park. but now park "
                "mode. What?\n");
        return 0;
    }
    AppWifiOnOff(0, 0, 0);
    // Any one of these is enough to power off instead of parking: the battery does not allow it,
    // parking is switched off, automatic parking is not set, or the park mode is above 1. Reason 3
    // goes to the recorder before the power-off begins.
    if (battery->IsParkAvailable() == 0 || GetParkOffValue() != 0 || GetAutoParkValue() <= 0 ||
        GetParkModeValue() > 1) {
        SetRecordOffReason(3);
        return AppQuickPowerOff(1, info.recordStatus, 19, exit) == 1 ? 1 : 0;
    }
    // Set only now that the power-off cases are ruled out. It marks the ignition state, while
    // recordMode changes later, on whichever path is taken below.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.realParkMode = 1; });
    LowVoltageEvent();
    // After the high-temperature protection has acted, its event is switched off for this parking,
    // otherwise on.
    if (st.highTempProtected != 0) {
        tempDrv->SetHighTempEvent(0);
        APP_LOG(-1, "***** High Temp Protected:%d *****\n", st.highTempProtected);
    } else {
        tempDrv->SetHighTempEvent(1);
    }
    gpsDrv->SetPower(0, 3, 0);
    AppParkTimeOutSet(1);
    // A write-protected card ends the handling here; nothing below may start a recording on it.
    if (WriteProtected(1)) return 0;
    if (info.recordStatus == 1) {
        // recordMode stays at 0 on this path, since the recorder is still in its drive recording
        // until the stop of type 7 is through.
        LiveDisplayStart();
        SetRecordOffReason(8);
        // The parking prompt goes out before the stop is asked for, which is why AppRecordStop
        // gets audio 0.
        AppPlayVoice(5, 0);
        AppPlayStopWait(0);
        if (CLog* log = logDrv) log->BootLogPush(0, 3, 0);
        AppRecordStop(1, 0, 0, 7);
        return 0;
    }
    // Status 1 and negative values go on to parking; 0 and values above 1 count as a card that is
    // not ready, and the unit is turned off.
    if (info.sdStatus != 1 && info.sdStatus >= 0) {
        APP_LOG(-1, ">>>>> ACC OUT. but SD card is not ready. Turn Off System <<<<<\n");
        if (AppStopDuplicateCheck(msg.id) == 1) return AppExitWith(exit, 6, 0);
        return 0;
    }
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordMode = 1; });
    battery->Enable();
    // While playback or the settings menu is open the recording is already stopped. The new mode
    // is stored and no start is sent from here.
    if (info.playEnter > 0 || info.settingEnter > 0) {
        APP_LOG(0, "ACC OUT. Don't care. Already Stop!!!(play:%d, setting:%d)\n", info.playEnter, info.settingEnter);
    } else if (st.pendingStopType == -1) {
        // Parking starts the way the phone starts a recording.
        AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, 0);
        AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_LIVE_STOP, 0);
        AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_VOD_STOP, 0);
        AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_REMOTE_REC_START, 0);
    } else {
        // A stop is already under way, so its follow-up is changed to parking rather than a start
        // being sent into it.
        AppStopRequestTypeChange(7);
    }
    return 0;
}

int AppUiBatteryAccIn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    AppLoopState& st = AppState();
    const MAINCTL_INFO info = AppRecordStateGet();
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_IN(recordMode:%d)\n", info.recordMode);
    // Done before anything else, even for messages that are ignored below: a park delay left
    // running would send the car into parking while it drives.
    KillTimer(APP_TIMER_ID_PARK_DELAY);
    CBattery* battery = batteryDrv;
    if (st.factoryMode != 0) {
        APP_LOG(0, "APP_MSG_ID_UI_BATTERY_ACC_IN - Factory Mode\n");
        battery->Enable();
        return 0;
    }
    if (info.recordMode == 0) {
        APP_LOG(-1,
                "[ERROR] >>>>>>>>>>> APP_MSG_ID_UI_BATTERY_ACC_IN. tried to change park to drive. but now drive "
                "mode.\n");
        battery->Enable();
        return 0;
    }
    AppSetSleepState(0, 0);
    // From here on, what AppUiBatteryAccOut set up for parking is taken back: the park flag, the
    // voltage and temperature events, the GPS power and the parking time-out.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.realParkMode = 0; });
    AppSetSleepWakeupFlag(0);
    battery->SetLowVoltageEvent(0);
    tempDrv->SetHighTempEvent(0);
    gpsDrv->SetPower(1, 2, 0);
    // Lets the GPS prompt be heard once more in the new drive; EncodingStarted sets the flag
    // again.
    st.gpsPromptPlayed = 0;
    AppSetGpsTimeSynced(0);
    KillTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT);
    AppParkTimeOutSet(0);
    if (WriteProtected(0)) return 0;
    AppHdrTimerCheck(2, battery->GetACC());
    // The counterpart of the parking change: stop type 3 with reason 7 leads from parking to
    // driving, and recordMode is left for the later steps to change.
    if (Recording() != 0) {
        LiveDisplayStart();
        SetRecordOffReason(7);
        if (CLog* log = logDrv) log->BootLogPush(0, 4, 0);
        AppRecordStop(1, 0, 0, 3);
        return 0;
    }
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordMode = 0; });
    battery->Enable();
    if (info.playEnter > 0 || info.settingEnter > 0) {
        APP_LOG(0, "ACC IN. Don't care. Already Stop!!!(play:%d, setting:%d)\n", info.playEnter, info.settingEnter);
    } else if (st.pendingStopType != -1) {
        // The stop under way now leads to driving, whatever it was asked for before.
        AppStopRequestTypeChange(3);
    }
    return 0;
}

int AppUiRecordStartByGui(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // Posted as a message, so the request meets the same checks in AppUiDriveStart or
    // AppUiParkStart as any other start.
    AppUiMsgSendParam(RecordMode() == 1 ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START, 0);
    return 0;
}

int AppUiRecordStopByGui(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppUiMsgSendParam(RecordMode() == 1 ? APP_MSG_ID_UI_PARK_STOP : APP_MSG_ID_UI_DRIVE_STOP, 0);
    return 0;
}

int AppUiRecordErrorRestart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    APP_LOG(-1, "[ERROR] Recording will be restarted. Some problem is detected.\n");
    // The record mode is kept; the status has to be set before AppRecordStart, which expects the
    // caller to have done so.
    AppRecordStateEdit([](MAINCTL_INFO& i) {
        i.recordStatus = 1;
        i.eventStatus = 0;
        i.adasStatus = 0;
    });
    // A non-zero mute: the restart plays no start prompt.
    AppRecordStart(0, 16);
    return 0;
}

int AppUiDriveStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_DRIVE_START(param:%d)\n", msg.param1);
    const MAINCTL_INFO info = AppRecordStateGet();
    // Both conditions are needed: a unit recording in parking mode is not turned away here but
    // goes on to StartIn, which stops it first.
    if (info.recordMode == 0 && info.recordStatus == 1) {
        APP_LOG(-1, "[ERROR] Already drive record is started. drive record start reqeust is cancel.\n");
        AppPlayVoice(4, 0);
        return 0;
    }
    // The id ending in 3 is the form without a prompt; param1 is passed through as the start type.
    StartIn(0, msg.param1, msg.id == APP_MSG_ID_UI_DRIVE_START_3 ? 1 : 0);
    return 0;
}

int AppUiParkStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_PARK_START(param:%d)\n", msg.param1);
    const MAINCTL_INFO info = AppRecordStateGet();
    const bool muted = msg.id == APP_MSG_ID_UI_PARK_START_3;
    if (info.recordMode == 1 && info.recordStatus == 1) {
        APP_LOG(-1, "[ERROR] Already park record is started. park record start reqeust is cancel.\n");
        if (!muted) AppPlayVoice(5, 0);
        return 0;
    }
    StartIn(1, msg.param1, muted ? 1 : 0);
    return 0;
}

int AppUiGotoDriveByGui(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // Takes the same way as the ignition, with its checks: in drive mode already, the handler
    // changes nothing.
    AppUiMsgSend(APP_MSG_ID_UI_BATTERY_ACC_IN);
    return 0;
}

int AppUiGotoParkByGui(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppUiMsgSend(APP_MSG_ID_UI_BATTERY_ACC_OUT);
    return 0;
}

int AppUiDriveStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    // Of the ids handled here, DRIVE_STOP_2 stops without the prompt. Type 2 here and 5 in
    // AppUiParkStop let the follow-up tell the two requests apart.
    return StopRequest(msg, APP_MSG_ID_UI_DRIVE_STOP_2, 2,
                       "[ERROR] Already drive record is stopped. drive record stop reqeust is cancel.\n");
}

int AppUiParkStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return StopRequest(msg, APP_MSG_ID_UI_PARK_STOP_2, 5,
                       "[ERROR] Already record is stopped. park record stop reqeust is cancel.\n");
}

int AppUiParkStartNoti(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg, 1);
}

int AppUiParkSaveStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg, 1);
}

namespace {

// The recorder's started reports (375, 377, 378).
int EncodingStarted(const SystemMessage& msg) {
    // Completes a start for three different reports. In order, a report is posted again while the
    // settings are not loaded, kept when it came ahead of the wake-up start, ignored when no start
    // is on record, and otherwise used to bring devices, prompts and Wi-Fi in line with the mode.
    const MAINCTL_INFO info = AppRecordStateGet();
    if (info.settingLoaded == 0) {
        APP_LOG(-1, "[Wake-up Error] Encoder inited too fast. resend it.\n");
        // A short pause: the report comes round again without spinning the
        // loop until the settings are there.
        usleep(10 * 1000);
        AppUiMsgSendParam(msg.id, msg.param1);
        return 0;
    }
    if (info.recordStatus != 1 && AppGetFastWakeup() > 0) {
        // The recorder answered the start a wake-up sent at once before the
        // loop has asked for the recording it stands for: taken then.
        APP_LOG(-1, "[Wake-up Error] Encoder started before the wake-up start. keep it.\n");
        AppKeepWakeupStartReport(msg.id);
        return 0;
    }
    // Set before the status is checked: the recorder does record even if nobody waits for it, and
    // StartIn must know that before it sends another start.
    AppState().recorderRecording = 1;
    if (info.recordStatus != 1) {
        // No start is waiting for this report (none was asked, or a stop
        // was asked since): the stop's own report follows.
        APP_LOG(-1, "app Ui msg : %s while no start is requested. ignore it.\n", AppMsgName(msg.id));
        return 0;
    }
    AppLoopState& st = AppState();
    const int parking = info.recordMode == 1;
    if (parking && st.highTempProtected == 0) tempDrv->SetHighTempEvent(1);
    // Read once and kept, because the state may be set below while the parking prompt further down
    // still needs the value from before.
    const int sleepMode = AppGetSleepState();
    if (sleepMode > 0) {
        // Split into seconds and milliseconds for the log: 12345 prints as 12.345sec.
        const uint64_t ms = Clock_GetSystemElapseMSEC();
        const int wake = AppGetSleepType();
        APP_LOG(0, "[Elapse Encoder Start] time: %d.%03dsec, wakeuptype:%d\n", static_cast<int>(ms / 1000),
                static_cast<int>(ms % 1000), wake);
        // When the G-sensor woke the unit, its event is posted now that the recorder runs, so the
        // impact is still handled. Motion and low-temperature wake-ups are only logged.
        if (wake == 3) {
            AppUiMsgSend(APP_MSG_ID_UI_GSENSOR);
        } else if (wake == 4) {
            APP_LOG(0, "Motion wake-up. motion event skip\n");
        } else if (wake == 8) {
            APP_LOG(-1, "[[ SLEEP_WAKEUP_LOW_TEMP ]]\n");
        }
        AppSetSleepState(1, 0);
    }
    DeviceDrvPowerOn();
    const int mute = TakeReturnMute();
    batteryDrv->MonitorEnable();
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:%d)\n", mute);
    // This report is the answer the start watch waits for; left running, AppTimerStartWatch would
    // end the loop although the recorder works.
    KillTimer(APP_TIMER_ID_START_WATCH);
    if (parking) {
        DeviceDrvRecordModeSet(1, 0);
        // The parking prompt is for the plain started report alone, and not after a wake-up from
        // sleep, so a sleeping car does not speak at each wake-up.
        if (mute == 0 && msg.id == APP_MSG_ID_UI_ENCODING_STARTED && sleepMode == 0) AppPlayVoice(5, 0);
        AppRecordStateEdit([](MAINCTL_INFO& i) { i.menuOn = 0; });
        if (GetSleepMode() > 0) AppSetSleepState(1, 0);
    } else {
        SetHighTempStatus(0);
        AppSetSleepWakeupFlag(0);
        DeviceDrvRecordModeSet(0, 1);
        if (mute == 0) AppPlayVoice(4, 0);
        AppRecordStateEdit([](MAINCTL_INFO& i) { i.menuOn = 0; });
        WifiOnForDrive();
        // wifiOnStart switches Wi-Fi on whatever the setting, the user's wish or the one-time skip
        // say.
        if (st.wifiOnStart > 0) AppWifiOnOff(1, 1, 0);
        AppParkEventNotiWithoutGUI();
    }
    UserDataFromRecord();
    history_restart();
    // Played once per drive, when the position is already there as the recording starts;
    // AppUiBatteryAccIn clears the flag.
    if (info.gpsStatus == 2 && st.gpsPromptPlayed == 0 && !parking) {
        AppPlayVoice(22, 0);
        st.gpsPromptPlayed = 1;
    }
    return 0;
}

}  // namespace

int AppUiEncodingStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    return EncodingStarted(msg);
}

int AppUiEncodingDriveStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    return EncodingStarted(msg);
}

int AppUiEncodingParkStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    return EncodingStarted(msg);
}

int AppUiEncodingStopped(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    // Read before the follow-up runs, which may replace it; the power-off at the end needs the
    // type that led to this stop.
    const int type = AppState().pendingStopType;
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(%d)\n", type);
    AppState().recorderRecording = 0;
    // With no stop pending the recorder stopped by itself: the controller no
    // longer records either, and the follow-up of no stop starts nothing.
    AppRecordStateClear();
    userdataDrv->Disable();
    AppLogClose(0, 0);
    history_suspend();
    // A result of 1 means that the unit is to be switched off. The power-off then runs without an
    // exit command, and returning 1 ends the loop.
    if (AppRecordStoppedNext(exit) != 1) return 0;
    AppQuickPowerOff(0, 0, type, nullptr);
    return 1;
}

int AppUiEncodingRestarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg, 0);
}

int AppUiEncodingParkToDriveDone(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    // The new mode is in place before AppParkEventCount runs; RecordingIn then adds the status
    // fields.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordMode = 0; });
    AppParkEventCount();
    RecordingIn(0);
    DeviceDrvRecordModeSet(0, 1);
    // The drive prompt comes here because AppUiBatteryAccIn asks for its stop without one.
    AppPlayVoice(4, 0);
    batteryDrv->MonitorEnable();
    if (CLog* log = logDrv) log->BootLogPush(0, 4, 0);
    WifiOnForDrive();
    AppParkEventNotiWithoutGUI();
    return 0;
}

int AppUiEncodingDriveToParkDone(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordMode = 1; });
    AppParkEventLoad(1);
    RecordingIn(1);
    DeviceDrvRecordModeSet(1, 0);
    batteryDrv->MonitorEnable();
    // The LED shows the change and no prompt follows, as AppUiBatteryAccOut has already played the
    // parking prompt before its stop.
    ledDrv->ParkDone();
    if (CLog* log = logDrv) log->BootLogPush(0, 3, 0);
    if (GetSleepMode() > 0) AppSetSleepState(1, 0);
    return 0;
}

int AppUiEncodingDriveRestarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    // The mode is one the recorder was already in, so there is no prompt and the parking events
    // are left alone.
    RecordingIn(0);
    DeviceDrvRecordModeSet(0, 1);
    batteryDrv->MonitorEnable();
    WifiOnForDrive();
    return 0;
}

int AppUiEncodingParkRestarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    RecordingIn(1);
    DeviceDrvRecordModeSet(1, 0);
    batteryDrv->MonitorEnable();
    if (GetSleepMode() > 0) AppSetSleepState(1, 0);
    return 0;
}

int AppUiEncodingLiveStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    // Live view feeds the sensor data too, but the record status is not touched: live view does
    // not count as recording.
    UserDataFromRecord();
    return 0;
}

int AppUiEncodingLiveStopped(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 0);
    // The feed is ended but recordStatus and recorderRecording stay as they are, unlike in
    // AppUiEncodingStopped; a follow-up result of 1 still ends the loop.
    userdataDrv->Disable();
    return AppRecordStoppedNext(exit) == 1 ? 1 : 0;
}

int AppUiEncodingRtcUpdate(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg, 0);
}

int AppUiEncodingError(const SystemMessage& msg, AppExitCommand* exit) {
    const int code = msg.param1;
    // Two ids share this handler: one reports an error, the other that the recorder took a signal.
    // They differ in the log, the exit code and whether a stop is still asked for.
    const bool signal = msg.id == APP_MSG_ID_UI_ENCODING_ERROR_2;
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_ERROR(%d, error_type:%x)\n", msg.id, code);
    KillWatches();
    AppLoopState& st = AppState();
    st.recorderErrorCode = code;
    const int recording = Recording();
    // In test mode the error is only recorded: the automatic tests end, and the loop goes on
    // without a reset.
    if (st.encoderTestMode > 0) {
        KillTestTimers();
        APP_LOG(-1, "%s", kEqualLine);
        if (signal) {
            APP_LOG(-1, " Encoder Signal is occurred. system reset.(%d) \n", recording);
        } else {
            APP_LOG(-1, " Encoder Error is occurred(%d). system reset.(%d) \n", code, recording);
        }
        TestModeLine(st.encoderTestMode);
        APP_LOG(-1, "%s", kEqualLine);
        if (CLog* log = logDrv) log->BootLogPush(1, signal ? 21 : 20, code);
        return 0;
    }
    if (!signal) {
        APP_LOG(-1, " Encoder Error is occurred(%x). system reset.(%d) \n", code, recording);
        // A recording is stopped first, with reason 11, and what comes next is left to the
        // follow-up of type 29. Only an idle recorder leads to the exit at once.
        if (recording != 0) {
            SetRecordOffReason(11);
            AppRecordStop(0, 0, 0, 29);
            return 0;
        }
        AppStopDuplicateCheck(msg.id);
        return AppExitWith(exit, 7, 8);
    }
    // The recorder took a signal: it is not asked to stop.
    APP_LOG(-1, " Encoder Signal is occurred(%d). system reset.(%d) \n", code, recording);
    // Cleared by hand, because no stop is asked for whose report would do it.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordStatus = 0; });
    AppStopDuplicateCheck(msg.id);
    return AppExitWith(exit, 7, 7);
}

int AppUiEncodingAlive(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 4);
    // Each report gives the recorder another 70 seconds. One that arrives after the recording
    // ended must not start the watch again, or the loop would exit over a recorder that is rightly
    // silent.
    if (Recording() != 0) {
        StartTimer(APP_TIMER_ID_ALIVE_WATCH, 70000);
    } else {
        APP_LOG(4, "app Ui msg : APP_MSG_ID_UI_ENCODING_ALIVE - App record status is not recording. ignore it.\n");
    }
    return 0;
}

int AppUiEncodingFilecount(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg, 0);
}

int AppUiEncodingErrorRestarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    DeviceDrvPowerOn();
    // The value is not used; the call clears the mute so that it does not silence the next
    // ordinary start.
    TakeReturnMute();
    APP_LOG(-1, "[ERROR] Recording was restarted. There is no notification. Be silent!!!\n");
    AppState().recorderRecording = 1;
    KillTimer(APP_TIMER_ID_START_WATCH);
    const int mode = RecordMode();
    // The two arguments are parking and driving, one of them 1: mode 0 gives 0 and 1, any other
    // mode gives 1 and 0.
    DeviceDrvRecordModeSet(mode != 0 ? 1 : 0, mode == 0 ? 1 : 0);
    UserDataFromRecord();
    return 0;
}

int AppUiEncodingErrorReport(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 0);
    const int code = msg.param1;
    APP_LOG(-1, "%s", kEqualLine);
    APP_LOG(-1, " Encoder Error is occurred(%d). system reset.\n", code);
    APP_LOG(-1, "%s", kEqualLine);
    KillWatches();
    AppLoopState& st = AppState();
    // The offset keeps these codes apart from the plain ones stored by AppUiEncodingError: code 5
    // is kept as 8197.
    st.recorderErrorCode = code + 8192;
    AppRecordStateClear();
    sdcardDrv->SetSDStatus(0, 2);
    if (CLog* log = logDrv) log->LogProtect(1);
    // Outside test mode the exit follows at once, without asking the recorder to stop; in test
    // mode the tests end and the loop goes on.
    if (st.encoderTestMode == 0) return AppExitWith(exit, 7, 8);
    KillTestTimers();
    APP_LOG(-1, " Encoder Error is occurred(%x). system reset.\n", code);
    TestModeLine(st.encoderTestMode);
    return 0;
}

int AppUiEncodingRunUpdate(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 4);
    Framed(4, kEqualLine, " Encoder Run Update\n");
    // Gives a slow start another 60 seconds. The watch is extended only while it runs, so an
    // update that comes after the started report cannot arm it for a start that is already done.
    if (IsTimerStart(APP_TIMER_ID_START_WATCH) > 0) {
        APP_LOG(4, "Update Record start-timeout timer.\n");
        StartTimer(APP_TIMER_ID_START_WATCH, 60000);
    } else {
        APP_LOG(-1, "Record start-timeout timer don't run now. What???\n");
    }
    return 0;
}

int AppUiEncodingFileOpen(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    char name[800];
    AppMsgText(msg, name, sizeof name);
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_FILE_OPEN(%s)\n", name);
    return 0;
}

int AppUiFilemanFixedFileProduceDone(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg, 0);
}

namespace {

// A camera sensor's error is acted on once: true the first time.
bool FirstSensorError(int32_t& seen, const char* which, int code) {
    // seen refers to a field of the loop state and is not cleared here, so later errors of the
    // same sensor only leave a log line.
    if (seen != 0) {
        APP_LOG(-1, "already %s ERROR is occurred.\n", which);
        return false;
    }
    seen = 1;
    APP_LOG(-1, "%s", kEqualLine);
    APP_LOG(-1, " %s ERROR(%d) \n", which, code);
    APP_LOG(-1, "%s", kEqualLine);
    return true;
}

}  // namespace

int AppUiFrontSensorError(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    if (!FirstSensorError(AppState().frontSensorError, "FRONT-SENSOR", msg.param1)) return 0;
    // The front sensor's error ends the controller's recording state but not the loop. Without
    // this, a watch running out would reset the unit despite the prompt and the LED.
    KillWatches();
    AppRecordStateClear();
    AppPlayVoice(35, 0);
    ledDrv->SetStatusMode(30);
    return 0;
}

int AppUiRearSensorError(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    // A failing rear camera is only logged; the recording goes on and no watch is touched.
    FirstSensorError(AppState().rearSensorError, "REAR-SENSOR", msg.param1);
    return 0;
}

int AppTimerStartWatch(int id, AppExitCommand* exit) {
    KillTimer(id);
    AppLoopState& st = AppState();
    // 0xF000 without a camera on the first rear channel, 0xFF00 with one; the log prints them in
    // decimal, as 61440 and 65280.
    st.startErrorCode = 0xF000 + (DeviceDrvRearCamConnect(0) > 0 ? 0x0F00 : 0);
    APP_LOG(-1, "CH0 HCOUNT/VCOUNT:%d, CH1 HCOUNT/VCOUNT:%d\n", 0, 0);
    APP_LOG(-1, "%s", kStarLine);
    APP_LOG(-1, " Encoder start is requested. but encoder didn't response(%d). \n", st.startErrorCode);
    if (st.encoderTestMode > 0) {
        KillTestTimers();
        APP_LOG(-1, " Encoder Test Mode(%d). Ignore encoder error.                 \n", st.encoderTestMode);
        APP_LOG(-1, "%s", kStarLine);
        return 0;
    }
    APP_LOG(-1, "%s", kStarLine);
    return AppExitWith(exit, 7, 5);
}

int AppTimerAliveWatch(int id, AppExitCommand* exit) {
    KillTimer(id);
    // Reached when no alive report has renewed the 70-second watch, as AppUiEncodingAlive does
    // while recording.
    AppLoopState& st = AppState();
    APP_LOG(-1, "%s", kStarLine);
    APP_LOG(-1, " Encoder heart beat is stopped. What?. Encoder process is dead. \n");
    if (st.encoderTestMode > 0) {
        KillTestTimers();
        TestModeLine(st.encoderTestMode);
        APP_LOG(-1, "%s", kStarLine);
        return 0;
    }
    APP_LOG(-1, "%s", kStarLine);
    // Run before the exit, so that the last kernel messages are fetched while the system is still
    // up.
    BoardShell("dmesg | tail");
    return AppExitWith(exit, 7, 9);
}

int AppTimerStopWatch(int id, AppExitCommand* exit) {
    KillTimer(id);
    AppLoopState& st = AppState();
    APP_LOG(-1, "%s", kStarLine);
    APP_LOG(-1, " Encoder stop is requested. but encoder didn't response(%d). \n", st.pendingStopType);
    if (st.encoderTestMode > 0) {
        KillTestTimers();
        TestModeLine(st.encoderTestMode);
        APP_LOG(-1, "%s", kStarLine);
        return 0;
    }
    APP_LOG(-1, "%s", kStarLine);
    // Switched off here because the stopped report, which would otherwise do it, has not come.
    userdataDrv->Disable();
    // Type 31 was meant to restart the recording. Since the recorder did not answer, the pending
    // type becomes the error type 29 with code 0xBBF1, so that it no longer stands for a restart
    // when the loop exits.
    if (st.pendingStopType == 31) {
        st.pendingStopType = 29;
        st.recorderErrorCode = 0xBBF1;
        Framed(-1, kStarLine, " Stop is requested for re-start. but stop is failed. System reboot. \n");
    }
    return AppExitWith(exit, 7, 6);
}
