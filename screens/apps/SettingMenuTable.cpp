#include "SettingMenuTable.h"

#include "setting.h"

namespace {

constexpr int kOff = -1;  // rows that edit no setting

#define V(id, v, s) {id, v, s}

// Recording
const SettingValueInfo kVideoBitrate[] = {V(0, 0, 89), V(0, 1, 90), V(0, 2, 91)};
const SettingValueInfo kCutoff12[] = {V(1, 0, 92), V(1, 1, 93), V(1, 2, 94), V(1, 3, 95)};
const SettingValueInfo kCutoff24[] = {V(1, 0, 96), V(1, 1, 97), V(1, 2, 98), V(1, 3, 99)};
const SettingValueInfo kCutoffTime[] = {V(2, 0, 100), V(2, 1, 101), V(2, 2, 102), V(2, 3, 103), V(2, 4, 104)};
const SettingValueInfo kWinter[] = {V(4, 0, 175), V(4, 1, 176)};
const SettingValueInfo kAutoPark[] = {V(3, 0, 105), V(3, 1, 106)};
const SettingValueInfo kRearPark[] = {V(6, 0, 187), V(6, 1, 188)};
const SettingValueInfo kNight[] = {V(22, 0, 199), V(22, 1, 200)};
// Event
const SettingValueInfo kSenseDrive[] = {V(46, 0, 107), V(46, 1, 108), V(46, 2, 109), V(46, 3, 110)};
const SettingValueInfo kSensePark[] = {V(47, 0, 111), V(47, 1, 112), V(47, 2, 113), V(47, 3, 114)};
const SettingValueInfo kMotionFront[] = {V(48, 0, 115), V(48, 1, 116), V(48, 2, 117), V(48, 3, 118)};
const SettingValueInfo kMotionRear[] = {V(49, 0, 115), V(49, 1, 116), V(49, 2, 117), V(49, 3, 118)};
const SettingValueInfo kParkType[] = {V(50, 0, 157), V(50, 1, 158)};
const SettingValueInfo kNotice[] = {V(51, 0, 182), V(51, 1, 183)};
// Audio
const SettingValueInfo kVoiceRecord[] = {V(128, 0, 140), V(128, 1, 141)};
const SettingValueInfo kVoiceGuide[] = {V(129, 0, 142), V(129, 1, 143)};
const SettingValueInfo kSpeaker[] = {V(130, 0, 144), V(130, 1, 145), V(130, 2, 146)};
const SettingValueInfo kMic[] = {V(131, 0, 189), V(131, 1, 190), V(131, 2, 191)};
// Screen
const SettingValueInfo kBrightness[] = {V(102, 0, 127), V(102, 1, 128), V(102, 2, 129)};
const SettingValueInfo kOffInterval[] = {V(103, 0, 130), V(103, 1, 131), V(103, 2, 132), V(103, 3, 133)};
const SettingValueInfo kSaver[] = {V(109, 0, 169), V(109, 1, 170)};
const SettingValueInfo kPipPos[] = {V(104, 0, 149), V(104, 1, 150), V(104, 2, 151), V(104, 3, 152)};
const SettingValueInfo kLedDrive[] = {V(106, 0, 134), V(106, 1, 135), V(106, 2, 136)};
const SettingValueInfo kLedPark[] = {V(107, 0, 134), V(107, 1, 135), V(107, 2, 136)};
// Memory
const SettingValueInfo kAssign[] = {V(124, 0, 172), V(124, 1, 173), V(124, 2, 174)};
const SettingValueInfo kFolders[] = {V(kOff, 0, 177), V(kOff, 0, 178), V(kOff, 0, 179), V(kOff, 0, 180)};
// Time
const SettingValueInfo kTimeSync[] = {V(138, 0, 147), V(138, 1, 148)};
constexpr int kZones = 39;
struct ZoneRows {
    SettingValueInfo row[kZones];
    constexpr ZoneRows() : row() {
        for (int i = 0; i < kZones; ++i) row[i] = {139, i, 0};
    }
};
constexpr ZoneRows kTimeZoneRows{};
// ADAS
const SettingValueInfo kLdws[] = {V(70, 0, 121), V(70, 1, 120)};
const SettingValueInfo kLdwsSense[] = {V(73, 0, 196), V(73, 1, 197), V(73, 2, 198)};
const SettingValueInfo kStopGo[] = {V(71, 0, 125), V(71, 1, 124)};
#undef V

template <size_t N>
constexpr int Count(const SettingValueInfo (&)[N]) {
    return static_cast<int>(N);
}

// The cut-off item's table is switched by the supply on every entry.
SettingMenuInfo kRecordItems[] = {
    {0, SETTING_KIND_VALUES, Count(kVideoBitrate), 38, kVideoBitrate},
    {1, SETTING_KIND_VALUES, Count(kCutoff12), 39, kCutoff12},
    {2, SETTING_KIND_VALUES, Count(kCutoffTime), 40, kCutoffTime},
    {3, SETTING_KIND_VALUES, Count(kWinter), 69, kWinter},
    {4, SETTING_KIND_VALUES, Count(kAutoPark), 41, kAutoPark},
    {5, SETTING_KIND_VALUES, Count(kRearPark), 77, kRearPark},
    {6, SETTING_KIND_VALUES, Count(kNight), 88, kNight},
};
const SettingMenuInfo kEventItems[] = {
    {0, SETTING_KIND_VALUES, Count(kSenseDrive), 42, kSenseDrive},
    {1, SETTING_KIND_VALUES, Count(kSensePark), 43, kSensePark},
    {2, SETTING_KIND_VALUES, Count(kMotionFront), 68, kMotionFront},
    {3, SETTING_KIND_VALUES, Count(kMotionRear), 67, kMotionRear},
    {4, SETTING_KIND_VALUES, Count(kParkType), 61, kParkType},
    {5, SETTING_KIND_VALUES, Count(kNotice), 73, kNotice},
};
const SettingMenuInfo kAudioItems[] = {
    {0, SETTING_KIND_VALUES, Count(kVoiceRecord), 50, kVoiceRecord},
    {1, SETTING_KIND_VALUES, Count(kVoiceGuide), 51, kVoiceGuide},
    {2, SETTING_KIND_VALUES, Count(kSpeaker), 52, kSpeaker},
    {3, SETTING_KIND_VALUES, Count(kMic), 78, kMic},
};
const SettingMenuInfo kScreenItems[] = {
    {0, SETTING_KIND_VALUES, Count(kBrightness), 45, kBrightness},
    {1, SETTING_KIND_VALUES, Count(kOffInterval), 46, kOffInterval},
    {2, SETTING_KIND_VALUES, Count(kSaver), 70, kSaver},
    {3, SETTING_KIND_VALUES, Count(kPipPos), 59, kPipPos},
    {4, SETTING_KIND_VALUES, Count(kLedDrive), 75, kLedDrive},
    {5, SETTING_KIND_VALUES, Count(kLedPark), 76, kLedPark},
    {6, SETTING_KIND_CALIBRATION, 0, 47, nullptr},
};
const SettingMenuInfo kMemoryItems[] = {
    {0, SETTING_KIND_VALUES, Count(kAssign), 72, kAssign},
    {1, SETTING_KIND_FOLDER, Count(kFolders), 71, kFolders},
    {2, SETTING_KIND_FORMAT, 0, 24, nullptr},
};
const SettingMenuInfo kTimeItems[] = {
    {0, SETTING_KIND_VALUES, Count(kTimeSync), 53, kTimeSync},
    {1, SETTING_KIND_VALUES, kZones, 54, kTimeZoneRows.row},
    {2, SETTING_KIND_TIME, 0, 55, nullptr},
};
const SettingMenuInfo kAdasItems[] = {
    {0, SETTING_KIND_VALUES, Count(kLdws), 82, kLdws},
    {1, SETTING_KIND_VALUES, Count(kLdwsSense), 87, kLdwsSense},
    {2, SETTING_KIND_VALUES, Count(kStopGo), 84, kStopGo},
    {3, SETTING_KIND_NONE, 0, 85, nullptr},
};
const SettingMenuInfo kInfoItems[] = {
    {0, SETTING_KIND_SYSINFO, 0, 35, nullptr},
};

const SettingMenuInfo kCategories[kSettingCategoryCount] = {
    {0, SETTING_KIND_LIST, 7, 15, kRecordItems}, {1, SETTING_KIND_LIST, 6, 22, kEventItems},
    {2, SETTING_KIND_LIST, 4, 19, kAudioItems},  {3, SETTING_KIND_LIST, 7, 17, kScreenItems},
    {4, SETTING_KIND_LIST, 3, 18, kMemoryItems}, {5, SETTING_KIND_LIST, 3, 20, kTimeItems},
    {6, SETTING_KIND_LIST, 4, 16, kAdasItems},   {7, SETTING_KIND_SYSINFO, 1, 21, kInfoItems},
};

constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

const SettingMenuInfo* SettingCategory(int index) {
    return index >= 0 && index < kSettingCategoryCount ? &kCategories[index] : nullptr;
}

const SettingMenuInfo* SettingItem(int category, int item) {
    const SettingMenuInfo* c = SettingCategory(category);
    if (c == nullptr || item < 0 || item >= c->itemCount) return nullptr;
    return &static_cast<const SettingMenuInfo*>(c->items)[item];
}

const SettingValueInfo* SettingValue(const SettingMenuInfo* item, int row) {
    if (item == nullptr || item->items == nullptr || row < 0 || row >= item->itemCount) return nullptr;
    return &static_cast<const SettingValueInfo*>(item->items)[row];
}

int SettingItemSettingId(const SettingMenuInfo* item) {
    const SettingValueInfo* v = SettingValue(item, 0);
    return v != nullptr ? v->settingId : -1;
}

void SettingSelectCutoffTable(int voltageType) { kRecordItems[1].items = voltageType == 12 ? kCutoff12 : kCutoff24; }

int SettingDaysOfMonth(int year, int month) {
    if (month < 0 || month > 11) return 31;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : kDaysPerMonth[month];
}
