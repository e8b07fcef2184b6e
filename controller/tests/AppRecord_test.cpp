// The recording commands to the recorder: start, stop, events, the recorder
// process and the settings applied at start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppDebug.h"
#include "AppLogOption.h"
#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "AppUiThread.h"
#include "DeviceDrv.h"
#include "appprocess.h"
#include "setting.h"
#include "timer.h"

namespace {

// A match anywhere in a line is enough, so a test can leave out what varies: "UserData
// Driver.SetInfo(20," accepts whatever arguments follow the 20.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The ids of the records sent to the recorder.
std::vector<int> RecorderIds(bbtest::AppScenario& s) {
    std::vector<int> ids;
    // TakeIpc empties the queues of all the receivers it knows, so each call returns only what was
    // sent since the last one. Messages for other receivers are dropped here; a test that wants
    // those too must call TakeIpc itself.
    for (const IPCMessage& m : s.TakeIpc()) {
        if (m.type == IPC_MSG_TYPE_CAMWRITER) ids.push_back(m.id);
    }
    return ids;
}

void SetMode(int mode) {
    // The status is set to 1 along with the mode, so a 0 read after a stop was written by that
    // stop.
    AppRecordStateEdit([mode](MAINCTL_INFO& i) {
        i.recordMode = mode;
        i.recordStatus = 1;
    });
}

TEST(RecordStop, EachStopTypeSendsItsCommandAndWaitsForTheReport) {
    struct Row {
        int type;
        int command;
        int pending;
    };
    // Type 17 is the one row whose pending type differs from its own: it sends 4003 and then waits
    // as type 16. Each other row leaves its own type pending, whichever of the three commands it
    // sends.
    const Row rows[] = {
        {0, 4002, 0},   {2, 4002, 2},   {3, 4002, 3},   {7, 4002, 7},   {9, 4002, 9},   {23, 4002, 23},
        {8, 4006, 8},   {19, 4006, 19}, {20, 4006, 20}, {28, 4006, 28}, {29, 4006, 29}, {30, 4006, 30},
        {14, 4003, 14}, {17, 4003, 16}, {16, 4002, 16},
    };
    bbtest::AppScenario s;
    for (const Row& r : rows) {
        // Cleared for each row, so the pending type checked below comes from this stop and not
        // from the row before.
        AppState().pendingStopType = -1;
        SetMode(0);
        // Timers 16, 17 and 40 are armed here only to be cancelled: the map compared below is
        // exact and has none of them, so a stop that left one running would fail.
        StartTimer(16, 60000);
        StartTimer(17, 70000);
        StartTimer(40, 10000);
        ASSERT_EQ(AppRecordStop(0, 0, 0, r.type), 1) << r.type;
        EXPECT_EQ(RecorderIds(s), std::vector<int>{r.command}) << r.type;
        EXPECT_EQ(AppState().pendingStopType, r.pending) << r.type;
        EXPECT_EQ(s.Info().recordStatus, 0);
        EXPECT_EQ(s.ArmedTimers(), (std::map<int, int>{{15, 60000}, {27, 14400000}, {39, 1000}, {42, 5000}, {54, 60000}}))
            << r.type;
    }
    // A stop with the prompt and the display: the stop prompt plays.
    AppState().pendingStopType = -1;
    // Drops the prompts of the fifteen stops above, so the comparison sees the last stop alone.
    s.TakePrompts();
    AppRecordStop(1, 1, 0, 2);
    EXPECT_EQ(s.TakePrompts(), std::vector<std::string>{"Play(6,-1,-1,50)"});
}

TEST(RecordStart, StartTypeAndModePickTheCommand) {
    struct Row {
        int startType;
        int mode;
        int command;
    };
    // The mode matters only for start type 1 in these rows: mode 0 gives 4004 and mode 1 gives
    // 4005, while type 0 sends 4001 in both modes.
    const Row rows[] = {{0, 0, 4001}, {0, 1, 4001}, {1, 0, 4004}, {1, 1, 4005}, {3, 1, 4005}};
    bbtest::AppScenario s;
    AppLogOptionReset();
    for (const Row& r : rows) {
        SetMode(r.mode);
        // Timers 2 and 5 are armed so that the start has something to cancel; the sum of their
        // counts below must be 0.
        StartTimer(2, 2000);
        StartTimer(5, 3000);
        ASSERT_EQ(AppRecordStart(r.startType, 0), 1);
        EXPECT_EQ(RecorderIds(s), std::vector<int>{r.command}) << r.startType << "/" << r.mode;
        const std::map<int, int> t = s.ArmedTimers();
        EXPECT_EQ(t.at(16), 60000);
        EXPECT_EQ(t.at(17), 70000);
        EXPECT_EQ(t.count(2) + t.count(5), 0u);
        EXPECT_EQ(s.RecordInfo().recordMode, r.mode);
    }
    // Only the first start of a run writes its boot-log record (drive 1, park 2).
    const std::vector<std::string> calls = s.TakeDriverCalls();
    // Nothing in the loop takes the driver calls, so this list covers all five starts, and a
    // single BootLogPush among them means that the later four wrote none.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.find("BootLogPush") != std::string::npos; }),
              1);
    EXPECT_TRUE(Has(calls, "Log Driver.BootLogPush(0,1,0)")) << "DRIVE ON, not a second BOOT";
}

