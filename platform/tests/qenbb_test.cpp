// The host recording engine against a board root: real clips named and
// finished through callbacks, read back by ffprobe.
#include "qenbb.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoardPath.h"
#include "ClipProbe.h"
#include "TestBoard.h"
#include "qenbb_avi.h"

namespace {

// Read once by the engine, so set before any test runs.
const bool kSpeedSet = (setenv("BB_SIM_SPEED", "40", 1), true);

struct Done {
    int kind;
    std::string path;
    int channel;
    int bad;
};

struct Recorder {
    std::mutex mu;
    std::vector<Done> done;
    std::vector<std::string> thumbs;
    int next = 0;
} gRec;

int NameCb(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    const char* folder = kind == 1 ? "INF" : kind == 2 ? "EVENT" : kind == 4 ? "PARK" : "USER";
    std::lock_guard<std::mutex> lock(gRec.mu);
    snprintf(path, QENBB_PATH_MAX, "/mnt/mmc/%s/%04d%02d%02d_%02d%02d%02d_%d_%d.tmp", folder, start->tm_year + 1900,
             start->tm_mon + 1, start->tm_mday, start->tm_hour, start->tm_min, start->tm_sec, gRec.next++, channel);
    (void)fileman;
    return 0;
}

int DoneCb(void* fileman, int kind, const char* path, int channel, int bad) {
    std::lock_guard<std::mutex> lock(gRec.mu);
    gRec.done.push_back({kind, path, channel, bad});
    (void)fileman;
    return 0;
}

int ThumbCb(void* fileman, int channel, const char* path) {
    std::lock_guard<std::mutex> lock(gRec.mu);
    gRec.thumbs.push_back(path);
    return 0;
}

std::vector<Done> DoneList() {
    std::lock_guard<std::mutex> lock(gRec.mu);
    return gRec.done;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kSpeedSet);
        {
            std::lock_guard<std::mutex> lock(gRec.mu);
            gRec.done.clear();
            gRec.thumbs.clear();
        }
        for (const char* d : {"/mnt/mmc/INF", "/mnt/mmc/EVENT", "/mnt/mmc/PARK", "/mnt/mmc/USER"}) {
            BoardMkdir(d, 0755);
        }
        QENBB_INIT_PARAM init{};
        strcpy(init.maker, "QX&");
        engine_ = QENBB_Init(&init);
        ASSERT_NE(engine_, nullptr);
    }
    void TearDown() override { QENBB_Deinit(engine_); }

    void SetMedia(int channels, int w, int h, int fps, int bitrate) {
        QENBB_MEDIA_PARAM m{};
        m.videonum = channels;
        for (int i = 0; i < channels; ++i) {
            m.video[i].channel = i;
            m.video[i].capwidth = m.video[i].encwidth = w;
            m.video[i].capheight = m.video[i].encheight = h;
            m.video[i].capfps = fps;
            m.video[i].encfps = 1;
            m.video[i].bitrate = bitrate;
        }
        m.audio.samplerate = 16000;
        m.alive = alive_;
        ASSERT_EQ(QENBB_SetMedia(engine_, &m), 0);
    }

    QENBB_START_PARAM StartRecord(int rtype, int startStatus) {
        QENBB_START_PARAM p{};
        QENBB_STORAGE_PARAM& s = p.storage[0];
        strcpy(s.name, "SD-1");
        s.enable = 1;
        s.infdur = 1000;
        s.prvevt = 500;
        s.evtdur = 1000;
        s.prvprk = 0;
        s.prkdur = 1000;
        s.usrdur = 1000;
        for (auto& g : s.getname) g = NameCb;
        for (auto& d : s.done) d = DoneCb;
        s.thumbnail = ThumbCb;
        s.rtype = rtype;
        s.startrtype = startStatus;
        return p;
    }

    void* engine_ = nullptr;
    uint32_t alive_[4] = {};
    bbtest::TestBoard board_;
};

