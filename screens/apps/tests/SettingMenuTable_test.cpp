// The settings menu against the settings store: every value row is one the
// store holds for its setting, in value order, within the string table.
#include "SettingMenuTable.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "GuiResourceTable.h"
#include "setting.h"

namespace {

// Expands the store's own table into one assignment per setting, so the limits are not repeated
// here. A row with limits 0 and 3 becomes r[id] = {0, 3}; name and default are ignored.
std::map<int, std::pair<int, int>> StoreRanges() {
    std::map<int, std::pair<int, int>> r;
#define BB_RANGE(id, name, def, lo, hi) r[id] = {lo, hi};
    BB_SETTING_TABLE(BB_RANGE)
#undef BB_RANGE
    return r;
}

TEST(SettingMenuTable, EveryValueRowIsAStoreValueInValueOrder) {
    const auto ranges = StoreRanges();
    // The selected cutoff table is shared state that another test here switches, so it is set
    // explicitly instead of relying on test order.
    SettingSelectCutoffTable(12);
    for (int c = 0; c < kSettingCategoryCount; ++c) {
        const SettingMenuInfo* cat = SettingCategory(c);
        ASSERT_NE(cat, nullptr);
        EXPECT_EQ(cat->index, c);
        EXPECT_GE(cat->titleId, 0);
        EXPECT_LT(cat->titleId, GUI_STRING_COUNT);
        for (int i = 0; i < cat->itemCount; ++i) {
            const SettingMenuInfo* item = SettingItem(c, i);
            ASSERT_NE(item, nullptr) << c << "/" << i;
            EXPECT_EQ(item->index, i);
            EXPECT_LT(item->titleId, GUI_STRING_COUNT);
            // Rows of other kinds hold no store values; for them the index and title checks above
            // are enough.
            if (item->kind != SETTING_KIND_VALUES) continue;
            const int id = SettingItemSettingId(item);
            // Has to stop the test, because ranges.at throws for an id that is not in the map.
            ASSERT_EQ(ranges.count(id), 1u) << "setting " << id << " of " << c << "/" << i << " is no store id";
            const auto [lo, hi] = ranges.at(id);
            // Rows are numbered from 0, so a list of 4 values needs the limits 0 and 3. For 124
            // the upper limit is one higher, equal to the row count.
            EXPECT_EQ(lo, 0) << "setting " << id;
            // The store may know values the screen does not offer (124's
            // drive-only assignment), never the other way round.
            if (id == 124) EXPECT_EQ(hi, item->itemCount) << "setting 124";
            else EXPECT_EQ(hi, item->itemCount - 1) << "setting " << id;
            for (int v = 0; v < item->itemCount; ++v) {
                const SettingValueInfo* row = SettingValue(item, v);
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->settingId, id);
                EXPECT_EQ(row->value, v);
                // String 0 is accepted for setting 139 alone; the other settings must name a
                // string from 1 up.
                EXPECT_GE(row->stringId, id == 139 ? 0 : 1);
                EXPECT_LT(row->stringId, GUI_STRING_COUNT);
                // This really saves, so each setting is left at the last value of its list.
                EXPECT_EQ(SaveSettingValue(id, v), 1) << "setting " << id << " value " << v;
            }
            // One past the end must give null, here as for items and categories.
            EXPECT_EQ(SettingValue(item, item->itemCount), nullptr);
        }
        EXPECT_EQ(SettingItem(c, cat->itemCount), nullptr);
    }
    // 8 is written out and not taken from kSettingCategoryCount, so a ninth category would fail
    // here.
    EXPECT_EQ(SettingCategory(8), nullptr);
    EXPECT_EQ(SettingCategory(-1), nullptr);
}

TEST(SettingMenuTable, KindsOfTheSpecialRows) {
    struct Row {
        int category, item, kind, count;
    };
    // The count is the number of rows behind an item. The 39 values of 5/1 are also walked one by
    // one, as 0 to 38, by the test above.
    const Row rows[] = {{3, 6, SETTING_KIND_CALIBRATION, 0}, {4, 1, SETTING_KIND_FOLDER, 4},
                        {4, 2, SETTING_KIND_FORMAT, 0},      {5, 1, SETTING_KIND_VALUES, 39},
                        {5, 2, SETTING_KIND_TIME, 0},        {6, 3, SETTING_KIND_NONE, 0}};
    for (const Row& r : rows) {
        const SettingMenuInfo* item = SettingItem(r.category, r.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->kind, r.kind) << r.category << "/" << r.item;
        EXPECT_EQ(item->itemCount, r.count) << r.category << "/" << r.item;
    }
    EXPECT_EQ(SettingCategory(7)->kind, SETTING_KIND_SYSINFO);
    // Folder rows edit no setting: the row index is the folder kind.
    for (int v = 0; v < 4; ++v) {
        // The four rows carry strings 177 to 180, and the -1 marks that there is no setting to
        // save.
        const SettingValueInfo* row = SettingValue(SettingItem(4, 1), v);
        EXPECT_EQ(row->settingId, -1);
        EXPECT_EQ(row->value, 0);
        EXPECT_EQ(row->stringId, 177 + v);
    }
}

TEST(SettingMenuTable, CutoffStringsFollowTheSupply) {
    // Only 12 selects the strings 92 to 95. 24 gets 96 to 99, and so does a value that is neither,
    // such as 0 or 13. Both tables edit setting 1.
    const struct {
        int voltageType, firstString;
    } cases[] = {{12, 92}, {24, 96}, {0, 96}, {13, 96}};
    for (const auto& c : cases) {
        SettingSelectCutoffTable(c.voltageType);
        const SettingMenuInfo* item = SettingItem(0, 1);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(SettingValue(item, v)->stringId, c.firstString + v) << c.voltageType;
            EXPECT_EQ(SettingValue(item, v)->settingId, 1);
        }
    }
    // Leaves the shared table as the other tests select it.
    SettingSelectCutoffTable(12);
}

TEST(SettingMenuTable, DaysOfMonth) {
    const struct {
        // Months count from 0 as in tm_mon, so 1 is February. 2100 divides by 100 but not by 400
        // and has 28 days there; 2000 divides by 400 and has 29.
        int year, month, days;
    } cases[] = {{2029, 0, 31}, {2029, 1, 28}, {2028, 1, 29}, {2100, 1, 28}, {2000, 1, 29}, {2029, 3, 30},
                 {2029, 11, 31}};
    for (const auto& c : cases) EXPECT_EQ(SettingDaysOfMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

}  // namespace
