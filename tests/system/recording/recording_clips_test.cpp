// Clips that camwriter writes on a test board, checked by ffprobe: picture
// size, frame rate and frame count as configured, the path chunk last, and
// decoded by ffmpeg without a warning.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ControllerPeer.h"
#include "ClipProbe.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;

using rectest::TwoChannels;

// The repair tool on board paths, as the recorder runs it.
int Clipmend(const std::vector<std::string>& args) {
    std::string cmd = "'" + bbtest::ProgramDir() + "/clipmend'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    std::string out;
    return bbtest::RunCapture(cmd + " 2>&1", &out);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spill(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// ffmpeg decodes the whole clip without a complaint.
bool DecodesCleanly(const std::string& hostPath) {
    std::string out;
    const int rc = bbtest::RunCapture("ffmpeg -nostdin -v error -i '" + hostPath + "' -f null - 2>&1", &out);
    return rc == 0 && out.empty();
}

void ZeroLong(std::string& data, size_t at) { memset(&data[at], 0, 4); }

// n reports of id from the peer's record at `from` on, each within 10 s.
bool WaitReports(rectest::ControllerPeer& peer, int id, int n, size_t from) {
    for (int k = 0; k < n; ++k) {
        const int at = peer.WaitFor(id, 10s, from);
        if (at < 0) return false;
        from = static_cast<size_t>(at) + 1;
    }
    return true;
}

struct Expect {
    int width, height, frames;
    const char* rate;
};

TEST(RecordingClips, DriveAndTimelapseParkClipsAreWhatWasConfigured) {
    bbtest::TestBoard board;
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "20"}}));

    peer.SendInfo(4001, TwoChannels());
    ASSERT_GE(peer.WaitFor(1097, 10s), 0) << cw.Output();
    ASSERT_TRUE(WaitReports(peer, 1128, 6, 0));  // three whole clips of each channel
    size_t mark = peer.Size();
    peer.SendInfo(4002, TwoChannels());
    ASSERT_GE(peer.WaitFor(1098, 10s, mark), 0);

    // Time-lapse parking: 2 s of recording at 2 frames a second, played at 10.
    CAMWRITER_INFO park = TwoChannels();
    park.recordMode = 1;
    park.timelapse.timelapsePark = 1;
    mark = peer.Size();
    peer.SendInfo(4005, park);
    ASSERT_GE(peer.WaitFor(1100, 10s, mark), 0);
    ASSERT_TRUE(WaitReports(peer, 1117, 4, mark));
    mark = peer.Size();
    peer.SendInfo(4006, park);
    ASSERT_GE(peer.WaitFor(1098, 10s, mark), 0);

    // Frames per clip: drive 1 s, park 2 s at 2 frames a second.
    const std::map<std::string, Expect> expect = {
        {"INF_1", {320, 240, 10, "10/1"}},
        {"INF_2", {160, 120, 5, "5/1"}},
        {"PRK_1", {320, 240, 4, "10/1"}},
        {"PRK_2", {160, 120, 4, "10/1"}},
    };
    for (const char* folder : {"INF", "PARK"}) {
        const std::string dir = board.Path(std::string("/mnt/mmc/") + folder);
        EXPECT_TRUE(rectest::FilesIn(dir, ".tmp").empty()) << folder;
        std::vector<std::string> clips = rectest::FilesIn(dir, ".avi");
        ASSERT_GE(clips.size(), 4u) << folder;
        std::map<std::string, std::string> last;  // the clip a stop cut short, per kind and channel
        for (const std::string& c : clips) last[c.substr(16, 5)] = c;
        for (const std::string& c : clips) {
            SCOPED_TRACE(c);
            const Expect& e = expect.at(c.substr(16, 5));
            const std::string host = dir + "/" + c;
            bbtest::ClipProbe p = bbtest::ProbeClip(host);
            EXPECT_EQ(p.width, e.width);
            EXPECT_EQ(p.height, e.height);
            EXPECT_EQ(p.rate, e.rate);
            if (last[c.substr(16, 5)] == c) {
                EXPECT_GE(p.frames, 1);
                EXPECT_LE(p.frames, e.frames);
            } else {
                EXPECT_EQ(p.frames, e.frames);
            }
            const std::string tail = bbtest::FileTail(host, 328);
            ASSERT_EQ(tail.size(), 328u);
            EXPECT_EQ(tail.substr(0, 4), "JUNK");
            const std::string boardPath = std::string("/mnt/mmc/") + folder + "/" + c.substr(0, c.size() - 3) + "tmp";
            EXPECT_STREQ(tail.c_str() + 8, boardPath.c_str());
            EXPECT_EQ(tail.substr(264, 8), "HASHENC3");
            // Every frame a whole JPEG, the sound's layout stated.
            EXPECT_EQ(bbtest::DecodeWarnings(host), "");
            // The repair tool takes it as complete, under its unfinished name too.
            EXPECT_EQ(Clipmend({boardPath.substr(0, boardPath.size() - 3) + "avi", "1"}), 0);
        }
    }
    // A clip cut inside a frame, as a power loss leaves it, is repaired.
    const std::string dir = board.Path("/mnt/mmc/INF");
    const std::string cut = dir + "/cut.tmp";
    const std::string whole = dir + "/" + rectest::FilesIn(dir, ".avi").front();
    ASSERT_EQ(system(("head -c 20000 '" + whole + "' > '" + cut + "'").c_str()), 0);
    EXPECT_EQ(Clipmend({"/mnt/mmc/INF/cut.tmp", "1"}), 1);
    EXPECT_EQ(Clipmend({"/mnt/mmc/INF/cut.tmp"}), 0);
    const bbtest::ClipProbe repaired = bbtest::ProbeClip(cut);
    EXPECT_EQ(repaired.width, 320);
    EXPECT_GE(repaired.frames, 1);
    cw.Signal(SIGTERM);
    EXPECT_EQ(cw.Wait(10s), 0);
}

