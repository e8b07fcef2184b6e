#include "AppSleep.h"

#include "AppDebug.h"

namespace {

int gSleepMode = 0;
int gWakeType = 0;
int gSleepReason = 0;
int gFastWakeup = 0;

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

// Until the sleep cycle is built the unit never sleeps: no suspend is
// counted, the sleep loop resumes at once and no copy is kept.
int AppGetSleepCount() { return 0; }

void AppPowerOnWait(AppExitCommand* exit) {
    APP_LOG(0, "stop App PowerOnWait. command:%d\n", 0);
    exit->command = 0;
    exit->subtype = 0;
}

int AppSaveWakeupRecordInfo(int recordMode) {
    (void)recordMode;
    return 1;
}

int AppRestoreWakeupRecordInfo() { return 0; }
