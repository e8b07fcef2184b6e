// clipview playing camwriter's clips on a test board: the screens' requests
// and the player's reports over the real queue, the picture in the frame
// buffer, captures checked against ffmpeg, bad input, start modes, signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlaybackFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace playtest;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spill(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

std::string Sh(const std::string& cmd) {
    std::string out;
    bbtest::RunCapture(cmd, &out);
    return out;
}

// Waits until the frame buffer shows bar `k` of channel `ch` at (x, y).
bool WaitBar(const PlayBoard& b, int x, int y, int k, int ch) {
    int rgb[3];
    BarColour(k, ch, rgb);
    return bbtest::WaitFor([&] { return ShowsColour(b, x, y, rgb); }, 3s);
}

// Whole-screen bars of a channel of width w drawn over 480 pixels: the
// centre of bar k.
int FullBarX(int w, int k) {
    const int bar = (w / 8) / 16 * 16;
    return (bar * k + bar / 2) * 480 / w;
}

bool EmptyPaths(const PlayerInfo& i) {
    for (const auto& p : i.filePath) {
        for (char c : p) {
            if (c != 0) return false;
        }
    }
    return true;
}

struct Player {
    PlayBoard b;
    ScreenPeer peer{b.board.IpcKey()};
    std::unique_ptr<bbtest::TestProcess> cv;
    explicit Player(const std::vector<std::string>& args = {}) { cv = b.Start(args); }
    // Every player ends cleanly at the test's end (a sanitizer's report in
    // it would end it otherwise).
    ~Player() {
        if (cv->Running()) {
            cv->Signal(SIGTERM);
            EXPECT_EQ(cv->Wait(5s), 0) << cv->Output();
        }
    }
    Report PlayAndWait(const PlayerInfo& req, int id = IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START) {
        peer.Play(req);
        return peer.WaitFor(id);
    }
};

TEST(Playback, ReportsAreTrueToTheClipThroughPauseSeekAndEnd) {
    Player p;
    const std::string probed =
        Sh("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + FrontClipHost() + "'");
    p.peer.Play(Request({kFront}));
    const Report first = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    ASSERT_EQ(first.id, IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE) << p.cv->Output();
    const Report start = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    ASSERT_EQ(start.id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    EXPECT_STREQ(start.info.version, "0.20");
    EXPECT_TRUE(EmptyPaths(start.info));
    EXPECT_EQ(start.info.playStatus, 1);
    EXPECT_EQ(start.info.playFileType, 0);
    EXPECT_EQ(start.info.totalTime, static_cast<int>(atof(probed.c_str()) * 1000 + 0.5));
    EXPECT_EQ(start.info.totalTime, kClipMs);
    EXPECT_EQ(start.info.chNum, 1);
    EXPECT_EQ(start.info.width[0], kFrontW);
    EXPECT_EQ(start.info.height[0], kFrontH);
    EXPECT_EQ(start.info.errorStatus, 0);
    EXPECT_EQ(start.info.pipType, 2);

    // Once a second, a position that moves with the clock. The play time
    // between two updates is set against the real time between their arrival,
    // since a loaded machine's late tick moves both alike.
    const Report u1 = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    const auto at1 = std::chrono::steady_clock::now();
    const Report u2 = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    const auto at2 = std::chrono::steady_clock::now();
    ASSERT_EQ(u2.id, IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE) << p.cv->Output();
    const int played = u2.info.playTime - u1.info.playTime;
    const int real = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(at2 - at1).count());
    EXPECT_GE(played, 300);
    // How late the test sees each update is the test's own scheduling: the
    // allowance scales with the build.
    EXPECT_NEAR(played, real, bbtest::Deadline(std::chrono::milliseconds(400)).count()) << "real " << real << " ms";

    p.peer.Send(IPC_MSG_ID_CLIPVIEW_PAUSE, nullptr, 0);
    const Report paused = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_PAUSED);
    EXPECT_EQ(paused.info.playStatus, 2);
    const Report f1 = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    const Report f2 = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    EXPECT_EQ(f1.info.playTime, f2.info.playTime);
    EXPECT_EQ(f2.info.playStatus, 2);

    // A seek while paused resumes first.
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_SEEK, 6000);
    const Report resumed = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_RESUME);
    EXPECT_EQ(resumed.info.playStatus, 1);
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_SEEK, 6000);
    const Report after = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    EXPECT_GE(after.info.playTime, 6000);

    // About 2 s of play are left; real time, so a loaded machine adds to it.
    const Report end = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE, 10s);
    ASSERT_EQ(end.id, IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE) << p.cv->Output();
    EXPECT_EQ(end.info.playStatus, 0);
    EXPECT_EQ(end.info.playTime, 0);
    EXPECT_EQ(end.info.totalTime, 0);
    EXPECT_EQ(end.info.width[0], kFrontW);  // the rest of the last play stays
    EXPECT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE, 1500ms).id, 0);
    EXPECT_TRUE(p.cv->Running());
}