// The recorder's own clips damaged the ways a power loss leaves them: the
// repair tool finds each broken, rebuilds it to a clip that decodes cleanly
// with its path chunk, and a second run leaves it as it is.
TEST(RecordingClips, DamagedEngineClipsAreRepairedAndDecodeCleanly) {
    bbtest::TestBoard board;
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "20"}}));
    peer.SendInfo(4001, TwoChannels());
    ASSERT_GE(peer.WaitFor(1097, 10s), 0) << cw.Output();
    ASSERT_TRUE(WaitReports(peer, 1128, 2, 0));
    const size_t mark = peer.Size();
    peer.SendInfo(4002, TwoChannels());
    ASSERT_GE(peer.WaitFor(1098, 10s, mark), 0);
    cw.Signal(SIGTERM);
    EXPECT_EQ(cw.Wait(10s), 0);

    const std::string dir = board.Path("/mnt/mmc/INF");
    std::string whole;
    for (const std::string& c : rectest::FilesIn(dir, ".avi")) {
        if (c.find("INF_1") != std::string::npos && bbtest::ProbeClip(dir + "/" + c).frames == 10) {
            whole = Slurp(dir + "/" + c);
            break;
        }
    }
    ASSERT_FALSE(whole.empty()) << "no whole clip of the first channel";
    const size_t index = whole.rfind("idx1");
    ASSERT_NE(index, std::string::npos);

    std::string zeroed = whole.substr(0, index);  // no index, no path chunk, counts never written
    const size_t avih = zeroed.find("avih");
    ASSERT_NE(avih, std::string::npos);
    ZeroLong(zeroed, avih + 8 + 16);
    for (size_t at = zeroed.find("strh"); at != std::string::npos; at = zeroed.find("strh", at + 4)) {
        ZeroLong(zeroed, at + 8 + 32);
    }
    // The walk never keeps the last chunk, which may be cut short: a clip
    // whose frames are all there may lose its last one.
    struct Damage {
        const char* name;
        std::string data;
        int minFrames;
    };
    const Damage damages[] = {
        {"truncated mid-chunk", whole.substr(0, whole.size() * 6 / 10), 1},
        {"index missing", whole.substr(0, index), 9},
        {"header counts zero", zeroed, 9},
        {"path chunk missing", whole.substr(0, whole.size() - 328), 9},
    };
    int n = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const std::string name = "damaged_" + std::to_string(n++) + ".avi";
        const std::string host = dir + "/" + name;
        const std::string boardPath = "/mnt/mmc/INF/" + name;
        Spill(host, d.data);
        EXPECT_EQ(Clipmend({boardPath, "1"}), 1) << "test mode takes it as broken";
        EXPECT_EQ(Clipmend({boardPath}), 0);
        const bbtest::ClipProbe p = bbtest::ProbeClip(host);
        EXPECT_EQ(p.width, 320);
        EXPECT_GE(p.frames, d.minFrames);
        EXPECT_LE(p.frames, 10);
        EXPECT_TRUE(DecodesCleanly(host));
        // The path chunk closes the rebuilt RIFF; what the rebuild left
        // behind it in the file is one JUNK filler.
        const std::string repaired = Slurp(host);
        uint32_t riff = 0;
        memcpy(&riff, repaired.data() + 4, 4);
        ASSERT_GE(riff + 8u, 328u);
        ASSERT_LE(riff + 8u, repaired.size());
        const std::string chunk = repaired.substr(riff + 8 - 328, 328);
        EXPECT_EQ(chunk.substr(0, 4), "JUNK");
        EXPECT_STREQ(chunk.c_str() + 8, boardPath.c_str());
        if (riff + 8u < repaired.size()) {
            EXPECT_EQ(repaired.substr(riff + 8, 4), "JUNK");
        }
        EXPECT_EQ(Clipmend({boardPath}), 0);
        EXPECT_EQ(Slurp(host), repaired) << "a second run changes nothing";
    }
}

