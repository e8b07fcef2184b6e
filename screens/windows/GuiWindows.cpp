/*
 * Turns tables of coordinates, picture numbers and string ids into windows. A typical builder
 * allocates a CWindowBase, adds the background picture, then loops over a local table to add
 * images and buttons, and returns the window without drawing it. Content known only at run time is
 * left to draw callbacks; such texts carry string id -1. The list-like pages share AddTitleBar and
 * AddListColumn, and the two settings lists also share CreateListPage. Those two pass their
 * SettingListInfo to GuiSetSettingListState first, because their row and arrow callbacks depend on
 * it. The live and warning builders read the language once, so a later language change needs a new
 * window.
 */
#include "GuiWindows.h"

#include "GuiDrawCallback.h"
#include "GuiLayout.h"
#include "GuiPopup.h"
#include "setting.h"

using guilayout::AddButton;
using guilayout::AddImage;
using guilayout::AddString;
using guilayout::Button;
using guilayout::Text;

namespace {

// The right-hand column of the list pages: live and back, then the two
// arrows (the arrow ids only where given).
void AddListColumn(CWindowBase* w, int32_t liveId, int32_t backId, int32_t upId, int32_t downId, GuiDrawCallback cb) {
    // Live and back are stacked without a gap: 0 to 43 and 43 to 86. Each id doubles as the event
    // id.
    AddImage(w, liveId, 417, 0, 60, 43, 180, 181, liveId);
    AddImage(w, backId, 417, 43, 60, 43, 182, 183, backId);
    // upId alone decides for both arrows, so pass either two real ids or two -1.
    if (upId > 0) {
        AddImage(w, upId, 417, 118, 60, 48, 184, 185, upId, cb);
        AddImage(w, downId, 417, 195, 60, 48, 187, 188, downId, cb);
    } else {
        // Without ids the arrow places are still filled, but with one picture for both looks and
        // no event or callback, so the column keeps its shape on pages that don't scroll.
        AddImage(w, -1, 417, 118, 60, 48, 186, 186, -1);
        AddImage(w, -1, 417, 195, 60, 48, 189, 189, -1);
    }
}

// The title bar of the list pages.
void AddTitleBar(CWindowBase* w, int32_t id, int32_t textX, int32_t stringId) {
    // Both looks use picture 172 and the event is -1, so the bar is a label built from a button.
    // The text width is fixed: with textX 21 it ends at 401, inside the bar's right edge at 414.
    AddButton(w, Button{id, 6, 4, 408, 33, -1, -1, 172, 172, textX, 4, 380, 33, Text{stringId, 16, 35, 35, 1, 0}, -1,
                        nullptr});
}

}  // namespace

CWindowBase* GuiCreateLiveMainWindow(SDL_Surface* surface, GuiFontTable fonts) {
    auto* w = new CWindowBase(0, "Live Main", 25, 194, 430, 85, surface, fonts);
    const int language = GetLanguageTypeValue();
    // Labels sit at 255 for languages 0 and 1 and 5 pixels higher for the others. Both fit the
    // buttons, which span 194 to 279.
    const int32_t textY = language == 0 || language == 1 ? 255 : 250;
    struct Row {
        int32_t id, x, normal, focus, stringId;
        GuiDrawCallback cb;
    };
    // Normal and focus pictures are listed separately because they are not always neighbours: the
    // voice button uses 34 and 36.
    const Row rows[] = {
        {LIVEMENU_ID_MANUAL, 25, 28, 29, 2, GuiDrawLiveButtonCallback},
        {LIVEMENU_ID_CHANNEL, 140, 26, 27, 4, GuiDrawLiveButtonCallback},
        {LIVEMENU_ID_MENU, 255, 30, 31, 5, GuiDrawLiveButtonCallback},
        {LIVEMENU_ID_VOICE_OFF, 370, 34, 36, 6, GuiDrawLiveMicCallback},
    };
    // Columns are 115 apart, and the last ends at 370 + 85 = 455, which is also the window's right
    // edge, 25 + 430. The button's x and width serve its label too, so both move together.
    for (const Row& r : rows) {
        Button b{r.id, r.x, 194, 85, 85, -1, -1, r.normal, r.focus, r.x, textY, 85, 14, Text{r.stringId, 14, 18, 18, 1, 1},
                 r.id, r.cb};
        // The fill has to be set before AddButton receives the button.
        b.fill = GUI_COLOR_KEY_INDEX;
        AddButton(w, b);
    }
    return w;
}

CWindowBase* GuiCreateMainMenuWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                     int32_t h) {
    auto* win = new CWindowBase(0, "Main Main", x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 38, 38, -1);
    struct Row {
        int32_t id, x, y, normal, focus, stringId;
    };
    // A grid of three columns and two rows of 140 pixel squares: columns start 141 apart, and the
    // second row starts where the first ends, at 21 + 140 = 161.
    const Row rows[] = {
        {MAINMENU_ID_PLAY, 31, 21, 43, 44, 8},      {MAINMENU_ID_MANUAL, 172, 21, 53, 54, 2},
        {MAINMENU_ID_DISPLAY, 313, 21, 39, 40, 11}, {MAINMENU_ID_SETTING, 31, 161, 47, 48, 9},
        {MAINMENU_ID_FORMAT, 172, 161, 41, 42, 10}, {MAINMENU_ID_RETURN, 313, 161, 45, 46, 12},
    };
    for (const Row& r : rows) {
        // The label height is chosen by comparing y with exactly 21. If the top row moves in the
        // table, change this test too, or its labels land at 269 with those of the bottom row.
        const int32_t textY = r.y == 21 ? 130 : 269;
        AddButton(win, Button{r.id, r.x, r.y, 140, 140, -1, -1, r.normal, r.focus, r.x, textY, 140, 14,
                              Text{r.stringId, 14, 20, 20, 1, 1}, r.id, nullptr});
    }
    return win;
}

