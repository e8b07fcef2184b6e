#include "qenbb.h"

#include <pthread.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BbLog.h"
#include "BoardClock.h"
#include "BoardPath.h"
#include "qenbb_avi.h"
#include "qenbb_rtsp.h"

namespace {

BB_LOG_TAG(gQenLog, "[QENBB] ", "BB_DEBUG_QENBB");

using Steady = std::chrono::steady_clock;

constexpr int kAudioRate = 16000;
constexpr int kJpegMaxDefault = 524288;
constexpr int kFramesPerPass = 48;  // frames written before the mailbox is looked at again
constexpr int kFrameQuality = 50;
constexpr int64_t kOsdAskMs = 100;  // engine time between two asks of the overlay line
constexpr const char* kStartFault = "/run/qenbb/start_fail";
constexpr const char* kMotionFault = "/run/qenbb/motion";

// The board clock's speed, read once: the engine's time runs with it.
double Speed() {
    static const double speed = BoardClockSpeed();
    return speed;
}

int KindSlot(int kind) {
    switch (kind) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        default: return -1;
    }
}

struct Job {
    enum Type { kSnapshot, kCustom } type;
    int kind = 0;
    QENBB_JPEG_REQUEST request{};
};

// What the other threads hand the writer.
struct Mailbox {
    bool stop = false;
    bool hasStatus = false;
    int status = 0;
    std::deque<Job> jobs;
};

using Picture = std::shared_ptr<const std::vector<uint8_t>>;

// One frame as a channel's encoder made it: its time, its picture (the
// frames of one overlay line share it) and the per-frame record beside it.
// Its bit-rate padding and its sound (silence on a host) are those of the
// clip it is written to.
struct Frame {
    int64_t timeMs = 0;
    Picture jpeg;
    bool hasData = false;
    uint8_t data[72] = {};
};

struct ChannelCfg {
    int width = 0;
    int height = 0;
    double framesPerSec = 30;  // frames kept per second of recording
    int rear = 0;
    int index = 0;
    Picture jpeg;  // the picture now; null for a channel without one
    QENBB_OsdTextCallback osd = nullptr;
    std::string osdLine;  // the line burnt into jpeg
    QENBB_MotionCallback motion = nullptr;
    QENBB_IspInfoCallback ispinfo = nullptr;
    QENBB_IspTextCallback isptext = nullptr;
    int64_t ispMs = -1000000;  // engine time of the last bench picture
    std::vector<uint8_t> rgb;   // the bench picture's frame
    int64_t produced = 0;       // frames made since the start
    // The frames of the last pre-time, oldest first, whatever was recorded
    // meanwhile: an event clip begins with them.
    std::deque<Frame> ring;
    int64_t ringPictureBytes = 0;  // the distinct pictures the ring holds
};

struct ChannelClip {
    QenAviWriter avi;
    bool open = false;
    int written = 0;
    int64_t lastMs = -1;  // engine time of its last frame
    int64_t audioSamples = 0;
    bool cut = false;
};

struct Segment {
    bool active = false;
    bool event = false;
    bool timelapse = false;
    int kind = 0;
    int card = -1;
    int64_t startMs = 0;  // engine time of the first frame
    int64_t endMs = 0;    // frames from here on belong to the next clip
    int64_t eventMs = 0;  // the event's moment (its pre-time lies before)
    int playFps = 30;
    std::vector<std::unique_ptr<ChannelClip>> clips;
};

struct Engine {
    std::mutex mu;
    std::condition_variable cv;
    QENBB_INIT_PARAM init{};
    QENBB_MEDIA_PARAM media{};
    bool mediaSet = false;
    std::vector<QENBB_DISPLAY_LAYOUT> display;
    int displayReverse = 0;
    std::string ispData, ispOpd;
    int ispDebug = 0;
    QENBB_START_PARAM start{};
    bool running = false;
    bool paused = false;
    int seamless = 0;
    bool motionOn = false;
    int motionThreshold[QENBB_MAX_VIDEO] = {};
    bool peekAudio = false;
    int streamCommand = 0;
    // The picture size of the stream being served, 0 when none runs.
    int streamWidth = 0;
    int streamHeight = 0;
    uint8_t lastAdas[936] = {};
    int adasCalls = 0;
    uint8_t lastData[72] = {};
    bool dataGiven = false;  // a record came since the engine started
    // The writer thread's copy of the newest record, put beside every frame.
    uint8_t frameData[72] = {};
    bool frameDataSet = false;
    std::atomic<int> bitrate[QENBB_MAX_VIDEO];
    std::atomic<int> status{QENBB_STATUS_STANDBY};
    // The rings' sizes, for the host view.
    std::atomic<int> ringFrames[QENBB_MAX_VIDEO];
    std::atomic<int64_t> ringBytes[QENBB_MAX_VIDEO];
    Mailbox mail;
    std::thread writer;
    // The newest picture and frame rate of each channel, for the live stream.
    std::mutex liveMu;
    std::vector<QenRtspPicture> live;
    std::vector<int> liveFps;

    // Engine time: frozen while paused, speed times real time otherwise.
    int64_t clockAccumMs = 0;
    Steady::time_point clockMark;

    // Writer-thread state (set before the thread starts, read after it ends).
    std::vector<ChannelCfg> channels;
    Segment seg;
    int current = QENBB_STATUS_STANDBY;  // continuous status
    int64_t ringKeepMs = 0;              // the longest pre-time of the start record
    uint32_t frameCount[QENBB_MAX_VIDEO] = {};
    uint32_t* alive = nullptr;
    int audioRate = kAudioRate;

    Engine() {
        for (auto& b : bitrate) b.store(0);
        for (auto& n : ringFrames) n.store(0);
        for (auto& n : ringBytes) n.store(0);
    }

    int64_t NowLocked() const {
        if (paused) return clockAccumMs;
        auto real = std::chrono::duration<double, std::milli>(Steady::now() - clockMark).count();
        return clockAccumMs + static_cast<int64_t>(real * Speed());
    }
};

