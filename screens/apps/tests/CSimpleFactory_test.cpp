// The factory check page: its rows from the controller's state, the touch
// targets and the microphone path, the speaker-test cadence, what it draws.
#include "CSimpleFactory.h"

#include <cstring>

#include "ScreenFixture.h"

namespace {

// Puts a fresh page into slot 7, so that GuiAppChange(7) enters it through the normal switch while
// the tests also call its event methods directly.
class SimpleFactory : public guitest::ScreenTest {
protected:
    // The base class goes first: the page is constructed with its surface and fonts.
    void SetUp() override {
        ScreenTest::SetUp();
        screen_ = new CSimpleFactory(7, "SimpleFactory App", "BB_DEBUG_FACTORY", surface_, fonts_);
        // The call gives back the screen that held slot 7 before, and deleting it here keeps it
        // from leaking.
        delete GuiAppSetScreen(7, screen_);
    }
    // Kept for access alone; the fixture does not delete it, since the page was handed over to the
    // slot.
    CSimpleFactory* screen_ = nullptr;
};

// All cases write to the one live status block and nothing is reset between them, so a row also
// sees what earlier cases left. Each case enters the page again and reads its row without a timer
// event.
TEST_F(SimpleFactory, RowsShowTheControllersState) {
    MAINCTL_INFO* a = GuiGetAppInfo();
    struct Case {
        const char* what;
        void (*set)(MAINCTL_INFO*);
        int row;
        const char* value;
    };
    // The pairs lie on both sides of a verdict: 10.0 V and 0 degrees give "--" but still print the
    // reading, while 12.6 V and 41 degrees give OK.
    const Case cases[] = {
        {"version", [](MAINCTL_INFO*) {}, 0, ": 1.03"},
        {"no rtc", [](MAINCTL_INFO* i) { i->rtcType = 0; }, 1, ": ----/--/-- --:--:--(Ext RTC Error)"},
        {"rtc", [](MAINCTL_INFO* i) { i->rtcType = 1; i->rtcTime = MAINCTL_TIME{2026, 12, 27, 4, 5, 6}; }, 1,
         ": 2026/12/27 04:05:06"},
        {"voltage 10.0", [](MAINCTL_INFO* i) { i->voltageLevel = 10.0f; }, 6, ": --(10.0V)"},
        {"voltage 12.6", [](MAINCTL_INFO* i) { i->voltageLevel = 12.6f; }, 6, ": OK(12.6V)"},
        {"temperature 0", [](MAINCTL_INFO* i) { i->temperature = 0; }, 7, ": --(0'C)"},
        {"temperature 41", [](MAINCTL_INFO* i) { i->temperature = 41; }, 7, ": OK(41'C)"},
        {"gps none", [](MAINCTL_INFO* i) { i->gpsStatus = 0; }, 5, ": --"},
        {"gps fix", [](MAINCTL_INFO* i) { i->gpsStatus = 2; }, 5, ": OK"},
        {"acc", [](MAINCTL_INFO* i) { i->rawAccStatus = 1; }, 8, ": IN"},
        {"rear out", [](MAINCTL_INFO* i) { i->rawRearStatus[0] = 0; }, 9, ": OUT"},
        {"touch none", [](MAINCTL_INFO*) {}, 3, ": --(L:X, R:X, C:X)"},
    };
    for (const Case& c : cases) {
        c.set(a);
        GuiAppChange(7);
        EXPECT_STREQ(screen_->RowValue(c.row), c.value) << c.what;
    }
}

TEST_F(SimpleFactory, TheCardRowLooksForTheDeviceOrItsFirstPartition) {
    GuiAppChange(7);
    EXPECT_STREQ(screen_->RowValue(2), ": IN");
    ASSERT_EQ(unlink(board_.Path("/dev/mmcblk0").c_str()), 0);
    // Makes sure the partition is still there, so that the IN below can be put down to it alone.
    ASSERT_EQ(access(board_.Path("/dev/mmcblk0p1").c_str(), F_OK), 0);
    // Timer 23 is the page's refresh; calling its handler looks for the card again without a new
    // entry.
    screen_->onTimerEvent(23);
    EXPECT_STREQ(screen_->RowValue(2), ": IN") << "only the partition";
    ASSERT_EQ(unlink(board_.Path("/dev/mmcblk0p1").c_str()), 0);
    screen_->onTimerEvent(23);
    EXPECT_STREQ(screen_->RowValue(2), ": OUT");
}

// Marks add up over the cases, so their order matters: (100, 100) must come first to show OK with
// three X, then each target turns one X into O.
TEST_F(SimpleFactory, TouchesMarkTheirTargetAndOpenTheMicrophoneForASecond) {
    GuiAppChange(7);
    struct Case {
        int x, y;
        const char* row;
    };
    const Case cases[] = {
        {100, 100, ": OK(L:X, R:X, C:X)"},  // no target, but a touch
        {50, 50, ": OK(L:O, R:X, C:X)"},
        {440, 40, ": OK(L:O, R:O, C:X)"},
        {240, 160, ": OK(L:O, R:O, C:O)"},
    };
    int touches = 0;
    for (const Case& c : cases) {
        screen_->onMouseEvent(Mouse(211, c.x, c.y));
        // The journal count still equals the number of earlier releases after a press; the release
        // that follows adds exactly one "on".
        EXPECT_EQ(Journaled("'SPXMIX Mixer Mic1',0 on"), touches) << "a press alone does nothing";
        screen_->onMouseEvent(Mouse(212, c.x, c.y));
        ++touches;
        EXPECT_EQ(Journaled("'SPXMIX Mixer Mic1',0 on"), touches);
        EXPECT_GT(IsTimerStart(24), 0);
        screen_->onTimerEvent(23);
        EXPECT_STREQ(screen_->RowValue(3), c.row) << c.x << "," << c.y;
    }
    // Stands in for the expiry of timer 24: four releases switched the microphone on four times,
    // yet one "off" closes it and the timer ends.
    screen_->onTimerEvent(24);
    EXPECT_EQ(Journaled("'SPXMIX Mixer Mic1',0 off"), 1);
    EXPECT_EQ(IsTimerStart(24), 0);
    // The marks stay from one entry to the next.
    GuiAppChange(7);
    EXPECT_STREQ(screen_->RowValue(3), ": OK(L:O, R:O, C:O)");
}

// Entry itself sends request 331. Refreshes one to four send nothing and the fifth sends it again.
TEST_F(SimpleFactory, EveryFifthRefreshAsksForASpeakerTest) {
    GuiAppChange(7);
    EXPECT_EQ(RequestIds(), std::vector<int>{331});
    EXPECT_EQ(TimerPeriod(23), 1000);
    for (int i = 1; i <= 4; ++i) screen_->onTimerEvent(23);
    EXPECT_TRUE(RequestIds().empty());
    screen_->onTimerEvent(23);
    EXPECT_EQ(RequestIds(), std::vector<int>{331});
}

TEST_F(SimpleFactory, TheGsensorRowWaitsForTheSensorToMove) {
    MAINCTL_INFO* a = GuiGetAppInfo();
    // Set before entry, so that this value is the resting state and not a movement.
    a->gsensorX = 0.1f;
    GuiAppChange(7);
    for (int i = 0; i < 3; ++i) screen_->onTimerEvent(23);
    EXPECT_STREQ(screen_->RowValue(4), ": --") << "the same values at every refresh";
    a->gsensorZ = -0.98f;
    screen_->onTimerEvent(23);
    // The refresh that notices the change turns the row to OK but still prints the sample before
    // it, with Z at +0.00; the new -0.98 appears one refresh later.
    EXPECT_STREQ(screen_->RowValue(4), ": OK(X:+0.10G,Y:+0.00G,Z:+0.00G)") << "the last sampled values";
    screen_->onTimerEvent(23);
    EXPECT_STREQ(screen_->RowValue(4), ": OK(X:+0.10G,Y:+0.00G,Z:-0.98G)") << "and from then on";
}

TEST_F(SimpleFactory, ThePageItsBarsAndMarkers) {
    MAINCTL_INFO* a = GuiGetAppInfo();
    a->voltageLevel = 12.6f;
    a->temperature = 38;
    a->gpsStatus = 2;
    a->rtcType = 1;
    a->rtcTime = MAINCTL_TIME{2026, 12, 27, 4, 5, 6};
    GuiAppChange(7);
    // Palette indexes of the five bars, sampled at x = 335, 365, 395, 425 and 455.
    const int bars[5] = {0, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(guitest::Px(surface_, 335 + 30 * i, 310), Colour(bars[i])) << i;
    // One point inside each of the three touch targets, all in the same colour.
    for (auto [x, y] : {std::pair{50, 50}, {430, 50}, {240, 160}}) EXPECT_EQ(guitest::Px(surface_, x, y), Colour(2));
    EXPECT_EQ(guitest::Px(surface_, 100, 100), 0u) << "the upper half stays clear";
    const guitest::Box text = guitest::Changed(surface_, Colour(1));
    EXPECT_LT(text.x0, 20) << "labels from the left edge";
    Save("factory_check");
}

TEST_F(SimpleFactory, LeavingEndsItsTimersAndClosesTheMicrophone) {
    GuiAppChange(7);
    // A release without a press is enough to open the microphone and start timer 24, so leaving
    // has both timers to end.
    screen_->onMouseEvent(Mouse(212, 50, 50));
    GuiAppChange(1);
    EXPECT_EQ(IsTimerStart(23), 0);
    EXPECT_EQ(IsTimerStart(24), 0);
    // The microphone is closed by leaving, as the handler of timer 24 was not called.
    EXPECT_EQ(Journaled("'SPXMIX Mixer Mic1',0 off"), 1);
    // Empties the queue, which still holds the request from entry, so that the last check sees
    // only what the late timer event sends.
    Requests();
    screen_->onTimerEvent(23);
    EXPECT_TRUE(Requests().empty()) << "an inactive page ignores its timers";
}

}  // namespace
