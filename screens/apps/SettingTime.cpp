/*
 * Turns presses on the date and time editor's spinners into changes of a broken-down UTC time, and
 * that time into seconds for the board's clock. SettingTimeStart fills the caller's struct tm,
 * SettingTimeStep changes one field per press, and SettingTimeToClock must accept the result
 * before SettingTimeSetClock gets it. No state is kept here between calls: the time being edited
 * belongs to the caller.
 */
#include "SettingTime.h"

#include "BoardClock.h"
#include "GuiDrawCallback.h"
#include "GuiWindowIds.h"
#include "SettingMenuTable.h"
#include "appprocess.h"

namespace {

constexpr int kYearFirst = 2025, kYearLast = 2037;

// One step with wrap-around at both ends, lo and hi included: minute 59 raised gives 0, minute 0
// lowered gives 59.
int Wrap(int value, int step, int lo, int hi) {
    if (step > 0) return value >= hi ? lo : value + 1;
    return value <= lo ? hi : value - 1;
}

}  // namespace

void SettingTimeStart(struct tm* edit) {
    const time_t now = Clock_GetSystemTime();
    gmtime_r(&now, edit);
    // tm_year counts from 1900, so 110 is 2010 and the 115 below is 2015.
    if (edit->tm_year < 110) {
        *edit = tm{};
        edit->tm_year = 115;
        edit->tm_mon = 0;
        edit->tm_mday = 1;
        edit->tm_hour = 12;
        edit->tm_min = 0;
    }
    edit->tm_sec = 0;
}

void SettingTimeStore(const struct tm& e) {
    GuiSetTimeSetValue(e.tm_sec, e.tm_min, e.tm_hour, e.tm_mday, e.tm_mon, e.tm_year, e.tm_wday, e.tm_yday,
                       e.tm_isdst, 0, 0);
}

bool SettingTimeStep(struct tm* e, int32_t id, int32_t* field, bool* dayCut) {
    if (id < SETTING_TIME_VALUE_ID_TIME_YEAR_DOWN || id > SETTING_TIME_VALUE_ID_TIME_MINUTE_UP) return false;
    const int step = (id & 1) != 0 ? 1 : -1;
    // Each field owns two neighbouring ids, so halving the offset gives its number: 1129 is 3 past
    // 1126, which gives 1, the month, and being odd raises it.
    const int which = (id - SETTING_TIME_VALUE_ID_TIME_YEAR_DOWN) / 2;  // year, month, day, hour, minute
    *dayCut = false;
    switch (which) {
        case 0: e->tm_year = Wrap(e->tm_year + 1900, step, kYearFirst, kYearLast) - 1900; break;
        case 1: e->tm_mon = Wrap(e->tm_mon, step, 0, 11); break;
        case 2: e->tm_mday = Wrap(e->tm_mday, step, 1, SettingDaysOfMonth(e->tm_year + 1900, e->tm_mon)); break;
        case 3: e->tm_hour = Wrap(e->tm_hour, step, 0, 23); break;
        default: e->tm_min = Wrap(e->tm_min, step, 0, 59); break;
    }
    // Only a new year or month can leave the day past the month's end: 31 March lowered by a month
    // becomes 28 or 29 February, and 29 February 2028 raised by a year becomes 28 February 2029.
    if (which <= 1) {
        const int days = SettingDaysOfMonth(e->tm_year + 1900, e->tm_mon);
        if (e->tm_mday > days) {
            e->tm_mday = days;
            *dayCut = true;
        }
    }
    e->tm_sec = 0;
    *field = SETTING_TIME_VALUE_ID_YEAR + which;
    return true;
}

bool SettingTimeToClock(const struct tm& edit, time_t* out) {
    const int year = edit.tm_year + 1900;
    // The month is checked before SettingDaysOfMonth is asked about it. The lower limit is 2010,
    // not kYearFirst, so the 2015 default of SettingTimeStart passes unedited.
    if (year < 2010 || year > kYearLast || edit.tm_mon < 0 || edit.tm_mon > 11 || edit.tm_mday < 1 ||
        edit.tm_mday > SettingDaysOfMonth(year, edit.tm_mon) || edit.tm_hour < 0 || edit.tm_hour > 23 ||
        edit.tm_min < 0 || edit.tm_min > 59)
        return false;
    // timegm normalises the struct it is given, so it works on a copy.
    struct tm copy = edit;
    copy.tm_sec = 0;
    copy.tm_isdst = 0;
    // The fields were broken down as UTC, so they go back as UTC: a local
    // conversion would move the clock by the host's zone.
    const time_t t = timegm(&copy);
    if (t == static_cast<time_t>(-1)) return false;
    *out = t;
    return true;
}

bool SettingTimeSetClock(time_t t) { return BoardSetWallTime(t); }
