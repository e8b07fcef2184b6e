/*
 * Turns touches, timer ticks and controller events into moves between the settings pages and into
 * requests to the controller. onMouseEvent resolves a touch to a component id and offers it to
 * four handlers in turn, which move the position kept in list_, replace window_ or store a value.
 * settingsChanged_ and timeChanged_ hold what is still to be saved or applied: GotoLive settles
 * both and asks for a reload, while SaveOnLeave settles them without one. Reload,
 * GotoCalibrationList or GotoInformationList has to run before events arrive, because these fetch
 * appInfo_ and clear exit_.
 */
#include "CListSetting.h"

#include <cstring>

#include "GuiApp.h"
#include "GuiDrawCallback.h"
#include "GuiPopup.h"
#include "GuiUiThread.h"
#include "GuiWindows.h"
#include "ScreenShared.h"
#include "SettingMenuTable.h"
#include "SettingTime.h"
#include "setting.h"
#include "timer.h"

namespace {

// Leaves the settings when it fires. Each release of a touch restarts it, and the steps that wait
// for the controller stop it first.
constexpr int32_t kTimerExit = 21;     // GUI_TIMER_ID_SETTING_EXIT
constexpr int32_t kTimerSysInfo = 22;  // GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE
constexpr int kExitMs = 60000;

// Requests to the controller.
constexpr int kReqFormat = 206, kReqFolderEmpty = 209, kReqTimeChange = 316, kReqEnter = 319, kReqInit = 321,
              kReqReset = 322, kReqExit = 323, kReqSpeakerTest = 332, kReqBrightnessTest = 337, kReqLoad = 363;
// Controller events.
constexpr int32_t kEvExitSetting = 320, kEvLiveStart = 265, kEvLiveStop = 266;

// Setting ids in the store. A change of bitrate, memory assignment or memory management goes
// together with a format, so ChooseValue asks before storing one, and SystemInit looks at the same
// three. A further setting of that sort has to be added in both places.
constexpr int kSettingVideoBitrate = 0, kSettingBrightness = 102, kSettingMemoryManage = 122,
              kSettingMemoryAssign = 124, kSettingSpeaker = 130, kSettingInitMark = 105;

struct EventName {
    int32_t id;
    const char* name;
};
// Names for LogEvent. The order is free, since the lookup compares ids one by one. List rows and
// time steps are left out because HandleListPages and TimeStep log those themselves.
const EventName kEventNames[] = {
    {SETTINGMAIN_ID_RECORD, "SETTINGMAIN_ID_RECORD"},
    {SETTINGMAIN_ID_WARNING, "SETTINGMAIN_ID_WARNING"},
    {SETTINGMAIN_ID_DISPLAY, "SETTINGMAIN_ID_DISPLAY"},
    {SETTINGMAIN_ID_MEMORY, "SETTINGMAIN_ID_MEMORY"},
    {SETTINGMAIN_ID_SOUND, "SETTINGMAIN_ID_SOUND"},
    {SETTINGMAIN_ID_TIME, "SETTINGMAIN_ID_TIME"},
    {SETTINGMAIN_ID_INFO, "SETTINGMAIN_ID_INFO"},
    {SETTINGMAIN_ID_RETURN, "SETTINGMAIN_ID_RETURN"},
    {SETTINGMAIN_ID_EVENT, "SETTINGMAIN_ID_EVENT"},
    {LIST_SETTING_LIST_ID_LIVE, "LIST_SETTING_LIST_ID_LIVE"},
    {LIST_SETTING_LIST_ID_BACK, "LIST_SETTING_LIST_ID_BACK"},
    {LIST_SETTING_LIST_ID_UP, "LIST_SETTING_LIST_ID_UP"},
    {LIST_SETTING_LIST_ID_DOWN, "LIST_SETTING_LIST_ID_DOWN"},
    {LIST_SETTING_ITEM_ID_LIVE, "LIST_SETTING_ITEM_ID_LIVE"},
    {LIST_SETTING_ITEM_ID_BACK, "LIST_SETTING_ITEM_ID_BACK"},
    {LIST_SETTING_ITEM_ID_UP, "LIST_SETTING_ITEM_ID_UP"},
    {LIST_SETTING_ITEM_ID_DOWN, "LIST_SETTING_ITEM_ID_DOWN"},
    {SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_YES, "SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_YES"},
    {SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_NO, "SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_NO"},
    {SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_YES,
     "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_YES"},
    {SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_NO, "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_NO"},
    {SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_YES, "SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_YES"},
    {SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_NO, "SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_NO"},
    {SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_YES, "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_YES"},
    {SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_NO, "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_NO"},
    {SD_SELECT_POPUP_ID_0, "SD_SELECT_POPUP_ID_0"},
    {SD_SELECT_POPUP_ID_1, "SD_SELECT_POPUP_ID_1"},
    {SD_SELECT_POPUP_ID_2, "SD_SELECT_POPUP_ID_2"},
    {SD_SELECT_POPUP_ID_CANCEL, "SD_SELECT_POPUP_ID_CANCEL"},
    {FORMAT_POPUP_ID_YES, "FORMAT_POPUP_ID_YES"},
    {FORMAT_POPUP_ID_NO, "FORMAT_POPUP_ID_NO"},
    {FOLDER_EMPTY_POPUP_ID_YES, "FOLDER_EMPTY_POPUP_ID_YES"},
    {FOLDER_EMPTY_POPUP_ID_NO, "FOLDER_EMPTY_POPUP_ID_NO"},
    {SETTING_SYS_INFO_ID_INIT, "SETTING_SYS_INFO_ID_INIT"},
    {SETTING_SYS_INFO_ID_BACK, "SETTING_SYS_INFO_ID_BACK"},
    {SETTING_SYS_INFO_ID_KS_CHANGE, "SETTING_SYS_INFO_ID_KS_CHANGE"},
    {SETTING_SYS_INFO_ID_KS_DELETE, "SETTING_SYS_INFO_ID_KS_DELETE"},
    {SETTING_SYS_INFO_ID_YES, "SETTING_SYS_INFO_ID_YES"},
    {SETTING_SYS_INFO_ID_NO, "SETTING_SYS_INFO_ID_NO"},
    {SETTING_SYS_INFO_ID_FORMAT_POPUP_YES, "SETTING_SYS_INFO_ID_FORMAT_POPUP_YES"},
    {SETTING_SYS_INFO_ID_FORMAT_POPUP_NO, "SETTING_SYS_INFO_ID_FORMAT_POPUP_NO"},
    {SETTING_TIME_VALUE_ID_TIME_LIVE, "SETTING_TIME_VALUE_ID_TIME_LIVE"},
    {SETTING_TIME_VALUE_ID_TIME_BACK, "SETTING_TIME_VALUE_ID_TIME_BACK"},
    {SETTING_WARNING_VALUE_ID_SAVE, "SETTING_WARNING_VALUE_ID_SAVE"},
    {SETTING_WARNING_VALUE_ID_CANCEL, "SETTING_WARNING_VALUE_ID_CANCEL"},
    {SETTING_WARNING_VALUE_ID_HORIZON_UP, "SETTING_WARNING_VALUE_ID_HORIZON_UP"},
    {SETTING_WARNING_VALUE_ID_HORIZON_DOWN, "SETTING_WARNING_VALUE_ID_HORIZON_DOWN"},
    {SETTING_WARNING_VALUE_ID_BONNET_UP, "SETTING_WARNING_VALUE_ID_BONNET_UP"},
    {SETTING_WARNING_VALUE_ID_BONNET_DOWN, "SETTING_WARNING_VALUE_ID_BONNET_DOWN"},
    {SETTING_WARNING_VALUE_ID_CENTER_LEFT, "SETTING_WARNING_VALUE_ID_CENTER_LEFT"},
    {SETTING_WARNING_VALUE_ID_CENTER_RIGHT, "SETTING_WARNING_VALUE_ID_CENTER_RIGHT"},
};

const char kBanner[] = "++++++++++++++++++++++++++++++++++++++++++++++++++++++\n";

}  // namespace

