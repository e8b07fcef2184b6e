// The screen windows and popups: built, drawn and checked at a few pixels
// per component (its placeholder colour at its place), their geometry where
// it depends on the language, the view or the check type, and which event a
// touch on each control returns.
#include "GuiWindows.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "GuiDrawCallback.h"
#include "GuiGallery.h"
#include "GuiPopup.h"
#include "GuiThumb.h"
#include "WindowsFixture.h"
#include "setting.h"

using wintest::ImagePx;
using wintest::Tap;

namespace {

using Win = std::unique_ptr<CWindowBase>;

// Adds nothing to the fixture but gives these tests their own suite name. The play list block is
// not cleared here, so tests that use it clear it first.
class Windows : public wintest::Fixture {};

// The index is the component's place within its kind, not its id. The cast is unchecked, so the
// kind asked for has to match the type cast to, here and in the two helpers below.
const ButtonInfo* Btn(const CWindowBase& w, int i) {
    return static_cast<const ButtonInfo*>(w.Component(COMPONENT_TYPE_BUTTON, i));
}
const StringInfo* Str(const CWindowBase& w, int i) {
    return static_cast<const StringInfo*>(w.Component(COMPONENT_TYPE_STRING, i));
}
const ImageInfo* Img(const CWindowBase& w, int i) {
    return static_cast<const ImageInfo*>(w.Component(COMPONENT_TYPE_IMAGE, i));
}
int Total(const CWindowBase& w) {
    int n = 0;
    for (int k = 0; k < GUI_COMPONENT_KINDS; ++k) n += w.ComponentCount(k);
    return n;
}

struct Spot {
    int x, y;
    int image;  // placeholder expected there
};

// Uses EXPECT, so one run reports every wrong spot of a window. A spot has to lie on its picture
// clear of any text, as the colour must match exactly.
void ExpectSpots(SDL_Surface* s, const std::vector<Spot>& spots, const char* what) {
    for (const Spot& p : spots) {
        EXPECT_EQ(guitest::Px(s, p.x, p.y), ImagePx(p.image)) << what << ": image " << p.image << " at " << p.x << ","
                                                              << p.y;
    }
}

TEST_F(Windows, LiveMainTextsFollowTheLanguageAndTheMicShowsTheChangeItOffers) {
    for (int lang : {0, 1, 2}) {
        SetLanguageTypeValue(lang);
        // Built again for each language because the text position is checked in the components
        // right after building, before any drawing.
        Win w(GuiCreateLiveMainWindow(draw_, fonts_));
        ASSERT_EQ(w->ComponentCount(COMPONENT_TYPE_BUTTON), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Btn(*w, i)->textY, lang <= 1 ? 255 : 250) << "language " << lang;
    }
    SetLanguageTypeValue(1);
    for (int audio : {1, 0}) {
        // Setting 128 holds the audio switch and is saved before the window is built. With audio
        // on, the button shows 34 and returns the event that turns it off; with audio off, 35 and
        // the event that turns it on.
        SaveSettingValue(128, audio);
        Clear();
        Win w(GuiCreateLiveMainWindow(draw_, fonts_));
        w->Draw(0);
        // Images at the button origins: 28, 26, 30 and the mic's 34 (35 when off).
        ExpectSpots(draw_, {{27, 196, 28}, {142, 196, 26}, {257, 196, 30}, {372, 196, audio ? 34 : 35}},
                    "live main");
        const int expected = audio ? LIVEMENU_ID_VOICE_OFF : LIVEMENU_ID_VOICE_ON;
        EXPECT_EQ(Tap(w.get(), 400, 220), expected);
        EXPECT_EQ(Tap(w.get(), 60, 220), LIVEMENU_ID_MANUAL);
        EXPECT_EQ(Tap(w.get(), 180, 220), LIVEMENU_ID_CHANNEL);
        EXPECT_EQ(Tap(w.get(), 290, 220), LIVEMENU_ID_MENU);
        Save(audio ? "live_main_audio_on" : "live_main_audio_off");
    }
}

// Six buttons in two rows of three, at x 33, 174 and 315 and y 23 and 163. Taps and events are
// listed row by row, from the left.
TEST_F(Windows, MainMenuButtonsReturnTheirIds) {
    Win w(GuiCreateMainMenuWindow(draw_, fonts_, 0, 0, 480, 320));
    w->Draw(0);
    ExpectSpots(draw_, {{2, 2, 38}, {33, 23, 43}, {174, 23, 53}, {315, 23, 39}, {33, 163, 47}, {174, 163, 41},
                               {315, 163, 45}},
                "main menu");
    const std::pair<int, int> taps[] = {{100, 60}, {240, 60}, {380, 60}, {100, 200}, {240, 200}, {380, 200}};
    const int events[] = {200, 209, 204, 205, 203, 206};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Tap(w.get(), taps[i].first, taps[i].second), events[i]);
    EXPECT_EQ(Tap(w.get(), 5, 5), 0) << "the background returns nothing";
}

