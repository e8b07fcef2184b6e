// The settings screen: its pages and paging over the menu tables, values
// reaching the settings store and the file saved once on leaving, the format
// and initialisation questions, the date editor setting the board's clock,
// and the timers and events it answers.
#include "CListSetting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "BoardClock.h"
#include "BoardPath.h"
#include "CKSIntegrity.h"
#include "GuiApp.h"
#include "GuiWindowIds.h"
#include "SettingScreenRig.h"
#include "setting.h"
#include "timer.h"

namespace {

using settingtest::Request;

class ListSetting : public settingtest::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        screen_ = new CListSetting(6, "ListSetting App", "BB_DEBUG_SETTING", draw_, fonts_);
        delete GuiAppSetScreen(6, screen_);
        timerTarget_ = screen_;
    }
    void Enter() {
        GuiAppChange(6);
        ASSERT_EQ(RequestIds(), std::vector<int32_t>{319});
    }
    const char* Page() const { return screen_->Window() ? screen_->Window()->GetName() : "(none)"; }
    void Tap(int32_t id) { ASSERT_TRUE(Touch(screen_, screen_->Window(), id)) << id << " not on " << Page(); }
    // The category's list, then its item's page.
    void OpenItem(int32_t category, int32_t row) {
        static const int32_t kMain[] = {SETTINGMAIN_ID_RECORD, SETTINGMAIN_ID_EVENT, SETTINGMAIN_ID_SOUND,
                                        SETTINGMAIN_ID_DISPLAY, SETTINGMAIN_ID_MEMORY, SETTINGMAIN_ID_TIME};
        Tap(kMain[category]);
        while (screen_->GetListInfo()->listIndex + 5 <= row) Tap(LIST_SETTING_LIST_ID_DOWN);
        Tap(LIST_SETTING_LIST_ID_LIST1 + row - screen_->GetListInfo()->listIndex);
    }
    bool CardCopy() const {
        struct stat st {};
        return BoardStat(SettingStorePath(1), &st) == 0;
    }
    CListSetting* screen_ = nullptr;
};

TEST_F(ListSetting, EntersOnTheMainPageWithTheExitTimer) {
    Enter();
    EXPECT_STREQ(Page(), "Setting Main");
    EXPECT_EQ(TimerPeriod(21), 60000);
    EXPECT_EQ(screen_->ExitFlag(), 0);
    Picture("setting-main");
}

// "Recording" has seven items: two list pages; a row past the end is empty.
TEST_F(ListSetting, ListPagesByFive) {
    Enter();
    Tap(SETTINGMAIN_ID_RECORD);
    EXPECT_STREQ(Page(), "ListSetting List Value");
    SettingListInfo* l = screen_->GetListInfo();
    EXPECT_EQ(l->listTotal, 7);
    Picture("setting-list-recording");
    Tap(LIST_SETTING_LIST_ID_DOWN);
    EXPECT_EQ(l->listIndex, 5);
    Tap(LIST_SETTING_LIST_ID_DOWN);
    EXPECT_EQ(l->listIndex, 5);
    testing::internal::CaptureStdout();
    Tap(LIST_SETTING_LIST_ID_LIST1 + 3);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Click empty list. 9/7"), std::string::npos);
    EXPECT_STREQ(Page(), "ListSetting List Value");
    Tap(LIST_SETTING_LIST_ID_UP);
    EXPECT_EQ(l->listIndex, 0);
    Tap(LIST_SETTING_LIST_ID_UP);
    EXPECT_EQ(l->listIndex, 0);
    Tap(LIST_SETTING_LIST_ID_BACK);
    EXPECT_STREQ(Page(), "Setting Main");
}

// "Time zone" has 39 values: the value page pages by five up to 35.
TEST_F(ListSetting, ValuePagesByFive) {
    Enter();
    OpenItem(5, 1);
    EXPECT_STREQ(Page(), "ListSetting Item Value");
    SettingListInfo* l = screen_->GetListInfo();
    EXPECT_EQ(l->itemTotal, 39);
    for (int page = 5; page <= 35; page += 5) {
        Tap(LIST_SETTING_ITEM_ID_DOWN);
        EXPECT_EQ(l->itemIndex, page);
    }
    Tap(LIST_SETTING_ITEM_ID_DOWN);
    EXPECT_EQ(l->itemIndex, 35);
    Picture("setting-values-timezone");
    // Row 4 of the last page is zone 39: past the end.
    testing::internal::CaptureStdout();
    Tap(LIST_SETTING_ITEM_ID_LIST1 + 4);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Click empty item. 40/39"), std::string::npos);
    Tap(LIST_SETTING_ITEM_ID_LIST1 + 3);  // zone 38
    EXPECT_EQ(GetSettingValue(139), 38);
    EXPECT_STREQ(Page(), "ListSetting List Value");
}

