// The window framework: drawing by kind and state against a reference picture,
// touch hit testing, key navigation and the refusals.
#include "CWindowBase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "BoardPng.h"
#include "GuiApi.h"
#include "GuiPlaceholder.h"
#include "GuiTestSurface.h"
#include "TestBoard.h"
#include "setting.h"

using guitest::Argb;
using guitest::Px;

namespace {

// One recorded drawing, or one expected by a test. update defaults to 1 so that the key tables can
// leave it out.
struct Drawn {
    int32_t id, state, update = 1;
};
// Filled by Spy in drawing order; a test clears it before the step it wants to look at.
std::vector<Drawn> gDrawn;

// Stands in for a component's drawing: records which one and how.
int32_t Spy(SDL_Surface*, GuiFontTable, void* record, int32_t state, int32_t update) {
    // The record arrives untyped. Reading its first int32_t gives the id, because the component
    // structs built below begin with it.
    gDrawn.push_back(Drawn{*static_cast<int32_t*>(record), state, update});
    return 1;
}

// The three state fills are the same, so the state does not change the look. The builders install
// Spy by default; passing nullptr instead leaves the drawing to the window itself.
RectInfo Rect(int32_t id, int x, int y, int w, int h, int32_t fill, int32_t event, GuiDrawCallback cb = Spy) {
    return RectInfo{id, x, y, w, h, 0, fill, fill, fill, event, cb};
}

// No fill in any state (-1), alignment 1 both ways, font size 20, and the same string id for the
// three states.
StringInfo Str(int32_t id, int x, int y, int w, int h, int32_t text, int32_t event, GuiDrawCallback cb = Spy) {
    return StringInfo{id, x, y, w, h, 0, -1, -1, -1, 1, 1, 20, 0, 0, 0, text, text, text, event, cb};
}

// The image is placed at the component's own corner, without a fill behind it.
ImageInfo Img(int32_t id, int x, int y, int w, int h, int32_t image, int32_t event, GuiDrawCallback cb = Spy) {
    return ImageInfo{id, x, y, w, h, 0, -1, -1, -1, x, y, image, image, image, event, cb};
}

ButtonInfo Btn(int32_t id, int x, int y, int w, int h, int32_t event, GuiDrawCallback cb = Spy) {
    ButtonInfo b{};
    // The fills differ by state, 2 normal and 3 selected, so a pixel tells which look was drawn.
    // Image and string ids are -1, so a plain button is just its fill.
    b = ButtonInfo{id, x, y, w, h, 0, 2, 3, 4, x, y, -1, -1, -1, x, y, w, h, 1, 1, 16, 0, 0, 0, -1, -1, -1, event, cb};
    return b;
}

// Swaps the lowest and the third byte and sets full alpha, to turn a placeholder colour into a
// surface pixel: 0x112233 becomes 0xFF332211.
uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// Gives each test a fresh board root, a drawing surface and a screen surface, both 480 x 320 and
// black. Drawing goes to draw_, and a push copies it to screen_ and from there into the board's
// frame buffer file.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::SdlScreen();
        SettingSetDebeg(0, "TALO_FHD", "Gui-Config");
        MakeDefaultSetting();
        // Fixes the language, since the text test expects a certain word for its string id.
        SetLanguageTypeValue(1);
        // The descriptor is shared by the whole process. Closing it makes the next pan open the
        // frame buffer of this test's board, not one left open from an earlier board.
        GuiCloseFrameBuffer();
        draw_ = Argb(480, 320, 0xFF000000);
        screen_ = Argb(480, 320, 0xFF000000);
        SDL_SetAlpha(draw_, 0, 255);  // as panelview sets its drawing surface
        // Pixels of this value are skipped when draw_ is copied to the screen; the first test
        // relies on it.
        GuiSetColorKey(draw_, 0xFF010203);
        GuiSetBlitSurface(screen_);
        gDrawn.clear();
    }
    void TearDown() override {
        // The target is unset before the surfaces are freed, because a pan reads its pixels.
        GuiSetBlitSurface(nullptr);
        GuiCloseFrameBuffer();
        SDL_FreeSurface(draw_);
        SDL_FreeSurface(screen_);
    }
    bbtest::TestBoard board_;
    SDL_Surface* draw_ = nullptr;
    SDL_Surface* screen_ = nullptr;
    // The slots stay null unless a test opens the fonts, so tests that check no glyphs run without
    // them.
    TTF_Font* fonts_[GUI_FONT_SLOTS] = {};
};

