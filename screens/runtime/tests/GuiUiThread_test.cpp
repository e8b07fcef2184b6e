// The screen request thread over a test board's real message queue: each
// request becomes the controller's, the player's or the recorder's record,
// and a play request with no player running starts clipview.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GuiProcess.h"
#include "GuiUiThread.h"
#include "IpcMessage.h"
#include "TestBoard.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "setting.h"
#include "systemmessage.h"

namespace {

using namespace std::chrono_literals;

class GuiUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(IPCMessageInit(0, "Panelview"), 0);
        SystemMessageInit(GUI_MSG_KEY, "Panelview");
    }
    void TearDown() override {
        SystemMessageRemove();
        IPCMessageDeinit();
    }
    // Every record waiting for the controller, the player and the recorder.
    std::vector<IPCMessage> Drain() {
        std::vector<IPCMessage> out;
        for (int type : {1000, 3000, 4000}) {
            IPCMessage m;
            while (IPCMessageReceive(&m, type, 0) > 0) out.push_back(m);
        }
        return out;
    }
    static SystemMessage Request(int id, int p1 = 0, int p2 = 0, void* data = nullptr) {
        SystemMessage m{};
        m.type = GUI_MSG_TYPE_UI;
        m.id = id;
        m.param1 = p1;
        m.param2 = p2;
        m.data = data;
        return m;
    }
    bbtest::TestBoard board_;
};

TEST_F(GuiUiTest, EachRequestBecomesItsRecord) {
    ASSERT_EQ(SetAdasTypeValue(70, 1), 1);
    SetAdasTypeValue(71, 0);
    ASSERT_EQ(SetAdasTypeValue(72, 1), 1);
    struct Case { int gui, p1, p2; int type, id; std::vector<int32_t> words; };
    const std::vector<Case> cases = {
        {201, 7, 9, 1000, 1003, {}},
        {205, 1, 9, 1000, 1005, {1}},          // card number
        {247, 3, 4, 1000, 1016, {3, 4}},       // G-sensor and motion counts
        {311, 7, 9, 1000, 1037, {65537}},      // warning settings 1, 0, 1
        {323, 1, 0, 1000, 1051, {1}},
        {339, 7, 9, 0, 0, {}},                 // logged only
        {309, 7, 9, 0, 0, {}},                 // silent
        {268, 7, 9, 0, 0, {}},                 // no translation
        {363, 0, 0, 1000, 1086, {}},
        {369, 7, 9, 3000, 3006, {}},
        {372, 4, 9, 3000, 3009, {4}},
        {378, 1234, 0, 3000, 3015, {1234}},
        {379, 0, 0, 0, 0, {}},                 // zoom without its values
        {384, 0, 0, 0, 0, {}},
        {393, 5, 6, 1000, 1064, {5, 6}},
        {418, 0, 0, 1000, 1160, {}},
        {425, 0, 0, 1000, 1225, {}},
        {427, 0, 0, 0, 0, {}},                 // file remove without its record
        {431, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        GuiUiCommandHandle(Request(c.gui, c.p1, c.p2));
        const std::vector<IPCMessage> got = Drain();
        if (c.type == 0) {
            EXPECT_TRUE(got.empty()) << c.gui;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.gui;
        EXPECT_EQ(got[0].type, c.type) << c.gui;
        EXPECT_EQ(got[0].id, c.id) << c.gui;
        ASSERT_EQ(got[0].size, static_cast<int>(c.words.size() * 4)) << c.gui;
        for (size_t i = 0; i < c.words.size(); ++i) {
            int32_t w;
            std::memcpy(&w, got[0].data + 4 * i, 4);
            EXPECT_EQ(w, c.words[i]) << c.gui << " word " << i;
        }
    }
}

// A timer expiry is one record to the process itself, and the callback says
// it was taken.
TEST_F(GuiUiTest, TheTimerCallbackSendsItsRecordAndReturnsOne) {
    EXPECT_EQ(GuiTimerCallback(3), 1);
    IPCMessage m{};
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_PANELVIEW, 0), 1);
    EXPECT_EQ(m.id, IPC_MSG_ID_PANELVIEW_TIMER);
    ASSERT_EQ(m.size, 4);
    int32_t id = 0;
    std::memcpy(&id, m.data, 4);
    EXPECT_EQ(id, 3);
}

TEST_F(GuiUiTest, PayloadRequestsCarryTheirOwnCopies) {
    int32_t zoom[PLAYER_ZOOM_WORDS] = {2, 0, 10, 20, 240, 160, 480, 320, 0, 0};
    ASSERT_GE(GuiUiZoomCommand(379, zoom), 0);
    FILE_REMOVE_INFO rm{};
    rm.type = 1;
    rm.channel = 2;
    std::memset(rm.path, 'a', sizeof rm.path);  // no terminator on the way in
    ASSERT_GE(GuiFileRemoveCommand(427, rm), 0);
    uint8_t cap[256] = {};
    std::strcpy(reinterpret_cast<char*>(cap), "/mnt/mmc/SCREENSHOT/x.bmp");
    ASSERT_GE(GuiUiDataCommand(384, cap), 0);
    // Two play requests queued before the thread takes either.
    PlayerInfo a{}, b{};
    std::strcpy(a.filePath[0], "first");
    std::strcpy(b.filePath[0], "second");
    ASSERT_FALSE(AppIsRunning("clipview") >= 1);
    ASSERT_GE(GuiUiPlayCommand(383, a), 0);
    ASSERT_GE(GuiUiPlayCommand(383, b), 0);

    SystemMessage m;
    std::vector<IPCMessage> got;
    while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 0) > 0) {
        GuiUiCommandHandle(m);
        for (const IPCMessage& r : Drain()) got.push_back(r);
    }
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].id, 3016);
    EXPECT_EQ(got[0].size, 40);
    EXPECT_EQ(std::memcmp(got[0].data, zoom, 40), 0);
    EXPECT_EQ(got[1].type, 4000);
    EXPECT_EQ(got[1].id, 4056);
    ASSERT_EQ(got[1].size, 136);
    EXPECT_EQ(got[1].data[8 + 127], '\0');
    EXPECT_EQ(got[2].id, 3024);
    EXPECT_EQ(got[2].size, 256);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[2].data), "/mnt/mmc/SCREENSHOT/x.bmp");
    EXPECT_EQ(got[3].size, 380);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[3].data) + 10, "first");
    EXPECT_STREQ(reinterpret_cast<const char*>(got[4].data) + 10, "second");
}