// A choice reaches the store at once; the file is saved, and the reload asked
// for, once, when the screen is left.
TEST_F(ListSetting, ChoicesReachTheStoreAndAreSavedOnceOnLeaving) {
    Enter();
    ASSERT_EQ(GetSettingValue(102), 1);
    OpenItem(3, 0);  // Brightness
    Tap(LIST_SETTING_ITEM_ID_LIST1 + 1);  // the value it has
    EXPECT_EQ((std::vector<Request>{{337, 1}}), Requests());
    EXPECT_FALSE(screen_->SettingsChanged());
    EXPECT_STREQ(Page(), "ListSetting List Value");
    Tap(LIST_SETTING_LIST_ID_LIST1);
    Picture("setting-values-brightness");
    Tap(LIST_SETTING_ITEM_ID_LIST1 + 2);
    EXPECT_EQ(GetSettingValue(102), 2);
    EXPECT_EQ((std::vector<Request>{{337, 2}}), Requests());
    EXPECT_TRUE(screen_->SettingsChanged());
    EXPECT_FALSE(CardCopy());

    Tap(LIST_SETTING_LIST_ID_LIVE);
    EXPECT_EQ((std::vector<Request>{{363, 0}, {323, 0}}), Requests());
    EXPECT_EQ(screen_->ExitFlag(), 1);
    ASSERT_TRUE(CardCopy());
    std::string saved;
    ASSERT_TRUE(BoardReadText(SettingStorePath(1), &saved));
    EXPECT_NE(saved.find("LCD_BRIGHTNESS=2"), std::string::npos) << saved;
    // Nothing is saved a second time when the registry leaves it later.
    BoardUnlink(SettingStorePath(1));
    GuiAppChange(1);
    EXPECT_FALSE(CardCopy());
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ListSetting, SpeakerTestUsesTheMixerLevel) {
    Enter();
    OpenItem(2, 2);
    Tap(LIST_SETTING_ITEM_ID_LIST1 + 2);
    EXPECT_EQ(GetSettingValue(130), 2);
    EXPECT_EQ((std::vector<Request>{{332, GetSpeakerVolumeValue()}}), Requests());
}

// Recording definition and SD allocation are written only after their
// question, and then format the card.
TEST_F(ListSetting, FormatChangingValuesWaitForTheirQuestion) {
    struct Case {
        int category, item, setting, value, yes, no, cards, card;
    } cases[] = {
        {0, 0, 0, 2, SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_YES,
         SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_NO, 1, 0},
        {4, 0, 124, 2, SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_YES,
         SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_NO, 2, 2},
    };
    for (const Case& c : cases) {
        MakeDefaultSetting();
        ClearSettingUpdate();
        GuiGetAppInfo()->memoryAssignArg = static_cast<uint8_t>(c.cards);
        const int before = GetSettingValue(c.setting);
        Enter();
        OpenItem(c.category, c.item);
        Tap(LIST_SETTING_ITEM_ID_LIST1 + c.value);
        EXPECT_EQ(GetSettingValue(c.setting), before);
        Tap(c.no);
        EXPECT_STREQ(Page(), "ListSetting List Value");
        EXPECT_EQ(GetSettingValue(c.setting), before);
        Tap(LIST_SETTING_LIST_ID_LIST1 + c.item);
        Tap(LIST_SETTING_ITEM_ID_LIST1 + c.value);
        if (c.setting == 0) Picture("setting-question-definition");
        Tap(c.yes);
        EXPECT_EQ(GetSettingValue(c.setting), c.value);
        EXPECT_EQ((std::vector<Request>{{363, 0}, {206, c.card}}), Requests()) << "setting " << c.setting;
        EXPECT_TRUE(CardCopy());
        EXPECT_EQ(IsTimerStart(21), 0);  // the screen waits for the controller
        GuiAppChange(1);
        Requests();
    }
}

