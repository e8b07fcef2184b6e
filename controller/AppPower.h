// Power off and reset: the follow-up of a finished record stop, the power
// decision for an exit command, the quick power-off, and leaving playback
// and settings before a power-off. Main thread.
#pragma once

#include "AppUiThread.h"

// The recorder confirmed a stop: maps the pending stop type to the next
// event or an exit command. 1 when exit now holds an exit command.
int AppRecordStoppedNext(AppExitCommand* exit);
// The exit command's power mode: 1 power off, 2 reset, 3 sleep.
int AppSystemPowerOff(int command, int subtype);
// 1 when it powered off or had nothing more to do, 0 when it asked the
// recorder for a power-off stop. exit may be null.
int AppQuickPowerOff(int notice, int recording, int type, AppExitCommand* exit);
// Leaves the playback and the settings states (1 s each); delay is logged only.
int AppExitPlayAndSetting(int delay);
