// The picture viewer: which files of the card's top folder it lists, the
// taps that step through them, and what it shows for each.
#include "CImageViewer.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>

#include "ScreenFixture.h"

namespace {

// Each test puts files on an emptied card folder and then calls GuiAppChange(8), which makes the
// viewer scan that folder and show the first picture. Later taps go straight to the viewer's mouse
// handler, and the tests read the result back from its list, its index or the pixels of the shared
// surface. Files must therefore be in place before the screen change, since the list is taken at
// that moment.
class ImageViewer : public guitest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen_ = new CImageViewer(8, "ImageViewer App", "BB_DEBUG_IMAGEVIEWER", surface_, fonts_);
        // The call hands back the screen that held slot 8 before, and the test frees it. The new
        // viewer stays registered there, so screen_ is a plain pointer that this class does not
        // delete.
        delete GuiAppSetScreen(8, screen_);
        // The card's top folder holds only what a test puts there.
        std::string out;
        // Depth 1 keeps the folder itself and removes everything in it, hidden entries included,
        // which a shell "*" would miss.
        bbtest::RunCapture("find '" + board_.Path("/mnt/mmc") + "' -mindepth 1 -maxdepth 1 -exec rm -rf {} +", &out);
    }
    // A w x h picture of one colour (ARGB) on the card.
    void Picture(const std::string& name, uint32_t argb, int w = 120, int h = 80) {
        SDL_Surface* s = guitest::Argb(w, h, argb);
        const std::string path = board_.Path("/mnt/mmc/" + name);
        std::string ext = name.substr(name.rfind('.') + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        // Only a bmp extension, in either case, gives BMP data. Everything else is written as PNG,
        // so "f.jpg" below is a PNG under a JPEG name.
        if (ext == "bmp") SDL_SaveBMP(s, path.c_str());
        else guitest::SavePng(s, path);
        SDL_FreeSurface(s);
    }
    // A set, because the order in which the folder is read is not something the tests rely on.
    std::set<std::string> Listed() const {
        std::set<std::string> names;
        for (int i = 0; i < screen_->ImageTotal(); ++i) names.insert(screen_->ImagePath(i));
        return names;
    }
    void Tap(int x) {
        screen_->onMouseEvent(Mouse(211, x, 100));
        screen_->onMouseEvent(Mouse(212, x, 100));
    }
    CImageViewer* screen_ = nullptr;
};

TEST_F(ImageViewer, ListsOnlyPicturesOfTheTopFolder) {
    Picture("a.PNG", 0xFF0000FF);
    Picture("c.bmp", 0xFF00FF00);
    Picture("x.tar.png", 0xFFFF0000);
    Picture(".hidden.png", 0xFFFF0000);
    board_.Write("/mnt/mmc/b.jpeg", "not listed");
    board_.Write("/mnt/mmc/d", "no extension");
    ASSERT_EQ(mkdir(board_.Path("/mnt/mmc/e.png").c_str(), 0755), 0);
    Picture("e.png/inner.png", 0xFFFF0000);
    GuiAppChange(8);
    // "x.tar.png" stays out although its last extension fits, and so does "e.png", which is a
    // folder. The upper-case "a.PNG" counts.
    EXPECT_EQ(Listed(), (std::set<std::string>{"/mnt/mmc/a.PNG", "/mnt/mmc/c.bmp"}));

    // Entering again scans afresh.
    Picture("f.jpg", 0xFF123456);
    GuiAppChange(8);
    EXPECT_EQ(screen_->ImageTotal(), 3);
}

