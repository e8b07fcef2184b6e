// The clock driver against the S35390A model on the host's I2C bus, with
// the board root's clock as the system clock.
#include <cstdlib>
#include <ctime>
#include <vector>

#include "BoardClock.h"
#include "BoardI2cChips.h"
#include "CRtc.h"
#include "DriverFixture.h"

namespace {

// The bus path serves two lookups: SetUp finds the chip model on it, and one test overwrites the
// file of that name on the board to take the chip away.
constexpr const char* kBus = "/dev/i2c-2";

// Every test gets the chip in the same powered state and builds its own CRtc afterwards, because
// the CRtc constructor already reads the chip and sets the board clock.
class Rtc : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        // With the zone fixed to UTC, local-time conversions give the same result as timegm() in
        // Utc(), whatever zone the host uses. The tzset() call makes the C library take up the new
        // value.
        setenv("TZ", "UTC", 1);
        tzset();
        // The cast gives null for a missing chip as well as for one of another type. The assertion
        // then ends SetUp before the pointer is used.
        chip = dynamic_cast<I2cChipS35390a*>(BoardI2cFindChip(kBus, 0x30));
        ASSERT_NE(chip, nullptr);
        chip->PowerOn();
        chip->SetAnswering(true);
    }
    // Takes the year and month as people write them and shifts them to the offsets of struct tm:
    // Utc(2025, 1, 1) stores tm_year 125 and tm_mon 0. timegm() reads the fields as UTC.
    static time_t Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        struct tm tm {};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        return timegm(&tm);
    }
    I2cChipS35390a* chip = nullptr;
};

}  // namespace

TEST_F(Rtc, AChipThatKeptItsTimeSetsTheBoardClockFromIt) {
    chip->SetTime(Utc(2031, 5, 17, 23, 59, 30));
    CRtc rtc(10, "RTC Driver");
    EXPECT_EQ(rtc.GetRtcType(), 4);
    EXPECT_EQ(rtc.GetResetStatus(), 0);
    EXPECT_EQ(Journaled("clock set"), 1);
    // Both clocks keep running between SetTime and this check, hence the two seconds of tolerance.
    EXPECT_NEAR(static_cast<double>(BoardWallTime()), static_cast<double>(Utc(2031, 5, 17, 23, 59, 30)), 2.0);
    EXPECT_TRUE(chip->LastTimeWrite().empty()) << "a good chip is only read";
    struct tm tm {};
    ASSERT_EQ(rtc.GetRTCTime(&tm), 1);
    EXPECT_EQ(tm.tm_year, 131);
    EXPECT_EQ(tm.tm_hour, 23) << "the PM bit is no part of the hour";
}

