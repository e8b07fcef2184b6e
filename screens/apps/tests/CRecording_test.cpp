// The live view against the controller's records on a board root of its
// own: the first step of each start, the menus' requests and the stop routes
// to the play list, the display timers, warnings, reverse gear, camera
// errors and the record icon that follows the controller's event records.
#include <gtest/gtest.h>

#include "CRecording.h"
#include "GuiApp.h"
#include "GuiApi.h"
#include "GuiProcess.h"
#include "GuiStatusInfo.h"
#include "ScreenHarness.h"
#include "setting.h"
#include "timer.h"

namespace {

using screentest::Request;

class LiveView : public ::testing::Test {
protected:
    CRecording* Live() { return dynamic_cast<CRecording*>(GuiAppGetScreen(1)); }
    // The controller starts recording in a mode: the status block, then the
    // switch to the live view.
    void StartRecording(int32_t mode, int32_t id = 0) {
        info_.recordMode = mode;
        h_.Controller(id != 0 ? id : (mode ? 2032 : 2030), &info_);
    }
    uint32_t DrawPx(int x, int y) {
        SDL_Surface* s = GuiGetDrawSurface();
        return static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
    }
    screentest::Harness h_;
    MAINCTL_INFO info_{};
};

TEST_F(LiveView, EachStartChoosesItsFirstStepAndRequests) {
    struct Case {
        int32_t mode, ipc, parkNotice, gsensor;
        int32_t step;
        std::vector<int32_t> requests;
    };
    const Case cases[] = {
        {0, 2030, 0, 0, CRecording::kLiveMenu, {356, 269}},
        {1, 2032, 0, 0, CRecording::kLiveMenu, {356, 269}},
        {1, 2052, 0, 0, CRecording::kMainMenu, {356}},                 // the controller's menu-on start
        {1, 2033, 0, 0, CRecording::kLcdOff, {356, 355, 270}},        // park after a sleep start
        {0, 2030, 1, 3, CRecording::kParkEvent, {356, 269, 247}},     // first drive after parking
        {0, 2030, 1, 0, CRecording::kLiveMenu, {356, 269}},           // motion only: no summary
    };
    for (const Case& c : cases) {
        SaveSettingValue(SETTING_ID_PARK_EVENT_NOTICE, c.parkNotice);
        info_.parkGsensorEventNum = c.gsensor;
        info_.parkMotionEventNum = 2;
        info_.parkStartTime = {2026, 12, 26, 22, 10, 5};
        info_.parkEndTime = {2026, 12, 27, 7, 30, 0};
        StartRecording(c.mode, c.ipc);
        EXPECT_EQ(Live()->UiStatus(), c.step) << c.ipc;
        std::vector<Request> r = h_.Requests();
        std::vector<int32_t> ids;
        for (const Request& q : r)
            if (ids.empty() || q.id != ids.back()) ids.push_back(q.id);
        EXPECT_EQ(ids, c.requests) << c.ipc;
        if (c.step == CRecording::kParkEvent) {
            EXPECT_EQ(r.back(), (Request{247, 3, 2}));
            h_.Picture("liveview-park-event-summary");
            StartRecording(0);  // once per drive
            EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);
            h_.Requests();
        }
        h_.Controller(2094);  // leave, so that the next case enters afresh
        h_.Requests();
    }
}

TEST_F(LiveView, TheRecordIconFollowsTheControllersEventRecords) {
    StartRecording(1);
    EXPECT_EQ(Live()->RecordIcon(), 2);
    const SDL_Surface* s = GuiGetDrawSurface();
    (void)s;
    EXPECT_NE(DrawPx(10, 310), 0u) << "status bar drawn";
    EXPECT_EQ(DrawPx(240, 150), 0u) << "the overlay stays clear over the picture";
    h_.Picture("liveview-live-menu");
    struct Step {
        int32_t ipc, icon;
    };
    for (const Step& s2 : {Step{2037, 3}, Step{2043, 6}, Step{2044, 3}, Step{2038, 2}, Step{2041, 5}, Step{2042, 2}}) {
        h_.Controller(s2.ipc, &info_);
        EXPECT_EQ(Live()->RecordIcon(), s2.icon) << s2.ipc;
    }
}

