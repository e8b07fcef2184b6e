// The main menu screen: the idle return to recording, the settings button,
// the buttons that only log and the rebuilt window.
#include "CMainMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "GuiApp.h"
#include "GuiWindowIds.h"
#include "SettingScreenRig.h"
#include "timer.h"

namespace {

using settingtest::Request;

// The fixture owns the screen through a raw pointer and builds a fresh one for each test, so the
// tests share no window or timer state through it.
class MainMenu : public settingtest::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        // Set before the screen is built and cleared in TearDown, because the environment belongs
        // to the whole process and would otherwise carry over into later tests.
        setenv("BB_DEBUG_MAINMENU", "1", 1);
        screen_ = new CMainMenuScreen(11, "MainMenu App", draw_, fonts_);
        timerTarget_ = screen_;
    }
    void TearDown() override {
        // The screen was built on the rig's draw_ and fonts_, so it is deleted before the rig is
        // torn down.
        delete screen_;
        unsetenv("BB_DEBUG_MAINMENU");
        Rig::TearDown();
    }
    // A failed ASSERT_TRUE leaves only this helper: the calling test goes on, and the streamed id
    // shows which button was missed.
    void Tap(int32_t id) { ASSERT_TRUE(Touch(screen_, screen_->Window(), id)) << id; }
    CMainMenuScreen* screen_ = nullptr;
};

TEST_F(MainMenu, IdleMinuteAsksForRecordingOnce) {
    screen_->Reload();
    Picture("main-menu");
    // The minute is checked on both sides of its edge: nothing at 59999 ms, the request at 60000.
    TimerAdvance(59999);
    EXPECT_TRUE(Requests().empty());
    TimerAdvance(1);
    EXPECT_EQ((std::vector<Request>{{251, 0}}), Requests());
    EXPECT_EQ(IsTimerStart(11), 0);
    // Requests() was emptied by the check above, so two more minutes would show a timer that
    // repeats.
    TimerAdvance(120000);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(MainMenu, ReleaseAnywhereRestartsTheMinute) {
    screen_->Reload();
    TimerAdvance(50000);
    TouchAt(screen_, 2, 2);
    // This is 100000 ms after Reload but only 50000 after the release, so the next 10000 complete
    // the minute counted from the release.
    TimerAdvance(50000);
    EXPECT_TRUE(Requests().empty());
    TimerAdvance(10000);
    EXPECT_EQ((std::vector<Request>{{251, 0}}), Requests());
}

TEST_F(MainMenu, Buttons) {
    screen_->Reload();
    testing::internal::CaptureStdout();
    for (int32_t id : {MAINMENU_ID_PLAY, MAINMENU_ID_FORMAT, MAINMENU_ID_DISPLAY, MAINMENU_ID_MANUAL}) Tap(id);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Event ID Error - 209 event"), std::string::npos);
    EXPECT_NE(out.find("MAINMENU_ID_PLAY event"), std::string::npos);
    EXPECT_TRUE(Requests().empty());
    // Return makes the same request as the idle minute, and must stop timer 11 too, or the request
    // would come a second time.
    Tap(MAINMENU_ID_RETURN);
    EXPECT_EQ((std::vector<Request>{{251, 0}}), Requests());
    EXPECT_EQ(IsTimerStart(11), 0);
}

// The settings button kills the minute before the change, so no record
// start follows; leaving and entering again rebuilds the window.
TEST_F(MainMenu, SettingsButtonChangesScreenWithoutRecordStart) {
    screen_->Reload();
    Tap(MAINMENU_ID_SETTING);
    EXPECT_EQ(GuiAppGetActiveId(), 6);
    EXPECT_EQ(IsTimerStart(11), 0);
    screen_->Exit();
    EXPECT_EQ(screen_->Window(), nullptr);
    TimerAdvance(120000);
    EXPECT_TRUE(Requests().empty());
    screen_->Reload();
    EXPECT_NE(screen_->Window(), nullptr);
    EXPECT_EQ(screen_->ExitFlag(), 0);
}

}  // namespace
