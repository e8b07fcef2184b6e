// Touches on a running panelview through `boardctl touch`: the display point
// goes back through the board root's pointercal into raw panel packets, the
// touch reader turns them into touch records, and the screen reacts. The
// reader lets go of the panel while the calibration reads it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestSurface.h"
#include "IpcMessage.h"
#include "TestBoard.h"
#include "TouchFeeder.h"

namespace {

using namespace std::chrono_literals;

// A pointercal as a calibration writes it, with the panel's axes crossed:
// calibrated x = raw y / 8 - 16, calibrated y = raw x / 6 - 20.
constexpr char kCrossed[] = "0 8192 -1048576 10923 0 -1310720 65536 320 480";

bool ControllerGot(int key, int32_t id) {
    struct {
        long mtype;
        int32_t id, size;
        uint8_t data[800];
    } r{};
    const int q = msgget(static_cast<key_t>(key), 0);
    while (q >= 0 && msgrcv(q, &r, sizeof r - sizeof r.mtype, IPC_MSG_TYPE_MAINCTL, IPC_NOWAIT) > 0)
        if (r.id == id) return true;
    return false;
}

class TouchProcess : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TSLIB_TSDEVICE");
        unsetenv("TSLIB_CALIBFILE");
        unsetenv("TSLIB_CONFFILE");
    }
    void Start(const char* mode, const std::map<std::string, std::string>& env = {}) {
        std::map<std::string, std::string> all = env;
        all.insert({{"BB_DEBUG_GUI", "0"}, {"BB_DEBUG_TOUCH", "1"}});
        p_ = std::make_unique<bbtest::TestProcess>(
            std::vector<std::string>{bbtest::ProgramDir() + "/panelview", "-s", mode}, board_.Env(all));
        ASSERT_TRUE(p_->WaitOutput("run IPC Gui Thread", 10s)) << p_->Output();
    }
    int Boardctl(const std::string& args, std::string* out, const std::string& env = "") {
        return bbtest::RunCapture(env + " " + bbtest::ProgramDir() + "/boardctl -r '" + board_.Root() + "' " + args +
                                      " 2>&1",
                                  out);
    }
    // B, G, R of a pixel of the visible frame-buffer page.
    std::string Pixel(int x, int y) const { return board_.Read("/dev/fb0").substr((y * 480 + x) * 4, 3); }
    void Stop() {
        p_->Signal(SIGTERM);
        EXPECT_EQ(p_->Wait(10s), 1) << p_->Output();
    }
    bbtest::TestBoard board_;
    std::unique_ptr<bbtest::TestProcess> p_;
};