Engine* AsEngine(void* handle) { return static_cast<Engine*>(handle); }

// The brightness of each channel's picture, for the ISP statistics.
std::atomic<int> gBrightness[QENBB_MAX_VIDEO] = {{-1}, {-1}, {-1}, {-1}};

// The board clock's time of an engine time: names follow the one clock of the
// board root (set by GPS or the phone, never back across restarts), however
// long the engine was paused.
struct tm WallTm(Engine& e, int64_t engineMs) {
    int64_t engineNow;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        engineNow = e.NowLocked();
    }
    const int64_t wallMs = BoardWallTimeMs() - (engineNow - engineMs);
    time_t t = static_cast<time_t>(wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000);
    struct tm tm {};
    localtime_r(&t, &tm);
    return tm;
}

bool ParkTimelapseCard(const QENBB_START_PARAM& s, int* card) {
    for (int c = 0; c < QENBB_MAX_STORAGE; ++c) {
        if (s.storage[c].enable && (s.storage[c].rtype & 4) && s.storage[c].timelapse) {
            *card = c;
            return true;
        }
    }
    return false;
}

int CardFor(const QENBB_START_PARAM& s, int kind) {
    for (int c = 0; c < QENBB_MAX_STORAGE; ++c) {
        if (s.storage[c].enable && (s.storage[c].rtype & kind)) return c;
    }
    return -1;
}

bool IsEventStatus(const Engine& e, int status) {
    int card = 0;
    if (status == QENBB_STATUS_EVENT || status == QENBB_STATUS_MANUAL) return true;
    return status == QENBB_STATUS_PARK && !ParkTimelapseCard(e.start, &card);
}

// How far back an event may reach: the longest pre-time of the enabled cards.
int64_t LongestPreTime(const QENBB_START_PARAM& s) {
    int64_t longest = 0;
    for (const QENBB_STORAGE_PARAM& st : s.storage) {
        if (!st.enable) continue;
        longest = std::max<int64_t>({longest, st.prvevt, st.prvprk, st.prvusr});
    }
    return longest;
}

int64_t FrameTime(const ChannelCfg& c, int64_t n) { return std::llround(n * 1000.0 / c.framesPerSec); }

int64_t FrameMs(const ChannelCfg& c) { return std::max<int64_t>(1, std::llround(1000.0 / c.framesPerSec)); }

void PublishRing(Engine& e, size_t ch) {
    if (ch >= QENBB_MAX_VIDEO) return;
    const ChannelCfg& c = e.channels[ch];
    e.ringFrames[ch].store(static_cast<int>(c.ring.size()));
    e.ringBytes[ch].store(c.ringPictureBytes + static_cast<int64_t>(c.ring.size() * sizeof(Frame)));
}

// Keeps a frame in its channel's ring and lets go of what is older than the
// longest pre-time (and a frame to spare): the ring never holds more than
// those frames took in their clips.
void KeepFrame(Engine& e, size_t ch, const Frame& f) {
    ChannelCfg& c = e.channels[ch];
    if (e.ringKeepMs <= 0) return;
    if (c.ring.empty() || c.ring.back().jpeg != f.jpeg) c.ringPictureBytes += static_cast<int64_t>(f.jpeg->size());
    c.ring.push_back(f);
    const int64_t oldest = f.timeMs - e.ringKeepMs;
    while (!c.ring.empty() && c.ring.front().timeMs < oldest) {
        const Picture pic = c.ring.front().jpeg;
        c.ring.pop_front();
        if (c.ring.empty() || c.ring.front().jpeg != pic) c.ringPictureBytes -= static_cast<int64_t>(pic->size());
    }
    PublishRing(e, ch);
}

void ClearRings(Engine& e) {
    for (size_t ch = 0; ch < e.channels.size(); ++ch) {
        e.channels[ch].ring.clear();
        e.channels[ch].ringPictureBytes = 0;
        PublishRing(e, ch);
    }
}

// ---- writer thread -------------------------------------------------------

int BadOf(const Engine& e, const Segment& s, const ChannelClip& c, double framesPerSec) {
    if (c.cut) return -1;
    if (c.written == 0) return 1;
    // An event clip that never reached the moment of its event.
    if (s.event && c.lastMs < s.eventMs) return 2;
    const int64_t lengthMs = static_cast<int64_t>(c.written * 1000.0 / framesPerSec);
    const bool shortMatters = s.kind != 1 || e.start.storage[s.card].delshortinf != 0;
    if (shortMatters && lengthMs < 1000) return 1;
    return 0;
}

void CloseClip(Engine& e, Segment& s, size_t ch) {
    ChannelClip& c = *s.clips[ch];
    if (!c.open) return;
    c.open = false;
    if (!c.avi.Close()) BbLogPrint(gQenLog, -1, "clip %s closed with errors\n", c.avi.Path().c_str());
    const QENBB_STORAGE_PARAM& st = e.start.storage[s.card];
    const int bad = BadOf(e, s, c, e.channels[ch].framesPerSec);
    BbLogPrint(gQenLog, 1, "clip done kind %d ch %zu frames %d bad %d: %s\n", s.kind, ch + 1, c.written, bad,
               c.avi.Path().c_str());
    QENBB_DoneCallback done = st.done[KindSlot(s.kind)];
    if (done != nullptr) done(st.fileman, s.kind, c.avi.Path().c_str(), static_cast<int>(ch) + 1, bad);
}

void CloseSegment(Engine& e) {
    if (!e.seg.active) return;
    for (size_t ch = 0; ch < e.seg.clips.size(); ++ch) CloseClip(e, e.seg, ch);
    e.seg.active = false;
}

// Where an event clip begins: its pre-time back from the event, or the
// oldest frame recorded since the start when that is later.
int64_t EventStart(const Engine& e, int64_t eventMs, int64_t preMs) {
    int64_t first = eventMs;
    for (const ChannelCfg& c : e.channels) {
        for (const Frame& f : c.ring) {
            if (f.timeMs < eventMs - preMs) continue;
            first = std::min(first, f.timeMs);
            break;
        }
    }
    return first;
}

