/*
 * Carries timer expiries into the event loop and handles them there. AppTimerCallback only posts
 * the timer id as a UI message; AppUiTimer takes that message, finds the handler in a table
 * indexed by id and calls it. The handlers defined here post further UI messages, send IPC
 * requests or call drivers, and all of them return 0 and leave the exit command alone. The test
 * handlers take their intervals from AppState().test and re-arm themselves, while the one-shot
 * handlers kill their timer first.
 */
#include "AppTimer.h"

#include "AppDebug.h"
#include "AppInfo.h"
#include "AppMonitor.h"
#include "AppRecordInfo.h"
#include "DeviceDrv.h"
#include "AppUiMsg.h"
#include "AppIpcSend.h"
#include "AppNetSupport.h"
#include "AppPlay.h"
#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppShared.h"
#include "TransferQueue.h"
#include "setting.h"
#include "timer.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

constexpr int kFirst = 2;
// The table size follows from this. Its rows are matched to ids by position alone, so a new timer
// id needs a row at the right place; a missing one would shift the later handlers or leave a null
// pointer at the end for AppUiTimer to call.
constexpr int kLast = APP_TIMER_COUNT - 1;

// Logged as not used.
int NotUsed(int id, AppExitCommand* exit) {
    (void)exit;
    // Also reached from AppUiTimer for ids outside the table, so an unknown id is logged and
    // otherwise has no effect.
    APP_LOG(-1, "app TIMER event : Not used TIMER event - %d\n", id);
    return 0;
}

// Taken without a word.
int Dropped(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    return 0;
}

// Indexed by id - 2.
constexpr AppTimerHandler kHandlers[kLast - kFirst + 1] = {
    AppTimerMotionWaitTimeout,  // 2
    NotUsed,                    // 3
    AppTimerWarningDisplay,     // 4
    AppTimerWarningDisplay,     // 5
    AppTimerWarningDisplay,     // 6
    AppTimerWarningDisplay,     // 7
    AppTimerWarningDisplay,     // 8
    AppTimerWarningDisplay,     // 9
    AppTimerWarningDisplay,     // 10
    NotUsed,                    // 11
    NotUsed,                    // 12
    NotUsed,                    // 13
    AppTimerErrorAnnounce,      // 14
    AppTimerStopWatch,          // 15
    AppTimerStartWatch,         // 16
    AppTimerAliveWatch,         // 17
    AppTimerNeedFormatWait,     // 18
    AppTimerParkTimeout,        // 19
    AppTimerAutoStartStop,      // 20
    AppTimerAutoRestart,        // 21
    AppTimerAutoChannelChange,  // 22
    AppTimerAutoReset,          // 23
    AppTimerAutoEvent,          // 24
    AppTimerAutoDriveParkChange,  // 25
    Dropped,                      // 26
    AppTimerTimeAdjust,           // 27
    Dropped,                      // 28
    NotUsed,                      // 29
    AppTimerAutoWarning,          // 30
    AppTimerAutoWarning,          // 31
    AppTimerAutoWarning,          // 32
    AppTimerAutoWarning,          // 33
    AppTimerAutoWarning,          // 34
    AppTimerAutoWarning,          // 35
    AppTimerAutoWarning,          // 36
    AppTimerRandomEvent,          // 37
    AppTimerAutoTouch,            // 38
    AppTimerInfoUpdate,           // 39
    AppTimerWifiTransferRetry,    // 40
    AppTimerSessionKeepAlive,     // 41
    AppTimerSystemStatus,         // 42
    Dropped,                      // 43
    AppTimerMotionSkip,           // 44
    AppTimerParkDelay,            // 45
    AppTimerParkEventCountDelay,  // 46
    AppTimerSpy,                  // 47
    AppTimerSpy,                  // 48
    AppTimerSpy,                  // 49
    AppTimerOtgModeChangeTest,    // 50
    AppTimerWifiParkModeTimeout,  // 51
    AppTimerWifiParkModeTimeout,  // 52
    AppTimerSpeakerTest,          // 53
    AppTimerHdrCheck,             // 54
    Dropped,                      // 55
};

}  // namespace