TEST_F(ListSetting, FormatAndFolderRequests) {
    Enter();
    OpenItem(4, 2);
    Tap(FORMAT_POPUP_ID_YES);
    EXPECT_EQ((std::vector<Request>{{206, 0}}), Requests());
    GuiAppChange(1);
    Enter();
    OpenItem(4, 1);
    Tap(LIST_SETTING_ITEM_ID_LIST1 + 3);  // parking folder
    Tap(FOLDER_EMPTY_POPUP_ID_YES);
    EXPECT_EQ((std::vector<Request>{{209, 3}}), Requests());
    EXPECT_EQ(IsTimerStart(21), 0);
}

// Initialisation with the SD allocation off its default asks to format first.
TEST_F(ListSetting, SystemInitialisation) {
    ASSERT_EQ(SaveSettingValue(124, 2), 1);
    Enter();
    Tap(SETTINGMAIN_ID_INFO);
    EXPECT_STREQ(Page(), "System Info");
    Picture("setting-system-info");
    Tap(SETTING_SYS_INFO_ID_INIT);
    Tap(SETTING_SYS_INFO_ID_YES);
    Tap(SETTING_SYS_INFO_ID_FORMAT_POPUP_YES);
    EXPECT_EQ(GetSettingValue(124), GetSettingDefaultValue(124));
    EXPECT_EQ((std::vector<Request>{{363, 0}, {206, 2}}), Requests());
    EXPECT_TRUE(CardCopy());

    GuiAppChange(1);
    Enter();
    Tap(SETTINGMAIN_ID_INFO);
    Tap(SETTING_SYS_INFO_ID_INIT);
    Tap(SETTING_SYS_INFO_ID_YES);
    EXPECT_EQ((std::vector<Request>{{321, 0}}), Requests());
}

// The edited time goes to the board's clock once, when the editor is left.
TEST_F(ListSetting, DateEditorSetsTheBoardClock) {
    ASSERT_TRUE(BoardSetWallTime(1835481545));  // 2028-02-29 23:59:05
    Enter();
    OpenItem(5, 2);
    EXPECT_STREQ(Page(), "Timeset Value");
    Picture("setting-time-editor");
    Tap(SETTING_TIME_VALUE_ID_TIME_YEAR_UP);
    EXPECT_EQ(screen_->EditTime().tm_year, 129);
    EXPECT_EQ(screen_->EditTime().tm_mday, 28);
    Tap(SETTING_TIME_VALUE_ID_TIME_BACK);
    EXPECT_EQ((std::vector<Request>{{316, 0}}), Requests());
    // 2029-02-28 23:59:00, and the clock runs on from there.
    EXPECT_NEAR(static_cast<double>(BoardWallTime()), 1867017540.0, 5.0);
    EXPECT_STREQ(Page(), "ListSetting List Value");
    // Leaving again without a change sets nothing.
    Tap(LIST_SETTING_LIST_ID_LIST1 + 2);
    Tap(SETTING_TIME_VALUE_ID_TIME_BACK);
    EXPECT_TRUE(Requests().empty());
    // A change left by the exit timer is applied on the way to live view.
    Tap(LIST_SETTING_LIST_ID_LIST1 + 2);
    Tap(SETTING_TIME_VALUE_ID_TIME_MINUTE_DOWN);
    TimerAdvance(60000);
    EXPECT_EQ((std::vector<Request>{{316, 0}, {323, 0}}), Requests());
    EXPECT_EQ(screen_->ExitFlag(), 1);
}

TEST_F(ListSetting, ExitTimerRestartsOnEveryRelease) {
    Enter();
    TimerAdvance(59000);
    TouchAt(screen_, 470, 315);  // on no button
    TimerAdvance(59000);
    EXPECT_EQ(screen_->ExitFlag(), 0);
    TimerAdvance(1000);
    EXPECT_EQ((std::vector<Request>{{323, 0}}), Requests());
    EXPECT_EQ(IsTimerStart(21), 0);
}

// A stored value the item does not offer selects no row and is logged.
TEST_F(ListSetting, StoredValueOutsideItsTableIsLogged) {
    ASSERT_EQ(SaveSettingValue(124, 3), 1);  // drive only: the store's, not the screen's
    Enter();
    testing::internal::CaptureStdout();
    OpenItem(4, 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("setting 124 holds 3, outside its 3 values"),
              std::string::npos);
    EXPECT_STREQ(Page(), "ListSetting Item Value");
}

