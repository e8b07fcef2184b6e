/*
 * Runs the board's sleep and wake-up code against a simulated board. A test parks a scenario,
 * writes into /run/wakeup what should happen during the sleep, and calls either AppEnterSleep and
 * AppExitSleep or the whole loop in AppPowerOnWait. The result is read from return codes, the
 * global sleep state, the messages to the recorder, the log and the journal of shell commands.
 * Sleep state, reason and debug switches are global, so the fixture resets them before each test.
 * The later tests cover interrupt counts, the saved recorder state and the core voltage steps.
 */
#include "AppSleep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "AppShared.h"
#include "BoardInit.h"
#include "BoardPath.h"
#include "DeviceDrv.h"
#include "IpcMessage.h"
#include "AppRecord.h"
#include "RecorderPeer.h"

namespace {

// The sleep cycle's waits run on a clock of the test's own.
uint64_t gUp = 0;
uint64_t FakeUptime() { return gUp; }
// A wait returns at once and moves the uptime by its length, so a loop that waits for a deadline
// still reaches it, without real delay. The uptime runs on from test to test, so only differences
// count.
void FakeWait(int ms) { gUp += static_cast<uint64_t>(ms); }

// Installs the test's clock and puts the global switches and the sleep state into a known start
// position, whatever an earlier test left there.
class Sleep : public ::testing::Test {
protected:
    void SetUp() override {
        AppSleepSetClock(FakeUptime, FakeWait);
        AppSetRadarDebug(0);
        AppSetAutoWakeupTest(0, 30);
        AppSetSleepState(0, 0);
        AppSetSleepReason(0);
    }
    // Takes the fake clock out again, so that later tests in the same program do not run on it.
    void TearDown() override { AppSleepSetClock(nullptr, nullptr); }

    // A scenario parked with the ignition off and the supply known.
    std::unique_ptr<bbtest::AppScenario> Parked(double volts = 12.95) {
        // The raw ignition line is inverted: "1" means off and "0" means on.
        auto s = std::make_unique<bbtest::AppScenario>();
        s->Board().Write("/sys/devices/platform/soc/gpiokey/acc_raw", "1\n");
        s->Board().Write("/sys/devices/platform/gpadc_iio/gp1data", std::to_string(BoardAdcForVolts(volts)) + "\n");
        // The driver reports 0.35 V less than the supply, so 12.95 V is expected as 12.60 V,
        // within 0.05 V.
        const float want = static_cast<float>(volts - 0.35);
        // The battery driver picks up the new reading in its own time. Going on earlier would let
        // a test start with the old voltage, so this waits up to 5 s for it.
        EXPECT_TRUE(bbtest::WaitFor([&] { return std::abs(batteryDrv->GetVoltage() - want) < 0.05f; },
                                    std::chrono::seconds(5)));
        // Drops the messages and log lines of the start, so that counts in the tests cover only
        // the sleep.
        s->TakeIpc();
        s->TakeLog();
        return s;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& text) {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    // Empties the whole message queue while counting, so records of other kinds are lost and a
    // second call sees only newer ones.
    static int ExitSleepSent(bbtest::AppScenario& s) {
        int n = 0;
        for (const IPCMessage& m : s.TakeIpc()) {
            n += m.type == IPC_MSG_TYPE_CAMWRITER && m.id == IPC_MSG_ID_CAMWRITER_EXIT_SLEEP ? 1 : 0;
        }
        return n;
    }
};

// Code 1 is the quiet wake: the full 1800 s passed and nothing happened, so the recorder is not
// told and the board may sleep again. After 1000 s something else must have woken it, which counts
// as a shock with code 3. The ignition line alone means motion, code 4, unless the radar switch or
// the G-sensor line makes it a shock. An ignition that is on gives 2 and leaves the sleep cycle; a
// lost supply gives 5.
TEST_F(Sleep, EachWakeIsJudgedByWhatChangedWhileAsleep) {
    struct Row {
        const char* wake;
        int radar;
        // In this order: the result of AppExitSleep, then the sleep state and the sleep type it
        // leaves behind.
        int code, mode, type;
        int exitSleepSent;
        int reason = 0;  // of the sleep: 3 high temperature
        bool noThermal = false;  // the thermal zone cannot be read
    } rows[] = {
        {"seconds=1800", 0, 1, 1, 1, 0},                // the timer, nothing to do: sleep again
        {"seconds=1000", 0, 3, 1, 3, 1},                // woken early by something
        {"seconds=1800 gint=1", 0, 3, 1, 3, 1},         // the G-sensor line
        {"seconds=1800 shock=1", 0, 3, 1, 3, 1},        // the chip's own wake-up status
        {"seconds=1800 accint=1", 0, 4, 1, 4, 1},       // the ignition line without a shock: motion
        {"seconds=1800 accint=1", 1, 3, 1, 3, 1},       // ... with the radar debug switch
        {"seconds=1800 accint=1 gint=1", 0, 3, 1, 3, 1},
        {"-", 0, 4, 1, 4, 1},                           // no reason, no time passed
        {"gint=2", 0, 3, 1, 3, 1},
        {"seconds=1800 ignition=on", 0, 2, 0, 2, 1},
        // A sleep for the heat ends once the board is 20 degrees under the power-off limit.
        {"seconds=1800 temp=84", 0, 8, 1, 1, 1, 3},
        {"seconds=1800 temp=86", 0, 1, 1, 1, 0, 3},
        {"seconds=1800", 0, 8, 1, 1, 1, 3, true},  // an unreadable zone reads as 0 degrees
        {"seconds=1800 voltage=0", 0, 5, 0, 0, 1},
    };
    // One unit for all: each wake starts parked again, the lost supply comes last.
    auto s = Parked();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.wake);
        // The row before may have switched the ignition on or cut the supply, so both are put back
        // before this sleep.
        s->Board().Write("/sys/devices/platform/soc/gpiokey/acc_raw", "1\n");
        s->Board().Write("/sys/devices/platform/gpadc_iio/gp1data", std::to_string(BoardAdcForVolts(12.95)) + "\n");
        AppSetSleepState(0, 0);
        AppSetSleepReason(r.reason);
        AppSetRadarDebug(r.radar);
        // Removed before the temperature is taken again, so that the driver's window is filled
        // from the missing zone and not from the old value.
        if (r.noThermal) BoardUnlink("/sys/devices/virtual/thermal/thermal_zone0/temp");
        s->SetTemperature(-1);
        // Must be in place before AppEnterSleep, because the simulated sleep reads it and uses it
        // up.
        s->Board().Write("/run/wakeup", std::string(r.wake) + "\n");
        // 0 means that the board really slept; a refused suspend returns 1.
        EXPECT_EQ(AppEnterSleep(), 0);
        s->SetTemperature(-1);  // the zone as the wake-up left it
        EXPECT_EQ(AppExitSleep(), r.code);
        EXPECT_EQ(AppGetSleepState(), r.mode);
        EXPECT_EQ(AppGetSleepType(), r.type);
        EXPECT_EQ(ExitSleepSent(*s), r.exitSleepSent);
        EXPECT_EQ(s->Board().Read("/run/wakeup"), "") << "the wake-up is used up";
        // Set after every wake in the table, the quiet ones included.
        EXPECT_EQ(AppGetSleepWakeupFlag(), 1);
    }
}

