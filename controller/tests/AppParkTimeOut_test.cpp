// The parking time-out and what arms it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppParkTimeOut.h"
#include "AppScenario.h"
#include "AppSleep.h"
#include "AppUiThread.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

// Gives 0 when the timer is not armed, the same value that a row uses for "none".
int Armed19(const bbtest::AppScenario& s) {
    const std::map<int, int> t = s.ArmedTimers();
    return t.count(19) != 0 ? t.at(19) : 0;
}

struct Case {
    const char* name;
    int cutoff;     // setting 2: 1 is 12 h, 4 never
    int sleep;      // setting 141
    int sleepTime;  // setting 142
    int wakeFlag;
    int sleepTest;
    int testPeriod;
    int override;
    int armed;  // the period timer 19 runs with, 0 none
};

class ParkTimeOut : public ::testing::TestWithParam<Case> {};

// Each row sets every input itself, arms the time-out and compares the period. Arming must come
// last, because the period is worked out at that moment.
TEST_P(ParkTimeOut, ParkingArmsItsTimeOut) {
    const Case& c = GetParam();
    bbtest::AppScenario s;
    SaveSettingValue(SETTING_ID_CUTOFF_TIME, c.cutoff);
    SaveSettingValue(SETTING_ID_SLEEP_MODE, c.sleep);
    SaveSettingValue(SETTING_ID_SLEEP_TIME, c.sleepTime);
    AppSetSleepWakeupFlag(c.wakeFlag);
    AppState().sleepTest = c.sleepTest;
    AppState().sleepTestPeriod = c.testPeriod;
    AppState().parkTimeOutOverride = c.override;
    AppParkTimeOutSet(1);
    EXPECT_EQ(Armed19(s), c.armed);
    // The flag tells that parking has been handled, not that a timer runs: it is 1 in the "Never"
    // row too, where the period is 0.
    EXPECT_EQ(AppState().parkTimeOutArmed, 1);
    EXPECT_EQ(AppState().parkTimeOutValue, c.armed);
    // Armed once, a second parking start only continues it.
    SaveSettingValue(SETTING_ID_CUTOFF_TIME, 2);
    // The cut-off was changed just before, so an unchanged period shows that a second start does
    // not work it out again.
    AppParkTimeOutSet(1);
    EXPECT_EQ(Armed19(s), c.armed);
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("[Park Record] - Continue Park Time Out.") != std::string::npos;
    }));
    AppParkTimeOutSet(0);
    EXPECT_EQ(Armed19(s), 0);
    EXPECT_EQ(AppState().parkTimeOutArmed, 0);
    // The test further down does not set this flag itself, so it is put back here.
    AppSetSleepWakeupFlag(0);
}

// With sleep off the cut-off counts, 1 giving 12 * 3600000 ms. With sleep on the sleep time
// replaces it: 1 gives 60000, 2 gives 3600000 and 5 gives 43200000. A wake shortens that 5 to
// 60000, and a sleep test gives 10000 for period 30 but 60000 for 45. A nonzero override replaces
// the period in either mode.
INSTANTIATE_TEST_SUITE_P(
    Settings, ParkTimeOut,
    ::testing::Values(Case{"TwelveHours", 1, 0, 2, 0, 0, 0, 0, 12 * 3600000},
                      Case{"Never", 4, 0, 2, 0, 0, 0, 0, 0},
                      Case{"CardOverride", 4, 0, 2, 0, 0, 0, 5000, 5000},
                      Case{"SleepOneHour", 1, 1, 2, 0, 0, 0, 0, 3600000},
                      Case{"SleepTwelveHours", 1, 1, 5, 0, 0, 0, 0, 43200000},
                      Case{"SleepOneMinute", 1, 1, 1, 0, 0, 0, 0, 60000},
                      Case{"SleepAfterAWake", 1, 1, 5, 1, 0, 0, 0, 60000},
                      Case{"SleepTestThirty", 1, 1, 5, 0, 1, 30, 0, 10000},
                      Case{"SleepTestOther", 1, 1, 5, 0, 1, 45, 0, 60000},
                      Case{"SleepCardOverride", 1, 1, 5, 0, 0, 0, 7000, 7000}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ParkTimeOutUpdate, AChangedSettingReArmsAndTheExpiryPostsTheTimeOut) {
    bbtest::AppScenario s;
    SaveSettingValue(SETTING_ID_CUTOFF_TIME, 1);
    AppParkTimeOutSet(1);
    const int previous = GetParkOffTimeValue();
    // The setting still equals the previous value, so the running timer keeps its 12 h.
    AppParkTimeOutUpdate(1, previous);
    EXPECT_EQ(Armed19(s), 12 * 3600000);
    SaveSettingValue(SETTING_ID_CUTOFF_TIME, 0);  // 6 h
    AppParkTimeOutUpdate(1, previous);
    EXPECT_EQ(Armed19(s), 6 * 3600000);
    for (int id : {27, 39, 42, 54}) KillTimer(id);  // the periodic ones
    // Left armed, the periodic timers would fill the queue during these 6 h, and the first message
    // read below might not belong to timer 19.
    s.Advance(6 * 3600000);
    SystemMessage m{};
    ASSERT_EQ(SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0), 1);
    EXPECT_EQ(m.id, APP_MSG_ID_UI_TIMER);
    // The expiry takes two steps: the timer's message is dispatched first, which disarms timer 19
    // and posts the time-out as a message of its own.
    EXPECT_EQ(AppUiDispatch(m, nullptr), 0);
    EXPECT_EQ(Armed19(s), 0);
    ASSERT_EQ(SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0), 1);
    EXPECT_EQ(m.id, APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT);
    AppParkTimeOutUpdate(0, 0);
    EXPECT_EQ(AppState().parkTimeOutArmed, 0);
}

}  // namespace
