/*
 * Decides how long parking recording may run and starts one timer for it; when the timer fires,
 * AppTimerParkTimeout tells the UI and leaves the reaction to it. The functions share
 * parkTimeOutArmed, which means that the time-out has been decided, not that a timer is running.
 * While it is set, another parking start changes nothing.
 */
#include "AppParkTimeOut.h"

#include "AppDebug.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "AppUiThread.h"
#include "setting.h"
#include "timer.h"

namespace {

const char kEqualLine[] = "==================================================\n";
const char kStarLine[] = "**************************************************\n";

void Framed(const char* format, int value) {
    APP_LOG(0, "%s", kEqualLine);
    APP_LOG(0, format, value);
    APP_LOG(0, "%s", kEqualLine);
}

// The sleep cycle's time-out: how long parking records before the next sleep.
int SleepTimeOut(const AppLoopState& st) {
    // A sleep test goes before all settings: 10 s for a period of 30, else 60 s.
    if (st.sleepTest > 0) return st.sleepTestPeriod == 30 ? 10000 : 60000;
    int t;
    if (AppGetSleepWakeupFlag() > 0) {
        t = 60000;
    } else {
        // In milliseconds, 2 to 5 stand for 1, 3, 6 and 12 hours, and other values for one minute.
        switch (GetSleepModeTime()) {
            case 2: t = 3600000; break;
            case 3: t = 10800000; break;
            case 4: t = 21600000; break;
            case 5: t = 43200000; break;
            default: t = 60000; break;
        }
    }
    APP_LOG(-1, "[Sleep Mode Time] - sleep_wakeup_time_flag value is set:%d\n", AppGetSleepWakeupFlag());
    APP_LOG(-1, "[Sleep Mode Time] - Timeout value is set:%d\n", t);
    return t;
}

}  // namespace

// The time comes from a positive parkTimeOutOverride first, then from the sleep cycle when a sleep
// mode is set, then from the park-off setting.
void AppParkTimeOutSet(int mode) {
    AppLoopState& st = AppState();
    if (mode != 1) {
        KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
        st.parkTimeOutArmed = 0;
        APP_LOG(0, "%s", kEqualLine);
        APP_LOG(0, "[Drive Record] - Park Time Out Disable.\n");
        APP_LOG(0, "%s", kEqualLine);
        return;
    }
    if (st.parkTimeOutArmed != 0) {
        APP_LOG(0, "[Park Record] - Continue Park Time Out. Value - %d\n", st.parkTimeOutValue);
        return;
    }
    int t = GetParkOffTimeValue();
    if (GetSleepMode() >= 1) {
        t = SleepTimeOut(st);
    } else if (st.parkTimeOutOverride <= 0 && t <= 0) {
        // Parking without a time-out: nothing is armed, yet the time-out
        // counts as set, so the next parking start only continues it.
        KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
        st.parkTimeOutArmed = 1;
        st.parkTimeOutValue = 0;
        APP_LOG(0, "%s", kEqualLine);
        APP_LOG(0, "[Park Record] - Park Time Out Disable. Setting value is disble.\n");
        APP_LOG(0, "%s", kEqualLine);
        return;
    }
    if (st.parkTimeOutOverride > 0) {
        t = st.parkTimeOutOverride;
        APP_LOG(0, "[Park Record] - Timeout value is set:%d\n", t);
    }
    StartTimer(APP_TIMER_ID_PARK_TIMEOUT, t);
    st.parkTimeOutValue = t;
    st.parkTimeOutArmed = 1;
    Framed("[Park Record] - Start Park Time Out. Value - %d\n", t);
}

void AppParkTimeOutUpdate(int mode, int previous) {
    if (mode != 1) {
        AppParkTimeOutDisable();
        return;
    }
    AppLoopState& st = AppState();
    if (GetParkOffTimeValue() == previous) {
        APP_LOG(0, "[Park Record] - Continue Park Time Out. Value - %d\n", st.parkTimeOutValue);
        return;
    }
    // Without this reset AppParkTimeOutSet would take the time-out for armed and return without
    // using the new setting.
    st.parkTimeOutArmed = 0;
    AppParkTimeOutSet(mode);
}

void AppParkTimeOutDisable() {
    KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
    AppState().parkTimeOutArmed = 0;
    APP_LOG(0, "%s", kEqualLine);
    APP_LOG(0, "[Record Stop] - Park Time Out Disable.\n");
    APP_LOG(0, "%s", kEqualLine);
}

// Stops the timer so that it does not fire again. The armed flag stays set, so a further
// AppParkTimeOutSet(1) starts no new timer until the time-out is disarmed.
int AppTimerParkTimeout(int id, AppExitCommand* exit) {
    (void)exit;
    KillTimer(id);
    APP_LOG(-1, "%s", kStarLine);
    APP_LOG(-1, " Park Timeout \n");
    APP_LOG(-1, "%s", kStarLine);
    AppUiMsgSend(APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT);
    return 0;
}
