#include "bbgpio.h"

#include <gtest/gtest.h>

#include "TestBoard.h"

TEST(BbGpio, LinesAreBoardRootFilesAndDrivenLinesAreJournaled) {
    bbtest::TestBoard board;
    EXPECT_EQ(bbGpioInit(77), nullptr);  // no such line
    BbGpio* g = bbGpioInit(195);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(bbGpioDirection(g, 1, 1), 1);
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/direction"), "out\n");
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "1\n");
    EXPECT_EQ(bbGpioGetValue(g), 1);
    board.Write("/sys/class/gpio/gpio195/value", "0");  // as boardctl gpio does
    EXPECT_EQ(bbGpioGetValue(g), 0);
    board.Write("/sys/class/gpio/gpio195/value", "7");
    EXPECT_EQ(bbGpioGetValue(g), 1);
    bool journaled = false;
    for (const auto& line : board.Journal()) journaled |= line.find(" gpio 195 1") != std::string::npos;
    EXPECT_TRUE(journaled);
    EXPECT_EQ(bbGpioSetValue(nullptr, 1), -1);
    bbGpioDeinit(g);
    BbAdc* adc = bbAdcInit(1);
    EXPECT_NE(adc, nullptr);
    bbAdcDeinit(adc);
}