int AppTimerCallback(int id) {
    APP_LOG(3, "APP_MSG_TYPE_UI - APP_MSG_ID_UI_TIMER : %d\n", id);
    // No handler runs in the callback itself; the work waits until the event loop takes the
    // message, in order with its other events.
    AppUiMsgSendParam(APP_MSG_ID_UI_TIMER, id);
    return 1;
}

int AppUiTimer(const SystemMessage& msg, AppExitCommand* exit) {
    const int id = msg.param1;
    APP_LOG(4, "app Ui msg : APP_MSG_ID_UI_TIMER - %d\n", id);
    // This check has to come before the lookup, since ids 0 and 1 have no row and the index is id
    // - 2: id 19 reads slot 17, AppTimerParkTimeout.
    if (id < kFirst || id > kLast) return NotUsed(id, exit);
    return kHandlers[id - kFirst](id, exit);
}

int AppTimerInfoUpdate(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    AppInfoUpdate();
    return 0;
}

int AppTimerSystemStatus(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    AppPrintSystemStatus();
    return 0;
}

int AppTimerTimeAdjust(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    const char* stars = "***************************************************************\n";
    APP_LOG(0, "%s* System Time Adjust                                          *\n%s", stars, stars);
    if (CRtc* rtc = rtcDrv) rtc->TimeAdjust();
    return 0;
}

int AppTimerHdrCheck(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    CBattery* battery = batteryDrv;
    // Without a battery driver the check is made as if the ignition were off.
    AppHdrTimerCheck(0, battery != nullptr ? battery->GetACC() : 0);
    return 0;
}

namespace {

constexpr const char* kDashes = "------------------------------------------------------------\n";
constexpr const char* kPluses = "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n";

// A test line between two rule lines, as the card's test modes show them.
#define APP_FRAMED(level, rule, ...)                \
    do {                                           \
        APP_LOG(level, "%s", rule);                \
        APP_LOG(level, __VA_ARGS__);               \
        APP_LOG(level, "%s", rule);                \
    } while (0)

// Any positive status counts as recording, not just 1.
bool Recording(const MAINCTL_INFO& info) { return info.recordStatus > 0; }
bool Parking(const MAINCTL_INFO& info) { return info.recordMode == 1; }

// The display timer's end event, by timer id 4 to 10.
int WarningEnd(int id) {
    switch (id) {
        case APP_TIMER_ID_FCWS_DISPLAY: return APP_MSG_ID_UI_FCWS_END;
        case APP_TIMER_ID_LDWS_DISPLAY: return APP_MSG_ID_UI_LDWS_END;
        case APP_TIMER_ID_STOP_GO_DISPLAY: return APP_MSG_ID_UI_STOP_GO_END;
        case APP_TIMER_ID_SIGNAL_DISPLAY: return APP_MSG_ID_UI_SIGNAL_END;
        case APP_TIMER_ID_RCWS_DISPLAY: return APP_MSG_ID_UI_RCWS_END;
        case APP_TIMER_ID_PCWS_DISPLAY: return APP_MSG_ID_UI_PCWS_END;
        // Catches the one display id not listed above, the rear PCWS; the table sends only ids 4
        // to 10 here.
        default: return APP_MSG_ID_UI_PCWS_REAR_END;
    }
}

// The automatic event tests cycle manual, motion (parking only) and G-sensor.
void PostNextEvent(bool parking, int32_t* kind) {
    // While driving the kinds run 1, 2, 1: manual, then G-sensor. While parking they run 1, 2, 3:
    // manual, motion, G-sensor. Any other value, or a 2 after parking has ended, posts the
    // G-sensor event and starts again at 1.
    if (*kind == 1) {
        AppUiMsgSend(APP_MSG_ID_UI_MANUAL);
        *kind = 2;
    } else if (*kind == 2 && parking) {
        AppUiMsgSend(APP_MSG_ID_UI_MOTION);
        *kind = 3;
    } else {
        AppUiMsgSend(APP_MSG_ID_UI_GSENSOR);
        *kind = 1;
    }
}

}  // namespace

