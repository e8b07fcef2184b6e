/*
 * Checks the App event loop itself: the state it starts with, the order in which it handles
 * events, ids it ignores, the periodic refresh of the information record and the ways it ends. The
 * tests post numbered events or move the virtual clock, let Pump() handle the queue, and then read
 * back logs, prompts, messages and driver calls. Pump() returns true once an event has ended the
 * loop, and Exit() then holds the command. The loop state is global, so one scenario must be
 * finished before the next begins. The last test runs the real loop on a thread of its own instead
 * of pumping it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AppScenario.h"
#include "AppUiThread.h"
#include "DeviceDrv.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

// Compares whole lines, so the expected text must include the prefix and the newline.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(EventLoop, StartResetsTheStateAndArmsThePeriodicTimers) {
    bbtest::AppScenario s;
    // The complete map is compared, so an additional timer fails too. The periods are in
    // milliseconds: timer 39 runs every second, 42 every five, 54 every minute and 27 every four
    // hours.
    EXPECT_EQ(s.ArmedTimers(), (std::map<int, int>{{27, 14400000}, {39, 1000}, {42, 5000}, {54, 60000}}));
    const MAINCTL_INFO info = s.Info();
    EXPECT_STREQ(info.version, "0.20");
    EXPECT_STREQ(info.model, "TALO_FHD");
    EXPECT_EQ(info.sdStatus, -1);
    EXPECT_EQ(s.RecordInfo().recordStatus, -1);
    const AppLoopState& st = AppState();
    EXPECT_EQ(st.pendingStopType, -1);
    EXPECT_EQ(st.bootLogPending, -1);
    EXPECT_EQ(st.startErrorCode, -1);
    EXPECT_EQ(st.hdrOverride, -1);
    EXPECT_EQ(st.parkGsensorTimes.tail, -1);
    AppUiThreadStart();
    // The comparison is exact, so a repeated or reordered initialisation of the history would
    // fail.
    EXPECT_EQ(s.TakeHistory(), (std::vector<std::string>{"history_init(1,4,180,1,0)", "history_data_init(0,14,0)"}));
}

TEST(EventLoop, UnknownAndDroppedIdsLeaveEverythingAsItWas) {
    bbtest::AppScenario s;
    // Copies of the three records are taken before any event, to be compared byte for byte at the
    // end.
    const MAINCTL_INFO info = s.Info();
    const CAMWRITER_INFO record = s.RecordInfo();
    const AppLoopState state = AppState();
    const uint8_t payload[16] = {1, 2, 3};
    // These are unknown ids, negative ones included; each leaves one log line, even when it
    // carries a payload.
    for (int id : {100, 1014, 5000, -3}) s.PostData(id, payload, sizeof payload);
    // These ids are dropped silently: the log expected below has lines for the four unknown ids
    // only.
    for (int id : {247, 307, 317, 328, 329, 330, 363, 405, 415, 416, 417, 418, 430}) s.Post(id, 7, 8);
    EXPECT_FALSE(s.Pump());
    EXPECT_EQ(s.TakeLog(), (std::vector<std::string>{"[APP] app Ui msg : Unknown msg - 100\n",
                                                     "[APP] app Ui msg : Unknown msg - 1014\n",
                                                     "[APP] app Ui msg : Unknown msg - 5000\n",
                                                     "[APP] app Ui msg : Unknown msg - -3\n"}));
    const MAINCTL_INFO infoAfter = s.Info();
    const CAMWRITER_INFO recordAfter = s.RecordInfo();
    // Comparing the whole memory catches a change in any field without naming the fields here.
    EXPECT_EQ(memcmp(&info, &infoAfter, sizeof info), 0);
    EXPECT_EQ(memcmp(&record, &recordAfter, sizeof record), 0);
    EXPECT_EQ(memcmp(&state, &AppState(), sizeof state), 0);
    EXPECT_TRUE(s.TakeIpc().empty());
    EXPECT_TRUE(s.TakeDriverCalls().empty());
    EXPECT_EQ(SystemMessageCount(), 0);
}

TEST(EventLoop, SystemResetPlaysItsPromptAndPowerOffEndsTheLoop) {
    {
        // The inner block destroys this scenario, with its leftover event, before the second one
        // is set up.
        bbtest::AppScenario s;
        s.Post(APP_MSG_ID_SYSTEM_RESET);
        s.Post(APP_MSG_ID_UI_LCD_OFF);
        ASSERT_TRUE(s.Pump());
        EXPECT_EQ(s.Exit().command, 0);
        EXPECT_EQ(s.Exit().subtype, 0);
        EXPECT_EQ(s.TakePrompts(), std::vector<std::string>{"Play(2,-1,-1,50)"});
        EXPECT_TRUE(Has(s.TakeLog(), "[APP] stop App Ui Thread\n"));
        // The event behind the one that ended the loop stays queued.
        EXPECT_EQ(SystemMessageCount(), 1);
    }
    bbtest::AppScenario t;
    t.Post(APP_MSG_ID_SYSTEM_POWER_OFF);
    ASSERT_TRUE(t.Pump());
    // Power-off ends the loop with the same command as the reset above; the difference is that no
    // prompt is played.
    EXPECT_EQ(t.Exit().command, 0);
    EXPECT_TRUE(t.TakePrompts().empty());
}

TEST(EventLoop, EventsAreHandledInTheOrderPostedTimerExpiriesIncluded) {
    bbtest::AppScenario s;
    s.Post(APP_MSG_ID_UI_LCD_OFF);
    s.Advance(1000);  // timer 39 fires: its event queues behind the first
    s.Post(APP_MSG_ID_UI_LCD_ON);
    s.Post(APP_MSG_ID_UI_TIMER, 3);
    // Timer 26 is a known one, so it adds no "Not used" line, unlike 3 and 56.
    s.Post(APP_MSG_ID_UI_TIMER, 26);
    s.Post(APP_MSG_ID_UI_TIMER, 56);
    EXPECT_FALSE(s.Pump());
    std::vector<std::string> log;
    for (const std::string& l : s.TakeLog()) {
        // Handlers log lines of their own; only those that show which event was taken are kept for
        // comparing the order.
        if (l.find("app Ui msg") != std::string::npos || l.find("TIMER event") != std::string::npos) log.push_back(l);
    }
    EXPECT_EQ(log, (std::vector<std::string>{
                       "[APP] app Ui msg : APP_MSG_ID_UI_LCD_OFF\n",
                       "[APP] app Ui msg : APP_MSG_ID_UI_TIMER - 39\n",
                       "[APP] app Ui msg : APP_MSG_ID_UI_LCD_ON\n",
                       "[APP] app Ui msg : APP_MSG_ID_UI_TIMER - 3\n",
                       "[APP] app TIMER event : Not used TIMER event - 3\n",
                       "[APP] app Ui msg : APP_MSG_ID_UI_TIMER - 26\n",
                       "[APP] app Ui msg : APP_MSG_ID_UI_TIMER - 56\n",
                       "[APP] app TIMER event : Not used TIMER event - 56\n",
                   }));
}

TEST(EventLoop, TheSecondTimerRefreshesTheInformationRecord) {
    bbtest::AppScenario s;
    // The supply driver has a voltage once its first sample window is full.
    ASSERT_TRUE(bbtest::WaitFor([] { return batteryDrv->GetVoltage() > 0.0f; }, std::chrono::seconds(3)));
    s.Advance(5000);  // 39 five times, and 42 (system status) once
    EXPECT_FALSE(s.Pump());
    // One more tick of timer 39, after the status timer has had its turn.
    s.Advance(1000);
    EXPECT_FALSE(s.Pump());
    const MAINCTL_INFO info = s.Info();
    EXPECT_EQ(info.temperature, 45);
    EXPECT_EQ(info.voltageType, 12);
    EXPECT_FLOAT_EQ(info.voltageLevel, 12.6f);
    EXPECT_EQ(info.accStatus, 1);
    // The board's /proc/meminfo: 249380 kB in all.
    EXPECT_EQ(info.memTotalMB, 243);
    // The total is 249380 / 1024 = 243.5 with the fraction cut off. The used amount is only
    // required to be above zero.
    EXPECT_GT(info.memUsedMB, 0);
    // No fix: no position, no speed, and the history is told so.
    EXPECT_EQ(info.gpsLatitude, 0.0f);
    EXPECT_EQ(info.gpsSpeed, 0.0f);
    const std::vector<std::string> history = s.TakeHistory();
    EXPECT_TRUE(Has(history, "history_set_drive(1,0,0)"));
    EXPECT_TRUE(Has(history, "history_set_gps(0.0000,0.0000,1,0,0,0,0)"));
    // Outside factory mode the raw readings keep their values.
    EXPECT_EQ(info.rawAccStatus, 0);
    EXPECT_EQ(info.rawDcStatus, 0);
    EXPECT_EQ(info.rtcTime.year, 0);
}

TEST(EventLoop, RunReturnsTheExitCommandAndDisarmsTheTimers) {
    bbtest::AppScenario s;
    // Preset to -1 so that the zeros checked below prove that the loop wrote its result.
    AppExitCommand exit{-1, -1};
    // AppUiThreadRun() returns only when the loop ends, so it needs its own thread while this one
    // posts.
    std::thread loop([&] { AppUiThreadRun(&exit); });
    s.Post(APP_MSG_ID_UI_LCD_OFF);
    s.Post(APP_MSG_ID_SYSTEM_POWER_OFF);
    // The result may be read only after the join; before it, the loop thread could still be
    // writing it.
    loop.join();
    EXPECT_EQ(exit.command, 0);
    EXPECT_EQ(exit.subtype, 0);
    EXPECT_TRUE(s.ArmedTimers().empty());
}

}  // namespace