void ExpectPathChunk(const std::string& hostPath, const std::string& boardPath) {
    std::string tail = bbtest::FileTail(hostPath, kAviPathChunkSize);
    ASSERT_EQ(tail.size(), kAviPathChunkSize);
    EXPECT_EQ(tail.substr(0, 4), "JUNK");
    EXPECT_EQ(static_cast<uint8_t>(tail[4]), 0x40);
    EXPECT_EQ(static_cast<uint8_t>(tail[5]), 0x01);
    EXPECT_STREQ(tail.c_str() + 8, boardPath.c_str());
    EXPECT_EQ(tail.substr(264, 20), "HASHENC3ENC3ENC3ENC3");
}

uint32_t Le32At(const std::string& hostPath, long off) {
    FILE* f = fopen(hostPath.c_str(), "rb");
    uint8_t b[4] = {};
    if (f != nullptr) {
        fseek(f, off, SEEK_SET);
        if (fread(b, 1, 4, f) != 4) memset(b, 0, 4);
        fclose(f);
    }
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

long FileSize(const std::string& hostPath) {
    struct stat st {};
    return stat(hostPath.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST_F(EngineTest, DriveClipsOfTwoChannelsAreRealAviOfTheConfiguredFormat) {
    SetMedia(2, 320, 240, 10, 400000);
    QENBB_START_PARAM p = StartRecord(1, QENBB_STATUS_DRIVE);
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return DoneList().size() >= 4; }, std::chrono::seconds(10)));
    ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
    std::vector<Done> done = DoneList();
    ASSERT_GE(done.size(), 4u);
    // Whole clips: 1 s at 10 frames per second, each channel its own file.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(done[i].path);
        EXPECT_EQ(done[i].kind, 1);
        EXPECT_EQ(done[i].bad, 0);
        const std::string host = board_.Path(done[i].path);
        bbtest::ClipProbe pr = bbtest::ProbeClip(host);
        EXPECT_EQ(pr.width, 320);
        EXPECT_EQ(pr.height, 240);
        EXPECT_EQ(pr.rate, "10/1");
        EXPECT_EQ(pr.frames, 10);
        ExpectPathChunk(host, done[i].path);
        EXPECT_EQ(Le32At(host, 4), static_cast<uint32_t>(FileSize(host) - 8));
        // Frames padded to 400 kbit/s: 5000 bytes each, plus headers and audio.
        EXPECT_GT(FileSize(host), 10 * 5000);
        EXPECT_LT(FileSize(host), 10 * 5000 + 40000);
    }
    EXPECT_EQ(done[0].channel + done[1].channel, 3);
    EXPECT_GT(__atomic_load_n(&alive_[1], __ATOMIC_RELAXED), 10u);
    std::lock_guard<std::mutex> lock(gRec.mu);
    EXPECT_GE(gRec.thumbs.size(), 4u);
}

TEST_F(EngineTest, StopFinishesTheOpenClipAndPauseStopsFrames) {
    SetMedia(1, 160, 120, 10, 100000);
    QENBB_START_PARAM p = StartRecord(1, QENBB_STATUS_DRIVE);
    p.storage[0].infdur = 600000;  // never ends by itself here
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= 20; },
                                std::chrono::seconds(5)));
    ASSERT_EQ(QENBB_Pause(engine_, 1), 0);
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(100)));  // a frame under way ends
    const uint32_t paused = __atomic_load_n(&alive_[0], __ATOMIC_RELAXED);
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(200)));  // room for frames that must not come
    EXPECT_EQ(__atomic_load_n(&alive_[0], __ATOMIC_RELAXED), paused);
    EXPECT_TRUE(DoneList().empty());
    ASSERT_EQ(QENBB_Resume(engine_, 0, 0), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) > paused + 5; },
                                std::chrono::seconds(5)));
    ASSERT_EQ(QENBB_Stop(engine_, 0, 1), 0);
    std::vector<Done> done = DoneList();
    ASSERT_EQ(done.size(), 1u);
    const std::string host = board_.Path(done[0].path);
    EXPECT_EQ(bbtest::ProbeClip(host).frames, static_cast<int>(__atomic_load_n(&alive_[0], __ATOMIC_RELAXED)));
    ExpectPathChunk(host, done[0].path);
}