// A window with every component kind drawn by default, pushed to the screen,
// dumped by boardctl and compared with the same picture drawn by the test.
TEST_F(Window, DrawsEveryKindAsTheReferencePicture) {
    CWindowBase w(0, "All Kinds", 0, 0, 480, 320, draw_, fonts_);
    const RectInfo back = Rect(-1, 0, 0, 480, 320, 25, 0, nullptr);
    const ImageInfo image = Img(-1, 20, 20, 85, 85, 26, 0, nullptr);
    ButtonInfo button = Btn(-1, 120, 20, 300, 90, 0, nullptr);
    button.fillNormal = 33;
    // The image is smaller than the 300 x 90 button, so a rim of the fill stays visible and both
    // layers are checked.
    button.imageNormal = 312;  // 225 x 77 at (130, 26)
    button.imageX = 130;
    button.imageY = 26;
    // Two images, no fill: 314 as the background at (20, 150) and 331 on top of it at (30, 155).
    BGButtonInfo bg{-1, 20, 150, 225, 77, 0,  314, 315, 314, 30, 155, 331, 332, 331,    0,
                    0,  0,  0,   1,   1,  16, 0,   0,   0,   -1, -1,  -1,  0,   nullptr};
    // String id -1 means no text, so only the fill set below shows and no font is needed.
    StringInfo text = Str(-1, 260, 150, 200, 40, -1, 0, nullptr);
    text.fillNormal = 2;
    // An image component drawn over a transparent fill of the colour key.
    ImageInfo keyed = Img(-1, 300, 240, 60, 60, -1, 0, nullptr);
    keyed.fillNormal = GUI_COLOR_KEY_INDEX;
    w.AddComponent(COMPONENT_TYPE_STRING, &text);  // added first, drawn last
    w.AddComponent(COMPONENT_TYPE_RECT, &back);
    w.AddComponent(COMPONENT_TYPE_IMAGE, &image);
    w.AddComponent(COMPONENT_TYPE_IMAGE, &keyed);
    w.AddComponent(COMPONENT_TYPE_BUTTON, &button);
    w.AddComponent(COMPONENT_TYPE_BGBUTTON, &bg);
    // The argument 1 also pushes the window, which the screen check further down needs.
    w.Draw(1);

    SDL_Surface* ref = Argb(480, 320, 0);
    // Paints the expected picture back to front. Later fills cover earlier ones, so their order
    // matters where they overlap.
    auto fill = [&](int x, int y, int fw, int fh, uint32_t px) {
        SDL_Rect r{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(fw), static_cast<Uint16>(fh)};
        SDL_FillRect(ref, &r, px);
    };
    fill(0, 0, 480, 320, 0xFF1D1D1D);  // colour 25
    fill(20, 20, 85, 85, Opaque(GuiPlaceholderColor(26)));
    fill(300, 240, 60, 60, 0xFF010203);  // colour 14, drawn as is
    fill(120, 20, 300, 90, 0xFF303030);  // colour 33
    fill(130, 26, 225, 77, Opaque(GuiPlaceholderColor(312)));
    fill(20, 150, 225, 77, Opaque(GuiPlaceholderColor(314)));
    fill(30, 155, 68, 68, Opaque(GuiPlaceholderColor(331)));
    fill(260, 150, 200, 40, 0xFFFF0000);  // colour 2
    const std::string dir = guitest::PictureDir();
    // Both pictures are saved before the comparison, so they can be looked at when it fails.
    ASSERT_TRUE(guitest::SavePng(draw_, dir + "/window_kinds.png"));
    ASSERT_TRUE(guitest::SavePng(ref, dir + "/window_kinds_ref.png"));
    std::string why;
    EXPECT_TRUE(guitest::SamePng(dir + "/window_kinds.png", dir + "/window_kinds_ref.png", &why)) << why;

    // What the unit's screen shows, as boardctl writes it.
    const std::string shot = dir + "/window_kinds_screen.png";
    std::string out;
    // A separate program on the same board root: it sees what the pan wrote there, not the
    // surfaces of this process.
    ASSERT_EQ(bbtest::RunCapture(bbtest::ProgramDir() + "/boardctl -r " + board_.Root() + " screen " + shot, &out), 0);
    // Colour 14 is transparent on the screen: the screen's black stays there.
    fill(300, 240, 60, 60, 0xFF000000);
    // Written again because the keyed square is now black; the first reference file holds
    // 0xFF010203 there.
    ASSERT_TRUE(BoardWritePng(dir + "/window_kinds_ref_rgb.png", static_cast<uint8_t*>(ref->pixels), 480, 320,
                              ref->pitch, false, nullptr));
    EXPECT_TRUE(guitest::SamePng(shot, dir + "/window_kinds_ref_rgb.png", &why)) << why;
    SDL_FreeSurface(ref);
}

