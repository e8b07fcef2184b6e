// What a confirmed stop leads to, the power decision for an exit command,
// and the quick power-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppPower.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "AppShell.h"
#include "AppSleep.h"
#include "AppUiThread.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Takes the collected IPC messages and keeps the ids meant for the recorder. Messages of other
// types are dropped with them, so call this once per step and compare the whole list.
std::vector<int> RecorderIds(bbtest::AppScenario& s) {
    std::vector<int> ids;
    for (const IPCMessage& m : s.TakeIpc()) {
        if (m.type == IPC_MSG_TYPE_CAMWRITER) ids.push_back(m.id);
    }
    return ids;
}

TEST(RecordStoppedNext, EachPendingStopTypeHasItsFollowUp) {
    struct Row {
        int pending;
        int mode;         // record mode at the report
        int event;        // posted, 0 none
        int param;        // -1 none
        int command;      // exit, 0 none
        int subtype;
    };
    const Row rows[] = {
        {1, 0, 263, 1, 0, 0},   {23, 0, 263, 1, 0, 0},  {3, 1, 261, 1, 0, 0},   {4, 1, 267, 1, 0, 0},
        {6, 0, 261, 1, 0, 0},   {7, 0, 267, 1, 0, 0},   {8, 0, 0, 0, 5, 0},     {9, 0, 0, 0, 7, 0},
        {10, 0, 337, -1, 0, 0}, {11, 0, 209, 0, 0, 0},  {12, 0, 209, 2, 0, 0},  {13, 0, 209, 2, 0, 0},
        {14, 1, 0, 0, 10, 0},   {15, 1, 0, 0, 8, 0},    {16, 1, 0, 0, 9, 0},    {18, 0, 0, 0, 7, 2},
        {19, 1, 0, 0, 7, 1},    {20, 0, 0, 0, 4, 0},    {21, 0, 0, 0, 7, 3},    {22, 0, 0, 0, 7, 4},
        {24, 1, 269, 1, 0, 0},  {25, 0, 200, 0, 0, 0},  {26, 0, 0, 0, 7, 5},    {27, 0, 0, 0, 7, 6},
        {28, 0, 0, 0, 7, 7},    {29, 0, 0, 0, 7, 8},    {30, 0, 0, 0, 7, 9},    {31, 0, 260, -1, 0, 0},
        {32, 0, 0, 0, 7, 10},   {34, 1, 216, 0, 0, 0},  {38, 0, 261, 1, 0, 0},  {40, 1, 267, 1, 0, 0},
        {0, 0, 0, 0, 0, 0},     {2, 0, 0, 0, 0, 0},     {5, 1, 0, 0, 0, 0},     {33, 0, 0, 0, 0, 0},
        {36, 0, 0, 0, 0, 0},
    };
    bbtest::AppScenario s;
    // All rows share one scenario, so each must leave the message queue empty. A message left over
    // by one row would be counted by the next row that expects none.
    for (const Row& r : rows) {
        AppRecordStateEdit([&](MAINCTL_INFO& i) { i.recordMode = r.mode; });
        AppState().pendingStopType = r.pending;
        // The three timers run before each call, so finding them stopped proves that the call
        // ended them, even for a type without a follow-up such as 0.
        for (int id : {15, 16, 17}) StartTimer(id, 60000);
        // Starting from 3 and 3 shows that both fields are written in any case: type 0 has no exit
        // command and must still leave 0 and 0.
        AppExitCommand exit{3, 3};
        EXPECT_EQ(AppRecordStoppedNext(&exit), r.command != 0 ? 1 : 0) << r.pending;
        EXPECT_EQ(exit.command, r.command) << r.pending;
        EXPECT_EQ(exit.subtype, r.subtype) << r.pending;
        // -1 means that no stop is pending, so the same follow-up cannot be taken twice.
        EXPECT_EQ(AppState().pendingStopType, -1);
        for (int id : {15, 16, 17}) EXPECT_EQ(IsTimerStart(id), 0) << r.pending;
        SystemMessage m{};
        if (r.event == 0) {
            EXPECT_EQ(SystemMessageCount(), 0) << r.pending;
            continue;
        }
        ASSERT_EQ(SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0), 1) << r.pending;
        EXPECT_EQ(m.id, r.event) << r.pending;
        // A message posted without a parameter arrives with 0, so the -1 of type 10 (event 337) is
        // compared as 0.
        EXPECT_EQ(m.param1, r.param < 0 ? 0 : r.param) << r.pending;
    }
    // Parking that is switched off makes the power-off stop a plain power-off.
    SaveSettingValue(SETTING_ID_AUTO_PARK, 0);
    // In the table type 19 gave command 7 with subtype 1; with the setting off it must give 6. The
    // record mode is still 0 from the last row.
    AppState().pendingStopType = 19;
    AppExitCommand exit{};
    EXPECT_EQ(AppRecordStoppedNext(&exit), 1);
    EXPECT_EQ(exit.command, 6);
    // The phone's stops with a reason show it on the LEDs.
    AppState().pendingStopType = 35;
    // Empty the list first, so that the LED call found below can only come from this stop.
    s.TakeDriverCalls();
    AppRecordStoppedNext(&exit);
    EXPECT_TRUE(Has(s.TakeDriverCalls(), "Led Driver.SetStatusMode(21)"));
}

