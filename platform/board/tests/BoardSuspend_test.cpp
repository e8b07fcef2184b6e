/*
 * Checks that each BoardSuspendToMem call takes one line off /run/wakeup and applies its key=value
 * words to the clock, the interrupt counts and the sysfs files. The calls in a test build on each
 * other, since each sees the script and files the last one left. With no wake-up left the call
 * ends the process, so that case runs as a death test.
 */
#include "BoardSuspend.h"

#include <gtest/gtest.h>

#include "BoardClock.h"
#include "BoardI2cChip.h"
#include "BoardPower.h"
#include "TestBoard.h"

namespace {

TEST(BoardSuspend, EachSuspendPlaysTheNextScriptedWakeup) {
    bbtest::TestBoard board;
    board.Write("/run/wakeup", "seconds=1800 gint=2 accint=1\nignition=off voltage=11.5 temp=81 bogus=1\n-\n");
    const time_t before = BoardWallTime();
    BoardSuspendToMem();
    EXPECT_GE(BoardWallTime() - before, 1800);
    // The upper bound leaves two seconds for real time passing and for rounding to whole seconds.
    EXPECT_LE(BoardWallTime() - before, 1802);
    const std::string irq = board.Read("/proc/interrupts");
    EXPECT_NE(irq.find(" 45:          2  sunxi_pio_edge  gsensor\n"), std::string::npos) << irq;
    EXPECT_NE(irq.find(" 46:          1  sunxi_pio_edge  acc\n"), std::string::npos) << irq;
    EXPECT_EQ(board.Read("/run/wakeup"), "ignition=off voltage=11.5 temp=81 bogus=1\n-\n");

    BoardSuspendToMem();
    // The raw level is inverted: ignition=off reads as 1. The temperature is scaled by a thousand,
    // 81 to 81000.
    EXPECT_EQ(board.Read("/sys/devices/platform/soc/gpiokey/acc_raw"), "1\n");
    EXPECT_EQ(board.Read("/sys/devices/platform/gpadc_iio/gp1data"), "1430\n");
    EXPECT_EQ(board.Read("/sys/devices/virtual/thermal/thermal_zone0/temp"), "81000\n");
    int bogus = 0;
    // Counts matching lines, so a second report of the same word would fail too. The words around
    // it on that line still took effect.
    for (const std::string& l : board.Journal()) bogus += l.find("wake: bogus=1 not understood, ignored") != std::string::npos;
    EXPECT_EQ(bogus, 1);

    // A wake-up with no reason changes nothing.
    const std::string irqBefore = board.Read("/proc/interrupts");
    BoardSuspendToMem();
    EXPECT_EQ(board.Read("/proc/interrupts"), irqBefore);
    EXPECT_EQ(board.Read("/run/wakeup"), "");
}

TEST(BoardSuspendDeathTest, WithNoWakeupLeftTheBoardSleepsOn) {
    bbtest::TestBoard board;
    EXPECT_EXIT(BoardSuspendToMem(), ::testing::ExitedWithCode(kBoardExitSleep), "");
    // Blank lines are no wake-up, unlike the "-" line above, which wakes the board without a
    // reason.
    board.Write("/run/wakeup", "\n\n");
    EXPECT_EXIT(BoardSuspendToMem(), ::testing::ExitedWithCode(kBoardExitSleep), "");
}

}  // namespace