// A clip of kind from engine time at: a continuous clip starts there, an
// event clip its pre-time before.
void OpenSegment(Engine& e, int kind, int64_t at, bool event) {
    Segment& s = e.seg;
    s = Segment{};
    const QENBB_START_PARAM& sp = e.start;
    int card = CardFor(sp, kind);
    if (card < 0) {
        BbLogPrint(gQenLog, -1, "no card records kind %d\n", kind);
        return;
    }
    const QENBB_STORAGE_PARAM& st = sp.storage[card];
    s.kind = kind;
    s.card = card;
    s.event = event;
    int64_t dur = 0;
    int64_t preMs = 0;
    switch (kind) {
        case 1:
            s.timelapse = st.inf_timelapse != 0;
            dur = s.timelapse ? st.timeinfdur : st.infdur;
            s.playFps = st.inf_timelapse_fps;
            break;
        case 2:
            preMs = st.prvevt;
            dur = st.evtdur;
            break;
        case 4:
            s.timelapse = !event && st.timelapse != 0;
            preMs = s.timelapse ? 0 : st.prvprk;
            dur = s.timelapse ? st.timelapse_dur : st.prkdur;
            s.playFps = st.timelapse_fps;
            break;
        case 8:
            preMs = st.prvusr;
            dur = st.usrdur;
            break;
    }
    if (preMs < 0) preMs = 0;
    if (dur <= 0) dur = 60000;
    s.eventMs = at;
    s.startMs = event ? EventStart(e, at, preMs) : at;
    s.endMs = at + dur;
    for (size_t ch = 0; ch < e.channels.size(); ++ch) s.clips.push_back(std::make_unique<ChannelClip>());
    QENBB_NameCallback getname = st.getname[KindSlot(kind)];
    const struct tm startTm = WallTm(e, s.startMs < 0 ? 0 : s.startMs);
    for (size_t ch = 0; ch < e.channels.size(); ++ch) {
        const ChannelCfg& cfg = e.channels[ch];
        ChannelClip& c = *s.clips[ch];
        if (!cfg.jpeg) continue;  // no picture on this channel
        char path[QENBB_PATH_MAX] = "";
        if (getname == nullptr || getname(st.fileman, static_cast<int>(ch) + 1, kind, &startTm, path) != 0 ||
            path[0] == '\0') {
            BbLogPrint(gQenLog, -1, "no name for kind %d ch %zu: clip skipped\n", kind, ch + 1);
            continue;
        }
        path[QENBB_PATH_MAX - 1] = '\0';
        QenAviWriter::Format f;
        f.width = cfg.width;
        f.height = cfg.height;
        f.fps = s.timelapse && s.playFps > 0 ? s.playFps : static_cast<int>(std::lround(cfg.framesPerSec));
        if (f.fps < 1) f.fps = 1;
        f.audioRate = s.timelapse ? 0 : e.audioRate;
        if (!c.avi.Open(path, f)) continue;
        c.open = true;
        if (st.thumbnail != nullptr) st.thumbnail(st.fileman, static_cast<int>(ch) + 1, path);
    }
    s.active = true;
}

// Starts what the continuous status records, from engine time startMs.
void OpenContinuous(Engine& e, int64_t startMs) {
    if (e.current == QENBB_STATUS_DRIVE) {
        OpenSegment(e, 1, startMs, false);
    } else if (e.current == QENBB_STATUS_PARK) {
        OpenSegment(e, 4, startMs, false);
    }
}

// The running clip is done at endMs: back to the continuous status from there.
void SegmentEnded(Engine& e, int64_t endMs) {
    const bool wasEvent = e.seg.event;
    CloseSegment(e);
    if (wasEvent) e.status.store(e.current);
    OpenContinuous(e, endMs);
}

// Writes a frame into its channel's clip when the running clip takes it. A
// clip at its pre-sized file's end is cut; the next clip takes the frame.
void PutFrame(Engine& e, size_t ch, const Frame& f, QENBB_AudioCallback dump) {
    static const std::vector<uint8_t> silence(kAudioRate * 2, 0);  // a second
    for (int tries = 0; tries < 2; ++tries) {
        Segment& s = e.seg;
        if (!s.active || f.timeMs < s.startMs || ch >= s.clips.size()) return;
        ChannelClip& c = *s.clips[ch];
        if (!c.open) return;
        const ChannelCfg& cfg = e.channels[ch];
        const int rate = e.bitrate[ch].load();
        const int fps =
            s.timelapse && s.playFps > 0 ? s.playFps : std::max(1, static_cast<int>(std::lround(cfg.framesPerSec)));
        const size_t padTo = rate > 0 ? static_cast<size_t>(rate / 8 / fps) : 0;
        size_t audioBytes = 0;
        if (!s.timelapse) {
            int64_t due = std::llround((c.written + 1) * static_cast<double>(e.audioRate) / cfg.framesPerSec);
            audioBytes = static_cast<size_t>(due - c.audioSamples) * 2;
            if (audioBytes > silence.size()) audioBytes = silence.size();
        }
        const size_t videoBytes = QenAviWriter::FrameBytes(f.jpeg->size(), padTo);
        const size_t dataBytes = f.hasData ? sizeof f.data : 0;
        if (!c.avi.Fits(videoBytes, audioBytes, dataBytes)) {
            c.cut = true;
            BbLogPrint(gQenLog, -1, "clip %s reached its fixed size\n", c.avi.Path().c_str());
            if (s.event || s.clips.size() == 1) {
                SegmentEnded(e, f.timeMs);
                continue;
            }
            CloseClip(e, s, ch);
            return;
        }
        bool ok = c.avi.WriteVideo(f.jpeg->data(), f.jpeg->size(), padTo);
        if (ok && audioBytes > 0) {
            ok = c.avi.WriteAudio(silence.data(), audioBytes);
            c.audioSamples += static_cast<int64_t>(audioBytes / 2);
            if (ok && dump != nullptr && ch == 0) dump(silence.data(), static_cast<int>(audioBytes));
        }
        if (ok && dataBytes > 0) ok = c.avi.WriteData(f.data, dataBytes);
        ++c.written;
        c.lastMs = f.timeMs;
        if (!ok) CloseClip(e, s, ch);
        return;
    }
}

