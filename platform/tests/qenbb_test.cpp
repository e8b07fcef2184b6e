// The host recording engine against a board root: real clips named and
// finished through callbacks, read back by ffprobe.
#include "qenbb.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoardClock.h"
#include "BoardPath.h"
#include "ClipFrames.h"
#include "ClipProbe.h"
#include "TestBoard.h"
#include "qenbb_avi.h"
#include "qenbb_rtsp.h"

// The streamer's GLib loses a block it takes when the library loads, once
// its threads have run: not this code's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace {

// Read once by the engine, so set before any test runs: forty times real
// time on a plain build, slower where the build runs slower, so that a pass
// of the writer spans as much of the engine's time on every build (the
// frames of one pass share the overlay's picture).
std::string EngineSpeed() {
    char text[32];
    snprintf(text, sizeof text, "%g", std::max(1.0, 40 / bbtest::TimeFactor()));
    return text;
}
const bool kSpeedSet = (setenv("BB_SIM_SPEED", EngineSpeed().c_str(), 1), true);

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

    void SetMedia(int channels, int w, int h, int fps, int bitrate, QENBB_OsdTextCallback osd = nullptr) {
        QENBB_MEDIA_PARAM m{};
        m.videonum = channels;
        for (int i = 0; i < channels; ++i) {
            m.video[i].channel = i;
            m.video[i].capwidth = m.video[i].encwidth = w;
            m.video[i].capheight = m.video[i].encheight = h;
            m.video[i].capfps = fps;
            m.video[i].encfps = 1;
            m.video[i].bitrate = bitrate;
            m.video[i].osdtext = osd;
        }
        m.audio.samplerate = 16000;
        m.alive = alive_;
        ASSERT_EQ(QENBB_SetMedia(engine_, &m), 0);
    }

    // One channel driving at 10 frames a second, with 2 s of pre-time and
    // 1 s events, once 4 s are recorded.
    void DrivingBeforeAnEvent(QENBB_OsdTextCallback osd) {
        SetMedia(1, 160, 120, 10, 100000, osd);
        QENBB_START_PARAM p = StartRecord(1 | 2, QENBB_STATUS_DRIVE);
        p.storage[0].infdur = 600000;
        p.storage[0].prvevt = 2000;
        p.storage[0].evtdur = 1000;
        ASSERT_EQ(QENBB_Start(engine_, &p), 0);
        ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= 40; },
                                    std::chrono::seconds(10)));
    }

    // The drive clip an event closed and the event clip, once that is done.
    void ClipsAroundTheEvent(std::vector<bbtest::Picture>* drive, std::vector<bbtest::Picture>* event) {
        ASSERT_TRUE(bbtest::WaitFor([] { return DoneList().size() >= 2; }, std::chrono::seconds(10)));
        ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
        const std::vector<Done> done = DoneList();
        ASSERT_EQ(done[1].kind, 2);
        EXPECT_EQ(done[1].bad, 0);
        *drive = bbtest::ClipPictures(board_.Path(done[0].path));
        *event = bbtest::ClipPictures(board_.Path(done[1].path));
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


// An overlay line of the board clock's second, as the recorder's: the frames
// of one second share a picture, the next second's differ.
int CountingLine(char* text, int size, int rear) {
    (void)rear;
    snprintf(text, static_cast<size_t>(size), "T%05lld", static_cast<long long>(BoardWallTime() % 100000));
    return 0;
}

// Where later's first n frames are earlier's frames, counted back from
// earlier's end (a frame or two either way: the closed clip may lack the
// frames made after the event's moment); -1 when nowhere.
int TailMatch(const std::vector<bbtest::Picture>& earlier, const std::vector<bbtest::Picture>& later, size_t n) {
    if (later.size() < n) return -1;
    for (size_t back = n > 2 ? n - 2 : 0; back <= n + 2 && back <= earlier.size(); ++back) {
        const size_t from = earlier.size() - back;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            same = from + i < earlier.size() ? bbtest::SamePicture(earlier[from + i], later[i]) : true;
        }
        if (same) return static_cast<int>(back);
    }
    return -1;
}

size_t Distinct(const std::vector<bbtest::Picture>& frames, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n && i < frames.size(); ++i) count += i == 0 || !bbtest::SamePicture(frames[i], frames[i - 1]) ? 1 : 0;
    return count;
}

TEST_F(EngineTest, AnEventClipBeginsWithTheFramesRecordedBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(DrivingBeforeAnEvent(CountingLine));
    ASSERT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_EVENT, 0), 0);
    std::vector<bbtest::Picture> drive, event;
    ASSERT_NO_FATAL_FAILURE(ClipsAroundTheEvent(&drive, &event));
    // 2 s before the event and 1 s after it, at 10 frames a second.
    ASSERT_EQ(event.size(), 30u);
    // The pre-time is what the drive clip recorded then, second by second.
    EXPECT_GE(TailMatch(drive, event, 18), 0);
    EXPECT_GE(Distinct(event, 20), 2u);
}

