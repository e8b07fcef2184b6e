// The date and time editor: the spinners' wrap-arounds and day cuts, the time
// it opens with, and the refusal of a time that is no real minute.
#include "SettingTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "BoardClock.h"
#include "GuiWindowIds.h"
#include "TestBoard.h"

namespace {

// Takes the date as a person writes it and shifts it to tm's offsets, so 2029 becomes 129 and
// February 1. Nothing is normalised: month 13 stays as tm_mon 12, which lets the refusal test
// build impossible dates.
struct tm Date(int y, int mo, int d, int h = 12, int mi = 0) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    return t;
}

// One press of a spinner arrow: the time before, the arrow's id, the time after, the field
// reported as changed, and whether the day had to be shortened to fit the new month.
struct StepCase {
    struct tm from;
    int32_t id;
    struct tm to;
    int32_t field;
    bool dayCut;
};

TEST(SettingTime, SpinnersWrapAndCutTheDay) {
    // A field wraps without carrying into the next: minute 59 goes to 0 with the hour unchanged,
    // and 29 February 2028 goes up to 1 February. Year up from 2037 gives 2025. A year or month
    // step that lands in a shorter month cuts the day, so 29 February 2028 becomes 28 February
    // 2029 and reports the cut.
    const StepCase cases[] = {
        {Date(2028, 2, 29), SETTING_TIME_VALUE_ID_TIME_YEAR_UP, Date(2029, 2, 28), SETTING_TIME_VALUE_ID_YEAR, true},
        {Date(2029, 1, 31), SETTING_TIME_VALUE_ID_TIME_MONTH_UP, Date(2029, 2, 28), SETTING_TIME_VALUE_ID_MONTH, true},
        {Date(2029, 5, 31), SETTING_TIME_VALUE_ID_TIME_MONTH_DOWN, Date(2029, 4, 30), SETTING_TIME_VALUE_ID_MONTH,
         true},
        {Date(2037, 6, 1), SETTING_TIME_VALUE_ID_TIME_YEAR_UP, Date(2025, 6, 1), SETTING_TIME_VALUE_ID_YEAR, false},
        {Date(2025, 6, 1), SETTING_TIME_VALUE_ID_TIME_YEAR_DOWN, Date(2037, 6, 1), SETTING_TIME_VALUE_ID_YEAR, false},
        // A year before the editor's range steps into it.
        {Date(2015, 1, 1), SETTING_TIME_VALUE_ID_TIME_YEAR_UP, Date(2016, 1, 1), SETTING_TIME_VALUE_ID_YEAR, false},
        {Date(2015, 1, 1), SETTING_TIME_VALUE_ID_TIME_YEAR_DOWN, Date(2037, 1, 1), SETTING_TIME_VALUE_ID_YEAR, false},
        {Date(2029, 12, 5), SETTING_TIME_VALUE_ID_TIME_MONTH_UP, Date(2029, 1, 5), SETTING_TIME_VALUE_ID_MONTH, false},
        {Date(2028, 2, 29), SETTING_TIME_VALUE_ID_TIME_DAY_UP, Date(2028, 2, 1), SETTING_TIME_VALUE_ID_DAY, false},
        {Date(2029, 4, 1), SETTING_TIME_VALUE_ID_TIME_DAY_DOWN, Date(2029, 4, 30), SETTING_TIME_VALUE_ID_DAY, false},
        {Date(2029, 4, 1, 23), SETTING_TIME_VALUE_ID_TIME_HOUR_UP, Date(2029, 4, 1, 0), SETTING_TIME_VALUE_ID_HOUR,
         false},
        {Date(2029, 4, 1, 0), SETTING_TIME_VALUE_ID_TIME_HOUR_DOWN, Date(2029, 4, 1, 23), SETTING_TIME_VALUE_ID_HOUR,
         false},
        {Date(2029, 4, 1, 0, 59), SETTING_TIME_VALUE_ID_TIME_MINUTE_UP, Date(2029, 4, 1, 0, 0),
         SETTING_TIME_VALUE_ID_MINUTE, false},
        {Date(2029, 4, 1, 0, 0), SETTING_TIME_VALUE_ID_TIME_MINUTE_DOWN, Date(2029, 4, 1, 0, 59),
         SETTING_TIME_VALUE_ID_MINUTE, false},
    };
    for (const StepCase& c : cases) {
        struct tm t = c.from;
        // Fresh for each case, so a result left from the case before cannot pass the checks.
        int32_t field = 0;
        bool cut = false;
        ASSERT_TRUE(SettingTimeStep(&t, c.id, &field, &cut)) << c.id;
        const std::string where = std::to_string(c.from.tm_year + 1900) + "-" + std::to_string(c.from.tm_mon + 1) +
                                  "-" + std::to_string(c.from.tm_mday) + " id " + std::to_string(c.id);
        EXPECT_EQ(t.tm_year, c.to.tm_year) << where;
        EXPECT_EQ(t.tm_mon, c.to.tm_mon) << where;
        EXPECT_EQ(t.tm_mday, c.to.tm_mday) << where;
        EXPECT_EQ(t.tm_hour, c.to.tm_hour) << where;
        EXPECT_EQ(t.tm_min, c.to.tm_min) << where;
        EXPECT_EQ(field, c.field) << where;
        EXPECT_EQ(cut, c.dayCut) << where;
    }
    struct tm t = Date(2029, 1, 1);
    int32_t field = 0;
    bool cut = false;
    // Ids that are no arrow are turned down: the back button, and the year field itself, which is
    // a value that steps report and not a command.
    EXPECT_FALSE(SettingTimeStep(&t, SETTING_TIME_VALUE_ID_TIME_BACK, &field, &cut));
    EXPECT_FALSE(SettingTimeStep(&t, SETTING_TIME_VALUE_ID_YEAR, &field, &cut));
}

