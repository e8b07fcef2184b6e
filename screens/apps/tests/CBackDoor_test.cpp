// The service page: its information lines, the two-second gate, the voice
// buttons and the OK lock.
#include "CBackDoor.h"

#include "ScreenFixture.h"
#include "setting.h"

namespace {

// Holds the page outside the screen registry and calls its handlers directly, so timers never fire
// by themselves: a test plays timer 49 or 50 by calling onTimerEvent.
class BackDoor : public guitest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen_ = std::make_unique<CBackDoor>(11, "BackDoor App", surface_, fonts_);
    }
    void TearDown() override {
        // The page goes before the base fixture is torn down, because it was built on that
        // fixture's surface and fonts.
        screen_.reset();
        ScreenTest::TearDown();
    }
    // A press (211) and a release (212) at the same point.
    void Tap(int x, int y) {
        screen_->onMouseEvent(Mouse(211, x, y));
        screen_->onMouseEvent(Mouse(212, x, y));
    }
    std::unique_ptr<CBackDoor> screen_;
};

TEST_F(BackDoor, TouchesCountOnlyTwoSecondsAfterEntry) {
    screen_->Reload();
    EXPECT_EQ(TimerPeriod(49), 2000);
    EXPECT_EQ(TimerPeriod(50), 500);
    testing::internal::CaptureStdout();
    // This is the SND button, which does send a request once the gate is open, so the empty
    // request list below shows that the gate held it back.
    Tap(100, 290);
    screen_->onKeyEvent(224, 1);
    screen_->onUserEvent(User(424));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("onMouseEvent. Not Enable. Skip"), std::string::npos) << out;
    EXPECT_NE(out.find("onKeyEvent. Not Enable. Skip"), std::string::npos);
    EXPECT_NE(out.find("onUserEvent[424]. Not Enable. Skip"), std::string::npos);
    EXPECT_TRUE(Requests().empty());
    screen_->onTimerEvent(49);
    EXPECT_EQ(screen_->Enabled(), 1);
    EXPECT_EQ(IsTimerStart(49), 0) << "the gate opens once";
}

TEST_F(BackDoor, VoiceButtonsSwitchTheirSettingAndTellTheController) {
    // The stored settings may start at either value, so the checks are relative to them; the
    // second SND tap puts the first setting back.
    const int ment = GetVoiceMentValue(), rec = GetVoiceRecordValue();
    screen_->Reload();
    screen_->onTimerEvent(49);
    Tap(100, 290);  // SND
    EXPECT_EQ(GetVoiceMentValue(), ment ? 0 : 1);
    Tap(100, 290);
    EXPECT_EQ(GetVoiceMentValue(), ment);
    // Reading the ids also takes them off the queue, which is why the next check sees 307 alone.
    EXPECT_EQ(RequestIds(), (std::vector<int>{308, 308}));
    Tap(200, 290);  // VICREC
    EXPECT_EQ(GetVoiceRecordValue(), rec ? 0 : 1);
    EXPECT_EQ(RequestIds(), std::vector<int>{307});
    Tap(100, 230);  // VOLT: logged only
    testing::internal::CaptureStdout();
    // No button lies at this point, so the lookup ends in event -1. The empty list below covers
    // this tap and the VOLT tap.
    Tap(300, 100);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Event ID Error - -1 event"), std::string::npos);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(BackDoor, OkLocksTheButtonsWhileTheLinesKeepRefreshing) {
    MAINCTL_INFO* a = GuiGetAppInfo();
    // The values are set before Reload, since the lines are compared straight after it, without a
    // timer event.
    a->voltageLevel = 12.6f;
    a->gpsStatus = 2;
    a->temperature = 37;
    screen_->Reload();
    EXPECT_STREQ(screen_->Line(3), "Vol: 12.60V");
    EXPECT_STREQ(screen_->Line(4), "Temp: 37.0'C");
    EXPECT_STREQ(screen_->Line(6), "GPS: RECEIVE");
    Save("service_page");
    screen_->onTimerEvent(49);
    // OK moves the menu to state 3. The gate is open by now, so the next tap is refused for the
    // menu state, with a different log text from the one before the two seconds.
    Tap(400, 290);  // OK
    EXPECT_EQ(screen_->MenuState(), 3);
    testing::internal::CaptureStdout();
    Tap(100, 290);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("onMouseEvent. not Menu status"), std::string::npos);
    EXPECT_TRUE(Requests().empty());
    a->gpsStatus = 0;
    // Timer 50 rebuilds the lines even in state 3: GPS status 0 now replaces the RECEIVE that 2
    // gave. Exit then has to stop this timer.
    screen_->onTimerEvent(50);
    EXPECT_STREQ(screen_->Line(6), "GPS: DISCONNECT");
    screen_->Exit();
    EXPECT_EQ(IsTimerStart(50), 0);
}

}  // namespace