// Selection index 3 is seen in both views: text row 3 at y 43 + 3 * 52 = 199 has the focus picture
// 57, and cell 3, the first of the second row, has 60. The controls at the right and along the
// bottom must behave the same in both.
TEST_F(Windows, PlayListTextOrThumbnailsByViewAndItsControls) {
    GuiClearPlayListInfo();
    PlayListInfo* p = GuiGetPlayListInfo();
    p->totalNum = 6, p->currNum = 1, p->pageMax = 4, p->listSelectIndex = 3;
    // Marks every thumbnail as loaded; a status of 0 would give the cells the loading picture 61
    // in place of 59 and 60.
    for (int& t : p->thumbStatus) t = 1;
    // 0 is the text list; 5 stands for any other value, which gives the thumbnails.
    for (int view : {0, 5}) {
        Clear();
        Win w(GuiCreatePlayListWindow(draw_, fonts_, 0, 0, 480, 320, view));
        w->Draw(0);
        const bool grid = view != 0;
        // The four text rows are buttons, which makes 10; the thumbnail cells are not, so the grid
        // has 6.
        EXPECT_EQ(w->ComponentCount(COMPONENT_TYPE_BUTTON), grid ? 6 : 10);
        ExpectSpots(draw_, {{8, 6, 55}, {419, 2, 65}, {419, 48, 67}, {419, 100, 70}, {419, 152, 73},
                                   {419, 204, 76}, {6, 249, 80}, {76, 249, 81}, {144, 249, 83}, {212, 249, 85},
                                   {280, 249, 87}},
                    "play list");
        if (grid) {
            ExpectSpots(draw_, {{8, 42, 59}, {143, 42, 59}, {278, 147, 59}, {8, 147, 60}}, "thumbnail cells");
            // Cells are 135 pixels apart across and 105 down, from 6, 40. The tap at 300, 200 is
            // in column 2 of row 1, so cell 1 * 3 + 2 = 5.
            EXPECT_EQ(Tap(w.get(), 300, 200), PLAY_LIST_ID_THUMB_0 + 5);
        } else {
            ExpectSpots(draw_, {{8, 43, 56}, {8, 199, 57}}, "text rows");
            EXPECT_EQ(Tap(w.get(), 200, 150), PLAY_LIST_ID_LIST_0 + 2);
        }
        const std::pair<int, int> taps[] = {{440, 20}, {440, 70}, {440, 120}, {440, 170}, {440, 225},
                                            {30, 280},  {100, 280}, {170, 280}, {240, 280}, {310, 280}};
        const int events[] = {2016, 2018, 2019, 2022, 2023, 2026, 2027, 2028, 2029, 2030};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Tap(w.get(), taps[i].first, taps[i].second), events[i]) << i;
        Save(grid ? "play_list_grid" : "play_list_text");
    }
}

struct ViewCase {
    int view;
    int components;
    std::vector<std::pair<int, int>> controls;  // x of the control, its event
    bool progress;
};

