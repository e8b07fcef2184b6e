// The touch calibration: five points read from real tslib over the board's
// pseudo-terminal, the checks that refuse implausible readings, the file
// tslib's linear module then applies, and the return to the caller.
#include "CCalibration.h"
#include "CListSetting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BoardScreen.h"
#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiIpcThread.h"
#include "GuiResource.h"
#include "GuiTestSurface.h"
#include "GuiTouchDevice.h"
#include "IpcMessage.h"
#include "SystemMessage.h"
#include "TestBoard.h"
#include "TouchFeeder.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace {

using namespace std::chrono_literals;

// Raw readings of a panel point (px, py in the 320 x 480 panel frame): an
// affine map well inside every check.
int RawX(int px) { return 2048 + 10 * (px - 160); }
int RawY(int py) { return 2048 + 5 * (py - 240); }

// Panel points of the five steps, in the order the crosses are shown.
const int kPanel[5][2] = {{270, 50}, {270, 430}, {50, 430}, {50, 50}, {160, 240}};

class Calibration : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::SdlScreen();
        GuiSetBlitSurface(guitest::SdlScreen());
        surface_ = guitest::Argb(480, 320);
        SDL_SetAlpha(surface_, 0, 255);
        GuiSetColorKey(surface_, GuiGetIndexColor(surface_, GUI_COLOR_KEY_INDEX));
        ASSERT_GT(IPCMessageInit(0, "Panelview"), 0);
        SystemMessageInit(GUI_MSG_KEY, "Panelview");
        GuiAppCreate();
        board_.Write("/etc/ts.conf", guitest::kTouchRawConf);
        setenv("TSLIB_CONFFILE", board_.Path("/etc/ts.conf").c_str(), 1);
        setenv("TSLIB_TSDEVICE", "/dev/ttyTS0", 1);
        unsetenv("TSLIB_CALIBFILE");
        GuiFontOpen(fonts_);
        screen_ = new CCalibration(2, "Calibration App", "BB_DEBUG_CALIBRATION", surface_, fonts_, 320, 480, 480,
                                   320);
        delete GuiAppSetScreen(2, screen_);
    }
    void TearDown() override {
        GuiAppDestroy();
        GuiFontClose(fonts_);
        SDL_FreeSurface(surface_);
        SystemMessageRemove();
        IPCMessageDeinit();
    }
    bool WaitPoint(int step, int retries = 0) {
        return bbtest::WaitFor(
            [&] {
                return screen_->Retries() == retries && screen_->PointIndex() == step && screen_->SamplingState() == 1;
            },
            10s, 1ms);
    }
    // Touches the five crosses in turn with the given raw readings.
    void TouchAll(const std::vector<std::pair<int, int>>& raw, int retries = 0) {
        for (int step = 0; step < 5; ++step) {
            ASSERT_TRUE(WaitPoint(step, retries)) << "step " << step;
            // Two crosses done, the third shown: from the frame buffer, as
            // the worker still owns the drawing surface.
            std::string why;
            if (step == 2 && picture_ != nullptr) {
                EXPECT_TRUE(BoardScreenDump(board_.Root(), guitest::PictureDir() + "/" + picture_ + ".png", &why))
                    << why;
            }
            ASSERT_TRUE(feeder_.Tap(raw[step].first, raw[step].second, 5, raw[step].first, raw[step].second));
        }
    }
    static std::vector<std::pair<int, int>> Good() {
        std::vector<std::pair<int, int>> raw;
        for (const auto& p : kPanel) raw.emplace_back(RawX(p[0]), RawY(p[1]));
        return raw;
    }
    // Plays the screens' thread: takes the worker's end record and handles it.
    bool PumpEnd() {
        IPCMessage m{};
        if (!bbtest::WaitFor([&] { return IPCMessageReceive(&m, IPC_MSG_TYPE_PANELVIEW, 0) == 1; }, 10s)) return false;
        GuiIpcDispatch(m);
        return true;
    }
    int Request() {
        SystemMessage req{};
        return SystemMessageReceive(&req, GUI_MSG_TYPE_UI, 0) == 1 ? req.id : -1;
    }

    bbtest::TestBoard board_;
    SDL_Surface* surface_ = nullptr;
    CCalibration* screen_ = nullptr;
    TTF_Font* fonts_[GUI_FONT_SLOTS] = {};
    guitest::TouchFeeder feeder_;
    const char* picture_ = nullptr;
};