// Each line of the wake-up file serves one suspend. The first two are full quiet sleeps of 1800 s,
// so the loop suspends again without returning; the third ends with the ignition on and lets
// AppPowerOnWait return.
TEST_F(Sleep, TheSleepLoopSleepsAgainAfterAQuietTimerWakeAndResumesOnTheIgnition) {
    auto s = Parked();
    // The sleep count is not reset between tests, so only its difference is checked.
    const int before = AppGetSleepCount();
    s->Board().Write("/run/wakeup", "seconds=1800\nseconds=1800\nseconds=120 ignition=on\n");
    // Starts with values other than 0, so that the zeros below show that AppPowerOnWait filled in
    // both fields.
    AppExitCommand exit{9, 9};
    AppPowerOnWait(&exit);
    EXPECT_EQ(exit.command, 0);
    EXPECT_EQ(exit.subtype, 0);
    EXPECT_EQ(AppGetSleepCount() - before, 3);
    EXPECT_EQ(AppGetSleepState(), 0);
    EXPECT_EQ(AppGetSleepType(), 2);
    EXPECT_EQ(ExitSleepSent(*s), 1) << "the quiet wakes restart nothing";
    const std::vector<std::string> log = s->TakeLog();
    EXPECT_EQ(Count(log, "[R526 Exit Sleep] AHD RX wakeup skip"), 2);
    EXPECT_EQ(Count(log, "stop App PowerOnWait. exit sleep:1"), 2);
    EXPECT_EQ(Count(log, "stop App PowerOnWait. command:0"), 1);
    int suspends = 0;
    // The journal shows each suspend as one write of "mem", which confirms the count independently
    // of the program's own counter.
    for (const std::string& l : s->Board().Journal()) suspends += l.find("sh echo mem > /sys/power/state") != std::string::npos;
    EXPECT_EQ(suspends, 3);
    // The wake-up timer is written in milliseconds: 1800 s become 1800000.
    EXPECT_EQ(s->Board().Read("/sys/power/sunxi_debug/time_to_wakeup_ms"), "1800000\n");
    EXPECT_TRUE(s->ArmedTimers().empty());
}