// Two writers share camwriterInfo. The thread keeps storing mode 9 and mute 0xee under the lock,
// while each start must send mode 1, from SetMode, and mute 1, from its second argument. A start
// that filled the record and sent it under separate holds of the lock could let a 9 or 0xee slip
// in between.
TEST(RecordStart, ARecorderReportCopiedMeanwhileNeverReplacesTheStartRecord) {
    bbtest::AppScenario s;
    SetMode(1);
    // The IPC App thread's copies of the recorder's record, as fast as they come.
    std::atomic<bool> run{true};
    std::thread reports([&] {
        while (run) {
            std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
            camwriterInfo.recordMode = 9;
            camwriterInfo.returnMute = 0xee;
        }
    });
    // Counted so that the test can't pass by sending nothing: the checks inside the loop run only
    // for a message that was found, and 100 starts must give 100 of them.
    int starts = 0;
    for (int i = 0; i < 100; ++i) {
        AppRecordStart(0, 1);
        for (const IPCMessage& m : s.TakeIpc()) {
            if (m.type != IPC_MSG_TYPE_CAMWRITER || m.id != IPC_MSG_ID_CAMWRITER_ENCODING_START) continue;
            CAMWRITER_INFO sent;
            memcpy(&sent, m.data, sizeof sent);
            // EXPECT and not ASSERT, because a failed ASSERT returns from the test at once, and
            // destroying a std::thread that was not joined ends the whole process.
            EXPECT_EQ(sent.recordMode, 1);
            EXPECT_EQ(sent.returnMute, 1);
            ++starts;
        }
    }
    // The flag has to fall before the join, or the thread would loop on and join would never
    // return.
    run = false;
    reports.join();
    EXPECT_EQ(starts, 100);
}

TEST(RecordStart, AfterAFastWakeUpTheStartIsNotSentTwice) {
    bbtest::AppScenario s;
    SetMode(1);
    // The flag serves for one start: AppRecordStart finds it at 1, leaves out the command and sets
    // it back to 0. The rest of the start still happens, as timer 16 and the stored mute value
    // show.
    AppSetFastWakeup(1);
    AppRecordStart(0, 1);
    EXPECT_TRUE(RecorderIds(s).empty());
    EXPECT_EQ(AppGetFastWakeup(), 0);
    EXPECT_EQ(s.RecordInfo().returnMute, 1);
    EXPECT_EQ(s.ArmedTimers().at(16), 60000);
    EXPECT_TRUE(Has(s.TakeLog(), "AppRecordStart fast wake-up\n"));
}

