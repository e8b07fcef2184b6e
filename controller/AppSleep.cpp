#include "AppSleep.h"

#include "AppDebug.h"
#include "BoardPath.h"
#include "BoardPower.h"

namespace {

int gSleepMode = 0;
int gWakeType = 0;
int gSleepReason = 0;
int gFastWakeup = 0;
int gSleepWakeupFlag = 0;

}  // namespace

void AppSetSleepState(int mode, int type) {
    gSleepMode = mode;
    gWakeType = type;
    APP_LOG(0, "Set Sleep Mode:%d, Type:%d\n", mode, type);
}

int AppGetSleepState() { return gSleepMode; }

int AppGetSleepType() { return gWakeType; }

void AppSetSleepReason(int reason) { gSleepReason = reason; }

int AppGetSleepReason() { return gSleepReason; }

void AppSetFastWakeup(int flag) { gFastWakeup = flag; }

int AppGetFastWakeup() { return gFastWakeup; }

void AppSetSleepWakeupFlag(int flag) { gSleepWakeupFlag = flag; }

int AppGetSleepWakeupFlag() { return gSleepWakeupFlag; }

// Until the sleep cycle is built the unit never sleeps: no suspend is
// counted, a host ends where the suspend would be, the board resumes at once
// and no copy is kept.
int AppGetSleepCount() { return 0; }

void AppPowerOnWait(AppExitCommand* exit) {
    if (BoardIsHost()) BoardHostExit(kBoardExitSleep, "sleep");
    APP_LOG(0, "stop App PowerOnWait. command:%d\n", 0);
    exit->command = 0;
    exit->subtype = 0;
}

int AppSaveWakeupRecordInfo(int recordMode) {
    (void)recordMode;
    return 1;
}

int AppRestoreWakeupRecordInfo() { return 0; }

// Until the core voltage is driven every step is skipped.
int AppCoreVoltageStep() { return 0; }
