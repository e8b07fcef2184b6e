// Texts drawn with the board root's fonts: placed in their box (checked by the
// bounding box of the drawn pixels, not by glyph pixels), drawn whole when
// wider than the box, kept on the surface, in English and Korean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GuiApi.h"
#include "GuiResource.h"
#include "GuiTestSurface.h"
#include "TestBoard.h"

using guitest::Argb;
using guitest::Changed;

namespace {

// TearDown also runs when the assertion in SetUp fails, so fonts_ starts as nulls instead of
// undefined pointers. The fonts are closed while board_, whose root holds their files, still
// exists.
class Text : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::SdlScreen();
        ASSERT_EQ(GuiFontOpen(fonts_), GUI_FONT_SLOTS);
    }
    void TearDown() override { GuiFontClose(fonts_); }
    bbtest::TestBoard board_;
    TTF_Font* fonts_[GUI_FONT_SLOTS] = {};
};

struct PlaceCase {
    int valign, halign;
};

TEST_F(Text, AlignmentPlacesTheTextInItsBox) {
    const SDL_Color white{255, 255, 255, 0};
    const int bx = 40, by = 20, bw = 200, bh = 60;
    // The checks below show the meaning: 0, 1 and 2 are top, middle and bottom for valign, and
    // left, centre and right for halign.
    const PlaceCase cases[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 2}, {2, 0}};
    for (const PlaceCase& c : cases) {
        SDL_Surface* s = Argb(300, 120, 0xFF000000);
        const int tw =
            GuiDrawStringAlign(s, GuiPoint(bx, by), GuiSize(bw, bh), fonts_[2], "Front", &white, c.valign, c.halign);
        ASSERT_GT(tw, 20);
        // The background must equal the fill given to Argb, or the whole surface would count as
        // drawn.
        const guitest::Box b = Changed(s, 0xFF000000);
        ASSERT_FALSE(b.Empty());
        SCOPED_TRACE(::testing::Message() << "valign " << c.valign << " halign " << c.halign);
        EXPECT_GE(b.x0, bx);
        EXPECT_LE(b.x1, bx + bw);
        EXPECT_GE(b.y0, by);
        EXPECT_LE(b.y1, by + bh);
        // The box spans x 40 to 240 and y 20 to 80, so centred text should lie around (140, 50),
        // give or take the margins below.
        const int cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        switch (c.halign) {
            // The few pixels of slack cover the blank space a glyph may have at its side: the
            // first drawn column may be 40 to 43, and for right alignment the exclusive end 237 to
            // 240.
            case 0: EXPECT_LT(b.x0, bx + 4); break;
            case 2: EXPECT_GT(b.x1, bx + bw - 4); break;
            default: EXPECT_NEAR(cx, bx + bw / 2, 4); break;
        }
        switch (c.valign) {
            case 0: EXPECT_LT(b.y0, by + 12); break;  // the line's ascent leaves some room above
            case 2: EXPECT_GT(b.y1, by + bh - 12); break;
            default: EXPECT_NEAR(cy, by + bh / 2, 6); break;
        }
        SDL_FreeSurface(s);
    }
}

