// The host player engine on clips of the recording engine's writer and of
// ffmpeg: lengths and positions from the index, seeks, steps and the end,
// the sound through the board's ALSA configuration, frame extraction.
#include "qenplayer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestBoard.h"
#include "qenbb_avi.h"

namespace {

using namespace std::chrono_literals;

std::mutex gEventMu;
std::vector<int> gEvents;

void OnEvent(void*, void*, int64_t, int event) {
    std::lock_guard<std::mutex> lock(gEventMu);
    gEvents.push_back(event);
}

bool Saw(int event) {
    std::lock_guard<std::mutex> lock(gEventMu);
    for (int e : gEvents) {
        if (e == event) return true;
    }
    return false;
}

// A clip as the recording engine writes it: frames test pictures, one
// 100 ms PCM chunk per frame.
void WriteClip(const std::string& boardPath, int frames, bool sound) {
    QenAviWriter w;
    QenAviWriter::Format f;
    f.width = 64;
    f.height = 48;
    f.fps = 10;
    f.audioRate = sound ? 16000 : 0;
    ASSERT_TRUE(w.Open(boardPath, f));
    const std::vector<uint8_t> pic = QenJpegTestPicture(64, 48, 0, 75);
    const std::vector<uint8_t> pcm(3200, 0);
    for (int i = 0; i < frames; ++i) {
        ASSERT_TRUE(w.WriteVideo(pic.data(), pic.size(), 0));
        if (sound) {
            ASSERT_TRUE(w.WriteAudio(pcm.data(), pcm.size()));
        }
    }
    ASSERT_TRUE(w.Close());
}

class QenPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(gEventMu);
            gEvents.clear();
        }
        h = QENPLAYER_Init(OnEvent, nullptr);
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override { QENPLAYER_Deinit(h); }
    void Open(const char* path) {
        QENPLAYER_MEDIA m{};
        for (auto& p : m.path) snprintf(p, sizeof p, "%s", path);
        m.count = 1;
        ASSERT_EQ(QENPLAYER_SetMedia(h, &m), 0);
    }
    QENPLAYER_HOST_STATE State() {
        QENPLAYER_HOST_STATE s{};
        QENPLAYER_HostState(h, &s);
        return s;
    }
    uint64_t Pos() {
        uint64_t p = 0;
        EXPECT_EQ(QENPLAYER_GetPlayPos(h, &p), 0);
        return p;
    }
    bbtest::TestBoard board;
    void* h = nullptr;
};

TEST_F(QenPlayer, SoundGoesThroughTheBoardsAlsaConfiguration) {
    WriteClip("/mnt/mmc/a.avi", 10, true);
    const std::string out = board.Path("/run/pcm.raw");
    board.Write("/etc/asound.conf",
                "pcm.!default { type file slave.pcm \"null\" file \"" + out + "\" format \"raw\" }\n");
    Open("/mnt/mmc/a.avi");
    QENPLAYER_MEDIA_INFO info{};
    ASSERT_EQ(QENPLAYER_GetMediaInfo(h, 0, &info), 0);
    EXPECT_EQ(info.duration, 1000u);
    EXPECT_EQ(info.hasAudio, 1);
    EXPECT_EQ(info.audioDuration, 1000u);
    EXPECT_EQ(info.damaged, 0);
    ASSERT_EQ(QENPLAYER_Play(h), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return Saw(QEN_EVT_EOS); }, 3s));
    EXPECT_EQ(Pos(), 1000u);
    // The sound follows the picture's clock from its first write (a few ms
    // in, up to about a tenth of a second on a loaded machine, more under a
    // sanitizer or emulation) to the last sample: at least half of it plays.
    const int late = static_cast<int>(std::min(16000.0, 4000 * bbtest::TimeFactor()));
    EXPECT_GE(State().audioBytes, 32000 - late);
    EXPECT_LE(State().audioBytes, 32000);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_TRUE(Saw(QEN_EVT_START));
}

