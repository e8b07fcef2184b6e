// Every screen of this folder ignores input until it is entered: each event
// operation logs its refusal and asks, arms and draws nothing.
#include "CScreenPage.h"

#include <functional>
#include <memory>

#include "CBackDoor.h"
#include "CCalibration.h"
#include "CGPSSense.h"
#include "CImageViewer.h"
#include "CMenuFactory.h"
#include "CSimpleFactory.h"
#include "ScreenFixture.h"

namespace {

// One screen under test and the function that builds it. The cases are listed before any test body
// runs, so construction waits until the body can pass in the fixture's surface and fonts.
struct Made {
    const char* name;
    std::function<CApplicationBase*(SDL_Surface*, TTF_Font**)> make;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Made;
// without it a failing case would be reported as raw bytes.
void PrintTo(const Made& m, std::ostream* os) { *os << m.name; }

class NeverEntered : public guitest::ScreenTest, public ::testing::WithParamInterface<Made> {};

TEST_P(NeverEntered, RefusesEveryEvent) {
    // Built straight from the parameter and not switched to, which is the state under test. The
    // factory returns a raw pointer, and this unique_ptr owns it.
    std::unique_ptr<CApplicationBase> screen(GetParam().make(surface_, fonts_));
    const uint32_t before = guitest::Px(surface_, 240, 160);
    // Capturing starts before the first event, because the refusals are looked for in the standard
    // output.
    testing::internal::CaptureStdout();
    screen->onKeyEvent(224, 0x1000000);
    screen->onTimerEvent(23);
    screen->onMouseEvent(Mouse(211, 400, 30));
    screen->onMouseEvent(Mouse(212, 400, 30));
    screen->onUserEvent(User(221));
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* line : {"onKeyEvent. Already exit. Skip", "onTimerEvent. Already exit. Skip",
                             "onMouseEvent. Already exit. Skip", "Already exit. Skip"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_TRUE(Requests().empty());
    for (int id = 0; id < 55; ++id) EXPECT_EQ(IsTimerStart(id), 0) << id;
    EXPECT_EQ(guitest::Px(surface_, 240, 160), before);
    // Leaving a screen never entered is harmless.
    screen->Exit();
    // The same check already passed before Exit(), so a request found here would come from
    // leaving.
    EXPECT_TRUE(Requests().empty());
}

// The last argument turns each name into the end of the test's name, as in
// Screens/NeverEntered.RefusesEveryEvent/gps_sense. GoogleTest needs these names unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, NeverEntered,
    ::testing::Values(
        Made{"calibration",
             [](SDL_Surface* s, TTF_Font** f) {
                 return new CCalibration(2, "Calibration App", "BB_DEBUG_CALIBRATION", s, f, 320, 480, 480, 320);
             }},
        Made{"factory_check",
             [](SDL_Surface* s, TTF_Font** f) {
                 return new CSimpleFactory(7, "SimpleFactory App", "BB_DEBUG_FACTORY", s, f);
             }},
        Made{"image_viewer",
             [](SDL_Surface* s, TTF_Font** f) {
                 return new CImageViewer(8, "ImageViewer App", "BB_DEBUG_IMAGEVIEWER", s, f);
             }},
        Made{"gps_sense",
             [](SDL_Surface* s, TTF_Font** f) { return new CGPSSense(10, "GPSSense App", "BB_DEBUG_GPSSENSE", s, f); }},
        Made{"service", [](SDL_Surface* s, TTF_Font** f) { return new CBackDoor(11, "BackDoor App", s, f); }},
        Made{"factory_menu", [](SDL_Surface* s, TTF_Font** f) { return new CMenuFactory(12, "MenuFactory App", s, f); }}),
    [](const ::testing::TestParamInfo<Made>& i) { return std::string(i.param.name); });

}  // namespace
