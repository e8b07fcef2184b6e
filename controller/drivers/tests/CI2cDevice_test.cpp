/*
 * Tests the register access class on a simulated bus holding one DA280 at 0x26. Writes are checked
 * through the chip's recorded register writes, and failures through return values, exact log lines
 * and the number of open descriptors. The fixture puts the chip on the bus and empties its record
 * before each test.
 */
#include "CI2cDevice.h"

#include <dirent.h>
#include <stdlib.h>

#include <string>

#include "BoardI2cChip.h"
#include "DriverFixture.h"

namespace {

constexpr const char* kBus = "/dev/i2c-2";

// The count includes "." and ".." and the descriptor opendir itself uses. That surplus is the same
// in each call, so compare two results and don't rely on one alone.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

class I2cDevice : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        board.Write(kBus, "# address model\n26 DA280\n");
        chip = BoardI2cFindChip(kBus, 0x26);
        ASSERT_NE(chip, nullptr);
        chip->TakeWrites();
    }
    void TearDown() override {
        // Done here rather than in the test, so the log level doesn't leak into later tests even
        // when an assertion ends one early.
        unsetenv("BB_DEBUG_I2C");
        DriverFixture::TearDown();
    }
    BoardI2cChip* chip = nullptr;
};

TEST_F(I2cDevice, RegisterWritesGoOutRegisterFirstAndReadBack) {
    CI2cDevice dev(kBus, 0x26);
    const char data[3] = {0x11, 0x22, 0x33};
    // One transfer fills consecutive registers: the three bytes land in 0x20, 0x21 and 0x22.
    EXPECT_EQ(dev.Write(0x20, data, 3), 0);
    EXPECT_EQ(chip->TakeWrites(), (std::vector<std::pair<int, int>>{{0x20, 0x11}, {0x21, 0x22}, {0x22, 0x33}}));
    char back[3] = {};
    EXPECT_EQ(dev.Read(0x20, back, 3), 0);
    EXPECT_EQ(std::string(back, 3), std::string(data, 3));
    // A raw write carries its own register; a plain read goes on from the chip's pointer.
    const char raw[2] = {0x30, 0x44};
    EXPECT_EQ(dev.Write(raw, 2), 0);
    EXPECT_EQ(chip->Reg(0x30), 0x44);
    char id = 0;
    EXPECT_EQ(dev.Read(0x01, &id, 1), 0);
    EXPECT_EQ(id, 0x13);
    // Starts at 1 so that the expected 0 must come from the read. Reading 0x01 has moved the
    // chip's pointer on to 0x02.
    char next = 1;
    EXPECT_EQ(dev.Read(&next, 1), 0);
    EXPECT_EQ(next, 0x00) << "the register after the identity";
}

TEST_F(I2cDevice, AChipThatDoesNotAnswerFailsEveryCallWithOneLineAndLeavesNothingOpen) {
    CI2cDevice absent(kBus, 0x18);
    const int before = OpenDescriptors();
    char b[4] = {};
    TakeLog();
    EXPECT_EQ(absent.Read(0x00, b, 1), -1);
    EXPECT_EQ(absent.Read(b, 2), -1);
    EXPECT_EQ(absent.Write(0x10, b, 2), -1);
    EXPECT_EQ(absent.Write(b, 2), -1);
    // The log shows the address shifted left by one: 0x18 appears as 30.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"[/dev/i2c-2] Read - 30 read error(-1)\n",
                                                   "[/dev/i2c-2] Read - 30 read error(-1)\n",
                                                   "[/dev/i2c-2] write error(-1)\n", "[/dev/i2c-2] write error(-1)\n"}));
    EXPECT_EQ(OpenDescriptors(), before);

    // A bus that is missing altogether fails at the open and logs a different line from a silent
    // chip.
    CI2cDevice noBus("/dev/i2c-9", 0x26);
    EXPECT_EQ(noBus.Read(0x00, b, 1), -1);
    EXPECT_EQ(noBus.Write(0x00, b, 1), -1);
    EXPECT_TRUE(Logged("[/dev/i2c-9] Read - 4c device can't open"));
    EXPECT_TRUE(Logged("[/dev/i2c-9] Write - 4c device can't open"));
    // The object stays usable: the next call opens the bus again.
    chip->SetAnswering(false);
    CI2cDevice dev(kBus, 0x26);
    EXPECT_EQ(dev.Read(0x01, b, 1), -1);
    chip->SetAnswering(true);
    EXPECT_EQ(dev.Read(0x01, b, 1), 0);
    // Three device objects are alive here and the count is unchanged, so none holds a descriptor
    // between calls.
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(I2cDevice, TransfersAreLoggedFromLevelThree) {
    char b[2] = {0x05, 0x7f};
    {
        CI2cDevice quiet(kBus, 0x26);
        TakeLog();
        quiet.Write(0x40, b, 2);
        quiet.Read(0x40, b, 2);
        EXPECT_TRUE(TakeLog().empty());
    }
    // Set before loud is constructed; quiet has shown that the same transfers log nothing without
    // it.
    setenv("BB_DEBUG_I2C", "3", 1);
    CI2cDevice loud(kBus, 0x26);
    TakeLog();
    loud.Write(0x40, b, 2);
    loud.Read(0x40, b, 2);
    loud.Read(b, 1);
    // The last read has no register of its own, so its line has no addr. It goes on at 0x42, after
    // the two bytes at 0x40, and finds 0.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"4c - Write. length - 2, addr - 40, data(0):5 data(1):7f\n",
                                                   "4c - Read. length - 2, addr - 40, data(0):5 data(1):7f\n",
                                                   "4c - Read. length - 1, data(0):0\n"}));
}

}  // namespace
