/*
 * Shuts the controller's helpers down in two depths. Both end the player and an open settings
 * session, then close the settings; the full one also stops the voice prompts and the IPC thread
 * before this, and the CPU-usage thread and the recorder after it. A second function turns off the
 * echo of the GPS serial port through stty.
 */
#include "AppDestroy.h"

#include <cstdio>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcThread.h"
#include "AppMonitor.h"
#include "AppPlay.h"
#include "AppRecord.h"
#include "AppShared.h"
#include "BoardRunner.h"
#include "DeviceDrv.h"
#include "appprocess.h"
#include "setting.h"

namespace {

constexpr const char* kPlusLine = "++++++++++++++++++++++++++++++++++++++++++++++\n";

}  // namespace

int AppDestroy(int full) {
    if (full > 0) {
        AppPlayStopWait(0);
        if (AppIpcThreadExists()) {
            AppIpcThreadStop();
            APP_LOG(0, "IPC App Destroy\n");
        }
    }
    int playEnter, settingEnter;
    {
        // Both flags are read and cleared in one hold of the lock, so a later call does not end
        // the same session again; the kill and the settings calls run after the lock is released.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        playEnter = AppGetInfo()->playEnter;
        settingEnter = AppGetInfo()->settingEnter;
        AppGetInfo()->playEnter = 0;
        AppGetInfo()->settingEnter = 0;
    }
    if (playEnter != 0) {
        APP_LOG(0, "%s Player Run. Kill player process. \n%s", kPlusLine, kPlusLine);
        KillApp("clipview", AppIsRunning("clipview"));
    }
    if (settingEnter != 0) {
        APP_LOG(0, "Gui Setting.\n");
        if (IsSettingUpdate() > 0) {
            ClearSettingUpdate();
            APP_LOG(0, "%s App Setting Crash. Setting Update Cancel. \n (Power off(or reset) on Gui Setting)      \n%s",
                    kPlusLine, kPlusLine);
        }
    }
    // Without a ready card CloseSetting is not called and the result stays 1.
    int result = 1;
    CSDcard* sd = sdcardDrv;
    if (sd != nullptr && sd->SDReady(0) > 0) result = CloseSetting(1);
    if (full < 1) return result;
    AppCpuUsageThreadStop();
    AppRecorderKill();
    // A second try at the recorder: it may not have ended on the first.
    KillApp("camwriter", AppIsRunning("camwriter"));
    return 1;
}

int AppGpsEchoOff() {
    char cmd[128];
    snprintf(cmd, sizeof cmd, "stty -F %s -echo -echoe -echok -echoctl -echoke", "/dev/ttyS4");
    APP_LOG(0, "Disable GPS Echo : %s\n", cmd);
    return BoardShell(cmd);
}