TEST(SettingTime, ImpossibleTimesAreRefused) {
    // Besides days, months, hours and minutes that do not exist, the list holds two real dates
    // whose years lie outside the accepted range, 2038 and 2009.
    const struct tm bad[] = {Date(2029, 2, 29), Date(2029, 4, 31), Date(2029, 13, 1), Date(2029, 0, 1),
                             Date(2029, 1, 0), Date(2038, 1, 1), Date(2009, 12, 31), Date(2029, 1, 1, 24),
                             Date(2029, 1, 1, 12, 60), Date(2029, 1, 1, -1)};
    for (const struct tm& t : bad) {
        // 7 is a marker: a refusal must leave the caller's value untouched.
        time_t out = 7;
        EXPECT_FALSE(SettingTimeToClock(t, &out)) << t.tm_year + 1900 << "-" << t.tm_mon + 1 << "-" << t.tm_mday
                                                  << " " << t.tm_hour << ":" << t.tm_min;
        EXPECT_EQ(out, 7);
    }
}

// The edited fields are UTC whatever the host's zone.
TEST(SettingTime, FieldsGoBackAsUtc) {
    const char* old = getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv points to. Afterwards old only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    // Seoul is nine hours ahead of UTC, so a conversion by local time would come out 32400 seconds
    // too low. tzset makes the new zone take effect.
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
    time_t t = 0;
    EXPECT_TRUE(SettingTimeToClock(Date(2028, 2, 29, 23, 59), &t));
    EXPECT_EQ(static_cast<long long>(t), 1835481540LL);
    // The last minute of 2037 still fits a signed 32-bit time, whose limit is 2147483647.
    EXPECT_TRUE(SettingTimeToClock(Date(2037, 12, 31, 23, 59), &t));
    EXPECT_EQ(static_cast<long long>(t), 2145916740LL);
    // The zone belongs to the whole process, so it is put back for later tests, and removed if it
    // was not set before.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(SettingTime, OpensAtTheBoardClockOrAtTheFallback) {
    bbtest::TestBoard board;
    // A clock at 2009 is not taken over; the editor opens at noon on 1 January 2015 instead, which
    // is tm_year 115.
    ASSERT_TRUE(BoardSetWallTime(1230768000));  // 2009-01-01
    struct tm t {};
    SettingTimeStart(&t);
    EXPECT_EQ(t.tm_year, 115);
    EXPECT_EQ(t.tm_mon, 0);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 12);
    EXPECT_EQ(t.tm_min, 0);
    EXPECT_EQ(t.tm_sec, 0);
    // This time is taken over, but its 5 seconds are dropped, as the editor works in whole
    // minutes.
    ASSERT_TRUE(BoardSetWallTime(1835481545));  // 2028-02-29 23:59:05
    SettingTimeStart(&t);
    EXPECT_EQ(t.tm_year, 128);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_mday, 29);
    EXPECT_EQ(t.tm_hour, 23);
    EXPECT_EQ(t.tm_min, 59);
    EXPECT_EQ(t.tm_sec, 0);
}

}  // namespace
