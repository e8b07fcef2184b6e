/*
 * Runs real child processes under the program names the controller looks up and checks which of
 * them a teardown ends. The fixture links the names to one test child binary on a board root, so a
 * lookup by name finds a live process. AppDestroy is called with 0 first, which ends the player
 * and the setting update but leaves the recorder and the IPC thread alive, and then with 1, which
 * ends those as well. The second test starts its program through AppRunWlanlink and ends it with
 * DeInit.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppDestroy.h"
#include "AppIpcThread.h"
#include "AppMonitor.h"
#include "AppScenario.h"
#include "AppShared.h"
#include "AppShell.h"
#include "appprocess.h"
#include "setting.h"

namespace {

using std::chrono::seconds;

class Teardown : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bin = s.Board().Path("/mnt/blackbox/bin/");
        for (const char* name : {"camwriter", "wlanlink", "clipview"}) {
            // symlink fails when the name already exists, so an older entry goes first; a missing
            // one does no harm, as the result is not looked at.
            unlink((bin + name).c_str());
            ASSERT_EQ(symlink((bbtest::ProgramDir() + "/mainctl_test_child").c_str(), (bin + name).c_str()), 0);
        }
    }
    std::unique_ptr<bbtest::TestProcess> Child(const char* name) {
        auto p = std::make_unique<bbtest::TestProcess>(
            std::vector<std::string>{s.Board().Path("/mnt/blackbox/bin/") + name}, s.Board().Env());
        // The code under test finds processes by name, so the child must be visible under its name
        // before a test goes on.
        EXPECT_TRUE(bbtest::WaitFor([&] { return AppIsRunning(name) > 0; }, seconds(10))) << name;
        return p;
    }
    static bool Logged(const std::vector<std::string>& log, const std::string& part) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    bbtest::AppScenario s;
};

TEST_F(Teardown, BeforeAPowerDecisionOnlyPlayerAndSettingsEnd) {
    auto player = Child("clipview");
    auto recorder = Child("camwriter");
    AppMonitorCpuUsage();
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->playEnter = 1;
        AppGetInfo()->settingEnter = 1;
    }
    SetSettingUpdate();
    EXPECT_EQ(AppDestroy(0), 1);
    // 128 + 15 = 143, the shell convention for a process ended by SIGTERM.
    EXPECT_EQ(player->Wait(std::chrono::milliseconds(5000)), 128 + SIGTERM);
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(Logged(log, " Player Run. Kill player process. \n"));
    EXPECT_TRUE(Logged(log, "Gui Setting.\n"));
    EXPECT_TRUE(Logged(log, " App Setting Crash. Setting Update Cancel. \n"));
    EXPECT_EQ(IsSettingUpdate(), 0);
    EXPECT_EQ(s.Info().playEnter, 0);
    EXPECT_EQ(s.Info().settingEnter, 0);
    EXPECT_TRUE(AppIpcThreadExists());
    EXPECT_TRUE(recorder->Running());

    // The full teardown stops the threads and the recorder.
    EXPECT_EQ(AppDestroy(1), 1);
    EXPECT_FALSE(AppIpcThreadExists());
    EXPECT_EQ(recorder->Wait(std::chrono::milliseconds(5000)), 128 + SIGTERM);
    EXPECT_TRUE(Logged(s.TakeLog(), "IPC App Destroy\n"));
}

TEST_F(Teardown, WlanlinkStartsOnlyWhenNoneRunsAndDeInitEndsIt) {
    EXPECT_EQ(AppRunWlanlink(), 1);
    EXPECT_TRUE(bbtest::WaitFor([] { return AppIsRunning("wlanlink") > 0; }, seconds(10)));
    const std::vector<std::string> calls = s.TakeDriverCalls();
    EXPECT_EQ(calls, (std::vector<std::string>{"Wifi Driver.SetPower(0)", "Led Driver.SetWifiStatus(0)"}));
    const int pid = AppIsRunning("wlanlink");
    EXPECT_EQ(AppRunWlanlink(), 0);
    // An unchanged pid shows that the second call neither started nor replaced the process; the
    // journal count below confirms one start command.
    EXPECT_EQ(AppIsRunning("wlanlink"), pid);
    const std::vector<std::string> journal = s.Board().Journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.find("sh /mnt/blackbox/bin/wlanlink &") != std::string::npos; }),
              1);
    DeInit();
    EXPECT_TRUE(bbtest::WaitFor([] { return AppIsRunning("wlanlink") < 0; }, seconds(5)));
}

}  // namespace
