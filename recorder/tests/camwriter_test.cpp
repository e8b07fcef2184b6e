// camwriter as a process on a test board, with a peer playing the
// controller on the board's private queue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ControllerPeer.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;
using rectest::ControllerPeer;
using rectest::SmallInfo;

bool Contains(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

class CamwriterTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& args = {}, std::map<std::string, std::string> env = {}) {
        peer_ = std::make_unique<ControllerPeer>(board_.IpcKey());
        if (env.find("BB_SIM_SPEED") == env.end()) env["BB_SIM_SPEED"] = "20";
        std::vector<std::string> argv = {bbtest::ProgramDir() + "/camwriter"};
        argv.insert(argv.end(), args.begin(), args.end());
        proc_ = std::make_unique<bbtest::TestProcess>(argv, board_.Env(env));
    }
    void TearDown() override {
        if (proc_ && proc_->Running()) {
            proc_->Signal(SIGTERM);
            proc_->Wait(10s);
        }
    }
    // Sends the start command and waits for its started report.
    size_t StartRecording(int id = 4001, const CAMWRITER_INFO& info = SmallInfo(), int report = 1097) {
        const size_t from = peer_->Size();
        peer_->SendInfo(id, info);
        const int at = peer_->WaitFor(report, 10s, from);
        EXPECT_GE(at, 0) << proc_->Output();
        return at < 0 ? peer_->Size() : static_cast<size_t>(at);
    }

    bbtest::TestBoard board_;
    std::unique_ptr<ControllerPeer> peer_;
    std::unique_ptr<bbtest::TestProcess> proc_;
};

TEST_F(CamwriterTest, WaitModeOnlyReportsAliveUntilTheStartCommand) {
    Start();
    ASSERT_TRUE(proc_->WaitOutput("record wait mode.", 5s));
    ASSERT_GE(peer_->WaitFor(1124, 5s), 0);
    std::this_thread::sleep_for(2200ms);
    peer_->Poll();
    // About one alive report a second, 16 bytes each, and nothing else.
    std::vector<int> all = peer_->Ids(0, true);
    EXPECT_GE(all.size(), 2u);
    EXPECT_LE(all.size(), 5u);
    EXPECT_TRUE(peer_->Ids().empty());
    for (const IPCMessage& m : peer_->Log()) EXPECT_EQ(m.size, 16);
    EXPECT_TRUE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".avi").empty());
}

TEST_F(CamwriterTest, StartReportsInOrderThenRecordsUntilStop) {
    Start();
    const size_t started = StartRecording();
    // The card check, the file count, then the started report and the stream information.
    std::vector<int> ids = peer_->Ids();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], 1118);
    EXPECT_EQ(ids[1], 1125);
    EXPECT_EQ(ids[2], 1097);
    CAMWRITER_INFO live = peer_->InfoOf(started);
    EXPECT_EQ(live.recordStatus, 1);
    EXPECT_STREQ(live.version, "0.20");
    EXPECT_EQ(live.userDataEnable, 1);
    ASSERT_GE(peer_->WaitFor(1178, 5s, started), 0);
    EXPECT_EQ(peer_->Log()[peer_->WaitFor(1178, 0s, started)].size, 484);
    // Clips of one second at 20 times real time: closed clips are reported.
    const int done = peer_->WaitFor(1128, 10s, started);
    ASSERT_GE(done, 0);
    EXPECT_EQ(peer_->Log()[done + 1].id, 1131);
    const std::string name(reinterpret_cast<const char*>(peer_->Log()[done].data));
    EXPECT_EQ(name.rfind("/mnt/mmc/INF/", 0), 0u) << name;
    EXPECT_NE(name.find("_INF_1.avi"), std::string::npos) << name;
    ASSERT_GE(peer_->WaitFor(1124, 3s, started), 0);

    const size_t stop = peer_->Size();
    peer_->SendInfo(4002, SmallInfo());
    const int stopped = peer_->WaitFor(1098, 10s, stop);
    ASSERT_GE(stopped, 0);
    EXPECT_EQ(peer_->InfoOf(stopped).recordStatus, 0);
    EXPECT_EQ(peer_->InfoOf(stopped).userDataEnable, 0);
    // Every clip was finished: nothing is left under its temporary name.
    EXPECT_TRUE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".tmp").empty());
    EXPECT_FALSE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".avi").empty());
    EXPECT_TRUE(proc_->Running());
}

TEST_F(CamwriterTest, HelpPrintsUsageAndTouchesNoQueue) {
    msgctl(msgget(board_.IpcKey(), 0), IPC_RMID, nullptr);
    bbtest::TestProcess p({bbtest::ProgramDir() + "/camwriter", "-h"}, board_.Env());
    EXPECT_EQ(p.Wait(5s), 0);
    EXPECT_NE(p.Output().find("Usage: ./camwriter [OPTION]"), std::string::npos);
    EXPECT_NE(p.Output().find("-t [0,1] : 0-motion,1-timelapse"), std::string::npos);
    EXPECT_LT(msgget(board_.IpcKey(), 0), 0);
}

TEST_F(CamwriterTest, TerminateEndsInOrderWithTheClosingBanner) {
    Start();
    StartRecording();
    proc_->Signal(SIGTERM);
    EXPECT_EQ(proc_->Wait(10s), 0);
    const std::string out = proc_->Output();
    EXPECT_NE(out.find("Camwriter SIGTERM.."), std::string::npos);
    EXPECT_NE(out.find("record stoppped"), std::string::npos);
    EXPECT_TRUE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".tmp").empty());
}

TEST_F(CamwriterTest, PowerOffStopFinishesFilesReportsOnceAndIgnoresLaterCommands) {
    Start();
    StartRecording();
    const size_t from = peer_->Size();
    peer_->SendInfo(4006, SmallInfo());
    const int off = peer_->WaitFor(1098, 10s, from);
    ASSERT_GE(off, 0);
    EXPECT_EQ(peer_->Log()[off].size, 4);
    int32_t value = -1;
    memcpy(&value, peer_->Log()[off].data, 4);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".tmp").empty());
    peer_->SendInfo(4001, SmallInfo());
    std::this_thread::sleep_for(1500ms);
    peer_->Poll();
    std::vector<int> after = peer_->Ids(static_cast<size_t>(off) + 1);
    EXPECT_FALSE(Contains(after, 1097));
    EXPECT_FALSE(Contains(after, 1098));
    EXPECT_TRUE(proc_->Running());
}

}  // namespace
