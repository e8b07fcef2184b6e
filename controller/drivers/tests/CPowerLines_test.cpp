/*
 * Checks the drivers that switch power lines by reading back the GPIO files of a board root after
 * each call. The files show the level of a line, the journal shows how often it was written, and
 * the log shows which branch ran. Each test creates its drivers after preparing the files, because
 * the lines are set up in the constructors. The last test covers a gear driver that has no line
 * and no thread, only its enabled state.
 */
#include <chrono>

#include "CGear.h"
#include "CPowerCtrl.h"
#include "CWifi.h"
#include "DriverFixture.h"

namespace {

class PowerLines : public DriverFixture {};

TEST_F(PowerLines, ThePowerHoldLineIsHighFromCreationUntilTurnOff) {
    CPowerCtrl p(18, "PowerCtrl Driver");
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio363/direction"), "out\n");
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio363/value"), "1\n");
    p.TurnOff();
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio363/value"), "0\n");
    EXPECT_TRUE(Logged(" Turn Off "));
    p.TurnOn();
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio363/value"), "1\n");

    // Without the line the banners are all that happens.
    BoardUnlink("/sys/class/gpio/gpio363/value");
    BoardUnlink("/sys/class/gpio/gpio363/direction");
    BoardRmdir("/sys/class/gpio/gpio363");
    CPowerCtrl none(18, "PowerCtrl Driver");
    // The first driver has already left entries for this line, so the check is that the number
    // does not grow.
    const int before = Journaled("gpio 363");
    none.TurnOff();
    EXPECT_EQ(Journaled("gpio 363"), before);
    EXPECT_EQ(CountLogged(" Turn Off "), 2);
}

TEST_F(PowerLines, WifiPowerSwitchesTheLineOnceAndTheFlagOnlyTheState) {
    CWifi w(17, "Wifi Driver");
    EXPECT_EQ(w.GetPower(), 1);
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "1\n");
    // The file holds 1 before and after, so only the journal can show that a second switch-on
    // writes nothing.
    const int switched = Journaled("gpio 195 1");
    w.SetPower(1);
    EXPECT_EQ(Journaled("gpio 195 1"), switched);
    EXPECT_TRUE(Logged(">>>>> WIFI POWER is already ON <<<<<"));

    w.SetPower(0);
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "0\n");
    w.SetPowerFlag(1);
    EXPECT_EQ(w.GetPower(), 1);
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "0\n") << "the flag leaves the line";
    EXPECT_TRUE(Logged("<<<<< [fake] WIFI POWER ON >>>>>"));
    w.SetPowerFlag(1);
    EXPECT_TRUE(Logged(">>>>> [fake] wifi already power on <<<<<"));

    EXPECT_EQ(w.Enable(), 0) << "no thread runs";
    EXPECT_TRUE(Logged("thread enable error - already destroy"));
}

TEST_F(PowerLines, WifiWithoutItsLineLogsAndKeepsItsState) {
    BoardUnlink("/sys/class/gpio/gpio195/value");
    BoardUnlink("/sys/class/gpio/gpio195/direction");
    // The two files have to go first, as a directory can be removed only when it is empty.
    BoardRmdir("/sys/class/gpio/gpio195");
    CWifi w(17, "Wifi Driver");
    EXPECT_TRUE(Logged("<<<<< WIFI POWER bbGpioInit(195) returns NULL! >>>>>"));
    EXPECT_EQ(w.GetPower(), 0);
}

TEST_F(PowerLines, TheOverCurrentMonitorSwitchesTheWifiOff) {
    CWifi w(17, "Wifi Driver");
    // The over-current input must rest at 1 before the monitor starts, since 0 is the level that
    // reports the fault.
    board.Write("/sys/class/gpio/gpio0/value", "1\n");
    ASSERT_EQ(w.StartOverCurrentMonitor(10), 1);
    w.Enable();
    board.Write("/sys/class/gpio/gpio0/value", "0\n");
    ASSERT_TRUE(bbtest::WaitFor([&] { return w.GetPower() == 0; }, std::chrono::seconds(3)));
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "0\n");
    EXPECT_TRUE(Logged("[EVENT] WIFI Over Current"));
}

TEST_F(PowerLines, TheGearSkeletonSwitchesWithoutAThread) {
    CGear g(21, "Gear Driver");
    EXPECT_EQ(g.Enable(), 1);
    EXPECT_EQ(g.IsEnable(), 1);
    EXPECT_EQ(g.IsReverse(), 0);
    g.Destroy();
    // Enabling works only until Destroy(); after that it is refused.
    EXPECT_EQ(g.Enable(), 0);
    EXPECT_EQ(g.Wait(50), 0);
}

}  // namespace