TEST_F(Windows, PlayVideoViewsHaveTheirControlsAndThePictureReturnsNothing) {
    GuiClearPlayListInfo();
    GuiGetPlayListInfo()->playStatus = 2;  // paused: the play button returns 2106
    // Controls are 53 pixels apart. View 1 starts one pixel further right than view 0, so its play
    // button is at 161 and not 160. The total time stays 0 after the clearing, so where there is a
    // progress bar it is all track, colour 33.
    const ViewCase cases[] = {
        {0, 11, {{54, 2104}, {107, 2105}, {160, 2106}, {213, 2109}, {266, 2110}, {319, 2111}, {372, 2103}}, true},
        {1, 11, {{55, 2124}, {108, 2123}, {161, 2106}, {214, 2122}, {267, 2125}, {320, 2118}, {373, 2103}}, true},
        {2, 6, {{157, 2202}, {210, 2203}, {263, 2201}}, false},
        {3, 9, {{83, 2212}, {136, 2211}, {189, 2210}, {242, 2213}, {295, 2206}, {348, 2201}}, false},
    };
    for (const ViewCase& c : cases) {
        Clear();
        Win w(GuiCreatePlayVideoWindow(draw_, fonts_, 0, 0, 480, 320, c.view));
        w->Draw(0);
        EXPECT_EQ(Total(*w), c.components) << "view " << c.view;
        for (const auto& ctl : c.controls) {
            // Taps two pixels inside the left edge, so a control placed three pixels too far to
            // the right would be missed.
            EXPECT_EQ(Tap(w.get(), ctl.first + 2, 280), ctl.second) << "view " << c.view << " x " << ctl.first;
        }
        EXPECT_EQ(Tap(w.get(), 240, 150), 0) << "the picture area";
        const ImageInfo* first = Img(*w, 0);
        // The odd views, 1 and 3, have the zoom background as their first image, the even ones the
        // plain one.
        EXPECT_EQ(first->id, (c.view & 1) ? PLAY_VIDEO_ID_ZOOM_BG : PLAY_VIDEO_ID_BG);
        // The progress bar's track (colour 33) along the bottom only with it.
        EXPECT_EQ(Px(240, 318) == Colour(33), c.progress) << "view " << c.view;
    }
    Win zoom(GuiCreatePlayVideoWindow(draw_, fonts_, 0, 0, 480, 320, 1));
    EXPECT_EQ(Img(*zoom, 4)->x, 161) << "the zoom view's play button";
}

TEST_F(Windows, KSIntegrityTitleByCheckTypeAndRowsReturnNothing) {
    // Only type 1 has title 215; 0 is there to show that an unknown type falls back to 214.
    for (int type : {1, 2, 0}) {
        Win w(GuiCreateKSIntegrityWindow(draw_, fonts_, 0, 0, 480, 320, type));
        EXPECT_EQ(Btn(*w, 0)->stringNormal, type == 1 ? 215 : 214) << "type " << type;
        w->Draw(0);
        EXPECT_EQ(Tap(w.get(), 200, 100), 0) << "a row";
        EXPECT_EQ(Tap(w.get(), 440, 20), KS_INTEGRITY_LIST_ID_LIVE);
        EXPECT_EQ(Tap(w.get(), 440, 60), KS_INTEGRITY_LIST_ID_BACK);
        EXPECT_EQ(Tap(w.get(), 440, 140), KS_INTEGRITY_LIST_ID_UP);
        EXPECT_EQ(Tap(w.get(), 440, 220), KS_INTEGRITY_LIST_ID_DOWN);
    }
    // Checks the window drawn last in the loop, type 0; the pictures do not depend on the type.
    ExpectSpots(draw_, {{8, 6, 172}, {419, 2, 180}, {419, 45, 182}, {419, 120, 184}, {419, 197, 187}},
                "integrity");
}

