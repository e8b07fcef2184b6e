// The direct drawing of the screens: status icons by state, what each
// drawing pushes to the screen, the clock saver's digits and partial
// redraws, and the texts that move with the language.
#include "GuiDirectDraw.h"

#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "setting.h"

using wintest::ImagePx;

namespace {

// Painted before a drawing, so a pixel that still has this value was not touched. It works only
// while no picture or palette colour used here equals it.
constexpr uint32_t kMarker = 0xFF123456u;

// Tells two effects apart: draw_ shows what was drawn, screen_ what was pushed to the display. A
// test marks the surface it wants to watch, then checks where the marker survived.
class Direct : public wintest::Fixture {
protected:
    void Mark(SDL_Surface* s, int x, int y, int w, int h) {
        SDL_Rect r{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
        SDL_FillRect(s, &r, kMarker);
    }
    void MarkScreen() { SDL_FillRect(screen_, nullptr, kMarker); }
    // Meaningful only after MarkScreen; otherwise older contents of the screen count as pushed.
    bool Pushed(int x, int y) const { return ScreenPx(x, y) != kMarker; }
    // Returns the bounds of the pixels that differ from background, with x1 and y1 one past the
    // last. A single pixel at 20, 30 gives 20, 30, 21, 31. The box starts inside out, so finding
    // nothing leaves it empty. It assumes a background of one flat colour.
    guitest::Box Glyphs(int x0, int y0, int x1, int y1, uint32_t background) const {
        guitest::Box b{480, 320, 0, 0};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (Px(x, y) == background) continue;
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
            }
        }
        return b;
    }
};

TEST_F(Direct, StatusIconsByState) {
    struct Case {
        void (*draw)(SDL_Surface*, int32_t, int32_t, int32_t);
        int x, y;
        std::vector<std::pair<int, int>> states;  // state, image (-1: untouched)
    };
    const Case cases[] = {
        {GuiDrawStatusGps, 360, 297, {{0, 10}, {1, 8}, {2, 9}, {3, -1}, {-1, -1}}},
        {GuiDrawStatusChannel, 386, 297, {{0, 6}, {1, 7}, {2, -1}}},
        {GuiDrawStatusSound, 420, 297, {{0, 11}, {1, 12}, {2, -1}}},
        {GuiDrawStatusWifi, 332, 297, {{0, 24}, {1, 25}, {2, -1}}},
        {GuiDrawStatusCaution, 332, 297, {{0, 20}, {1, 21}, {5, -1}}},
        {GuiDrawStatusObd, 332, 297, {{0, 22}, {1, 23}, {2, -1}}},
    };
    for (const Case& c : cases) {
        for (const auto& s : c.states) {
            // Marked again for each state, since an icon left from the previous one would hide
            // that a state draws nothing.
            Mark(draw_, 0, 295, 480, 25);
            c.draw(draw_, 4, s.first, 0);
            EXPECT_EQ(Px(c.x + 1, c.y + 1), s.second < 0 ? kMarker : ImagePx(s.second)) << "state " << s.first;
        }
    }
    // Unlike the icons above, the record icon has a fallback: states outside 0 to 6, here 7 and
    // -3, show picture 13 again.
    const std::pair<int, int> records[] = {{0, 13}, {1, 14}, {2, 15}, {3, 16}, {4, 17}, {5, 18}, {6, 19}, {7, 13},
                                           {-3, 13}};
    for (const auto& r : records) {
        GuiDrawStatusRecord(draw_, 4, r.first, 99, 0);
        EXPECT_EQ(Px(444, 298), ImagePx(r.second)) << "record icon " << r.first;
    }
}

TEST_F(Direct, StatusBarDrawsItsHalvesAndIconsAndPushesOnlyWhenAsked) {
    MarkScreen();
    // The values are record 6, sound 1, channel 0 and GPS 3, which the checks below find as
    // pictures 19, 12, 6 and none. The last argument asks for the push.
    GuiDrawStatusBar(draw_, 4, 6, 1, 0, 3, 0);
    EXPECT_EQ(Px(1, 296), ImagePx(4));
    EXPECT_EQ(Px(241, 296), ImagePx(5));
    EXPECT_EQ(Px(361, 298), ImagePx(5)) << "GPS state 3 leaves the bar's picture";
    EXPECT_EQ(Px(387, 298), ImagePx(6));
    EXPECT_EQ(Px(421, 298), ImagePx(12));
    EXPECT_EQ(Px(444, 298), ImagePx(19));
    EXPECT_FALSE(Pushed(1, 296));
    GuiDrawStatusBar(draw_, 4, 6, 1, 0, 3, 1);
    EXPECT_TRUE(Pushed(1, 296));
    EXPECT_TRUE(Pushed(470, 318));
    // The bar starts at 295, so a push must not reach row 290.
    EXPECT_FALSE(Pushed(1, 290));
}