// An event whose pre-sized file is smaller than its clip (a bit rate above
// the one its kind was sized for): the clip ends at the file's size as a
// shorter whole clip, its event is reported with its name, and the next
// event is taken.
TEST(RecordingClips, AnEventCutAtItsFixedSizeIsReportedAndTheNextOneTaken) {
    bbtest::TestBoard board;
    // A 64 MiB card, so the reserve files stay few.
    board.Write("/run/volumes/mmcblk0p1.vol", "fstype=vfat\nro=0\nbsize=32768\nblocks=2048\nbfree=auto\n");
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.fixedEnable = 1;
    info.fixedSize.fixedDrv[0] = info.fixedSize.fixedPark[0] = info.fixedSize.fixedUser[0] = 262144;
    info.fixedSize.fixedEvt[0] = 65536;  // about half of a 1.5 s event clip
    info.fixedSize.fixedJpeg[0] = 524288;
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "5"}}));
    peer.SendInfo(4001, info);
    ASSERT_GE(peer.WaitFor(1097, 10s), 0) << cw.Output();
    const std::string dir = board.Path("/mnt/mmc/EVENT");
    size_t from = peer.Size();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        peer.SendInfo(4028, info);
        ASSERT_GE(peer.WaitFor(1108, 10s, from), 0);
        const int done = peer.WaitFor(1109, 10s, from);
        ASSERT_GE(done, 0) << cw.Output();
        from = static_cast<size_t>(done) + 1;
        const std::string name = rectest::NameOf(peer.Log()[static_cast<size_t>(done)]);
        ASSERT_EQ(name.rfind("/mnt/mmc/EVENT/", 0), 0u) << name;
        ASSERT_EQ(name.substr(name.size() - 4), ".avi");
        EXPECT_EQ(peer.InfoOf(static_cast<size_t>(peer.WaitFor(1131, 5s, from))).eventStatus, 0);
        const std::string host = board.Path(name);
        const bbtest::ClipProbe p = bbtest::ProbeClip(host);
        EXPECT_GE(p.frames, 1);
        EXPECT_LT(p.frames, 15);  // 0.5 s pre-time and 1 s at 10 frames a second
        EXPECT_TRUE(DecodesCleanly(host));
        EXPECT_EQ(bbtest::FileTail(host, 328).substr(0, 4), "JUNK");
        std::ifstream f(host, std::ios::binary | std::ios::ate);
        EXPECT_EQ(static_cast<long>(f.tellg()), 65536);
    }
    EXPECT_NE(cw.Output().find("(file size over)"), std::string::npos);
    cw.Signal(SIGTERM);
    EXPECT_EQ(cw.Wait(10s), 0);
}

}  // namespace