// The recording button's label is wider than its 30-pixel text box: centred
// text of that kind starts at the box's left edge and is drawn whole.
TEST_F(Windows, ALabelWiderThanItsBoxIsDrawnWholeFromTheBoxsLeftEdge) {
    Win w(GuiCreateSettingMainWindow(draw_, fonts_, 0, 0, 480, 320));
    w->Draw(0);
    const ButtonInfo* rec = nullptr;
    // Looked up by id, so the test does not depend on the order in which the buttons were added.
    for (int i = 0; i < w->ComponentCount(COMPONENT_TYPE_BUTTON); ++i)
        if (Btn(*w, i)->id == SETTINGMAIN_ID_RECORD) rec = Btn(*w, i);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->textW, 30);
    // Measured with the first font of the table, the one the label is taken to be drawn with.
    const int tw = GuiGetUnicodeStringWidth(fonts_[0], GuiGetIndexString(rec->stringNormal));
    // More than 20 pixels too wide means that true centring would start more than 10 pixels left
    // of the box, well clear of the 3 pixels allowed below.
    ASSERT_GT(tw, rec->textW + 20) << "\"Recording\" is wider than its box";
    // Text pixels: what is not the button's own picture in the label's rows.
    const uint32_t under = ImagePx(rec->imageNormal);
    int x0 = 480, x1 = -1;
    // Searches the whole width of the button, since the word is expected to run past its text box.
    for (int y = rec->textY; y < rec->textY + rec->textH; ++y) {
        for (int x = rec->x; x < rec->x + rec->w; ++x) {
            if (Px(x, y) == under) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
    }
    // The few pixels of play at both ends allow for blank columns at the edges of the first and
    // last glyph.
    EXPECT_GE(x0, rec->textX);
    EXPECT_LE(x0, rec->textX + 3) << "from the box's left edge";
    EXPECT_GE(x1, rec->textX + tw - 4) << "the whole word, past the box";
    EXPECT_LT(x1, rec->textX + tw + 1);
    Save("setting_main_recording_label");
}

TEST_F(Windows, SettingPagesLayouts) {
    {
        Win w(GuiCreateSettingMainWindow(draw_, fonts_, 0, 0, 480, 320));
        w->Draw(0);
        ExpectSpots(draw_, {{16, 14, 142}, {129, 14, 144}, {243, 14, 146}, {16, 113, 152}, {129, 113, 154},
                                   {16, 212, 156}, {243, 212, 158}, {357, 14, 150}},
                    "setting main");
        const std::pair<int, int> taps[] = {{60, 50}, {180, 50}, {300, 100}, {60, 150}, {180, 150}, {100, 250},
                                            {300, 250}, {400, 200}};
        const int events[] = {302, 305, 309, 304, 303, 300, 306, 307};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Tap(w.get(), taps[i].first, taps[i].second), events[i]);
    }
    {
        Win w(GuiCreateTimeSetWindow(draw_, fonts_, 0, 0, 480, 320));
        // Taps the whole window on a 7-pixel grid, 69 by 46 points. No point may return an event
        // from 1117 to 1121, while the up and down arrows checked after it do return theirs.
        for (int x = 0; x < 480; x += 7) {
            for (int y = 0; y < 320; y += 7) {
                const int e = Tap(w.get(), x, y);
                EXPECT_FALSE(e >= 1117 && e <= 1121) << x << "," << y;
            }
        }
        EXPECT_EQ(Tap(w.get(), 50, 120), SETTING_TIME_VALUE_ID_TIME_YEAR_UP);
        EXPECT_EQ(Tap(w.get(), 380, 230), SETTING_TIME_VALUE_ID_TIME_MINUTE_DOWN);
    }
    // Language 0 has its own bonnet picture, 239; the other two share 240.
    for (int lang : {0, 1, 2}) {
        SetLanguageTypeValue(lang);
        Win w(GuiCreateWarningLiveWindow(draw_, fonts_, 0, 0, 480, 300));
        const ImageInfo* line = Img(*w, 4);
        EXPECT_EQ(line->id, SETTING_WARNING_VALUE_ID_BONNET_LINE);
        EXPECT_EQ(line->y, 204);
        EXPECT_EQ(line->imageNormal, lang == 0 ? 239 : 240);
    }
    {
        Clear();
        // Built away from the origin and smaller than the screen, so a background that ignored the
        // given rectangle would be noticed. The pixel at 12, 22 is two in from its corner.
        Win w(GuiCreateSystemInfoWindow(draw_, fonts_, 10, 20, 460, 300));
        EXPECT_EQ(Img(*w, 0)->x, 10);
        EXPECT_EQ(Img(*w, 0)->w, 460);
        EXPECT_EQ(Img(*w, 1)->x, 34);
        w->Draw(0);
        EXPECT_EQ(Px(12, 22), ImagePx(211));
        EXPECT_EQ(Tap(w.get(), 400, 80), SETTING_SYS_INFO_ID_INIT);
        EXPECT_EQ(Tap(w.get(), 400, 250), SETTING_SYS_INFO_ID_BACK);
    }
}