TEST_F(Rtc, AChipThatLostItsTimeIsResetTo2025AndRaisesTheResetFlag) {
    // Mirroring turns the bit order of each BCD byte round: year 0x25 is 00100101 and becomes
    // 10100100, or 0xA4, and 0x01 becomes 0x80.
    const std::vector<uint8_t> reset = {0xA4, 0x80, 0x80, 0x20, 0x00, 0x00, 0x00};  // 25 01 01 04 00 00 00 mirrored
    const struct {
        const char* what;
        int year;      // a chip time of this year, or 0
        bool lost;     // the power-on flag
        const uint8_t* raw;
        bool resets;
    } rows[] = {
        {"2037 is kept", 2037, false, nullptr, false},
        {"2038", 2038, false, nullptr, true},
        {"2024", 2024, false, nullptr, true},
        {"power-on flag with a good year", 2030, true, nullptr, true},
        {"not BCD", 0, false, reinterpret_cast<const uint8_t*>("\x3a\x1f\x45\x09\x2b\x7c\xff"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one chip, so each has to start from the power-on state, or the lost-power
        // flag of one row would spill into the next.
        chip->PowerOn();
        if (row.year != 0) chip->SetTime(Utc(row.year, 6, 1, 12));
        if (row.lost) {
            // The year is set again to a good one after the power loss, so that only the flag can
            // be the cause of the reset.
            chip->LosePower();
            chip->SetTime(Utc(row.year, 6, 1, 12));  // the flag stays up
        }
        if (row.raw != nullptr) chip->SetRawTime(row.raw);
        CRtc rtc(10, "RTC Driver");
        EXPECT_EQ(rtc.GetRtcType(), 4);
        EXPECT_EQ(rtc.GetResetStatus(), row.resets ? 1 : 0);
        if (row.resets) {
            EXPECT_EQ(chip->LastTimeWrite(), reset);
            EXPECT_NEAR(static_cast<double>(BoardWallTime()), static_cast<double>(Utc(2025, 1, 1)), 2.0);
        } else {
            EXPECT_NEAR(static_cast<double>(BoardWallTime()), static_cast<double>(Utc(row.year, 6, 1, 12)), 2.0);
        }
        rtc.ClearResetStatus();
        EXPECT_EQ(rtc.GetResetStatus(), 0);
    }
}

TEST_F(Rtc, TheTwentyFourHourModeIsSetBeforeTheTimeIsRead) {
    chip->LosePower();  // 12-hour mode
    chip->SetTime(Utc(2030, 2, 3));
    // Confirms the starting point: with the bit already set, the check after the constructor would
    // prove nothing.
    ASSERT_EQ(chip->Reg(0) & 0x40, 0);
    CRtc rtc(10, "RTC Driver");
    EXPECT_EQ(chip->Reg(0) & 0x40, 0x40);
    EXPECT_TRUE(Logged("S35390A 24 hour mode set:41\n"));
}

TEST_F(Rtc, WithoutAChipTheBoardClockIsSetAndNothingIsWritten) {
    // The bus file has to change before the driver is built, as the constructor looks for the chip
    // and settles the type reported from then on.
    board.Write(kBus, "# no clock chip\n");
    CRtc rtc(10, "RTC Driver");
    EXPECT_EQ(rtc.GetRtcType(), 0);
    EXPECT_EQ(rtc.GetResetStatus(), 1);
    EXPECT_EQ(Journaled("clock set"), 0) << "the board keeps the clock it started with";
    struct tm tm {};
    // A marker value: if the failed read wrote to the structure, 99 would be gone.
    tm.tm_year = 99;
    EXPECT_EQ(rtc.GetRTCTime(&tm), 0);
    EXPECT_EQ(tm.tm_year, 99) << "untouched";
    const time_t t = Utc(2029, 9, 9, 9, 9, 9);
    struct tm want {};
    gmtime_r(&t, &want);
    EXPECT_EQ(rtc.SetSystemRtcTime(&want, 1), 1);
    EXPECT_NEAR(static_cast<double>(BoardWallTime()), static_cast<double>(t), 2.0);
    EXPECT_EQ(rtc.GetTime(&tm), 1);
    EXPECT_EQ(tm.tm_year, 129) << "the system time stands in";
}

TEST_F(Rtc, AChipThatStopsAnsweringFailsItsReadsAndLeavesTheClock) {
    CRtc rtc(10, "RTC Driver");
    // Construction can set the clock itself, so the later checks compare with this count and not
    // with zero.
    const int sets = Journaled("clock set");
    chip->SetAnswering(false);
    struct tm tm {};
    tm.tm_year = 77;
    EXPECT_EQ(rtc.GetRTCTime(&tm), 0);
    EXPECT_EQ(tm.tm_year, 77);
    EXPECT_TRUE(Logged("GetRTCTime - S35390A RTC read fail\n"));
    const time_t t = Utc(2030, 1, 1);
    struct tm want {};
    gmtime_r(&t, &want);
    rtc.SetTime(&want, 1);  // the system clock still follows
    EXPECT_EQ(Journaled("clock set"), sets + 1);
    chip->SetAnswering(true);
    // All digits here are decimal, and 0x99 even mirrors to itself. What rules the time out is its
    // range, since there is no month 99.
    uint8_t garbage[7] = {0x99, 0x99, 0x99, 0x09, 0x99, 0x99, 0x99};
    chip->SetRawTime(garbage);
    EXPECT_EQ(rtc.GetRTCTime(&tm), 0) << "a time that is not valid BCD is a failed read";
    EXPECT_EQ(Journaled("clock set"), sets + 1);
}

TEST_F(Rtc, EverySixthAdjustmentAddsOneSecondAndAClearedResetRestartsTheCount) {
    CRtc rtc(10, "RTC Driver");
    const int sets = Journaled("clock set");
    // Five calls, a clear and five more make ten without reaching a sixth in a row, so the clock
    // stays unset. The next call is the sixth since the clear and sets it.
    for (int i = 0; i < 5; ++i) rtc.TimeAdjust();
    rtc.ClearResetStatus();
    for (int i = 0; i < 5; ++i) rtc.TimeAdjust();
    EXPECT_EQ(Journaled("clock set"), sets);
    const time_t before = BoardWallTime();
    rtc.TimeAdjust();
    EXPECT_EQ(Journaled("clock set"), sets + 1);
    const double gained = static_cast<double>(BoardWallTime() - before);
    EXPECT_GE(gained, 0.0);
    EXPECT_LE(gained, 2.0);
    EXPECT_TRUE(Logged("Add 1Day Adjust."));
    EXPECT_FALSE(chip->LastTimeWrite().empty()) << "the chip follows";
}

TEST_F(Rtc, BcdAndMirrorHelpers) {
    EXPECT_EQ(CRtc::DecToBcd(25), 0x25);
    EXPECT_EQ(CRtc::BcdToDec(0x37), 37);
    EXPECT_EQ(CRtc::ReverseBits(0x25), 0xA4);
    EXPECT_EQ(CRtc::ReverseBits(0x01), 0x80);
    // The bytes run year, month, day, weekday, hour, minute, second. Hour 0x63 is 0x40 for PM plus
    // BCD 0x23, and month 0x12 gives tm_mon 11 because struct tm counts from 0.
    const uint8_t ok[7] = {0x37, 0x12, 0x31, 0x05, 0x63, 0x59, 0x59};  // hour 23 with the PM bit
    struct tm tm {};
    EXPECT_TRUE(CRtc::DecodeTime(ok, &tm, true));
    EXPECT_EQ(tm.tm_hour, 23);
    EXPECT_EQ(tm.tm_mon, 11);
    // Both digits of 0x13 are valid BCD, so this needs the range check on the month and not just
    // the check on digits.
    const uint8_t month13[7] = {0x30, 0x13, 0x01, 0x01, 0x00, 0x00, 0x00};
    EXPECT_FALSE(CRtc::DecodeTime(month13, &tm, true));
}