TEST_F(EngineTest, EventClipHoldsPreTimeAndDriveResumesAfterIt) {
    SetMedia(1, 160, 120, 10, 100000);
    QENBB_START_PARAM p = StartRecord(1 | 2, QENBB_STATUS_DRIVE);
    p.storage[0].infdur = 600000;
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= 10; },
                                std::chrono::seconds(5)));
    ASSERT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_EVENT, 0), 0);
    // The drive clip closes, the event clip of 0.5 + 1 s follows, then drive again.
    ASSERT_TRUE(bbtest::WaitFor([] { return DoneList().size() >= 2; }, std::chrono::seconds(10)));
    QENBB_HOST_STATE st{};
    ASSERT_TRUE(bbtest::WaitFor([&] { return QENBB_HostState(engine_, &st) && st.status == QENBB_STATUS_DRIVE; },
                                std::chrono::seconds(5)));
    ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
    std::vector<Done> done = DoneList();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].kind, 1);
    EXPECT_EQ(done[1].kind, 2);
    EXPECT_EQ(done[1].bad, 0);
    EXPECT_NE(done[1].path.find("/EVENT/"), std::string::npos);
    EXPECT_EQ(bbtest::ProbeClip(board_.Path(done[1].path)).frames, 15);
    EXPECT_EQ(done[2].kind, 1);
}

long gReserveSize = 0;

// Naming that hands over a pre-sized reserve, as the file manager does.
int ReserveNameCb(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    if (NameCb(fileman, channel, kind, start, path) != 0) return -1;
    int fd = BoardOpen(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    close(fd);
    return BoardTruncate(path, gReserveSize);
}

TEST_F(EngineTest, PreSizedFileEndsExactlyAtItsSizeOrIsCutAsOverSize) {
    SetMedia(1, 160, 120, 10, 80000);  // 1000-byte frames and 3200 bytes of sound each
    struct Case {
        long size;
        int bad;
    } cases[] = {{64 * 1024, 0}, {16 * 1024, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        {
            std::lock_guard<std::mutex> lock(gRec.mu);
            gRec.done.clear();
        }
        gReserveSize = c.size;
        QENBB_START_PARAM p = StartRecord(1, QENBB_STATUS_DRIVE);
        p.storage[0].getname[0] = ReserveNameCb;
        ASSERT_EQ(QENBB_Start(engine_, &p), 0);
        ASSERT_TRUE(bbtest::WaitFor([] { return !DoneList().empty(); }, std::chrono::seconds(10)));
        ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
        Done d = DoneList()[0];
        EXPECT_EQ(d.bad, c.bad);
        const std::string host = board_.Path(d.path);
        EXPECT_EQ(FileSize(host), c.size);
        ExpectPathChunk(host, d.path);
        EXPECT_EQ(Le32At(host, 4), static_cast<uint32_t>(c.size - 8));
        bbtest::ClipProbe pr = bbtest::ProbeClip(host);
        EXPECT_EQ(pr.width, 160);
        EXPECT_EQ(pr.frames >= 1 && pr.frames < 10, c.bad < 0) << pr.frames;
        EXPECT_EQ(pr.frames == 10, c.bad == 0) << pr.frames;
    }
}

TEST_F(EngineTest, BadConfigurationIsRefused) {
    QENBB_START_PARAM p = StartRecord(1, QENBB_STATUS_DRIVE);
    EXPECT_EQ(QENBB_Start(engine_, &p), -1);  // no media yet
    QENBB_MEDIA_PARAM m{};
    m.videonum = 1;
    m.video[0].encwidth = -1920;
    m.video[0].encheight = 1080;
    m.video[0].capfps = 30;
    EXPECT_EQ(QENBB_SetMedia(engine_, &m), -1);
    m.video[0].encwidth = 1920;
    m.video[0].capfps = 0;
    EXPECT_EQ(QENBB_SetMedia(engine_, &m), -1);
    m.videonum = 5;
    EXPECT_EQ(QENBB_SetMedia(engine_, &m), -1);
    EXPECT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_DRIVE, 0), -1);  // not running
    EXPECT_EQ(QENBB_SetStatus(engine_, 3, 0), -1);
    SetMedia(1, 160, 120, 10, 100000);
    board_.Write("/run/qenbb/start_fail", "");
    EXPECT_EQ(QENBB_Start(engine_, &p), -1);
}