TEST_F(Text, TextsKeepToTheSurfaceAndTheirBox) {
    const SDL_Color white{255, 255, 255, 0};
    SDL_Surface* s = Argb(200, 40, 0xFF000000);
    // Placed below the surface: moved up to end on its last row.
    GuiDrawStringAlign(s, GuiPoint(0, 30), GuiSize(200, 40), fonts_[3], "Event", &white, 0, 0);
    guitest::Box b = Changed(s, 0xFF000000);
    ASSERT_FALSE(b.Empty());
    EXPECT_LE(b.y1, 40);
    // The box starts at row 30 of 40. Text that was merely cut at the bottom would also end by row
    // 40, so a top above 30 is what proves the move.
    EXPECT_LT(b.y0, 30);
    // Longer than its box, centred: from the box's left edge, whole, up to
    // the surface's edge; the width is the text's.
    struct Long {
        int x, w;
        const char* text;
    };
    // The second text also runs past the surface. It has to stay last, because the check after the
    // loop reads the bounds left in b by the final case.
    for (const Long& c : {Long{10, 50, "Recording"}, Long{40, 30, "Delete files in Driving recording folder?"}}) {
        SDL_FillRect(s, nullptr, 0xFF000000);
        const int tw = GuiDrawStringAlign(s, GuiPoint(c.x, 0), GuiSize(c.w, 40), fonts_[1], c.text, &white, 1, 1);
        b = Changed(s, 0xFF000000);
        EXPECT_GT(tw, c.w) << c.text;
        EXPECT_GE(b.x0, c.x) << c.text;
        // Plain centring would start left of the box: a 90 pixel text in a box of 50 at x 10 would
        // begin at -10. The start is expected at the box edge instead, with 3 pixels for the
        // glyph's own margin.
        EXPECT_LE(b.x0, c.x + 3) << c.text;
        // The right end is the text's width from the box edge or the surface's edge at 200,
        // whichever comes first.
        EXPECT_GE(b.x1, std::min(c.x + tw - 3, 200)) << c.text;
    }
    EXPECT_EQ(b.x1, 200) << "cut at the surface's right edge";
    SDL_FreeSurface(s);
    // Wider and taller than the whole display: nothing is written outside.
    SDL_Surface* small = Argb(480, 20, 0xFF000000);
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += "Sense on Drive : Normal sensitivity ";
    // Starting at x -20 also puts the left part off the surface. The returned width is still that
    // of the text, beyond the 480 visible columns.
    EXPECT_GT(GuiDrawStringAlign(small, GuiPoint(-20, 5), GuiSize(480, 20), fonts_[3], wide.c_str(), &white, 1, 1),
              480);
    EXPECT_FALSE(Changed(small, 0xFF000000).Empty());
    SDL_FreeSurface(small);
}

TEST_F(Text, DirectFormReplacesTheBoxWhileTheBlendKeepsTheBackground) {
    const SDL_Color white{255, 255, 255, 0};
    SDL_Surface* blended = Argb(120, 40, 0xFF336699);
    SDL_Surface* direct = Argb(120, 40, 0xFF336699);
    const int w1 = GuiDrawStringAlign(blended, 0, GuiSize(120, 40), fonts_[1], "OK", &white, 0, 0);
    const int w2 = GuiDirectDrawStringAlign(direct, 0, GuiSize(120, 40), fonts_[1], "OK", &white, 0, 0);
    EXPECT_EQ(w1, w2);
    // Between the glyphs the blend leaves the background; the raw copy puts
    // the rendered box's transparent pixels there.
    EXPECT_EQ(guitest::Px(blended, 0, 0), 0xFF336699u);
    // Only the alpha byte is checked: zero means the fully transparent pixel was copied over the
    // opaque background.
    EXPECT_EQ(guitest::Px(direct, 0, 0) >> 24, 0u);
    // The replaced area is as wide as the text, not as the 120 pixel box, so two columns past it
    // the background survives.
    EXPECT_EQ(guitest::Px(direct, w2 + 2, 0), 0xFF336699u) << "outside the rendered box";
    SDL_FreeSurface(blended);
    SDL_FreeSurface(direct);
}