TEST_F(Window, TextsAreDrawnOverEverythingInTheirBox) {
    ASSERT_EQ(GuiFontOpen(fonts_), GUI_FONT_SLOTS);
    CWindowBase w(0, "Texts", 0, 0, 480, 320, draw_, fonts_);
    const StringInfo label = Str(-1, 100, 100, 200, 40, 8, 0, nullptr);  // "Play"
    // The image covers x 80 to 320 and y 90 to 150, which encloses the label's box. It is added
    // after the label, so only the window's own order can leave the text on top.
    const ImageInfo under = Img(-1, 80, 90, 240, 60, 55, 0, nullptr);
    w.AddComponent(COMPONENT_TYPE_STRING, &label);
    w.AddComponent(COMPONENT_TYPE_IMAGE, &under);
    w.Draw(1);
    const uint32_t imagePx = Opaque(GuiPlaceholderColor(55));
    // Pixels that are neither the image nor the background: the glyphs.
    guitest::Box b{480, 320, 0, 0};
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 480; ++x) {
            const uint32_t p = Px(draw_, x, y);
            if (p == imagePx || p == 0xFF000000u) continue;
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x + 1),
            b.y1 = std::max(b.y1, y + 1);
        }
    }
    ASSERT_FALSE(b.Empty()) << "the text lies over the image";
    EXPECT_GE(b.x0, 100);
    EXPECT_LE(b.x1, 300);
    EXPECT_GE(b.y0, 100);
    EXPECT_LE(b.y1, 140);
    // The label spans x 100 to 300, so centred text has its middle near 200; the 4 pixels allow
    // for the shape of the glyphs.
    EXPECT_NEAR((b.x0 + b.x1) / 2, 200, 4);
    guitest::SavePng(draw_, guitest::PictureDir() + "/window_text.png");
    GuiFontClose(fonts_);
}

// One touch with the value onMouseEvent must return and the drawings it must cause, in order.
struct Touch {
    int32_t type, x, y;
    int32_t result;
    std::vector<Drawn> drawn;
};

struct TouchCase {
    const char* name;
    std::vector<Touch> touches;
};

// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// case.
void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class HitTest : public Window, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(HitTest, Sequence) {
    // The window covers x 10 to 310 and y 10 to 210. So (15, 190) is inside it but on no
    // component, and (400, 300) is outside.
    CWindowBase w(0, "Hits", 10, 10, 300, 200, draw_, fonts_);
    const RectInfo dead = Rect(1, 20, 20, 50, 50, 2, 0);  // event 0: never a hit
    const ButtonInfo a = Btn(205, 30, 30, 60, 40, 101);
    const ButtonInfo b = Btn(206, 120, 30, 60, 40, 102);
    const ButtonInfo anon = Btn(-1, 30, 120, 60, 40, 104);
    // This rectangle, the string and the image share one box, so a touch at (210, 110) lies on
    // three components with different events.
    const RectInfo r = Rect(2, 200, 100, 40, 40, 3, 301);
    const StringInfo t = Str(3, 200, 100, 40, 40, 0, 302);
    const ImageInfo i = Img(4, 200, 100, 40, 40, 26, 303);
    // Image and string are added before the rectangles, so when the rectangle wins the overlap it
    // is by kind and not by order of adding.
    w.AddComponent(COMPONENT_TYPE_IMAGE, &i);
    w.AddComponent(COMPONENT_TYPE_STRING, &t);
    w.AddComponent(COMPONENT_TYPE_RECT, &dead);
    w.AddComponent(COMPONENT_TYPE_RECT, &r);
    w.AddComponent(COMPONENT_TYPE_BUTTON, &a);
    w.AddComponent(COMPONENT_TYPE_BUTTON, &b);
    w.AddComponent(COMPONENT_TYPE_BUTTON, &anon);
    // Takes the window's log lines out of the test output; they are not checked here.
    testing::internal::CaptureStdout();
    for (size_t k = 0; k < GetParam().touches.size(); ++k) {
        const Touch& touch = GetParam().touches[k];
        gDrawn.clear();
        GuiMouseEvent ev{touch.type, touch.x, touch.y, 0, {}};
        EXPECT_EQ(w.onMouseEvent(ev, 1), touch.result) << "touch " << k;
        // Stops the test on a different count, because the loop below indexes both lists.
        ASSERT_EQ(gDrawn.size(), touch.drawn.size()) << "touch " << k;
        for (size_t d = 0; d < gDrawn.size(); ++d) {
            EXPECT_EQ(gDrawn[d].id, touch.drawn[d].id) << "touch " << k;
            EXPECT_EQ(gDrawn[d].state, touch.drawn[d].state) << "touch " << k;
            EXPECT_EQ(gDrawn[d].update, touch.drawn[d].update) << "touch " << k;
        }
    }
    testing::internal::GetCapturedStdout();
}

constexpr int32_t D = GUI_MOUSE_DOWN, U = GUI_MOUSE_UP;

// A touch reads: type, x, y, expected result, expected drawings as id, state, update. Down at (40,
// 40) hits button 205, draws it in state 11 and returns its event 101. Up on the same button draws
// state 1; up anywhere else draws state 2 and still returns 101. A component with id -1 gets no
// such second drawing, and that up returns 0.
INSTANTIATE_TEST_SUITE_P(
    Touches, HitTest,
    ::testing::Values(
        TouchCase{"down_up_same_button", {{D, 40, 40, 101, {{205, 11, 1}}}, {U, 41, 41, 101, {{205, 1, 1}}}}},
        TouchCase{"up_outside_window_reports_touched",
                  {{D, 40, 40, 101, {{205, 11, 1}}}, {U, 400, 300, 101, {{205, 2, 1}}}}},
        TouchCase{"up_outside_on_id_minus1_gives_0", {{D, 40, 130, 104, {{-1, 11, 1}}}, {U, 400, 300, 0, {}}}},
        TouchCase{"up_on_second_reports_first", {{D, 40, 40, 101, {{205, 11, 1}}}, {U, 130, 40, 101, {{205, 2, 1}}}}},
        // The rectangle with event 0 lies under the point first; the search goes on.
        TouchCase{"event0_is_no_hit", {{D, 35, 35, 101, {{205, 11, 1}}}}},
        TouchCase{"overlap_earlier_kind_wins", {{D, 210, 110, 301, {{2, 11, 1}}}, {U, 210, 110, 301, {{2, 1, 1}}}}},
        TouchCase{"up_without_down", {{U, 40, 40, 0, {}}}},
        TouchCase{"down_on_nothing", {{D, 15, 190, 0, {}}, {U, 15, 190, 0, {}}}}),
    [](const ::testing::TestParamInfo<TouchCase>& i) { return std::string(i.param.name); });

// One key with its expected outcome. v and h count from 1; a vertical list leaves h at 0. The
// result is 0 for a move and the cell's event for enter.
struct KeyStep {
    int32_t key;
    int32_t result;
    int32_t v, h;  // cursor after the key
    std::vector<Drawn> drawn;
};