TEST(Playback, SeekShowsTheClipsPictureAndTheCaptureIsThatFrame) {
    Player p;
    ASSERT_EQ(p.PlayAndWait(Request({kFront})).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_SEEK, 4000);
    const Report at = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    EXPECT_GE(at.info.playTime, 4000);
    EXPECT_LT(at.info.playTime, 5100);
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_PAUSE, nullptr, 0);
    const Report paused = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_PAUSED);
    ASSERT_EQ(paused.info.playStatus, 2);
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(WaitBar(p.b, FullBarX(kFrontW, k), 160, k, 0)) << "bar " << k;
    }

    p.peer.Send(IPC_MSG_ID_CLIPVIEW_CAPTURE, "/mnt/mmc/capture.jpg", 21);
    const Report cap = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_SUCCESS);
    ASSERT_EQ(cap.id, IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_SUCCESS) << p.cv->Output();
    const std::string capture = p.b.board.Path("/mnt/mmc/capture.jpg");
    EXPECT_EQ(Sh("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + capture + "'"),
              "mjpeg,320,240\n");
    // The very frame ffmpeg finds at that position, within JPEG's loss.
    char ss[32];
    snprintf(ss, sizeof ss, "%.3f", at.info.playTime / 1000.0);
    const std::string want = Sh(std::string("ffmpeg -v error -ss ") + ss + " -i '" + FrontClipHost() +
                                "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    const std::string got = Sh("ffmpeg -v error -i '" + capture + "' -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(got.size(), static_cast<size_t>(kFrontW * kFrontH * 3));
    ASSERT_EQ(want.size(), got.size());
    double diff = 0;
    for (size_t i = 0; i < got.size(); ++i) diff += std::abs(static_cast<uint8_t>(got[i]) - static_cast<uint8_t>(want[i]));
    EXPECT_LT(diff / static_cast<double>(got.size()), 6.0);

    p.peer.Send(IPC_MSG_ID_CLIPVIEW_CAPTURE, "/mnt/mmc/NOFOLDER/c.jpg", 24);
    EXPECT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_FAIL).id, IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_FAIL);
}

TEST(Playback, PictureInPictureLayoutsAndZoom) {
    Player p;
    const Report two = p.PlayAndWait(Request({kFront, kRear}, 1, 0));
    ASSERT_EQ(two.id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START) << p.cv->Output();
    EXPECT_EQ(two.info.chNum, 2);
    EXPECT_EQ(two.info.width[0], kFrontW);
    EXPECT_EQ(two.info.width[1], kRearW);
    EXPECT_EQ(two.info.height[1], kRearH);
    EXPECT_EQ(two.info.totalTime, kClipMs);
    EXPECT_EQ(two.info.pip, 2);
    // pipType 0: the front on the whole display, the rear in the upper right
    // quarter (its 160 pixels over 240: bars 24 pixels wide). The front is
    // read below the rear's window and above the overlay line of its clip.
    EXPECT_TRUE(WaitBar(p.b, FullBarX(kFrontW, 0), 250, 0, 0));
    EXPECT_TRUE(WaitBar(p.b, FullBarX(kFrontW, 3), 250, 3, 0));
    for (int k : {0, 2, 5}) EXPECT_TRUE(WaitBar(p.b, 240 + 24 * k + 12, 80, k, 1)) << "rear bar " << k;

    // pipType 1: the other way round.
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_PIP_TYPE, 1);
    for (int k : {0, 4}) EXPECT_TRUE(WaitBar(p.b, FullBarX(kRearW, k), 300, k, 1)) << "rear bar " << k;
    for (int k : {1, 6}) EXPECT_TRUE(WaitBar(p.b, 240 + 24 * k + 12, 80, k, 0)) << "front bar " << k;

    // Zoom on a single clip: the upper left quarter over the whole display.
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_STOP, nullptr, 0);
    ASSERT_EQ(p.PlayAndWait(Request({kFront})).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    const int32_t zoom[PLAYER_ZOOM_WORDS] = {1, 2, 0, 0, 480, 320, 480, 320, 240, 160};
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_ZOOM, zoom, sizeof zoom);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(WaitBar(p.b, 2 * FullBarX(kFrontW, k), 200, k, 0)) << "zoomed bar " << k;
    const int32_t none[PLAYER_ZOOM_WORDS] = {0, 2, 0, 0, 480, 320, 480, 320, 480, 320};
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_ZOOM_EXIT, none, sizeof none);
    EXPECT_TRUE(WaitBar(p.b, FullBarX(kFrontW, 7), 200, 7, 0));
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_PAUSE, nullptr, 0);
    EXPECT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_PAUSED).info.zoomStep, 0);
}