TEST_F(Calibration, FivePointsGiveAPointercalThatTslibAppliesToThePanel) {
    picture_ = "calibration";
    GuiAppGotoCalibrationFirst();
    EXPECT_EQ(screen_->FirstCalibration(), 1);
    ASSERT_TRUE(feeder_.Attach("/dev/ttyTS0"));
    TouchAll(Good());
    ASSERT_TRUE(PumpEnd());
    EXPECT_EQ(GuiAppGetActiveId(), 0);
    EXPECT_EQ(Request(), 420);
    const std::string text = board_.Read("/mnt/userdata/pointercal");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '0') << "one line without line end: " << text;
    EXPECT_EQ(text.substr(text.size() - 8), " 320 480");
    EXPECT_EQ(guitest::Px(surface_, 240, 160), GuiGetIndexColor(surface_, 1)) << "black once done";
    // The worker ended by itself: entering again joins it first.
    testing::internal::CaptureStdout();
    GuiAppGotoCalibrationFirst();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("pthread_join call, because previous calibration thread"),
              std::string::npos);
    EXPECT_TRUE(WaitPoint(0));
    GuiAppChange(1);
    EXPECT_EQ(screen_->Running(), 0);

    // tslib's own linear module on the written file maps raw corners to the
    // panel's corners.
    board_.Write("/etc/ts-linear.conf", guitest::kTouchLinearConf);
    setenv("TSLIB_CONFFILE", board_.Path("/etc/ts-linear.conf").c_str(), 1);
    setenv("TSLIB_CALIBFILE", board_.Path("/mnt/userdata/pointercal").c_str(), 1);
    struct tsdev* ts = GuiTouchOpen("/dev/ttyTS1", 0);
    ASSERT_NE(ts, nullptr);
    ASSERT_EQ(ts_config(ts), 0);
    guitest::TouchFeeder check;
    ASSERT_TRUE(check.Attach("/dev/ttyTS1"));
    const int probes[][2] = {{50, 50}, {270, 50}, {270, 430}, {50, 430}, {160, 240}, {100, 300}};
    for (const auto& p : probes) {
        ASSERT_TRUE(check.Put(true, RawX(p[0]), RawY(p[1])));
        ts_sample s{};
        ASSERT_EQ(ts_read(ts, &s, 1), 1);
        EXPECT_NEAR(s.x, p[0], 2) << p[0] << "," << p[1];
        EXPECT_NEAR(s.y, p[1], 2) << p[0] << "," << p[1];
    }
    ts_close(ts);
}

TEST_F(Calibration, TheCalibrationFileVariableNamesWhereItIsWritten) {
    board_.Write("/mnt/userdata/pointercal", "1 0 0 0 1 0 1 320 480");
    const std::string before = board_.Read("/mnt/userdata/pointercal");
    setenv("TSLIB_CALIBFILE", "/mnt/userdata/other", 1);
    GuiAppGotoCalibrationFromFactory();
    EXPECT_EQ(screen_->FirstCalibration(), 0);
    ASSERT_TRUE(feeder_.Attach("/dev/ttyTS0"));
    TouchAll(Good());
    ASSERT_TRUE(PumpEnd());
    EXPECT_FALSE(board_.Read("/mnt/userdata/other").empty());
    EXPECT_EQ(board_.Read("/mnt/userdata/pointercal"), before);
    EXPECT_EQ(GuiAppGetActiveId(), 7) << "back to the factory check";
}

// Readings that fail a check: all five points are asked again and the old
// file stays as it was.
struct Refused {
    const char* name;
    int slot;  // step whose reading is changed
    int dx, dy;
    bool allAtOnePoint;
    std::vector<std::pair<int, int>> raw = {};  // all five readings, when given
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class RefusedReadings : public Calibration, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedReadings, AskForAllFivePointsAgainAndKeepTheOldFile) {
    board_.Write("/mnt/userdata/pointercal", "old");
    const std::string old = board_.Read("/mnt/userdata/pointercal");
    std::vector<std::pair<int, int>> raw = Good();
    if (!GetParam().raw.empty()) {
        raw = GetParam().raw;
    } else if (GetParam().allAtOnePoint) {
        for (auto& r : raw) r = {2048, 2048};
    } else {
        raw[GetParam().slot].first += GetParam().dx;
        raw[GetParam().slot].second += GetParam().dy;
    }
    GuiAppGotoCalibration();
    ASSERT_TRUE(feeder_.Attach("/dev/ttyTS0"));
    TouchAll(raw);
    ASSERT_TRUE(WaitPoint(0, 1)) << "the first cross again";
    EXPECT_EQ(board_.Read("/mnt/userdata/pointercal"), old);
    // Leaving while it waits for a touch ends the worker: nothing written,
    // no return switch.
    GuiAppChange(1);
    EXPECT_EQ(screen_->Running(), 0);
    IPCMessage m{};
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_PANELVIEW, 0), 0);
    EXPECT_EQ(Request(), -1);
    EXPECT_EQ(board_.Read("/mnt/userdata/pointercal"), old);
}

