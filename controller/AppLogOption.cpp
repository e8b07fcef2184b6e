#include "AppLogOption.h"

#include "AppDebug.h"
#include "AppTimer.h"
#include "DeviceDrv.h"
#include "timer.h"

namespace {

int gChecked = 0;

}  // namespace

// Until the card's switch files are read no log is switched on: the check
// only remembers that it ran.
int AppLogOptionCheck() {
    if (gChecked != 0) {
        APP_LOG(-1, "AppLogOptionCheck skip. already checked.\n");
        return 1;
    }
    gChecked = 1;
    return 0;
}

void AppLogOptionReset() { gChecked = 0; }

void AppLogClose(int killTestTimers, int keepConsole) {
    (void)keepConsole;
    if (killTestTimers > 0) {
        KillTimer(APP_TIMER_ID_AUTO_EVENT);
        KillTimer(APP_TIMER_ID_RANDOM_EVENT);
        KillTimer(APP_TIMER_ID_AUTO_TOUCH);
    }
    CLog* log = logDrv;
    if (log == nullptr || log->IsLogOpen() <= 0) return;
    if (CGps* gps = gpsDrv) gps->SetLogEnable(0);
    if (CGsensor* g = gsensorDrv) g->SetLogEnable(0);
    log->Disable();
    log->LogClose();
}
