// The controller's event loop ("App Ui Thread"): the one place where the
// controller decides. It runs on the main thread, takes the system messages
// of type APP_MSG_TYPE_UI one at a time and hands each to the handler of its
// id; a handler ends the loop by writing an exit command and returning 1.
#pragma once

#include <cstdint>

#include "SystemMessage.h"
#include "TimestampQueue.h"

// What the loop hands back to the process shell.
struct AppExitCommand {
    int32_t command;  // 0 power off at once, 4 to 10 see AppSystemPowerOff
    int32_t subtype;  // the cause of a reset (command 7)
};

// A handler of one event. The loop frees the payload after the handler
// returns: a handler copies what it needs and keeps no pointer to it.
// Returns 1 when the loop ends with the exit command it wrote, else 0.
using AppUiHandler = int (*)(const SystemMessage& msg, AppExitCommand* exit);

// Intervals and states of the card's test control files, used by the timers.
struct AppTestState {
    int32_t autoEventSec;
    int32_t randomEventMinSec;
    int32_t randomEventMaxSec;
    int32_t autoTouchSec;
    int32_t autoTouchX;
    int32_t autoTouchY;
    int32_t autoChangeSec;
    int32_t startStopSec[2];
    int32_t ldwsMs;
    int32_t stopGoMs;
    int32_t rcwsMs;
    int32_t fcwsMs;
    int32_t signalMs;
    int32_t autoEventKind;    // 1 manual next, 2 motion next, 4096 G-sensor only, other G-sensor next
    int32_t autoChangeState;  // 0 drive next to park, 1 park next to drive
    int32_t ldwsRight;        // the automatic LDWS test alternates left and right
};

// The controller state the handlers share. Main thread only; the fields of
// MAINCTL_INFO that other threads read live there instead.
struct AppLoopState {
    int32_t pendingStopType;  // -1 none
    int32_t factoryMode;
    int32_t motionProtect;
    int32_t gsensorProtect;
    int32_t gsensorMotionProtect;
    int32_t lowVoltageProtected;
    int32_t highTempProtected;
    int32_t parkStartDelay;  // set from an ignition off without park delay until timer 46
    int32_t parkGsensorCount;
    int32_t parkMotionCount;
    TIMESTAMP_QUEUE parkGsensorTimes;  // seconds of the last three parking G-sensor events
    int32_t firmwareUpgradeType;
    int32_t bootLogPending;  // boot-log record type to write once the log is ready, -1 none
    int32_t startErrorCode;
    int32_t recorderErrorCode;
    int32_t encoderTestMode;
    // Overrides from the card's control files, -1 none.
    int32_t hdrOverride;
    int32_t testVolume;
    int32_t testBrightness;
    int32_t forcedNightVision;  // the card forces night vision on
    int32_t forcedParkRecord;     // the card forces parking recording
    int32_t parkTimeOutOverride;  // ms, 0 none
    int32_t sleepTest;            // the card's short sleep cycle, with its period in seconds
    int32_t sleepTestPeriod;
    int32_t wifiOnStart;  // the card switches Wi-Fi on at every drive start
    AppTestState test;
    // Recording control.
    int32_t parkTimeOutValue;  // ms last armed
    int32_t parkTimeOutArmed;
    int32_t motionSkip;  // motion starts refused until timer 44
    int32_t frontSensorError;
    int32_t rearSensorError;
    int32_t gpsPromptPlayed;
    int32_t wifiStartSkip;  // the next drive start leaves Wi-Fi alone once
    // 1 from the recorder's report that it records (started, mode changed,
    // restarted) to its stopped report, whatever the record status says.
    int32_t recorderRecording;
    // Phone.
    int32_t sessionOn;  // from the phone session's start to its end
    // More switches of the card's control files (0 off).
    int32_t eventDisable;        // G-sensor and motion events are not recorded
    int32_t lcdAlwaysOn;
    int32_t wifiTimeoutDisable;  // the card keeps Wi-Fi on past the phone's alive time-out
    int32_t testLcdOnOff;        // display on/off test period in s, -1 none
};
AppLoopState& AppState();

// Resets the controller state and runs the loop; returns exit when it ends.
AppExitCommand* AppUiThreadRun(AppExitCommand* exit);
// The loop itself.
AppExitCommand* AppUiThread(AppExitCommand* exit);

// The pieces of the two, in their order, for tests that pump the loop:
// the state reset at every run, the loop's start (history, periodic timers),
// one dispatch (frees the payload; 1 when the loop ends) and the end of a run.
void AppUiThreadReset();
void AppUiThreadStart();
int AppUiDispatch(const SystemMessage& msg, AppExitCommand* exit);
void AppUiThreadEnd();

// "app Ui msg : <event name>\n" at level.
void AppUiLogMsg(const SystemMessage& msg, int level);
// The body of a handler whose event is not built yet: logs the event and
// goes on.
int AppUiPending(const SystemMessage& msg, AppExitCommand* exit);