TEST(Playback, FastPlayStepsByTheSpeedTable) {
    Player p;
    ASSERT_EQ(p.PlayAndWait(Request({kFront})).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_FF, 3);
    // One jump of 3 s half a second later, reported at normal speed.
    const Report ff = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    EXPECT_EQ(ff.info.playSpeed, 1);
    EXPECT_GE(ff.info.playTime, 3400);
    EXPECT_LE(ff.info.playTime, 4300);

    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_REW, -2);
    const Report rew = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    EXPECT_EQ(rew.info.playSpeed, 1);
    EXPECT_LE(rew.info.playTime, ff.info.playTime - 1000);

    // A backward step that would pass the start goes to 0, for any speed.
    for (const int32_t speed : {-4, -10, INT32_MIN}) {
        SCOPED_TRACE(speed);
        p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_REW, speed);
        const Report zero = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
        EXPECT_EQ(zero.info.playTime, 0);
        EXPECT_EQ(zero.info.playSpeed, 1);
    }
    // Speeds past 4 step as far (the screens send 10).
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_FF, 5);
    const Report five = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    EXPECT_EQ(five.info.playSpeed, 1);
    EXPECT_GE(five.info.playTime, 5000);
    EXPECT_LE(five.info.playTime, 6500);
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_REW, -5);
    EXPECT_LE(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE).info.playTime, 2000);

    // Speed 0 starts one second before the end; a forward step past the end
    // ends the play once.
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_STOP, nullptr, 0);
    ASSERT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_STOP).info.playStatus, 0);
    const Report late = p.PlayAndWait(Request({kFront}, 0));
    EXPECT_GE(late.info.playTime, kClipMs - 1000);
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_FF, 4);
    const Report end = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE);
    ASSERT_EQ(end.id, IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE) << p.cv->Output();
    EXPECT_EQ(end.info.playStatus, 0);
    EXPECT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE, 1500ms).id, 0);
    // The largest speed passes the end from the start, without an overflow.
    for (const int32_t speed : {10, INT32_MAX}) {
        SCOPED_TRACE(speed);
        ASSERT_EQ(p.PlayAndWait(Request({kFront})).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
        p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_FF, speed);
        EXPECT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE).info.playStatus, 0);
    }
}

TEST(Playback, StillPictureFromTheCommandLine) {
    PlayBoard b;
    ASSERT_EQ(system(("mkdir -p '" + b.board.Path("/mnt/mmc/JPEG") + "' && ffmpeg -v error -i '" + FrontClipHost() +
                      "' -frames:v 1 '" + b.board.Path("/mnt/mmc/JPEG/snap.JPG") + "'")
                         .c_str()),
              0);
    ScreenPeer peer(b.board.IpcKey());
    auto cv = b.Start({"-f/mnt/mmc/JPEG/snap.JPG"});
    const Report r = peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    ASSERT_EQ(r.id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START) << cv->Output();
    EXPECT_EQ(r.info.playFileType, 1);
    EXPECT_EQ(r.info.chNum, 1);
    EXPECT_EQ(r.info.totalTime, 0);
    EXPECT_EQ(r.info.pipType, 2);
    EXPECT_TRUE(WaitBar(b, FullBarX(kFrontW, 2), 100, 2, 0));
    // A picture does not pause; the report says so.
    peer.Send(IPC_MSG_ID_CLIPVIEW_PAUSE, nullptr, 0);
    EXPECT_EQ(peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_PAUSED).info.playStatus, 1);
    cv->Signal(SIGTERM);
    EXPECT_EQ(cv->Wait(5s), 0);
}

struct BadFile {
    const char* name;
    std::string (*make)(const std::string& clip);  // content from the good clip
    int report;
    int errorStatus;
};

size_t Find(const std::string& data, const char* what) {
    const size_t at = data.find(what);
    return at == std::string::npos ? data.size() : at;
}

