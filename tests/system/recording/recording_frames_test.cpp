// What camwriter's frames show, read back from its clips with ffmpeg and
// the engine's own font: the seconds before an event at the head of its
// clip, a crash on a card that has rotated, the bench mode's ISP overlay.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BoardClock.h"
#include "ClipFrames.h"
#include "ClipProbe.h"
#include "ControllerPeer.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFps = 10;

// One front camera of 640 x 360 (wide enough for the overlay's time), or larger.
CAMWRITER_INFO WideInfo(int bitrate, int width = 640, int height = 360) {
    CAMWRITER_INFO r = rectest::SmallInfo();
    r.resolution.captureWidth[0] = r.resolution.driveEncWidth[0] = r.resolution.parkEncWidth[0] = width;
    r.resolution.captureHeight[0] = r.resolution.driveEncHeight[0] = r.resolution.parkEncHeight[0] = height;
    r.bitrate.driveFrontBitrate = r.bitrate.parkFrontBitrate = bitrate;
    return r;
}

// The start time a recording's name gives, in the board's local time.
time_t NameTime(const std::string& name) {
    const size_t slash = name.rfind('/');
    struct tm t {};
    if (sscanf(name.c_str() + (slash == std::string::npos ? 0 : slash + 1), "%4d%2d%2d_%2d%2d%2d", &t.tm_year,
               &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
        return -1;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    return mktime(&t);
}

// The clip being written in a folder (the newest unfinished one), "" when none.
std::string Writing(const bbtest::TestBoard& board, const std::string& folder) {
    std::vector<std::string> tmp = rectest::FilesIn(board.Path(folder), ".tmp");
    std::string newest;
    for (const std::string& t : tmp) {
        if (newest.empty() || t > newest) newest = t;
    }
    return newest.empty() ? "" : folder + "/" + newest;
}

std::string Line(const bbtest::Picture& p) { return bbtest::OverlayLine(p); }

TEST(RecordingFrames, AKillOnARotatedCardLeavesRepairedClipsOfTheirOwnFramesOnly) {
    bbtest::TestBoard board;
    // A 64 MiB card holds five or six drive clips: it rotates soon.
    board.Write("/run/volumes/mmcblk0p1.vol", "fstype=vfat\nro=0\nbsize=32768\nblocks=2048\nbfree=auto\n");
    CAMWRITER_INFO info = WideInfo(8000000);  // 100,000-byte frames: a write holds about ten
    info.durationDrive = 5000;
    info.fixedEnable = 1;
    info.fixedSize.fixedDrv[0] = 6 << 20;
    info.fixedSize.fixedEvt[0] = info.fixedSize.fixedPark[0] = info.fixedSize.fixedUser[0] = 262144;
    info.fixedSize.fixedJpeg[0] = 524288;
    const auto env = board.Env({{"BB_SIM_SPEED", "10"}});
    rectest::ControllerPeer peer(board.IpcKey());
    auto cw = std::make_unique<bbtest::TestProcess>(std::vector<std::string>{bbtest::ProgramDir() + "/camwriter"}, env);
    peer.SendInfo(4001, info);
    ASSERT_GE(peer.WaitFor(1097, 10s), 0) << cw->Output();
    const std::string inf = board.Path("/mnt/mmc/INF");
    // Rotated: no reserve file is left and more clips were done than the folder holds.
    auto reserves = [&] { return rectest::FilesIn(inf, ".SYS").size(); };
    size_t done = 0;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            peer.Poll();
            done = 0;
            for (const IPCMessage& m : peer.Log()) done += m.id == 1128 ? 1 : 0;
            return reserves() == 0 && done >= rectest::FilesIn(inf, ".avi").size() + 2;
        },
        60s))
        << cw->Output();
    // Cut two seconds into a clip.
    std::string writing;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            writing = Writing(board, "/mnt/mmc/INF");
            return !writing.empty() && BoardWallTime() >= NameTime(writing) + 2;
        },
        20s));
    cw->Signal(SIGKILL);
    cw->Wait(10s);
    const time_t cut = BoardWallTime();
    const std::vector<std::string> unfinished = rectest::FilesIn(inf, ".tmp");
    ASSERT_FALSE(unfinished.empty());

    // The restart's card set-up repairs them.
    cw = std::make_unique<bbtest::TestProcess>(std::vector<std::string>{bbtest::ProgramDir() + "/camwriter"}, env);
    const size_t mark = peer.Size();
    peer.SendInfo(4001, info);
    ASSERT_GE(peer.WaitFor(1097, 20s, mark), 0) << cw->Output();
    peer.SendInfo(4002, info);
    ASSERT_GE(peer.WaitFor(1098, 20s, mark), 0) << cw->Output();
    for (const std::string& tmp : unfinished) {
        SCOPED_TRACE(tmp);
        const std::string host = inf + "/" + tmp.substr(0, tmp.size() - 3) + "avi";
        const time_t start = NameTime(tmp);
        const bbtest::ClipProbe probe = bbtest::ProbeClip(host);
        // Its length is what was recorded before the cut: less a write's
        // worth at most, and nothing of the older clip the file held.
        const long recorded = (cut - start) * kFps;
        EXPECT_GE(probe.frames, recorded - 12 - kFps) << cw->Output();
        EXPECT_LE(probe.frames, recorded + kFps);
        EXPECT_LT(probe.frames, 5 * kFps);
        std::string out;
        bbtest::RunCapture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + host + "'", &out);
        EXPECT_NEAR(atof(out.c_str()) * kFps, probe.frames, 1.5) << out;
        const auto frames = bbtest::ClipPictures(host);
        ASSERT_EQ(static_cast<int>(frames.size()), probe.frames);
        const time_t first = bbtest::TextTime(Line(frames.front()));
        const time_t last = bbtest::TextTime(Line(frames.back()));
        EXPECT_LE(std::abs(static_cast<long>(first - start)), 1) << Line(frames.front());
        EXPECT_GE(last, start) << Line(frames.back());
        EXPECT_LE(last, cut) << Line(frames.back());
        EXPECT_EQ(bbtest::DecodeWarnings(host), "");
    }
    cw->Signal(SIGTERM);
    EXPECT_EQ(cw->Wait(20s), 0);
}

