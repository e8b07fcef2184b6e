// The GPS sensing page: the cold-start button, the hand-over to the camera
// preview and the picture-in-picture steps by rear camera count.
#include "CGPSSense.h"

#include "ScreenFixture.h"
#include "setting.h"

namespace {

// Unlike a page driven on its own, this one is registered under id 10, so GuiAppChange(10) enters
// it. The fixture keeps a plain pointer and does not delete the page itself.
class GpsSense : public guitest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen_ = new CGPSSense(10, "GPSSense App", "BB_DEBUG_GPSSENSE", surface_, fonts_);
        // GuiAppSetScreen hands back the screen that held the id before, which is deleted here;
        // deleting null does nothing.
        delete GuiAppSetScreen(10, screen_);
    }
    void Tap(int x, int y) {
        screen_->onMouseEvent(Mouse(211, x, y));
        screen_->onMouseEvent(Mouse(212, x, y));
    }
    CGPSSense* screen_ = nullptr;
};

// One walk through the picture-in-picture types: the rear camera count, the type stored before
// entry, and the type expected after each tap. Each list ends in 2, the type that closes the
// preview.
struct Steps {
    const char* name;
    int rearNum, start;
    std::vector<int> types;  // after each tap in the preview
};
void PrintTo(const Steps& s, std::ostream* os) { *os << s.name; }

class PipSteps : public GpsSense, public ::testing::WithParamInterface<Steps> {};

TEST_P(PipSteps, TapsInThePreviewStepThePictureInPicture) {
    GuiGetAppInfo()->rearNum = static_cast<uint8_t>(GetParam().rearNum);
    ASSERT_EQ(SetPIPTypeValue(GetParam().start), 1);
    GuiAppChange(10);
    // This tap only opens the preview and sends 269; it does not step the type, so it has no entry
    // in types.
    Tap(100, 200);  // off the button: the preview
    EXPECT_EQ(screen_->Mode(), 0);
    EXPECT_EQ(RequestIds(), std::vector<int>{269});
    EXPECT_EQ(guitest::Px(surface_, 100, 200), 0u) << "the page is see-through";
    for (size_t i = 0; i < GetParam().types.size(); ++i) {
        Tap(100, 200);
        const int type = GetParam().types[i];
        EXPECT_EQ(screen_->PipType(), type) << "tap " << i;
        const std::vector<guitest::Request> r = Requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].id, 312);
        // The request must carry the value stored for this camera count, so it is compared with
        // the setting read back after the tap.
        EXPECT_EQ(r[0].p1, GetPIPTypeValue(GetParam().rearNum));
        EXPECT_EQ(screen_->Mode(), type == 2 ? 1 : 0) << "back to the button at type 2";
    }
}

// With one rear camera the walk is a full round, 2 to 3 to 0 and back to 2. With none, 2 steps to
// itself, so the first tap already leaves the preview. The four-camera case starts midway, at 10.
INSTANTIATE_TEST_SUITE_P(ByRearCameras, PipSteps,
                         ::testing::Values(Steps{"none", 0, 2, {2}}, Steps{"one", 1, 2, {3, 0, 2}},
                                           Steps{"three", 3, 3, {7, 10, 9, 2}}, Steps{"four", 4, 10, {11, 12, 2}}),
                         [](const ::testing::TestParamInfo<Steps>& i) { return std::string(i.param.name); });

TEST_F(GpsSense, TheButtonAsksForAColdStart) {
    GuiAppChange(10);
    // Press and release are sent apart here, not through Tap, so that the button's colour can be
    // checked in between.
    screen_->onMouseEvent(Mouse(211, 400, 30));
    EXPECT_EQ(guitest::Px(surface_, 362, 2), Colour(4)) << "blue while pressed";
    screen_->onMouseEvent(Mouse(212, 400, 30));
    EXPECT_EQ(guitest::Px(surface_, 362, 2), Colour(5)) << "yellow again";
    EXPECT_FALSE(guitest::Changed(surface_, 0).Empty());
    Save("gps_sense_button");
    EXPECT_EQ(RequestIds(), std::vector<int>{425});
    EXPECT_EQ(screen_->Mode(), 1);
    // A key release anywhere asks too, also in the preview.
    Tap(10, 300);
    // Drops the 269 sent by entering the preview, so the checks below see only what the keys
    // cause: nothing for the press (223), a cold start for the release (224).
    Requests();
    screen_->onKeyEvent(223, 0x1000000);
    EXPECT_TRUE(Requests().empty());
    screen_->onKeyEvent(224, 0x1000000);
    EXPECT_EQ(RequestIds(), std::vector<int>{425});
    // Its update event is taken without a word; the page has no timers.
    testing::internal::CaptureStdout();
    // Event 203 is the counterpart to 424: its log line proves that unused events are reported, so
    // the silence about 424 means it was handled.
    screen_->onUserEvent(User(424));
    screen_->onUserEvent(User(203));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("424"), std::string::npos);
    EXPECT_NE(out.find("Not used USER event - 203"), std::string::npos) << out;
}

}  // namespace
