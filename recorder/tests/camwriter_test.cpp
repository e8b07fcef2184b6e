// camwriter as a process on a test board, with a peer playing the
// controller on the board's private queue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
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

// Each test has its own board and queue. No process runs until the test calls Start, so the board
// can be changed or the queue filled beforehand.
class CamwriterTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& args = {}, std::map<std::string, std::string> env = {}) {
        // The peer is made before the process, so it is ready when the first report arrives. A
        // second Start in the same test replaces both, and the old process should have ended by
        // then.
        peer_ = std::make_unique<ControllerPeer>(board_.IpcKey());
        if (env.find("BB_SIM_SPEED") == env.end()) env["BB_SIM_SPEED"] = "20";
        std::vector<std::string> argv = {bbtest::ProgramDir() + "/camwriter"};
        argv.insert(argv.end(), args.begin(), args.end());
        proc_ = std::make_unique<bbtest::TestProcess>(argv, board_.Env(env));
    }
    void TearDown() override {
        // Tests that ended the process themselves are passed over. The others are asked to stop in
        // order, with 10 seconds to finish their files.
        if (proc_ && proc_->Running()) {
            proc_->Signal(SIGTERM);
            proc_->Wait(10s);
        }
    }
    // Sends the start command and waits for its started report.
    size_t StartRecording(int id = 4001, const CAMWRITER_INFO& info = SmallInfo(), int report = 1097) {
        // Remembering the end of the log before sending keeps an older report with the same number
        // from being taken as the answer. The result is the report's place in the log, which
        // callers use for InfoOf or as the start of the next search. On a timeout the test is
        // marked as failed and the end of the log is returned.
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
    // A fresh program on a loaded machine (or under qemu) is slow to start.
    ASSERT_TRUE(proc_->WaitOutput("record wait mode.", 15s));
    const int first = peer_->WaitFor(1124, 15s);
    ASSERT_GE(first, 0);
    const auto since = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2200ms);
    // About one alive report a second, 16 bytes each, and nothing else. The
    // second is waited for, and the most allowed follows the time that passed.
    EXPECT_GE(peer_->WaitFor(1124, 10s, static_cast<size_t>(first) + 1), 0);
    peer_->Poll();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since);
    // With true the list includes the alive reports; without it they are left out, which is why
    // the second list below must be empty.
    std::vector<int> all = peer_->Ids(0, true);
    EXPECT_GE(all.size(), 2u);
    // The allowance grows with the time that passed: 2 whole seconds allow at most 5 reports, so a
    // slow machine does not fail the test.
    EXPECT_LE(all.size(), static_cast<size_t>(seconds.count()) + 3) << seconds.count() << " s";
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
    // The report is already in the log, so a wait of 0 seconds just looks up its place again.
    EXPECT_EQ(peer_->Log()[peer_->WaitFor(1178, 0s, started)].size, 484);
    // Clips of one second at 20 times real time: closed clips are reported.
    const int done = peer_->WaitFor(1128, 10s, started);
    ASSERT_GE(done, 0);
    // The update follows at once; only the alive report, sent on its own
    // timer, may come between them.
    ASSERT_GE(peer_->WaitFor(1131, 10s, static_cast<size_t>(done) + 1), 0);
    const std::vector<int> next = peer_->Ids(static_cast<size_t>(done) + 1);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0], 1131);
    const std::string name(reinterpret_cast<const char*>(peer_->Log()[done].data));
    EXPECT_EQ(name.rfind("/mnt/mmc/INF/", 0), 0u) << name;
    EXPECT_NE(name.find("_INF_1.avi"), std::string::npos) << name;
    ASSERT_GE(peer_->WaitFor(1124, 15s, started), 0);

    // Clips keep closing while the stop is on its way, so the search for the stopped report starts
    // from here.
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
    // The queue is removed first, so that one made by the program would show. The last check asks
    // for it without IPC_CREAT, which fails when there is none.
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
    // Exit code 0 shows that the program handled the signal and ended by itself; it was not killed
    // by it.
    EXPECT_EQ(proc_->Wait(10s), 0);
    const std::string out = proc_->Output();
    EXPECT_NE(out.find("Camwriter SIGTERM.."), std::string::npos);
    // The text is compared as the program prints it, with three p's, so both places have to change
    // together.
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
    // The power-off answer has the same number as a normal stop but carries just a 4-byte value,
    // so InfoOf must not be used on it.
    EXPECT_EQ(peer_->Log()[off].size, 4);
    int32_t value = -1;
    memcpy(&value, peer_->Log()[off].data, 4);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".tmp").empty());
    // A good start command, which would be answered with 1097 at any other time. After the
    // power-off stop it must get no answer, though the process stays up until TearDown ends it.
    peer_->SendInfo(4001, SmallInfo());
    std::this_thread::sleep_for(bbtest::Deadline(1500ms));  // room for reports that must not come
    peer_->Poll();
    std::vector<int> after = peer_->Ids(static_cast<size_t>(off) + 1);
    EXPECT_FALSE(Contains(after, 1097));
    EXPECT_FALSE(Contains(after, 1098));
    EXPECT_TRUE(proc_->Running());
}

