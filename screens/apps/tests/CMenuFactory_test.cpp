// The factory test menu: the two-second gate, the aging and automatic runs
// step by step, the camera and colour tests, and the ways out.
#include "CMenuFactory.h"

#include "IpcMessage.h"
#include "ScreenFixture.h"

namespace {

// The tests play the event loop themselves: they call the mouse, user and timer handlers directly,
// so a run moves on only when a test sends the next event. Real timers are looked at only for
// whether they run and with what period.
class MenuFactory : public guitest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        GuiGetAppInfo()->rearNum = 1;
        screen_ = std::make_unique<CMenuFactory>(12, "MenuFactory App", surface_, fonts_);
        screen_->Reload();
        // Reload itself makes a 220 request with 0. Taking it here also empties the list, so each
        // test sees only its own requests.
        EXPECT_EQ(Take(), (std::vector<std::pair<int, int>>{{220, 0}}));
    }
    void TearDown() override {
        screen_.reset();
        ScreenTest::TearDown();
    }
    // Hands over the event of timer 51 directly, so no test has to wait for the gate to open.
    void Enable() { screen_->onTimerEvent(51); }
    void Tap(int x, int y) {
        screen_->onMouseEvent(Mouse(211, x, y));
        screen_->onMouseEvent(Mouse(212, x, y));
    }
    // The table is indexed by the Button value, so its order must follow the enum: one button
    // above two rows of four. If kButtons grew without a new entry here, the missing centre would
    // be filled with {0, 0} and the tap would land in the corner.
    void Press(CMenuFactory::Button b) {
        static const int centre[CMenuFactory::kButtons][2] = {{400, 180}, {40, 230}, {160, 230}, {280, 230}, {400, 230},
                                                               {40, 290}, {160, 290}, {280, 290}, {400, 290}};
        Tap(centre[b][0], centre[b][1]);
    }
    std::vector<std::pair<int, int>> Take() {
        std::vector<std::pair<int, int>> out;
        // Only the id and the first parameter are kept; whatever else a request carries is not
        // compared by these tests.
        for (const guitest::Request& r : Requests()) out.emplace_back(r.id, r.p1);
        return out;
    }
    // Empties the main control queue and counts the microphone starts in it, so each call reports
    // the starts since the last one. Messages with other ids are dropped on the way.
    int MicTestStarts() {
        int n = 0;
        IPCMessage m{};
        while (IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 0) == 1) n += m.id == IPC_MSG_ID_MAINCTL_FACTORY_MIC_TEST_START;
        return n;
    }
    std::unique_ptr<CMenuFactory> screen_;
};

using Reqs = std::vector<std::pair<int, int>>;

TEST_F(MenuFactory, TouchesCountOnlyOnceEnabled) {
    testing::internal::CaptureStdout();
    Press(CMenuFactory::kLed);
    // The user event is also sent before the gate opens, and like the tap it must lead to no
    // request.
    screen_->onUserEvent(User(221));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("onMouseEvent. Not Enable. Skip"), std::string::npos);
    EXPECT_TRUE(Take().empty());
    Enable();
    Press(CMenuFactory::kLed);
    EXPECT_EQ(Take(), (Reqs{{220, 1}}));
    testing::internal::CaptureStdout();
    Tap(300, 100);  // above every button
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Event ID Error - -1 event"), std::string::npos);
    Save("factory_menu");
}