// One exit command with the settings it meets and the traces it must leave. bootLog holds the
// arguments of the expected BootLogPush call as text, and mode is the value that AppSystemPowerOff
// returns.
struct PowerCase {
    int command;
    int subtype;
    int sleep;     // the sleep setting
    int highTemp;  // the settings store's high-temperature status
    const char* bootLog;  // "" none
    int prompt;           // -1 none
    int mode;
    int reason;  // sleep reason after, -1 unchanged
};

class SystemPowerOff : public ::testing::TestWithParam<PowerCase> {};

TEST_P(SystemPowerOff, TheExitCommandGivesTheRecordThePromptAndThePowerMode) {
    const PowerCase& c = GetParam();
    bbtest::AppScenario s;
    SaveSettingValue(SETTING_ID_SLEEP_MODE, c.sleep);
    SetHighTempStatus(c.highTemp);
    // Two different codes show which one goes into the boot record: subtype 5 logs the start
    // error, 0xF000 or 61440, and subtype 8 the recorder error, 8197. The other records carry 0.
    AppState().startErrorCode = 0xF000;
    AppState().recorderErrorCode = 8197;
    // Begin at -1, so that a row which does not sleep can show that the reason was left alone.
    AppSetSleepReason(-1);
    EXPECT_EQ(AppSystemPowerOff(c.command, c.subtype), c.mode);
    const std::vector<std::string> prompts = s.TakePrompts();
    if (c.prompt < 0) {
        EXPECT_TRUE(prompts.empty());
    } else {
        EXPECT_EQ(prompts, std::vector<std::string>{"Play(" + std::to_string(c.prompt) + ",-1,-1,50)"});
    }
    const std::vector<std::string> calls = s.TakeDriverCalls();
    if (c.bootLog[0] != '\0') {
        // The count rules out a second record, and the search below checks the arguments of the
        // one that was pushed.
        EXPECT_EQ(Count(calls, "BootLogPush("), 1);
        EXPECT_TRUE(Has(calls, std::string("Log Driver.BootLogPush(") + c.bootLog + ")"));
    } else {
        EXPECT_EQ(Count(calls, "BootLogPush("), 0);
    }
    // Mode 3 must tell the recorder to enter sleep. In the other modes the recorder must get no
    // message at all.
    EXPECT_EQ(RecorderIds(s), c.mode == 3 ? std::vector<int>{IPC_MSG_ID_CAMWRITER_ENTER_SLEEP} : std::vector<int>{});
    EXPECT_EQ(AppGetSleepReason(), c.reason);
    // Sleeping for reason 3 uses up the high-temperature status: command 9 with sleep and highTemp
    // at 1 ends with the status at 0. Other rows keep the value they set.
    EXPECT_EQ(GetHighTempStatus(), c.reason == 3 ? 0 : c.highTemp);
    // Command 3 leaves the power status at 1 where the other rows reach 2. The second call below
    // is refused in both cases, so 1 already blocks a new decision.
    const bool known = c.bootLog[0] != '\0' || c.command == 7;
    EXPECT_EQ(s.Info().powerStatus, known ? 2 : 1);
    // A second decision only reports the power status.
    EXPECT_EQ(AppSystemPowerOff(4, 0), 1);
    // Command 4 pushes 1,7,0 when it is the first decision. The driver calls were taken above, so
    // a push found now would come from the refused call.
    EXPECT_TRUE(Has(s.TakeLog(), "AppSystemPowerOff - power status error : "));
    EXPECT_FALSE(Has(s.TakeDriverCalls(), "BootLogPush("));
    // Leave the sleep state at 0 for the next case, since some rows end in sleep mode.
    AppSetSleepState(0, 0);
}