// list_ points at the structure returned by GuiGetSettingListInfo; this class changes its contents
// but never frees it. appInfo_ stays null until one of the entry methods fetches it.
CListSetting::CListSetting(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                           TTF_Font** fonts)
    : CPlainScreen(id, name, debugVariable, surface, fonts), list_(GuiGetSettingListInfo()) {
    // This screen always logs at level 3, whatever its debug variable says.
    logLevel_ = 3;
}

// The qualified call names this class's own Exit, the one a destructor would reach in any case. A
// change that is still pending at this point is therefore saved through SaveOnLeave.
CListSetting::~CListSetting() { CListSetting::Exit(); }

// The current window was built on the previous surface, so it is dropped here. No page is put in
// its place; the next entry method builds one.
void CListSetting::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    CPlainScreen::Reset(surface, fonts);
    Show(nullptr);
}

// Page changes call this twice, with nullptr and then with the new window. The factory call is an
// argument of the second call, so it runs after the old window has been let go; a single call
// would build the new window while the old one was still in window_.
void CListSetting::Show(CWindowBase* window) { ScreenShowWindow(&window_, window); }

// Repaints the existing window instead of building another. Paging depends on this: the list
// windows were created with the list_ pointer, so a moved index shows up on the next draw.
void CListSetting::Redraw() {
    if (window_ == nullptr) return;
    window_->Draw(0);
    window_->UpdateArea();
}

// Moves a page of rows up (step -1) or down, and redraws when it moved.
void CListSetting::Page(int32_t* index, int32_t page, int32_t total, int32_t step) {
    // Moving up stops at 0, so an index smaller than a page cannot turn negative: 3 with a page of
    // 5 gives 0, not -2.
    if (step < 0) {
        if (*index == 0) return;
        *index = *index - page < 0 ? 0 : *index - page;
    } else {
        // The index moves down only while a further page has at least one row. With 12 rows and a
        // page of 5 it goes 0, 5, 10 and then stays, because 10 + 5 is past the end.
        if (total <= page || *index + page >= total) return;
        *index += page;
    }
    Redraw();
}