TEST_F(QenPlayer, SeeksStepsAndTheirBounds) {
    WriteClip("/mnt/mmc/b.avi", 30, false);
    Open("/mnt/mmc/b.avi");
    ASSERT_EQ(QENPLAYER_Play(h), 0);
    ASSERT_EQ(QENPLAYER_Pause(h), 0);
    uint64_t d = 0;
    ASSERT_EQ(QENPLAYER_GetDuration(h, &d), 0);
    EXPECT_EQ(d, 3000u);
    EXPECT_EQ(QENPLAYER_Seek(h, 1, -1), -1);
    EXPECT_EQ(QENPLAYER_Seek(h, 1, 3001), -1);
    // The frame holding 1234 ms starts at 1200 ms; it is the one drawn.
    ASSERT_EQ(QENPLAYER_Seek(h, 1, 1234), 0);
    EXPECT_EQ(Pos(), 1200u);
    EXPECT_TRUE(bbtest::WaitFor([&] { return State().lastFrame[0] == 12; }, 2s));
    EXPECT_EQ(QENPLAYER_Rewind(h, 99999), 0);
    EXPECT_EQ(Pos(), 0u);
    QENPLAYER_EXTRACT x{};
    snprintf(x.path, sizeof x.path, "/mnt/mmc/thumb.jpg");
    x.position = 2000;
    x.width = 32;
    x.height = 24;
    EXPECT_EQ(QENPLAYER_ExtractFrame(h, &x), 0);
    std::string probed;
    bbtest::RunCapture("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" +
                           board.Path("/mnt/mmc/thumb.jpg") + "'",
                       &probed);
    EXPECT_EQ(probed, "32,24\n");
    ASSERT_EQ(QENPLAYER_Resume(h), 0);
    EXPECT_EQ(QENPLAYER_Forward(h, 5000), 0);
    EXPECT_TRUE(bbtest::WaitFor([&] { return Saw(QEN_EVT_EOS); }, 2s));
    EXPECT_EQ(Pos(), 3000u);
}

TEST_F(QenPlayer, ReadsFfmpegClipsThroughTheirIndex) {
    const std::string host = board.Path("/mnt/mmc/ff.avi");
    ASSERT_EQ(system(("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=30 -t 2 -c:v mjpeg '" + host + "'").c_str()),
              0);
    // A board without a frame buffer: the clip plays all the same.
    unlink(board.Path("/dev/fb0").c_str());
    Open("/mnt/mmc/ff.avi");
    QENPLAYER_MEDIA_INFO info{};
    ASSERT_EQ(QENPLAYER_GetMediaInfo(h, 0, &info), 0);
    EXPECT_EQ(info.duration, 2000u);
    EXPECT_EQ(info.width[0], 160);
    EXPECT_EQ(info.height[0], 120);
    EXPECT_EQ(info.damaged, 0);
    ASSERT_EQ(QENPLAYER_Play(h), 0);
    ASSERT_EQ(QENPLAYER_Pause(h), 0);
    // Frame 1 of 30 a second starts at 33.3 ms: the seek shows it, at 34 ms.
    ASSERT_EQ(QENPLAYER_Seek(h, 1, 35), 0);
    EXPECT_EQ(Pos(), 34u);
    EXPECT_TRUE(bbtest::WaitFor([&] { return State().lastFrame[0] == 1; }, 2s));
    ASSERT_EQ(QENPLAYER_Seek(h, 1, 1999), 0);
    EXPECT_TRUE(bbtest::WaitFor([&] { return State().lastFrame[0] == 59; }, 2s));
    EXPECT_GT(State().framesDrawn, 0);
    EXPECT_EQ(State().display, 0);  // this board has no frame buffer: played without one
}

TEST_F(QenPlayer, FilesThatHoldNoPictureDoNotPlay) {
    board.Write("/mnt/mmc/text.avi", "RIFF....AVI LIST");
    board.Write("/mnt/mmc/empty.avi", "");
    for (const char* p : {"/mnt/mmc/text.avi", "/mnt/mmc/empty.avi", "/mnt/mmc/none.avi", "/mnt/mmc"}) {
        SCOPED_TRACE(p);
        Open(p);
        QENPLAYER_MEDIA_INFO info{};
        EXPECT_EQ(QENPLAYER_GetMediaInfo(h, 0, &info), -1);
        EXPECT_EQ(QENPLAYER_Play(h), -1);
    }
}

}  // namespace
