/*
 * Checks the watchdog driver through the attribute writes it leaves in the board's journal and the
 * lines it logs. The journal is not cleared within a test, so expected counts are running totals.
 * Two tests pass false to the constructor and drive the passes by hand, which makes the counts
 * exact; the last lets the driver's own thread run and can only wait for a minimum.
 */
#include "CWatchdog.h"

#include <chrono>

#include "DriverFixture.h"

namespace {

constexpr const char* kRefresh = "attr /sys/devices/platform/pmic-watchdog/refresh 1";
constexpr const char* kInterval20 = "attr /sys/devices/platform/pmic-watchdog/interval 20";

class Watchdog : public DriverFixture {};

TEST_F(Watchdog, RefreshesEveryPassUntilStoppedAndDisablingDoesNotStopIt) {
    CWatchdog w(11, "Watchdog Driver", false);
    w.ThreadStart();
    EXPECT_EQ(Journaled(kInterval20), 1);
    EXPECT_EQ(Journaled(kRefresh), 1);
    w.Disable();
    for (int i = 0; i < 3; ++i) w.Cycle();
    // One refresh came from ThreadStart and three from the passes after Disable, which makes four.
    EXPECT_EQ(Journaled(kRefresh), 4) << "a disabled driver still feeds the watchdog";

    w.RefreshStop();
    EXPECT_TRUE(Logged("[EXTERNAL WATCHDOG REFRESH STOP]"));
    for (int i = 0; i < 3; ++i) w.Cycle();
    EXPECT_EQ(Journaled(kRefresh), 4);
    EXPECT_EQ(CountLogged("Watchdog Stopped\n"), 3);

    // The interval write brings one refresh and leaves the refresh stopped.
    w.SetInterval(10);
    EXPECT_EQ(Journaled("attr /sys/devices/platform/pmic-watchdog/interval 10"), 1);
    EXPECT_TRUE(Logged("[EXTERNAL WATCHDOG REFRESH START(10)]"));
    EXPECT_EQ(Journaled(kRefresh), 5);
    w.Cycle();
    EXPECT_EQ(Journaled(kRefresh), 5);

    // RefreshStart and the pass after it add one refresh between them, taking the total from 5 to
    // 6.
    w.RefreshStart();
    w.Cycle();
    EXPECT_EQ(Journaled(kRefresh), 6);

    w.ForceExternal();
    w.DisableExternal();
    EXPECT_EQ(board.Read("/sys/devices/platform/pmic-watchdog/force"), "2000");
    EXPECT_EQ(board.Read("/sys/devices/platform/pmic-watchdog/enable"), "0");
}

TEST_F(Watchdog, AMissingFileIsSkipped) {
    BoardUnlink("/sys/devices/platform/pmic-watchdog/interval");
    CWatchdog w(11, "Watchdog Driver", false);
    w.SetInterval(20);
    // The brackets are empty although 20 was asked for, unlike the 10 logged when the file exists.
    // The refresh is still written.
    EXPECT_TRUE(Logged("[EXTERNAL WATCHDOG REFRESH START()]"));
    EXPECT_NE(board.Read("/sys/devices/platform/pmic-watchdog/refresh"), "");
    struct stat st {};
    EXPECT_NE(BoardStat("/sys/devices/platform/pmic-watchdog/interval", &st), 0) << "nothing is created";
}

TEST_F(Watchdog, TheThreadStartsWithTheIntervalAndARefresh) {
    CWatchdog w(11, "Watchdog Driver");
    // The first refresh belongs to the start, so a second one proves that the thread has made a
    // pass. The interval must still have been written just once.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Journaled(kRefresh) >= 2; }, std::chrono::seconds(3)));
    EXPECT_EQ(Journaled(kInterval20), 1);
    EXPECT_TRUE(Logged("start Thread"));
    w.Destroy();
}

}  // namespace
