/*
 * Drives one GPIO line through its handle and compares three views of it: the files under the
 * board root, the level read back and the journal. Writing the value file directly stands for a
 * change from outside.
 */
#include "bbgpio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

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
    // A nonzero value other than 1 still reads back as 1.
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

// Driving the level a line already has changes nothing on the board, so the
// host's file is not made again, though every drive is journaled; after
// anyone else wrote the line, the same drive writes it again.
TEST(BbGpio, ALevelDrivenAgainLeavesTheFileAndIsJournaled) {
    bbtest::TestBoard board;
    BbGpio* g = bbGpioInit(195);
    ASSERT_NE(g, nullptr);
    const std::string value = board.Path("/sys/class/gpio/gpio195/value");
    // Counts the journal's entries for one level; the checks compare against counts taken before
    // the first drive.
    auto drives = [&](const char* level) {
        int n = 0;
        for (const auto& line : board.Journal()) n += line.find(std::string(" gpio 195 ") + level) != std::string::npos;
        return n;
    };
    // A file replaced by a new one shows another inode number, so an equal number means it was
    // left in place. Zero stands for a failed stat.
    auto inode = [&] {
        struct stat st {};
        return stat(value.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const int ones = drives("1"), zeros = drives("0");
    EXPECT_EQ(bbGpioSetValue(g, 0), 1);
    // Taken after the first drive, which may itself write the file.
    const ino_t first = inode();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(bbGpioSetValue(g, 0), 1);
    EXPECT_EQ(inode(), first) << "not written again";
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "0\n");
    // One drive before the loop and two in it make three entries, though the repeats left the file
    // alone.
    EXPECT_EQ(drives("0"), zeros + 3);
    board.Write("/sys/class/gpio/gpio195/value", "1");
    EXPECT_EQ(bbGpioSetValue(g, 0), 1);
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "0\n") << "driven back after an outside write";
    EXPECT_EQ(bbGpioSetValue(g, 1), 1);
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio195/value"), "1\n");
    // The drive after the outside write is the fourth. That write of 1 adds no entry itself, so
    // the count for 1 grows just by the final drive.
    EXPECT_EQ(drives("0"), zeros + 4);
    EXPECT_EQ(drives("1"), ones + 1);
    bbGpioDeinit(g);
}