// The unit first records through driving into parking with a recorder peer, because the fast
// restart needs a parking copy of the recorder's record, and only a real parking start provides
// one here.
TEST_F(Sleep, AShockWakesTheBoardAndParkingRecordingRestartsAtOnceFromItsCopy) {
    auto s = Parked();
    s->Board().Write("/run/dc_in", "1");
    bbtest::RecorderPeer peer(*s);
    AppRecordSettingLoad(1);
    s->Post(APP_MSG_ID_UI_DRIVE_START, 0);
    ASSERT_FALSE(peer.Run());
    s->Post(APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY);
    ASSERT_FALSE(peer.Run());
    ASSERT_EQ(s->Info().recordMode, 1);
    peer.TakeCommands();
    s->TakeLog();

    s->Board().Write("/run/wakeup", "seconds=700 shock=1\n");
    AppExitCommand exit{};
    AppPowerOnWait(&exit);
    // Command 0 means that the unit goes on and does not power off. The sleep state stays 1, since
    // a shock wakes the board without ending the parking sleep cycle.
    EXPECT_EQ(exit.command, 0);
    EXPECT_EQ(AppGetSleepState(), 1);
    EXPECT_EQ(AppGetSleepType(), 3) << "the restart records the shock";
    // This also empties the message queue, so what is taken after the resume was sent by the
    // resume itself.
    EXPECT_EQ(ExitSleepSent(*s), 1);

    // The shell's resume: the parking copy goes to the recorder at once.
    DeviceDrvFastWakeup();
    EXPECT_EQ(AppGetFastWakeup(), 1);
    std::vector<IPCMessage> sent = s->TakeIpc();
    auto start = std::find_if(sent.begin(), sent.end(),
                              [](const IPCMessage& m) { return m.id == IPC_MSG_ID_CAMWRITER_ENCODING_START; });
    ASSERT_NE(start, sent.end());
    CAMWRITER_INFO restored{};
    // The payload is a plain byte buffer, so it is copied into a record of its own before a field
    // is read.
    memcpy(&restored, start->data, sizeof restored);
    // Mode 1 shows that the parking copy was sent and not the driving one.
    EXPECT_EQ(restored.recordMode, 1);
    EXPECT_EQ(Count(s->TakeLog(), "[Wakeup] Fast Wakeup Record start"), 1);
    // The flag is global and would otherwise stay set for the tests that follow.
    AppSetFastWakeup(0);
}

// A supply lost during the sleep gives command 4, the same as a lost supply in the running event
// loop. A supply that is merely too low gives command 8, the low-voltage one, and leaves a boot
// log record.
TEST_F(Sleep, TheSupplyEndsTheSleepWithAPowerOff) {
    struct Row {
        double volts;        // before the sleep
        const char* wake;
        int command;
        int bootLogPushes;   // record 10, OFF-LOW VOLT
    } rows[] = {
        {12.95, "seconds=1800 voltage=0", 4, 0},
        {11.55, "seconds=1800", 8, 1},  // 11.2 V after the corrections, under the 11.9 V cut-off
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.wake);
        // Both rows end in a power-off, so each gets its own parked unit at its own voltage.
        auto s = Parked(r.volts);
        // Drops the driver calls of the start, so that only boot log records written during the
        // sleep are counted.
        s->TakeDriverCalls();
        s->Board().Write("/run/wakeup", std::string(r.wake) + "\n");
        AppExitCommand exit{};
        AppPowerOnWait(&exit);
        EXPECT_EQ(exit.command, r.command);
        const std::vector<std::string> calls = s->TakeDriverCalls();
        EXPECT_EQ(Count(calls, "Log Driver.BootLogPush(1,10,0)"), r.bootLogPushes);
    }
}

