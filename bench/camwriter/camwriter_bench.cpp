// Recorder benchmark, in one run:
//  1. the host recording engine's write rate at full speed (two 1080p
//     channels, 7 and 5 Mbit/s, 60 s clips) against dd writing the same
//     number of bytes to the same folder, both flushed to the disk, and the
//     engine's rate into pre-sized files, as a card's reused files are
//     written (each write closed off by its invalid chunk header);
//  2. the same engine run with the overlay line burnt into the frames (a new
//     line each second of recording, as the recorder gives it), in frames per
//     second of wall time, and what the overlay costs per frame against the
//     33.3 ms of a frame at 30 frames a second;
//  3. camwriter's peak resident size while it records those two channels.
//   camwriter_bench [MiB] [folder]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoardPath.h"
#include "ControllerPeer.h"
#include "ProcStat.h"
#include "TestBoard.h"
#include "qenbb.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> gBytes{0};
std::mutex gNameMutex;
int gSerial = 0;
std::vector<std::string> gClips;

long FileSize(const std::string& host) {
    struct stat st {};
    return stat(host.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

int Name(void*, int channel, int kind, const struct tm*, char* path) {
    std::lock_guard<std::mutex> lock(gNameMutex);
    snprintf(path, QENBB_PATH_MAX, "/mnt/mmc/INF/clip_%04d_%d.tmp", gSerial++, channel);
    return 0;
}

// The same names, each a pre-sized file (sparse) that holds the clip.
int PreSizedName(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    Name(fileman, channel, kind, start, path);
    const int fd = BoardOpen(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const int r = ftruncate(fd, 70 << 20);
    close(fd);
    return r;
}

int Done(void*, int, const char* path, int, int) {
    const std::string host = BoardPath(path);
    gBytes += static_cast<uint64_t>(FileSize(host));
    std::lock_guard<std::mutex> lock(gNameMutex);
    gClips.push_back(host);  // removed after the flush, so the flush has them to write
    return 0;
}

// A line whose time moves on every tenth call: each second's line, as the
// engine asks ten times a second.
int Osd(char* text, int size, int rear) {
    static std::atomic<int> asked{0};
    const int s = asked++ / 10;
    snprintf(text, static_cast<size_t>(size), " [ARDENO TALO_FHD V1.03] 2025/01/02 %02d:%02d:%02d %c 12.4V 088KM/H ",
             s / 3600 % 24, s / 60 % 60, s % 60, rear != 0 ? 'R' : 'F');
    return 0;
}

// The engine's rate writing bytes (counted by the clips' sizes), or as many
// frames as untilFrames when it is given (pre-sized files all have one size).
double EngineRate(uint64_t bytes, double* seconds, QENBB_OsdTextCallback osd = nullptr, uint64_t* frames = nullptr,
                  QENBB_NameCallback name = Name, uint64_t untilFrames = 0) {
    gBytes = 0;
    BoardMkdir("/mnt/mmc/INF", 0755);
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
        m.video[i].bitrate = i == 0 ? 7000000 : 5000000;
        m.video[i].osdtext = osd;
        m.video[i].rear = i;
    }
    m.audio.samplerate = 16000;
    m.alive = alive;
    QENBB_SetMedia(e, &m);
    QENBB_START_PARAM p{};
    p.storage[0].enable = 1;
    p.storage[0].rtype = 1;
    p.storage[0].startrtype = QENBB_STATUS_DRIVE;
    p.storage[0].infdur = 60000;
    for (auto& g : p.storage[0].getname) g = name;
    for (auto& d : p.storage[0].done) d = Done;
    const auto t0 = Clock::now();
    QENBB_Start(e, &p);
    // Whole clips are counted when done; the open ones when stopped.
    auto made = [&] { return uint64_t{__atomic_load_n(&alive[0], __ATOMIC_RELAXED)} + __atomic_load_n(&alive[1], __ATOMIC_RELAXED); };
    while (untilFrames > 0 ? made() < untilFrames : gBytes.load() < bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QENBB_Stop(e, 0);
    sync();
    *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    QENBB_Deinit(e);
    for (const std::string& c : gClips) unlink(c.c_str());
    gClips.clear();
    if (frames != nullptr) *frames = uint64_t{alive[0]} + alive[1];
    return (untilFrames > 0 ? bytes : gBytes.load()) / *seconds / 1048576.0;
}

double DdRate(const std::string& folder, uint64_t mib, double* seconds) {
    const std::string out = folder + "/camwriter_bench.dd";
    const std::string cmd = "dd if=/dev/zero of='" + out + "' bs=1M count=" + std::to_string(mib) +
                            " conv=fsync status=none";
    const auto t0 = Clock::now();
    if (system(cmd.c_str()) != 0) return 0;
    *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    unlink(out.c_str());
    return mib / *seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t mib = argc > 1 ? strtoull(argv[1], nullptr, 10) : 512;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("BB_SIM_SPEED", "1000000", 1);  // as fast as the disk takes it
    bbtest::TestBoard board;

    double engineSec = 0, ddSec = 0;
    uint64_t engineFrames = 0;
    const double engine = EngineRate(mib * 1048576ULL, &engineSec, nullptr, &engineFrames);
    const uint64_t engineBytes = gBytes.load();
    const double dd = DdRate(board.Root(), mib, &ddSec);
    printf("engine  %6.0f MiB in %6.2f s  %8.1f MiB/s (two 1080p channels, 7 + 5 Mbit/s)\n",
           gBytes.load() / 1048576.0, engineSec, engine);
    printf("dd      %6llu MiB in %6.2f s  %8.1f MiB/s (bs=1M, conv=fsync)\n", static_cast<unsigned long long>(mib),
           ddSec, dd);
    printf("engine / dd: %.2f\n", dd > 0 ? engine / dd : 0.0);
    double fixedSec = 0;
    const double fixed = EngineRate(engineBytes, &fixedSec, nullptr, nullptr, PreSizedName, engineFrames);
    printf("engine into pre-sized files: the same frames in %6.2f s  %8.1f MiB/s (%.2f of new files)\n", fixedSec,
           fixed, engine > 0 ? fixed / engine : 0.0);

    // Without and with the overlay, one after the other in this run.
    uint64_t plainFrames = 0, osdFrames = 0;
    double plainSec = 0, osdSec = 0;
    EngineRate(mib * 1048576ULL, &plainSec, nullptr, &plainFrames);
    EngineRate(mib * 1048576ULL, &osdSec, Osd, &osdFrames);
    const double plainFps = plainFrames / plainSec, osdFps = osdFrames / osdSec;
    const double costMs = osdFrames > 0 && plainFps > 0 ? (osdSec - osdFrames / plainFps) * 1000.0 / osdFrames : 0;
    printf("engine without overlay %8.0f frames/s of wall time\n", plainFps);
    printf("engine with overlay    %8.0f frames/s of wall time (a new line each 30 frames of a channel)\n", osdFps);
    printf("overlay cost %.3f ms a frame = %.1f %% of the 33.3 ms frame time at 30 fps, target 10 %%\n", costMs,
           costMs / (1000.0 / 30) * 100.0);

    // camwriter recording the same two channels, 10 times real time.
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "10"}}));
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.rearTotal = 1;
    info.rearConnect[0] = 1;
    info.rearIndex[0] = 1;
    info.rearResolution[0] = 1920;
    for (int ch = 0; ch < 2; ++ch) {
        info.resolution.captureWidth[ch] = info.resolution.driveEncWidth[ch] = info.resolution.parkEncWidth[ch] = 1920;
        info.resolution.captureHeight[ch] = info.resolution.driveEncHeight[ch] = info.resolution.parkEncHeight[ch] =
            1080;
        info.fps.driveCapFPS[ch] = 30;
    }
    info.bitrate.driveFrontBitrate = info.bitrate.parkFrontBitrate = 7000000;
    info.bitrate.driveRearBitrate = info.bitrate.parkRearBitrate = 5000000;
    info.durationDrive = 20000;
    peer.SendInfo(4001, info);
    if (peer.WaitFor(1097, std::chrono::seconds(10)) < 0) {
        fprintf(stderr, "camwriter did not start:\n%s\n", cw.Output().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(6));
    peer.Poll();
    int clips = 0;
    for (const IPCMessage& r : peer.Log()) clips += r.id == 1128 ? 1 : 0;
    const long rss = bbtest::ProcStatusKb(cw.Pid(), "VmHWM:");
    printf("camwriter peak RSS %.1f MiB while recording two 1080p channels (%d clips closed), target 32 MiB\n",
           rss / 1024.0, clips);
    cw.Signal(SIGTERM);
    cw.Wait(std::chrono::seconds(10));
    return rss > 0 && rss < 32 * 1024 ? 0 : 2;
}