TEST_F(Direct, ClearScreenRectByModeAndPixelSize) {
    struct Case {
        int mode, bpp, update;
        uint32_t pixel;
        bool pushed;
    };
    // The last case is the odd one: mode 1 with 3 bytes per pixel reaches the screen even though
    // update is 0.
    const Case cases[] = {
        {0, 4, 0, 0, false}, {0, 4, 1, 0, true}, {1, 4, 0, 0, false}, {1, 4, 1, 0, true}, {1, 3, 0, 0, true},
    };
    for (const Case& c : cases) {
        Mark(draw_, 0, 0, 480, 320);
        MarkScreen();
        GuiClearScreenRect(draw_, c.mode, c.bpp, 10, 10, 50, 50, c.update);
        // Mode 0 clears with palette colour 1 whatever the pixel size. Other modes use colour 13
        // for 3 bytes and plain zero for 4.
        const uint32_t expected = c.mode <= 0 ? Colour(1) : (c.bpp == 3 ? Colour(13) : 0u);
        EXPECT_EQ(Px(20, 20), expected) << c.mode << "/" << c.bpp;
        // The cleared square ends at 60, so 70 must keep the marker.
        EXPECT_EQ(Px(70, 70), kMarker);
        EXPECT_EQ(Pushed(20, 20), c.pushed) << c.mode << "/" << c.bpp << "/" << c.update;
    }
}

TEST_F(Direct, RecordLineDrawsTheLeftHalfAndPushesIt) {
    MarkScreen();
    GuiRecordOsdInfo info{};
    info.voltage = 12.5f;
    info.temperature = 41;
    // update is still zero from the braces, so this first call draws into draw_ only.
    GuiDrawRecordOsd(draw_, fonts_, info);
    EXPECT_EQ(Px(2, 297), ImagePx(4));
    EXPECT_FALSE(Glyphs(11, 300, 240, 314, ImagePx(4)).Empty()) << "the text";
    EXPECT_FALSE(Pushed(2, 297));
    info.update = 1;
    info.counterMode = 1;
    info.counterB = 123456789;  // a long counter is cut, not overflowed
    GuiDrawRecordOsd(draw_, fonts_, info);
    EXPECT_TRUE(Pushed(2, 297));
    EXPECT_FALSE(Pushed(250, 300)) << "only the left half";
}

// Months count from 0 and years from 1900, as in struct tm: At(2026, 2, 4, ...) is 4 March 2026
// and stores year 126. The initialiser runs from seconds up to the weekday.
GuiTimeValue At(int year, int mon, int mday, int wday, int hour, int min, int sec) {
    return GuiTimeValue{sec, min, hour, mday, mon, year - 1900, wday, 0, 0, 0, 0};
}