// The unit is parked normally first, and the ignition or the supply changes just before the sleep,
// without waiting for the battery driver to notice. AppExitSleep must still give the real cause: 2
// for the ignition, 5 for the supply.
TEST_F(Sleep, ASuspendIsRefusedWhileTheIgnitionIsOnOrTheSupplyIsLost) {
    struct Row {
        const char* acc;
        double volts;
        int code;
    } rows[] = {{"0\n", 12.95, 2}, {"1\n", 0.0, 5}};
    for (const Row& r : rows) {
        auto s = Parked();
        s->Board().Write("/sys/devices/platform/soc/gpiokey/acc_raw", r.acc);
        s->Board().Write("/sys/devices/platform/gpadc_iio/gp1data", std::to_string(BoardAdcForVolts(r.volts)) + "\n");
        s->Board().Write("/run/wakeup", "seconds=1800\n");
        // 1 means refused. The wake-up file must be left as it was, since only a suspend uses it
        // up.
        EXPECT_EQ(AppEnterSleep(), 1);
        EXPECT_EQ(s->Board().Read("/run/wakeup"), "seconds=1800\n") << "the board never slept";
        EXPECT_EQ(AppExitSleep(), r.code);
        EXPECT_TRUE(Count(s->TakeLog(), "[R526 Enter Sleep] DC or ACC Error") == 1);
    }
}

// Checks both the last value in each file and the order of the writes. The order matters around
// the suspend: timer and watchdog must be set before "mem" is written, and the watchdog status
// goes back to "wakeup" after it.
TEST_F(Sleep, TheWakeupTimerAndTheFilesWrittenOnTheWay) {
    auto s = Parked();
    // With the wake-up test on, the timer takes these 30 s in place of the usual 1800 s, so 30000
    // is expected in the file.
    AppSetAutoWakeupTest(1, 30);
    s->Board().Write("/run/wakeup", "seconds=40\n");
    // Marks the end of the journal, so that commands run during the start are left out of the
    // comparison.
    const size_t before = s->Board().Journal().size();
    EXPECT_EQ(AppEnterSleep(), 0);
    AppExitSleep();
    EXPECT_EQ(s->Board().Read("/sys/power/sunxi_debug/time_to_wakeup_ms"), "30000\n");
    EXPECT_EQ(s->Board().Read("/sys/power/state"), "mem\n");
    EXPECT_EQ(s->Board().Read("/sys/devices/platform/n5/state"), "sleep\n");
    EXPECT_EQ(s->Board().Read("/sys/devices/platform/pmic-watchdog/status"), "wakeup\n");
    EXPECT_EQ(s->Board().Read("/sys/devices/platform/soc/gpiokey/disable_irq_wake"), "sleep\n");
    EXPECT_EQ(s->Board().Read("/sys/class/axp/axp_reg"), "84AA\n");
    std::vector<std::string> cmds;
    const std::vector<std::string> journal = s->Board().Journal();
    for (size_t i = before; i < journal.size(); ++i) {
        const std::string& l = journal[i];
        // A journal line names a shell command after " sh "; skipping those four characters leaves
        // the command itself. Lines of other kinds do not hold it and are passed over.
        const size_t at = l.find(" sh ");
        if (at != std::string::npos) cmds.push_back(l.substr(at + 4));
    }
    const std::vector<std::string> want = {
        "echo 84AA > /sys/class/axp/axp_reg",
        "echo sleep > /sys/devices/platform/n5/state",
        "echo 0 > /sys/devices/platform/soc/pmu0/pmu_ws",
        "echo 30000 > /sys/power/sunxi_debug/time_to_wakeup_ms",
        "echo 1 > /sys/devices/platform/pmic-watchdog/refresh",
        "echo sleep > /sys/devices/platform/pmic-watchdog/status",
        "echo mem > /sys/power/state",
        "/etc/init.d/S01app restart",
        "echo wakeup > /sys/devices/platform/pmic-watchdog/status",
        "echo sleep > /sys/devices/platform/soc/gpiokey/disable_irq_wake",
    };
    EXPECT_EQ(cmds, want);
    // The watchdog: 20 with the refresh stopped for the suspend, running again after it.
    const std::vector<std::string> calls = s->TakeDriverCalls();
    std::vector<std::string> dog;
    for (const std::string& c : calls) {
        // Searching backwards from position 0 can match only at the start, so this keeps just the
        // calls of the watchdog driver.
        if (c.rfind("Watchdog Driver.", 0) == 0) dog.push_back(c);
    }
    EXPECT_EQ(dog, (std::vector<std::string>{"Watchdog Driver.SetInterval(20)", "Watchdog Driver.RefreshStop()",
                                             "Watchdog Driver.SetInterval(20)", "Watchdog Driver.RefreshStart()"}));
}

