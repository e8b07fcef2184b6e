// Fills, outlines, clears, lines and the surface helpers.
#include <gtest/gtest.h>

#include <ostream>

#include "GuiApi.h"
#include "GuiTestSurface.h"

using guitest::Argb;
using guitest::Changed;
using guitest::Px;

namespace {

// Exercises the drawing calls on small in-memory surfaces and reads the result back from the
// pixels. A test fills a surface with a known background, draws, and then compares either the
// bounding box of the changed pixels or single pixels. A call that refuses its rectangle is
// recognised by its exact line on stdout, so output is captured around the calls under test. The
// fill cases come from a table run through one parameterized body, while the other tests stand
// alone. Each test creates and frees its own surface, so no pixels carry over.
struct FillCase {
    const char* name;
    int x, y, w, h, rotation;
    // The far corner is exclusive: a fill at x 2 with width 4 gives x0 2 and x1 6.
    guitest::Box want;  // empty: nothing filled
    // Compared with the whole captured output, so an empty string demands that the call print
    // nothing.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillRect : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillRect, BoundsAndRotation) {
    guitest::SdlScreen();
    const FillCase& c = GetParam();
    // Width and height differ, so a rotation that mixed up the two would land in the wrong place.
    // The boxes in the table are worked out for exactly 20 by 10.
    SDL_Surface* s = Argb(20, 10, 0);
    testing::internal::CaptureStdout();
    GuiDrawRotateFillRect(s, GuiPoint(c.x, c.y), GuiSize(c.w, c.h), 0xFFFF0000, c.rotation);
    const std::string out = testing::internal::GetCapturedStdout();
    const guitest::Box b = Changed(s, 0);
    // For a refused fill only emptiness is compared, because the corners of an empty box carry no
    // meaning.
    if (c.want.Empty()) {
        EXPECT_TRUE(b.Empty());
    } else {
        EXPECT_EQ(b.x0, c.want.x0);
        EXPECT_EQ(b.y0, c.want.y0);
        EXPECT_EQ(b.x1, c.want.x1);
        EXPECT_EQ(b.y1, c.want.y1);
    }
    EXPECT_EQ(out, c.message);
    SDL_FreeSurface(s);
}

// The limit is inclusive: 16+4 reaches 20 and is drawn, while 17+4 is 21 and is refused with a
// message. For rot90 the left edge is 20-2-4 = 14 and the top is 1; the size turns to 4 by 3,
// which gives the far corner 18,4.
INSTANTIATE_TEST_SUITE_P(Cases, FillRect,
                         ::testing::Values(FillCase{"inside", 2, 3, 4, 5, 0, {2, 3, 6, 8}, ""},
                                           FillCase{"ends_on_the_edge", 16, 6, 4, 4, 0, {16, 6, 20, 10}, ""},
                                           FillCase{"past_right",
                                                    17,
                                                    0,
                                                    4,
                                                    2,
                                                    0,
                                                    {0, 0, 0, 0},
                                                    "[GuiApi] GuiDrawRotateFillRect - Rect error. x:17,y:0,w:4,h:2\n"},
                                           FillCase{"past_bottom",
                                                    0,
                                                    9,
                                                    2,
                                                    2,
                                                    0,
                                                    {0, 0, 0, 0},
                                                    "[GuiApi] GuiDrawRotateFillRect - Rect error. x:0,y:9,w:2,h:2\n"},
                                           // A band starting left of the surface shows its part inside.
                                           FillCase{"negative_origin_clipped", -1, 0, 2, 10, 0, {0, 0, 1, 10}, ""},
                                           FillCase{"rot90", 1, 2, 3, 4, 90, {14, 1, 18, 4}, ""},  // (W-y-h, x, h, w)
                                           FillCase{
                                               "rot180", 1, 2, 3, 4, 180, {16, 4, 19, 8}, ""},  // (W-x-w, H-y-h, w, h)
                                           FillCase{"rot270", 1, 2, 3, 4, 270, {2, 6, 6, 9}, ""}),  // (y, H-x-w, h, w)
                         [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

TEST(Draw, RectOutlineDrawsItsFourEdges) {
    guitest::SdlScreen();
    SDL_Surface* s = Argb(12, 6, 0);
    GuiDrawRect(s, GuiPoint(0, 0), GuiSize(10, 5), 0xFF00FF00, 0, 0);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 12; ++x) {
            // A 10 by 5 outline at the origin has its last column at 9 and its last row at 4.
            // Columns 10 and 11, row 5 and the interior must keep the background.
            const bool edge = x < 10 && y < 5 && (y == 0 || y == 4 || x == 0 || x == 9);
            EXPECT_EQ(Px(s, x, y), edge ? 0xFF00FF00u : 0u) << x << "," << y;
        }
    }
    testing::internal::CaptureStdout();
    // 5+10 passes the width of 12 and 2+5 passes the height of 6, so the outline is refused.
    GuiDrawRect(s, GuiPoint(5, 2), GuiSize(10, 5), 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[GuiApi] GuiDrawRect - Rect error. x:5,y:2,w:10,h:5\n");
    SDL_FreeSurface(s);
}

TEST(Draw, DirectFillAndClearStayInsideTheSurface) {
    guitest::SdlScreen();
    // The background is opaque grey rather than zero, so that a clear to zero can be told from an
    // untouched pixel.
    SDL_Surface* s = Argb(8, 4, 0xFF101010);
    GuiDirectDrawFillRect(s, GuiPoint(1, 1), GuiSize(3, 2), 0xFFABCDEF, 1);
    const guitest::Box b = Changed(s, 0xFF101010);
    EXPECT_EQ(b.x0, 1);
    EXPECT_EQ(b.x1, 4);
    EXPECT_EQ(b.y1, 3);
    // Only row 0 is cleared, so the pixel just below must still hold the background.
    GuiDirectDrawClear(s, GuiPoint(0, 0), GuiSize(8, 1), 1);
    EXPECT_EQ(Px(s, 7, 0), 0u) << "cleared to transparent black";
    EXPECT_EQ(Px(s, 7, 1), 0xFF101010u);
    testing::internal::CaptureStdout();
    // A negative origin is refused here, whereas the rotating fill clips it. The fill after it
    // fails at the bottom, since 3+2 passes the height of 4.
    GuiDirectDrawClear(s, GuiPoint(-1, 0), GuiSize(2, 1), 1);
    GuiDirectDrawFillRect(s, GuiPoint(0, 3), GuiSize(1, 2), 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[GuiApi] GuiDirectDrawClear - Rect error. x:-1,y:0,w:2,h:1\n"
              "[GuiApi] GuiDirectDrawFillRect - Rect error. x:0,y:3,w:1,h:2\n");
    SDL_FreeSurface(s);
}

TEST(Draw, LinesAndCirclesDrawTheirPoints) {
    guitest::SdlScreen();
    SDL_Surface* s = Argb(16, 16, 0);
    GuiLinePixels(s, 1, 1, 7, 4, 0xFFFFFFFF);  // x the longer distance: 7 points
    EXPECT_EQ(Px(s, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Px(s, 7, 4), 0xFFFFFFFFu);
    // The line spans 6 columns and 3 rows, so one point per column makes 7. Counting the whole
    // surface catches stray points as well as gaps.
    int n = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) n += Px(s, x, y) != 0;
    }
    EXPECT_EQ(n, 7);
    // Wipes the line, so the checks that follow see only the circle's pixels.
    SDL_FillRect(s, nullptr, 0);
    GuiDrawCircle(s, 8, 8, 5, 0xFFFF0000, 0xFF0000FF, 1);
    // The four extreme points lie exactly 5 away from the centre 8,8, at 3 and 13.
    for (auto [x, y] : {std::pair{8, 3}, {8, 13}, {3, 8}, {13, 8}})
        EXPECT_EQ(Px(s, x, y), 0xFFFF0000u) << x << "," << y;
    EXPECT_EQ(Px(s, 8, 8), 0xFF0000FFu) << "filled inside";
    GuiDrawCircle(s, 0, 0, 30, 0xFFFF0000, 0, 0);  // mostly outside: only clipped points
    SDL_FreeSurface(s);
}

TEST(Draw, EmptySurfacesGiveTheirDefaults) {
    testing::internal::CaptureStdout();
    // The null default of 3 differs from the 4 that a real 32-bit surface gives below.
    EXPECT_EQ(GuiGetBpp(nullptr), 3);
    EXPECT_EQ(GuiGetColor(nullptr, 0xFFFFFF), 0u);
    GuiDrawFillRect(nullptr, 0, GuiSize(1, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[GuiApi] GuiGetBpp - Null surface\n[GuiApi] GuiGetColor - Null surface\n"
              "[GuiApi] GuiDrawFillRect - Null surface\n");
    guitest::SdlScreen();
    SDL_Surface* s = Argb(1, 1);
    EXPECT_EQ(GuiGetColor(s, 0x030201), 0xFF010203u) << "red low, blue high; alpha 255";
    EXPECT_EQ(GuiGetBpp(s), 4);
    SDL_FreeSurface(s);
}

}  // namespace
