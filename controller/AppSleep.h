// Sleep and wake-up: the controller's sleep state that the event loop reads,
// the sleep loop and the copies of the recorder information record that let
// the recording restart at once after a wake-up. Main thread.
#pragma once

#include "AppUiThread.h"

// mode 0 awake, 1 in the parking sleep cycle; type: the wake type.
void AppSetSleepState(int mode, int type);
int AppGetSleepState();
int AppGetSleepType();
// 0 none yet, 2 parking time-out, 3 high temperature.
void AppSetSleepReason(int reason);
int AppGetSleepReason();
// Set while a restart after a wake was already requested.
void AppSetFastWakeup(int flag);
int AppGetFastWakeup();
// Suspends once for every sleep since power-on.
int AppGetSleepCount();
// The sleep loop: returns with exit {0,0} (resume), {4,0} or {8,0}.
void AppPowerOnWait(AppExitCommand* exit);
// Keeps a copy of camwriterInfo for the drive (0) or parking record mode.
int AppSaveWakeupRecordInfo(int recordMode);
// 1 after restoring a kept copy into camwriterInfo, 0 when none fits.
int AppRestoreWakeupRecordInfo();
// Set on every sleep entry, cleared on the return to driving; while set the
// parking time-out that leads back into sleep is one minute.
void AppSetSleepWakeupFlag(int flag);
int AppGetSleepWakeupFlag();
// One temperature-driven step of the core voltage: 1 evaluated, 0 skipped.
int AppCoreVoltageStep();