// The first four bytes of an alive report are the front camera's frame count.
uint32_t AliveFrames(const IPCMessage& m) {
    uint32_t frames = 0;
    memcpy(&frames, m.data, 4);
    return frames;
}

// The last alive report's front frame count once another one has arrived.
uint32_t NextAlive(ControllerPeer& peer) {
    // Starting at the end of the log skips the reports already seen. On a timeout the result is 0,
    // which cannot pass the check for new frames after the resume.
    const int at = peer.WaitFor(1124, 15s, peer.Size());
    return at < 0 ? 0 : AliveFrames(peer.Log()[at]);
}

TEST_F(CamwriterTest, SleepPausesTheEngineAndAParkStartResumesItWithItsStartedReport) {
    Start();
    StartRecording();
    const size_t from = peer_->Size();
    peer_->SendInfo(4003, SmallInfo());
    const int stopped = peer_->WaitFor(1098, 10s, from);
    ASSERT_GE(stopped, 0);
    EXPECT_EQ(peer_->InfoOf(stopped).recordStatus, 0);
    const uint32_t paused = NextAlive(*peer_);
    // Two alive reports in a row with the same count show that the engine stands still while the
    // program goes on reporting.
    EXPECT_EQ(NextAlive(*peer_), paused);  // no frames while paused
    EXPECT_FALSE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".tmp").empty());  // files kept open

    CAMWRITER_INFO park = SmallInfo();
    // The park start continues the paused recording, so the frame count must rise above the paused
    // value.
    park.recordMode = 1;
    const size_t resume = peer_->Size();
    peer_->SendInfo(4005, park);
    // The controller waits for the start it asked for: the resume answers it.
    const int started = peer_->WaitFor(1100, 5s, resume);
    ASSERT_GE(started, 0);
    EXPECT_EQ(peer_->InfoOf(started).recordStatus, 1);
    EXPECT_GT(NextAlive(*peer_), paused);
}

// The same sleep as above, but followed by a drive start. It is answered with 1099, and the clips
// closed before the sleep are kept.
TEST_F(CamwriterTest, SleepThenDriveStartIsAFullStopAndAFreshStart) {
    Start();
    const size_t started = StartRecording();
    ASSERT_GE(peer_->WaitFor(1128, 10s, started), 0);  // a whole clip exists
    const size_t from = peer_->Size();
    peer_->SendInfo(4003, SmallInfo());
    ASSERT_GE(peer_->WaitFor(1098, 10s, from), 0);
    StartRecording(4004, SmallInfo(), 1099);
    EXPECT_TRUE(rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".avi").size() >= 1u);
}

TEST_F(CamwriterTest, DriveRestartWaitsForAStableRecordingThenTakesTheNewRecord) {
    Start();
    StartRecording();
    CAMWRITER_INFO next = SmallInfo();
    // Marks the new record, so the answer shows whether the restart used it or the one already
    // running.
    next.tempOn = 1;
    const auto sent = std::chrono::steady_clock::now();
    const size_t from = peer_->Size();
    peer_->SendInfo(4013, next);
    const int restarted = peer_->WaitFor(1104, 15s, from);
    ASSERT_GE(restarted, 0);
    // Five seconds of recording before the stop, then two more before the start.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 6500ms);
    EXPECT_EQ(peer_->InfoOf(restarted).tempOn, 1);
    EXPECT_EQ(peer_->InfoOf(restarted).recordStatus, 1);
    EXPECT_NE(proc_->Output().find("Recording is not stable yet."), std::string::npos);
}

TEST_F(CamwriterTest, ErrorRestartAnswersWithoutStreamInformationAndClearsTheMark) {
    Start();
    CAMWRITER_INFO info = SmallInfo();
    // This mark in the record turns the answer to an ordinary start into 1126. The record sent
    // back must have it cleared.
    info.returnMute = 16;
    const size_t at = StartRecording(4001, info, 1126);
    EXPECT_EQ(peer_->InfoOf(at).returnMute, 0);
    std::this_thread::sleep_for(bbtest::Deadline(300ms));  // room for reports that must not come
    peer_->Poll();
    EXPECT_FALSE(Contains(peer_->Ids(), 1097));
    EXPECT_FALSE(Contains(peer_->Ids(), 1178));
}