int AppTimerWarningDisplay(int id, AppExitCommand* exit) {
    (void)exit;
    // The id is both the timer to stop and the key for its end event, so one handler serves all
    // seven displays. Stopping it first makes the end event go out once per display.
    KillTimer(id);
    AppUiMsgSend(WarningEnd(id));
    return 0;
}

int AppTimerAutoStartStop(int id, AppExitCommand* exit) {
    (void)exit;
    // Works on a copy of the record state, so the decision and the park or drive choice below rest
    // on the same moment.
    const MAINCTL_INFO info = AppRecordStateGet();
    const AppTestState& test = AppState().test;
    KillTimer(id);
    if (Recording(info)) {
        // The interval set here is the pause that follows the stop, and the one in the other
        // branch is the recording time. With {10, 60} the unit records for 60 s and pauses for 10
        // s.
        StartTimer(id, test.startStopSec[0] * 1000);
        APP_FRAMED(0, kDashes, " Auto StartStop:Start -> Stop \n");
        AppUiMsgSend(Parking(info) ? APP_MSG_ID_UI_PARK_STOP : APP_MSG_ID_UI_DRIVE_STOP);
    } else {
        StartTimer(id, test.startStopSec[1] * 1000);
        APP_FRAMED(0, kDashes, " Auto StartStop:Stop -> Start \n");
        AppUiMsgSend(Parking(info) ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START);
    }
    return 0;
}

int AppTimerAutoRestart(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    APP_FRAMED(0, kDashes, " Auto Re-start \n");
    // Drive recording restarts every time. Parking recording restarts only while the drive/park
    // change test is off, so the two tests do not both act on it.
    if (!Parking(AppRecordStateGet())) {
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART);
    } else if (AppState().test.autoChangeSec <= 0) {
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_PARK_RESTART);
    }
    return 0;
}

int AppTimerAutoChannelChange(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    int first, second;
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        // With a rear camera attached the flag flips at each expiry, 1 to 0 and 0 to 1; without
        // one it stays 0. The flip and the copies for the log share one lock, so the log shows
        // what was stored.
        camwriterInfo.rearConnect[0] = DeviceDrvRearCamConnect(0) > 0 ? (camwriterInfo.rearConnect[0] != 0 ? 0 : 1) : 0;
        camwriterInfo.rearConnect[1] = 0;
        first = camwriterInfo.rearConnect[0];
        second = camwriterInfo.rearConnect[1];
    }
    APP_LOG(0, " Auto Channel Change: 1:%d, 2:%d \n", first, second);
    // Comes after the new channel flags are stored and the lock is released. The last argument
    // tells a parking stop (24) from a drive stop (23).
    AppRecordStop(0, 0, 0, Parking(AppRecordStateGet()) ? 24 : 23);
    return 0;
}

int AppTimerAutoReset(int id, AppExitCommand* exit) {
    (void)exit;
    // Not re-armed here: the test plays a lost supply once, and the normal handling of that event
    // takes over.
    KillTimer(id);
    APP_FRAMED(0, kPluses, " Auto Reset:Send DC-OUT \n");
    AppUiMsgSend(APP_MSG_ID_UI_BATTERY_DC_OUT);
    return 0;
}

int AppTimerAutoEvent(int id, AppExitCommand* exit) {
    (void)exit;
    const MAINCTL_INFO info = AppRecordStateGet();
    AppTestState& test = AppState().test;
    APP_LOG(0, " Auto Event(recordStatus:%d, type:%x)\n", info.recordMode, test.autoEventKind);
    // Re-armed before the recording check; otherwise a single expiry while stopped would end the
    // test.
    StartTimer(id, test.autoEventSec * 1000);
    if (!Recording(info)) return 0;
    // With this value each expiry posts a G-sensor event and the value stays as it is, so the
    // cycle in PostNextEvent is never entered.
    if (test.autoEventKind == 4096) {
        AppUiMsgSend(APP_MSG_ID_UI_GSENSOR);
    } else {
        PostNextEvent(Parking(info), &test.autoEventKind);
    }
    return 0;
}