// An id that is not in the table is passed over without a log line.
void CListSetting::LogEvent(int32_t id) {
    for (const EventName& e : kEventNames)
        if (e.id == id) return Log(1, "Event : %s\n", e.name);
}

// Gives 2 once memoryAssignArg reaches 2, otherwise 0. It also gives 0 while appInfo_ has not been
// fetched. This is the starting choice, and the card selection popup may replace it.
int32_t CListSetting::CardOfFormat() const { return appInfo_ != nullptr && appInfo_->memoryAssignArg >= 2 ? 2 : 0; }

// A fresh entry from outside the settings. The cutoff table is selected from voltageType before
// any page is built, and both change flags start at zero, so nothing from an earlier visit is
// saved again.
void CListSetting::Reload() {
    appInfo_ = GuiGetAppInfo();
    SettingSelectCutoffTable(appInfo_->voltageType);
    std::memset(list_, 0, sizeof *list_);
    GuiUiCommand(kReqEnter);
    KillTimer(kTimerSysInfo);
    StartTimer(kTimerExit, kExitMs);
    timeChanged_ = 0;
    settingsChanged_ = 0;
    GotoMain(0);
    // The event handlers ignore everything while exit_ is above zero, so an entry that left it set
    // would show a page that does not react.
    exit_ = 0;
}

// Unlike Reload, this sends no enter request and leaves the change flags as they are, so the visit
// goes on where it was. The exit timer has to be started again because GotoItem stopped it before
// calibration.
void CListSetting::GotoCalibrationList() {
    appInfo_ = GuiGetAppInfo();
    StartTimer(kTimerExit, kExitMs);
    // Row 6 is rounded down to its page by GotoList. With five rows a page, 6 - 6 % 5 = 5, so the
    // second page opens.
    GotoList(1, 0, 3, 6);
    exit_ = 0;
}

void CListSetting::GotoInformationList() {
    appInfo_ = GuiGetAppInfo();
    StartTimer(kTimerExit, kExitMs);
    // The first argument must be above zero: a category without a list page opens its content only
    // on entry and otherwise falls back to the main page.
    GotoList(1, 0, 7, 0);
    exit_ = 0;
}

// Clears the position in list_, so the next category starts at its first page. A nonzero argument
// marks a change, but zero does not take back a mark made earlier.
void CListSetting::GotoMain(int32_t changed) {
    std::memset(list_, 0, sizeof *list_);
    if (changed != 0) settingsChanged_ = 1;
    Show(nullptr);
    Show(GuiCreateSettingMainWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
}

// The first argument gives the direction: above zero when a category is entered, zero when coming
// back from one of its pages. An unknown category ends on the main page instead of leaving the
// screen without a window.
void CListSetting::GotoList(int32_t enter, int32_t changed, int32_t category, int32_t row) {
    const SettingMenuInfo* c = SettingCategory(category);
    if (c == nullptr) {
        Log(-1, "GotoList. category %d is not in the menu\n", category);
        return GotoMain(changed);
    }
    list_->currentMenu = *c;
    list_->mainIndex = category;
    // Rounds the row down to the start of its page. Callers can thus pass the row they came from
    // and get the page that contains it.
    list_->listIndex = row - row % kSettingPageRows;
    list_->listPage = kSettingPageRows;
    list_->listTotal = c->itemCount;
    list_->itemIndex = 0;
    list_->itemPage = kSettingPageRows;
    list_->itemTotal = 0;
    if (c->kind == SETTING_KIND_VALUES || c->kind == SETTING_KIND_SYSINFO) {
        // These categories have no list page between the main page and their content. Coming back
        // has to skip to the main page, or Back would reopen the page just left.
        if (enter <= 0) return GotoMain(changed);
        if (c->kind == SETTING_KIND_VALUES) return GotoItem(list_->listIndex);
        return ShowSystemInfo();
    }
    Log(3, "GotoList(%d). mainIndex:%d, listIndex:%d, listPage:%d, listTotal:%d, itemIndex:%d, itemPage:%d, "
           "itemTotal:%d\n",
        changed, list_->mainIndex, list_->listIndex, list_->listPage, list_->listTotal, list_->itemIndex,
        list_->itemPage, list_->itemTotal);
    if (changed != 0) settingsChanged_ = 1;
    Show(nullptr);
    Show(GuiCreateSettingListWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3], list_));
}

// listIndex holds the row that GotoItem opened, so the list returns on the page of that item and
// not at the top.
void CListSetting::BackToList(int32_t changed) { GotoList(0, changed, list_->mainIndex, list_->listIndex); }