TEST_F(CamwriterTest, BadCommandsAreRefusedAndTheRecorderKeepsRunning) {
    Start();
    ASSERT_GE(peer_->WaitFor(1124, 5s), 0);
    CAMWRITER_INFO noSize = SmallInfo();
    noSize.resolution.driveEncWidth[0] = 0;
    CAMWRITER_INFO noRate = SmallInfo();
    noRate.bitrate.parkFrontBitrate = 0;
    CAMWRITER_INFO rearNoSize = SmallInfo();
    rearNoSize.rearConnect[0] = 1;
    rearNoSize.rearTotal = 1;
    // Channel 0 is the front camera, so rear slot 0 is channel 1 in the resolution arrays.
    rearNoSize.resolution.captureWidth[1] = 0;
    // Each record sits in a whole payload, so a size that lies reads no further.
    auto padded = [](const CAMWRITER_INFO& info) {
        std::array<uint8_t, 800> b{};
        memcpy(b.data(), &info, sizeof info);
        return b;
    };
    const auto good = padded(SmallInfo());
    const auto badSize = padded(noSize), badRate = padded(noRate), badRear = padded(rearNoSize);
    struct Case {
        const char* what;
        int id;
        const void* data;
        int size;
        const char* log;
    } cases[] = {
        {"short record", 4001, good.data(), 100, "refused: 100 bytes"},
        {"size beyond the record", 4001, good.data(), 900, "refused: size 900"},
        {"negative size", 4004, good.data(), -4, "refused: size -4"},
        {"zero picture size", 4001, badSize.data(), 776, "no picture size or bit rate"},
        {"zero bit rate", 4005, badRate.data(), 776, "no picture size or bit rate"},
        {"rear without a size", 4004, badRear.data(), 776, "no picture size or bit rate"},
        {"unknown id", 4043, good.data(), 776, "Unknown msg : 4043"},
        {"controller's own id", 4054, good.data(), 776, "Unknown msg : 4054"},
        {"short user data", 4045, good.data(), 20, "refused: 20 bytes"},
        {"long audio dump name", 4068, good.data(), 33, "33 is wrong???"},
    };
    // The commands are sent in one go and the log is searched afterwards, so each refusal must
    // also leave the following commands in the queue readable.
    for (const Case& c : cases) peer_->Send(c.id, c.data, c.size);
    for (const Case& c : cases) {
        EXPECT_TRUE(proc_->WaitOutput(c.log, 5s)) << c.what;
    }
    std::this_thread::sleep_for(bbtest::Deadline(300ms));  // room for reports that must not come
    peer_->Poll();
    // The list is indexed only when the check fails, and then it has an entry, so an empty list is
    // never read.
    EXPECT_TRUE(peer_->Ids().empty()) << peer_->Ids()[0];
    // Nothing was staged: a good start afterwards works with its own record.
    const size_t at = StartRecording();
    // SmallInfo has a width of 320. The refused records had 0 there or other bad values, so this
    // shows that none of them was kept for the next start.
    EXPECT_EQ(peer_->InfoOf(at).resolution.driveEncWidth[0], 320);
    EXPECT_TRUE(proc_->Running());
}

TEST_F(CamwriterTest, DirectStartWithTwoRearCamerasRecordsAtOnce) {
    // No command is sent in this test: the options alone start the recording, with a record the
    // program builds itself.
    Start({"-r", "0", "-c", "2"});
    const int count = peer_->WaitFor(1125, 10s);
    ASSERT_GE(count, 0) << proc_->Output();
    const int started = peer_->WaitFor(1097, 10s, count);
    ASSERT_GE(started, 0);
    CAMWRITER_INFO live = peer_->InfoOf(started);
    // The count of two fills the rear slots from 0 and leaves the third empty.
    EXPECT_EQ(live.rearConnect[0], 1);
    EXPECT_EQ(live.rearConnect[1], 1);
    EXPECT_EQ(live.rearConnect[2], 0);
    EXPECT_EQ(live.rearTotal, 2);
    EXPECT_EQ(live.resolution.captureWidth[0], 1920);
    EXPECT_EQ(live.bitrate.driveFrontBitrate, 7000000);
    EXPECT_EQ(live.fixedSize.fixedDrv[0], 103219200);
}

TEST_F(CamwriterTest, AStopRecordLeftByAnEarlierRecorderDoesNotStopTheNextOne) {
    // An earlier recorder can end before its IPC thread reads its own stop
    // record; the next one finds it waiting in the queue.
    ControllerPeer early(board_.IpcKey());
    // Two kinds of stop record wait in the queue before the program starts, one without data and
    // one naming a process. The recorder must pass over both and still obey the start command
    // behind them.
    early.Send(-1, nullptr, 0);
    // Process 1 is the first process of the system and so cannot be the recorder started below.
    const int32_t otherPid = 1;
    early.Send(-1, &otherPid, sizeof otherPid);
    Start();
    StartRecording();
    EXPECT_TRUE(proc_->WaitOutput("stop record of process 1 dropped", 10s)) << proc_->Output();
    EXPECT_EQ(proc_->Output().find("stop IPC Record Thread"), std::string::npos);
}