TEST_F(Direct, ClockShowsItsDigitsDateAndWeekday) {
    const GuiTimeValue t = At(2026, 2, 4, 3, 9, 5, 7);  // Wednesday 2026-03-04 09:05:07
    EXPECT_EQ(GuiDrawSaverClock(draw_, fonts_, 1, 1, &t, &t, 0, 0, 480, 320), 0);
    EXPECT_EQ(Px(1, 1), ImagePx(242));
    // Digit pictures start at 247, so 09:05 needs 247, 256, 247 and 252.
    const std::vector<std::pair<int, int>> spots = {{133, 247 + 0}, {182, 247 + 9}, {252, 247 + 0}, {301, 247 + 5}};
    for (const auto& s : spots) EXPECT_EQ(Px(s.first + 1, 105), ImagePx(s.second)) << "digit at " << s.first;
    EXPECT_EQ(Px(234, 124), ImagePx(258)) << "odd second";
    const int w = GuiPlaceholderSizeOf(259).w;
    // The smaller date digits start at 259 and are placed by their own width w within three
    // groups: year at 122, month at 205, day at 258.
    const std::vector<std::pair<int, int>> date = {{122, 2},     {122 + w, 0}, {122 + 2 * w, 2}, {122 + 3 * w, 6},
                                                   {205, 0},     {205 + w, 3}, {258, 0},         {258 + w, 4}};
    for (const auto& d : date) EXPECT_EQ(Px(d.first + 1, 201), ImagePx(259 + d.second)) << "date digit at " << d.first;
    EXPECT_EQ(Px(300, 201), ImagePx(293)) << "Wednesday";
    // The fourth argument changes the return value: 0 for 1, 30 for 2 and 34 for 3.
    EXPECT_EQ(GuiDrawSaverClock(draw_, fonts_, 1, 2, &t, &t, 0, 0, 480, 320), 30);
    EXPECT_EQ(GuiDrawSaverClock(draw_, fonts_, 1, 3, &t, &t, 0, 0, 480, 320), 34);
}

TEST_F(Direct, ClockRedrawsAndPushesOnlyWhatChanged) {
    GuiScreenSaverInfo info{};
    info.w = 480, info.h = 320;
    // One second later the hour and both minute digits change while the date stays, which
    // separates a partial redraw from a full one.
    info.now = At(2026, 2, 4, 3, 12, 59, 59);
    GuiDrawScreenSaver(draw_, fonts_, 1, GUI_SAVER_CLOCK, &info);
    // The redraw compares before with now, so the old time has to be saved before the new one is
    // set.
    info.before = info.now;
    info.now = At(2026, 2, 4, 3, 13, 0, 0);
    // Wipes out the date row of the full drawing; if it were redrawn, the marker would be gone.
    Mark(draw_, 122, 200, 235, 21);
    MarkScreen();
    GuiDrawScreenSaver(draw_, fonts_, 0, GUI_SAVER_CLOCK, &info);
    EXPECT_EQ(Px(134, 105), ImagePx(248)) << "hour 1";
    EXPECT_EQ(Px(183, 105), ImagePx(250)) << "hour 3";
    EXPECT_EQ(Px(253, 105), ImagePx(247)) << "minute 0";
    EXPECT_EQ(Px(234, 124), ImagePx(257)) << "even second";
    EXPECT_EQ(Px(123, 201), kMarker) << "the date row is not redrawn";
    EXPECT_TRUE(Pushed(140, 110));
    EXPECT_TRUE(Pushed(235, 130));
    EXPECT_FALSE(Pushed(125, 205)) << "nor pushed";
    EXPECT_FALSE(Pushed(10, 10));
    // The next second: only the colon.
    info.before = info.now;
    // Hour and minute now equal those in before, so the digits must stay out of the push.
    info.now.sec = 1;
    MarkScreen();
    GuiDrawScreenSaver(draw_, fonts_, 0, GUI_SAVER_CLOCK, &info);
    EXPECT_FALSE(Pushed(140, 110));
    EXPECT_TRUE(Pushed(235, 130));
    // A wallpaper that cannot be loaded draws nothing.
    snprintf(info.path, sizeof info.path, "/mnt/blackbox/res/none.png");
    Mark(draw_, 0, 0, 480, 320);
    GuiDrawScreenSaver(draw_, fonts_, 1, GUI_SAVER_WALLPAPER, &info);
    EXPECT_EQ(Px(5, 5), kMarker);
    // An unlisted saver kind and a null info are ignored too, even when a full redraw is asked
    // for.
    GuiDrawScreenSaver(draw_, fonts_, 1, 2, &info);
    GuiDrawScreenSaver(draw_, fonts_, 1, GUI_SAVER_CLOCK, nullptr);
    EXPECT_EQ(Px(5, 5), kMarker);
}