TEST_F(ListSetting, ControllerEvents) {
    Enter();
    // The ADAS page starts from the stored lines: SAVE alone writes nothing.
    ASSERT_EQ(SaveSettingValue(66, 150), 1);
    ClearSettingUpdate();
    screen_->onUserEvent(GuiUserEvent{265, {}});
    EXPECT_STREQ(Page(), "warning live");
    Tap(SETTING_WARNING_VALUE_ID_SAVE);
    EXPECT_EQ(GetSettingValue(66), 150);
    EXPECT_FALSE(screen_->SettingsChanged());
    screen_->onUserEvent(GuiUserEvent{266, {}});
    EXPECT_STREQ(Page(), "ListSetting List Value");
    EXPECT_EQ(screen_->GetListInfo()->mainIndex, 6);
    // The controller closes the settings: a change is saved, no reload asked.
    Tap(LIST_SETTING_LIST_ID_LIST1);  // LDWS
    Tap(LIST_SETTING_ITEM_ID_LIST1 + 1);
    EXPECT_EQ(GetSettingValue(70), 1);
    Requests();
    screen_->onUserEvent(GuiUserEvent{320, {}});
    EXPECT_TRUE(CardCopy());
    EXPECT_TRUE(Requests().empty());
    testing::internal::CaptureStdout();
    screen_->onUserEvent(GuiUserEvent{999, {}});
    screen_->onUserEvent(GuiUserEvent{203, {}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("USER event : Not used USER event - 999"), std::string::npos);
    EXPECT_NE(out.find("USER event : GUI_MSG_ID_UI_SD_INSERT"), std::string::npos);
}

TEST_F(ListSetting, InactiveScreenIgnoresInput) {
    testing::internal::CaptureStdout();
    TouchAt(screen_, 60, 60);
    screen_->onTimerEvent(21);
    screen_->onUserEvent(GuiUserEvent{265, {}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("onMouseEvent. Already exit. Skip"), std::string::npos);
    EXPECT_NE(out.find("onTimerEvent. Already exit. Skip"), std::string::npos);
    EXPECT_EQ(screen_->Window(), nullptr);
    EXPECT_TRUE(Requests().empty());
}

// The calibration item leaves for touch calibration; the return lands on the
// "Screen" list at the page of that item, with the exit timer running.
TEST_F(ListSetting, CalibrationItemAndItsReturn) {
    Enter();
    OpenItem(3, 6);
    EXPECT_EQ(GuiAppGetActiveId(), 2);
    EXPECT_EQ(GuiAppCalibrationReturn(), 6);
    EXPECT_EQ(IsTimerStart(21), 0);
    EXPECT_EQ(screen_->ExitFlag(), 1);
    GuiAppCalibrationToSetting();
    screen_->GotoCalibrationList();
    EXPECT_STREQ(Page(), "ListSetting List Value");
    EXPECT_EQ(screen_->GetListInfo()->mainIndex, 3);
    EXPECT_EQ(screen_->GetListInfo()->listIndex, 5);
    EXPECT_EQ(TimerPeriod(21), 60000);
    EXPECT_EQ(screen_->ExitFlag(), 0);
}

// The integrity checks are reached from the information page and come back
// to it.
TEST_F(ListSetting, IntegrityCheckReturnsToTheInformationPage) {
    auto* ks = new CKSIntegrity(6, "KS Integrity App", "BB_DEBUG_KSINTEGRITY", draw_, fonts_);
    delete GuiAppSetScreen(9, ks);
    Enter();
    Tap(SETTINGMAIN_ID_INFO);
    // The information page carries no integrity button: the id arrives as
    // the page's event would.
    GuiAppGotoKSIntegrityFromSetting(1);
    EXPECT_EQ(GuiAppGetActiveId(), 9);
    EXPECT_EQ(ks->ExitFlag(), 0);
    ASSERT_TRUE(Touch(ks, ks->Window(), KS_INTEGRITY_DELETE_ENTER));
    ASSERT_TRUE(Touch(ks, ks->Window(), KS_INTEGRITY_LIST_ID_BACK));
    EXPECT_EQ(GuiAppGetActiveId(), 6);
    EXPECT_STREQ(Page(), "System Info");
    EXPECT_EQ(screen_->ExitFlag(), 0);
}

}  // namespace