TEST_F(MenuFactory, TheAgingRunCyclesUntilATouchCancelsIt) {
    Enable();
    Press(CMenuFactory::kAging);
    // The run mode is 0 for the aging run, 1 for the automatic run and -1 when neither is active.
    EXPECT_EQ(screen_->RunMode(), 0);
    EXPECT_EQ(screen_->TestState(), 2);
    EXPECT_EQ(MicTestStarts(), 1);
    EXPECT_EQ(Take(), (Reqs{{220, 29}}));
    EXPECT_EQ(TimerPeriod(53), 2000);
    // In state 2 the step timer must not move the run on; only user event 221 does.
    screen_->onTimerEvent(53);
    EXPECT_EQ(screen_->TestState(), 2) << "waits for the microphone test";
    screen_->onUserEvent(User(221));
    EXPECT_EQ(screen_->TestState(), 5);
    // The camera cycle 4 -> 3 -> 7 -> 2 -> 4, then the colours from step 1.
    for (int type : {3, 7, 2, 4}) {
        screen_->onTimerEvent(53);
        EXPECT_EQ(screen_->PipType(), type);
        const Reqs r = Take();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0].first, 312);
    }
    // The fourth tick does two things: it brings the layout back to type 4 and enters the colour
    // test at step 1. The five ticks of the next loop therefore reach steps 2 to 6, and a sixth
    // closes the round.
    EXPECT_EQ(screen_->TestState(), 6);
    EXPECT_EQ(screen_->ColourStep(), 1);
    for (int step = 2; step <= 6; ++step) {
        screen_->onTimerEvent(53);
        EXPECT_EQ(screen_->ColourStep(), step);
    }
    screen_->onTimerEvent(53);
    EXPECT_EQ(screen_->TestState(), 2) << "and again from the microphone test";
    // The first start was already taken from the queue above, so this one belongs to the second
    // round.
    EXPECT_EQ(MicTestStarts(), 1);
    screen_->onUserEvent(User(221));
    // One tick into the camera cycle leaves the layout at type 3, which gives the cancel something
    // to restore. Take() then drops the requests made so far, so that only those of the cancel are
    // counted.
    screen_->onTimerEvent(53);
    Take();
    Tap(10, 10);
    EXPECT_EQ(screen_->RunMode(), -1);
    EXPECT_EQ(screen_->TestState(), -1);
    EXPECT_EQ(screen_->Led(), 0);
    // Cancelled in the camera cycle: the layout goes back to type 4.
    EXPECT_EQ(screen_->PipType(), 4);
    const Reqs r = Take();
    // The order matters here: the layout request comes first, then 220 with 0.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].first, 312);
    EXPECT_EQ(r[1], (std::pair<int, int>{220, 0}));
    EXPECT_EQ(IsTimerStart(53), 0);
    EXPECT_EQ(TimerPeriod(52), 500);
}

TEST_F(MenuFactory, TheAutomaticRunIgnoresTouchesAndEndsWithTheLedTest) {
    Enable();
    Press(CMenuFactory::kAuto);
    EXPECT_EQ(MicTestStarts(), 1);
    // The same tap that cancels the aging run must leave this one in mode 1.
    Tap(10, 10);
    EXPECT_EQ(screen_->RunMode(), 1);
    screen_->onUserEvent(User(221));
    EXPECT_EQ(screen_->TestState(), 3);
    // Nothing has been taken since SetUp, so this also shows that neither the start of the run nor
    // the ignored tap made a request.
    EXPECT_EQ(Take(), (Reqs{{220, 1}}));
    screen_->onTimerEvent(53);
    EXPECT_EQ(screen_->RunMode(), -1);
    EXPECT_EQ(Take(), (Reqs{{220, 0}}));
    // The microphone test alone returns to the menu on its end.
    Press(CMenuFactory::kMic);
    EXPECT_EQ(screen_->TestState(), 2);
    screen_->onUserEvent(User(221));
    EXPECT_EQ(screen_->TestState(), -1);
}

TEST_F(MenuFactory, TheColourTestStepsByTouch) {
    Enable();
    Press(CMenuFactory::kColor);
    const int fills[] = {1, 4, 3, 2, 0};  // steps 2 to 6
    // The test opens at step 2, so i = 0 to 4 checks steps 2 to 6, and the tap after step 6 ends
    // it.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(screen_->ColourStep(), 2 + i);
        EXPECT_EQ(guitest::Px(surface_, 5, 5), Colour(fills[i])) << "step " << 2 + i;
        if (i == 1) Save("factory_menu_colour_blue");
        Tap(240, 160);
    }
    EXPECT_EQ(screen_->TestState(), -1);
    // The colour button stays marked as pressed until timer 52 fires, which sets Pressed() back to
    // -1.
    screen_->onTimerEvent(52);
    EXPECT_EQ(screen_->Pressed(), -1);
}

TEST_F(MenuFactory, FinishAndExitLeaveTheMenu) {
    Enable();
    Press(CMenuFactory::kFinish);
    EXPECT_EQ(screen_->TestState(), 7);
    EXPECT_EQ(Take(), (Reqs{{222, 0}}));
    EXPECT_EQ(guitest::Px(surface_, 5, 5), Colour(1));
    EXPECT_EQ(IsTimerStart(52), 0);
    testing::internal::CaptureStdout();
    Tap(10, 10);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("onMouseEvent. Already exit. Skip"), std::string::npos);
    // Finish has closed the screen to touches. Reload opens the same object again, so Exit can be
    // tried without a new screen.
    screen_->Reload();
    Enable();
    Press(CMenuFactory::kExit);
    EXPECT_EQ(screen_->TestState(), 8);
    // Exit leaves the pixel at 0, where Finish filled it with colour 1.
    EXPECT_EQ(guitest::Px(surface_, 5, 5), 0u);
}

}  // namespace