// Opens whatever the item's kind calls for: another screen, the time editor, a format question,
// system information or a page of values. A row outside the menu is logged and the present window
// stays.
void CListSetting::GotoItem(int32_t row) {
    const SettingMenuInfo* c = SettingCategory(list_->mainIndex);
    const SettingMenuInfo* item = SettingItem(list_->mainIndex, row);
    if (c == nullptr || item == nullptr) {
        Log(-1, "GotoItem. row %d is not in category %d\n", row, list_->mainIndex);
        return;
    }
    // From here listIndex is the chosen row and no longer a page start. ChooseValue reads it to
    // find the item again, and BackToList turns it back into a page start.
    list_->listIndex = row;
    list_->currentMenu = *c;
    list_->listTotal = c->itemCount;
    list_->listPage = kSettingPageRows;
    list_->itemTotal = item->itemCount;
    list_->itemIndex = 0;
    list_->itemPage = kSettingPageRows;
    switch (item->kind) {
        case SETTING_KIND_CALIBRATION:
            // The minute already running must not end the settings in the middle of the
            // calibration. GotoCalibrationList starts it again afterwards.
            KillTimer(kTimerExit);
            KillTimer(kTimerSysInfo);
            GuiAppGotoCalibrationFromSetting();
            return;
        case SETTING_KIND_TIME:
            TimeSetInit();
            return;
        case SETTING_KIND_FORMAT:
            // Set before the question because the popup for a single card passes no card number.
            // Where the selection popup is shown, the card picked there replaces this value.
            formatCard_ = CardOfFormat();
            Show(nullptr);
            if (appInfo_ != nullptr && appInfo_->memoryAssignArg > 1) {
                Show(GuiCreateSdSelectPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3],
                                            SD_SELECT_POPUP_ID_0, SD_SELECT_POPUP_ID_1, SD_SELECT_POPUP_ID_2,
                                            SD_SELECT_POPUP_ID_CANCEL));
            } else {
                FormatQuestion();
            }
            return;
        case SETTING_KIND_SYSINFO:
            ShowSystemInfo();
            return;
        case SETTING_KIND_NONE:
            return;
        default:
            break;
    }
    const int setting = SettingItemSettingId(item);
    // A negative id means the item has no stored setting to check, and the value page is still
    // opened. A value out of range is logged but left unchanged.
    if (setting >= 0) {
        // A stored value the item does not offer shows no row as chosen.
        const int value = GetSettingValue(setting);
        if (value < 0 || value >= item->itemCount)
            Log(-1, "GotoItem. setting %d holds %d, outside its %d values\n", setting, value, item->itemCount);
    }
    Log(3, "GotoItem. mainIndex:%d, listIndex:%d, listPage:%d, listTotal:%d, itemIndex:%d, itemPage:%d, "
           "itemTotal:%d\n",
        list_->mainIndex, list_->listIndex, list_->listPage, list_->listTotal, list_->itemIndex, list_->itemPage,
        list_->itemTotal);
    Show(nullptr);
    Show(GuiCreateSettingItemWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3], list_));
}

void CListSetting::ShowSystemInfo() {
    Show(nullptr);
    Show(GuiCreateSystemInfoWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
    // The page can also be reached from outside through GotoInformationList, and its buttons work
    // only with exit_ at zero.
    exit_ = 0;
}

void CListSetting::FormatQuestion() {
    Show(nullptr);
    Show(GuiCreateFormatPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3], FORMAT_POPUP_ID_YES,
                              FORMAT_POPUP_ID_NO));
}

// Takes the row on the visible page and adds the first value shown. With itemIndex 5 and row 2, j
// is 7, which needs at least 8 values; a tap below the last value is logged and the page stays.
void CListSetting::ChooseValue(int32_t row) {
    const SettingMenuInfo* item = SettingItem(list_->mainIndex, list_->listIndex);
    if (item == nullptr) return;
    const int32_t j = list_->itemIndex + row;
    if (j + 1 > item->itemCount) return Log(3, "Click empty item. %d/%d\n", j + 1, item->itemCount);
    if (item->kind == SETTING_KIND_FOLDER) {
        // Kept until the question is answered; YES sends this index with the folder request.
        folder_ = j;
        Show(nullptr);
        Show(GuiCreateFolderEmptyPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3], j));
        return;
    }
    const int setting = SettingItemSettingId(item);
    if (setting < 0) return;
    // Lets the user see or hear the setting at once. It reads the stored value, so for a new
    // choice it has to run after the save.
    auto test = [&]() {
        if (setting == kSettingBrightness) GuiUiParamCommand(kReqBrightnessTest, GetSettingValue(kSettingBrightness));
        else if (setting == kSettingSpeaker) GuiUiParamCommand(kReqSpeakerTest, GetSpeakerVolumeValue());
    };
    // Tapping the current value repeats the brightness or speaker test but marks no change.
    // Because this comes before the format check, choosing the same bitrate or memory setting
    // again does not ask for a format.
    if (GetSettingValue(setting) == j) {
        test();
        return BackToList(0);
    }
    // Nothing is stored yet. The choice waits in pending_ until the user agrees to the format.
    if (setting == kSettingVideoBitrate || setting == kSettingMemoryAssign || setting == kSettingMemoryManage)
        return OpenConfirm(setting, j);
    // A refused value leaves the old one in force, so the list returns without a change mark and
    // without a test.
    if (SaveSettingValue(setting, j) <= 0) {
        Log(-1, "setting %d refuses the value %d; kept %d\n", setting, j, GetSettingValue(setting));
        return BackToList(0);
    }
    test();
    BackToList(1);
}