TEST(RecordingFrames, AnEventClipBeginsWithTheSecondsBeforeTheShock) {
    bbtest::TestBoard board;
    CAMWRITER_INFO info = WideInfo(800000);
    info.durationDrive = 60000;
    info.durationEvent[0] = 3000;  // pre-time
    info.durationEvent[1] = 2000;
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "4"}}));
    peer.SendInfo(4001, info);
    ASSERT_GE(peer.WaitFor(1097, 10s), 0) << cw.Output();
    std::string writing;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            writing = Writing(board, "/mnt/mmc/INF");
            return !writing.empty() && BoardWallTime() >= NameTime(writing) + 6;
        },
        20s));
    const time_t shock = BoardWallTime();
    const size_t mark = peer.Size();
    peer.SendInfo(4028, info);
    const int stopped = peer.WaitFor(1109, 20s, mark);
    ASSERT_GE(stopped, 0) << cw.Output();
    const std::string event = rectest::NameOf(peer.Log()[static_cast<size_t>(stopped)]);
    const std::string drive = writing.substr(0, writing.size() - 3) + "avi";
    const auto ev = bbtest::ClipPictures(board.Path(event));
    const auto dr = bbtest::ClipPictures(board.Path(drive));
    ASSERT_EQ(ev.size(), 5u * kFps) << event;
    ASSERT_FALSE(dr.empty()) << drive;
    // The drive clip's picture of each second.
    std::map<time_t, std::vector<const bbtest::Picture*>> driveAt;
    for (const bbtest::Picture& p : dr) driveAt[bbtest::TextTime(Line(p))].push_back(&p);
    // The pre-time: pictures from before the shock, a second apart, each the
    // drive clip's of its second.
    std::vector<time_t> seconds;
    for (size_t i = 0; i < 3 * kFps; ++i) {
        SCOPED_TRACE(i);
        const time_t t = bbtest::TextTime(Line(ev[i]));
        ASSERT_NE(t, -1) << Line(ev[i]);
        EXPECT_LE(t, shock);
        EXPECT_GE(t, shock - 4);
        if (seconds.empty() || seconds.back() != t) {
            if (!seconds.empty()) {
                EXPECT_EQ(t, seconds.back() + 1);
                EXPECT_FALSE(bbtest::SamePicture(ev[i], ev[i - 1]));
            }
            seconds.push_back(t);
        }
        bool found = false;
        for (const bbtest::Picture* p : driveAt[t]) found = found || bbtest::SamePicture(*p, ev[i]);
        EXPECT_TRUE(found) << Line(ev[i]);
    }
    EXPECT_GE(seconds.size(), 3u);
    // After the shock the clip goes on to its end.
    EXPECT_GE(bbtest::TextTime(Line(ev.back())), shock + 1);
    cw.Signal(SIGTERM);
    EXPECT_EQ(cw.Wait(20s), 0);
}