// An event clip just opened takes what its channels recorded since its start.
void PutPreTime(Engine& e) {
    for (size_t ch = 0; ch < e.channels.size(); ++ch) {
        // A copy: a cut may end the clip and a frame go to the next one.
        const std::deque<Frame> ring = e.channels[ch].ring;
        for (const Frame& f : ring) PutFrame(e, ch, f, nullptr);
    }
}

// The time of the next frame still to be made (frames due are made after a
// status change), at the latest now.
int64_t NextFrameMs(const Engine& e, int64_t now) {
    int64_t next = now;
    for (const ChannelCfg& c : e.channels) {
        if (c.jpeg) next = std::min(next, FrameTime(c, c.produced));
    }
    return next;
}

void ApplyStatus(Engine& e, int status, int64_t now) {
    if (IsEventStatus(e, status)) {
        // An event ends the clip in progress and begins with what the
        // pre-time before now recorded.
        CloseSegment(e);
        OpenSegment(e, status, now, true);
        PutPreTime(e);
        e.status.store(status);
        return;
    }
    if (e.seg.active && e.seg.event) {
        e.current = status;  // taken up when the event clip ends
        return;
    }
    if (status == e.current && e.seg.active) return;
    CloseSegment(e);
    e.current = status;
    e.status.store(status);
    OpenContinuous(e, NextFrameMs(e, now));
}

// Makes the frames due before now, in time order over the channels: each
// goes into its channel's ring and into the running clip. Returns the engine
// time of the next frame due, or -1 when nothing is to be made.
int64_t WriteDue(Engine& e, int64_t now, int budget, QENBB_AudioCallback dump) {
    for (;;) {
        int best = -1;
        int64_t bestMs = 0;
        for (size_t ch = 0; ch < e.channels.size(); ++ch) {
            const ChannelCfg& c = e.channels[ch];
            if (!c.jpeg) continue;
            const int64_t t = FrameTime(c, c.produced);
            if (best < 0 || t < bestMs) {
                best = static_cast<int>(ch);
                bestMs = t;
            }
        }
        if (best < 0) {
            // No channel has a picture: the clip's time still passes.
            if (!e.seg.active) return -1;
            if (e.seg.endMs > now) return e.seg.endMs;
            SegmentEnded(e, e.seg.endMs);
            continue;
        }
        if (bestMs >= now) return bestMs;
        if (budget-- <= 0) return now;
        while (e.seg.active && bestMs >= e.seg.endMs) SegmentEnded(e, e.seg.endMs);
        ChannelCfg& cfg = e.channels[best];
        Frame f;
        f.timeMs = bestMs;
        f.jpeg = cfg.jpeg;
        f.hasData = e.frameDataSet;
        if (f.hasData) memcpy(f.data, e.frameData, sizeof f.data);
        KeepFrame(e, static_cast<size_t>(best), f);
        ++cfg.produced;
        ++e.frameCount[best];
        if (e.alive != nullptr) __atomic_store_n(&e.alive[best], e.frameCount[best], __ATOMIC_RELAXED);
        PutFrame(e, static_cast<size_t>(best), f, dump);
    }
}

void RunJob(Engine& e, const Job& job) {
    if (job.type == Job::kCustom) {
        const QENBB_JPEG_REQUEST& r = job.request;
        std::vector<uint8_t> pic = QenJpegTestPictureWithin(r.width, r.height, 0, r.maxsize);
        if (r.done != nullptr && !pic.empty()) {
            QENBB_JPEG_REQUEST copy = r;
            r.done(r.db, pic.data(), static_cast<int>(pic.size()), &copy);
        }
        return;
    }
    int card = CardFor(e.start, job.kind);
    if (card < 0) card = 0;
    const QENBB_STORAGE_PARAM& st = e.start.storage[card];
    const int slot = job.kind == QENBB_STATUS_MANUAL ? 1 : 0;
    QENBB_JpgNameCallback name = st.getjpgname[slot];
    QENBB_JpgDoneCallback done = st.jpgdone[slot];
    int64_t now;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        now = e.NowLocked();
    }
    const struct tm tm = WallTm(e, now);
    for (size_t ch = 0; ch < e.channels.size(); ++ch) {
        char path[QENBB_PATH_MAX] = "";
        if (name == nullptr || name(st.fileman, static_cast<int>(ch) + 1, job.kind, &tm, path) != 0 || path[0] == '\0') {
            continue;
        }
        path[QENBB_PATH_MAX - 1] = '\0';
        const ChannelCfg& cfg = e.channels[ch];
        if (!cfg.jpeg) continue;
        std::vector<uint8_t> pic = QenJpegTestPictureWithin(cfg.width, cfg.height, static_cast<int>(ch), kJpegMaxDefault);
        int fd = BoardOpen(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        int bad = 0;
        if (fd < 0 || write(fd, pic.data(), pic.size()) != static_cast<ssize_t>(pic.size())) bad = 1;
        if (fd >= 0) close(fd);
        if (done != nullptr) done(st.fileman, job.kind, path, static_cast<int>(ch) + 1, static_cast<int>(pic.size()), bad);
    }
}

void PublishLive(Engine& e, size_t ch, const Picture& jpeg) {
    std::lock_guard<std::mutex> lock(e.liveMu);
    if (ch < e.live.size()) e.live[ch] = jpeg;
}