CWindowBase* GuiCreatePlayListWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                     int32_t h, int32_t thumbnailView) {
    auto* win = new CWindowBase(0, "Play List", x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 38, 38, -1);
    // The header has no string of its own (id -1) and no event; its callback supplies the text.
    AddButton(win, Button{PLAY_LIST_ID_HEADER, 6, 4, 408, 33, -1, -1, 55, 55, 15, 4, 390, 33, Text{-1, 16, 24, 24, 1, 0},
                          -1, GuiDrawPlayListHeaderCallback});
    // Only one of the two sets of ids exists in a window, so switching between list and thumbnails
    // means building a new one.
    if (thumbnailView == 0) {
        // Rows are 49 high and 52 apart. The fourth runs from 197 to 246 and so ends just above
        // the category buttons at 247.
        for (int32_t k = 0; k < PLAY_LIST_TEXT_ROWS; ++k) {
            const int32_t id = PLAY_LIST_ID_LIST_0 + k;
            AddButton(win, Button{id, 6, 41 + 52 * k, 397, 49, -1, -1, 56, 57, 13, 56 + 52 * k, 340, 16,
                                  Text{-1, 16, 25, 26, 1, 0}, id, GuiDrawPlayListRowCallback});
        }
    } else {
        for (int32_t k = 0; k < PLAY_LIST_THUMB_CELLS; ++k) {
            const int32_t id = PLAY_LIST_ID_THUMB_0 + k;
            // Three cells per row: k = 4 gives column 1, so cx = 6 + 135 = 141, and cy = 145.
            const int32_t cx = 6 + 135 * (k % 3);
            // This knows two rows only. A seventh cell, k = 6, would fall on the same place as k =
            // 3.
            const int32_t cy = k < 3 ? 40 : 145;
            AddImage(win, id, cx, cy, 128, 101, 59, 60, id, GuiDrawPlayListThumbCallback);
        }
    }
    // The strip lies between the rows, which end at 403, and the button column at 417; it covers
    // the list's height, 40 to 246.
    AddImage(win, PLAY_LIST_ID_SCROLL, 407, 40, 6, 206, 64, 64, PLAY_LIST_ID_SCROLL, GuiDrawPlayListScrollCallback);
    AddImage(win, PLAY_LIST_ID_LIST_RETURN, 417, 0, 60, 43, 65, 66, PLAY_LIST_ID_LIST_RETURN);
    // Each entry holds id, y, normal picture and focus picture. The buttons are 48 high and 52
    // apart.
    const int32_t pages[4][4] = {{PLAY_LIST_ID_LIST_TOP, 46, 67, 68},
                                 {PLAY_LIST_ID_LIST_UP, 98, 70, 71},
                                 {PLAY_LIST_ID_LIST_DOWN, 150, 73, 74},
                                 {PLAY_LIST_ID_LIST_BOTTOM, 202, 76, 77}};
    for (const auto& p : pages) AddImage(win, p[0], 417, p[1], 60, 48, p[2], p[3], p[0], GuiDrawPlayListImageCallback);
    // Each entry holds id, x, normal picture and string id. The focus picture is taken as the next
    // number, for example 79 and 80, so the pictures must stay in pairs.
    const int32_t cats[5][4] = {{PLAY_LIST_ID_LIST_ALL, 4, 79, 201},
                                {PLAY_LIST_ID_LIST_DRIVE, 74, 81, 202},
                                {PLAY_LIST_ID_LIST_EVENT, 142, 83, 203},
                                {PLAY_LIST_ID_LIST_PARK, 210, 85, 204},
                                {PLAY_LIST_ID_LIST_MANUAL, 278, 87, 205}};
    for (const auto& c : cats) {
        AddButton(win, Button{c[0], c[1], 247, 70, 73, -1, -1, c[2], c[2] + 1, c[1], 293, 70, 14,
                              Text{c[3], 14, 27, 28, 1, 1}, c[0], GuiDrawPlayListCategoryCallback});
    }
    return win;
}

CWindowBase* GuiCreatePlayVideoWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                      int32_t h, int32_t view) {
    auto* win = new CWindowBase(0, "Play Video", x, y, w, h, surface, fonts);
    // The two bits are independent: view 3 selects the zoom controls of a snapshot, not those of a
    // video.
    const bool zoom = (view & PLAY_VIDEO_VIEW_ZOOM) != 0;
    const bool snapshot = (view & PLAY_VIDEO_VIEW_SNAPSHOT) != 0;
    // The picture area carries no image of its own (-1) and is left to the callback. Its id tells
    // zoom from normal view. It ends at 263, where the control bar begins.
    AddImage(win, zoom ? PLAY_VIDEO_ID_ZOOM_BG : PLAY_VIDEO_ID_BG, 0, 0, 480, 263, -1, -1, -1, GuiDrawPlayBarCallback);
    AddString(win, PLAY_VIDEO_ID_INFO, 5, 10, 470, 30, Text{-1, 16, 31, 32, 1, 0}, 1, GuiDrawPlayInfoCallback);
    AddImage(win, -1, 0, 263, 480, 57, -1, -1, -1, GuiDrawPlayBarCallback);
    struct Control {
        int32_t id, x, normal;
    };
    // In these tables the focus picture is normal + 1 and the buttons are 53 apart at a width of
    // 51. Some ids, such as 2103 and 2106, occur in both video tables, so an id alone does not
    // tell which view is shown.
    static const Control kVideo[] = {{2104, 54, 98},   {2105, 107, 100}, {2106, 160, 102}, {2109, 213, 106},
                                     {2110, 266, 108}, {2111, 319, 110}, {2103, 372, 96}};
    static const Control kZoom[] = {{2124, 55, 130},  {2123, 108, 128}, {2106, 161, 134}, {2122, 214, 126},
                                    {2125, 267, 132}, {2118, 320, 140}, {2103, 373, 138}};
    static const Control kSnapshot[] = {{2202, 157, 118}, {2203, 210, 120}, {2201, 263, 116}};
    static const Control kSnapshotZoom[] = {{2212, 83, 130},  {2211, 136, 128}, {2210, 189, 126},
                                            {2213, 242, 132}, {2206, 295, 140}, {2201, 348, 138}};
    const Control* controls = snapshot ? (zoom ? kSnapshotZoom : kSnapshot) : (zoom ? kZoom : kVideo);
    // The pointer has lost the table's length, so this must agree with the table chosen above: six
    // or three for snapshots, seven for either video table. Adding a control means changing the
    // count as well.
    const int count = snapshot ? (zoom ? 6 : 3) : 7;
    for (int i = 0; i < count; ++i) {
        const Control& c = controls[i];
        // Only the play button gets a callback, because its picture has to follow the playing
        // state; the others keep their fixed pair.
        AddImage(win, c.id, c.x, 263, 51, 51, c.normal, c.normal + 1, c.id,
                 c.id == PLAY_VIDEO_ID_PLAY ? GuiDrawPlayPauseCallback : nullptr);
    }
    // A snapshot has no progress to show. For videos the line takes the last four pixels of the
    // display, 316 to 320, below the buttons, which end at 314.
    if (!snapshot) {
        AddImage(win, PLAY_VIDEO_ID_PROGRESS, 0, 316, 480, 4, 95, 95, -1, GuiDrawPlayProgressCallback);
    }
    return win;
}

CWindowBase* GuiCreateKSIntegrityWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h, int32_t checkType) {
    auto* win = new CWindowBase(0, "KS Integrity", x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 38, 38, -1);
    AddTitleBar(win, -1, 21, checkType == KS_CHECK_DELETE ? 215 : 214);
    AddListColumn(win, KS_INTEGRITY_LIST_ID_LIVE, KS_INTEGRITY_LIST_ID_BACK, KS_INTEGRITY_LIST_ID_UP,
                  KS_INTEGRITY_LIST_ID_DOWN, GuiDrawKSImageCallback);
    for (int32_t k = 0; k < KS_INTEGRITY_ROWS; ++k) {
        // Rows are 52 high and 55 apart. They use one picture for both looks and event -1, unlike
        // the settings rows, whose event is their own id. The text comes from the callback.
        AddButton(win, Button{KS_INTEGRITY_LIST_ID_ROW_0 + k, 6, 42 + 55 * k, 408, 52, 0, 0, 179, 179, 17, 42 + 55 * k,
                              300, 52, Text{-1, 16, 36, 37, 1, 0}, -1, GuiDrawKSRowCallback});
    }
    return win;
}

// This and the next two builders pass on the window made by GuiCreateDummyWindow, so the caller
// owns it just like the others.
CWindowBase* GuiCreatePlayFolderMenuWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                           int32_t h) {
    return GuiCreateDummyWindow(surface, fonts, x, y, w, h);
}

CWindowBase* GuiCreatePlayMoreMenu(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                   int32_t h) {
    return GuiCreateDummyWindow(surface, fonts, x, y, w, h);
}

CWindowBase* GuiCreateWarningQuickSetting(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                          int32_t h) {
    return GuiCreateDummyWindow(surface, fonts, x, y, w, h);
}

// ---- settings pages ----

CWindowBase* GuiCreateSettingMainWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h) {
    auto* win = new CWindowBase(0, "Setting Main", x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 38, 38, -1);
    struct Row {
        int32_t id, x, y, w, h, normal, tx, ty, tw, stringId;
    };
    // The tiles differ in size, so each row holds its own rectangle and label place. The event
    // tile is two rows high (12 to 209), the record tile two columns wide (14 to 240), and return
    // takes the full height, 12 to 310. Labels of tiles that end at the same height share a text
    // y.
    const Row rows[] = {
        {SETTINGMAIN_ID_DISPLAY, 14, 12, 113, 98, 142, 14, 85, 113, 17},
        {SETTINGMAIN_ID_TIME, 127, 12, 113, 98, 144, 127, 85, 113, 20},
        {SETTINGMAIN_ID_EVENT, 241, 12, 114, 197, 146, 241, 183, 114, 22},
        {SETTINGMAIN_ID_SOUND, 14, 111, 113, 98, 152, 14, 183, 113, 19},
        {SETTINGMAIN_ID_MEMORY, 127, 111, 113, 98, 154, 127, 183, 113, 18},
        {SETTINGMAIN_ID_RECORD, 14, 210, 226, 100, 156, 31, 284, 30, 15},
        {SETTINGMAIN_ID_INFO, 241, 210, 114, 100, 158, 241, 284, 114, 21},
        {SETTINGMAIN_ID_RETURN, 355, 12, 113, 298, 150, 355, 284, 113, 12},
    };
    for (const Row& r : rows) {
        // The focus picture is the next number after the normal one, so display uses 142 and 143.
        AddButton(win, Button{r.id, r.x, r.y, r.w, r.h, -1, -1, r.normal, r.normal + 1, r.tx, r.ty, r.tw, 14,
                              Text{r.stringId, 14, 22, 22, 1, 1}, r.id, nullptr});
    }
    return win;
}

namespace {

// The two list pages differ only in their ids, title, row images and text
// rects.
struct ListPage {
    const char* name;
    // firstRow is the id of row 0; the other rows take the following ids, so those must be
    // consecutive. rowNormal likewise implies its focus picture, 173 and 174 for example.
    int32_t titleX, liveId, backId, upId, downId, firstRow, rowNormal, textX, textW;
    // Both page tables are filled by position. Moving a field here means moving it in both of
    // them.
    GuiDrawCallback arrow, row;
};

// The title comes as a separate argument because the ListPage tables are static and constant,
// while the title depends on the state at each build.
CWindowBase* CreateListPage(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w, int32_t h,
                            const ListPage& p, int32_t title) {
    auto* win = new CWindowBase(0, p.name, x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 38, 38, -1);
    AddTitleBar(win, LIST_SETTING_LIST_ID_TITLE, p.titleX, title);
    AddListColumn(win, p.liveId, p.backId, p.upId, p.downId, p.arrow);
    for (int32_t k = 0; k < LIST_SETTING_ROWS; ++k) {
        const int32_t id = p.firstRow + k;
        // The row's id is also its event, so a touched row can be told by subtracting firstRow.
        // For k = 2 the row starts at 42 + 110 = 152.
        AddButton(win, Button{id, 6, 42 + 55 * k, 408, 52, 0, 0, p.rowNormal, p.rowNormal + 1, p.textX, 42 + 55 * k,
                              p.textW, 52, Text{-1, 16, 36, 37, 1, 0}, id, p.row});
    }
    return win;
}

}  // namespace

CWindowBase* GuiCreateSettingListWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h, SettingListInfo* state) {
    // Done before the components are added, so that the callbacks named below have their state by
    // the time the window is drawn.
    GuiSetSettingListState(state);
    static const ListPage kPage{"ListSetting List Value",      21,  LIST_SETTING_LIST_ID_LIVE,
                                LIST_SETTING_LIST_ID_BACK,     LIST_SETTING_LIST_ID_UP,
                                LIST_SETTING_LIST_ID_DOWN,     LIST_SETTING_LIST_ID_LIST1,
                                173,                           39,  170,
                                GuiDrawListArrowCallback,      GuiDrawSettingListRowCallback};
    // A null state still gives a complete page, with title id 0.
    return CreateListPage(surface, fonts, x, y, w, h, kPage, state != nullptr ? state->currentMenu.titleId : 0);
}

CWindowBase* GuiCreateSettingItemWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h, SettingListInfo* state) {
    GuiSetSettingListState(state);
    int32_t title = 0;
    // The title stays 0 unless the index names an existing entry. With itemCount 5, indexes 0 to 4
    // pass and 5 does not. The null tests come first because the later ones read through those
    // pointers.
    if (state != nullptr && state->currentMenu.items != nullptr && state->listIndex >= 0 &&
        state->listIndex < state->currentMenu.itemCount) {
        // One level deeper than the list page: the title is that of the chosen entry, not of the
        // category. The cast holds only while items points to SettingMenuInfo entries.
        title = static_cast<const SettingMenuInfo*>(state->currentMenu.items)[state->listIndex].titleId;
    }
    static const ListPage kPage{"ListSetting Item Value",      17,  LIST_SETTING_ITEM_ID_LIVE,
                                LIST_SETTING_ITEM_ID_BACK,     LIST_SETTING_ITEM_ID_UP,
                                LIST_SETTING_ITEM_ID_DOWN,     LIST_SETTING_ITEM_ID_LIST1,
                                176,                           17,  380,
                                GuiDrawItemArrowCallback,      GuiDrawSettingItemRowCallback};
    return CreateListPage(surface, fonts, x, y, w, h, kPage, title);
}

CWindowBase* GuiCreateTimeSetWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                    int32_t h) {
    auto* win = new CWindowBase(0, "Timeset Value", x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 38, 38, -1);
    AddTitleBar(win, LIST_SETTING_LIST_ID_TITLE, 17, 55);
    // There is nothing to scroll here, so -1 selects the fixed arrow pictures and no callback is
    // needed.
    AddListColumn(win, SETTING_TIME_VALUE_ID_TIME_LIVE, SETTING_TIME_VALUE_ID_TIME_BACK, -1, -1, nullptr);
    // The band behind the fields runs from 143 to 214. The up buttons end at its top edge and the
    // down buttons start at its bottom edge.
    AddImage(win, -1, 5, 143, 413, 71, 190, 190, -1);
    struct Spin {
        int32_t x, w, upImage, downImage;
    };
    // Each column starts where the one before ends: 5 + 92 = 97, 97 + 80 = 177, and so on.
    const Spin spins[5] = {{5, 92, 191, 201}, {97, 80, 193, 203}, {177, 80, 195, 205}, {257, 80, 197, 207},
                           {337, 80, 199, 209}};
    for (int32_t f = 0; f < 5; ++f) {
        // Up and down ids alternate, hence the step of two: field 1 uses YEAR_UP + 2 and YEAR_DOWN
        // + 2. The ids must keep the order of the columns.
        const int32_t up = SETTING_TIME_VALUE_ID_TIME_YEAR_UP + 2 * f;
        const int32_t down = SETTING_TIME_VALUE_ID_TIME_YEAR_DOWN + 2 * f;
        AddImage(win, up, spins[f].x, 100, spins[f].w, 43, spins[f].upImage, spins[f].upImage + 1, up);
        AddImage(win, down, spins[f].x, 214, spins[f].w, 45, spins[f].downImage, spins[f].downImage + 1, down);
    }
    const int32_t fieldX[5][2] = {{6, 89}, {99, 76}, {179, 76}, {259, 76}, {338, 76}};
    for (int32_t f = 0; f < 5; ++f) {
        // The button's own rectangle is empty and it has no pictures; only the text rectangle
        // counts, and the callback fills it. Field ids follow each other from YEAR in column
        // order.
        Button b{SETTING_TIME_VALUE_ID_YEAR + f, 0, 0, 0, 0, 0, 0, -1, -1, fieldX[f][0], 179, fieldX[f][1], 20,
                 Text{-1, 20, 39, 39, 1, 1}, -1, GuiDrawTimeFieldCallback};
        b.fill = 38;
        AddButton(win, b);
    }
    return win;
}

CWindowBase* GuiCreateWarningLiveWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h) {
    const int language = GetLanguageTypeValue();
    auto* win = new CWindowBase(0, "warning live", x, y, w, h, surface, fonts);
    RectInfo guide{};
    guide.id = -1, guide.x = x, guide.y = y, guide.w = w, guide.h = h;
    // The braces above left these at zero, which is a different value from the -1 that means none
    // here, so they are set explicitly.
    guide.fillNormal = guide.fillSelected = guide.fillFocus = -1;
    guide.eventId = -1;
    guide.callback = GuiDrawAdasGuideCallback;
    win->AddComponent(COMPONENT_TYPE_RECT, &guide);
    // The six buttons of the top row are 60 wide and 75 apart, from 22 to 457.
    AddImage(win, SETTING_WARNING_VALUE_ID_CENTER_LEFT, 22, 8, 60, 30, 227, 228, SETTING_WARNING_VALUE_ID_CENTER_LEFT);
    AddImage(win, SETTING_WARNING_VALUE_ID_CENTER_RIGHT, 97, 8, 60, 30, 225, 226,
             SETTING_WARNING_VALUE_ID_CENTER_RIGHT);
    AddImage(win, SETTING_WARNING_VALUE_ID_BONNET_UP, 172, 8, 60, 30, 229, 230, SETTING_WARNING_VALUE_ID_BONNET_UP);
    AddImage(win, SETTING_WARNING_VALUE_ID_BONNET_DOWN, 247, 8, 60, 30, 231, 232, SETTING_WARNING_VALUE_ID_BONNET_DOWN);
    const int32_t line = language == 0 ? 239 : 240;
    // The line's lower edge lies at three quarters of the window's height: for h = 320, y = 80 +
    // 160 - 21 = 219 and the edge is at 240. The quarter and the half are divided separately, each
    // rounding down. The width stays 480 whatever w is.
    AddImage(win, SETTING_WARNING_VALUE_ID_BONNET_LINE, 0, h / 4 + h / 2 - 21, 480, 21, line, line, -1,
             GuiDrawAdasLineCallback);
    AddButton(win, Button{SETTING_WARNING_VALUE_ID_SAVE, 322, 8, 60, 30, -1, -1, 233, 234, 322, 8, 60, 30,
                          Text{29, 12, 43, 43, 1, 1}, SETTING_WARNING_VALUE_ID_SAVE, nullptr});
    AddButton(win, Button{SETTING_WARNING_VALUE_ID_CANCEL, 397, 8, 60, 30, -1, -1, 235, 236, 397, 8, 60, 30,
                          Text{30, 12, 43, 43, 1, 1}, SETTING_WARNING_VALUE_ID_CANCEL, nullptr});
    return win;
}

CWindowBase* GuiCreateSystemInfoWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                       int32_t h) {
    auto* win = new CWindowBase(0, "System Info", x, y, w, h, surface, fonts);
    // Placed at x and y, where the other backgrounds start at 0, 0.
    AddImage(win, -1, x, y, w, h, 211, 211, -1);
    AddImage(win, -1, 34, 34, 37, 37, 212, 212, -1);
    AddString(win, -1, 80, 40, 260, 24, Text{35, 24, 42, 42, 1, 0}, 40);
    // Starts with the same string id as the heading, in a smaller size; the callback provides the
    // text shown.
    AddString(win, SETTING_SYS_INFO_ID_TEXT, 80, 82, 260, 200, Text{35, 16, 42, 42, 1, 0}, 40,
              GuiDrawSystemInfoCallback);
    AddButton(win, Button{SETTING_SYS_INFO_ID_INIT, 343, 16, 121, 142, -1, -1, 221, 222, 343, 16, 121, 142,
                          Text{37, 20, 43, 43, 1, 1}, SETTING_SYS_INFO_ID_INIT, nullptr});
    AddButton(win, Button{SETTING_SYS_INFO_ID_BACK, 343, 158, 121, 143, -1, -1, 223, 224, 343, 158, 121, 143,
                          Text{28, 20, 43, 43, 1, 1}, SETTING_SYS_INFO_ID_BACK, nullptr});
    return win;
}