// Rows that differ in one input show how the choice is made. Command 9 returns mode 1 with sleep
// off, mode 3 with reason 2 with sleep on, and mode 3 with reason 3 once the high-temperature
// status is set as well.
INSTANTIATE_TEST_SUITE_P(
    Commands, SystemPowerOff,
    ::testing::Values(PowerCase{4, 0, 0, 0, "1,7,0", 1, 1, -1}, PowerCase{5, 0, 0, 0, "1,8,0", 1, 1, -1},
                      PowerCase{6, 0, 0, 0, "1,9,0", 1, 1, -1},
                      // Low voltage never sleeps.
                      PowerCase{8, 0, 1, 0, "1,10,0", -1, 1, -1}, PowerCase{9, 0, 0, 0, "1,11,0", -1, 1, -1},
                      PowerCase{9, 0, 1, 0, "0,31,0", -1, 3, 2}, PowerCase{9, 0, 1, 1, "0,31,0", -1, 3, 3},
                      PowerCase{10, 0, 0, 0, "1,12,0", -1, 1, -1},
                      // With sleep on, the heat ends parking as its time-out does.
                      PowerCase{10, 0, 1, 0, "0,31,0", -1, 3, 2}, PowerCase{7, 1, 0, 0, "1,13,0", 27, 2, -1},
                      PowerCase{7, 2, 0, 0, "1,14,0", 28, 2, -1}, PowerCase{7, 3, 0, 0, "1,16,0", 2, 2, -1},
                      PowerCase{7, 4, 0, 0, "1,17,0", 2, 2, -1}, PowerCase{7, 5, 0, 0, "1,18,61440", 2, 2, -1},
                      PowerCase{7, 6, 0, 0, "1,19,0", 2, 2, -1}, PowerCase{7, 8, 0, 0, "1,20,8197", 2, 2, -1},
                      PowerCase{7, 9, 0, 0, "1,22,0", 2, 2, -1}, PowerCase{7, 11, 0, 0, "1,25,0", 2, 2, -1},
                      PowerCase{7, 12, 0, 0, "1,15,0", 2, 2, -1},
                      // An unknown command powers off without a record.
                      PowerCase{3, 0, 0, 0, "", -1, 1, -1}),
    [](const ::testing::TestParamInfo<PowerCase>& i) {
        // Test names must be unique within the suite, hence the suffixes: the three rows of
        // command 9 become Command9Sub0, Command9Sub0Sleep and Command9Sub0SleepHot.
        return "Command" + std::to_string(i.param.command) + "Sub" + std::to_string(i.param.subtype) +
               (i.param.sleep > 0 ? "Sleep" : "") + (i.param.highTemp > 0 ? "Hot" : "");
    });

