// Pre-time benchmark, in one run: the host recording engine records two
// 1080p channels (30 frames a second, 7 and 5 Mbit/s, 60 s clips, the
// overlay line of each second) for two minutes of recording each way,
//  1. without a pre-time (no ring) and with a 10 s one (the ring kept, no
//     event): the CPU time of this process per second of recording (the
//     least of three runs each, taken in turn), and what the ring adds;
//  2. the same in standby (motion parking: no clip written, the ring only);
//  3. the ring's frames and bytes per channel, against the bound the
//     pre-time sets at the channel's bit rate;
//  4. an event with that ring: the time the clip takes to write its 10 s of
//     pre-time.
//   pretime_bench [recorded seconds, 60] [folder]
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoardPath.h"
#include "TestBoard.h"
#include "qenbb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSpeed = 20;
constexpr int kRates[2] = {7000000, 5000000};
constexpr int kPreMs = 10000;

std::mutex gMu;
int gSerial = 0;
std::vector<std::string> gDone;

int Name(void*, int channel, int, const struct tm*, char* path) {
    std::lock_guard<std::mutex> lock(gMu);
    snprintf(path, QENBB_PATH_MAX, "/mnt/mmc/INF/clip_%05d_%d.tmp", gSerial++, channel);
    return 0;
}

int Done(void*, int, const char* path, int, int) {
    std::lock_guard<std::mutex> lock(gMu);
    gDone.push_back(BoardPath(path));
    return 0;
}

// A line of each second of recording (the engine asks ten times a second).
int Osd(char* text, int size, int rear) {
    static std::atomic<int> asked{0};
    const int s = asked++ / 10;
    snprintf(text, static_cast<size_t>(size), " [ARDENO TALO_FHD V1.03] 2025/01/02 %02d:%02d:%02d %c 12.4V ",
             s / 3600 % 24, s / 60 % 60, s % 60, rear != 0 ? 'R' : 'F');
    return 0;
}

double ProcessCpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Run {
    double cpuPerSecond = 0;  // CPU seconds per recorded second
    QENBB_HOST_STATE state{};
    double eventWriteMs = -1;
};

void RemoveClips() {
    std::lock_guard<std::mutex> lock(gMu);
    for (const std::string& c : gDone) unlink(c.c_str());
    gDone.clear();
}

// Records for `seconds` of recording in status, with or without the pre-time;
// with event, starts one at the end and times the pre-time's writing.
Run Record(int seconds, int status, bool pre, bool event = false) {
    BoardMkdir("/mnt/mmc/INF", 0755);
    BoardMkdir("/mnt/mmc/EVENT", 0755);
    QENBB_INIT_PARAM init{};
    void* e = QENBB_Init(&init);
    uint32_t alive[4] = {};
    QENBB_MEDIA_PARAM m{};
    m.videonum = 2;
    for (int i = 0; i < 2; ++i) {
        m.video[i].encwidth = 1920;
        m.video[i].encheight = 1080;
        m.video[i].capfps = 30;
        m.video[i].encfps = 1;
        m.video[i].bitrate = kRates[i];
        m.video[i].osdtext = Osd;
        m.video[i].rear = i;
    }
    m.audio.samplerate = 16000;
    m.alive = alive;
    QENBB_SetMedia(e, &m);
    QENBB_START_PARAM p{};
    QENBB_STORAGE_PARAM& s = p.storage[0];
    s.enable = 1;
    s.rtype = 1 | 2 | 4;
    s.startrtype = status;
    s.infdur = 60000;
    s.prvevt = s.prvprk = s.prvusr = pre ? kPreMs : 0;
    s.evtdur = s.prkdur = 1000;
    for (auto& g : s.getname) g = Name;
    for (auto& d : s.done) d = Done;
    const uint32_t frames = static_cast<uint32_t>(seconds) * 30;
    const double cpu0 = ProcessCpu();
    QENBB_Start(e, &p);
    while (__atomic_load_n(&alive[0], __ATOMIC_RELAXED) < frames) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Run r;
    r.cpuPerSecond = (ProcessCpu() - cpu0) / seconds;
    QENBB_HostState(e, &r.state);
    if (event) {
        size_t before;
        {
            std::lock_guard<std::mutex> lock(gMu);
            before = gDone.size();
        }
        const auto t0 = Clock::now();
        QENBB_SetStatus(e, QENBB_STATUS_EVENT, 0);
        // The drive clip closes, then the event clip writes its pre-time:
        // taken as done when the channel has made one more frame.
        const uint32_t at = __atomic_load_n(&alive[0], __ATOMIC_RELAXED);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(gMu);
                if (gDone.size() > before && __atomic_load_n(&alive[0], __ATOMIC_RELAXED) > at) break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        r.eventWriteMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    QENBB_Stop(e, 0);
    QENBB_Deinit(e);
    RemoveClips();
    return r;
}

void Least(Run* best, const Run& r) {
    if (best->cpuPerSecond == 0 || r.cpuPerSecond < best->cpuPerSecond) *best = r;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? atoi(argv[1]) : 60;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("BB_SIM_SPEED", std::to_string(kSpeed).c_str(), 1);
    bbtest::TestBoard board;

    // In turn, so the machine's load falls on both alike.
    Run drive, driveRing, standby, standbyRing;
    for (int k = 0; k < 3; ++k) {
        Least(&drive, Record(seconds, QENBB_STATUS_DRIVE, false));
        Least(&driveRing, Record(seconds, QENBB_STATUS_DRIVE, true));
        Least(&standby, Record(seconds, QENBB_STATUS_STANDBY, false));
        Least(&standbyRing, Record(seconds, QENBB_STATUS_STANDBY, true));
    }
    printf("two 1080p channels at 30 frames a second, 7 + 5 Mbit/s, %d s of recording each, %dx real time\n",
           seconds, kSpeed);
    printf("driving  without pre-time %7.2f ms CPU per recorded second\n", drive.cpuPerSecond * 1000);
    printf("driving  with 10 s ring   %7.2f ms CPU per recorded second (%+.2f ms, %+.1f %%)\n",
           driveRing.cpuPerSecond * 1000, (driveRing.cpuPerSecond - drive.cpuPerSecond) * 1000,
           drive.cpuPerSecond > 0 ? (driveRing.cpuPerSecond / drive.cpuPerSecond - 1) * 100 : 0.0);
    printf("standby  without pre-time %7.2f ms CPU per recorded second\n", standby.cpuPerSecond * 1000);
    printf("standby  with 10 s ring   %7.2f ms CPU per recorded second (%+.2f ms)\n",
           standbyRing.cpuPerSecond * 1000, (standbyRing.cpuPerSecond - standby.cpuPerSecond) * 1000);
    for (int ch = 0; ch < 2; ++ch) {
        const double bound = kPreMs / 1000.0 * kRates[ch] / 8;
        printf("ring of channel %d: %d frames, %.1f KiB; the pre-time at its bit rate %.1f KiB (%.1f %%)\n", ch,
               driveRing.state.ringFrames[ch], driveRing.state.ringBytes[ch] / 1024.0, bound / 1024.0,
               driveRing.state.ringBytes[ch] / bound * 100);
    }
    const Run event = Record(20, QENBB_STATUS_DRIVE, true, true);
    printf("an event clip writes its 10 s of pre-time (two channels) in %.0f ms\n", event.eventWriteMs);
    return 0;
}