INSTANTIATE_TEST_SUITE_P(Checks, RefusedReadings,
                         ::testing::Values(
                             // step 3 is slot 0: its x 300 off gives a left gap of 300, a right gap of 0
                             Refused{"x_diff", 3, 300, 0, false}, Refused{"y_diff", 2, 0, 300, false},
                             Refused{"centre", 4, 252, 0, false}, Refused{"one_point", 0, 0, 0, true},
                             // consistent corners and centre, but beyond the 12-bit scale
                             Refused{"out_of_range", 0, 0, 0, false,
                                     {{4200, 1098}, {4200, 2998}, {1, 2998}, {1, 1098}, {2100, 2048}}}),
                         [](const ::testing::TestParamInfo<Refused>& i) { return std::string(i.param.name); });

TEST(CalibrationPoint, TheMiddleOfTheSortedSamples) {
    struct Case {
        std::vector<std::pair<int, int>> xy;
        int x, y;
    };
    const std::vector<Case> cases = {
        {{{7, 9}}, 7, 9},
        {{{10, 1}, {30, 3}}, 30, 2},                  // two: the upper x, the mean y
        {{{10, 5}, {50, 1}, {30, 3}}, 30, 2},         // three: the middle x, a mean y
        {{{10, 4}, {40, 1}, {20, 3}, {30, 2}}, 25, 2},  // four: means of the middle two
    };
    for (const Case& c : cases) {
        std::vector<ts_sample> s;
        for (auto [x, y] : c.xy) s.push_back(ts_sample{x, y, 1, {}});
        int x = 0, y = 0;
        CalibrationPoint(s.data(), static_cast<int>(s.size()), &x, &y);
        EXPECT_EQ(x, c.x) << c.xy.size();
        EXPECT_EQ(y, c.y) << c.xy.size();
    }
}

TEST_F(Calibration, SampleCountsOfQuickTapsAndLongPresses) {
    GuiAppGotoCalibrationFirst();
    ASSERT_TRUE(feeder_.Attach("/dev/ttyTS0"));
    testing::internal::CaptureStdout();
    const std::vector<std::pair<int, int>> raw = Good();
    const int counts[5] = {1, 3, 5, 200, 2};
    for (int step = 0; step < 5; ++step) {
        ASSERT_TRUE(WaitPoint(step));
        // A release at 0, 0 (a quick tap) is not counted; others are.
        const bool zero = step == 0;
        ASSERT_TRUE(feeder_.Tap(raw[step].first, raw[step].second, counts[step], zero ? 0 : raw[step].first,
                                zero ? 0 : raw[step].second));
    }
    ASSERT_TRUE(PumpEnd());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[1/0]Took 1 samples."), std::string::npos) << out;
    EXPECT_NE(out.find("[2/1]Took 4 samples."), std::string::npos);
    EXPECT_NE(out.find("[0/3]Took 127 samples."), std::string::npos) << "a long press keeps 127";
    EXPECT_NE(out.find("[4/4]Took 3 samples."), std::string::npos);
}

}  // namespace