TEST_F(CamwriterTest, CardsThatCannotBeUsedAreReportedAsNeedingFormat) {
    struct Case {
        const char* removed;
        bool card2;
        int report;
    } cases[] = {{"/mnt/mmc", false, 1121}, {"/mnt/mmc1", true, 1122}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        // Without its folder the card cannot be used. The folder is put back at the end of the
        // case, so that the second case lacks card 2 alone.
        ASSERT_EQ(system(("rm -rf '" + board_.Path(c.removed) + "'").c_str()), 0);
        Start();
        CAMWRITER_INFO info = SmallInfo();
        // Card 2 is missed only when the record asks for a kind on it, so the second case has to
        // enable one there.
        if (c.card2) {
            info.sdRatio[1].infEnable = 1;
            info.sdRatio[1].ratioDrive = 50;
        }
        // StartRecording waits here for the format report in place of the started report, and the
        // record in it must say that nothing is recording.
        const size_t at = StartRecording(4001, info, c.report);
        EXPECT_EQ(peer_->InfoOf(at).recordStatus, 0);
        EXPECT_FALSE(Contains(peer_->Ids(), 1097));
        // The program has to end before the next round, whose Start replaces both the process and
        // the peer.
        proc_->Signal(SIGTERM);
        EXPECT_EQ(proc_->Wait(10s), 0);
        ASSERT_EQ(system(("mkdir -p '" + board_.Path(c.removed) + "'").c_str()), 0);
    }
}

TEST_F(CamwriterTest, AFailedEngineStartReportsTheErrorAndWaitsToBeKilled) {
    // The presence of this file makes the host engine refuse to start; its content is empty.
    board_.Write("/run/qenbb/start_fail", "");
    Start();
    const size_t from = peer_->Size();
    peer_->SendInfo(4001, SmallInfo());
    const int error = peer_->WaitFor(1129, 10s, from);
    ASSERT_GE(error, 0) << proc_->Output();
    int32_t type = 0;
    memcpy(&type, peer_->Log()[error].data, 4);
    EXPECT_EQ(type, -1);
    const int stopped = peer_->WaitFor(1098, 5s, static_cast<size_t>(error));
    ASSERT_GE(stopped, 0);
    // As after a power-off, the answer is a 4-byte value and not an information record.
    EXPECT_EQ(peer_->Log()[stopped].size, 4);
    std::this_thread::sleep_for(bbtest::Deadline(500ms));  // room for an end that must not come
    EXPECT_TRUE(proc_->Running());
    proc_->Signal(SIGTERM);
    EXPECT_EQ(proc_->Wait(10s), 0);
}

TEST_F(CamwriterTest, LiveViewAndSeamlessSwitchesReportWhenDone) {
    Start();
    size_t from = peer_->Size();
    peer_->SendInfo(4008, SmallInfo());
    int at = peer_->WaitFor(1106, 10s, from);
    ASSERT_GE(at, 0);
    EXPECT_EQ(peer_->InfoOf(at).recordStatus, 2);
    from = peer_->Size();
    peer_->SendInfo(4009, SmallInfo());
    at = peer_->WaitFor(1107, 10s, from);
    ASSERT_GE(at, 0);
    EXPECT_EQ(peer_->InfoOf(at).recordStatus, 0);

    StartRecording();
    from = peer_->Size();
    // Both switches send the same record, so the mode of 1 here and of 0 after 4010 comes from the
    // command and not from the record.
    peer_->SendInfo(4011, SmallInfo());  // drive to motion parking, no stop
    at = peer_->WaitFor(1103, 10s, from);
    ASSERT_GE(at, 0);
    EXPECT_EQ(peer_->InfoOf(at).recordMode, 1);
    EXPECT_EQ(peer_->InfoOf(at).recordStatus, 1);
    from = peer_->Size();
    peer_->SendInfo(4010, SmallInfo());
    at = peer_->WaitFor(1102, 10s, from);
    ASSERT_GE(at, 0);
    EXPECT_EQ(peer_->InfoOf(at).recordMode, 0);
    // Driving again: continuous clips keep closing.
    ASSERT_GE(peer_->WaitFor(1128, 10s, static_cast<size_t>(at)), 0);
    peer_->Poll();
    // The search starts just before the switch back to driving: no stop may be reported from there
    // on.
    EXPECT_FALSE(Contains(peer_->Ids(from), 1098));
}

}  // namespace