// The picture of the bench mode: the test picture with the ISP overlay the
// recorder draws into it, and the ISP data in use named beside it.
Picture BenchPicture(ChannelCfg& cfg, const std::string& ispData) {
    const std::vector<uint8_t> row = QenTestPictureRow(cfg.width, cfg.index);
    cfg.rgb.resize(row.size() * static_cast<size_t>(cfg.height));
    for (int y = 0; y < cfg.height; ++y) memcpy(&cfg.rgb[row.size() * static_cast<size_t>(y)], row.data(), row.size());
    char line[160] = "";
    cfg.ispinfo(cfg.rgb.data(), line, 0, cfg.width, cfg.height);
    if (cfg.isptext != nullptr && !ispData.empty()) {
        const size_t slash = ispData.rfind('/');
        const std::string text = "ISP " + (slash == std::string::npos ? ispData : ispData.substr(slash + 1));
        cfg.isptext(cfg.rgb.data(), text.c_str(), 0, cfg.height - 60, cfg.width, cfg.height);
    }
    std::vector<uint8_t> pic = QenJpegEncode(cfg.width, cfg.height, kFrameQuality, [&](int y) {
        return &cfg.rgb[row.size() * static_cast<size_t>(y)];
    });
    if (pic.empty() || pic.size() > kAviMaxChunkBytes) return nullptr;
    return std::make_shared<const std::vector<uint8_t>>(std::move(pic));
}

void Housekeeping(Engine& e, int64_t now, int64_t* lastOsdMs, Steady::time_point* lastCheck) {
    std::string ispData;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        ispData = e.ispData;
    }
    // The line is asked ten times a second (and the picture made again only
    // when it changed), so a frame's line is its own second's.
    const bool osdDue = now - *lastOsdMs >= kOsdAskMs || now < *lastOsdMs;
    if (osdDue) *lastOsdMs = now;
    for (ChannelCfg& cfg : e.channels) {
        if (!cfg.jpeg) continue;
        const size_t ch = static_cast<size_t>(&cfg - e.channels.data());
        if (cfg.ispinfo != nullptr) {
            // The bench overlay changes with every picture: drawn again
            // once a frame's time has passed, the frames of a pass sharing it.
            if (now - cfg.ispMs < FrameMs(cfg) && now >= cfg.ispMs) continue;
            cfg.ispMs = now;
            if (Picture pic = BenchPicture(cfg, ispData)) {
                cfg.jpeg = pic;
                PublishLive(e, ch, cfg.jpeg);
            }
            continue;
        }
        if (!osdDue || cfg.osd == nullptr) continue;
        char text[128] = "";
        cfg.osd(text, sizeof text, cfg.rear);
        text[sizeof text - 1] = '\0';
        // Every frame until the next line repeats this picture.
        if (cfg.osdLine == text) continue;
        std::vector<uint8_t> pic = QenJpegTestPicture(cfg.width, cfg.height, cfg.index, kFrameQuality, text);
        if (pic.empty() || pic.size() > kAviMaxChunkBytes) continue;
        cfg.jpeg = std::make_shared<const std::vector<uint8_t>>(std::move(pic));
        cfg.osdLine = text;
        PublishLive(e, ch, cfg.jpeg);
    }
    auto real = Steady::now();
    if (real - *lastCheck < std::chrono::seconds(1)) return;
    *lastCheck = real;
    QENBB_StorageCheckCallback check = e.start.storage[0].storagecheck;
    if (check != nullptr) check();
    bool motion;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        motion = e.motionOn;
    }
    // A test marks motion by creating the fault file; it is taken once.
    if (motion && BoardUnlink(kMotionFault) == 0) {
        for (size_t ch = 0; ch < e.channels.size(); ++ch) {
            if (e.channels[ch].motion != nullptr) e.channels[ch].motion(&e, static_cast<int>(ch), 1);
        }
    }
}

void WriterMain(Engine* e) {
    int64_t nextDue = -1;
    int64_t lastOsd = -1000000;
    bool wasPaused = false;
    Steady::time_point lastCheck = Steady::now();
    for (;;) {
        Mailbox m;
        int64_t now;
        bool paused, peek;
        QENBB_AudioCallback dump;
        {
            std::unique_lock<std::mutex> lock(e->mu);
            auto ready = [&] { return e->mail.stop || e->mail.hasStatus || !e->mail.jobs.empty(); };
            if (!ready()) {
                std::chrono::milliseconds wait(50);
                // Without a clip the frames only fill the rings: they are
                // made in batches, as a late pass makes them.
                if (!e->paused && nextDue >= 0) {
                    const double ms = (nextDue - e->NowLocked()) / Speed();
                    if (ms <= 0) {
                        wait = std::chrono::milliseconds(0);
                    } else if (ms < 50 && e->seg.active) {
                        wait = std::chrono::milliseconds(static_cast<int>(ms) + 1);
                    }
                }
                if (wait.count() > 0) e->cv.wait_for(lock, wait, ready);
            }
            std::swap(m, e->mail);
            now = e->NowLocked();
            paused = e->paused;
            peek = e->peekAudio;
            dump = e->media.audio.dump;
            if (e->dataGiven) memcpy(e->frameData, e->lastData, sizeof e->frameData);
            e->frameDataSet = e->dataGiven;
        }
        if (m.hasStatus) {
            // The frames due before an event belong to the clip it ends as
            // well as to its pre-time: a late pass makes them first.
            if (!paused && IsEventStatus(*e, m.status)) WriteDue(*e, now, INT_MAX, peek ? dump : nullptr);
            ApplyStatus(*e, m.status, now);
        }
        for (const Job& j : m.jobs) RunJob(*e, j);
        if (m.stop) break;
        if (paused) {
            // After a pause the rings start again: their frames are of
            // another time than the ones that follow.
            if (!wasPaused) ClearRings(*e);
            wasPaused = true;
            nextDue = -1;
            continue;
        }
        wasPaused = false;
        // The overlay line first, so the frames of this pass carry it.
        Housekeeping(*e, now, &lastOsd, &lastCheck);
        nextDue = WriteDue(*e, now, kFramesPerPass, peek ? dump : nullptr);
    }
    CloseSegment(*e);
}

void StopWriter(Engine* e, std::unique_lock<std::mutex>& lock) {
    if (!e->running) return;
    e->mail.stop = true;
    e->cv.notify_all();
    std::thread t = std::move(e->writer);
    lock.unlock();
    if (t.joinable()) t.join();
    lock.lock();
    e->running = false;
    e->mail = Mailbox{};
}

