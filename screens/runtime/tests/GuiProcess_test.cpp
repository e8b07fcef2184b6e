// The process shell: options, program directory and log gating in process,
// then the real panelview on a board root: help, start, signals, the screen.
#include "GuiProcess.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

#include "GuiLog.h"
#include "IpcMessage.h"
#include "TestBoard.h"
#include "ipcmessage.h"

namespace {

using namespace std::chrono_literals;

struct OptionCase {
    std::vector<std::string> args;
    int32_t mode;
    const char* model;
};

TEST(GuiOptions, StartModesAndModelName) {
    const std::string longName(40, 'M');
    const OptionCase cases[] = {
        {{}, -1, "TALO_FHD"},
        {{"-s", "NORMAL"}, 5, "TALO_FHD"},
        {{"-s", "DRIVE"}, 5, "TALO_FHD"},
        {{"-s", "PARK", "-s", "BOGUS"}, 6, "TALO_FHD"},
        {{"-s", "BOGUS"}, -1, "TALO_FHD"},
        {{"-sSPEEDCAM", "-x"}, 26, "TALO_FHD"},
        {{"-n", longName}, -1, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"},  // its first 31 characters
    };
    for (const OptionCase& c : cases) {
        std::vector<std::string> store = {"panelview"};
        store.insert(store.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : store) argv.push_back(s.data());
        argv.push_back(nullptr);
        GuiOptions opt;
        testing::internal::CaptureStdout();
        GuiParseOptions(static_cast<int>(store.size()), argv.data(), &opt);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(opt.startMode, c.mode) << store.size();
        EXPECT_STREQ(opt.modelName, c.model);
        EXPECT_FALSE(opt.help);
    }
}

TEST(GuiOptions, ProgramDirectory) {
    char cwd[128];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string up = std::string(cwd).substr(0, std::string(cwd).rfind('/'));
    const std::pair<std::string, std::string> cases[] = {
        {"/mnt/blackbox/bin/panelview", "/mnt/blackbox/bin"},
        {"panelview", "/mnt/blackbox/bin/"},
        {"./panelview", cwd},
        {"./bin/panelview", std::string(cwd) + "/bin"},
        {"../panelview", up.empty() ? "/" : up},
        {"/" + std::string(200, 'd') + "/panelview", "/" + std::string(126, 'd')},  // cut to 128 bytes
    };
    GuiDebugInit();
    for (const auto& [path, want] : cases) {
        testing::internal::CaptureStdout();
        GuiSetCurrPath(path.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(GuiGetCurrPath(), want) << path;
    }
}

TEST(GuiOptions, LogLevelGatesLines) {
    unsetenv("BB_DEBUG_GUI");
    GuiDebugInit();
    testing::internal::CaptureStdout();
    GuiLog(-1, "a%d\n", 1);
    GuiLog(0, "b\n");
    GuiLog(1, "c\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[GUI] a1\n[GUI] b\n");
    setenv("BB_DEBUG_GUI", "2", 1);
    GuiDebugInit();
    testing::internal::CaptureStdout();
    GuiLog(2, "d\n");
    GuiLog(3, "e\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[GUI] d\n");
    unsetenv("BB_DEBUG_GUI");
    GuiDebugInit();
}

// A record waiting on the board root's queue for a receiver type.
bool TakeRecord(int key, long type, IPCMessage* out) {
    const int q = msgget(static_cast<key_t>(key), 0);
    if (q < 0) return false;
    struct {
        long mtype;
        uint8_t text[808];
    } buf;
    if (msgrcv(q, &buf, sizeof buf.text, type, IPC_NOWAIT) < 0) return false;
    out->type = static_cast<int32_t>(buf.mtype);
    memcpy(&out->id, buf.text, sizeof buf.text);
    return true;
}

class Panelview : public ::testing::Test {
protected:
    std::string Program() const { return board_.Path("/mnt/blackbox/bin/panelview"); }
    bbtest::TestBoard board_;
};

TEST_F(Panelview, HelpPrintsTheUsageAndTouchesNothing) {
    bbtest::TestProcess p({Program(), "-h"}, board_.Env());
    EXPECT_EQ(p.Wait(10s), 0);
    const std::string out = p.Output();
    EXPECT_NE(out.find("Usage: ./panelview [OPTION]\n"), std::string::npos);
    EXPECT_NE(out.find("CAPTURE         : capture(bmp image) all popups\n"), std::string::npos);
    EXPECT_NE(out.find(" Version - 0.20\n"), std::string::npos);
    EXPECT_EQ(out.find("Gui start."), std::string::npos);
    EXPECT_LT(msgget(static_cast<key_t>(board_.IpcKey()), 0), 0) << "no queue was opened";
}

TEST_F(Panelview, RunsUntilTerminatedAndShowsItsScreen) {
    bbtest::TestProcess p({Program(), "-s", "NORMAL"}, board_.Env());
    ASSERT_TRUE(p.WaitOutput("[GUI] run IPC Gui Thread : 5\n", 10s)) << p.Output();
    // The two threads print their start lines in either order.
    ASSERT_TRUE(p.WaitOutput("[GUI] run Gui Ui Thread\n", 10s)) << p.Output();
    const std::string out = p.Output();
    for (const char* line :
         {"Start Mode - NORMAL(5)\n", "Gui start. type:5\n", "[GUI] SDL_Init() OK\n", "[GUI] IMG_Init() OK\n",
          "[GUI] Surface Info. w = 480, h = 320, pixel = 32\n", "[GUI] run Gui Ui Thread\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(out.find("TTF_OpenFont"), std::string::npos) << "the board root's fonts open";

    // A timer expiry reaches the live view the start mode entered.
    IPCMessage rec{};
    rec.type = IPC_MSG_TYPE_PANELVIEW;
    rec.id = IPC_MSG_ID_PANELVIEW_TIMER;
    rec.size = 4;
    rec.data[0] = 8;  // a timer the live view does not use
    const int q = msgget(static_cast<key_t>(board_.IpcKey()), 0);
    ASSERT_GE(q, 0);
    struct {
        long mtype;
        uint8_t text[808];
    } buf;
    buf.mtype = rec.type;
    memcpy(buf.text, &rec.id, sizeof buf.text);
    ASSERT_EQ(msgsnd(q, &buf, sizeof buf.text, IPC_NOWAIT), 0);
    EXPECT_TRUE(p.WaitOutput("[Recording App] TIMER event : Not used TIMER event - 8\n", 10s)) << p.Output();

    // The screen as boardctl dumps it, read by ImageMagick.
    const std::string png = board_.Root() + "/screen.png";
    std::string id;
    ASSERT_EQ(bbtest::RunCapture(bbtest::ProgramDir() + "/boardctl -r " + board_.Root() + " screen " + png, &id), 0);
    ASSERT_EQ(bbtest::RunCapture("identify " + png, &id), 0);
    EXPECT_NE(id.find("PNG 480x320"), std::string::npos) << id;

    p.Signal(SIGINT);
    ASSERT_TRUE(p.WaitOutput("Panelview SIGINT..\n", 10s));
    EXPECT_TRUE(p.Running()) << "an interrupt is only logged";
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(10s), 1);
    const std::string end = p.Output();
    EXPECT_NE(end.find("Panelview Aborted by signal Terminated (15)..\nPanelview SIGTERM..\n"), std::string::npos);
    EXPECT_NE(end.find("----------------------------------------\n         gui stoppped in handler        \n"
                       "----------------------------------------\n"),
              std::string::npos);
    EXPECT_NE(end.find("[GUI] IPC Gui Destroy\n"), std::string::npos) << "threads joined before the end";
    // The live view asked the controller for the display as it started.
    ASSERT_TRUE(TakeRecord(board_.IpcKey(), IPC_MSG_TYPE_MAINCTL, &rec));
    EXPECT_EQ(rec.id, 1011);
}

TEST_F(Panelview, AFaultReportsTheSignalToTheController) {
    bbtest::TestProcess p({Program()}, board_.Env());
    ASSERT_TRUE(p.WaitOutput("[GUI] run IPC Gui Thread : -1\n", 10s)) << p.Output();
    p.Signal(SIGSEGV);
    EXPECT_EQ(p.Wait(10s), 1);
    const std::string out = p.Output();
    const size_t fault = out.find("Panelview Aborted by signal Segmentation fault (11)..\nPanelview SIGSEGV..\n");
    const size_t sent = out.find("gui process send IPC_MSG_ID_MAINCTL_GUI_SIG_ERROR msg in handler\n");
    ASSERT_NE(fault, std::string::npos) << out;
    ASSERT_NE(sent, std::string::npos) << out;
    EXPECT_LT(fault, sent) << "the call stack comes between";
    EXPECT_NE(out.find("gui stoppped in handler", sent), std::string::npos);
    IPCMessage rec{};
    ASSERT_TRUE(TakeRecord(board_.IpcKey(), IPC_MSG_TYPE_MAINCTL, &rec));
    EXPECT_EQ(rec.id, IPC_MSG_ID_MAINCTL_GUI_SIG_ERROR);
    EXPECT_EQ(rec.size, 4);
    int32_t sig;
    memcpy(&sig, rec.data, 4);
    EXPECT_EQ(sig, SIGSEGV);
}

TEST_F(Panelview, MissingFontsAndImagesAreLoggedNotFatal) {
    ASSERT_EQ(unlink(board_.Path("/mnt/blackbox/res/ardeno_wifi_no_lcd/font/font.ttf").c_str()), 0);
    ASSERT_EQ(unlink(board_.Path("/dev/fb0").c_str()), 0);
    bbtest::TestProcess p({Program(), "-s", "FBTEST"}, board_.Env());
    ASSERT_TRUE(p.WaitOutput("[GUI] run IPC Gui Thread : 24\n", 10s)) << p.Output();
    EXPECT_NE(p.Output().find("[GUI] TTF_OpenFont(/mnt/blackbox/res/ardeno_wifi_no_lcd/font/font.ttf, 14) Error"),
              std::string::npos);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(10s), 1);
}

// Drive recordings on the board root's card, a minute apart, as the
// recorder names them.
void Recordings(bbtest::TestBoard& board, int n) {
    ASSERT_EQ(mkdir(board.Path("/mnt/mmc/INF").c_str(), 0755), 0);
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/mnt/mmc/INF/20260101_12%02d00_INF_1.avi", i);
        board.Write(name, std::string(64, 'x'));
    }
}

// The text of the first line that holds what, once its line has ended.
std::string LineWith(bbtest::TestProcess& p, const std::string& what) {
    std::string line;
    bbtest::WaitFor(
        [&] {
            const std::string out = p.Output();
            const size_t at = out.find(what);
            const size_t end = at == std::string::npos ? at : out.find('\n', at);
            if (end == std::string::npos) return false;
            const size_t start = out.rfind('\n', at);
            line = out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
            return true;
        },
        10s);
    return line;
}

// The request thread clears the play-list block as it starts; the start mode
// fills it only after that, so the list the PLAY start shows is never wiped.
// The two threads' start is raced afresh by each run.
TEST_F(Panelview, APlayStartListsEveryRecordingEveryTime) {
    Recordings(board_, 24);
    ASSERT_GT(IPCMessageInit(0, "Mainctl"), 0);
    for (int run = 0; run < 25; ++run) {
        SCOPED_TRACE(run);
        bbtest::TestProcess p({Program(), "-s", "PLAY"}, board_.Env());
        EXPECT_EQ(LineWith(p, "CPlayList - PlayListOn - "),
                  "[PlaylistApp] CPlayList - PlayListOn - fileListType:0, totalNum:24, currNum:21, listSelectIndex:3")
            << p.Output();
        // Both threads run: the first-page button pages through the block,
        // which a late clear would have emptied.
        ASSERT_TRUE(p.WaitOutput("[GUI] run Gui Ui Thread\n", 10s)) << p.Output();
        IPCMessage tap{};
        tap.type = IPC_MSG_TYPE_PANELVIEW;
        tap.id = IPC_MSG_ID_PANELVIEW_TOUCH_INPUT;
        tap.size = 8;
        const int32_t at[2] = {447, 70};
        memcpy(tap.data, at, sizeof at);
        ASSERT_EQ(IPCMessageSend(&tap), 1);
        EXPECT_EQ(LineWith(p, "ListMove ["), "[PlaylistApp] ListMove [1/24] - 0, 4") << p.Output();
        p.Signal(SIGTERM);
        EXPECT_EQ(p.Wait(10s), 1);
        EXPECT_EQ(p.Output().find("index error"), std::string::npos) << p.Output();
        if (HasFailure()) break;
        // What it asked of the others is read, so the queue never fills.
        IPCMessageClear();
    }
    IPCMessageDeinit();
}

// Every start mode on a full card, and those that read the card on an empty
// or missing one: the program comes up, its IPC thread goes on taking
// records after the start mode, and it ends on a terminate, reading past no
// list.
TEST(PanelviewStartModes, EveryStartModeOnAFullEmptyOrMissingCard) {
    const char* const modes[] = {"POWERON", "INITPOWERON", "POWEROFF", "RESET",   "CALIBRATION",  "DRIVE",
                                 "NORMAL",  "PARK",        "PLAY",     "SETTING", "NOSD",         "NOTSUPPORTSD",
                                 "SDERROR", "SDFORMAT",    "SDREVERSE", "SDSELECT", "UPGRADE",    "UPGRADE_MODE",
                                 "EVENT",   "SLEEP",       "POPUP",    "CAPTURE", "IMAGE",        "IMG",
                                 "KS",      "FBTEST",      "ONGPS",    "SPEEDCAM"};
    // The play list, the integrity check, the image viewer, the screenshot
    // tour (which writes to it), the settings' information and the live
    // view's status read it.
    const char* const readers[] = {"PLAY", "KS", "IMAGE", "CAPTURE", "SETTING", "DRIVE", "PARK"};
    // One board root (and so one queue key) whose card goes from full to
    // empty to missing.
    bbtest::TestBoard board;
    const std::string boardctl = bbtest::ProgramDir() + "/boardctl -r '" + board.Root() + "' ";
    ASSERT_GT(IPCMessageInit(0, "Mainctl"), 0);
    for (const char* card : {"full", "empty", "missing"}) {
        SCOPED_TRACE(card);
        std::string out;
        if (std::string(card) == "full") {
            Recordings(board, 24);
            board.Write("/mnt/mmc/EVENT/20260101_130000_EVT_1.avi", std::string(64, 'x'));
            board.Write("/mnt/mmc/JPEG/20260101_130000_JPG_F.jpg", std::string(64, 'x'));
            board.Write("/mnt/userdata/logfile.txt", "/mnt/mmc/INF/20260101_120000_INF_1.avi\n/mnt/mmc/INF/gone.avi");
            ASSERT_EQ(bbtest::RunCapture(boardctl + "volume mmcblk0p1 bfree=0 2>&1", &out), 0) << out;
        } else if (std::string(card) == "empty") {
            ASSERT_EQ(bbtest::RunCapture("rm -rf '" + board.Path("/mnt/mmc") + "'/*", &out), 0) << out;
            ASSERT_EQ(bbtest::RunCapture(boardctl + "volume mmcblk0p1 bfree=auto 2>&1", &out), 0) << out;
        } else {
            ASSERT_EQ(bbtest::RunCapture(boardctl + "card remove 2>&1", &out), 0) << out;
            ASSERT_EQ(bbtest::RunCapture("rm -rf '" + board.Path("/mnt/mmc") + "'", &out), 0) << out;
        }
        const bool full = std::string(card) == "full";
        for (const char* mode : full ? std::vector<const char*>(std::begin(modes), std::end(modes))
                                     : std::vector<const char*>(std::begin(readers), std::end(readers))) {
            SCOPED_TRACE(mode);
            bbtest::TestProcess p({board.Path("/mnt/blackbox/bin/panelview"), "-s", mode},
                                  board.Env({{"BB_SIM_SPEED", "50"}}));
            ASSERT_TRUE(p.WaitOutput("[GUI] run IPC Gui Thread : ", 10s)) << p.Output();
            // A timer no screen uses: taken by the active screen, or dropped
            // when the mode left none active, once the start mode is done.
            IPCMessage timer{};
            timer.type = IPC_MSG_TYPE_PANELVIEW;
            timer.id = IPC_MSG_ID_PANELVIEW_TIMER;
            timer.size = 4;
            timer.data[0] = 8;
            ASSERT_EQ(IPCMessageSend(&timer), 1);
            EXPECT_TRUE(bbtest::WaitFor(
                [&] {
                    const std::string o = p.Output();
                    return o.find("TIMER event : Not used TIMER event - 8") != std::string::npos ||
                           o.find("App ID is None. Skip msg - 2019") != std::string::npos ||
                           o.find("onTimerEvent. Already exit. Skip") != std::string::npos;
                },
                30s))
                << p.Output();
            p.Signal(SIGTERM);
            EXPECT_EQ(p.Wait(10s), 1) << p.Output();
            EXPECT_EQ(p.Output().find("index error"), std::string::npos) << p.Output();
            IPCMessageClear();
            if (HasFailure()) break;
        }
        if (HasFailure()) break;
    }
    IPCMessageDeinit();
}

}  // namespace
