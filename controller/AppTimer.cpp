#include "AppTimer.h"

#include "AppDebug.h"
#include "AppInfo.h"
#include "AppMonitor.h"
#include "AppRecordInfo.h"
#include "DeviceDrv.h"
#include "AppUiMsg.h"

namespace {

constexpr int kFirst = 2;
constexpr int kLast = APP_TIMER_COUNT - 1;

// Logged as not used.
int NotUsed(int id, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(-1, "app TIMER event : Not used TIMER event - %d\n", id);
    return 0;
}

// Taken without a word.
int Dropped(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    return 0;
}

// The body of a timer whose expiry is not built yet.
int Pending(int id, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(3, "app TIMER event : %d\n", id);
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
    AppUiMsgSendParam(APP_MSG_ID_UI_TIMER, id);
    return 1;
}

int AppUiTimer(const SystemMessage& msg, AppExitCommand* exit) {
    const int id = msg.param1;
    APP_LOG(4, "app Ui msg : APP_MSG_ID_UI_TIMER - %d\n", id);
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
    AppHdrTimerCheck(0, battery != nullptr ? battery->GetACC() : 0);
    return 0;
}

// Until these expiries are built each only logs its timer.
int AppTimerWarningDisplay(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoStartStop(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoRestart(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoChannelChange(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoReset(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoEvent(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoDriveParkChange(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoWarning(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerRandomEvent(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerAutoTouch(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerWifiTransferRetry(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerSessionKeepAlive(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerSpy(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerOtgModeChangeTest(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerWifiParkModeTimeout(int id, AppExitCommand* exit) { return Pending(id, exit); }

int AppTimerSpeakerTest(int id, AppExitCommand* exit) { return Pending(id, exit); }