TEST(RecordStart, TheRecorderIsStartedOnlyWhenItDoesNotRun) {
    bbtest::AppScenario s;
    const std::string link = s.Board().Path("/mnt/blackbox/bin/camwriter");
    // A stand-alone test program takes the recorder's name. The AppScenario constructor has
    // already unlinked that name, which symlink needs, since it fails when the target path exists.
    ASSERT_EQ(symlink((bbtest::ProgramDir() + "/mainctl_test_child").c_str(), link.c_str()), 0);
    SetMode(0);
    AppRecordStart(0, 0);
    // The shell starts the program in the background with "&", so AppRecordStart can return before
    // the process is there; hence a wait and not a plain check. AppIsRunning is above 0 for a
    // running program and below 0 for none.
    ASSERT_TRUE(bbtest::WaitFor([] { return AppIsRunning("camwriter") > 0; }, std::chrono::seconds(10)));
    // Taking the calls here also empties the list, so the check after the second start sees only
    // what that start did.
    const std::vector<std::string> calls = s.TakeDriverCalls();
    EXPECT_TRUE(Has(calls, "UserData Driver.SetCallback(set)"));
    EXPECT_TRUE(Has(calls, "UserData Driver.SetInfo(20,"));
    EXPECT_TRUE(Has(calls, "UserData Driver.Enable()"));
    AppRecordStart(0, 0);
    const std::vector<std::string> journal = s.Board().Journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.find("sh /mnt/blackbox/bin/camwriter &") != std::string::npos; }),
              1);
    EXPECT_FALSE(Has(s.TakeDriverCalls(), "UserData Driver"));
    // Both starts send 4001, though only the first launched the process: running the program and
    // commanding it are separate steps.
    EXPECT_EQ(RecorderIds(s), (std::vector<int>{4001, 4001}));
    // The child is a real process that would outlive this test and be found running by a later
    // one, so the test ends only once it is gone.
    AppRecorderKill();
    EXPECT_TRUE(bbtest::WaitFor([] { return AppIsRunning("camwriter") < 0; }, std::chrono::seconds(5)));
}

TEST(EventStart, EachKindHasItsLedModeAndCommand) {
    struct Row {
        int kind;
        int led;  // 0: none
        int command;
    };
    // Kinds 1 and 5 share LED mode 8, and kinds 3 and 6 share mode 10, so only the command tells
    // them apart. Kinds 4 and 0 send no command, yet they still cancel timer 2.
    const Row rows[] = {{1, 8, 4028}, {2, 12, 4030}, {3, 10, 4029}, {5, 8, 4032}, {6, 10, 4033}, {4, 0, 0}, {0, 0, 0}};
    bbtest::AppScenario s;
    for (const Row& r : rows) {
        StartTimer(2, 2000);
        AppEventStart(r.kind);
        EXPECT_EQ(s.ArmedTimers().count(2), 0u) << r.kind;
        const std::vector<std::string> calls = s.TakeDriverCalls();
        EXPECT_EQ(Has(calls, "Led Driver.SetStatusMode(" + std::to_string(r.led) + ")"), r.led != 0) << r.kind;
        EXPECT_EQ(RecorderIds(s), r.command != 0 ? std::vector<int>{r.command} : std::vector<int>{}) << r.kind;
    }
}

TEST(RecordCommands, LiveViewAndPictureInPictureCommandsCarryTheirLayout) {
    bbtest::AppScenario s;
    const int level = BbLogLevel(gAppLog);
    struct Row {
        int (*op)(int);
        int arg;
        std::vector<int> commands;
        int pipType;  // -1 unchanged
    };
    // A live change of 1 stores layout 2 and a change of -1 stores layout 3, both sent with 4036.
    // The picture-in-picture test sends 4036 for 108, 4037 for 104 and nothing for 7.
    const Row rows[] = {
        {AppRecordLiveChange, 1, {4036}, 2},
        {AppRecordLiveChange, -1, {4036}, 3},
        {AppRecordPipTest, 108, {4036}, -1},
        {AppRecordPipTest, 104, {4037}, -1},
        {AppRecordPipTest, 7, {}, -1},
    };
    for (const Row& r : rows) {
        r.op(r.arg);
        EXPECT_EQ(RecorderIds(s), r.commands) << r.arg;
        if (r.pipType >= 0) {
            EXPECT_EQ(s.RecordInfo().pip.pipType, r.pipType) << r.arg;
        }
        // The level was read before the loop; none of these operations may leave it changed.
        EXPECT_EQ(BbLogLevel(gAppLog), level);
    }
    AppRecordLiveStart();
    EXPECT_EQ(RecorderIds(s), std::vector<int>{IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_START});
    SetMode(1);
    AppRecordLedMode();
    SetMode(0);
    AppRecordLedMode();
    const std::vector<std::string> calls = s.TakeDriverCalls();
    // Mode 1 was set first, so LED mode 6 has to come before mode 5. If 6 were never set, find
    // would return end(), which is less than nothing in the list, and the check would fail.
    EXPECT_LT(std::find(calls.begin(), calls.end(), "Led Driver.SetStatusMode(6)"),
              std::find(calls.begin(), calls.end(), "Led Driver.SetStatusMode(5)"));
}