// One bit per key, so that the masks in KeyArrayInfo can combine them. The values are the test's
// own; the window learns their meaning from that record.
constexpr int32_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kEnter = 16, kOther = 32, kOff = 64;

// The steps run on one window and build on each other: the cursor left by one key is where the
// next starts. The update value of a drawing is not compared here.
void RunKeys(CWindowBase& w, const std::vector<KeyStep>& steps) {
    for (size_t k = 0; k < steps.size(); ++k) {
        gDrawn.clear();
        EXPECT_EQ(w.onKeyEvent(0, steps[k].key), steps[k].result) << "key " << k;
        EXPECT_EQ(w.KeyArray().currentVComponent, steps[k].v) << "key " << k;
        EXPECT_EQ(w.KeyArray().currentHComponent, steps[k].h) << "key " << k;
        ASSERT_EQ(gDrawn.size(), steps[k].drawn.size()) << "key " << k;
        for (size_t d = 0; d < gDrawn.size(); ++d) {
            EXPECT_EQ(gDrawn[d].id, steps[k].drawn[d].id) << "key " << k;
            EXPECT_EQ(gDrawn[d].state, steps[k].drawn[d].state) << "key " << k;
        }
    }
}

KeyArrayInfo Keys(int32_t type, int32_t rows, int32_t cols) {
    KeyArrayInfo k{};
    k.arrayType = type;
    k.arrayVSize = rows;
    k.arrayHSize = cols;
    for (auto& row : k.cell) {
        // Kind -1 marks an empty cell; a test then fills in the cells it uses.
        for (KeyArrayCell& c : row) c = KeyArrayCell{-1, 0};
    }
    // kOff is left out on purpose: it stands for a key the window must ignore.
    k.enableKeys = kUp | kDown | kLeft | kRight | kEnter | kOther;
    k.upKeys = kUp, k.downKeys = kDown, k.leftKeys = kLeft, k.rightKeys = kRight, k.enterKeys = kEnter;
    return k;
}

TEST_F(Window, KeysMoveDownAVerticalListAndWrap) {
    CWindowBase w(0, "List", 0, 0, 480, 320, draw_, fonts_);
    for (int32_t i = 0; i < 3; ++i) {
        const ButtonInfo b = Btn(10 + i, 0, 40 * i, 100, 40, 501 + i);
        w.AddComponent(COMPONENT_TYPE_BUTTON, &b);
    }
    KeyArrayInfo k = Keys(KEY_ARRAY_VERTICAL, 3, 1);
    // A cell names a component by its kind and its index in order of adding, not by its id.
    for (int32_t i = 0; i < 3; ++i) k.cell[i][0] = KeyArrayCell{COMPONENT_TYPE_BUTTON, i};
    w.SetKeyArray(k);
    testing::internal::CaptureStdout();
    // The cursor starts at 0, on no cell, so the first key draws just the new cell. Later moves
    // draw the old cell in state 3, then the new one in state 12. Enter on row 3 draws id 12 in
    // state 10 and returns its event, 501 + 2 = 503.
    RunKeys(w, {
                   {kDown, 0, 1, 0, {{10, 12}}},
                   {kDown, 0, 2, 0, {{10, 3}, {11, 12}}},
                   {kDown, 0, 3, 0, {{11, 3}, {12, 12}}},
                   {kDown, 0, 1, 0, {{12, 3}, {10, 12}}},  // last row wraps to the first
                   {kUp, 0, 3, 0, {{10, 3}, {12, 12}}},    // and the first to the last
                   {kLeft, 0, 3, 0, {}},                   // a vertical list moves only up and down
                   {kEnter, 503, 3, 0, {{12, 10}}},
                   {kOff, 0, 3, 0, {}},    // not an enabled key
                   {kOther, 0, 3, 0, {}},  // enabled, but no direction or enter
               });
    testing::internal::GetCapturedStdout();
    // The current cell is drawn selected by Draw.
    gDrawn.clear();
    // The keys left the cursor on row 3, so the third button must come out selected and the first
    // normal.
    w.Draw(0);
    ASSERT_EQ(gDrawn.size(), 3u);
    EXPECT_EQ(gDrawn[2].state, GUI_STATE_SELECT);
    EXPECT_EQ(gDrawn[0].state, GUI_STATE_NORMAL);
}