TEST_F(Direct, CalibrationCrossByLook) {
    for (int look : {0, 1, 2, 3, -1}) {
        Mark(draw_, 0, 0, 480, 320);
        MarkScreen();
        GuiDrawCalibrationCross(draw_, fonts_, 100, 100, look);
        // Looks 0 to 2 map to pictures 1 to 3; 3 and -1 must neither draw nor push.
        const bool drawn = look >= 0 && look <= 2;
        EXPECT_EQ(Px(81, 81), drawn ? ImagePx(1 + look) : kMarker) << "look " << look;
        EXPECT_EQ(Pushed(81, 81), drawn);
        // The cross around 100, 100 covers 81 but not 121, which bounds the pushed area.
        EXPECT_FALSE(Pushed(121, 121));
    }
    GuiDrawCalibrationBg(draw_, fonts_, 0, 0, 480, 320);
    EXPECT_EQ(Px(240, 160), ImagePx(0));
}

TEST_F(Direct, CautionTextByEvent) {
    // Returns a copy of the whole picture, so that results of different events can be compared
    // after the surface was cleared again. The copy treats the rows as lying directly behind each
    // other, 480 pixels each.
    auto draw = [&](int event) {
        Clear();
        GuiDrawAdasCaution(draw_, fonts_, event);
        const uint32_t* p = static_cast<const uint32_t*>(draw_->pixels);
        return std::vector<uint32_t>(p, p + 480 * 320);
    };
    const auto ahead = draw(274);
    EXPECT_EQ(Px(27, 131), ImagePx(340));
    EXPECT_EQ(ahead, draw(1000)) << "any other event: ahead";
    EXPECT_NE(ahead, draw(271));
    EXPECT_NE(draw(271), draw(272));
    // The order in which the two calls above ran is not fixed, so the surface may hold event 271
    // or 272; picture 341 has to be there for both.
    EXPECT_EQ(Px(36, 137), ImagePx(341));
}

TEST_F(Direct, ParkEventSummaryMovesUpForOtherLanguages) {
    // Returns the top rows of the title and of the first text in the box, found as the pixels that
    // differ from the pictures behind them.
    auto titleTop = [&](int lang) {
        SetLanguageTypeValue(lang);
        Clear();
        GuiDrawParkEventInfo(draw_, fonts_, 3, 5, "2026/03/04 01:02:03", "2026/03/04 07:08:09");
        EXPECT_EQ(Px(2, 2), ImagePx(311));
        EXPECT_EQ(Px(38, 71), ImagePx(339));
        EXPECT_EQ(ScreenPx(2, 2), ImagePx(311)) << "the whole screen is pushed";
        // Each background pixel is sampled at a spot free of text, so only glyphs stand out in the
        // searched area.
        return std::make_pair(Glyphs(32, 5, 432, 50, ImagePx(311)).y0, Glyphs(207, 78, 440, 110, ImagePx(339)).y0);
    };
    // Languages 0 and 2 show the same texts; 2 sits 4 pixels higher.
    const auto ko = titleTop(0);
    const auto other = titleTop(2);
    EXPECT_EQ(ko.first - other.first, 4);
    EXPECT_EQ(ko.second - other.second, 4);
    // The language is a shared setting, so it is put back for the tests that follow.
    SetLanguageTypeValue(1);
}

TEST_F(Direct, NoticesAndBlankScreen) {
    Mark(draw_, 0, 0, 480, 320);
    GuiDrawSdErrorNotice(draw_, fonts_);
    EXPECT_EQ(Px(5, 5), 0u);
    EXPECT_EQ(Px(27, 131), ImagePx(340));
    GuiDrawBlankScreen(draw_, 0);
    EXPECT_EQ(Px(172, 182), 0u);
    GuiDrawBlankScreen(draw_, 1);
    EXPECT_EQ(Px(172, 182), ImagePx(345));
    // The three drawings below must leave the surface alone with these arguments, which a full
    // marker shows at once.
    Mark(draw_, 0, 0, 480, 320);
    GuiDrawStatusTemperature(draw_, fonts_, 4, 40);
    GuiDrawEmptyNotice1(draw_, fonts_, 1);
    GuiDrawEmptyNotice2(draw_, fonts_, 1);
    EXPECT_TRUE(guitest::Changed(draw_, kMarker).Empty());
    int32_t r[4];
    GuiGetStatusBarRect(&r[0], &r[1], &r[2], &r[3]);
    // Rows 295 to 320, the same strip that the status icon test marks.
    EXPECT_EQ(r[1], 295);
    EXPECT_EQ(r[3], 25);
}

}  // namespace