int AppTimerAutoDriveParkChange(int id, AppExitCommand* exit) {
    (void)exit;
    AppTestState& test = AppState().test;
    StartTimer(id, test.autoChangeSec * 1000);
    // The expiry is skipped while nothing records and the state is left alone, so the next one
    // still posts the change that was due.
    if (!Recording(AppRecordStateGet())) return 0;
    // The state remembers which change was posted last, not the real ignition: 0 posts ignition
    // off next, 1 posts ignition on.
    if (test.autoChangeState == 0) {
        APP_LOG(0, " Auto Change:Drive -> Park \n");
        test.autoChangeState = 1;
        AppUiMsgSend(APP_MSG_ID_UI_BATTERY_ACC_OUT);
    } else {
        APP_LOG(0, " Auto Change:Park -> Drive \n");
        test.autoChangeState = 0;
        AppUiMsgSend(APP_MSG_ID_UI_BATTERY_ACC_IN);
    }
    return 0;
}

int AppTimerAutoWarning(int id, AppExitCommand* exit) {
    (void)exit;
    AppTestState& test = AppState().test;
    switch (id) {
        case APP_TIMER_ID_AUTO_LDWS:
            APP_FRAMED(0, kPluses, " Auto LDWS \n");
            StartTimer(id, test.ldwsMs);
            // The flag flips after each message, so the two lane warnings alternate from one
            // expiry to the next.
            AppUiMsgSend(test.ldwsRight != 0 ? APP_MSG_ID_UI_LDWS_2 : APP_MSG_ID_UI_LDWS);
            test.ldwsRight = test.ldwsRight != 0 ? 0 : 1;
            break;
        case APP_TIMER_ID_AUTO_STOP_GO:
            APP_FRAMED(0, kPluses, " Auto Stop&Go \n");
            StartTimer(id, test.stopGoMs);
            AppUiMsgSend(APP_MSG_ID_UI_STOP_GO);
            break;
        case APP_TIMER_ID_AUTO_RCWS:
            APP_FRAMED(0, kPluses, " Auto RCWS \n");
            StartTimer(id, test.rcwsMs);
            AppUiMsgSend(APP_MSG_ID_UI_RCWS);
            break;
        case APP_TIMER_ID_AUTO_FCWS:
            APP_FRAMED(0, kPluses, " Auto FCWS \n");
            StartTimer(id, test.fcwsMs);
            AppUiMsgSend(APP_MSG_ID_UI_FCWS);
            break;
        case APP_TIMER_ID_AUTO_SIGNAL:
            StartTimer(id, test.signalMs);
            AppUiMsgSend(APP_MSG_ID_UI_SIGNAL);
            break;
        case APP_TIMER_ID_AUTO_PCWS:
            // Re-armed with 0, which disarms: one warning per start.
            APP_FRAMED(0, kPluses, " Auto PCWS \n");
            StartTimer(id, 0);
            AppUiMsgSend(APP_MSG_ID_UI_PCWS);
            break;
        // The remaining id of this handler, the rear PCWS test, which is also disarmed after one
        // warning.
        default:
            APP_FRAMED(0, kPluses, " Auto PCWS REAR\n");
            StartTimer(id, 0);
            AppUiMsgSend(APP_MSG_ID_UI_PCWS_REAR);
            break;
    }
    return 0;
}