// The picture size of a channel as the media record gives it (e.mu held).
void ChannelSize(const Engine& e, int ch, int* width, int* height) {
    *width = *height = 0;
    if (ch < 0 || ch >= e.media.videonum) return;
    const QENBB_VIDEO_PARAM& v = e.media.video[ch];
    *width = v.encwidth > 0 ? v.encwidth : v.capwidth;
    *height = v.encheight > 0 ? v.encheight : v.capheight;
}

// The picture size an AVI's main header gives, as a recorded-video stream
// carries it.
void AviPictureSize(const std::string& hostPath, int* width, int* height) {
    *width = *height = 0;
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    uint8_t head[512];
    const ssize_t n = pread(fd, head, sizeof head, 0);
    close(fd);
    for (ssize_t at = 12; at + 48 <= n; ++at) {
        if (memcmp(head + at, "avih", 4) != 0) continue;
        uint32_t w = 0, h = 0;
        memcpy(&w, head + at + 8 + 32, 4);
        memcpy(&h, head + at + 8 + 36, 4);
        if (w <= 8192 && h <= 8192) {
            *width = static_cast<int>(w);
            *height = static_cast<int>(h);
        }
        return;
    }
}

// The streamer's address on an interface: the loopback address on a host,
// so nothing is served beyond the machine; the interface's IPv4 address on
// the board; "" when it has none.
std::string StreamAddress(const char* iface) {
    if (BoardIsHost()) return "127.0.0.1";
    std::string out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || strcmp(a->ifa_name, iface) != 0) continue;
        char text[INET_ADDRSTRLEN] = "";
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) out = text;
        break;
    }
    freeifaddrs(list);
    return out;
}

}  // namespace

int qen_init(const char* plugincache) {
    BbLogPrint(gQenLog, 2, "qen_init(%s)\n", plugincache != nullptr ? plugincache : "(null)");
    return 0;
}

int qen_deinit() { return 0; }

void* QENBB_Init(const QENBB_INIT_PARAM* param) {
    if (param == nullptr) return nullptr;
    Engine* e = new Engine;
    e->init = *param;
    BbLogPrint(gQenLog, 1, "engine for %.24s %.24s %.24s, speed %g\n", param->maker, param->model, param->version,
               Speed());
    return e;
}

int QENBB_Deinit(void* handle) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    QenRtspStop();
    {
        std::unique_lock<std::mutex> lock(e->mu);
        StopWriter(e, lock);
    }
    delete e;
    return 0;
}

int QENBB_SetMedia(void* handle, const QENBB_MEDIA_PARAM* media) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || media == nullptr) return -1;
    if (media->videonum < 1 || media->videonum > QENBB_MAX_VIDEO) return -1;
    for (int i = 0; i < media->videonum; ++i) {
        const QENBB_VIDEO_PARAM& v = media->video[i];
        const int w = v.encwidth > 0 ? v.encwidth : v.capwidth;
        const int h = v.encheight > 0 ? v.encheight : v.capheight;
        // A channel without a picture size (a camera of no class) records nothing.
        const bool none = w == 0 && h == 0;
        if (w < 0 || h < 0 || w > 8192 || h > 8192 || (!none && (w == 0 || h == 0 || v.capfps <= 0)) || v.bitrate < 0) {
            BbLogPrint(gQenLog, -1, "media refused: channel %d is %dx%d at %d fps, %d bit/s\n", i, w, h, v.capfps,
                       v.bitrate);
            return -1;
        }
    }
    std::lock_guard<std::mutex> lock(e->mu);
    e->media = *media;
    e->mediaSet = true;
    for (int i = 0; i < QENBB_MAX_VIDEO; ++i) e->bitrate[i].store(i < media->videonum ? media->video[i].bitrate : 0);
    return 0;
}

int QENBB_SetDisplay(void* handle, const QENBB_DISPLAY_LAYOUT* layouts, int count) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || count < 0 || count > QENBB_MAX_VIDEO || (count > 0 && layouts == nullptr)) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    e->display.assign(layouts, layouts + count);
    return 0;
}

int QENBB_SetDisplayReverse(void* handle, int which, int value) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    e->displayReverse = value;
    (void)which;
    return 0;
}

int QENBB_SetISP(void* handle, const QENBB_ISP_PARAM* isp) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || isp == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    e->ispData = isp->datafile != nullptr ? isp->datafile : "";
    e->ispOpd = isp->opd != nullptr ? isp->opd : "";
    e->ispDebug = isp->debug;
    return 0;
}

int QENBB_PreviewStart(void* handle) { return handle != nullptr ? 0 : -1; }

