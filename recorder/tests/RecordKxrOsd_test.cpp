// The overlay line: pieces in order, each present only when its input says
// so, and cut to the buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "BoardClock.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "TestBoard.h"

namespace {

// One row gives the inputs of an overlay line and the text expected after the fixed head. The name
// becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct Case {
    const char* name;
    int rear, tempFlag, reason, status, speed, speedUnit;
    const char* line;
};

const char* const kHead = " [ARDENO TALO_FHD V1.03] 2025/01/02 13:30:05 ";

// Voltage 124 is in tenths and prints as 12.4V. Speed appears only with status 4 or 8; status 3
// sets two other bits and shows none. In miles, 100 becomes 62 and is padded to 062.
const Case kCases[] = {
    {"front_no_fix_acc_off", 0, 0, 3, 0, 0, 0, "F 12.4V ACC-OFF "},
    {"rear_with_temperature", 1, 1, 0, 0, 0, 0, "R 41'C 12.4V "},
    {"speed_only_with_a_gps_bit", 0, 0, 0, 4, 100, 0, "F 12.4V 100KM/H "},
    {"other_gps_bit_in_miles", 0, 0, 0, 8, 100, 1, "F 12.4V 062MI/H "},
    {"no_gps_bit_no_speed", 0, 0, 0, 3, 100, 0, "F 12.4V "},
    {"engine_error", 0, 0, 11, 0, 0, 0, "F 12.4V ERROR "},
    {"reset", 0, 0, 12, 0, 0, 0, "F 12.4V RESET "},
    {"unknown_reason", 0, 0, 13, 0, 0, 0, "F 12.4V "},
};

class OsdText : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        struct tm t = {};
        t.tm_year = 125;
        t.tm_mon = 0;
        t.tm_mday = 2;
        t.tm_hour = 13;
        t.tm_min = 30;
        t.tm_sec = 5;
        // timegm reads the fields as UTC, which matches the TZ set above, so the line shows
        // 13:30:05.
        ASSERT_TRUE(BoardSetWallTime(timegm(&t)));
    }
    // The clock was set to the start of the second: the test is done well
    // before the next.
    std::string Line(const Case& c, int size = 128) {
        {
            // The inner block releases the lock before the text is made. The speed unit comes from
            // the live record, the other values from the user data.
            std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
            RecordUserData().temperature = 41;
            RecordUserData().voltage = 124;
            RecordUserData().status = static_cast<uint8_t>(c.status);
            RecordUserData().gpsSpeed = static_cast<uint8_t>(c.speed);
            RecordLive().speedUnit = static_cast<uint8_t>(c.speedUnit);
        }
        char buf[128];
        // size must not exceed the 128 bytes of buf.
        const int n = RECORD_KXR_MakeOsdText(buf, size, c.rear, c.tempFlag, c.reason);
        EXPECT_EQ(n, static_cast<int>(strlen(buf)));
        return buf;
    }
    bbtest::TestBoard board_;
};

TEST_P(OsdText, PiecesFollowTheInputs) {
    const Case& c = GetParam();
    EXPECT_EQ(Line(c), std::string(kHead) + c.line);
}

INSTANTIATE_TEST_SUITE_P(Lines, OsdText, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST_F(OsdText, ABufferOfNHoldsNMinusTwoCharacters) {
    const std::string whole = std::string(kHead) + "F 12.4V ACC-OFF ";
    // Size 10 keeps the first 8 characters, and size 2 gives an empty string with result 0. The
    // rows are taken from kCases directly because GetParam has no value in a TEST_F.
    for (int size : {2, 3, 10, 40}) EXPECT_EQ(Line(kCases[0], size), whole.substr(0, static_cast<size_t>(size - 2)));
    char buf[4];
    // A size of 1 is below the smallest usable buffer and is refused with -1, as is a null buffer.
    EXPECT_EQ(RECORD_KXR_MakeOsdText(buf, 1, 0, 0, 0), -1);
    EXPECT_EQ(RECORD_KXR_MakeOsdText(nullptr, 10, 0, 0, 0), -1);
}

}  // namespace
