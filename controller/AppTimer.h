// The controller's 56 "App" timers: their ids and the handling of an expiry,
// which reaches the event loop as APP_MSG_ID_UI_TIMER with the id in param1.
#pragma once

#include "AppUiThread.h"

constexpr int APP_TIMER_COUNT = 56;

enum AppTimerId {
    APP_TIMER_ID_MOTION_WAIT_TIMEOUT = 2,
    APP_TIMER_ID_FCWS_DISPLAY = 4,
    APP_TIMER_ID_LDWS_DISPLAY = 5,
    APP_TIMER_ID_STOP_GO_DISPLAY = 6,
    APP_TIMER_ID_SIGNAL_DISPLAY = 7,
    APP_TIMER_ID_RCWS_DISPLAY = 8,
    APP_TIMER_ID_PCWS_DISPLAY = 9,
    APP_TIMER_ID_PCWS_REAR_DISPLAY = 10,
    APP_TIMER_ID_ERROR_ANNOUNCE = 14,
    APP_TIMER_ID_STOP_WATCH = 15,
    APP_TIMER_ID_START_WATCH = 16,
    APP_TIMER_ID_ALIVE_WATCH = 17,
    APP_TIMER_ID_NEED_FORMAT_WAIT = 18,
    APP_TIMER_ID_PARK_TIMEOUT = 19,
    APP_TIMER_ID_AUTO_START_STOP = 20,
    APP_TIMER_ID_AUTO_RESTART = 21,
    APP_TIMER_ID_AUTO_CHANNEL_CHANGE = 22,
    APP_TIMER_ID_AUTO_RESET = 23,
    APP_TIMER_ID_AUTO_EVENT = 24,
    APP_TIMER_ID_AUTO_DRIVE_PARK_CHANGE = 25,
    APP_TIMER_ID_TIME_ADJUST = 27,
    APP_TIMER_ID_AUTO_LDWS = 30,
    APP_TIMER_ID_AUTO_STOP_GO = 31,
    APP_TIMER_ID_AUTO_RCWS = 32,
    APP_TIMER_ID_AUTO_FCWS = 33,
    APP_TIMER_ID_AUTO_SIGNAL = 34,
    APP_TIMER_ID_AUTO_PCWS = 35,
    APP_TIMER_ID_AUTO_PCWS_REAR = 36,
    APP_TIMER_ID_RANDOM_EVENT = 37,
    APP_TIMER_ID_AUTO_TOUCH = 38,
    APP_TIMER_ID_INFO_UPDATE = 39,
    APP_TIMER_ID_WIFI_TRANSFER_RETRY = 40,
    APP_TIMER_ID_SESSION_KEEP_ALIVE = 41,
    APP_TIMER_ID_SYSTEM_STATUS = 42,
    APP_TIMER_ID_MOTION_SKIP = 44,
    APP_TIMER_ID_PARK_DELAY = 45,
    APP_TIMER_ID_PARK_EVET_COUNT_DELAY = 46,
    APP_TIMER_NEW_SPY_SD_FORMAT = 47,
    APP_TIMER_NEW_SPY_REBOOT = 48,
    APP_TIMER_NEW_SPY_SETTING_INIT = 49,
    APP_TIMER_OTG_MODE_CHANGE_TEST = 50,
    APP_TIMER_ID_WIFI_PARK_MODE_TIMEOUT = 51,
    APP_TIMER_ID_WIFI_PARK_MODE_TIMEOUT_2 = 52,
    APP_TIMER_ID_SPEAKER_TEST = 53,
    APP_TIMER_ID_HDR_CHECK = 54,
};

// The expiry of one timer: 1 when the loop ends with the exit command written.
using AppTimerHandler = int (*)(int id, AppExitCommand* exit);

// APP_MSG_ID_UI_TIMER: hands the expiry to the handler of its id.
int AppUiTimer(const SystemMessage& msg, AppExitCommand* exit);

// One handler per timer.
int AppTimerMotionWaitTimeout(int id, AppExitCommand* exit);
int AppTimerWarningDisplay(int id, AppExitCommand* exit);  // 4 to 10
int AppTimerErrorAnnounce(int id, AppExitCommand* exit);
int AppTimerStopWatch(int id, AppExitCommand* exit);
int AppTimerStartWatch(int id, AppExitCommand* exit);
int AppTimerAliveWatch(int id, AppExitCommand* exit);
int AppTimerNeedFormatWait(int id, AppExitCommand* exit);
int AppTimerParkTimeout(int id, AppExitCommand* exit);
int AppTimerAutoStartStop(int id, AppExitCommand* exit);
int AppTimerAutoRestart(int id, AppExitCommand* exit);
int AppTimerAutoChannelChange(int id, AppExitCommand* exit);
int AppTimerAutoReset(int id, AppExitCommand* exit);
int AppTimerAutoEvent(int id, AppExitCommand* exit);
int AppTimerAutoDriveParkChange(int id, AppExitCommand* exit);
int AppTimerTimeAdjust(int id, AppExitCommand* exit);
int AppTimerAutoWarning(int id, AppExitCommand* exit);  // 30 to 36
int AppTimerRandomEvent(int id, AppExitCommand* exit);
int AppTimerAutoTouch(int id, AppExitCommand* exit);
int AppTimerInfoUpdate(int id, AppExitCommand* exit);
int AppTimerWifiTransferRetry(int id, AppExitCommand* exit);
int AppTimerSessionKeepAlive(int id, AppExitCommand* exit);
int AppTimerSystemStatus(int id, AppExitCommand* exit);
int AppTimerMotionSkip(int id, AppExitCommand* exit);
int AppTimerParkDelay(int id, AppExitCommand* exit);
int AppTimerParkEventCountDelay(int id, AppExitCommand* exit);
int AppTimerSpy(int id, AppExitCommand* exit);  // 47 to 49
int AppTimerOtgModeChangeTest(int id, AppExitCommand* exit);
int AppTimerWifiParkModeTimeout(int id, AppExitCommand* exit);  // 51, 52
int AppTimerSpeakerTest(int id, AppExitCommand* exit);
int AppTimerHdrCheck(int id, AppExitCommand* exit);

// The callback given to the timer service: posts APP_MSG_ID_UI_TIMER with the
// id to the controller's own queue, from the service's thread. Returns 1.
int AppTimerCallback(int id);