int QENBB_Start(void* handle, const QENBB_START_PARAM* param) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || param == nullptr) return -1;
    if (BoardAccess(kStartFault, F_OK) == 0) {
        BbLogPrint(gQenLog, -1, "start refused: %s is set\n", kStartFault);
        return -1;
    }
    std::unique_lock<std::mutex> lock(e->mu);
    if (!e->mediaSet || e->running) return -1;
    e->start = *param;
    e->channels.clear();
    for (int i = 0; i < e->media.videonum; ++i) {
        const QENBB_VIDEO_PARAM& v = e->media.video[i];
        ChannelCfg cfg;
        cfg.width = v.encwidth > 0 ? v.encwidth : v.capwidth;
        cfg.height = v.encheight > 0 ? v.encheight : v.capheight;
        cfg.framesPerSec = static_cast<double>(v.capfps) / (v.encfps > 1 ? v.encfps : 1);
        cfg.rear = v.rear;
        cfg.index = i;
        cfg.osd = v.osdtext;
        cfg.motion = v.motion;
        cfg.ispinfo = v.ispinfo;
        cfg.isptext = v.isptext;
        // One picture per channel, with the overlay line of the second burnt
        // in; every frame of that second repeats it.
        if (cfg.width > 0) {
            std::vector<uint8_t> pic = QenJpegTestPicture(cfg.width, cfg.height, i, kFrameQuality);
            if (pic.empty() || pic.size() > kAviMaxChunkBytes) return -1;
            cfg.jpeg = std::make_shared<const std::vector<uint8_t>>(std::move(pic));
            gBrightness[i].store(QenTestPictureBrightness(cfg.width, i));
        } else {
            gBrightness[i].store(-1);
        }
        e->channels.push_back(std::move(cfg));
    }
    for (int i = e->media.videonum; i < QENBB_MAX_VIDEO; ++i) gBrightness[i].store(-1);
    e->ringKeepMs = LongestPreTime(*param);
    for (int i = 0; i < QENBB_MAX_VIDEO; ++i) {
        e->ringFrames[i].store(0);
        e->ringBytes[i].store(0);
    }
    {
        std::lock_guard<std::mutex> liveLock(e->liveMu);
        e->live.assign(e->channels.size(), nullptr);
        e->liveFps.assign(e->channels.size(), 30);
        for (size_t i = 0; i < e->channels.size(); ++i) {
            const ChannelCfg& cfg = e->channels[i];
            e->live[i] = cfg.jpeg;
            const int fps = static_cast<int>(std::lround(cfg.framesPerSec));
            if (fps > 0) e->liveFps[i] = fps;
        }
    }
    e->alive = e->media.alive;
    e->audioRate = e->media.audio.samplerate > 0 ? e->media.audio.samplerate : kAudioRate;
    for (uint32_t& n : e->frameCount) n = 0;
    int first = QENBB_STATUS_STANDBY;
    for (const auto& st : param->storage) {
        if (st.enable) {
            first = st.startrtype;
            break;
        }
    }
    e->seg = Segment{};
    e->current = QENBB_STATUS_STANDBY;
    e->status.store(QENBB_STATUS_STANDBY);
    e->mail = Mailbox{};
    e->mail.hasStatus = true;
    e->mail.status = first;
    e->paused = false;
    e->clockAccumMs = 0;
    e->clockMark = Steady::now();
    e->running = true;
    e->writer = std::thread(WriterMain, e);
    pthread_setname_np(e->writer.native_handle(), "QENBB engine");
    return 0;
}

int QENBB_SetStatus(void* handle, int status, int arg) {
    Engine* e = AsEngine(handle);
    (void)arg;
    if (e == nullptr) return -1;
    if (status != 1 && status != 2 && status != 4 && status != 8 && status != 16) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running) return -1;
    e->mail.hasStatus = true;
    e->mail.status = status;
    e->cv.notify_all();
    return 0;
}

int QENBB_SetSeamless(void* handle, int flag) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    e->seamless = flag;
    return 0;
}

int QENBB_SetVBitRate(void* handle, int channel, int rate, int other) {
    Engine* e = AsEngine(handle);
    (void)other;
    if (e == nullptr || channel < 0 || channel >= QENBB_MAX_VIDEO || rate < 0) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->mediaSet || channel >= e->media.videonum) return -1;
    e->media.video[channel].bitrate = rate;
    e->bitrate[channel].store(rate);
    return 0;
}

int QENBB_CaptureJpeg(void* handle, int kind, int arg, void* reserved) {
    Engine* e = AsEngine(handle);
    (void)arg;
    (void)reserved;
    if (e == nullptr || (kind != 2 && kind != 4 && kind != 8)) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running) return -1;
    Job j{Job::kSnapshot};
    j.kind = kind;
    e->mail.jobs.push_back(j);
    e->cv.notify_all();
    return 0;
}

int QENBB_CaptureJpegCustom(void* handle, int arg, const QENBB_JPEG_REQUEST* request) {
    Engine* e = AsEngine(handle);
    (void)arg;
    if (e == nullptr || request == nullptr || request->width <= 0 || request->height <= 0) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running) return -1;
    Job j{Job::kCustom};
    j.request = *request;
    j.request.path[sizeof j.request.path - 1] = '\0';
    e->mail.jobs.push_back(j);
    e->cv.notify_all();
    return 0;
}

int QENBB_AdasControl(void* handle, const void* record) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || record == nullptr) return -1;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    bool motion = false;
    int threshold[QENBB_MAX_VIDEO] = {};
    for (int ch = 0; ch < QENBB_MAX_VIDEO; ++ch) {
        const uint8_t* entry = r + 828 + 12 * ch;
        if (entry[0] == 0) continue;
        motion = true;
        memcpy(&threshold[ch], entry + 4, sizeof threshold[ch]);
    }
    if (motion) {
        BbLogPrint(gQenLog, 1, "motion detection on, thresholds %d/%d/%d/%d\n", threshold[0], threshold[1],
                   threshold[2], threshold[3]);
    }
    std::lock_guard<std::mutex> lock(e->mu);
    e->motionOn = motion;
    memcpy(e->motionThreshold, threshold, sizeof threshold);
    memcpy(e->lastAdas, r, sizeof e->lastAdas);
    ++e->adasCalls;
    return 0;
}

int QENBB_PutData(void* handle, int arg, const void* record, int size) {
    Engine* e = AsEngine(handle);
    (void)arg;
    if (e == nullptr || record == nullptr || size <= 0) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    memcpy(e->lastData, record, std::min<size_t>(static_cast<size_t>(size), sizeof e->lastData));
    e->dataGiven = true;
    return 0;
}

int QENBB_Stop(void* handle, int value, int fast) {
    Engine* e = AsEngine(handle);
    (void)value;
    if (e == nullptr) return -1;
    std::unique_lock<std::mutex> lock(e->mu);
    BbLogPrint(gQenLog, 1, "stop%s\n", fast ? " (fast)" : "");
    StopWriter(e, lock);
    return 0;
}

int QENBB_Pause(void* handle, int on) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (on && !e->paused) {
        e->clockAccumMs = e->NowLocked();
        e->paused = true;
    } else if (!on && e->paused) {
        e->clockMark = Steady::now();
        e->paused = false;
    }
    e->cv.notify_all();
    return 0;
}

int QENBB_Resume(void* handle, int a, int b) {
    (void)a;
    (void)b;
    return QENBB_Pause(handle, 0);
}