TEST_F(Window, KeysSkipEmptyCellsOfAMatrix) {
    CWindowBase w(0, "Matrix", 0, 0, 480, 320, draw_, fonts_);
    // Four components but three cells: id 23 belongs to no cell, so no key may reach it.
    for (int32_t i = 0; i < 4; ++i) {
        const RectInfo r = Rect(20 + i, 10 * i, 0, 10, 10, 2, 600 + i);
        w.AddComponent(COMPONENT_TYPE_RECT, &r);
    }
    // Row 1: A . B    Row 2: C . .    Column 2 is empty; column 3 holds one cell.
    KeyArrayInfo k = Keys(KEY_ARRAY_MATRIX, 2, 3);
    k.cell[0][0] = {COMPONENT_TYPE_RECT, 0};
    k.cell[0][2] = {COMPONENT_TYPE_RECT, 1};
    k.cell[1][0] = {COMPONENT_TYPE_RECT, 2};
    // Starts on A, so already the first key has an old cell to draw back.
    k.currentVComponent = 1;
    k.currentHComponent = 1;
    w.SetKeyArray(k);
    // Right from (1, 1) finds (1, 2) empty and lands on (1, 3), which is component 1 with id 21. A
    // move that finds no other filled cell in its row or column changes nothing and draws nothing.
    // Enter on (2, 1) returns the event of component 2, 602.
    RunKeys(w, {
                   {kRight, 0, 1, 3, {{20, 3}, {21, 12}}},  // over the empty middle cell
                   {kRight, 0, 1, 1, {{21, 3}, {20, 12}}},  // wraps to the row's start
                   {kLeft, 0, 1, 3, {{20, 3}, {21, 12}}},
                   {kDown, 0, 1, 3, {}},  // column 3 has one cell: no move
                   {kLeft, 0, 1, 1, {{21, 3}, {20, 12}}},
                   {kDown, 0, 2, 1, {{20, 3}, {22, 12}}},
                   {kRight, 0, 2, 1, {}},  // row 2 has one cell
                   {kEnter, 602, 2, 1, {{22, 10}}},
               });
}

