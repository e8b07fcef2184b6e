// camwriter recording on a board root's card with a controller peer: a
// scripted session in fixed-size mode (names, folders, sizes, reserves,
// rotation and the reports with their names), a recorder killed in the middle
// of a clip and started again, and a card holding foreign and broken files
// that fills up while it records.
#include <gtest/gtest.h>
#include <regex.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BoardPath.h"
#include "BoardVolume.h"
#include "ClipProbe.h"
#include "ControllerPeer.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;
using rectest::ControllerPeer;
using rectest::FilesIn;

constexpr int kFixed = 131072;

// Two channels, one-second clips, events of 0.5 + 1 s, two manual files
// and every video kind of the fixed size.
CAMWRITER_INFO TwoChannels() {
    CAMWRITER_INFO r = rectest::TwoChannels();
    r.sdRatio[0].numManual = 2;
    for (int32_t* f : {r.fixedSize.fixedDrv, r.fixedSize.fixedEvt, r.fixedSize.fixedPark, r.fixedSize.fixedUser}) {
        f[0] = kFixed;
    }
    return r;
}

int64_t SizeOf(const std::string& host) {
    struct stat st {};
    return stat(host.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string Name(const IPCMessage& m) { return rectest::NameOf(m); }

// Whether the whole text matches a POSIX extended pattern.
bool Matches(const std::string& text, const std::string& pattern) {
    regex_t re;
    if (regcomp(&re, ("^" + pattern + "$").c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
    const bool ok = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return ok;
}

class CardSession : public ::testing::Test {
protected:
    void SetUp() override { peer_ = std::make_unique<ControllerPeer>(board_.IpcKey()); }
    void TearDown() override {
        if (HasFailure() && proc_) fprintf(stderr, "%s", proc_->Output().c_str());
        if (proc_ && proc_->Running()) {
            proc_->Signal(SIGTERM);
            proc_->Wait(10s);
        }
    }
    void Start() {
        proc_ = std::make_unique<bbtest::TestProcess>(std::vector<std::string>{bbtest::ProgramDir() + "/camwriter"},
                                                      board_.Env({{"BB_SIM_SPEED", "20"}}));
    }
    void SetCard(const char* key, const std::string& value) {
        std::string error;
        ASSERT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", key, value, &error)) << error;
    }
    // Waits for the report id after position from; its index.
    size_t Wait(int id, size_t from, std::chrono::milliseconds timeout = 10s) {
        const int at = peer_->WaitFor(id, timeout, from);
        EXPECT_GE(at, 0) << "no " << id << "\n" << proc_->Output();
        return at < 0 ? peer_->Size() : static_cast<size_t>(at);
    }
    // The first report other than the alive one after index at.
    int Next(size_t at) {
        peer_->Poll();
        for (size_t i = at + 1; i < peer_->Size(); ++i) {
            if (peer_->Log()[i].id != 1124) return peer_->Log()[i].id;
        }
        return -1;
    }
    std::vector<std::string> NamesOf(int id) const {
        std::vector<std::string> out;
        for (const IPCMessage& m : peer_->Log()) {
            if (m.id == id) out.push_back(Name(m));
        }
        return out;
    }
    std::string Host(const std::string& boardPath) const { return board_.Path(boardPath); }
    std::vector<std::string> Recordings(const char* folder) const {
        std::vector<std::string> out;
        for (const std::string& n : FilesIn(Host(std::string("/mnt/mmc/") + folder), "")) {
            if (n != "." && n != ".." && n[0] != '.') out.push_back(n);
        }
        return out;
    }
    // Waits until both channels' clips of the reported one are finished: the
    // channel that reports first may be ahead of the other.
    bool BothFinished(const IPCMessage& report) const {
        std::string front = Name(report), rear = front;
        front[front.size() - 5] = '1';
        rear[rear.size() - 5] = '2';
        return bbtest::WaitFor([&] { return access(Host(front).c_str(), F_OK) == 0 && access(Host(rear).c_str(), F_OK) == 0; },
                               5s);
    }
    size_t Reserves(const char* folder) const { return FilesIn(Host(std::string("/mnt/mmc/") + folder), ".SYS").size(); }

    bbtest::TestBoard board_;
    std::unique_ptr<ControllerPeer> peer_;
    std::unique_ptr<bbtest::TestProcess> proc_;
};

TEST_F(CardSession, DriveEventsParkAndStopLeaveExactlyTheFilesTheReportsName) {
    // 100 clusters of 32 KiB: 5 hold folders, 8 the two manual files; of the
    // other 87, 60 % give 13 continuous files of 128 KiB and 20 % 4 event and
    // 4 parking files.
    SetCard("blocks", "100");
    CAMWRITER_INFO info = TwoChannels();
    info.fixedEnable = 1;
    Start();
    peer_->SendInfo(4001, info);
    const size_t started = Wait(1097, 0);
    // Enough driving to fill the continuous kind and rotate it.
    size_t at = started;
    for (int k = 0; k < 18; ++k) at = Wait(1128, at) + 1;
    // A G-sensor event, then a manual one.
    peer_->SendInfo(4028, info);
    at = Wait(1108, at);
    const size_t gsensor = Wait(1109, at);
    EXPECT_EQ(Next(gsensor), 1131);
    ASSERT_TRUE(BothFinished(peer_->Log()[gsensor]));
    peer_->SendInfo(4029, info);
    at = Wait(1110, gsensor);
    const size_t manual = Wait(1111, at);
    EXPECT_EQ(Next(manual), 1131);
    ASSERT_TRUE(BothFinished(peer_->Log()[manual]));
    // To parking: motion is detected, the controller answers with a motion event.
    peer_->SendInfo(4011, info);
    at = Wait(1103, manual);
    board_.Write("/run/qenbb/motion", "1");
    at = Wait(1112, at);
    peer_->SendInfo(4030, info);
    at = Wait(1113, at);
    const size_t motion = Wait(1114, at);
    EXPECT_EQ(Next(motion), 1131);
    ASSERT_TRUE(BothFinished(peer_->Log()[motion]));
    peer_->SendInfo(4002, info);
    Wait(1098, motion);

    const std::string evt = Name(peer_->Log()[gsensor]);
    const std::string usr = Name(peer_->Log()[manual]);
    const std::string prk = Name(peer_->Log()[motion]);
    EXPECT_TRUE(Matches(evt, "/mnt/mmc/EVENT/[0-9]{8}_[0-9]{6}_EVT_[12]\\.avi")) << evt;
    EXPECT_TRUE(Matches(usr, "/mnt/mmc/USER/[0-9]{8}_[0-9]{6}_USR_[12]\\.avi")) << usr;
    EXPECT_TRUE(Matches(prk, "/mnt/mmc/PARK/[0-9]{8}_[0-9]{6}_PRK_[12]\\.avi")) << prk;
    // Each event wrote a clip per channel from the same second; the first
    // channel to finish reports the event.
    const auto pair = [](std::string name) {
        name = name.substr(name.rfind('/') + 1);
        std::vector<std::string> both = {name, name};
        both[0][name.size() - 5] = '1';
        both[1][name.size() - 5] = '2';
        return both;
    };
    EXPECT_EQ(Recordings("EVENT"), pair(evt));
    EXPECT_EQ(Recordings("USER"), pair(usr));
    EXPECT_EQ(Recordings("PARK"), pair(prk));
    EXPECT_EQ(Reserves("EVENT"), 2u);
    EXPECT_EQ(Reserves("PARK"), 2u);
    EXPECT_EQ(Reserves("USER"), 0u);

    // The continuous kind holds its newest clips, the older ones rotated out;
    // a clip an event cut before its first frame went back to being a reserve.
    std::vector<std::string> inf;
    for (const std::string& n : NamesOf(1128)) {
        EXPECT_TRUE(Matches(n, "/mnt/mmc/INF/[0-9]{8}_[0-9]{6}_INF_[12]\\.(avi|tmp)")) << n;
        const std::string base = n.substr(n.rfind('/') + 1);
        if (base.compare(base.size() - 3, 3, "avi") == 0) {
            inf.push_back(base);
        } else {
            EXPECT_NE(access(Host(n).c_str(), F_OK), 0) << n;
        }
    }
    std::sort(inf.begin(), inf.end());
    const size_t kept = 13 - Reserves("INF");
    ASSERT_GT(inf.size(), kept);
    EXPECT_EQ(Recordings("INF"), std::vector<std::string>(inf.end() - static_cast<long>(kept), inf.end()));

    // Every file is its kind's fixed size, nothing is left unfinished, every
    // clip decodes and has its thumbnail; the rotated ones have none.
    for (const char* folder : {"INF", "EVENT", "PARK", "USER"}) {
        EXPECT_TRUE(FilesIn(Host(std::string("/mnt/mmc/") + folder), ".tmp").empty()) << folder;
        for (const std::string& n : FilesIn(Host(std::string("/mnt/mmc/") + folder), "")) {
            if (n == "." || n == "..") continue;
            const std::string host = Host(std::string("/mnt/mmc/") + folder + "/" + n);
            EXPECT_EQ(SizeOf(host), kFixed) << n;
            if (n[0] == '.') {
                EXPECT_TRUE(Matches(n, "\\.RVX_REC_RESERVED[0-9]{4}\\.SYS")) << n;
                continue;
            }
            const bbtest::ClipProbe p = bbtest::ProbeClip(host);
            EXPECT_EQ(p.width, n[n.size() - 5] == '1' ? 320 : 160) << n;
            EXPECT_GE(p.frames, 1) << n;
            const std::string thumb = board_.Read("/mnt/mmc/CONFIG/.thumb/" + n.substr(0, n.size() - 4) + ".jpg");
            EXPECT_EQ(thumb.substr(0, 2), "\xff\xd8") << n;
            EXPECT_LE(thumb.size(), 16384u) << n;
        }
    }
    EXPECT_NE(access(Host("/mnt/mmc/CONFIG/.thumb/" + inf.front().substr(0, inf.front().size() - 4) + ".jpg").c_str(),
                     F_OK),
              0);
}

TEST_F(CardSession, ClipNamesGoOnAcrossRestartsAndTheFullCardRotatesTheOldest) {
    // Two recorder runs on one board root, each ten times faster than real
    // time: the board's clock goes on from where the first left it, so the
    // second run's names all come later and rotation takes the first run's.
    SetCard("blocks", "100");
    CAMWRITER_INFO info = TwoChannels();
    info.fixedEnable = 1;
    std::vector<std::vector<std::string>> runs;
    size_t at = 0;
    for (int run = 0; run < 2; ++run) {
        Start();
        peer_->SendInfo(4001, info);
        at = Wait(1097, at);
        const size_t first = at;
        for (int k = 0; k < 12; ++k) at = Wait(1128, at) + 1;
        peer_->SendInfo(4002, info);
        at = Wait(1098, at);
        proc_->Signal(SIGTERM);
        ASSERT_EQ(proc_->Wait(10s), 0);
        std::vector<std::string> names;
        for (size_t i = first; i < peer_->Size(); ++i) {
            const std::string n = Name(peer_->Log()[i]);
            if (peer_->Log()[i].id == 1128 && n.compare(n.size() - 3, 3, "avi") == 0) names.push_back(n.substr(n.rfind('/') + 1));
        }
        std::sort(names.begin(), names.end());
        ASSERT_FALSE(names.empty());
        runs.push_back(names);
    }
    EXPECT_LT(runs[0].back().substr(0, 15), runs[1].front().substr(0, 15));
    std::vector<std::string> all = runs[0];
    all.insert(all.end(), runs[1].begin(), runs[1].end());
    // What is left is the newest clips, however many the card holds.
    const std::vector<std::string> left = Recordings("INF");
    ASSERT_GT(all.size(), left.size());
    EXPECT_EQ(left, std::vector<std::string>(all.end() - static_cast<long>(left.size()), all.end()));
    EXPECT_EQ(std::count(left.begin(), left.end(), runs[0].front()), 0);
}

TEST_F(CardSession, AClipCutByAKilledRecorderIsRepairedAtTheNextStart) {
    // Long clips at 2 Mbit/s: the writer has put a part of each on the card
    // well before it ends.
    CAMWRITER_INFO info = TwoChannels();
    info.durationDrive = 60000;
    info.bitrate.driveFrontBitrate = info.bitrate.driveRearBitrate = 2000000;
    Start();
    peer_->SendInfo(4001, info);
    Wait(1097, 0);
    std::vector<std::string> open;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            peer_->Poll();  // the reports must not fill the queue
            open = FilesIn(Host("/mnt/mmc/INF"), ".tmp");
            if (open.size() != 2) return false;
            for (const std::string& n : open) {
                if (SizeOf(Host("/mnt/mmc/INF/" + n)) < (1 << 20)) return false;
            }
            return true;
        },
        10s));
    proc_->Signal(SIGKILL);
    proc_->Wait(5s);
    ASSERT_EQ(FilesIn(Host("/mnt/mmc/INF"), ".tmp"), open);

    Start();
    const size_t from = peer_->Size();
    peer_->SendInfo(4001, info);
    Wait(1097, from);
    for (const std::string& n : open) {
        SCOPED_TRACE(n);
        const std::string avi = "/mnt/mmc/INF/" + n.substr(0, n.size() - 3) + "avi";
        const bbtest::ClipProbe p = bbtest::ProbeClip(Host(avi));
        EXPECT_EQ(p.width, n[n.size() - 5] == '1' ? 320 : 160);
        EXPECT_GE(p.frames, 3);
        bool ran = false;
        for (const std::string& line : board_.Journal()) {
            if (line.find(" run /mnt/blackbox/bin/clipmend /mnt/mmc/INF/" + n) != std::string::npos) ran = true;
        }
        EXPECT_TRUE(ran);
        EXPECT_NE(proc_->Output().find("changed name (" + avi + ")"), std::string::npos);
    }
    for (const std::string& line : board_.Journal()) EXPECT_EQ(line.find(" sh "), std::string::npos) << line;
}

TEST_F(CardSession, ForeignAndBrokenFilesStayAndAFillingCardRotatesOnlyRecordings) {
    SetCard("blocks", "100");
    // Files the recorder must leave as they are, and broken recordings.
    const std::vector<std::string> foreign = {"/mnt/mmc/notes.txt", "/mnt/mmc/CONFIG/keep.cfg",
                                              "/mnt/mmc/INF/readme.txt", "/mnt/mmc/INF/20250231_120000_INF_1.avi",
                                              "/mnt/mmc/INF/20250102_120000_INF_1.avi.bak"};
    for (const std::string& f : foreign) board_.Write(f, "foreign " + f);
    board_.Write("/mnt/mmc/INF/20200101_000001_INF_1.avi", "RIFF");
    ASSERT_EQ(truncate(Host("/mnt/mmc/INF/20200101_000001_INF_1.avi").c_str(), 0), 0);
    board_.Write("/mnt/mmc/INF/20200101_000002_INF_1.avi", "RIFF\x10\0\0\0AVI LIST");
    board_.Write("/mnt/mmc/EVENT/20200101_000003_EVT_1.tmp", "not a clip");
    CAMWRITER_INFO info = TwoChannels();
    Start();
    peer_->SendInfo(4001, info);
    size_t at = Wait(1097, 0);
    for (int k = 0; k < 6; ++k) at = Wait(1128, at) + 1;

    // Something fills the card in the middle of a clip: about two clips of
    // room are left.
    struct statfs fs {};
    ASSERT_EQ(BoardStatfs("/mnt/mmc", &fs), 0);
    const int64_t fill = static_cast<int64_t>(fs.f_bfree) * fs.f_bsize - 5 * 32768;
    ASSERT_GT(fill, 0);
    board_.Write("/mnt/mmc/big.bin", "x");
    ASSERT_EQ(truncate(Host("/mnt/mmc/big.bin").c_str(), fill), 0);
    const size_t filled = peer_->Size();
    for (int k = 0; k < 8; ++k) at = Wait(1128, at) + 1;
    peer_->SendInfo(4002, info);
    Wait(1098, at);

    for (const std::string& f : foreign) EXPECT_EQ(board_.Read(f), "foreign " + f + "\n") << f;
    EXPECT_EQ(SizeOf(Host("/mnt/mmc/big.bin")), fill);
    // The unrepairable file stays unfinished and is told of; the broken old
    // recordings were the oldest and made room first.
    EXPECT_EQ(board_.Read("/mnt/mmc/EVENT/20200101_000003_EVT_1.tmp"), "not a clip\n");
    const std::string out = proc_->Output();
    EXPECT_NE(out.find("[clipmend] /mnt/mmc/EVENT/20200101_000003_EVT_1.tmp failed!"), std::string::npos);
    EXPECT_NE(out.find("/mnt/mmc/INF: 3 foreign files left as they are"), std::string::npos);
    EXPECT_NE(out.find("/mnt/mmc: 1 recordings are empty"), std::string::npos);
    const std::vector<std::string> left = Recordings("INF");
    EXPECT_EQ(std::count(left.begin(), left.end(), "20200101_000001_INF_1.avi"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "20200101_000002_INF_1.avi"), 0);
    // After the card filled up the kind kept recording in what room it had,
    // making it from its own oldest clips.
    size_t clips = 0;
    for (const std::string& n : left) clips += n.size() == 25 && n.compare(0, 4, "2020") != 0 ? 1 : 0;
    EXPECT_GE(clips, 1u);
    EXPECT_LT(clips, 14u);
    size_t rotated = 0;
    for (size_t i = 0; i < filled; ++i) {
        const IPCMessage& m = peer_->Log()[i];
        if (m.id == 1128) rotated += access(Host(Name(m)).c_str(), F_OK) != 0 ? 1 : 0;
    }
    EXPECT_GE(rotated, 1u);
    EXPECT_TRUE(proc_->Running());
}

}  // namespace