TEST_F(TouchProcess, ATouchOnTheSettingsScreenOpensItsPage) {
    board_.Write("/mnt/userdata/pointercal", kCrossed);
    Start("SETTING");
    ASSERT_TRUE(p_->WaitOutput("[CWindowBase] Setting Main", 10s)) << p_->Output();
    ASSERT_TRUE(p_->WaitOutput("(Touch) thread enable", 10s)) << p_->Output();

    // Bad calls write nothing to the panel.
    board_.Write("/mnt/userdata/flat", "65536 65536 0 65536 65536 0 65536 320 480");
    board_.Write("/mnt/userdata/short", "65536 0 0");
    board_.Write("/mnt/userdata/empty", "");
    board_.Write("/mnt/userdata/garbage", "pointer cal \x01\x02 65536");
    struct Bad {
        const char* args;
        int code;
        const char* says;
        const char* env;
    };
    const Bad bad[] = {
        {"touch 70", 2, "wrong number of arguments", ""},
        {"touch 70 160 hold", 2, "usage: boardctl touch X Y [hold MS]", ""},
        {"touch 480 160", 2, "is not a point of the 480x320 display", ""},
        {"touch 70 -1", 2, "is not a point of the 480x320 display", ""},
        {"touch 7x 160", 2, "is not a point", ""},
        {"touch 70 160 hold 0", 2, "MS from 1", ""},
        {"touch 70 160 press 50", 2, "usage", ""},
        {"touch 70 160", 1, "no usable touch calibration", "TSLIB_CALIBFILE=/mnt/userdata/short"},
        {"touch 70 160", 1, "no usable touch calibration", "TSLIB_CALIBFILE=/mnt/userdata/empty"},
        {"touch 70 160", 1, "no usable touch calibration", "TSLIB_CALIBFILE=/mnt/userdata/garbage"},
        {"touch 70 160", 1, "no usable touch calibration", "TSLIB_CALIBFILE=/mnt/userdata"},
        {"touch 70 160", 1, "maps no panel sample to 70 160", "TSLIB_CALIBFILE=/mnt/userdata/flat"},
    };
    for (const Bad& b : bad) {
        std::string out;
        EXPECT_EQ(Boardctl(b.args, &out, b.env), b.code) << b.env << " " << b.args << ": " << out;
        EXPECT_NE(out.find(b.says), std::string::npos) << b.env << " " << b.args << ": " << out;
    }
    EXPECT_EQ(p_->Output().find("Touch Down"), std::string::npos) << p_->Output();

    const std::string mainPixel = Pixel(440, 200);  // Live, on the main page
    std::string out;
    // Display; a point off both diagonals, so a crossed or mirrored turn
    // would show in the coordinates.
    ASSERT_EQ(Boardctl("touch 100 40", &out), 0) << out;
    ASSERT_TRUE(p_->WaitOutput("IPC_MSG_ID_PANELVIEW_MOUSE_UP x:100, y:40", 10s)) << p_->Output();
    EXPECT_NE(p_->Output().find("IPC_MSG_ID_PANELVIEW_MOUSE_DOWN x:100, y:40, interval:0"), std::string::npos);
    ASSERT_TRUE(p_->WaitOutput("[CWindowBase] ListSetting List Value", 10s)) << p_->Output();
    EXPECT_TRUE(bbtest::WaitFor([&] { return Pixel(440, 200) != mainPixel; }, 10s)) << "the page was not drawn";
    // A release tells the controller that the menu is in use.
    EXPECT_TRUE(bbtest::WaitFor([&] { return ControllerGot(board_.IpcKey(), IPC_MSG_ID_MAINCTL_ENTER_MENU_UPDATE); },
                                10s));
    ASSERT_EQ(Boardctl("screen '" + guitest::PictureDir() + "/touch-process-display.png'", &out), 0) << out;
    Stop();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A tap during the 5 s after a release is dropped, sample by sample; the
// wait runs on the board's clock: at a board speed of 0.5 it lasts 10 s, so
// the next tap falls in it on a slow host (a slower clock would read two
// samples a few ms apart as the same moment, which ends the wait), and at
// 100000 it is over before the next tap comes.
TEST_F(TouchProcess, ATapDuringTheWaitAfterAReleaseIsDroppedOnTheBoardsClock) {
    board_.Write("/mnt/userdata/pointercal", kCrossed);
    struct Case {
        const char* speed;
        size_t downs;
    };
    for (const Case& c : {Case{"0.5", 1}, Case{"100000", 2}}) {
        SCOPED_TRACE(c.speed);
        Start("SETTING", {{"BB_DEBUG_TOUCH", "3"}, {"BB_SIM_SPEED", c.speed}});
        ASSERT_TRUE(p_->WaitOutput("(Touch) thread enable", 10s)) << p_->Output();
        std::string out;
        ASSERT_EQ(Boardctl("touch 100 40", &out), 0) << out;
        ASSERT_TRUE(p_->WaitOutput("IPC_MSG_ID_PANELVIEW_MOUSE_UP x:100, y:40", 10s)) << p_->Output();
        ASSERT_EQ(Boardctl("touch 200 150", &out), 0) << out;
        if (c.downs == 1) {
            // Every sample of the second tap, its release included, is dropped.
            ASSERT_TRUE(bbtest::WaitFor([&] { return Count(p_->Output(), "Touch Wait!!! : ") >= 2; }, 10s))
                << p_->Output();
            ASSERT_TRUE(p_->WaitOutput(" 0 (waitTimeout:", 10s)) << p_->Output();
        } else {
            ASSERT_TRUE(p_->WaitOutput("IPC_MSG_ID_PANELVIEW_MOUSE_UP x:200, y:150", 10s)) << p_->Output();
            EXPECT_NE(p_->Output().find("Touch Wait Timeout. wait clear."), std::string::npos);
        }
        EXPECT_EQ(Count(p_->Output(), "IPC_MSG_ID_PANELVIEW_MOUSE_DOWN x:"), c.downs) << p_->Output();
        Stop();
        unlink(board_.Path("/run/clock").c_str());
    }
}

TEST_F(TouchProcess, TheReaderLetsGoOfThePanelWhileTheCalibrationReadsIt) {
    // The identity calibration: raw samples are the calibrated ones.
    board_.Write("/mnt/userdata/pointercal", "65536 0 0 0 65536 0 65536 320 480");
    Start("CALIBRATION", {{"BB_DEBUG_CALIBRATION", "3"}, {"BB_DEBUG_TOUCH", "2"}});
    ASSERT_TRUE(p_->WaitOutput("type - 0\n", 10s)) << p_->Output();
    // The port is the calibration's now; the reader has stopped.
    ASSERT_TRUE(p_->WaitOutput("(Touch) thread - destroy", 10s)) << p_->Output();
    guitest::TouchFeeder feeder;
    ASSERT_TRUE(feeder.Attach("/dev/ttyTS0")) << p_->Output();
    // Five points of a plausible panel: raw = 2048 + 10 (panel - centre).
    const int panel[5][2] = {{270, 50}, {270, 430}, {50, 430}, {50, 50}, {160, 240}};
    for (int step = 0; step < 5; ++step) {
        ASSERT_TRUE(bbtest::WaitFor(
            [&] {
                const std::string o = p_->Output();
                size_t n = 0;
                for (size_t at = o.find("type - 0\n"); at != std::string::npos; at = o.find("type - 0\n", at + 1)) ++n;
                return n > static_cast<size_t>(step);
            },
            10s))
            << p_->Output();
        const int x = 2048 + 10 * (panel[step][0] - 160), y = 2048 + 10 * (panel[step][1] - 240);
        ASSERT_TRUE(feeder.Tap(x, y, 4, x, y));
    }
    // The start mode set no return: the calibration ends on a black display.
    ASSERT_TRUE(p_->WaitOutput("but there is no return app. What???", 10s)) << p_->Output();
    // Back on the panel with the calibration just written.
    std::string out;
    ASSERT_TRUE(bbtest::WaitFor([&] { return Boardctl("touch 300 100", &out) == 0; }, 10s)) << out;
    EXPECT_TRUE(p_->WaitOutput("IPC_MSG_ID_PANELVIEW_MOUSE_DOWN x:300, y:100", 10s)) << p_->Output();
    Stop();
}

TEST_F(TouchProcess, WithoutCalibrationOrDeviceThereIsNoTouchAndNoCrash) {
    struct Case {
        const char* name;
        bool calibration;
        std::map<std::string, std::string> env;
        const char* logged;
    };
    const Case cases[] = {
        {"no pointercal", false, {}, "touch reader: no calibration file"},
        {"no device", true, {{"TSLIB_TSDEVICE", "/dev/none/ts"}}, "touch reader: no touch device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.calibration) board_.Write("/mnt/userdata/pointercal", kCrossed);
        Start("SETTING", c.env);
        ASSERT_TRUE(p_->WaitOutput(c.logged, 10s)) << p_->Output();
        // Without a pointercal boardctl would touch the bare panel, but no
        // reader holds the port.
        std::string out;
        EXPECT_EQ(Boardctl("touch 70 160", &out), 1) << out;
        EXPECT_NE(out.find("is panelview running?"), std::string::npos) << out;
        Stop();
    }
    // No panelview at all.
    std::string out;
    EXPECT_EQ(Boardctl("touch 70 160", &out), 1) << out;
    EXPECT_NE(out.find("is not open in a program of this board"), std::string::npos) << out;
}

}  // namespace
