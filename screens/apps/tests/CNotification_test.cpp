// The notification screen as the controller's records show it: which kinds
// build a window and start which timer, the encoder text band, and the
// dialogues, each of which answers the controller exactly once.
#include <gtest/gtest.h>

#include "CNotification.h"
#include "GuiApp.h"
#include "GuiProcess.h"
#include "ScreenHarness.h"
#include "timer.h"

namespace {

using screentest::Request;

// Kinds are shown by sending the controller's record through the harness rather than by calling
// the screen, so the path from record to screen is tested as well. N() looks the screen up on each
// call and gives null if screen 0 is of another type.
class Notification : public ::testing::Test {
protected:
    CNotification* N() { return dynamic_cast<CNotification*>(GuiAppGetScreen(0)); }
    void Show(int32_t kind, int32_t param = 0) { h_.Record(2006, {kind, param}); }
    uint32_t Px(int x, int y) {
        SDL_Surface* s = GuiGetDrawSurface();
        // The pitch is in bytes, so dividing by 4 gives the row length in 32-bit pixels. With a
        // pitch of 1920, the pixel at (5, 135) has index 135 * 480 + 5 = 64805. A surface of
        // another depth would be read wrongly.
        return static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
    }
    screentest::Harness h_;
};

TEST_F(Notification, KindsBuildTheirWindowAndTimer) {
    struct Case {
        int32_t kind;
        bool window;
        // A timer of -1 means that the kind starts none of the timers checked here; its period is
        // then not looked at.
        int32_t timer, period;
    };
    const Case cases[] = {
        {1, true, 1, 500},     {2, true, -1, 0},     {8, true, -1, 0},   {11, false, -1, 0},
        {13, true, 38, 100},   {18, false, -1, 0},   {21, true, 2, 1000}, {23, true, 2, 1000},
        {25, false, -1, 0},    {36, false, -1, 0},   {42, true, 30, 10000}, {43, true, 31, 3000},
        {46, true, 35, 10000}, {47, true, 36, 10000}, {54, false, -1, 0},
    };
    // The kinds follow one another on the same screen, so each must also clear what the one before
    // it left. Kind 18, for example, comes right after 13 and must find timer 38 stopped.
    for (const Case& c : cases) {
        Show(c.kind, 1);
        EXPECT_EQ(GuiAppGetActiveId(), 0);
        EXPECT_EQ(N()->ExitFlag(), 0) << c.kind;
        EXPECT_EQ(N()->Kind(), c.kind);
        EXPECT_EQ(N()->Window() != nullptr, c.window) << c.kind;
        if (c.timer >= 0) {
            EXPECT_EQ(TimerPeriod(c.timer), c.period) << c.kind;
        }
        for (int t : {1, 2, 38}) {
            if (t != c.timer) {
                EXPECT_EQ(IsTimerStart(t), 0) << c.kind << " timer " << t;
            }
        }
        if (c.kind == 1) h_.Picture("notification-power-on");
        if (c.kind == 8) h_.Picture("notification-format");
    }
    // Kinds out of range are refused and change nothing of the screen.
    Show(13);
    testing::internal::CaptureStdout();
    // Kinds 1 and 54 are accepted in the table above, so 0 and 55 lie just outside the tested
    // range. Reload is called directly here, without a record.
    N()->Reload(55, 0);
    N()->Reload(0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Notification kind 55 is not known"), std::string::npos) << out;
    EXPECT_EQ(N()->Kind(), 13);
    EXPECT_EQ(IsTimerStart(38), 0) << "its timers still stop";
    // The refused kinds stopped timer 38. It is started again so that the check after the change
    // to the live view has a running timer to catch.
    Show(13);
    h_.Controller(2030);  // the live view takes over
    for (int t : {1, 2, 30, 31, 35, 36, 38}) EXPECT_EQ(IsTimerStart(t), 0) << t;
}

TEST_F(Notification, AnEncoderErrorShowsItsCodeInARedBand) {
    Show(36, -5);
    h_.Picture("notification-encoder-band");
    // The band covers rows 135 to 184, 50 in all; the rows just above and below it must stay 0.
    EXPECT_EQ(Px(5, 134), 0u);
    EXPECT_EQ(Px(5, 185), 0u);
    const uint32_t red = GuiGetIndexColor(GuiGetDrawSurface(), 2);
    EXPECT_EQ(Px(5, 135), red);
    EXPECT_EQ(Px(5, 184), red);
    // Counts the pixels in the band that are not the band's red. An empty band would give 0 out of
    // 480 * 50 = 24000.
    int text = 0;
    for (int x = 0; x < 480; ++x)
        for (int y = 135; y < 185; ++y) text += Px(x, y) != red;
    EXPECT_GT(text, 100) << "the text is drawn in the band";
}

TEST_F(Notification, EachDialogueAnswersOnceByButtonOrByItsTimer) {
    struct Case {
        int32_t kind, button, timer;
        Request answer;     // of the button
        Request byDefault;  // of the timer
    };
    const Case cases[] = {
        {42, 412, 30, {415, 0, 0}, {415, 1, 0}},
        {43, 416, 31, {416, 0, 0}, {416, 0, 0}},
        {46, 417, 35, {418, 0, 0}, {418, 0, 0}},
        {47, 418, 36, {419, 0, 0}, {419, 0, 0}},
    };
    // Each dialogue is shown twice, once answered by its button and once left to its timer. Only
    // kind 42 gives different answers: 0 from the button and 1 from the timer.
    for (const Case& c : cases) {
        Show(c.kind);
        // Drops whatever showing the dialogue requested, so that only the answer is compared.
        h_.Requests();
        N()->OnButton(c.button);
        EXPECT_EQ(h_.Requests(), std::vector<Request>{c.answer}) << c.kind;
        // The longest of these timers runs 10000 ms, so 30 seconds would bring out a timer that
        // the button had left running. In the second half the same span shows that the timer
        // answers once and does not repeat.
        h_.Advance(30000);
        EXPECT_TRUE(h_.Requests().empty()) << c.kind;
        Show(c.kind);
        h_.Advance(30000);
        EXPECT_EQ(h_.Requests(), std::vector<Request>{c.byDefault}) << c.kind;
    }
}

TEST_F(Notification, TheFormatDialoguesAskForTheChosenCard) {
    // The record's parameter, 1, comes back as the parameter of request 206 once button 400 is
    // pressed.
    Show(8, 1);
    h_.Requests();
    N()->OnButton(400);
    EXPECT_EQ(N()->Kind(), 10);
    EXPECT_EQ(h_.Requests(), (std::vector<Request>{{206, 1, 0}}));
    struct Case {
        int32_t button, kind, card;
        std::vector<Request> sent;
    };
    // Buttons 406 and 408 only move on to kind 8 with card 0 or 2 and send nothing yet, while 409
    // sends its request and stays on kind 9. A card of -1 means that the card is not checked.
    for (const Case& c : {Case{406, 8, 0, {}}, Case{408, 8, 2, {}}, Case{407, 9, -1, {}},
                          Case{409, 9, -1, {{208, 0, 0}}}}) {
        Show(9);
        h_.Requests();
        N()->OnButton(c.button);
        EXPECT_EQ(N()->Kind(), c.kind) << c.button;
        if (c.card >= 0) {
            EXPECT_EQ(N()->FormatCard(), c.card);
        }
        EXPECT_EQ(h_.Requests(), c.sent) << c.button;
    }
    Show(8, 2);
    h_.Touch(240, 160);  // a touch on no button: nothing
    EXPECT_TRUE(h_.Requests().empty());
}

}  // namespace
