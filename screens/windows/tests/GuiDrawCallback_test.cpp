// The component draw callbacks: their state tables (which picture, colour
// or event each state of the shared blocks gives) checked on the pixels
// they draw, and the stores they read.
#include "GuiDrawCallback.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GuiPopup.h"
#include "GuiWindows.h"
#include "WindowsFixture.h"
#include "setting.h"

using wintest::ImagePx;

namespace {

// The callbacks take much of their input from program-wide blocks, not from arguments, so the play
// list block and the integrity rows are cleared before each test. The setting list state, the
// saved settings and the ADAS lines are not reset here; a test that changes the list state or the
// lines puts them back itself.
class Callbacks : public wintest::Fixture {
protected:
    void SetUp() override {
        wintest::Fixture::SetUp();
        GuiClearPlayListInfo();
        // KSRowsByStatus fills rows 0 and 1 and relies on this clearing for the empty names of the
        // rest.
        memset(GuiGetKSIntegrityInfo(), 0, sizeof(KSIntegrityInfo));
    }
    // The pixels of one surface as a copy, to compare two drawings.
    std::vector<uint32_t> Snapshot() const {
        // Reads 480 * 320 pixels in one run, which holds for a surface with 4 bytes per pixel and
        // no padding between rows.
        const uint32_t* p = static_cast<const uint32_t*>(draw_->pixels);
        return std::vector<uint32_t>(p, p + 480 * 320);
    }
};

// Builds a component by hand so that a callback can be called without a window. The event starts
// equal to the id, so a callback that rewrites eventId shows up in the result.
ImageInfo Image(int32_t id, int x, int y, int w, int h, int32_t normal, int32_t focus) {
    ImageInfo r{};
    r.id = id, r.x = x, r.y = y, r.w = w, r.h = h;
    r.fillNormal = r.fillSelected = r.fillFocus = -1;
    r.imageX = x, r.imageY = y, r.imageNormal = normal, r.imageFocus = focus;
    r.eventId = id;
    return r;
}

// The component itself carries the animation: the callback draws the picture in imageFocus and
// stores the following one there for the next redraw. The loading cycle is 331 to 338, the upgrade
// cycle 347 to 354.
TEST_F(Callbacks, LoadingFramesCycleAndAStrayFrameRestarts) {
    std::unique_ptr<CWindowBase> w(GuiCreateUpgradeWindow(draw_, fonts_, 0, 0, 480, 320, 0));
    w->Draw(0);
    std::vector<int> seen{0};
    seen[0] = 331;
    EXPECT_EQ(Px(210, 104), ImagePx(331));
    for (int i = 1; i <= 8; ++i) {
        w->Update(COMPONENT_TYPE_IMAGE, UPGRADE_ID_LOADING, 0);
        // Redraw 7 gives 331 + 7 = 338, and redraw 8 gives 331 + 0, the first frame again.
        EXPECT_EQ(Px(210, 104), ImagePx(331 + i % 8)) << "redraw " << i;
    }
    // 500 lies outside 331 to 338, so the callback falls back to frame 331 and leaves 332 as the
    // next one.
    ImageInfo stray = Image(UPGRADE_ID_LOADING, 206, 100, 68, 68, 331, 500);
    GuiDrawLoadingCallback(draw_, fonts_, &stray, 0, 0);
    EXPECT_EQ(Px(210, 104), ImagePx(331));
    EXPECT_EQ(stray.imageFocus, 332);
    ImageInfo upgrade = Image(UPGRADE_ID_LOADING, 206, 100, 68, 68, 347, 354);
    GuiDrawUpgradeModeCallback(draw_, fonts_, &upgrade, 0, 0);
    EXPECT_EQ(Px(210, 104), ImagePx(354));
    EXPECT_EQ(upgrade.imageFocus, 347) << "354 wraps to 347";
}

// The index counts rows, not pages. The table fits two rules: up is on when index > 0, down when
// index + page < total. For {5, 5, 12}, 5 + 5 = 10 < 12, so both are on; for {1, 5, 6}, 1 + 5 = 6
// leaves nothing below. The all-zero row stands for a list without entries.
TEST_F(Callbacks, ListArrowsEnableByIndexPageAndTotal) {
    struct Case {
        int index, page, total;
        bool up, down;
    };
    const Case cases[] = {{0, 5, 5, false, false}, {0, 5, 6, false, true}, {1, 5, 6, true, false},
                          {5, 5, 12, true, true},  {0, 0, 0, false, false}};
    for (const Case& c : cases) {
        SettingListInfo st{};
        // The list page and the item page have their own fields; both get the same numbers so that
        // one table checks both callbacks.
        st.listIndex = st.itemIndex = c.index;
        st.listPage = st.itemPage = c.page;
        st.listTotal = st.itemTotal = c.total;
        GuiSetSettingListState(&st);
        for (bool item : {false, true}) {
            ImageInfo up = Image(item ? 1457 : 1446, 417, 118, 60, 48, 184, 185);
            ImageInfo down = Image(item ? 1458 : 1447, 417, 195, 60, 48, 187, 188);
            auto cb = item ? GuiDrawItemArrowCallback : GuiDrawListArrowCallback;
            // The up arrow is drawn in state 0 and the down arrow touched, so the enabled pictures
            // are 184 and 188. The disabled ones, 186 and 189, are not in the components and have
            // to come from the callback.
            cb(draw_, fonts_, &up, 0, 0);
            cb(draw_, fonts_, &down, GUI_STATE_TOUCH, 0);
            EXPECT_EQ(Px(420, 120), ImagePx(c.up ? 184 : 186)) << c.index << "/" << c.page << "/" << c.total;
            EXPECT_EQ(Px(420, 197), ImagePx(c.down ? 188 : 189)) << c.index << "/" << c.page << "/" << c.total;
        }
    }
    // The store keeps the pointer it was given, and st ended with the last pass of the loop, so it
    // must not stay set for later tests.
    GuiSetSettingListState(nullptr);
}

// File 5 of 6 with four rows to a page is on the second page, which holds files 5 and 6. Rows 0
// and 1 therefore have a file, rows 2 and 3 have none.
TEST_F(Callbacks, PlayListRowsShowNamesOnlyForFilesOfThePage) {
    PlayListInfo* p = GuiGetPlayListInfo();
    p->totalNum = 6, p->currNum = 5, p->pageMax = 4, p->listSelectIndex = 1;
    // All four names are filled in, so the blank rows 2 and 3 prove that the file count decides
    // and not an empty name.
    for (int k = 0; k < 4; ++k) snprintf(p->rowName[k], sizeof p->rowName[k], "row%d", k);
    std::unique_ptr<CWindowBase> w(GuiCreatePlayListWindow(draw_, fonts_, 0, 0, 480, 320, 0));
    w->Draw(0);
    EXPECT_EQ(Px(8, 43), ImagePx(56)) << "row 0: a name, normal";
    EXPECT_EQ(Px(8, 95), ImagePx(57)) << "row 1: the selected row";
    EXPECT_EQ(Px(8, 147), ImagePx(58)) << "row 2: empty";
    EXPECT_EQ(Px(8, 199), ImagePx(58)) << "row 3: empty";
    // Focus states: an empty row draws nothing, a named one its focus look.
    SDL_FillRect(draw_, nullptr, wintest::kBlack);
    // Over black, a row that draws nothing can be told from one that draws its empty picture 58,
    // as rows 2 and 3 did in state 0.
    for (int i = 0; i < 4; ++i) w->DrawComponent(COMPONENT_TYPE_BUTTON, 1 + i, GUI_STATE_TOUCH, 0);
    EXPECT_EQ(Px(8, 43), ImagePx(57));
    EXPECT_EQ(Px(8, 147), wintest::kBlack);
    EXPECT_EQ(Px(8, 199), wintest::kBlack);
    // The name is drawn over the row: pixels other than the row image.
    bool text = false;
    for (int x = 13; x < 120 && !text; ++x) {
        for (int y = 56; y < 72; ++y) text = text || Px(x, y) != ImagePx(57);
    }
    EXPECT_TRUE(text);
}

// With file 1 of 4 current and six cells to a page, cells 0 to 3 hold files and cell 5 holds none.
// Selection changes the picture of a loaded cell only: 61 and 62 stay the same whether the cell is
// selected or not.
TEST_F(Callbacks, ThumbnailCellsByStatusSelectionAndState) {
    PlayListInfo* p = GuiGetPlayListInfo();
    p->totalNum = 4, p->currNum = 1, p->pageMax = 6, p->listSelectIndex = 1;
    struct Case {
        int cell, status, state, image;
    };
    const Case cases[] = {
        {0, 0, 0, 61},  {0, 2, 0, 62}, {0, 1, 0, 59},           // not selected: loading, error, loaded
        {1, 0, 0, 61},  {1, 2, 0, 62}, {1, 1, 0, 60},           // selected
        {0, 1, GUI_STATE_TOUCH, 60}, {0, 1, GUI_STATE_OUT_OF_FOCUS, 60},
        {5, 0, 0, 59},  {5, 1, GUI_STATE_TOUCH, 60},            // no file there
    };
    for (const Case& c : cases) {
        SDL_FillRect(draw_, nullptr, wintest::kBlack);
        p->thumbStatus[c.cell] = c.status;
        // Every case is drawn at the same place; the id, 2009 plus the cell number, tells the
        // callback which cell it is, so one pixel serves for all of them.
        ImageInfo cell = Image(2009 + c.cell, 6, 40, 128, 101, 59, 60);
        // The captured text is dropped; this keeps the callback's log out of the test output.
        testing::internal::CaptureStdout();
        GuiDrawPlayListThumbCallback(draw_, fonts_, &cell, c.state, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Px(8, 42), ImagePx(c.image)) << "cell " << c.cell << " status " << c.status << " state " << c.state;
    }
    SDL_FillRect(draw_, nullptr, wintest::kBlack);
    ImageInfo cell = Image(2009, 6, 40, 128, 101, 59, 60);
    GuiDrawPlayListThumbCallback(draw_, fonts_, &cell, GUI_STATE_UP, 0);
    EXPECT_TRUE(guitest::Changed(draw_, wintest::kBlack).Empty()) << "state 1 draws nothing";
    // Differs from cell 5 above: a cell without a file still takes the focus picture on touch
    // while the list has files, but with no files at all the touch is ignored.
    p->totalNum = 0;
    GuiDrawPlayListThumbCallback(draw_, fonts_, &cell, GUI_STATE_TOUCH, 0);
    EXPECT_EQ(Px(8, 42), ImagePx(59)) << "an empty list shows the normal cell";
}

// Picture 64 is the track and 63 the knob. The component covers y 40 to 245, so the pixels at 42
// and 243 see its two ends.
TEST_F(Callbacks, ScrollKnobNeedsAPageSize) {
    PlayListInfo* p = GuiGetPlayListInfo();
    ImageInfo scroll = Image(2015, 407, 40, 6, 206, 64, 64);
    testing::internal::CaptureStdout();
    p->totalNum = 20, p->currNum = 1, p->pageMax = 0;  // unset block: no knob, no division
    GuiDrawPlayListScrollCallback(draw_, fonts_, &scroll, 0, 0);
    EXPECT_EQ(Px(408, 42), ImagePx(64));
    p->pageMax = 4;
    GuiDrawPlayListScrollCallback(draw_, fonts_, &scroll, 0, 0);
    EXPECT_EQ(Px(408, 42), ImagePx(63)) << "first page: knob at the top";
    // File 20 at four to a page is on page (20 - 1) / 4 = 4 counted from 0, the last of five. The
    // top pixel must turn back to 64, which shows that the track is redrawn over the old knob.
    p->currNum = 20;
    GuiDrawPlayListScrollCallback(draw_, fonts_, &scroll, 0, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Px(408, 42), ImagePx(64));
    EXPECT_EQ(Px(408, 243), ImagePx(63)) << "last page: knob at the bottom";
}

// Kind 2 turns the third button from 83 to its focus picture 84. The first button shows 79 here,
// while a cleared block, kind 0, gives it 80.
TEST_F(Callbacks, CategoryShowsTheFolderKindAsFocus) {
    GuiGetPlayListInfo()->fileListType = 2;
    std::unique_ptr<CWindowBase> w(GuiCreatePlayListWindow(draw_, fonts_, 0, 0, 480, 320, 0));
    w->Draw(0);
    EXPECT_EQ(Px(6, 249), ImagePx(79));
    EXPECT_EQ(Px(144, 249), ImagePx(84)) << "Event, the shown kind";
    EXPECT_EQ(Px(212, 249), ImagePx(85));
}

// The split is 480 * played / total, held within the bar: 30000 of 60000 gives 240, and 90000 of
// 60000 stops at 480. A total of zero or less gives 0, so nothing is divided by it and the whole
// bar is track.
TEST_F(Callbacks, ProgressBarSplitsByPlayTime) {
    struct Case {
        int total, played, split;  // first pixel of the track (colour 33)
    };
    const Case cases[] = {{0, 5000, 0},          {60000, 0, 0},         {60000, 30000, 240},
                          {60000, 90000, 480},   {7200000, 3600000, 240}, {-5, 3, 0}};
    ImageInfo bar = Image(2102, 0, 316, 480, 4, 95, 95);
    for (const Case& c : cases) {
        GuiGetPlayListInfo()->totalTime = c.total;
        GuiGetPlayListInfo()->playTime = c.played;
        GuiDrawPlayProgressCallback(draw_, fonts_, &bar, 0, 0);
        // A split of 0 has no played pixel to its left and a split of 480 no track pixel on the
        // surface, so each side is checked only where it exists.
        if (c.split > 0) {
            EXPECT_EQ(Px(c.split - 1, 317), Colour(34)) << c.total << "/" << c.played;
        }
        if (c.split < 480) {
            EXPECT_EQ(Px(c.split, 317), Colour(33)) << c.total << "/" << c.played;
        }
    }
}

// Status 2 keeps the component's own picture and event 2106; 0 and 1 move two pictures on and give
// 2107. State 11 adds one more, so 134 with status 1 becomes 134 + 2 + 1 = 137. Picture and event
// must change together, or a touch would do something other than what the button shows.
TEST_F(Callbacks, PlayPauseShowsTheActionItOffers) {
    struct Case {
        int status, normal, state, image, event;
    };
    const Case cases[] = {{2, 102, 0, 102, 2106},  {2, 102, 11, 103, 2106}, {1, 102, 0, 104, 2107},
                          {0, 102, 11, 105, 2107}, {2, 134, 0, 134, 2106},  {1, 134, 11, 137, 2107}};
    for (const Case& c : cases) {
        GuiGetPlayListInfo()->playStatus = c.status;
        // Built anew for each case because the callback writes into it.
        ImageInfo b = Image(2106, 160, 263, 51, 51, c.normal, c.normal + 1);
        GuiDrawPlayPauseCallback(draw_, fonts_, &b, c.state, 0);
        EXPECT_EQ(Px(162, 265), ImagePx(c.image)) << c.status << "/" << c.normal << "/" << c.state;
        EXPECT_EQ(b.eventId, c.event);
    }
}

TEST_F(Callbacks, PlayBarIsClearWhenThePlayerShowsVideo) {
    // Neither a fill nor a picture is set, so colour 1 in the second half comes from the callback
    // itself.
    ImageInfo bg = Image(2101, 0, 0, 480, 263, -1, -1);
    GuiGetPlayListInfo()->playerReady = 1;
    // The last argument asks for a push to the screen; it is 1 here to show that a ready player
    // suppresses even a requested push.
    GuiDrawPlayBarCallback(draw_, fonts_, &bg, 0, 1);
    EXPECT_EQ(Px(100, 100), 0u) << "transparent over the video";
    EXPECT_TRUE(guitest::Changed(screen_, wintest::kBlack).Empty()) << "never pushed";
    GuiGetPlayListInfo()->playerReady = 0;
    GuiDrawPlayBarCallback(draw_, fonts_, &bg, 0, 0);
    EXPECT_EQ(Px(100, 100), Colour(1));
}

// The tag is not read as text; whole drawings are compared. Everything else in the field stays the
// same between calls, so equal pixels mean the same tag, and the unequal pairs show that the tag
// is really drawn.
TEST_F(Callbacks, PlayInfoChannelTagByPipTypeAndChannels) {
    StringInfo info{};
    info.id = 2100, info.x = 5, info.y = 10, info.w = 470, info.h = 30;
    // The fill wipes the previous tag. Without it the old glyphs would stay under the new ones and
    // equal tags would no longer give equal pixels.
    info.fillNormal = info.fillFocus = 1;
    info.fillSelected = -1;
    info.valign = 1, info.fontSize = 16, info.textNormal = 31, info.textFocus = 32;
    info.stringNormal = info.stringFocus = -1;
    auto draw = [&](int pip, int ch) {
        GuiGetPlayListInfo()->pipType = pip;
        GuiGetPlayListInfo()->chNum = ch;
        GuiDrawPlayInfoCallback(draw_, fonts_, &info, 0, 0);
        return Snapshot();
    };
    const auto r1 = draw(3, 3);
    EXPECT_EQ(r1, draw(5, 2)) << "pip 3 with 3 channels is R1, as pip 5";
    const auto r = draw(3, 2);
    EXPECT_NE(r, r1);
    EXPECT_EQ(r, draw(13, 4)) << "pip 3 with 2 channels is R, as pip 13";
    EXPECT_EQ(draw(6, 1), draw(7, 1)) << "R2";
    EXPECT_NE(draw(0, 1), r) << "F";
    // A type outside the table gives the same tag as type 0.
    EXPECT_EQ(draw(0, 1), draw(99, 1));
}

// Offsets are in seconds: -12600 is three and a half hours west, so -03:30. Less than a minute
// rounds to zero and must lose its minus sign, hence -59 gives +00:00.
TEST_F(Callbacks, TimeZoneTexts) {
    const std::pair<int, const char*> cases[] = {
        {-12600, "-03:30"}, {0, "+00:00"}, {19800, "+05:30"}, {-43200, "-12:00"}, {50400, "+14:00"}, {-59, "+00:00"}};
    for (const auto& c : cases) {
        char out[16];
        GuiFormatTimeZone(c.first, out, sizeof out);
        EXPECT_STREQ(out, c.second) << c.first;
    }
}

TEST_F(Callbacks, TimeStoreRoundTripsAndTheFieldsShowIt) {
    GuiSetTimeSetValue(1, 2, 3, 4, 5, 126, 6, 7, 8, 9, 10);
    int32_t v[11];
    GuiGetTimeSetValue(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    // The eleven values all differ, so two swapped fields would be noticed. The first five are
    // index + 1, 126 sits at index 5, and from index 6 on the value equals its index.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v[i], i < 5 ? i + 1 : (i == 5 ? 126 : i));
    // Each output is optional; the getter has to skip null pointers.
    GuiGetTimeSetValue(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    std::unique_ptr<CWindowBase> w(GuiCreateTimeSetWindow(draw_, fonts_, 0, 0, 480, 320));
    w->Draw(1);
    // The year field: its fill (colour 38) with the digits over it.
    EXPECT_EQ(Px(7, 180), Colour(38));
    bool digits = false;
    for (int x = 6; x < 95; ++x) digits = digits || Px(x, 189) != Colour(38);
    EXPECT_TRUE(digits);
    EXPECT_EQ(ScreenPx(7, 180), Px(7, 180)) << "the field's text rect is pushed";
}

// Rows are 55 pixels apart. Three items on a page of five leave rows 3 and 4 empty, and y 209 = 44
// + 3 * 55 looks into the first of them. listIndex stays 0, so the item page shows the first item
// with the three values of defs.
TEST_F(Callbacks, SettingRowsShowTheCurrentValueAndEmptyRows) {
    const SettingValueInfo defs[] = {{0, 0, 89}, {0, 1, 90}, {0, 2, 91}};
    const SettingValueInfo zones[] = {{139, 0, 0}, {139, 1, 0}};
    const SettingValueInfo proceed[] = {{-1, 0, 192}};
    const SettingMenuInfo items[] = {{0, 1, 3, 38, defs}, {1, 1, 2, 54, zones}, {2, 3, 1, 55, proceed}};
    SettingListInfo st{};
    st.listPage = 5, st.listTotal = 3, st.itemPage = 5, st.itemTotal = 3;
    st.currentMenu = SettingMenuInfo{0, 0, 3, 15, items};
    std::unique_ptr<CWindowBase> list(GuiCreateSettingListWindow(draw_, fonts_, 0, 0, 480, 320, &st));
    list->Draw(0);
    EXPECT_EQ(Px(8, 44), ImagePx(173));
    EXPECT_EQ(Px(8, 209), ImagePx(175)) << "row 3: beyond the items";
    Save("setting_rows");
    // The item page: the current value's row is drawn bigger.
    auto textHeight = [&](int row) {
        // Both start outside the surface, so the first text pixel sets them; a row without text
        // gives -1 - 1000 = -1001 and cannot pass as the taller one.
        int top = 1000, bottom = -1;
        const uint32_t bg = ImagePx(176);
        for (int y = 42 + 55 * row; y < 94 + 55 * row; ++y) {
            for (int x = 17; x < 300; ++x) {
                const uint32_t px = Px(x, y);
                if (px != bg && px != ImagePx(177)) top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        return bottom - top;
    };
    // Run with the first and then the last value current, so that the bigger row is shown to
    // follow the saved value and not a fixed place or a taller word.
    for (int current : {0, 2}) {
        SaveSettingValue(0, current);
        Clear();
        std::unique_ptr<CWindowBase> item(GuiCreateSettingItemWindow(draw_, fonts_, 0, 0, 480, 320, &st));
        item->Draw(0);
        EXPECT_EQ(Px(8, 209), ImagePx(178)) << "value row 3: none";
        const int other = current == 0 ? 2 : 0;
        EXPECT_GT(textHeight(current), textHeight(other) + 2) << "current " << current;
    }
    GuiSetSettingListState(nullptr);
}

// Status 1 is shown as deleted, 0 as OK. Row 4 has no name and must show neither; its status is 0
// as well, so the red count alone would not tell it from an OK row, and the picture at y 264 does.
TEST_F(Callbacks, KSRowsByStatus) {
    KSIntegrityInfo* k = GuiGetKSIntegrityInfo();
    snprintf(k->row[0].name, sizeof k->row[0].name, "20260304_090507_EVT_1.avi");
    k->row[0].status = 1;
    snprintf(k->row[1].name, sizeof k->row[1].name, "20260304_091007_EVT_1.avi");
    k->row[1].status = 0;
    std::unique_ptr<CWindowBase> w(GuiCreateKSIntegrityWindow(draw_, fonts_, 0, 0, 480, 320, 1));
    w->Draw(0);
    EXPECT_EQ(Px(8, 44), ImagePx(179));
    EXPECT_EQ(Px(8, 264), ImagePx(175)) << "an empty row";
    // Glyph pixels of the status place that lean to red (the text is blended
    // over the row picture).
    auto reddish = [&](int row) {
        int n = 0;
        for (int y = 42 + 55 * row; y < 94 + 55 * row; ++y) {
            for (int x = 324; x < 404; ++x) {
                const uint32_t p = Px(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Only nearly full red counts, so the blended edges of a glyph are left out; each
                // match adds 1.
                n += r > 200 && g < 80 && b < 80;
            }
        }
        return n;
    };
    EXPECT_GT(reddish(0), 10) << "Deleted in red";
    EXPECT_EQ(reddish(1), 0) << "OK in the row's colour";
    EXPECT_EQ(reddish(4), 0);
}

// The guides are read from the store when the window draws: the same window is drawn twice and
// follows the new values. A vertical line at 240 shows in column 239, and at 0 the visible column
// is held at 0 and not lost off the left edge.
TEST_F(Callbacks, AdasGuidesAtZeroShowOneColumn) {
    GuiSetAdasCenterLine(0, 0);
    GuiSetAdasBonnetLine(0, 0);
    // The bonnet picture depends on the language; 1 gives picture 240.
    SetLanguageTypeValue(1);
    std::unique_ptr<CWindowBase> w(GuiCreateWarningLiveWindow(draw_, fonts_, 0, 0, 480, 320));
    testing::internal::CaptureStdout();
    w->Draw(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("x:0,y:0,w:480,h:21\n"), std::string::npos);
    EXPECT_EQ(Px(0, 100), Colour(3)) << "the vertical guide's visible column";
    EXPECT_EQ(Px(1, 100), 0u);
    EXPECT_EQ(Px(100, 159), Colour(4)) << "the horizontal guide";
    EXPECT_EQ(Px(100, 5), ImagePx(240)) << "the bonnet picture at y 0";
    // Starting from -1 proves that the 0 was written by the getter.
    int32_t h = -1, b = -1, c = -1;
    GuiGetAdasLines(&h, &b, &c);
    EXPECT_EQ(b, 0);
    GuiSetAdasCenterLine(0, 240);
    GuiSetAdasBonnetLine(0, 219);
    Clear();
    testing::internal::CaptureStdout();
    w->Draw(0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Px(239, 100), Colour(3));
    EXPECT_EQ(Px(100, 225), ImagePx(240));
    // These values outlive the test, and the set-up does not reset them.
    GuiSetAdasCenterLine(0, 0);
    GuiSetAdasBonnetLine(0, 0);
}

// The count and its text have to be centred as one line, so the test measures their joint extent
// for a one-digit and a two-digit count.
TEST_F(Callbacks, PopupCountCentresTheCountAndItsText) {
    std::vector<uint32_t> none, some;
    for (int n : {0, 12}) {
        Clear();
        std::unique_ptr<CWindowBase> w(GuiCreateKSIntegrityResultPopup(draw_, fonts_, 0, 0, 480, 320, 1, 0, n));
        w->Draw(0);
        const guitest::Box line = [&] {
            // Starts inverted, x0 at 480 and x1 at 0, so that a line without any text fails the
            // ASSERT below. Only the x sides are filled in.
            guitest::Box bx{480, 320, 0, 0};
            for (int y = 170; y < 190; ++y) {
                for (int x = 32; x < 448; ++x) {
                    if (Px(x, y) == ImagePx(311)) continue;
                    bx.x0 = std::min(bx.x0, x), bx.x1 = std::max(bx.x1, x + 1);
                }
            }
            return bx;
        }();
        ASSERT_LT(line.x0, line.x1) << n;
        EXPECT_NEAR((line.x0 + line.x1) / 2, 240, 6) << "centred, count " << n;
    }
}

}  // namespace
