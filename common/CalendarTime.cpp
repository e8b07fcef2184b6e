/*
 * Converts between the host's calendar time and the fixed-width record, one field at a time in
 * both directions. The zone name is dropped each way, while the offset from UTC is kept.
 */
#include "CalendarTime.h"

CalendarTime CalendarTimeFromTm(const struct tm& tm) {
    CalendarTime ct{};
    ct.tm_sec = tm.tm_sec;
    ct.tm_min = tm.tm_min;
    ct.tm_hour = tm.tm_hour;
    ct.tm_mday = tm.tm_mday;
    ct.tm_mon = tm.tm_mon;
    ct.tm_year = tm.tm_year;
    ct.tm_wday = tm.tm_wday;
    ct.tm_yday = tm.tm_yday;
    ct.tm_isdst = tm.tm_isdst;
    // The host's long is narrowed here; an offset such as 32,400 s (nine hours) fits easily.
    ct.tm_gmtoff = static_cast<int32_t>(tm.tm_gmtoff);
    ct.tm_zone = 0;  // a pointer means nothing in another process
    return ct;
}

struct tm CalendarTimeToTm(const CalendarTime& ct) {
    struct tm tm {};
    tm.tm_sec = ct.tm_sec;
    tm.tm_min = ct.tm_min;
    tm.tm_hour = ct.tm_hour;
    tm.tm_mday = ct.tm_mday;
    tm.tm_mon = ct.tm_mon;
    tm.tm_year = ct.tm_year;
    tm.tm_wday = ct.tm_wday;
    tm.tm_yday = ct.tm_yday;
    tm.tm_isdst = ct.tm_isdst;
    tm.tm_gmtoff = ct.tm_gmtoff;
    tm.tm_zone = nullptr;
    return tm;
}
