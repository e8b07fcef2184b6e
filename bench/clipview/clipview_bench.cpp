// Player benchmark, in one run, on one clip camwriter records of one hour
// (720p at 30 frames a second, 2 Mbit/s, with its sound):
//  1. seek-to-frame latency: the player engine seeks and draws the frame
//     into the frame buffer, against `ffmpeg -ss T -i clip -frames:v 1`
//     decoding the frame at the same positions (a whole ffmpeg run each, as
//     a user would run it);
//  2. CPU per played second at normal speed: clipview playing the clip over
//     the queue, against `ffmpeg -re -i clip -f null -` for as long.
//   clipview_bench [played seconds] [folder]
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BoardPath.h"
#include "ControllerPeer.h"
#include "PlaybackFixture.h"
#include "TestBoard.h"
#include "qenplayer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs argv, returns wall seconds; cpu gets the child's user + system time.
double Run(const std::vector<std::string>& argv, double* cpu) {
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    // wait4 gives this one child's times, where RUSAGE_CHILDREN would add up those of earlier runs
    // too.
    wait4(pid, &status, 0, &ru);
    const double wall = Seconds(t0);
    if (cpu != nullptr) {
        *cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    }
    return wall;
}

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the middle
// two: v[10] for the 20 positions of SeekBench.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool RecordAnHour(const bbtest::TestBoard& board, std::string* clip) {
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "100000"}}));
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.resolution.captureWidth[0] = info.resolution.driveEncWidth[0] = 1280;
    info.resolution.captureHeight[0] = info.resolution.driveEncHeight[0] = 720;
    info.fps.driveCapFPS[0] = 30;
    info.bitrate.driveFrontBitrate = 2000000;
    info.durationDrive = 3600000;
    const auto t0 = Clock::now();
    peer.SendInfo(4001, info);
    if (peer.WaitFor(IPC_MSG_ID_MAINCTL_ENCODING_STARTED, 30s) < 0 ||
        peer.WaitFor(IPC_MSG_ID_MAINCTL_ENCODING_INF_REC_DONE, 600s) < 0) {
        fprintf(stderr, "no clip of an hour:\n%s\n", cw.Output().c_str());
        return false;
    }
    // Marked before the stop request goes out, so that a quick answer is not missed and older
    // messages are not taken for it.
    const size_t mark = peer.Size();
    peer.SendInfo(4002, info);
    peer.WaitFor(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED, 60s, mark);
    cw.Signal(SIGTERM);
    cw.Wait(30s);
    for (const std::string& n : rectest::FilesIn(board.Path("/mnt/mmc/INF"), ".avi")) {
        struct stat st {};
        const std::string host = board.Path("/mnt/mmc/INF/" + n);
        // An hour at 2 Mbit/s is about 858 MiB, so the 256 MiB floor passes over short clips, such
        // as one the stop cut off. The path handed back is the board's, not the host's.
        if (stat(host.c_str(), &st) == 0 && st.st_size > (1 << 28)) {
            *clip = "/mnt/mmc/INF/" + n;
            printf("clip: %s, %.0f MiB, recorded in %.1f s\n", n.c_str(), st.st_size / 1048576.0, Seconds(t0));
            return true;
        }
    }
    return false;
}

