// Screen updates reach the board root's frame buffer, which `boardctl screen`
// turns into a PNG; bad rectangles and a missing frame buffer change nothing.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "BoardScreen.h"
#include "GuiApi.h"
#include "GuiTestSurface.h"
#include "TestBoard.h"

using guitest::Argb;
using guitest::Px;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The test framework builds a new Update object for each test, so every test gets its own board_
// root and its own pair of 480x320 surfaces, both opaque black at the start.
class Update : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::SdlScreen();
        // Closed here and again in TearDown, so that a frame buffer opened under one test's board
        // root is not carried over to the next root.
        GuiCloseFrameBuffer();
        screen_ = Argb(480, 320, 0xFF000000);
        draw_ = Argb(480, 320, 0xFF000000);
        // With flags 0 the surface loses SDL_SRCALPHA, so a blit from it copies pixels, alpha
        // included, and does not blend them.
        SDL_SetAlpha(draw_, 0, 255);  // as panelview sets its drawing surface
        GuiSetBlitSurface(screen_);
    }
    void TearDown() override {
        // The blit surface is unset before screen_ is freed, so that no pointer to a freed surface
        // stays registered.
        GuiSetBlitSurface(nullptr);
        GuiCloseFrameBuffer();
        SDL_FreeSurface(screen_);
        SDL_FreeSurface(draw_);
    }
    bbtest::TestBoard board_;
    SDL_Surface* screen_ = nullptr;
    SDL_Surface* draw_ = nullptr;
};

TEST_F(Update, ARectangleReachesTheScreenAndTheFrameBuffer) {
    GuiDrawFillRect(draw_, GuiPoint(0, 0), GuiSize(480, 320), 0xFF202020);
    GuiDrawFillRect(draw_, GuiPoint(100, 50), GuiSize(40, 30), 0xFFFF8000);
    // The pushed area covers x 90-149 and y 40-89, wider than the orange box at x 100-139 and y
    // 50-79. That leaves a grey rim at (95, 45) to check.
    GuiUpdateRectToScreen(draw_, GuiPoint(90, 40), GuiSize(60, 50));
    EXPECT_EQ(Px(screen_, 110, 60), 0xFFFF8000u);
    EXPECT_EQ(Px(screen_, 95, 45), 0xFF202020u) << "the whole pushed rectangle";
    EXPECT_EQ(Px(screen_, 10, 10), 0xFF000000u) << "nothing outside it";

    const std::string fb = ReadAll(board_.Path("/dev/fb0"));
    ASSERT_EQ(fb.size(), static_cast<size_t>(kBoardFbBytes));
    // A row is 480 pixels of 4 bytes, 1920 in all; (110, 60) starts at byte 60 * 1920 + 440 =
    // 115640.
    const auto at = [&](int x, int y) { return std::string(fb, static_cast<size_t>(y * 1920 + x * 4), 4); };
    // The length 4 is needed because the first byte is zero and would otherwise end the string at
    // once.
    EXPECT_EQ(at(110, 60), std::string("\x00\x80\xFF\xFF", 4)) << "B, G, R, A bytes";

    const std::string png = board_.Root() + "/screen.png";
    std::string out;
    ASSERT_EQ(bbtest::RunCapture(bbtest::ProgramDir() + "/boardctl -r " + board_.Root() + " screen " + png, &out), 0)
        << out;
    ASSERT_EQ(bbtest::RunCapture("identify -format '%m %w %h' " + png, &out), 0);
    EXPECT_EQ(out, "PNG 480 320");
    SDL_Surface* back = IMG_Load(png.c_str());
    ASSERT_NE(back, nullptr);
    const uint8_t* p = static_cast<uint8_t*>(back->pixels) + 60 * back->pitch + 110 * back->format->BytesPerPixel;
    EXPECT_EQ(back->format->BytesPerPixel, 3);
    EXPECT_EQ(p[0], 0xFF);  // red first in a PNG
    EXPECT_EQ(p[1], 0x80);
    EXPECT_EQ(p[2], 0x00);
    SDL_FreeSurface(back);
}

TEST_F(Update, ABadRectangleIsRefusedBeforeAnyCopy) {
    GuiDrawFillRect(draw_, GuiPoint(0, 0), GuiSize(480, 320), 0xFFFFFFFF);
    const std::string before = ReadAll(board_.Path("/dev/fb0"));
    testing::internal::CaptureStdout();
    // Each rectangle is one pixel too large: 400 + 81 = 481 here, 300 + 21 = 321 in the next call.
    GuiUpdateAreaToScreen(draw_, 400, 0, 81, 10);
    GuiUpdateRect(draw_, GuiPoint(0, 300), GuiSize(10, 21), 1);
    GuiUpdateArea(nullptr, 0, 0, 1, 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[GuiApi] __GuiUpdateArea - Rect error. x:400,y:0,w:81,h:10\n"
              "[GuiApi] __GuiUpdateRect - Rect error. x:0,y:300,w:10,h:21\n"
              "[GuiApi] GuiUpdateArea - Null surface\n");
    // The drawing surface is all white, so a clipped copy in place of a refusal would show as
    // white here.
    EXPECT_EQ(Px(screen_, 450, 5), 0xFF000000u);
    EXPECT_EQ(ReadAll(board_.Path("/dev/fb0")), before);
}

TEST_F(Update, TheColourKeyStaysTransparentOnTheScreen) {
    // Pixels of colour 14 are not copied: the screen keeps what it showed.
    // Every other pixel, a transparent one included, is copied as it is.
    GuiSetColorKey(draw_, 0xFF010203);
    SDL_FillRect(screen_, nullptr, 0xFF0000FF);
    GuiDrawFillRect(draw_, GuiPoint(0, 0), GuiSize(10, 10), 0xFF010203);
    GuiDirectDrawClear(draw_, GuiPoint(10, 0), GuiSize(10, 10), 1);
    // The 30 pixels cover three strips: 0-9 in the key colour, 10-19 cleared, and 20-29 still
    // black from SetUp.
    GuiUpdateAreaToScreen(draw_, 0, 0, 30, 10);
    EXPECT_EQ(Px(screen_, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(Px(screen_, 15, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(Px(screen_, 25, 5), 0xFF000000u);
}

TEST_F(Update, AFrameBufferThatCannotBeOpenedIsReportedOnce) {
    ASSERT_EQ(unlink(board_.Path("/dev/fb0").c_str()), 0);
    // A directory cannot be opened for writing, not even by root, whereas root would pass over
    // mere permission bits.
    ASSERT_EQ(mkdir(board_.Path("/dev/fb0").c_str(), 0755), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GuiPanDisplay(), -1);
    GuiUpdateAreaToScreen(draw_, 0, 0, 10, 10);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/dev/fb0 open failed\n");
    EXPECT_EQ(Px(screen_, 1, 1), Px(draw_, 1, 1)) << "the screen surface is still updated";
    std::string out;
    // The output path is unusable too, so the search for /dev/fb0 below shows that the failed read
    // is what gets reported.
    EXPECT_NE(bbtest::RunCapture(
                  bbtest::ProgramDir() + "/boardctl -r " + board_.Root() + " screen /dev/null/x.png 2>&1", &out),
              0);
    EXPECT_NE(out.find("/dev/fb0"), std::string::npos) << out;
}

}  // namespace