TEST(SleepOffCheck, PowerOffBecomesSleepOnlyWithTheSettingAndNotForACutSupply) {
    bbtest::AppScenario s;
    // Type 9 is refused while the setting is off, and accepted further down once it is on.
    EXPECT_EQ(AppSleepOffCheck(9), 0);
    SaveSettingValue(SETTING_ID_SLEEP_MODE, 1);
    AppSetSleepState(1, 3);
    // With the setting on, type 8 is still refused, and the refusal also clears the sleep state
    // set just above.
    EXPECT_EQ(AppSleepOffCheck(8), 0);
    EXPECT_EQ(AppGetSleepState(), 0);
    EXPECT_TRUE(RecorderIds(s).empty());
    StartTimer(19, 60000);
    AppState().parkTimeOutArmed = 1;
    EXPECT_EQ(AppSleepOffCheck(9), 1);
    EXPECT_EQ(RecorderIds(s), std::vector<int>{IPC_MSG_ID_CAMWRITER_ENTER_SLEEP});
    EXPECT_EQ(s.ArmedTimers().count(19), 0u);
    EXPECT_EQ(AppState().parkTimeOutArmed, 0);
    // The sleep state is kept behind free functions and not in the scenario object, so the test
    // puts it back itself.
    AppSetSleepState(0, 0);
}

TEST(RecordSettingLoad, TheIgnitionAndTheCardsOverridesShapeTheStart) {
    bbtest::AppScenario s;
    batteryDrv->SetACC(0);
    AppState().testVolume = 0;
    // Empties the list, so that the checks below see the calls of the load and not those of the
    // setup.
    s.TakeDriverCalls();
    EXPECT_EQ(AppRecordSettingLoad(1), 0);  // nothing stored yet: the defaults
    MAINCTL_INFO info = s.Info();
    EXPECT_EQ(info.recordMode, 1);
    EXPECT_EQ(info.settingLoaded, 1);
    std::vector<std::string> calls = s.TakeDriverCalls();
    EXPECT_TRUE(Has(calls, "GPS Driver.SetPower(0)"));
    EXPECT_TRUE(Has(calls, "Speaker Driver.Mute()"));
    EXPECT_TRUE(Has(calls, "Speaker Driver.SetVolume(0)"));
    EXPECT_TRUE(Has(calls, "RearCam Driver.SetPower(1)"));  // the rear camera records while parking
    EXPECT_TRUE(Has(calls, "Temp Driver.SetTemperatureLimit(105)"));

    batteryDrv->SetACC(1);
    // The ignition is on now, which alone would give mode 0, as the second load shows; the forced
    // flag keeps mode 1 until it is cleared.
    AppState().forcedParkRecord = 1;
    AppState().testVolume = -1;
    AppRecordSettingLoad(0);
    EXPECT_EQ(s.Info().recordMode, 1);
    AppState().forcedParkRecord = 0;
    AppRecordSettingLoad(0);
    info = s.Info();
    EXPECT_EQ(info.recordMode, 0);
    calls = s.TakeDriverCalls();
    EXPECT_TRUE(Has(calls, "GPS Driver.SetPower(1)"));
    EXPECT_TRUE(Has(calls, "Speaker Driver.Unmute()"));
}

}  // namespace