TEST_F(LiveView, PlayFromTheMenuStopsTheRecordingThenOpensTheList) {
    StartRecording(0);
    h_.Requests();
    Live()->OnMenuEvent(104);  // MENU
    EXPECT_EQ(Live()->UiStatus(), CRecording::kMainMenu);
    h_.Picture("liveview-main-menu");
    Live()->OnMenuEvent(200);  // PLAY
    EXPECT_EQ(Live()->UiStatus(), CRecording::kPlayStop);
    EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{257});
    h_.Picture("liveview-record-end");
    h_.Touch(240, 160);  // waiting for the recorder: nothing
    EXPECT_TRUE(h_.RequestIds().empty());
    h_.Controller(2031, &info_);  // drive stopped
    EXPECT_EQ(GuiAppGetActiveId(), 4);
    EXPECT_EQ(GuiGetPlayListInfo()->fileListType, 0);
    // A timer of the live view must not reach the list: none is left running.
    for (int id : {3, 9, 10, 11, 47}) EXPECT_EQ(IsTimerStart(id), 0) << id;
}

TEST_F(LiveView, StopRoutesTakeTheParkStopAndTheirScreens) {
    struct Case {
        int32_t menuId, step, screen;
    };
    for (const Case& c : {Case{205, CRecording::kSettingStop, 6}, Case{212, CRecording::kIntegrityStop, 9},
                          Case{211, CRecording::kTouchStop, 2}}) {
        StartRecording(1);
        Live()->OnMenuEvent(104);
        h_.Requests();
        Live()->OnMenuEvent(c.menuId);
        EXPECT_EQ(Live()->UiStatus(), c.step);
        EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{263});
        h_.Controller(2034, &info_);
        EXPECT_EQ(GuiAppGetActiveId(), c.screen) << c.menuId;
    }
}

TEST_F(LiveView, DisplayTimersLeadToTheSaverInDriveAndDisplayOffInPark) {
    SaveSettingValue(SETTING_ID_LCD_OFF_INTERVAL, 1);  // 10 s
    SaveSettingValue(SETTING_ID_SCREEN_SAVER, 1);      // the clock
    CRecording::SetClock([] { return static_cast<time_t>(1798322400); });
    StartRecording(0);
    h_.Requests();
    h_.Advance(10000);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive) << "the live menu hides";
    h_.Advance(10000);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kSaver);
    std::vector<int32_t> ids = h_.RequestIds();
    EXPECT_EQ(std::vector<int32_t>(ids.end() - 2, ids.end()), (std::vector<int32_t>{360, 270}));
    h_.Picture("liveview-clock-saver");
    h_.Touch(100, 100);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);
    EXPECT_EQ(h_.RequestIds().front(), 359);

    StartRecording(1);
    h_.Requests();
    h_.Advance(10000);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLcdOff);
    EXPECT_EQ(h_.RequestIds(), (std::vector<int32_t>{355, 270}));
    h_.Touch(100, 100);  // any touch wakes the display
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);

    info_.lcdAlwaysOn = 1;  // the controller keeps the display on
    StartRecording(0);
    h_.Advance(30000);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive);
    EXPECT_EQ(IsTimerStart(10), 0);
    CRecording::SetClock(nullptr);
}

TEST_F(LiveView, ReverseGearShowsTheRearPictureAndKeepsTheDisplayOn) {
    SaveSettingValue(SETTING_ID_LCD_OFF_INTERVAL, 1);
    StartRecording(0);
    h_.Record(2084);  // no rear camera: only logged
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);
    info_.rearConnect = 1;
    info_.rearNum = 1;
    StartRecording(0);
    h_.Advance(20000);
    ASSERT_EQ(Live()->UiStatus(), CRecording::kLcdOff);
    h_.Requests();
    h_.Record(2084);
    EXPECT_EQ(h_.Requests().front(), (Request{312, 3, 0}));
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive);
    EXPECT_EQ(Live()->LcdOffTime(), 0);
    EXPECT_EQ(IsTimerStart(10), 0);
    h_.Record(2085);
    EXPECT_EQ(Live()->LcdOffTime(), 10000);
    EXPECT_EQ(IsTimerStart(10), 1);
    const std::vector<Request> r = h_.Requests();
    EXPECT_EQ(r.back(), (Request{312, Live()->PipType(), 0}));
}

TEST_F(LiveView, AModeChangeDropsInputUntilTheNextEvent) {
    StartRecording(0);
    Live()->OnMenuEvent(104);
    h_.Controller(2053, &info_);
    h_.Touch(30, 30);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive) << "the touch was dropped";
    h_.Record(2014);  // any event clears the flag
    h_.Touch(240, 100);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);
}