// At level 3 each added component is dumped with what draws it: colours,
// alignments, font size, image position, string and image ids.
TEST_F(Window, AddedComponentsAreDumpedAtLevelThree) {
    // The variable is set only around the constructor. The components are added after it is gone
    // and must still be dumped, so the window has to take the level in while it is built.
    setenv("BB_DEBUG_DRAW", "3", 1);
    CWindowBase w(0, "Dump", 0, 0, 480, 320, draw_, fonts_);
    unsetenv("BB_DEBUG_DRAW");
    // Neighbouring fields hold different values, so two of them printed in the wrong order would
    // fail a line.
    const ButtonInfo b{205, 10, 20, 30, 40, 0, 2, 3, 4, 11, 21, 150, 151, 152, 12, 22, 31, 41,
                       1, 2, 16, 22, 23, 24, 15, 16, 17, 205, nullptr};
    const StringInfo t = Str(-1, 0, 0, 10, 10, 35, -1, nullptr);
    const ImageInfo i = Img(-1, 5, 6, 7, 8, 212, -1, nullptr);
    testing::internal::CaptureStdout();
    w.AddComponent(COMPONENT_TYPE_BUTTON, &b);
    w.AddComponent(COMPONENT_TYPE_STRING, &t);
    w.AddComponent(COMPONENT_TYPE_IMAGE, &i);
    const std::string out = testing::internal::GetCapturedStdout();
    // Each line may stand anywhere in the output; neither the order nor other lines are checked.
    for (const char* line : {
             "[CWindowBase] Button add - 1\n",
             "[CWindowBase] id:205, x:10, y:20, w:30, h:40, event:205\n",
             "[CWindowBase] fill:2/3/4, image x:11, y:21, image:150/151/152\n",
             "[CWindowBase] text x:12, y:22, w:31, h:41\n",
             "[CWindowBase] valign:1, halign:2, font:16, text colour:22/23/24, string:15/16/17\n",
             "[CWindowBase] valign:1, halign:1, font:20, text colour:0/0/0, string:35/35/35\n",
             "[CWindowBase] fill:-1/-1/-1, image x:5, y:6, image:212/212/212\n",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
}

TEST_F(Window, RefusalsAndTheirLines) {
    // The zero width is for the Draw call below, which must report that there is no area to push.
    CWindowBase w(0, "Full", 0, 0, 0, 100, draw_, fonts_);
    const RectInfo r = Rect(5, 0, 0, 10, 10, 2, 1);
    testing::internal::CaptureStdout();
    // AddComponent returns the new count of that kind, which leaves 0 free to mean refused.
    for (int i = 0; i < GUI_COMPONENT_MAX; ++i) EXPECT_EQ(w.AddComponent(COMPONENT_TYPE_RECT, &r), i + 1);
    EXPECT_EQ(w.AddComponent(COMPONENT_TYPE_RECT, &r), 0);
    EXPECT_EQ(w.AddComponent(7, &r), 0);
    // The two refused calls must not have changed the count.
    EXPECT_EQ(w.ComponentCount(COMPONENT_TYPE_RECT), GUI_COMPONENT_MAX);
    gDrawn.clear();
    w.Draw(1);  // width 0: drawn, but nothing to push
    EXPECT_EQ(gDrawn.size(), static_cast<size_t>(GUI_COMPONENT_MAX));
    EXPECT_EQ(w.onKeyEvent(0, kDown), 0);  // no key array
    // No component of this kind was added, so index 0 is already past the end: the 0/0 in the
    // expected line.
    EXPECT_EQ(w.DrawComponent(COMPONENT_TYPE_BGBUTTON, 0, 3, 0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* line :
         {"[CWindowBase] Full : Component overflow 0\n", "[CWindowBase] Full : Component type error 7\n",
          "[CWindowBase] Full : There is no update area\n",
          "[CWindowBase] onKeyEvent array error. type:0, hsize:0, vsize:0\n",
          "[CWindowBase] Full : btn DrawComponent id overflow - 0/0\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
}

TEST_F(Window, UpdateRedrawsTheFirstMatchAndPushesOnlyItsRectangle) {
    CWindowBase w(0, "Update", 0, 0, 480, 320, draw_, fonts_);
    ButtonInfo first = Btn(205, 10, 10, 50, 20, 1, nullptr);
    // Same id as the first on purpose: the search must stop at the one added first.
    ButtonInfo second = Btn(205, 100, 10, 50, 20, 2, nullptr);
    w.AddComponent(COMPONENT_TYPE_BUTTON, &first);
    w.AddComponent(COMPONENT_TYPE_BUTTON, &second);
    w.Update(COMPONENT_TYPE_BUTTON, 205, 1);
    // Normal look (colour 2) drawn and pushed for the first button only.
    EXPECT_EQ(Px(draw_, 20, 20), 0xFFFF0000u);
    EXPECT_EQ(Px(draw_, 110, 20), 0xFF000000u);
    EXPECT_EQ(Px(screen_, 20, 20), 0xFFFF0000u);
    // Paints all of draw_ green without pushing, so anything pushed beyond the button would show
    // on the black screen.
    GuiDrawFillRect(draw_, GuiPoint(0, 0), GuiSize(480, 320), 0xFF00FF00);
    w.Update(COMPONENT_TYPE_BUTTON, 205, 1);
    // The button starts at 10 and is 50 wide, so the changed area ends at 60.
    EXPECT_EQ(guitest::Changed(screen_, 0xFF000000).x1, 60) << "nothing beyond its rectangle reached the screen";
    // The screen is red there from the update before, so green proves that the button was both
    // redrawn and pushed.
    w.UpdateSelect(COMPONENT_TYPE_BUTTON, 205);
    EXPECT_EQ(Px(screen_, 20, 20), 0xFF00FF00u) << "selected look: colour 3";
}

}  // namespace