namespace {

// Where a finished calibration goes: by the return the registry set.
struct Route {
    const char* name;
    int returnApp;
    int active;
    int request;
};
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

class Returns : public Calibration, public ::testing::WithParamInterface<Route> {};

TEST_P(Returns, AFinishedCalibrationGoesBackToItsCaller) {
    if (GetParam().returnApp == 0) {
        // Entered as the CALIBRATION start mode enters it: no route set a
        // return, so it is the 0 of a new registry.
        GuiAppChange(2);
    } else {
        GuiAppGotoCalibration();
        screen_->SetReturnApp(GetParam().returnApp);
    }
    ASSERT_TRUE(feeder_.Attach("/dev/ttyTS0"));
    testing::internal::CaptureStdout();
    TouchAll(Good());
    ASSERT_TRUE(PumpEnd());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(GuiAppGetActiveId(), GetParam().active);
    EXPECT_EQ(Request(), GetParam().request);
    EXPECT_EQ(out.find("What???") != std::string::npos, GetParam().returnApp == 0) << out;
    if (GetParam().returnApp == 0) {
        // Nowhere to go: the display stays black.
        for (auto [x, y] : {std::pair<int, int>{0, 0}, {240, 160}, {479, 319}, {50, 50}})
            EXPECT_EQ(guitest::Px(surface_, x, y), GuiGetIndexColor(surface_, 1)) << x << "," << y;
    }
    if (GetParam().returnApp == 1) {
        EXPECT_NE(guitest::Px(surface_, 240, 160), GuiGetIndexColor(surface_, 1)) << "the record-begins notice";
        guitest::SavePng(surface_, guitest::PictureDir() + "/calibration_record_begins.png");
    }
}

TEST_F(Calibration, BackOnTheSettingsScreenItOpensTheCalibrationItemsPage) {
    auto* setting = new CListSetting(6, "ListSetting App", "BB_DEBUG_LISTSETTING", surface_, fonts_);
    delete GuiAppSetScreen(6, setting);
    GuiAppGotoCalibration();
    screen_->SetReturnApp(6);
    ASSERT_TRUE(feeder_.Attach("/dev/ttyTS0"));
    TouchAll(Good());
    ASSERT_TRUE(PumpEnd());
    EXPECT_EQ(GuiAppGetActiveId(), 6);
    ASSERT_NE(setting->GetListInfo(), nullptr);
    EXPECT_EQ(setting->GetListInfo()->mainIndex, 3);
}

INSTANTIATE_TEST_SUITE_P(Callers, Returns,
                         ::testing::Values(Route{"live_view", 1, 2, 251}, Route{"settings", 6, 6, -1},
                                           Route{"start_mode", 0, 2, -1}),
                         [](const ::testing::TestParamInfo<Route>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A fresh board root has no pointercal: boardctl touches the panel through
// its nominal mapping, and five taps on the crosses calibrate it. Entered by
// the start mode, the calibration has nowhere to go back to: the display
// stays black and nothing is asked of the controller.
TEST(CalibrationProgram, AFreshBoardIsCalibratedByFiveTouchesFromTheStartMode) {
    bbtest::TestBoard board;
    unsetenv("TSLIB_CONFFILE");
    unsetenv("TSLIB_CALIBFILE");
    ASSERT_NE(access(board.Path("/mnt/userdata/pointercal").c_str(), F_OK), 0) << "a fresh board";
    ASSERT_GT(IPCMessageInit(0, "Mainctl"), 0);
    bbtest::TestProcess p({bbtest::ProgramDir() + "/panelview", "-s", "CALIBRATION"},
                          board.Env({{"BB_DEBUG_CALIBRATION", "3"}, {"BB_DEBUG_TOUCH", "2"}}));
    const std::string boardctl = bbtest::ProgramDir() + "/boardctl -r '" + board.Root() + "' ";
    const int cross[5][2] = {{50, 50}, {430, 50}, {430, 270}, {50, 270}, {240, 160}};
    for (size_t step = 0; step < 5; ++step) {
        // Each cross is shown (look 0) before its point is read.
        ASSERT_TRUE(bbtest::WaitFor([&] { return Count(p.Output(), "type - 0\n") > step; }, 10s)) << p.Output();
        std::string out;
        ASSERT_EQ(bbtest::RunCapture(boardctl + "touch " + std::to_string(cross[step][0]) + " " +
                                         std::to_string(cross[step][1]) + " 2>&1",
                                     &out),
                  0)
            << out;
    }
    ASSERT_TRUE(p.WaitOutput("Touch Calibration is finished. but there is no return app. What???", 10s))
        << p.Output();
    EXPECT_NE(p.Output().find("ts_calibrate: valid check ok."), std::string::npos);
    EXPECT_NE(board.Read("/mnt/userdata/pointercal").find(" 320 480"), std::string::npos);
    // The reader is back on the panel with the new calibration: a touch
    // lands where boardctl aimed it, on a black display that stays black.
    std::string out;
    ASSERT_TRUE(bbtest::WaitFor([&] { return bbtest::RunCapture(boardctl + "touch 300 100 2>&1", &out) == 0; }, 10s))
        << out;
    ASSERT_TRUE(p.WaitOutput("IPC_MSG_ID_PANELVIEW_MOUSE_UP x:300, y:100", 10s)) << p.Output();
    EXPECT_EQ(board.Read("/dev/fb0").substr((160 * 480 + 240) * 4, 3), std::string(3, '\0'));
    EXPECT_EQ(bbtest::RunCapture(boardctl + "screen '" + guitest::PictureDir() + "/calibration_program.png'", &out),
              0)
        << out;
    IPCMessage m{};
    while (IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 0) == 1) {
        EXPECT_NE(m.id, IPC_MSG_ID_MAINCTL_RECORD_START) << "no record start";
        EXPECT_NE(m.id, IPC_MSG_ID_MAINCTL_CALIBRATION_DONE);
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(10s), 1);
    IPCMessageDeinit();
}

}  // namespace
