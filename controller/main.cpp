// mainctl: the controller. The start-up order is this list; each step is a
// function of the controller core.
#include <cstdio>
#include <string>

#include "AppDebug.h"
#include "AppDestroy.h"
#include "AppMonitor.h"
#include "AppRecord.h"
#include "AppShell.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "BoardClock.h"
#include "BoardInstance.h"
#include "DeviceDrv.h"
#include "FWUpgrade.h"
#include "ipcmessage.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

int main(int argc, char** argv) {
    // A wrong command line is refused before the board is touched.
    if (const int wrong = AppCheckOptions(argc, argv)) return wrong;
    // Lines reach a pipe or file as they are printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    AppDebugInit();
    AppSetModelName();
    AppSetChipID();
    AppPrintBanner();
    AppGpsEchoOff();
    AppSetStartType(0);
    AppSetSystemInited(0);
    AppSetCurrPath(argv[0]);
    AppSetSleepState(0, 0);
    if (AppParseOptions(argc, argv) == 0) return 0;
    // A second controller on this board or queue would take the first one's
    // records and recorder: it stops here, before it touches either.
    std::string taken;
    if (!BoardClaimInstance("mainctl", IPCMessageKey(), &taken)) {
        fprintf(stderr, "mainctl: %s: not started\n", taken.c_str());
        return kBoardExitInstanceTaken;
    }
    BoardClockStart();
    FWUpgradeLogInit();
    AppSignalInit();
    SettingSetDebeg(1, AppGetModelName(), "APP-Config");
    IPCMessageInit(1, "Mainctl");
    SystemMessageInit(APP_MSG_KEY, "Mainctl");
    TimerInit("App", APP_TIMER_COUNT, [](int id) { AppTimerCallback(id); });
    AppSettingBackupLoad(0, 0);
    AppMonitorCpuUsage();
    DeviceDrvInit();
    AppDeviceSettingApply();
    AppRunLoop();
}
