#include "BoardI2c.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "BoardChange.h"
#include "BoardI2cChip.h"
#include "BoardInit.h"
#include "BoardPath.h"
#include "TestBoard.h"

namespace {

constexpr const char* kBus = "/dev/i2c-3";

// One register read of the chip at addr, as the i2c-dev interface takes it.
int ReadReg(int addr, uint8_t reg, uint8_t* value) {
    const int fd = BoardI2cOpen(kBus);
    if (fd < 0) return -2;
    i2c_msg msgs[2] = {{static_cast<__u16>(addr), 0, 1, &reg}, {static_cast<__u16>(addr), I2C_M_RD, 1, value}};
    i2c_rdwr_ioctl_data data{msgs, 2};
    const int r = BoardI2cTransfer(fd, &data);
    const int saved = errno;
    BoardI2cClose(fd);
    errno = saved;
    return r;
}

TEST(BoardI2c, TheBusTableDecidesWhichAddressesAnswer) {
    bbtest::TestBoard board;
    EXPECT_EQ(board.Read(kBus), "# address model\n27 DA280S\n") << "the default accelerometer";
    uint8_t v = 0;
    EXPECT_EQ(ReadReg(0x27, 0x01, &v), 2);
    EXPECT_EQ(v, 0x13);
    EXPECT_EQ(ReadReg(0x26, 0x01, &v), -1);
    EXPECT_EQ(errno, ENXIO);

    // An edit of the table takes effect at the next transfer; a chip taken
    // off the bus and put back starts from power-on.
    BoardI2cFindChip(kBus, 0x27)->Write(std::vector<uint8_t>{0x16, 0x07}.data(), 2);
    board.Write(kBus, "0x4c MC3416P  # comment\nzz nonsense\n53 NOSUCHCHIP\n");
    EXPECT_EQ(ReadReg(0x27, 0x01, &v), -1);
    EXPECT_EQ(ReadReg(0x4c, 0x18, &v), 2);
    EXPECT_EQ(v, 0xa0);
    EXPECT_EQ(ReadReg(0x53, 0x00, &v), -1) << "an unknown model is no chip";
    board.Write(kBus, "27 DA280S\n");
    EXPECT_EQ(BoardI2cFindChip(kBus, 0x27)->Reg(0x16), 0);

    // A table changed in place without the count is not looked at until the
    // next counted change: an unchanged bus costs a transfer no system call.
    ASSERT_EQ(ReadReg(0x27, 0x01, &v), 2);
    { std::ofstream(board.Path(kBus)) << "26 DA280\n"; }
    EXPECT_EQ(ReadReg(0x27, 0x01, &v), 2);
    BoardChangeBumpAt(board.Root(), BoardChange::kValues);
    EXPECT_EQ(ReadReg(0x27, 0x01, &v), -1);
    EXPECT_EQ(ReadReg(0x26, 0x01, &v), 2);

    board.Write(kBus, "");
    EXPECT_EQ(ReadReg(0x27, 0x01, &v), -1);
    BoardUnlink(kBus);
    EXPECT_EQ(ReadReg(0x27, 0x01, &v), -2) << "no bus device";
}

TEST(BoardI2c, ASecondChipAtATakenAddressIsRefused) {
    bbtest::TestBoard board;
    board.Write(kBus, "18 BMA253\n18 BMA250E\n");
    uint8_t v = 0;
    EXPECT_EQ(ReadReg(0x18, 0x00, &v), 2);
    EXPECT_EQ(v, 0xfa);
    EXPECT_EQ(ReadReg(0x18, 0x00, &v), 2);
    int refused = 0;
    for (const std::string& l : board.Journal()) refused += l.find("i2c /dev/i2c-3: a second chip at 0x18 refused") != std::string::npos;
    EXPECT_EQ(refused, 1) << "journaled once";
}

TEST(BoardI2c, AShockLatchesOnlyAnArmedChip) {
    bbtest::TestBoard board;
    board.Write(kBus, "26 DA280\n");
    BoardI2cChip* chip = BoardI2cFindChip(kBus, 0x26);
    BoardI2cShockBus(kBus);
    EXPECT_EQ(chip->Reg(0x09), 0);
    uint8_t v = 0;
    EXPECT_EQ(ReadReg(0x26, 0x09, &v), 2);
    EXPECT_EQ(v, 0);
    const uint8_t arm[] = {0x16, 0x07};
    chip->Write(arm, 2);
    BoardI2cShockBus(kBus);
    EXPECT_EQ(ReadReg(0x26, 0x09, &v), 2);
    EXPECT_EQ(v, 4);
}

// The mark boardctl sets reaches a bus that has looked for one already, once;
// the other values boardctl sets do not shock it.
TEST(BoardI2c, AShockMarkSetFromOutsideIsTakenAtTheNextTransferOnce) {
    bbtest::TestBoard board;
    board.Write(kBus, "26 DA280\n");
    BoardI2cChip* chip = BoardI2cFindChip(kBus, 0x26);
    const uint8_t arm[] = {0x16, 0x07};
    chip->Write(arm, 2);
    uint8_t v = 0;
    ASSERT_EQ(ReadReg(0x26, 0x09, &v), 2);
    ASSERT_EQ(v, 0);
    auto shocks = [&] {
        int n = 0;
        for (const std::string& l : board.Journal()) n += l.find("i2c /dev/i2c-3: shock 1.50 g") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(BoardSetValue(board.Root(), BoardI2cShockPath(kBus), "1.5"));
    EXPECT_EQ(ReadReg(0x26, 0x09, &v), 2);
    EXPECT_EQ(v, 4) << "the armed chip latched";
    EXPECT_NE(access(board.Path(BoardI2cShockPath(kBus)).c_str(), F_OK), 0) << "the mark is taken";
    EXPECT_EQ(shocks(), 1);
    ASSERT_TRUE(BoardSetValue(board.Root(), "/sys/class/power_supply/battery/voltage_now", "12000"));
    EXPECT_EQ(ReadReg(0x26, 0x09, &v), 2);
    EXPECT_EQ(shocks(), 1) << "no mark, no shock";
    ASSERT_TRUE(BoardSetValue(board.Root(), BoardI2cShockPath(kBus), "1.5"));
    EXPECT_EQ(ReadReg(0x26, 0x09, &v), 2);
    EXPECT_EQ(shocks(), 2);
}

}  // namespace