TEST_F(LiveView, AWarningBlinksAtOneHertzAndEndsAtItsTwentiethBlink) {
    StartRecording(0);
    h_.Controller(2048, &info_);  // forward collision, switched off: nothing
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);
    Live()->OnMenuEvent(101);  // manual event, the menu hides
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive);
    SetAdasTypeValue(70, 1);
    h_.Controller(2045, &info_);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kWarning);
    EXPECT_EQ(Live()->WarningCount(), 1);
    EXPECT_NE(DrawPx(240, 160), 0u) << "the caution box is drawn at once";
    h_.Picture("liveview-caution");
    h_.Advance(500);
    EXPECT_EQ(DrawPx(240, 160), 0u) << "and cleared on even counts";
    h_.Advance(9000);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive);
    EXPECT_EQ(IsTimerStart(5), 0);
    // A warning that ends by itself with the menu hidden leaves the picture.
    h_.Controller(2046, &info_);
    h_.Controller(2047, &info_);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive);
    h_.Touch(240, 100);
    Live()->OnMenuEvent(104);
    h_.Controller(2045, &info_);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kMainMenu) << "not over a menu";
}

TEST_F(LiveView, CameraErrorsAndFormatDialogues) {
    StartRecording(0);
    h_.Record(2111);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kSystemError);
    h_.Picture("liveview-front-camera-error");
    h_.Touch(10, 10);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);

    h_.Requests();
    Live()->OnMenuEvent(104);
    Live()->OnMenuEvent(203);  // one card: the question for the last card
    EXPECT_EQ(Live()->UiStatus(), CRecording::kFormatConfirm);
    Live()->OnMenuEvent(401);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);
    info_.memoryAssignArg = 2;  // two cards
    h_.Controller(2071, &info_);
    Live()->OnMenuEvent(104);
    Live()->OnMenuEvent(203);
    Live()->OnMenuEvent(407);  // card 1: nothing
    EXPECT_EQ(Live()->FormatCard(), 0);
    Live()->OnMenuEvent(408);
    Live()->OnMenuEvent(400);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kFormatWait);
    EXPECT_EQ(h_.Requests().back(), (Request{206, 2, 0}));
}

TEST_F(LiveView, PictureInPictureCyclesByTheRearCameraCount) {
    struct Case {
        int32_t rear;
        std::vector<int32_t> from, next;
    };
    const Case cases[] = {
        {1, {3, 0, 1, 2, 5, 7, 10, 11, 12}, {0, 1, 2, 3, 6, 4, 9, 12, 13}},
        {2, {3, 7}, {7, 4}},
        {4, {7, 10, 12, 13}, {10, 11, 13, 2}},
    };
    for (const Case& c : cases) {
        info_.rearConnect = 1;
        info_.rearNum = static_cast<uint8_t>(c.rear);
        StartRecording(0);
        for (size_t i = 0; i < c.from.size(); ++i) {
            Live()->ChangePipType(c.from[i]);
            EXPECT_EQ(Live()->ChangePipType(-1), c.next[i]) << c.rear << " from " << c.from[i];
        }
    }
    EXPECT_EQ(GetSettingValue(SETTING_ID_PIP_TYPE), 2);
}

TEST_F(LiveView, ATouchOnAPictureSwapsTheCamerasInsteadOfOpeningTheMenu) {
    SaveSettingValue(SETTING_ID_LCD_OFF_INTERVAL, 3);
    SaveSettingValue(SETTING_ID_PIP_TYPE, 0);
    info_.rearConnect = 1;
    info_.rearNum = 1;
    StartRecording(0);
    Live()->OnMenuEvent(101);  // a manual event; the menu hides
    ASSERT_EQ(Live()->UiStatus(), CRecording::kLive);
    CAMWRITER_PIP_RECT rect[4] = {};
    ASSERT_EQ(GetPipPositionValue(1, &rect[0], &rect[1], 0), 1);
    h_.Requests();
    h_.Advance(30000);
    EXPECT_EQ(IsTimerStart(10), 1);
    h_.Touch(rect[1].startx + rect[1].width, rect[1].starty + rect[1].height);  // its far corner counts
    EXPECT_EQ(Live()->PipType(), 1);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive);
    EXPECT_EQ(h_.Requests(), (std::vector<Request>{{312, 1, 0}}));
    h_.Advance(40000);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive) << "the display-off time began again with the touch";
    h_.Advance(20000);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLcdOff);
    Live()->ChangePipType(2);  // a layout the touch leaves alone
    h_.Touch(240, 100);        // wakes the display with the menu
    h_.Touch(240, 100);        // beside the buttons: the menu hides
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLive);
    h_.Touch(240, 100);        // and on the picture it opens again
    EXPECT_EQ(Live()->PipType(), 2);
    EXPECT_EQ(Live()->UiStatus(), CRecording::kLiveMenu);
}

}  // namespace
