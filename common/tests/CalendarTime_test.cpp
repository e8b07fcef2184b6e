#include "CalendarTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {

struct tm MakeTm(int year, int mon, int mday, int hour, int min, int sec, int wday, int yday, int isdst, long gmtoff) {
    struct tm tm {};
    tm.tm_year = year;
    tm.tm_mon = mon;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    tm.tm_wday = wday;
    tm.tm_yday = yday;
    tm.tm_isdst = isdst;
    tm.tm_gmtoff = gmtoff;
    tm.tm_zone = "ZZZ";
    return tm;
}

void ExpectSameFields(const struct tm& got, const struct tm& want) {
    EXPECT_EQ(got.tm_year, want.tm_year);
    EXPECT_EQ(got.tm_mon, want.tm_mon);
    EXPECT_EQ(got.tm_mday, want.tm_mday);
    EXPECT_EQ(got.tm_hour, want.tm_hour);
    EXPECT_EQ(got.tm_min, want.tm_min);
    EXPECT_EQ(got.tm_sec, want.tm_sec);
    EXPECT_EQ(got.tm_wday, want.tm_wday);
    EXPECT_EQ(got.tm_yday, want.tm_yday);
    EXPECT_EQ(got.tm_isdst, want.tm_isdst);
    EXPECT_EQ(got.tm_gmtoff, want.tm_gmtoff);
}

}  // namespace

// Both directions keep every field as it is: no normalising, so the empty-card
// record (year 0, day 0) and out-of-range fields survive unchanged.
TEST(CalendarTime, RoundTripKeepsEveryFieldAsItIs) {
    const struct tm cases[] = {
        MakeTm(0, 0, 0, 0, 0, 0, 0, 0, 0, 0),                  // empty card
        MakeTm(126, 2, 1, 10, 0, 0, 0, 59, 0, 32400),          // 2026-03-01 10:00:00, UTC+9
        MakeTm(137, 11, 31, 23, 59, 59, 4, 364, 1, -18000),    // last valid clock year, west of UTC
        MakeTm(125, 1, 31, 24, 60, 61, 9, 400, -1, -43200),    // not normalised
    };
    for (const struct tm& tm : cases) {
        SCOPED_TRACE(tm.tm_year);
        const CalendarTime ct = CalendarTimeFromTm(tm);
        EXPECT_EQ(ct.tm_zone, 0u);
        const struct tm back = CalendarTimeToTm(ct);
        ExpectSameFields(back, tm);
        EXPECT_EQ(back.tm_zone, nullptr);
        const CalendarTime again = CalendarTimeFromTm(back);
        EXPECT_EQ(memcmp(&again, &ct, sizeof ct), 0);
    }
}

// A record received from another process gives the same instant to mktime.
TEST(CalendarTime, LocalTimeSurvivesTheWire) {
    const time_t now = time(nullptr);
    struct tm local {};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    unsigned char wire[sizeof(CalendarTime)];
    const CalendarTime sent = CalendarTimeFromTm(local);
    memcpy(wire, &sent, sizeof wire);
    CalendarTime received;
    memcpy(&received, wire, sizeof received);
    struct tm tm = CalendarTimeToTm(received);
    EXPECT_EQ(mktime(&tm), now);
}