const BadFile kBadFiles[] = {
    {"empty", [](const std::string&) { return std::string(); }, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR, 2},
    {"text", [](const std::string&) { return std::string("not a clip\n"); }, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR, 2},
    {"headers only", [](const std::string& c) { return c.substr(0, Find(c, "movi") + 4); },
     IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR, 2},
    // What a power loss leaves: cut inside a frame; or whole frames and no index.
    {"cut", [](const std::string& c) { return c.substr(0, c.size() / 3 + 7); }, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START, 0},
    {"no index", [](const std::string& c) { return c.substr(0, Find(c, "idx1")); }, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START,
     0},
    // Still being recorded: no index and the header's sizes and counts unset.
    {"recording",
     [](const std::string& c) {
         std::string d = c.substr(0, Find(c, "idx1"));
         memset(&d[Find(d, "movi") - 4], 0, 4);
         memset(&d[4], 0, 4);
         memset(&d[48], 0, 4);  // total frames
         return d;
     },
     IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START, 0},
};

TEST(Playback, BrokenFilesAndBadPathsGoToTheErrorStatus) {
    Player p;
    const std::string clip = Slurp(FrontClipHost());
    for (const BadFile& f : kBadFiles) {
        SCOPED_TRACE(f.name);
        const std::string name = std::string("/mnt/mmc/INF/") + f.name + ".avi";
        const std::string data = f.make(clip);
        Spill(p.b.board.Path(name), data);
        const Report r = p.PlayAndWait(Request({name}), f.report);
        ASSERT_EQ(r.id, f.report) << p.cv->Output();
        EXPECT_EQ(r.info.errorStatus, f.errorStatus);
        if (f.report == IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START) {
            // It plays what it holds: whole frames of 100 ms each.
            const size_t held = data.size() < clip.size() / 2 ? data.size() * kFrontFrames / clip.size() : kFrontFrames;
            EXPECT_NEAR(r.info.totalTime, static_cast<int>(held) * 100, 300);
            EXPECT_GT(r.info.totalTime, 0);
            p.peer.Send(IPC_MSG_ID_CLIPVIEW_STOP, nullptr, 0);
            p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_STOP);
        }
    }
    // Missing, and off the card (a file elsewhere on the board, a link out).
    ASSERT_EQ(system(("cp '" + FrontClipHost() + "' '" + p.b.board.Path("/mnt/blackbox/clip.avi") + "' && ln -s " +
                      p.b.board.Path("/mnt/blackbox/clip.avi") + " '" + p.b.board.Path("/mnt/mmc/INF/link.avi") + "'")
                         .c_str()),
              0);
    for (const char* path : {"/mnt/mmc/INF/none.avi", "/mnt/blackbox/clip.avi", "/mnt/mmc/INF/link.avi",
                             "/mnt/mmc/INF/../../blackbox/clip.avi"}) {
        const Report r = p.PlayAndWait(Request({kFront, path}), IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
        EXPECT_EQ(r.id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR) << path;
        EXPECT_EQ(r.info.errorStatus, 1) << path;
        EXPECT_EQ(r.info.playStatus, 0) << path;
    }
    EXPECT_EQ(p.PlayAndWait(Request({""}), IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR).info.errorStatus, 1);

    // A cut record is refused; an oversized size field reads the record.
    const PlayerInfo good = Request({kFront});
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_PLAY, &good, 100);
    EXPECT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
    std::vector<uint8_t> big(800, 0);
    memcpy(big.data(), &good, sizeof good);
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_PLAY, big.data(), 5000);
    ASSERT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);

    // Seeks outside the clip, a thumbnail request of the wrong size and
    // unknown ids: logged, and the play goes on.
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_SEEK, 99999);
    p.peer.SendInt(IPC_MSG_ID_CLIPVIEW_SEEK, -5);
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_THUMB, big.data(), 380);
    p.peer.Send(3032, nullptr, 0);
    p.peer.Send(IPC_MSG_ID_CLIPVIEW_CB_ERROR, nullptr, 0);
    const Report u1 = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    const Report u2 = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    EXPECT_GT(u2.info.playTime, u1.info.playTime);
    EXPECT_LT(u2.info.playTime, 4000);
    EXPECT_TRUE(p.cv->WaitOutput("PLAYER_VP_GetThumbnail: Invalid argsize (380)", 2s));
    EXPECT_TRUE(p.cv->WaitOutput("player ipc msg : Unknown msg : 3032", 2s));
    EXPECT_TRUE(p.cv->WaitOutput("player ipc msg : Unknown msg : 3030", 2s));

    // An engine that cannot start fails every play with status 2.
    p.cv->Signal(SIGTERM);
    ASSERT_EQ(p.cv->Wait(5s), 0);
    p.b.board.Write("/run/qenplayer/init_fail", "1");
    p.cv = p.b.Start();
    const Report noEngine = p.PlayAndWait(Request({kFront}), IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
    EXPECT_EQ(noEngine.info.errorStatus, 2);
    EXPECT_TRUE(p.cv->WaitOutput("No player handle!", 2s));
}