// A clip's first frame recorded on a board, with what the card holds.
bbtest::Picture FirstFrame(const std::map<std::string, std::string>& cardFiles) {
    bbtest::TestBoard board;
    for (const auto& [path, content] : cardFiles) {
        const std::string dir = path.substr(0, path.rfind('/'));
        std::string out;
        bbtest::RunCapture("mkdir -p '" + board.Path(dir) + "'", &out);
        board.Write(path, content);
    }
    // Wide enough for the longest line of the bench text.
    CAMWRITER_INFO info = WideInfo(4000000, 1280, 720);
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "4"}}));
    peer.SendInfo(4001, info);
    bbtest::Picture first;
    const int done = peer.WaitFor(1128, 20s);
    EXPECT_GE(done, 0) << cw.Output();
    if (done >= 0) {
        const auto frames = bbtest::ClipPictures(board.Path(rectest::NameOf(peer.Log()[static_cast<size_t>(done)])));
        if (!frames.empty()) first = frames.front();
    }
    cw.Signal(SIGTERM);
    EXPECT_EQ(cw.Wait(20s), 0);
    return first;
}

TEST(RecordingFrames, TheBenchFileTurnsTheOverlayLineIntoTheIspOverlay) {
    const bbtest::Picture plain = FirstFrame({});
    ASSERT_GT(plain.width, 0);
    const int h = plain.height;
    EXPECT_EQ(Line(plain).find("[ARDENO TALO_FHD V1.03] "), 1u) << Line(plain);  // after its leading blank
    EXPECT_NE(bbtest::TextTime(Line(plain)), -1);
    EXPECT_EQ(bbtest::ReadText(plain, 10, 10, 2), "");
    EXPECT_EQ(bbtest::ReadText(plain, 0, h - 30, 3), "");

    // The bench's files, the settings file not what a reader expects; the
    // ISP data path names a text file with a line too long and a binary one.
    const std::string longLine(300, 'X');
    const bbtest::Picture bench = FirstFrame({
        {"/mnt/mmc/apifile/config.ini", std::string("\x00\xff[[[=\x01\n\n=", 10)},
        {"/mnt/mmc/apifile/isp_ver.txt", "V5.1.2\n"},
        {"/mnt/mmc/CONFIG/isp_debug.txt", "/mnt/mmc/CONFIG/bench.txt\n"},
        {"/mnt/mmc/CONFIG/bench.txt", "GAIN=16\n" + longLine + "\n\x01\x02\xfe\nEND\n"},
    });
    ASSERT_GT(bench.width, 0);
    // No overlay line; the statistics line double size at the bottom.
    EXPECT_EQ(Line(bench).find("ARDENO"), std::string::npos) << Line(bench);
    const std::string stats = bbtest::ReadText(bench, 0, h - 30, 3);
    EXPECT_EQ(stats.rfind("[V5.1.2] TS:", 0), 0u) << stats;
    EXPECT_NE(stats.find(" BR:"), std::string::npos) << stats;
    EXPECT_NE(stats.find(" ISO:00100"), std::string::npos) << stats;
    // The text file from the top, each line cut to 63 characters.
    EXPECT_EQ(bbtest::ReadText(bench, 10, 10, 2), "/MNT/MMC/CONFIG/BENCH.TXT");
    EXPECT_EQ(bbtest::ReadText(bench, 10, 30, 2), "GAIN=16");
    EXPECT_EQ(bbtest::ReadText(bench, 10, 50, 2), std::string(63, 'X'));
    EXPECT_EQ(bbtest::ReadText(bench, 10, 90, 2), "END");
}

}  // namespace