// The list page takes its title from the current menu, 15. The item page takes it from the item at
// listIndex, so index 1 gives 40, the title of the second entry.
TEST_F(Windows, ListPagesTakeTheirTitlesFromTheListState) {
    const SettingValueInfo values[] = {{0, 0, 89}};
    const SettingMenuInfo items[] = {{0, 1, 1, 38, values}, {1, 1, 1, 40, values}};
    SettingListInfo st{};
    st.listIndex = 1;
    st.currentMenu = SettingMenuInfo{0, 0, 2, 15, items};
    Win list(GuiCreateSettingListWindow(draw_, fonts_, 0, 0, 480, 320, &st));
    EXPECT_EQ(Btn(*list, 0)->stringNormal, 15);
    // The store holds the caller's own pointer, so the state has to outlive its use by the
    // windows; that is why it is set to null at the end.
    EXPECT_EQ(GuiGetSettingListState(), &st);
    Win item(GuiCreateSettingItemWindow(draw_, fonts_, 0, 0, 480, 320, &st));
    EXPECT_EQ(Btn(*item, 0)->stringNormal, 40);
    EXPECT_EQ(Btn(*item, 0)->textX, 17);
    st.currentMenu.titleId = 0;
    Win zero(GuiCreateSettingListWindow(draw_, fonts_, 0, 0, 480, 320, &st));
    EXPECT_EQ(Btn(*zero, 0)->stringNormal, 0) << "a category without title shows string 0";
    // A list index beyond the item table leaves the item page's title 0.
    st.listIndex = 9;
    Win beyond(GuiCreateSettingItemWindow(draw_, fonts_, 0, 0, 480, 320, &st));
    EXPECT_EQ(Btn(*beyond, 0)->stringNormal, 0);
    GuiSetSettingListState(nullptr);
}

// The icon's place depends on the buttons and the number of lines: 89 without buttons, 70 with
// them, and 60 once there are three lines.
TEST_F(Windows, PopupBaseGeometry) {
    struct Case {
        int icon, buttons, title, count, l1, l2, l3, l4;
        int iconY;                  // -1: no icon
        std::vector<int> lineYs;    // the lines added, in order
        int strings;                // title and lines
    };
    // Lines are 24 pixels apart. A line id of 0 adds no string but keeps its place: in the fourth
    // case two lines are asked for, the first is 0, and the second still stands at 219. The string
    // count is therefore the title plus the lines whose id is not 0.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, -1, {}, 0},
        {326, 1, 24, 3, 250, 251, 252, 0, 60, {145, 169, 193}, 4},
        {326, 0, 23, 4, 231, 232, 227, 263, 89, {180, 204, 228, 252}, 5},
        {326, 0, 23, 2, 0, 225, 0, 0, 89, {219}, 2},
        {327, 1, 23, 2, 225, 264, 0, 0, 70, {165, 189}, 3},
        {327, 1, 23, 1, 225, 0, 0, 0, 70, {170}, 2},
    };
    for (const Case& c : cases) {
        Win w(GuiCreatePopup(draw_, fonts_, 0, 0, 480, 320, c.icon, c.buttons, c.title, c.count, c.l1, c.l2, c.l3,
                             c.l4));
        EXPECT_EQ(w->GetName(), std::string("Popup Base"));
        // The background is always there; an icon makes it two images.
        EXPECT_EQ(w->ComponentCount(COMPONENT_TYPE_IMAGE), c.iconY < 0 ? 1 : 2);
        if (c.iconY >= 0) {
            EXPECT_EQ(Img(*w, 1)->y, c.iconY);
        }
        // ASSERT, because the loop below reads strings by index and needs them to exist.
        ASSERT_EQ(w->ComponentCount(COMPONENT_TYPE_STRING), c.strings);
        // With a title the lines start at string 1, without one at string 0.
        const int first = c.title > 0 ? 1 : 0;
        for (size_t i = 0; i < c.lineYs.size(); ++i) EXPECT_EQ(Str(*w, first + static_cast<int>(i))->y, c.lineYs[i]);
    }
}