// Keeps the value and the target card for the handler of the YES button. NO needs no undo, since
// the store has not been touched.
void CListSetting::OpenConfirm(int32_t setting, int32_t value) {
    pending_ = value;
    formatCard_ = CardOfFormat();
    Show(nullptr);
    const int32_t x = area_[0], y = area_[1], w = area_[2], h = area_[3];
    if (setting == kSettingVideoBitrate)
        Show(GuiCreateRecDefinitionPopup(surface_, fonts_, x, y, w, h, 0,
                                         SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_YES,
                                         SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_NO));
    else if (setting == kSettingMemoryAssign)
        Show(GuiCreateSdAllocPopup(surface_, fonts_, x, y, w, h,
                                   SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_YES,
                                   SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_NO));
    else
        Show(GuiCreateFormatPopup(surface_, fonts_, x, y, w, h, SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_YES,
                                  SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_NO));
}

// YES of the recording-definition and SD-allocation questions: the value is
// stored, the settings saved and the card formatted for it.
void CListSetting::ConfirmFormat(int32_t setting) {
    // Set before the store is asked, so SettingLoadRequest below gets past its check even when the
    // store refuses the value.
    settingsChanged_ = 1;
    if (SaveSettingValue(setting, pending_) <= 0)
        Log(-1, "setting %d refuses the value %d; kept %d\n", setting, pending_, GetSettingValue(setting));
    // The settings are saved and the reload is requested before the format request is sent.
    // SettingLoadRequest also clears the change flag, so a later Exit does not save a second time.
    SettingLoadRequest();
    KillTimer(kTimerExit);
    KillTimer(kTimerSysInfo);
    Show(nullptr);
    const int32_t x = area_[0], y = area_[1], w = area_[2], h = area_[3];
    Show(setting == kSettingVideoBitrate ? GuiCreateRecDefinitionWaitPopup(surface_, fonts_, x, y, w, h)
                                         : GuiCreateSdAllocWaitPopup(surface_, fonts_, x, y, w, h));
    Log(0, "%s ------> SD%d Format Request.\n", name_, formatCard_);
    GuiUiParamCommand(kReqFormat, formatCard_);
}

// Shared by the plain format, the memory management change and the initialisation that needs a
// format. formatCard_ must be set beforehand. Pending settings are saved first, then the timers
// are stopped so that the running minute does not expire during the format.
void CListSetting::FormatRequest() {
    SettingLoadRequest();
    KillTimer(kTimerExit);
    KillTimer(kTimerSysInfo);
    Show(nullptr);
    Show(GuiCreateFormatWaitPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
    Log(0, "%s ------> SD%d Format Request.\n", name_, formatCard_);
    GuiUiParamCommand(kReqFormat, formatCard_);
}

void CListSetting::SettingLoadRequest() {
    // Either sign of a change is enough: the flag of this screen or the update mark of the
    // settings store. With neither, no file is written and the controller is not asked to reload.
    if (settingsChanged_ == 0 && IsSettingUpdate() <= 0) return;
    if (SettingSave(1) <= 0) Log(-1, "SettingLoadRequest. the settings file was not saved\n");
    Log(0, "%s ------> Setting Load Request.\n", name_);
    GuiUiCommand(kReqLoad);
    settingsChanged_ = 0;
}

// Runs after YES to the initialisation question. If one of the three settings tied to a format
// differs from its default, a second question comes first, and its YES continues in
// HandleTimeAndInfo. With all three at their defaults, the initialisation is requested directly
// and no card is formatted from here.
void CListSetting::SystemInit() {
    const int ids[] = {kSettingMemoryManage, kSettingVideoBitrate, kSettingMemoryAssign};
    for (int id : ids) {
        if (GetSettingValue(id) != GetSettingDefaultValue(id)) {
            Show(nullptr);
            Show(GuiCreateFormatPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3],
                                      SETTING_SYS_INFO_ID_FORMAT_POPUP_YES, SETTING_SYS_INFO_ID_FORMAT_POPUP_NO));
            return;
        }
    }
    KillTimer(kTimerExit);
    KillTimer(kTimerSysInfo);
    SaveSettingValue(kSettingInitMark, GetSettingDefaultValue(kSettingInitMark));
    Show(nullptr);
    Show(GuiCreateSystemInitWaitPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
    // Both change marks are cleared after the init mark is stored, so leaving the screen later
    // does not save the settings of before over the initialised ones.
    settingsChanged_ = 0;
    ClearSettingUpdate();
    Log(0, "%s ------> System Init Request.\n", name_);
    GuiUiCommand(kReqInit);
}