// An overlay line that changes with every call, and can hold the writer
// inside it: the frames due meanwhile are made late, in the next pass.
std::mutex gGateMu;
std::condition_variable gGateCv;
int gGate = 0;  // 0 open, 1 armed, 2 holding the writer
int gLineCount = 0;
int GatedLine(char* text, int size, int rear) {
    (void)rear;
    std::unique_lock<std::mutex> lock(gGateMu);
    if (gGate == 1) {
        gGate = 2;
        gGateCv.notify_all();
        gGateCv.wait(lock, [] { return gGate == 0; });
    }
    snprintf(text, static_cast<size_t>(size), "L%06d", ++gLineCount);
    return 0;
}

TEST_F(EngineTest, FramesMadeLateBeforeAnEventEndTheClipItClosesAsWellAsItsPreTime) {
    ASSERT_NO_FATAL_FAILURE(DrivingBeforeAnEvent(GatedLine));
    {
        std::unique_lock<std::mutex> lock(gGateMu);
        gGate = 1;
        ASSERT_TRUE(gGateCv.wait_for(lock, bbtest::Deadline(std::chrono::seconds(10)), [] { return gGate == 2; }));
    }
    // Held for most of a second of recording, then the event.
    const int64_t held = BoardElapsedMs();
    ASSERT_TRUE(bbtest::WaitFor([&] { return BoardElapsedMs() - held >= 800; }, std::chrono::seconds(10)));
    ASSERT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_EVENT, 0), 0);
    {
        std::lock_guard<std::mutex> lock(gGateMu);
        gGate = 0;
    }
    gGateCv.notify_all();
    std::vector<bbtest::Picture> drive, event;
    ASSERT_NO_FATAL_FAILURE(ClipsAroundTheEvent(&drive, &event));
    ASSERT_EQ(event.size(), 30u);
    ASSERT_GE(drive.size(), 20u);
    // Its 2 s of pre-time are the drive clip's last 20 frames, the late ones too.
    for (size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(bbtest::SamePicture(drive[drive.size() - 20 + i], event[i]));
    }
    EXPECT_FALSE(bbtest::SamePicture(event[19], event[20]));
}

TEST_F(EngineTest, AnEventSoonAfterTheStartBeginsWhereRecordingBegan) {
    SetMedia(1, 160, 120, 10, 100000, CountingLine);
    QENBB_START_PARAM p = StartRecord(1 | 2, QENBB_STATUS_DRIVE);
    p.storage[0].infdur = 600000;
    p.storage[0].prvevt = 5000;
    p.storage[0].evtdur = 1000;
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= 10; },
                                std::chrono::seconds(10)));
    ASSERT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_EVENT, 0), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return DoneList().size() >= 2; }, std::chrono::seconds(10)));
    ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
    const std::vector<Done> done = DoneList();
    EXPECT_EQ(done[1].bad, 0);
    const auto drive = bbtest::ClipPictures(board_.Path(done[0].path));
    const auto event = bbtest::ClipPictures(board_.Path(done[1].path));
    // All that was recorded (the drive clip) and the second after the event.
    ASSERT_GE(drive.size(), 10u);
    EXPECT_GE(event.size(), drive.size() + 10 - 2);
    EXPECT_LE(event.size(), drive.size() + 10 + 2);
    ASSERT_FALSE(event.empty());
    EXPECT_TRUE(bbtest::SamePicture(event[0], drive[0]));
}

TEST_F(EngineTest, EventsBackToBackEachKeepTheirPreTime) {
    SetMedia(1, 160, 120, 10, 100000, CountingLine);
    QENBB_START_PARAM p = StartRecord(1 | 2 | 8, QENBB_STATUS_DRIVE);
    p.storage[0].infdur = 600000;
    p.storage[0].prvevt = 1000;
    p.storage[0].evtdur = 2000;
    p.storage[0].prvusr = 1000;
    p.storage[0].usrdur = 1000;
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= 20; },
                                std::chrono::seconds(10)));
    ASSERT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_EVENT, 0), 0);
    QENBB_HOST_STATE st{};
    ASSERT_TRUE(bbtest::WaitFor([&] { return QENBB_HostState(engine_, &st) && st.status == QENBB_STATUS_EVENT; },
                                std::chrono::seconds(5)));
    const uint32_t at = __atomic_load_n(&alive_[0], __ATOMIC_RELAXED);
    ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= at + 5; },
                                std::chrono::seconds(5)));
    // A manual event in the middle of the impact's clip.
    ASSERT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_MANUAL, 0), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return DoneList().size() >= 3; }, std::chrono::seconds(10)));
    ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
    const std::vector<Done> done = DoneList();
    ASSERT_EQ(done[1].kind, 2);
    ASSERT_EQ(done[2].kind, 8);
    EXPECT_EQ(done[1].bad, 0);
    EXPECT_EQ(done[2].bad, 0);
    const auto first = bbtest::ClipPictures(board_.Path(done[1].path));
    const auto second = bbtest::ClipPictures(board_.Path(done[2].path));
    EXPECT_GE(first.size(), 15u);
    EXPECT_LT(first.size(), 30u);  // cut by the second event
    EXPECT_EQ(second.size(), 20u);
    EXPECT_GE(TailMatch(first, second, 8), 0);
}