int QENBB_StreamingControl(void* handle, const QENBB_STREAM_CONTROL* control) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || control == nullptr) return -1;
    int r = -1;
    switch (control->command) {
        case 1:
        case 2: {
            // Only RTP/RTSP is offered (see QENBB_StreamingGetInfo).
            if (control->protocol > 1 || control->mount == nullptr || control->mount[0] == '\0' ||
                control->port <= 0 || control->port > 65535)
                break;
            char iface[sizeof control->iface + 1] = "";
            memcpy(iface, control->iface, sizeof control->iface);
            QenRtspWhere where{StreamAddress(iface), control->port, control->mount};
            if (where.address.empty()) {
                BbLogPrint(gQenLog, -1, "stream: no address on %s\n", iface);
                break;
            }
            if (control->command == 1) {
                const int ch = control->liveCamera;
                int fps;
                {
                    std::lock_guard<std::mutex> lock(e->liveMu);
                    if (ch < 0 || static_cast<size_t>(ch) >= e->live.size() || e->live[ch] == nullptr) {
                        BbLogPrint(gQenLog, -1, "stream: channel %d has no picture\n", ch);
                        break;
                    }
                    fps = e->liveFps[ch];
                }
                r = QenRtspStartLive(where, ch, fps, [e](int c) -> QenRtspPicture {
                    std::lock_guard<std::mutex> lock(e->liveMu);
                    return c >= 0 && static_cast<size_t>(c) < e->live.size() ? e->live[c] : nullptr;
                });
            } else {
                struct stat st {};
                if (control->vodPath == nullptr || BoardStat(control->vodPath, &st) != 0 || !S_ISREG(st.st_mode)) break;
                r = QenRtspStartVod(where, BoardPath(control->vodPath));
            }
            break;
        }
        case 3:
            // A live stream changes its channel (byte 32); the clips of this
            // engine hold one video track each, so a track change has none
            // to switch to.
            if (QenRtspKind() != 1) {
                r = 0;
                break;
            }
            {
                std::lock_guard<std::mutex> lock(e->liveMu);
                const int ch = control->liveCamera;
                if (ch < 0 || static_cast<size_t>(ch) >= e->live.size() || e->live[ch] == nullptr) break;
            }
            r = QenRtspSetChannel(control->liveCamera);
            break;
        case 4:
            r = QenRtspStop();
            break;
    }
    if (r < 0) return -1;
    int width = 0, height = 0;
    if (control->command == 2) AviPictureSize(BoardPath(control->vodPath), &width, &height);
    std::lock_guard<std::mutex> lock(e->mu);
    e->streamCommand = control->command;
    if (control->command == 1 || (control->command == 3 && QenRtspKind() == 1)) {
        ChannelSize(*e, control->liveCamera, &e->streamWidth, &e->streamHeight);
    } else if (control->command == 2) {
        e->streamWidth = width;
        e->streamHeight = height;
    } else if (control->command == 4) {
        e->streamWidth = e->streamHeight = 0;
    }
    return 0;
}

int QENBB_StreamingGetInfo(void* handle, int32_t* out) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    int width = e->streamWidth, height = e->streamHeight;
    if (width <= 0 || height <= 0) {
        if (!e->mediaSet) return -1;
        ChannelSize(*e, 0, &width, &height);
    }
    out[0] = width;
    out[1] = height;
    out[2] = 1;  // RTP/RTSP only
    return 0;
}

int QENBB_StreamingUVC(void* handle, int on, int channel) {
    (void)on;
    (void)channel;
    return handle != nullptr ? 0 : -1;
}

int isp_get_info(int channel, ISP_INFO* out) {
    if (out == nullptr || channel < 0 || channel >= QENBB_MAX_VIDEO) return -1;
    const int brightness = gBrightness[channel].load();
    if (brightness < 0) return -1;
    *out = ISP_INFO{};
    out->brightness = brightness;
    out->iso = 100;
    out->exposure = 10000;
    out->gain = 16;
    out->temperature = 45;
    return 0;
}

int QENBB_PeekAudio(void* handle, int on) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    e->peekAudio = on != 0;
    return 0;
}

bool QENBB_HostState(void* handle, QENBB_HOST_STATE* out) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return false;
    std::lock_guard<std::mutex> lock(e->mu);
    *out = QENBB_HOST_STATE{};
    out->running = e->running;
    out->paused = e->paused;
    out->status = e->status.load();
    out->seamless = e->seamless;
    out->mediaSet = e->mediaSet;
    out->displayCount = static_cast<int>(e->display.size());
    out->motionOn = e->motionOn;
    memcpy(out->motionThreshold, e->motionThreshold, sizeof out->motionThreshold);
    out->peekAudio = e->peekAudio;
    for (int i = 0; i < QENBB_MAX_VIDEO; ++i) out->bitrate[i] = e->bitrate[i].load();
    out->streamCommand = e->streamCommand;
    for (int i = 0; i < QENBB_MAX_VIDEO; ++i) {
        out->ringFrames[i] = e->ringFrames[i].load();
        out->ringBytes[i] = e->ringBytes[i].load();
    }
    return true;
}

bool QENBB_HostMedia(void* handle, QENBB_MEDIA_PARAM* out) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return false;
    std::lock_guard<std::mutex> lock(e->mu);
    *out = e->media;
    return e->mediaSet;
}

bool QENBB_HostStart(void* handle, QENBB_START_PARAM* out) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return false;
    std::lock_guard<std::mutex> lock(e->mu);
    *out = e->start;
    return true;
}

int QENBB_HostDisplay(void* handle, QENBB_DISPLAY_LAYOUT* out, int max) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    int n = 0;
    for (; n < max && n < static_cast<int>(e->display.size()); ++n) out[n] = e->display[n];
    return n;
}

int QENBB_HostAdas(void* handle, uint8_t* out936) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (out936 != nullptr) memcpy(out936, e->lastAdas, sizeof e->lastAdas);
    return e->adasCalls;
}

double QENBB_HostSpeed() { return Speed(); }