TEST_F(ImageViewer, TapsStepBothWaysAndWrap) {
    for (const char* n : {"p1.png", "p2.png", "p3.png"}) Picture(n, 0xFF808080);
    GuiAppChange(8);
    ASSERT_EQ(screen_->ImageTotal(), 3);
    EXPECT_EQ(screen_->ImageIndex(), 0);
    Tap(100);
    EXPECT_EQ(screen_->ImageIndex(), 2) << "left of the middle: back, from the first to the last";
    Tap(400);
    EXPECT_EQ(screen_->ImageIndex(), 0);
    Tap(240);
    EXPECT_EQ(screen_->ImageIndex(), 2) << "the middle column counts as left";
    Tap(241);
    EXPECT_EQ(screen_->ImageIndex(), 0);
    // The index is 0 here, so a tap wrongly taken as right would give 1 and one taken as left
    // would give 2.
    Tap(481);
    EXPECT_EQ(screen_->ImageIndex(), 0) << "off the screen: ignored";
}

TEST_F(ImageViewer, OnePictureIgnoresTapsAndManyStopAtFifty) {
    Picture("only.png", 0xFF0000FF);
    GuiAppChange(8);
    Tap(400);
    EXPECT_EQ(screen_->ImageIndex(), 0);
    // With only.png this makes 61 candidates for 50 places. Their content is a single "x", so a
    // file is listed without having to be a readable picture.
    for (int i = 0; i < 60; ++i) board_.Write("/mnt/mmc/n" + std::to_string(i) + ".png", "x");
    GuiAppChange(8);
    EXPECT_EQ(screen_->ImageTotal(), 50);
}

TEST_F(ImageViewer, ShowsEachPictureAtTheTopLeftAndAPlaceholderForABrokenOne) {
    // A real JPEG from ImageMagick, a PNG and a file that only claims to be
    // a JPEG.
    std::string out;
    ASSERT_EQ(bbtest::RunCapture("convert -size 200x100 xc:'#3366cc' '" + board_.Path("/mnt/mmc/a.jpg") + "'", &out),
              0)
        << out;
    Picture("b.png", 0xFF20C040, 300, 200);
    board_.Write("/mnt/mmc/c.jpg", "this is no JPEG");
    // Capturing starts before the screen change because the broken file may be the first one
    // shown, and its message would otherwise be lost.
    testing::internal::CaptureStdout();
    GuiAppChange(8);
    const int total = screen_->ImageTotal();
    ASSERT_EQ(total, 3);
    // One pass per picture, each ended by a forward tap. The path picks the checks, so any listing
    // order works.
    for (int i = 0; i < total; ++i) {
        const std::string path = screen_->ImagePath(screen_->ImageIndex());
        const uint32_t corner = guitest::Px(surface_, 5, 5);
        const uint32_t black = Colour(1);
        if (path == "/mnt/mmc/a.jpg") {
            // JPEG is lossy, so red may lie between 48 and 54 around 0x33 (51). The PNG below must
            // match exactly.
            EXPECT_NEAR(static_cast<int>((corner >> 16) & 0xFF), 0x33, 3);
            EXPECT_NEAR(static_cast<int>(corner & 0xFF), 0xCC, 3);
            // The point (300, 200) lies outside the 200x100 picture, so a picture stretched to the
            // screen would colour it.
            EXPECT_EQ(guitest::Px(surface_, 300, 200), black) << "the picture in its own size";
            Save("image_viewer_jpeg");
        } else if (path == "/mnt/mmc/b.png") {
            EXPECT_EQ(corner, 0xFF20C040u);
        } else {
            EXPECT_EQ(corner, black);
            EXPECT_FALSE(guitest::Changed(surface_, black).Empty()) << "the path is shown in its place";
            Save("image_viewer_broken");
        }
        Tap(400);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("IMG_Load"), std::string::npos) << log;
}

TEST_F(ImageViewer, AnEmptyCardSaysSo) {
    GuiAppChange(8);
    EXPECT_EQ(screen_->ImageTotal(), 0);
    const guitest::Box text = guitest::Changed(surface_, Colour(1));
    EXPECT_FALSE(text.Empty());
    EXPECT_GT(text.x0, 100) << "centred";
    Save("image_viewer_empty");
}

}  // namespace