TEST_F(EngineTest, AParkingEventFromStandbyTakesThePreTimeTheRingKept) {
    const int rate = 400000;  // 5000-byte frames, larger than any picture here
    SetMedia(1, 160, 120, 10, rate, CountingLine);
    QENBB_START_PARAM p = StartRecord(4, QENBB_STATUS_STANDBY);
    p.storage[0].prvprk = 1000;
    p.storage[0].prkdur = 1000;
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= 40; },
                                std::chrono::seconds(10)));
    EXPECT_TRUE(DoneList().empty());  // standby writes nothing
    // The ring holds the pre-time's frames, no more than they take in a clip.
    QENBB_HOST_STATE st{};
    ASSERT_TRUE(QENBB_HostState(engine_, &st));
    EXPECT_GE(st.ringFrames[0], 10);
    EXPECT_LE(st.ringFrames[0], 12);
    EXPECT_GT(st.ringBytes[0], 0);
    EXPECT_LE(st.ringBytes[0], int64_t{12} * rate / 8 / 10);
    ASSERT_EQ(QENBB_SetStatus(engine_, QENBB_STATUS_PARK, 0), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return !DoneList().empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
    const Done d = DoneList()[0];
    EXPECT_EQ(d.kind, 4);
    EXPECT_EQ(d.bad, 0);
    EXPECT_EQ(bbtest::ProbeClip(board_.Path(d.path)).frames, 20);
}

std::string gOldClip;  // host path of a finished clip a reused file holds

// Naming that hands over a file holding an older clip, as the file manager
// does when the card is full.
int ReuseNameCb(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    if (NameCb(fileman, channel, kind, start, path) != 0) return -1;
    const std::string cmd = "cp '" + gOldClip + "' '" + BoardPath(path) + "'";
    return system(cmd.c_str()) == 0 ? 0 : -1;
}

TEST_F(EngineTest, AReusedFileNeverShowsItsOlderClipBehindWhatWasWritten) {
    SetMedia(1, 320, 240, 10, 8000000);  // 100,000-byte frames: a write holds about ten
    QENBB_START_PARAM p = StartRecord(1, QENBB_STATUS_DRIVE);
    p.storage[0].infdur = 20000;
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return !DoneList().empty(); }, std::chrono::seconds(30)));
    ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
    gOldClip = board_.Path(DoneList()[0].path);
    ASSERT_EQ(bbtest::ProbeClip(gOldClip).frames, 200);
    {
        std::lock_guard<std::mutex> lock(gRec.mu);
        gRec.done.clear();
    }
    p.storage[0].infdur = 600000;
    p.storage[0].getname[0] = ReuseNameCb;
    __atomic_store_n(&alive_[0], 0u, __ATOMIC_RELAXED);
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    // The file as a crash would leave it, taken and repaired with the clock
    // held (the writer may still be in a write): it holds only frames that
    // were written, none of the older clip's.
    const std::string tool = bbtest::ProgramDir() + "/clipmend";
    const std::string live = board_.Path("/mnt/mmc/INF");
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(bbtest::WaitFor([&] { return __atomic_load_n(&alive_[0], __ATOMIC_RELAXED) >= 30u * k; },
                                    std::chrono::seconds(20)));
        ASSERT_EQ(QENBB_Pause(engine_, 1), 0);
        const int made = static_cast<int>(__atomic_load_n(&alive_[0], __ATOMIC_RELAXED));
        std::string writing;
        {
            std::lock_guard<std::mutex> lock(gRec.mu);
            writing = gRec.thumbs.back();  // the clip opened last
        }
        std::string out;
        ASSERT_EQ(bbtest::RunCapture("cp '" + board_.Path(writing) + "' " + live + "/crash.tmp", &out), 0) << out;
        ASSERT_TRUE(DoneList().empty()) << "the clip is still within the older one's size";
        ASSERT_EQ(bbtest::RunCapture("'" + tool + "' /mnt/mmc/INF/crash.tmp", &out), 0) << out;
        const bbtest::ClipProbe got = bbtest::ProbeClip(live + "/crash.tmp");
        EXPECT_GE(got.frames, made - 13);  // a write's worth and the last chunk, which a repair drops
        EXPECT_LE(got.frames, made);
        EXPECT_EQ(bbtest::DecodeWarnings(live + "/crash.tmp"), "");
        unlink((live + "/crash.tmp").c_str());
        ASSERT_EQ(QENBB_Resume(engine_, 0, 0), 0);
    }
    ASSERT_EQ(QENBB_Stop(engine_, 0), 0);
}