void CListSetting::TimeSetInit() {
    // The edit starts from a fresh time on each entry. It is stored before the window is built
    // because the window receives no time as an argument.
    SettingTimeStart(&edit_);
    SettingTimeStore(edit_);
    Show(nullptr);
    Show(GuiCreateTimeSetWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
}

// Changes only the edited copy; the clock stays as it is until TimeApply. An id that
// SettingTimeStep does not accept leaves timeChanged_ alone, so merely opening the editor never
// sets the clock.
void CListSetting::TimeStep(int32_t id) {
    Log(1, "Event : SETTING_TIME_VALUE_ID_TIME_YEAR_UP - %d\n", id);
    int32_t field = 0;
    bool dayCut = false;
    if (!SettingTimeStep(&edit_, id, &field, &dayCut)) return;
    timeChanged_ = 1;
    SettingTimeStore(edit_);
    if (window_ == nullptr) return;
    window_->Update(COMPONENT_TYPE_BUTTON, field, 1);
    // One step may alter two fields, as when the month moves on from the 31st into a shorter one,
    // so the day button is repainted too.
    if (dayCut) window_->Update(COMPONENT_TYPE_BUTTON, SETTING_TIME_VALUE_ID_DAY, 1);
}

void CListSetting::TimeApply() {
    time_t t = 0;
    // An edited date that cannot be converted ends here, with no request sent. In the log line tm
    // counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as 2024-01.
    if (!SettingTimeToClock(edit_, &t)) {
        Log(-1, "TimeApply. %04d-%02d-%02d %02d:%02d is no time; the clock is kept\n", edit_.tm_year + 1900,
            edit_.tm_mon + 1, edit_.tm_mday, edit_.tm_hour, edit_.tm_min);
        return;
    }
    if (!SettingTimeSetClock(t)) Log(-1, "TimeApply. the clock refused %lld\n", static_cast<long long>(t));
    GuiUiCommand(kReqTimeChange);
}

void CListSetting::SaveAdas() {
    // Compares with the store first, so pressing SAVE without a difference causes no save or
    // reload later. The same three ids are read into adas_ when the live page opens; the two
    // places must keep the same order.
    if (adas_[0] == GetSettingValue(66) && adas_[1] == GetSettingValue(68) && adas_[2] == GetSettingValue(69)) return;
    SaveSettingValue(66, adas_[0]);
    SaveSettingValue(68, adas_[1]);
    SaveSettingValue(69, adas_[2]);
    settingsChanged_ = 1;
}

void CListSetting::GotoLive() {
    Log(3, "GotoLive : %d, %d\n", timeChanged_, settingsChanged_);
    if (timeChanged_ != 0) {
        // Cleared before the clock is set, because Exit below runs SaveOnLeave, which would
        // otherwise apply the edited time a second time.
        timeChanged_ = 0;
        TimeApply();
    }
    SettingLoadRequest();
    Show(nullptr);
    Show(GuiCreateRecordBeginPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
    Log(0, "%s ------> Record Start Request.\n", name_);
    GuiUiParamCommand(kReqExit, 0);
    // Comes last since it drops the window and shuts out further events. Both change flags are
    // zero by now, so its SaveOnLeave writes nothing.
    CListSetting::Exit();
}

// A leave that did not pass through GotoLive (power off, a switch by the
// registry): what changed is still kept, but no reload is asked for.
void CListSetting::SaveOnLeave(bool withStoreUpdate) {
    // The exit event passes true and also counts the update mark of the store; Exit passes false
    // and relies on the flag of this screen alone. Both flags are cleared at the end, so an exit
    // event followed by Exit saves once.
    const bool settings = settingsChanged_ != 0 || (withStoreUpdate && IsSettingUpdate() > 0);
    if (settings || timeChanged_ != 0) {
        Log(3, "%s", kBanner);
        Log(3, " Setting Exit. Config file is not saved. Save.(%d,%d) \n", settingsChanged_, timeChanged_);
        Log(3, " (Setting is exit by app because of power off) \n");
        Log(3, "%s", kBanner);
    }
    if (timeChanged_ != 0) TimeApply();
    if (settings) SettingSave(1);
    settingsChanged_ = 0;
    timeChanged_ = 0;
}

// exit_ is set first, so timer, touch and user events that still come in are turned away. Calling
// it again does no harm to the settings, as the flags are already clear.
void CListSetting::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
    KillTimer(kTimerExit);
    KillTimer(kTimerSysInfo);
    Show(nullptr);
    SaveOnLeave(false);
}

void CListSetting::onTimerEvent(int32_t id) {
    if (exit_ > 0) return Log(-1, "onTimerEvent. Already exit. Skip\n");
    if (id == kTimerExit) {
        Log(1, "TIMER event : GUI_TIMER_ID_SETTING_EXIT\n");
        // A minute without a touch ends the settings just as the return button does, with changes
        // saved and not discarded.
        return GotoLive();
    }
    if (id == kTimerSysInfo) return Log(4, "TIMER event : GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE\n");
    Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
}

void CListSetting::onUserEvent(GuiUserEvent event) {
    if (exit_ > 0) return Log(-1, "onUserEvent. Already exit. Skip\n");
    // Events found by this lookup are logged and go no further; the switch sees the rest.
    if (const char* name = ScreenLoggedUserEventName(event.id)) return Log(2, "USER event : %s\n", name);
    switch (event.id) {
        case kEvExitSetting:
            Log(1, "USER event : GUI_MSG_ID_UI_EXIT_SETTING\n");
            // Saves but leaves the window and exit_ as they are; closing the screen is left to
            // Exit.
            SaveOnLeave(true);
            return;
        case kEvLiveStart:
            Log(1, "USER event : GUI_MSG_ID_UI_RECORD_LIVE_START\n");
            // The page starts from the stored lines, so SAVE without an
            // adjustment writes nothing instead of zeros.
            adas_[0] = GetSettingValue(66);
            adas_[1] = GetSettingValue(68);
            adas_[2] = GetSettingValue(69);
            Show(nullptr);
            Show(GuiCreateWarningLiveWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
            return;
        case kEvLiveStop:
            Log(1, "USER event : GUI_MSG_ID_UI_RECORD_LIVE_STOP\n");
            StartTimer(kTimerExit, kExitMs);
            // Returns to the warning category after the live page. Row 3 lies on the first page
            // when a page has five rows.
            GotoList(1, 0, 6, 3);
            return;
        default:
            Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
    }
}

void CListSetting::onMouseEvent(GuiMouseEvent event) {
    if (exit_ > 0) return Log(-1, "onMouseEvent. Already exit. Skip\n");
    bool released = false;
    // The release restarts the exit timer before the id is handled. The order matters: handlers
    // that begin a format or an initialisation stop the timer, and a restart after them would undo
    // that.
    const int32_t id = ScreenTouch(this, window_, event, &released);
    // Every release keeps the settings open for another minute.
    if (released) StartTimer(kTimerExit, kExitMs);
    if (id <= 0) return;
    LogEvent(id);
    // The handlers are tried from left to right and the first one that knows the id ends the
    // search, so an id should be claimed by one handler only.
    if (HandleMainPage(id) || HandleListPages(id) || HandlePopups(id)) return;
    HandleTimeAndInfo(id);
}

// The third argument of GotoList is the category's index in the menu table, which does not follow
// from the button ids. Reordering the table means changing these numbers, as well as those in
// GotoCalibrationList, GotoInformationList and the live stop event.
bool CListSetting::HandleMainPage(int32_t id) {
    switch (id) {
        case SETTINGMAIN_ID_RECORD: GotoList(1, 0, 0, 0); return true;
        case SETTINGMAIN_ID_EVENT: GotoList(1, 0, 1, 0); return true;
        case SETTINGMAIN_ID_SOUND: GotoList(1, 0, 2, 0); return true;
        case SETTINGMAIN_ID_DISPLAY: GotoList(1, 0, 3, 0); return true;
        case SETTINGMAIN_ID_MEMORY: GotoList(1, 0, 4, 0); return true;
        case SETTINGMAIN_ID_TIME: GotoList(1, 0, 5, 0); return true;
        case SETTINGMAIN_ID_WARNING: GotoList(1, 0, 6, 0); return true;
        case SETTINGMAIN_ID_INFO: GotoList(1, 0, 7, 0); return true;
        case SETTINGMAIN_ID_RETURN: GotoLive(); return true;
        default: return false;
    }
}

bool CListSetting::HandleListPages(int32_t id) {
    // The range test and the subtraction need the five row ids to be consecutive. With listIndex
    // 5, the third row gives k = 2 and opens row 7, provided the category has at least 8 items.
    if (id >= LIST_SETTING_LIST_ID_LIST1 && id <= LIST_SETTING_LIST_ID_LIST5) {
        const int32_t k = id - LIST_SETTING_LIST_ID_LIST1;
        Log(1, "Event : LIST_SETTING_LIST_ID_LIST%d\n", k + 1);
        const int32_t row = list_->listIndex + k;
        const int32_t count = list_->currentMenu.itemCount;
        if (row + 1 <= count) GotoItem(row);
        else Log(3, "Click empty list. %d/%d\n", row + 1, count);
        return true;
    }
    if (id >= LIST_SETTING_ITEM_ID_LIST1 && id <= LIST_SETTING_ITEM_ID_LIST5) {
        Log(1, "Event : LIST_SETTING_ITEM_ID_LIST%d \n", id - LIST_SETTING_ITEM_ID_LIST1 + 1);
        ChooseValue(id - LIST_SETTING_ITEM_ID_LIST1);
        return true;
    }
    switch (id) {
        case LIST_SETTING_LIST_ID_LIVE:
        case LIST_SETTING_ITEM_ID_LIVE: GotoLive(); return true;
        // Zero means this step adds no change. A mark made earlier stays, so the save still
        // happens on leaving.
        case LIST_SETTING_LIST_ID_BACK: GotoMain(0); return true;
        case LIST_SETTING_ITEM_ID_BACK: BackToList(0); return true;
        case LIST_SETTING_LIST_ID_UP: Page(&list_->listIndex, list_->listPage, list_->listTotal, -1); return true;
        case LIST_SETTING_LIST_ID_DOWN: Page(&list_->listIndex, list_->listPage, list_->listTotal, 1); return true;
        case LIST_SETTING_ITEM_ID_UP: Page(&list_->itemIndex, list_->itemPage, list_->itemTotal, -1); return true;
        case LIST_SETTING_ITEM_ID_DOWN: Page(&list_->itemIndex, list_->itemPage, list_->itemTotal, 1); return true;
        default: return false;
    }
}

bool CListSetting::HandlePopups(int32_t id) {
    switch (id) {
        case SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_YES: ConfirmFormat(kSettingVideoBitrate); return true;
        case SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_YES: ConfirmFormat(kSettingMemoryAssign); return true;
        case SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_YES:
            // Marks the change before FormatRequest, whose first step saves the settings only if a
            // change is known.
            settingsChanged_ = 1;
            if (SaveSettingValue(kSettingMemoryManage, pending_) <= 0)
                Log(-1, "setting %d refuses the value %d\n", kSettingMemoryManage, pending_);
            FormatRequest();
            return true;
        case SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_YES:
            settingsChanged_ = 1;
            SaveSettingValue(kSettingMemoryAssign, pending_);
            KillTimer(kTimerExit);
            KillTimer(kTimerSysInfo);
            Show(nullptr);
            Show(GuiCreateSdAllocWaitPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
            // The settings file is written before the reset is requested; the mark set above makes
            // sure this call does not return early.
            SettingLoadRequest();
            Log(0, "%s ------> System Reset Request.\n", name_);
            GuiUiCommand(kReqReset);
            return true;
        case SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_NO:
        case SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_NO:
        case SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_NO:
        // pending_ is simply left unused, so the store keeps the earlier value.
        case SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_NO: BackToList(0); return true;
        // The choice replaces the card set in GotoItem and then asks for confirmation; nothing is
        // formatted until that second popup is answered with YES.
        case SD_SELECT_POPUP_ID_0: formatCard_ = 0; FormatQuestion(); return true;
        case SD_SELECT_POPUP_ID_2: formatCard_ = 2; FormatQuestion(); return true;
        case SD_SELECT_POPUP_ID_1: return true;
        case SD_SELECT_POPUP_ID_CANCEL:
        case FORMAT_POPUP_ID_NO:
        case FOLDER_EMPTY_POPUP_ID_NO: BackToList(1); return true;
        case FORMAT_POPUP_ID_YES: FormatRequest(); return true;
        case FOLDER_EMPTY_POPUP_ID_YES:
            // The running minute must not end the settings while the folder is being emptied.
            // Unlike a format, this saves no pending settings, so their mark lasts until the
            // screen is left.
            KillTimer(kTimerExit);
            KillTimer(kTimerSysInfo);
            Show(nullptr);
            Show(GuiCreateFolderEmptyWaitPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
            Log(0, "%s ------> Folder Empty Request.\n", name_);
            GuiUiParamCommand(kReqFolderEmpty, folder_);
            return true;
        default: return false;
    }
}

bool CListSetting::HandleTimeAndInfo(int32_t id) {
    // Covers the up and down buttons from year to minute as one run of ids, which therefore has to
    // stay unbroken in the enumeration.
    if (id >= SETTING_TIME_VALUE_ID_TIME_YEAR_DOWN && id <= SETTING_TIME_VALUE_ID_TIME_MINUTE_UP) {
        TimeStep(id);
        return true;
    }
    switch (id) {
        case SETTING_TIME_VALUE_ID_TIME_BACK:
            if (timeChanged_ != 0) {
                // Leaving the editor sets the clock at once. The flag is cleared first so that
                // GotoLive or Exit does not set it to the same edited time again later.
                timeChanged_ = 0;
                TimeApply();
            }
            BackToList(0);
            return true;
        case SETTING_TIME_VALUE_ID_TIME_LIVE: GotoLive(); return true;
        case SETTING_SYS_INFO_ID_BACK: GotoMain(0); return true;
        case SETTING_SYS_INFO_ID_INIT:
            KillTimer(kTimerSysInfo);
            Show(nullptr);
            Show(GuiCreateSystemInitPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
            return true;
        // 2 asks for the check of changed files and 1 for that of deleted files, the numbering
        // used by CKSIntegrity.
        case SETTING_SYS_INFO_ID_KS_CHANGE: GuiAppGotoKSIntegrityFromSetting(2); return true;
        case SETTING_SYS_INFO_ID_KS_DELETE: GuiAppGotoKSIntegrityFromSetting(1); return true;
        case SETTING_SYS_INFO_ID_NO: ShowSystemInfo(); return true;
        case SETTING_SYS_INFO_ID_YES: SystemInit(); return true;
        case SETTING_SYS_INFO_ID_FORMAT_POPUP_YES:
            // The defaults are made first and the store is marked as updated, so
            // SettingLoadRequest inside FormatRequest saves them even if this screen has no change
            // of its own. The card is set to 2 here regardless of CardOfFormat.
            MakeDefaultSetting();
            SetSettingUpdate();
            formatCard_ = 2;
            FormatRequest();
            return true;
        case SETTING_SYS_INFO_ID_FORMAT_POPUP_NO: GotoMain(0); return true;
        // The page stays open after saving; the values reach the settings file when the screen is
        // left.
        case SETTING_WARNING_VALUE_ID_SAVE: SaveAdas(); return true;
        case SETTING_WARNING_VALUE_ID_CANCEL:
        case SETTING_WARNING_VALUE_ID_HORIZON_UP:
        case SETTING_WARNING_VALUE_ID_HORIZON_DOWN:
        case SETTING_WARNING_VALUE_ID_BONNET_UP:
        case SETTING_WARNING_VALUE_ID_BONNET_DOWN:
        case SETTING_WARNING_VALUE_ID_CENTER_LEFT:
        case SETTING_WARNING_VALUE_ID_CENTER_RIGHT: return true;
        default: return false;
    }
}
