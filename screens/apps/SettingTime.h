// The date and time editor of the settings screen: the time it opens with,
// the spinners' steps, and the check and setting of the board's clock.
#pragma once

#include <cstdint>
#include <ctime>

// The board's clock broken down as UTC; a clock before 2010 opens at
// 2015-01-01 12:00. Seconds are 0.
void SettingTimeStart(struct tm* edit);
// Hands the time to the editor's field drawing.
void SettingTimeStore(const struct tm& edit);
// One spinner press (ids 1126-1135: odd raise, even lower; years wrap within
// 2025-2037, the day is cut to the month's length). Gives the field id to
// redraw and whether the day was cut too; false for another id.
bool SettingTimeStep(struct tm* edit, int32_t id, int32_t* field, bool* dayCut);
// The seconds since 1970 of a UTC time, false when the fields name no real
// minute of 2010-2037 (a time of another clock is never set).
bool SettingTimeToClock(const struct tm& edit, time_t* out);
// Sets the board's wall clock (on a host the board root's own clock).
bool SettingTimeSetClock(time_t t);
