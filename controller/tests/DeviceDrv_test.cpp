/*
 * Checks the driver manager through the calls it makes on its drivers. The drivers run on a
 * simulated board with call recording on, and the tests compare the recorded
 * "Name.Operation(arguments)" strings, mostly in exact order. Reading the record empties it, so a
 * test drains it before the action it examines. Power-off and reboot end the process, so they run
 * in a forked child, and the parent then reads the journal and files that the child left on the
 * board.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "AppShared.h"
#include "AppShell.h"
#include "BoardPower.h"
#include "DeviceDrv.h"
#include "DrvCall.h"
#include "TestBoard.h"
#include "setting.h"

namespace {

class DriverManager : public ::testing::Test {
protected:
    // Recording is switched on before DeviceDrvInit, or the calls made while the drivers are
    // created would be lost. TearDown goes the other way and ends the drivers before it stops
    // recording.
    void SetUp() override {
        SettingTestReset();
        AppSetModelName();
        DrvCallRecordEnable(true);
        DeviceDrvInit();
    }
    void TearDown() override {
        DeviceDrvDeinitAll();
        DrvCallRecordEnable(false);
    }
    // The calls since the last look, those of the named operations only.
    static std::vector<std::string> Calls(const std::vector<std::string>& ops = {}) {
        // The operation is the text between the first '.' and the first '('. In "Led
        // Driver.SetStatusMode(3)" the dot is at 10 and the bracket at 24, so 13 characters from
        // 11 give SetStatusMode. Calls that do not match the filter are taken off the record too,
        // and a later look will not find them.
        std::vector<std::string> out;
        for (const std::string& c : DrvCallTake()) {
            const size_t dot = c.find('.');
            const std::string op = c.substr(dot + 1, c.find('(') - dot - 1);
            if (ops.empty() || std::find(ops.begin(), ops.end(), op) != ops.end()) out.push_back(c);
        }
        return out;
    }
    // A death test forks: a driver thread holding a lock then (stdout's, its
    // own) would leave the child stuck on it. Neither power path needs them.
    static void EndDriverThreads() { DeviceDrvDeinitAll(); }
    // As a member it is built before SetUp and destroyed after TearDown, so the board outlives the
    // drivers that use it.
    bbtest::TestBoard board;
};

TEST_F(DriverManager, CreatesEveryDriverInItsOrderWithItsIdAndName) {
    // This is the order of creation, not of ids. The Log and UserData drivers start disabled, and
    // the LED status is set once the drivers exist.
    const std::vector<std::string> want = {
        "RTC Driver.Enable()",    "Battery Driver.Enable()",  "Gsensor Driver.Enable()",  "Temp Driver.Enable()",
        "Log Driver.Disable()",   "GPS Driver.Enable()",      "Key Driver.Enable()",      "Led Driver.Enable()",
        "SDcard Driver.Enable()", "Watchdog Driver.Enable()", "Lcd Driver.Enable()",      "Speaker Driver.Enable()",
        "Mic Driver.Enable()",    "Audio Driver.Enable()",    "RearCam Driver.Enable()",  "UserData Driver.Disable()",
        "Wifi Driver.Enable()",   "Led Driver.SetStatusMode(3)",
    };
    EXPECT_EQ(Calls({"Enable", "Disable", "SetStatusMode"}), want);

    struct Slot {
        int id;
        const char* name;
    };
    const Slot slots[] = {{0, "Audio Driver"},   {1, "Battery Driver"},  {2, "Gsensor Driver"},  {3, "GPS Driver"},
                          {4, "Key Driver"},     {5, "Led Driver"},      {7, "SDcard Driver"},   {8, "Temp Driver"},
                          {10, "RTC Driver"},    {11, "Watchdog Driver"}, {12, "Lcd Driver"},     {13, "Speaker Driver"},
                          {14, "Mic Driver"},    {15, "RearCam Driver"}, {17, "Wifi Driver"},    {19, "UserData Driver"},
                          {20, "Log Driver"}};
    for (const Slot& s : slots) {
        CDriverBase* d = DeviceDrvGet(s.id);
        ASSERT_NE(d, nullptr) << s.id;
        EXPECT_EQ(d->GetID(), s.id);
        EXPECT_STREQ(d->GetName(), s.name);
    }
    // Covers gaps inside the table as well as indexes below and above it; each gives null.
    for (int empty : {-1, 6, 9, 16, 18, 21, 100}) EXPECT_EQ(DeviceDrvGet(empty), nullptr) << empty;
    EXPECT_EQ(keyDrv->GetKeyCount(), 3);
    EXPECT_EQ(keyDrv->GetKey(1).keyValue, 8);
    EXPECT_EQ(keyDrv->GetKey(1).keyGpio, 199);
    EXPECT_EQ(keyDrv->GetKey(2).keyGpio2, -1);
    EXPECT_EQ(keyDrv->GetKey(3).keyValue, 0);
}

TEST_F(DriverManager, RecordModeSwitchesTheDriversForDriveAndPark) {
    struct Case {
        int park, drive, eventEnable, rearInPark;
        std::vector<std::string> calls;
    };
    // The g-sensor follows the event flag: 1 enables it, 0 disables it. In drive the rear camera
    // runs even with rearInPark 0, while in park it follows that setting. Its power comes on
    // before Enable and goes off after Disable. Only the drive case powers the GPS.
    const std::vector<Case> cases = {
        {0, 1, 1, 0,
         {"Temp Driver.Enable()", "Gsensor Driver.SetRecordMode(0)", "Gsensor Driver.Enable()",
          "Led Driver.SetStatusMode(5)", "Led Driver.SetRecordMode(0)", "Battery Driver.SetRecordMode(0)",
          "Battery Driver.Enable()", "RearCam Driver.SetPower(1)", "RearCam Driver.Enable()", "GPS Driver.SetPower(1)"}},
        {1, 0, 0, 0,
         {"Temp Driver.Enable()", "Gsensor Driver.SetRecordMode(1)", "Gsensor Driver.Disable()",
          "Led Driver.SetStatusMode(6)", "Led Driver.SetRecordMode(1)", "Battery Driver.SetRecordMode(1)",
          "Battery Driver.Enable()", "RearCam Driver.Disable()", "RearCam Driver.SetPower(0)"}},
        {1, 0, 1, 1,
         {"Temp Driver.Enable()", "Gsensor Driver.SetRecordMode(1)", "Gsensor Driver.Enable()",
          "Led Driver.SetStatusMode(6)", "Led Driver.SetRecordMode(1)", "Battery Driver.SetRecordMode(1)",
          "Battery Driver.Enable()", "RearCam Driver.SetPower(1)", "RearCam Driver.Enable()"}},
    };
    for (const Case& c : cases) {
        {
            // The record info is shared with other threads. The inner block releases the lock
            // before the drivers are switched.
            std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
            camwriterInfo.sdRatio[0].evtEnable = static_cast<uint8_t>(c.eventEnable);
        }
        setParkRearCameraUseValue(c.rearInPark);
        SetSecurityLedValue(c.park, 2);
        // Discards the calls recorded up to here, so only those of the mode change are compared.
        Calls();
        DeviceDrvRecordModeSet(c.park, c.drive);
        std::vector<std::string> got = Calls();
        // The security LED call must be present, but its position is left open: it is removed and
        // the rest is compared in strict order.
        const std::string security = "Led Driver.SetSecurityMode(2)";
        auto it = std::find(got.begin(), got.end(), security);
        ASSERT_NE(it, got.end()) << "park " << c.park;
        got.erase(it);
        EXPECT_EQ(got, c.calls) << "park " << c.park << " event " << c.eventEnable << " rear " << c.rearInPark;
    }
}

TEST_F(DriverManager, PowerControlIsMadeOnFirstUseAndKept) {
    // The cast makes the reference yield its plain pointer for the comparison, which is null until
    // a power function is used.
    EXPECT_EQ(static_cast<CPowerCtrl*>(powerCtrlDrv), nullptr);
    DeviceDrvPowerReady();
    CPowerCtrl* first = powerCtrlDrv;
    ASSERT_NE(first, nullptr);
    DeviceDrvPowerOn();
    EXPECT_EQ(static_cast<CPowerCtrl*>(powerCtrlDrv), first);
    EXPECT_EQ(first->GetID(), 18);
    // Power control reports id 18 but is not in the manager's table, so a lookup by that id finds
    // nothing.
    EXPECT_EQ(DeviceDrvGet(18), nullptr);
    EXPECT_EQ(Calls({"Ready", "TurnOn"}),
              (std::vector<std::string>{"PowerCtrl Driver.Ready()", "PowerCtrl Driver.TurnOn()"}));
}

TEST_F(DriverManager, ReleasingThePowerHoldLineEndsTheHostBoardUnlessTheSupplyHoldsIt) {
    // The card driver's thread may journal its first check meanwhile.
    auto journaled = [&](const std::string& end) {
        for (const std::string& l : board.Journal()) {
            // Only the end of a line is compared, so whatever the journal puts in front of the
            // message does not matter.
            if (l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0) return true;
        }
        return false;
    };
    EndDriverThreads();
    EXPECT_EXIT(DeviceDrvPowerOff(), ::testing::ExitedWithCode(kBoardExitPowerOff), "");
    EXPECT_TRUE(journaled(" power off"));
    // With DC in present the call returns instead of ending the process, so it can run directly in
    // the test.
    board.Write("/run/dc_in", "1");
    DeviceDrvPowerOff();
    EXPECT_TRUE(journaled(" power off: held by DC in"));
}

TEST_F(DriverManager, RebootDisarmsThePmicWatchdogAndEndsTheHostBoard) {
    EndDriverThreads();
    EXPECT_EXIT(DeviceDrvSystemReboot(), ::testing::ExitedWithCode(kBoardExitReboot), "");
    EXPECT_EQ(board.Read("/sys/devices/platform/pmic-watchdog/enable"), "0");
    std::string all;
    // Joining the lines into one text lets the offsets below stand for the order of events.
    for (const std::string& l : board.Journal()) all += l + "\n";
    const size_t attr = all.find("attr /sys/devices/platform/pmic-watchdog/enable 0");
    const size_t reboot = all.find("sh reboot -nf");
    // The leading space and the line end keep this from matching "sh reboot -nf".
    const size_t end = all.find(" reboot\n");
    ASSERT_NE(attr, std::string::npos);
    ASSERT_NE(reboot, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The watchdog must be disarmed before the reboot command is issued, and the board's end comes
    // last.
    EXPECT_LT(attr, reboot);
    EXPECT_LT(reboot, end);
}

TEST_F(DriverManager, WatchdogCommands) {
    Calls();
    DeviceDrvWatchdogPowerOffSet();
    DeviceDrvWatchdogPowerOffSetTime(10);
    DeviceDrvWatchdogPowerOffCancel(1);
    DeviceDrvWatchdogPowerOffCancel(0);
    DeviceDrvWatchdogOff();
    // Two calls for each of the first four commands and one for the last. Setting a power-off
    // stops the refresh after setting the interval, 20 by default or the 10 passed in. Cancel
    // restores 20 both times and restarts the refresh only for argument 1.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "Watchdog Driver.SetInterval(20)", "Watchdog Driver.RefreshStop()",
                           "Watchdog Driver.SetInterval(10)", "Watchdog Driver.RefreshStop()",
                           "Watchdog Driver.SetInterval(20)", "Watchdog Driver.RefreshStart()",
                           "Watchdog Driver.SetInterval(20)", "Watchdog Driver.RefreshStop()",
                           "Watchdog Driver.RefreshStop()"}));
    EXPECT_EQ(DeviceDrvWatchdogRunExt(), 1);
    EXPECT_EQ(board.Read("/sys/devices/platform/pmic-watchdog/force"), "2000");
}

TEST_F(DriverManager, DisableAllAndTheUpgradeTeardown) {
    Calls();
    DeviceDrvDisableAll();
    const std::vector<std::string> calls = Calls({"Mute", "LcdOff", "Stop", "Disable"});
    ASSERT_GE(calls.size(), 3u);
    // Sound, display and g-sensor are stopped first, before the drivers are disabled.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"Speaker Driver.Mute()", "Lcd Driver.LcdOff()", "Gsensor Driver.Stop()"}));
    EXPECT_EQ(calls.size(), 3u + 17u);  // every driver in the table

    DeviceDrvUpgradeDeinit();
    // Audio, LED, watchdog and LCD outlive the upgrade teardown; the other 13 of the 17 are
    // deleted.
    for (int kept : {0, 5, 11, 12}) EXPECT_NE(DeviceDrvGet(kept), nullptr) << kept;
    for (int gone : {1, 2, 3, 4, 7, 8, 10, 13, 14, 15, 17, 19, 20}) EXPECT_EQ(DeviceDrvGet(gone), nullptr) << gone;
    // The named references go with the drivers, so no thread reaches a deleted one.
    EXPECT_EQ(static_cast<CBattery*>(batteryDrv), nullptr);
    EXPECT_EQ(static_cast<CSDcard*>(sdcardDrv), nullptr);
    EXPECT_NE(static_cast<CLed*>(ledDrv), nullptr);
    // Queries that depend on deleted drivers must still answer, with 0.
    EXPECT_EQ(DeviceDrvRearCamCount(), 0);
    EXPECT_EQ(DeviceDrvGetACCRaw(), 0);
}

}  // namespace