// Six lines are asked for but there are ids for four, so four are added and the rest is logged. An
// unknown upgrade mode is logged too and still gives a window with the usual background.
TEST_F(Windows, BadPopupArgumentsAreDrawnAsFarAsTheyGo) {
    testing::internal::CaptureStdout();
    Win many(GuiCreatePopup(draw_, fonts_, 0, 0, 480, 320, 327, 0, 23, 6, 219, 220, 221, 222));
    Win upgrade(GuiCreateUpgradeWindow(draw_, fonts_, 0, 0, 480, 320, 5));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(many->ComponentCount(COMPONENT_TYPE_STRING), 5) << "title and four lines";
    EXPECT_NE(log.find("GuiCreatePopup: 6 lines asked"), std::string::npos) << log;
    EXPECT_NE(log.find("GuiCreateUpgradeWindow: no upgrade mode 5"), std::string::npos) << log;
    upgrade->Draw(0);
    EXPECT_EQ(Px(2, 2), ImagePx(311));
    // A string id without a text draws nothing over the background.
    Clear();
    // Title and line both have no text, so the whole surface must be the background colour.
    Win blank(GuiCreatePopup(draw_, fonts_, 0, 0, 480, 320, 0, 0, 9999, 1, 9999, 0, 0, 0));
    blank->Draw(0);
    EXPECT_TRUE(guitest::Changed(draw_, ImagePx(311)).Empty());
}

TEST_F(Windows, PopupsDrawTheirPartsAndButtonsReturnTheirIds) {
    // The two event ids are given by the caller: the left button returns the first, the right one
    // the second.
    Win fmt(GuiCreateFormatPopup(draw_, fonts_, 0, 0, 480, 320, 912, 913));
    fmt->Draw(0);
    ExpectSpots(draw_, {{2, 2, 311}, {196, 72, 326}, {16, 226, 312}, {241, 226, 314}}, "format popup");
    EXPECT_EQ(Tap(fmt.get(), 100, 260), 912);
    EXPECT_EQ(Tap(fmt.get(), 400, 260), 913);
    EXPECT_EQ(Tap(fmt.get(), 240, 100), 0);
    Save("popup_format");

    Win sd(GuiCreateSdSelectPopup(draw_, fonts_, 0, 0, 480, 320, 406, 407, 408, 409));
    const int xs[] = {50, 180, 300, 420};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Tap(sd.get(), xs[i], 260), 406 + i);

    // Folders 1 to 4 have texts 240 to 243; 0 and 7 are outside that range and take the general
    // text 239.
    for (int folder : {0, 1, 2, 3, 4, 7}) {
        Win w(GuiCreateFolderEmptyPopup(draw_, fonts_, 0, 0, 480, 320, folder));
        const int expected = folder >= 1 && folder <= 4 ? 239 + folder : 239;
        EXPECT_EQ(Str(*w, 1)->stringNormal, expected) << "folder " << folder;
        EXPECT_EQ(Tap(w.get(), 100, 260), FOLDER_EMPTY_POPUP_ID_YES);
    }

    // Type 2 has no count in its text, so the 7 passed in must not reach the shared popup count.
    // That count has to be checked before the type 1 popup below is built, which sets it to 7.
    Win result(GuiCreateKSIntegrityResultPopup(draw_, fonts_, 0, 0, 480, 320, 2, 0, 7));
    EXPECT_EQ(Str(*result, 0)->stringNormal, 214);
    EXPECT_EQ(Str(*result, 1)->stringNormal, 275);
    EXPECT_EQ(GuiGetPopupCount(), 0);
    EXPECT_EQ(Tap(result.get(), 240, 260), KS_INTEGRITY_CHANGE_ENTER);
    Win deleted(GuiCreateKSIntegrityResultPopup(draw_, fonts_, 0, 0, 480, 320, 1, 0, 7));
    EXPECT_EQ(Str(*deleted, 1)->stringNormal, 276);
    EXPECT_EQ(GuiGetPopupCount(), 7);
    EXPECT_EQ(Tap(deleted.get(), 240, 260), KS_INTEGRITY_DELETE_ENTER);
}