void SeekBench(const bbtest::TestBoard& board, const std::string& clip) {
    void* h = QENPLAYER_Init(nullptr, nullptr);
    QENPLAYER_MEDIA m{};
    for (auto& p : m.path) snprintf(p, sizeof p, "%s", clip.c_str());
    m.count = 1;
    QENPLAYER_SetMedia(h, &m);
    QENPLAYER_DISPLAY_DEV d{};
    d.dispWidth = d.width = 480;
    d.dispHeight = d.height = 320;
    d.enable = d.top = 1;
    QENPLAYER_SetDisplayDev(h, 0, &d, 1);
    // Opening reads the whole index once; ffmpeg's figure holds its own open.
    const auto open0 = Clock::now();
    const bool playing = QENPLAYER_Play(h) == 0;
    const double openMs = Seconds(open0) * 1000;
    // Paused so that further frames come from seeks, which the wait below counts on. The short
    // circuit skips Pause when Play failed.
    if (!playing || QENPLAYER_Pause(h) != 0) {
        fprintf(stderr, "the engine does not play the clip\n");
        QENPLAYER_Deinit(h);
        return;
    }
    uint64_t duration = 0;
    QENPLAYER_GetDuration(h, &duration);
    std::vector<int64_t> positions;
    // The fixed seed gives the same positions in each run on a clip of the same duration. The last
    // second is left out, so the duration must be above 1000 ms. For exactly 3600000 ms the first
    // position is 2203254.
    unsigned seed = 12345;
    for (int i = 0; i < 20; ++i) {
        seed = seed * 1103515245u + 12345u;
        positions.push_back(static_cast<int64_t>(seed % (duration - 1000)));
    }
    std::vector<double> engine, ffmpeg;
    for (int64_t t : positions) {
        QENPLAYER_HOST_STATE s{};
        QENPLAYER_HostState(h, &s);
        const int64_t drawn = s.framesDrawn;
        // Milliseconds to a frame number at 30 a second, rounded down: 2203254 ms gives 66097.
        const int frame = static_cast<int>(t * 30 / 1000);
        const auto t0 = Clock::now();
        QENPLAYER_Seek(h, 1, t);
        while (Seconds(t0) < 5) {
            QENPLAYER_HostState(h, &s);
            // Both tests are needed: the count shows that something was drawn since the seek, the
            // number that it is the wanted frame.
            if (s.framesDrawn > drawn && s.lastFrame[0] == frame) break;
            // Yielding rather than sleeping keeps a sleep's length out of a latency measured in
            // milliseconds.
            std::this_thread::yield();
        }
        // After five seconds without the frame the miss is reported, and the time spent still goes
        // into the engine's figures.
        if (s.lastFrame[0] != frame) {
            fprintf(stderr, "frame %d at %lld ms not drawn (%d shown)\n", frame, static_cast<long long>(t), s.lastFrame[0]);
        }
        engine.push_back(Seconds(t0) * 1000);
        char ss[32];
        snprintf(ss, sizeof ss, "%.3f", t / 1000.0);
        // -ss ahead of -i seeks in the input instead of decoding everything up to the position.
        // BoardPath gives ffmpeg the host's name for the clip.
        ffmpeg.push_back(Run({"ffmpeg", "-nostdin", "-v", "error", "-ss", ss, "-i", BoardPath(clip), "-frames:v", "1",
                              "-f", "null", "-"},
                             nullptr) *
                         1000);
    }
    QENPLAYER_Deinit(h);
    printf("seek to a frame in the hour (%zu positions): engine median %.2f ms (max %.2f, opening the clip %.1f ms), "
           "ffmpeg -ss median %.1f ms (max %.1f)\n",
           positions.size(), Median(engine), *std::max_element(engine.begin(), engine.end()), openMs, Median(ffmpeg),
           *std::max_element(ffmpeg.begin(), ffmpeg.end()));
}

void CpuBench(const playtest::PlayBoard& pb, const std::string& clip, int seconds) {
    playtest::ScreenPeer peer(pb.board.IpcKey());
    bbtest::TestProcess cv({bbtest::ProgramDir() + "/clipview"}, pb.board.Env());
    peer.Play(playtest::Request({clip}));
    // An id of 0 means that no start message came. Waiting for it keeps clipview's start-up out of
    // the CPU reading taken next.
    if (peer.WaitFor(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START, 10s).id == 0) {
        fprintf(stderr, "clipview did not play\n");
        return;
    }
    const double c0 = bbtest::CpuSeconds(cv.Pid());
    const auto t0 = Clock::now();
    // The screens' side takes the reports as they come, so the queue never fills.
    while (Seconds(t0) < seconds) {
        peer.Poll();
        std::this_thread::sleep_for(100ms);
    }
    // The loop can overshoot by a sleep and a poll, so the measured time is the divisor, not
    // seconds.
    const double played = Seconds(t0);
    const double used = bbtest::CpuSeconds(cv.Pid()) - c0;
    cv.Signal(SIGTERM);
    cv.Wait(10s);
    double ffCpu = 0;
    // -re reads at the clip's own pace, and -t stops after the same number of seconds. ffmpeg's
    // CPU figure covers its whole run, start-up included, unlike clipview's.
    const double ffWall = Run({"ffmpeg", "-nostdin", "-v", "error", "-re", "-t", std::to_string(seconds), "-i",
                               BoardPath(clip), "-f", "null", "-"},
                              &ffCpu);
    // CPU seconds over wall seconds, in milliseconds: 0.5 s used over 20 s is 25 ms.
    printf("CPU per played second: clipview %.1f ms (%.1f s played), ffmpeg -re -f null %.1f ms (%.1f s)\n",
           used / played * 1000, played, ffCpu / ffWall * 1000, ffWall);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? atoi(argv[1]) : 20;
    // Set ahead of the board's construction, so that the folder is in place by then.
    if (argc > 2) setenv("TMPDIR", argv[2], 1);
    playtest::PlayBoard pb;  // its card gets the hour
    std::string clip;
    if (!RecordAnHour(pb.board, &clip)) return 1;
    SeekBench(pb.board, clip);
    // Zero, a negative number or text that is no number (atoi gives 0) falls back to 20 seconds.
    CpuBench(pb, clip, seconds > 0 ? seconds : 20);
    return 0;
}