TEST_F(Sleep, InterruptCountsComeFromTheFirstLineNamingTheLine) {
    auto s = Parked();
    s->Board().Write("/proc/interrupts",
                     "           CPU0       CPU1\n"
                     " 45:        123        777  sunxi_pio_edge  gsensor\n"
                     " 46:          7          9  sunxi_pio_edge  acc\n"
                     " 47:         99          0  sunxi_pio_edge  acc2\n");
    // Only the first processor's column is read: 123, not 123 + 777.
    EXPECT_EQ(AppGetInterruptCnt("gsensor"), 123);
    // The search must stop at the first match: "acc" is also part of "acc2", whose count would be
    // 99.
    EXPECT_EQ(AppGetInterruptCnt("acc"), 7);
    // An unknown name, a null name and a missing file all give 0; the missing file is the case
    // whose log line is checked.
    EXPECT_EQ(AppGetInterruptCnt("uart"), 0);
    EXPECT_EQ(AppGetInterruptCnt(nullptr), 0);
    BoardUnlink("/proc/interrupts");
    EXPECT_EQ(AppGetInterruptCnt("gsensor"), 0);
    EXPECT_EQ(Count(s->TakeLog(), "AppGetInterruptCnt. Can't open /proc/interrupts file"), 1);
}

TEST_F(Sleep, TheRestartCopyThatFitsTheIgnition) {
    auto s = Parked();
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        camwriterInfo.recordMode = 0;
        // A marker value. It is cleared in the live record after the copy is saved, so finding 7
        // again proves that it came from the copy.
        camwriterInfo.returnMute = 7;
    }
    AppSaveWakeupRecordInfo(0);
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        camwriterInfo.returnMute = 0;
    }
    // Here 0 means ignition off, the opposite of the raw line. That asks for a parking copy, and
    // only the driving one was saved, so the restore returns 0.
    batteryDrv->SetACC(0);
    EXPECT_EQ(AppRestoreWakeupRecordInfo(), 0) << "no parking copy";
    batteryDrv->SetACC(1);
    EXPECT_EQ(AppRestoreWakeupRecordInfo(), 1);
    EXPECT_EQ(s->RecordInfo().returnMute, 7);
}

// The steps build on each other, because each starts from the voltage the one before left, so
// their order must be kept. Voltages go in steps of 0.02 V between 0.86 V and 0.92 V: down from 70
// degrees, up at 69. Event status 1 blocks a step while 2 does not. The result is 0 only for a
// skipped step; reaching either end still gives 1.
TEST_F(Sleep, TheCoreVoltageFollowsTheTemperatureWhileRecording) {
    auto s = Parked();
    auto set = [&](int record, int event, int degrees) {
        // The lock is released when the lambda returns, before AppCoreVoltageStep is called.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->recordStatus = record;
        AppGetInfo()->eventStatus = event;
        s->SetTemperature(degrees);
    };
    struct Step {
        int record, event, degrees;
        int result, stepAfter;
        const char* log;
        const char* word;  // written to the regulator, or null
    } steps[] = {
        {1, 0, 45, 1, 92, "[SYS VOLTAGE] UP done", nullptr},
        {1, 0, 70, 1, 90, "[SYS VOLTAGE] DOWN 0.92V => 0.90V", "84A8"},
        {1, 1, 80, 0, 90, "[SYS VOLTAGE] record status is event. skip", nullptr},
        {0, 0, 80, 0, 90, "[SYS VOLTAGE] record status is stopped. skip", nullptr},
        {1, 2, 80, 1, 88, "[SYS VOLTAGE] DOWN 0.90V => 0.88V", "84A6"},
        {1, 0, 75, 1, 86, "[SYS VOLTAGE] DOWN 0.88V => 0.86V", "84A4"},
        {1, 0, 99, 1, 86, "[SYS VOLTAGE] DOWN done", nullptr},
        {1, 0, 69, 1, 88, "[SYS VOLTAGE] UP 0.86V => 0.88V", "84A6"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.log);
        set(st.record, st.event, st.degrees);
        // Puts a mark into the register file first, so that a step without a write can be told
        // from one that writes the same word again.
        s->Board().Write("/sys/class/axp/axp_reg", "-\n");
        EXPECT_EQ(AppCoreVoltageStep(), st.result);
        EXPECT_EQ(AppGetCoreVoltageStep(), st.stepAfter);
        EXPECT_EQ(Count(s->TakeLog(), st.log), 1);
        EXPECT_EQ(s->Board().Read("/sys/class/axp/axp_reg"), st.word != nullptr ? std::string(st.word) + "\n" : "-\n");
    }
    // 87 lies between two steps, so the request is answered with an error line.
    AppSetCoreVoltage(87);
    EXPECT_EQ(Count(s->TakeLog(), "[SYS VOLTAGE] target voltage error:87/86"), 1);
}

}  // namespace