TEST_F(Text, KoreanAndBrokenUtf16TextsDrawWithoutHarm) {
    const SDL_Color white{255, 255, 255, 0};
    SDL_Surface* s = Argb(300, 40, 0xFF000000);
    const Uint16 front[] = {0xC804, 0xBC29, 0};  // the Korean for "front"
    EXPECT_GT(GuiDrawUnicodeStringAlign(s, 0, GuiSize(300, 40), fonts_[2], front, &white, 1, 1), 10);
    EXPECT_FALSE(Changed(s, 0xFF000000).Empty());
    const Uint16 broken[] = {'A', 0xD800, 0xDFFF, 0xFFFF, 'B', 0};
    // Clears the Korean text first, so the bounds below belong to the second drawing alone.
    SDL_FillRect(s, nullptr, 0xFF000000);
    EXPECT_GE(GuiDrawUnicodeStringAlign(s, GuiPoint(250, 0), GuiSize(300, 40), fonts_[2], broken, &white, 0, 0), 0);
    // If no glyph was drawn, x0 is the surface width of 300 and the check still passes; it only
    // rules out drawing left of the start point.
    EXPECT_GE(Changed(s, 0xFF000000).x0, 250);
    SDL_FreeSurface(s);
}

// Both languages' texts of a few messages, for a person to look at.
TEST_F(Text, ResourceTextsInBothLanguagesForReview) {
    const SDL_Color white{255, 255, 255, 0};
    SDL_Surface* s = Argb(480, 320, 0xFF1D1D1D);
    const int ids[] = {0, 9, 219, 220, 230, 265, 274, 281};
    int y = 4;
    for (int id : ids) {
        // Widens the English bytes to 16-bit units. The zeroed array and the limit of 63 keep a
        // terminator, and the Uint8 cast stops bytes from 0x80 up from being sign-extended.
        Uint16 english[64] = {};
        for (int i = 0; i < 63 && kGuiStringEnglish[id][i] != '\0'; ++i)
            english[i] = static_cast<Uint8>(kGuiStringEnglish[id][i]);
        // Reads the table directly, so the language setting plays no part. The cast relies on the
        // entry holding zero-terminated 16-bit units.
        const Uint16* korean = reinterpret_cast<const Uint16*>(kGuiStringKorean[id]);
        EXPECT_GT(GuiDrawUnicodeStringAlign(s, GuiPoint(4, y), GuiSize(236, 38), fonts_[0], english, &white, 1, 0), 0);
        EXPECT_GT(GuiDrawUnicodeStringAlign(s, GuiPoint(244, y), GuiSize(236, 38), fonts_[0], korean, &white, 1, 0), 0);
        // Eight rows of 39 start at 4, so the last box covers 277 to 315 and fits the 320 rows.
        y += 39;
    }
    EXPECT_TRUE(guitest::SavePng(s, guitest::PictureDir() + "/texts.png"));
    SDL_FreeSurface(s);
}

TEST_F(Text, EmptyTextsFontsAndSurfacesDrawNothing) {
    const SDL_Color white{255, 255, 255, 0};
    SDL_Surface* s = Argb(10, 10, 0);
    testing::internal::CaptureStdout();
    // An empty text is not an error: it returns 0 without a message, so the captured output has
    // just the three lines for the null arguments.
    EXPECT_EQ(GuiDrawStringAlign(s, 0, GuiSize(10, 10), fonts_[0], "", &white, 0, 0), 0);
    EXPECT_EQ(GuiDrawStringAlign(s, 0, GuiSize(10, 10), nullptr, "Front", &white, 0, 0), 0);
    EXPECT_EQ(GuiDrawUnicodeStringAlign(nullptr, 0, GuiSize(10, 10), fonts_[0], GuiGetIndexString(0), &white, 0, 0), 0);
    EXPECT_EQ(GuiGetStringWidth(nullptr, "x"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[GuiApi] GuiDrawStringAlign - Null font\n[GuiApi] GuiDrawUnicodeStringAlign - Null surface\n"
              "[GuiApi] GuiGetStringWidth - Null font\n");
    EXPECT_EQ(GuiGetStringWidth(fonts_[0], ""), 0);
    // The same word must come out wider in slot 3 than in slot 0, which shows that the slots hold
    // different fonts or sizes.
    EXPECT_GT(GuiGetStringWidth(fonts_[3], "Front"), GuiGetStringWidth(fonts_[0], "Front"));
    SDL_FreeSurface(s);
}

}  // namespace
