// The settings screen's menu: eight categories, the items of each and the
// values an item offers, each value tied to a settings-store id and to a
// string id of the resource tables. Within an item the value rows are in
// value order from 0, so a row's index is the value it stands for.
#pragma once

#include <cstdint>

#include "GuiStatusInfo.h"

// What touching a category or item row does.
enum SettingMenuKind : int32_t {
    SETTING_KIND_LIST = 0,         // category: its list page
    SETTING_KIND_VALUES = 1,       // item: its value page
    SETTING_KIND_CALIBRATION = 2,  // item: touch calibration
    SETTING_KIND_TIME = 3,         // item: the date and time editor
    SETTING_KIND_FORMAT = 4,       // item: card format
    SETTING_KIND_FOLDER = 5,       // item: value page whose rows empty a folder
    SETTING_KIND_SYSINFO = 6,      // the system information page
    SETTING_KIND_NONE = 7,         // nothing
};

constexpr int kSettingCategoryCount = 8;
constexpr int kSettingPageRows = 5;

// Category row i (0-7), or null. Its items point at SettingMenuInfo rows.
const SettingMenuInfo* SettingCategory(int index);
// Item row of a category, or null outside the tables. Its items point at
// SettingValueInfo rows (null for an item without values).
const SettingMenuInfo* SettingItem(int category, int item);
// Value row of an item, or null outside its table.
const SettingValueInfo* SettingValue(const SettingMenuInfo* item, int row);
// The setting an item edits: that of its first value row, -1 when none.
int SettingItemSettingId(const SettingMenuInfo* item);

// Points the "Cutoff volt" item at the 12-volt strings for voltageType 12,
// else at the 24-volt ones.
void SettingSelectCutoffTable(int voltageType);

// Days of a month (0-11) of a year (e.g. 2028); February has 29 in leap
// years.
int SettingDaysOfMonth(int year, int month);
