// The 44-byte calendar time that crosses processes (the recorder's newest-file
// report, the clock time inside the recorder information record): the board's
// 32-bit `struct tm` laid out as eleven 32-bit words. The host's own
// `struct tm` is wider (long offset, zone pointer), so the record is a type of
// its own and is converted field by field, never copied.
#pragma once

#include <cstdint>
#include <ctime>

#include "RecordLayout.h"

struct CalendarTime {
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday;
    int32_t tm_mon;    // 0-11
    int32_t tm_year;   // years since 1900; 0 in the newest-file report means an empty card
    int32_t tm_wday;
    int32_t tm_yday;
    int32_t tm_isdst;
    int32_t tm_gmtoff;  // seconds east of UTC
    uint32_t tm_zone;   // the board's zone-name pointer; always 0 on the wire
};
BB_RECORD_SIZE(CalendarTime, 44);
BB_RECORD_OFFSET(CalendarTime, tm_sec, 0);
BB_RECORD_OFFSET(CalendarTime, tm_min, 4);
BB_RECORD_OFFSET(CalendarTime, tm_hour, 8);
BB_RECORD_OFFSET(CalendarTime, tm_mday, 12);
BB_RECORD_OFFSET(CalendarTime, tm_mon, 16);
BB_RECORD_OFFSET(CalendarTime, tm_year, 20);
BB_RECORD_OFFSET(CalendarTime, tm_wday, 24);
BB_RECORD_OFFSET(CalendarTime, tm_yday, 28);
BB_RECORD_OFFSET(CalendarTime, tm_isdst, 32);
BB_RECORD_OFFSET(CalendarTime, tm_gmtoff, 36);
BB_RECORD_OFFSET(CalendarTime, tm_zone, 40);

// Field by field, without normalising: a record with year 0 and day 0 stays
// exactly that. The zone slot is written as 0.
CalendarTime CalendarTimeFromTm(const struct tm& tm);
// The host form of a record; tm_zone is null (mktime and strftime accept that).
struct tm CalendarTimeToTm(const CalendarTime& ct);
