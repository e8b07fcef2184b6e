// Sleep and wake-up: the parking sleep cycle (suspend with a wake-up timer,
// the evaluation of what woke the board, then sleep again, restart or power
// off), the controller's sleep state that the event loop reads, the copies
// of the recorder information record that let recording restart at once
// after a wake-up, and the CPU core voltage that follows the temperature.
// Main thread.
#pragma once

#include <cstdint>

#include "AppUiThread.h"

// mode 0 awake, 1 in the parking sleep cycle; type: the wake type (0 none,
// 1 timer, 2 ignition on, 3 event, 4 motion, 7 no card after the wake).
void AppSetSleepState(int mode, int type);
int AppGetSleepState();
int AppGetSleepType();
// 0 none yet, 2 parking time-out, 3 high temperature.
void AppSetSleepReason(int reason);
int AppGetSleepReason();
// Set while a restart after a wake was already requested.
void AppSetFastWakeup(int flag);
int AppGetFastWakeup();
// A started report that answered the wake-up's start before the loop asked
// for that recording: kept (its event id) until the loop's start takes it.
void AppKeepWakeupStartReport(int id);
// The kept report's id (0 none), which is no longer kept.
int AppTakeWakeupStartReport();
// Set on every sleep entry, cleared by the event loop when the unit drives
// again; while set the parking time-out that leads back to sleep is 60 s.
void AppSetSleepWakeupFlag(int flag);
int AppGetSleepWakeupFlag();
// Suspends since power-on.
int AppGetSleepCount();
// The card's test switches: a short wake-up timer of seconds (default 30)
// instead of 30 minutes, and the radar debug switch (no G-sensor wake-up).
void AppSetAutoWakeupTest(int on, int seconds);
void AppSetRadarDebug(int on);

// The sleep loop: suspends and evaluates each wake until one is not a quiet
// timer wake; returns with exit {0,0} (resume), {4,0} (supply lost) or {8,0}
// (low voltage).
void AppPowerOnWait(AppExitCommand* exit);
// The suspend sequence: 1 when the supply or the ignition refused it, 0 after
// the board woke again.
int AppEnterSleep();
// The wake evaluation: 1 sleep again, 2 ignition on, 3 event wake, 4 motion
// wake, 5 supply lost, 6 voltage below the cut-off, 8 cooled down.
int AppExitSleep();
// The supply check after a timer wake (at most about 5 s): 1, 2, 5, 6 or 8.
int AppWakeupVoltageCheck();
// The count of the first /proc/interrupts line naming name (CPU0's column);
// 0 for a null or missing name or an unreadable file.
int AppGetInterruptCnt(const char* name);

// Keeps a copy of camwriterInfo for the drive (0) or parking record mode.
int AppSaveWakeupRecordInfo(int recordMode);
// 1 after restoring the copy that fits the ignition into camwriterInfo, 0
// when none fits.
int AppRestoreWakeupRecordInfo();

// Writes the regulator word of a core voltage step (86, 88, 90 or 92, in
// hundredths of a volt); other steps only log.
void AppSetCoreVoltage(int step);
// One temperature-driven step down (70 degrees or more) or up, while
// recording without an event: 1 when evaluated, 0 when skipped.
int AppCoreVoltageStep();
int AppGetCoreVoltageStep();

// Tests: the up-time and the waits of the sleep cycle (null restores the
// real ones).
void AppSleepSetClock(uint64_t (*uptimeMs)(), void (*waitMs)(int ms));