// These functions draw and push at once and return null, so there is no window to free. The second
// round follows a clearing and shows that a repeated call draws again.
TEST_F(Windows, DrawnOncePopupsReachTheScreenAndReturnNoWindow) {
    using Once = CWindowBase* (*)(SDL_Surface*, GuiFontTable, int32_t, int32_t, int32_t, int32_t);
    for (Once f : {Once{GuiCreateFrontCameraErrorPopup}, Once{GuiCreateRearCameraErrorPopup},
                   Once{GuiCreateRearCameraCheckPopup}}) {
        for (int round = 0; round < 2; ++round) {
            Clear();
            EXPECT_EQ(f(draw_, fonts_, 0, 0, 480, 320), nullptr);
            EXPECT_EQ(ScreenPx(2, 2), ImagePx(311)) << "round " << round;
        }
    }
}

// Seven creators give the same empty window. It is drawn with a push and then updated, and both
// the drawing surface and the screen must stay black.
TEST_F(Windows, EmptyWindowsChangeNothingAndReturnNoEvent) {
    using Build = CWindowBase* (*)(SDL_Surface*, GuiFontTable, int32_t, int32_t, int32_t, int32_t);
    const Build builds[] = {GuiCreateDummyWindow,          GuiCreateNotification26Popup, GuiCreate1chRecordCheckPopup,
                            GuiCreateFormatFailCheckPopup, GuiCreatePlayFolderMenuWindow, GuiCreatePlayMoreMenu,
                            GuiCreateWarningQuickSetting};
    for (Build b : builds) {
        Clear();
        Win w(b(draw_, fonts_, 0, 0, 480, 320));
        EXPECT_EQ(w->GetName(), std::string("dummy ui"));
        w->Draw(1);
        w->UpdateArea();
        EXPECT_TRUE(guitest::Changed(draw_, wintest::kBlack).Empty());
        EXPECT_TRUE(guitest::Changed(screen_, wintest::kBlack).Empty());
        for (int y = 5; y < 320; y += 40) EXPECT_EQ(Tap(w.get(), 240, y), 0);
    }
}

TEST_F(Windows, NotificationWindowsAnimate) {
    Win power(GuiCreatePowerOnWindow(draw_, fonts_, 0, 0, 480, 320));
    power->Draw(0);
    EXPECT_EQ(Px(170, 70), ImagePx(329));
    // One update without a full redraw has to switch the picture from 329 to 330.
    power->Update(COMPONENT_TYPE_IMAGE, POWER_ON_ID_START, 0);
    EXPECT_EQ(Px(170, 70), ImagePx(330)) << "the start button blinks";
    for (int mode : {0, 1}) {
        Win up(GuiCreateUpgradeWindow(draw_, fonts_, 0, 0, 480, 320, mode));
        up->Draw(0);
        // The background tells the modes apart: 311 for mode 0 and 346 for mode 1.
        EXPECT_EQ(Px(2, 2), ImagePx(mode ? 346 : 311));
    }
}

TEST_F(Windows, EveryGallerySceneDrawsInEveryLanguage) {
    GuiGallerySampleThumbnails();
    testing::internal::CaptureStdout();
    for (int lang : {0, 1, 2}) {
        SetLanguageTypeValue(lang);
        for (const GuiGalleryScene& scene : GuiGalleryScenes()) {
            // Pixels left from the scene before would make an empty one look drawn.
            Clear();
            scene.draw(draw_, fonts_);
            const bool empty = scene.name == "dummy_ui";
            // Checks both directions: the dummy scene must leave the surface black, and every
            // other scene must change it.
            EXPECT_EQ(guitest::Changed(draw_, wintest::kBlack).Empty(), empty) << scene.name << " language " << lang;
        }
    }
    testing::internal::GetCapturedStdout();
    // Gives up the thumbnail cache that the samples use. A later ThumbInit would otherwise be
    // refused and the old set-up would stay in force.
    ThumbDeInit();
}

}  // namespace