struct Snap {
    int kind, channel, size, bad;
    std::string path;
};
std::vector<Snap> gSnaps;
std::vector<int> gMotion;

int JpgNameCb(void*, int channel, int kind, const struct tm*, char* path) {
    std::lock_guard<std::mutex> lock(gRec.mu);
    snprintf(path, QENBB_PATH_MAX, "/mnt/mmc/JPEG/snap_%d_%d.jpg", kind, channel);
    return 0;
}

int JpgDoneCb(void*, int kind, const char* path, int channel, int size, int bad) {
    std::lock_guard<std::mutex> lock(gRec.mu);
    gSnaps.push_back({kind, channel, size, bad, path});
    return 0;
}

int MotionCb(void*, int channel, int state) {
    std::lock_guard<std::mutex> lock(gRec.mu);
    gMotion.push_back(channel * 10 + state);
    return 0;
}

TEST_F(EngineTest, SnapshotsAndMotionArriveThroughTheirCallbacks) {
    BoardMkdir("/mnt/mmc/JPEG", 0755);
    QENBB_MEDIA_PARAM m{};
    m.videonum = 2;
    for (int i = 0; i < 2; ++i) {
        m.video[i].encwidth = 320;
        m.video[i].encheight = 180;
        m.video[i].capfps = 10;
        m.video[i].bitrate = 100000;
        m.video[i].motion = MotionCb;
    }
    ASSERT_EQ(QENBB_SetMedia(engine_, &m), 0);
    QENBB_START_PARAM p = StartRecord(1, QENBB_STATUS_DRIVE);
    p.storage[0].infdur = 600000;
    for (auto& n : p.storage[0].getjpgname) n = JpgNameCb;
    for (auto& d : p.storage[0].jpgdone) d = JpgDoneCb;
    EXPECT_EQ(QENBB_CaptureJpeg(engine_, 2, 0, nullptr), -1);  // not recording yet
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_EQ(QENBB_CaptureJpeg(engine_, 8, 0, nullptr), 0);
    ASSERT_TRUE(bbtest::WaitFor(
        [] {
            std::lock_guard<std::mutex> lock(gRec.mu);
            return gSnaps.size() == 2;
        },
        std::chrono::seconds(5)));
    // Motion is reported only while detection is on.
    uint8_t adas[936] = {};
    board_.Write("/run/qenbb/motion", "");
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(1300)));  // room for a report that must not come
    {
        std::lock_guard<std::mutex> lock(gRec.mu);
        EXPECT_TRUE(gMotion.empty());
    }
    adas[828] = 1;
    ASSERT_EQ(QENBB_AdasControl(engine_, adas), 0);
    ASSERT_TRUE(bbtest::WaitFor(
        [] {
            std::lock_guard<std::mutex> lock(gRec.mu);
            return !gMotion.empty();
        },
        std::chrono::seconds(5)));
    QENBB_Stop(engine_, 0);
    std::lock_guard<std::mutex> lock(gRec.mu);
    EXPECT_EQ(gMotion[0], 1);  // channel 0, motion seen
    for (const Snap& s : gSnaps) {
        SCOPED_TRACE(s.path);
        EXPECT_EQ(s.kind, 8);
        EXPECT_EQ(s.bad, 0);
        EXPECT_EQ(FileSize(board_.Path(s.path)), s.size);
        bbtest::ClipProbe pr = bbtest::ProbeClip(board_.Path(s.path));
        EXPECT_EQ(pr.width, 320);
        EXPECT_EQ(pr.height, 180);
    }
}

}  // namespace