TEST_F(GuiUiTest, PlayStartsTheAbsentPlayerByArgumentsThenSendsToIt) {
    GuiSetCurrPath(board_.Path("/mnt/blackbox/bin/panelview").c_str());
    PlayerInfo info{};
    std::strcpy(info.filePath[0], "/mnt/mmc/INF/20240101_120000_INF_1.avi");
    std::strcpy(info.filePath[2], "/mnt/mmc/INF/x;touch /tmp/never.avi");  // stays one argument
    info.playSpeed = 1;
    info.dw = 480;
    info.dh = 320;
    info.pipType = 2;
    ASSERT_EQ(AppIsRunning("clipview"), -1);
    auto play = [&] {
        ASSERT_GE(GuiUiPlayCommand(368, info), 0);
        SystemMessage m;
        ASSERT_EQ(SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 0), 1);
        GuiUiCommandHandle(m);
    };
    play();
    EXPECT_TRUE(Drain().empty());
    const pid_t pid = GuiUiPlayerPid();
    ASSERT_GT(pid, 0);
    bool spawned = false;
    for (const std::string& line : board_.Journal())
        spawned = spawned || line.find("/clipview -f/mnt/mmc/INF/20240101_120000_INF_1.avi,/mnt/mmc/INF/x;touch "
                                       "/tmp/never.avi -s1 -z0 -x0 -y0 -w0 -h0 -d480 -e320 -c2") != std::string::npos;
    EXPECT_TRUE(spawned);
    // The player finds no such file and ends; it is reaped, so no zombie is
    // left to pass for a running player.
    struct stat st;
    const std::string proc = "/proc/" + std::to_string(pid);
    EXPECT_TRUE(bbtest::WaitFor([&] { return stat(proc.c_str(), &st) != 0; }, 10s));
    EXPECT_EQ(AppIsRunning("clipview"), -1);

    // With a player up on this board, the request goes to it as a record.
    const std::string fake = board_.Path("/tmp/clipview");
    ASSERT_EQ(symlink("/bin/sleep", fake.c_str()), 0);
    bbtest::TestProcess player({fake, "30"}, board_.Env());
    ASSERT_TRUE(bbtest::WaitFor([] { return AppIsRunning("clipview") >= 1; }, 10s));
    play();
    const std::vector<IPCMessage> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 3000);
    EXPECT_EQ(got[0].id, 3005);
    EXPECT_EQ(got[0].size, 380);
    EXPECT_EQ(std::memcmp(got[0].data, &info, sizeof info), 0);
    player.Signal(SIGTERM);
    player.Wait(5s);
}

TEST_F(GuiUiTest, TheTeardownEndsThePlayersItStartedAndNoOther) {
    // Stand-ins for the player in a program folder of their own: one ends on
    // SIGTERM as clipview does, one ignores it and is killed after its wait.
    const std::string dir = board_.Path("/tmp/players");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    struct Case {
        const char* script;
    };
    for (const Case& c : {Case{"#!/bin/sh\nexec sleep 60\n"}, Case{"#!/bin/sh\ntrap '' TERM\nexec sleep 60\n"}}) {
        board_.Write("/tmp/players/clipview", c.script);
        ASSERT_EQ(chmod((dir + "/clipview").c_str(), 0755), 0);
        GuiSetCurrPath((dir + "/panelview").c_str());
        PlayerInfo info{};
        std::strcpy(info.filePath[0], "/mnt/mmc/INF/20240101_120000_INF_1.avi");
        ASSERT_GE(GuiUiPlayCommand(368, info), 0);
        SystemMessage m;
        ASSERT_EQ(SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 0), 1);
        GuiUiCommandHandle(m);
        const pid_t started = GuiUiPlayerPid();
        ASSERT_GT(started, 0);
        // A player someone else started on this board.
        bbtest::TestProcess other({"/bin/sleep", "60"}, board_.Env());

        // Up, past its shell's set-up.
        const std::string comm = "/proc/" + std::to_string(started) + "/comm";
        ASSERT_TRUE(bbtest::WaitFor(
            [&] {
                std::string name;
                FILE* f = fopen(comm.c_str(), "r");
                if (f == nullptr) return false;
                char buf[32] = "";
                if (fgets(buf, sizeof buf, f) != nullptr) name = buf;
                fclose(f);
                return name == "sleep\n";
            },
            10s));
        GuiUiStopPlayers();
        // Ended when the call returns; reaped by its waiter just after.
        EXPECT_TRUE(bbtest::WaitFor([&] { return kill(started, 0) != 0; }, 10s)) << c.script << ": still there";
        EXPECT_TRUE(other.Running()) << "a player it did not start was ended";
        GuiUiStopPlayers();  // nothing left to end
    }
}

}  // namespace