int AppTimerRandomEvent(int id, AppExitCommand* exit) {
    (void)exit;
    const MAINCTL_INFO info = AppRecordStateGet();
    AppTestState& test = AppState().test;
    srand(static_cast<unsigned>(time(nullptr)));
    // The result runs from the minimum up to but not including the maximum: 10 and 30 give 10 to
    // 29 s. A maximum at or below the minimum gives the minimum, which also keeps the modulo from
    // dividing by zero.
    const int span = test.randomEventMaxSec - test.randomEventMinSec;
    const int duration = test.randomEventMinSec + (span > 0 ? rand() % span : 0);
    APP_FRAMED(0, kPluses, " Random Auto Event(recordStatus:%d, type:%d duration:%d)\n", info.recordMode,
               test.autoEventKind, duration);
    // A new random interval is set at every expiry, even when no recording runs and no event is
    // posted.
    StartTimer(id, duration * 1000);
    if (!Recording(info)) return 0;
    PostNextEvent(Parking(info), &test.autoEventKind);
    return 0;
}

int AppTimerAutoTouch(int id, AppExitCommand* exit) {
    (void)exit;
    const AppTestState& test = AppState().test;
    APP_LOG(0, " Auto Touch(recordStatus:%d, %d X %d)\n", AppRecordStateGet().recordMode, test.autoTouchX,
            test.autoTouchY);
    StartTimer(id, test.autoTouchSec * 1000);
    return 0;
}

int AppTimerWifiTransferRetry(int id, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(0, ">>>>> APP_TIMER_ID_WIFI_TRANSFER_RETRY <<<<<\n");
    KillTimer(id);
    const MAINCTL_INFO info = AppRecordStateGet();
    // The queue is sent only while recording with both the network and the server connected.
    // Otherwise this retry lapses, since the timer is already stopped and is not started again
    // here.
    if (Recording(info) && info.networkConnected == 1 && info.serverConnected == 1) TransferQueueSend();
    return 0;
}

int AppTimerSessionKeepAlive(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    // The timer is neither stopped nor re-armed here, so the extension repeats at the interval it
    // was started with.
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_SESSION_EXTEND, 0, nullptr);
    return 0;
}

int AppTimerSpy(int id, AppExitCommand* exit) {
    (void)exit;
    // Three timer ids share this handler; each acts once, and the id chooses between format,
    // reboot and default settings.
    KillTimer(id);
    if (id == APP_TIMER_NEW_SPY_SD_FORMAT) {
        APP_LOG(-1, "app TIMER event : APP_TIMER_NEW_SPY_SD_FORMAT\n");
        AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    } else if (id == APP_TIMER_NEW_SPY_REBOOT) {
        APP_LOG(-1, "app TIMER event : APP_TIMER_NEW_SPY_REBOOT\n");
        AppUiMsgSend(APP_MSG_ID_UI_SETTING_RESET);
    } else {
        APP_LOG(-1, "app TIMER event : APP_TIMER_NEW_SPY_SETTING_INIT\n");
        ClearSettingUpdate();
        // The defaults are made at once, while the format is only posted, so they are in place
        // before the event loop gets to the format.
        MakeDefaultSetting();
        AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    }
    return 0;
}

int AppTimerOtgModeChangeTest(int id, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(-1, "app TIMER event : APP_TIMER_OTG_MODE_CHANGE_TEST\n");
    KillTimer(id);
    // From the first expiry on it runs at 60 s, whatever interval it was started with.
    StartTimer(id, 60000);
    return 0;
}

int AppTimerWifiParkModeTimeout(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    APP_LOG(-1, "app TIMER event : APP_TIMER_ID_WIFI_PARK_MODE_TIMEOUT\n");
    // Wi-Fi is switched off directly, while the four network messages below wait in the queue and
    // are handled after this returns, in the order posted.
    AppWifiOnOff(0, 0, 0);
    // Both Wi-Fi parking timers lead here, so the second is stopped whichever of them fired;
    // otherwise it could run this shutdown again.
    KillTimer(APP_TIMER_ID_WIFI_PARK_MODE_TIMEOUT_2);
    AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, 0);
    AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_LIVE_STOP, 0);
    AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_VOD_STOP, 0);
    AppUiMsgSendParam(APP_MSG_ID_UI_NETWORK_REMOTE_REC_START, 0);
    return 0;
}

int AppTimerSpeakerTest(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    AppPlayVoice(50, 0);
    return 0;
}