// One call of AppQuickPowerOff and its expected effects. powerLine also settles the exit command:
// 4 when the line is dropped, otherwise the 0 it started with.
struct QuickCase {
    const char* name;
    int notice;
    int recording;
    int type;
    int factory;
    int result;
    bool powerLine;  // the power-hold line dropped
    int watchdog;    // seconds
    int command;     // stop sent to the recorder, 0 none
    int bootLogs;    // boot-log pushes
};

class QuickPowerOff : public ::testing::TestWithParam<QuickCase> {};

TEST_P(QuickPowerOff, OnlyThePowerOffTypesDropThePowerAndARecordingStopsFirst) {
    const QuickCase& c = GetParam();
    bbtest::AppScenario s;
    s.Board().Write("/run/dc_in", "1");  // the board stays up: the call returns
    AppState().factoryMode = c.factory;
    AppExitCommand exit{0, 0};
    // While a recording runs the result is 0 and a stop goes to the recorder; with nothing to stop
    // it is 1. The result does not tell whether the power was dropped: type 14 returns 1 and keeps
    // the line.
    EXPECT_EQ(AppQuickPowerOff(c.notice, c.recording, c.type, &exit), c.result);
    const std::vector<std::string> prompts = s.TakePrompts();
    const std::vector<std::string> calls = s.TakeDriverCalls();
    // Comparing for equality also fails a row that drops the line when it should not.
    EXPECT_EQ(Has(calls, "PowerCtrl Driver.TurnOff()"), c.powerLine);
    // The watchdog is set in each case, to 20 seconds or, for type 14, to 10.
    EXPECT_TRUE(Has(calls, "Watchdog Driver.SetInterval(" + std::to_string(c.watchdog) + ")"));
    EXPECT_TRUE(Has(calls, "Gsensor Driver.Disable()"));
    EXPECT_TRUE(Has(calls, "Led Driver.SetStatusMode(4)"));
    EXPECT_EQ(Count(calls, "BootLogPush("), c.bootLogs);
    EXPECT_EQ(RecorderIds(s), c.command != 0 ? std::vector<int>{c.command} : std::vector<int>{});
    EXPECT_EQ(exit.command, c.powerLine ? 4 : 0);
    EXPECT_EQ(prompts, c.notice > 0 ? std::vector<std::string>{"Play(52,-1,-1,50)"} : std::vector<std::string>{});
    // After the notice no prompt plays any more.
    EXPECT_EQ(AppGetQuickPowerOff(), c.notice > 0 ? 1 : 0);
    if (c.powerLine) {
        // With DC in present the dropped line cannot end the run, so the journal must show both
        // the hold and the forced PMIC watchdog with its 2000.
        const std::vector<std::string> journal = s.Board().Journal();
        EXPECT_TRUE(Has(journal, "power off: held by DC in"));
        EXPECT_TRUE(Has(journal, "pmic-watchdog/force 2000"));
    }
}

// Types 8 and 3 are tried while recording and expect different stop ids, 4006 and 4002. Type 20 in
// factory mode still drops the line but pushes no boot log.
INSTANTIATE_TEST_SUITE_P(
    Types, QuickPowerOff,
    ::testing::Values(QuickCase{"IgnitionOffNotRecording", 1, 0, 19, 0, 1, true, 20, 0, 2},
                      QuickCase{"PowerKeyRecording", 0, 1, 8, 0, 0, false, 20, 4006, 1},
                      QuickCase{"SupplyLostInFactoryMode", 0, 0, 20, 1, 1, true, 20, 0, 0},
                      QuickCase{"HighTemperatureStopped", 0, 0, 14, 0, 1, false, 10, 0, 0},
                      QuickCase{"DriveStopRecording", 0, 1, 3, 0, 0, false, 20, 4002, 0},
                      QuickCase{"RecorderErrorStopped", 0, 0, 29, 0, 1, false, 20, 0, 0}),
    [](const ::testing::TestParamInfo<QuickCase>& i) { return std::string(i.param.name); });

}  // namespace
