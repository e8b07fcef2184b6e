#include "AppPower.h"

#include <unistd.h>

#include <mutex>

#include "AppDebug.h"
#include "AppShared.h"
#include "DeviceDrv.h"

// Until the power paths are built a finished stop has no follow-up, a
// reset reboots, every other exit command powers off, and the quick
// power-off only logs.
int AppRecordStoppedNext(AppExitCommand* exit) {
    exit->command = 0;
    exit->subtype = 0;
    AppState().pendingStopType = -1;
    return 0;
}

int AppSystemPowerOff(int command, int subtype) {
    APP_LOG(-1, "AppSystemPowerOff - command:%d, subtype:%d\n", command, subtype);
    return command == 7 ? 2 : 1;
}

int AppQuickPowerOff(int notice, int recording, int type, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(0, "Quick Power Off - Noti:%d, Record:%d, Type:%d\n", notice, recording, type);
    return 1;
}

int AppExitPlayAndSetting(int delay) {
    const char* kinds[2] = {"play", "setting"};
    for (int k = 0; k < 2; ++k) {
        bool entered;
        {
            std::lock_guard<std::mutex> lock(AppInfoLock());
            int32_t& flag = k == 0 ? AppGetInfo()->playEnter : AppGetInfo()->settingEnter;
            entered = flag > 0;
            if (entered) flag = 0;
        }
        if (!entered) continue;
        APP_LOG(0, "Gui status is %s(delay:%d). Exit %s.\n", kinds[k], delay, kinds[k]);
        if (CAudio* audio = audioDrv) audio->SetPlayStatusEnable(1);
        sleep(1);
    }
    return 1;
}