TEST(Playback, CommandLinePlayAndItsClamps) {
    {
        Player p({"-f/mnt/mmc/INF/none.avi"});
        const Report r = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
        EXPECT_EQ(r.info.errorStatus, 1);
        EXPECT_EQ(p.cv->Wait(5s), 0);
        EXPECT_NE(p.cv->Output().find("player terminated(2104)"), std::string::npos);
    }
    {
        Player p({std::string("-f") + kFront, "-s7", "-c20", "-z5", "-t", "x"});
        const Report r = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
        ASSERT_EQ(r.id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START) << p.cv->Output();
        EXPECT_EQ(r.info.playSpeed, 1);
        EXPECT_EQ(r.info.pipType, 2);
        EXPECT_EQ(r.info.zoomStep, 0);
        EXPECT_EQ(r.info.pipPos, 1);
        EXPECT_EQ(r.info.lw, 480);
        EXPECT_EQ(r.info.sh, 320);
    }
    {
        Player p({"-fa,,b,c,d,e"});
        EXPECT_EQ(p.cv->Wait(5s), 0);
        const std::string out = p.cv->Output();
        for (const char* n : {"a", "b", "c", "d"}) {
            EXPECT_NE(out.find(std::string("player filepath - ") + n + ", type:0"), std::string::npos) << n;
        }
        EXPECT_EQ(out.find("player filepath - e"), std::string::npos);
    }
    {
        Player p({"-H"});
        EXPECT_EQ(p.cv->Wait(5s), 0);
        EXPECT_NE(p.cv->Output().find("-c [2,3]             : play channel. 2 - front, 3 - rear"), std::string::npos);
        EXPECT_EQ(p.cv->Output().find("player terminated"), std::string::npos);
    }
}

// STOP in either start mode answers 2101 and the player stays for the next
// request (the controller relies only on the end of the process).
TEST(Playback, StopAnswersAndStaysInEitherStartMode) {
    for (bool commandLine : {true, false}) {
        SCOPED_TRACE(commandLine ? "started with a file" : "started idle");
        Player p(commandLine ? std::vector<std::string>{std::string("-f") + kFront} : std::vector<std::string>{});
        if (commandLine) {
            ASSERT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
        }
        p.peer.Send(IPC_MSG_ID_CLIPVIEW_STOP, nullptr, 0);
        const Report stop = p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_STOP);
        ASSERT_EQ(stop.id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_STOP);
        EXPECT_EQ(stop.info.playStatus, 0);
        EXPECT_EQ(stop.info.playTime, 0);
        EXPECT_EQ(stop.info.totalTime, 0);
        EXPECT_EQ(stop.info.chNum, commandLine ? 1 : 0);
        p.peer.Send(IPC_MSG_ID_CLIPVIEW_PAUSE, nullptr, 0);
        EXPECT_EQ(p.peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_PAUSED).info.playStatus, 0);
        EXPECT_TRUE(p.cv->Running());
        EXPECT_EQ(p.PlayAndWait(Request({kFront})).info.playStatus, 1);
    }
}

class PlaybackSignal : public ::testing::TestWithParam<int> {};

TEST_P(PlaybackSignal, EndsCleanly) {
    Player p;
    ASSERT_EQ(p.PlayAndWait(Request({kFront})).id, IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    p.cv->Signal(GetParam());
    // With the sanitizers' leak check at exit on a loaded machine.
    ASSERT_EQ(p.cv->Wait(15s), 0) << p.cv->Output();
    const std::string out = p.cv->Output();
    const char* line = GetParam() == SIGINT ? "Clipview SIGINT.." : "Clipview SIGTERM..";
    for (const char* want : {"Clipview Aborted by signal", line, "IPC Player Destroy", "stop --",
                             "player terminated(0)"}) {
        EXPECT_NE(out.find(want), std::string::npos) << want;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, PlaybackSignal, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