// ffprobe's picture size of a stream, "" when it reads none.
std::string StreamSize(int port, const char* mount) {
    std::string out;
    bbtest::RunCapture("timeout 20 ffprobe -v error -rtsp_transport tcp -select_streams v:0 -show_entries "
                       "stream=width,height -of csv=p=0 rtsp://127.0.0.1:" +
                           std::to_string(port) + "/" + mount + " 2>/dev/null",
                       &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string InfoSize(void* engine) {
    int32_t out[3] = {};
    if (QENBB_StreamingGetInfo(engine, out) != 0) return "";
    return std::to_string(out[0]) + "," + std::to_string(out[1]);
}

TEST_F(EngineTest, TheStreamSizeIsThePictureOfTheStreamServed) {
    // GStreamer is not built for ThreadSanitizer (its threads' order is hidden from it).
    if (getenv("TSAN_OPTIONS") != nullptr) GTEST_SKIP() << "GStreamer is not built for ThreadSanitizer";
    if (!QenRtspAvailable()) GTEST_SKIP() << "this build has no RTSP server";
    int32_t out[3] = {};
    EXPECT_EQ(QENBB_StreamingGetInfo(engine_, out), -1);  // no media yet
    QENBB_MEDIA_PARAM m{};
    m.videonum = 2;
    // Sizes RTP/JPEG carries as they are (whole 8-pixel blocks).
    const int sizes[2][2] = {{320, 176}, {192, 112}};
    for (int i = 0; i < 2; ++i) {
        m.video[i].encwidth = sizes[i][0];
        m.video[i].encheight = sizes[i][1];
        m.video[i].capfps = 10;
        m.video[i].bitrate = 200000;
    }
    ASSERT_EQ(QENBB_SetMedia(engine_, &m), 0);
    EXPECT_EQ(InfoSize(engine_), "320,176");  // what a live stream would carry
    QENBB_START_PARAM p = StartRecord(1, QENBB_STATUS_DRIVE);
    ASSERT_EQ(QENBB_Start(engine_, &p), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return !DoneList().empty(); }, std::chrono::seconds(10)));
    const int port = 20000 + getpid() % 20000;
    QENBB_STREAM_CONTROL c{};
    c.command = 1;
    c.mount = "live";
    c.port = port;
    c.liveCamera = 1;
    c.protocol = 1;
    ASSERT_EQ(QENBB_StreamingControl(engine_, &c), 0);
    EXPECT_EQ(InfoSize(engine_), "192,112");
    EXPECT_EQ(StreamSize(port, "live"), "192,112");
    c.command = 3;
    c.liveCamera = 0;
    ASSERT_EQ(QENBB_StreamingControl(engine_, &c), 0);
    EXPECT_EQ(InfoSize(engine_), "320,176");
    EXPECT_TRUE(bbtest::WaitFor([&] { return StreamSize(port, "live") == "320,176"; }, std::chrono::seconds(20)));
    c.command = 4;
    ASSERT_EQ(QENBB_StreamingControl(engine_, &c), 0);
    // A recorded clip of the rear camera.
    std::string rear;
    for (const Done& d : DoneList()) {
        if (d.channel == 2) rear = d.path;
    }
    ASSERT_FALSE(rear.empty());
    c = QENBB_STREAM_CONTROL{};
    c.command = 2;
    c.mount = "vod";
    c.port = port;
    c.vodPath = rear.c_str();
    c.protocol = 1;
    ASSERT_EQ(QENBB_StreamingControl(engine_, &c), 0);
    EXPECT_EQ(InfoSize(engine_), "192,112");
    EXPECT_EQ(StreamSize(port, "vod"), "192,112");
    c.command = 4;
    ASSERT_EQ(QENBB_StreamingControl(engine_, &c), 0);
    EXPECT_EQ(InfoSize(engine_), "320,176");
    QENBB_Stop(engine_, 0);
}

}  // namespace
