// Card recording benchmark, in one run:
//  1. camwriter records one simulated hour of two-channel driving (60 s
//     clips, front and rear bit rates as given) on a board root's card as
//     fast as the engine goes: wall time and camwriter's CPU time;
//  2. the file manager's start-up scan of a card holding 10,000 recordings
//     (target below 1 s), alone and as the recorder's whole card set-up.
//   cardrec_bench [front kbit/s] [rear kbit/s] [folder]
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BoardPath.h"
#include "BoardVolume.h"
#include "ControllerPeer.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "TestBoard.h"
#include "qzxfileman.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int RecordAnHour(int frontKbit, int rearKbit) {
    bbtest::TestBoard board;
    rectest::ControllerPeer peer(board.IpcKey());
    bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, board.Env({{"BB_SIM_SPEED", "100000"}}));
    CAMWRITER_INFO info = rectest::TwoChannels();
    for (int ch = 0; ch < 2; ++ch) {
        info.resolution.captureWidth[ch] = info.resolution.driveEncWidth[ch] = 1920;
        info.resolution.captureHeight[ch] = info.resolution.driveEncHeight[ch] = 1080;
        info.fps.driveCapFPS[ch] = 30;
    }
    info.bitrate.driveFrontBitrate = frontKbit * 1000;
    info.bitrate.driveRearBitrate = rearKbit * 1000;
    info.durationDrive = 60000;
    const auto t0 = Clock::now();
    peer.SendInfo(4001, info);
    if (peer.WaitFor(1097, std::chrono::seconds(30)) < 0) {
        fprintf(stderr, "camwriter did not start:\n%s\n", cw.Output().c_str());
        return 1;
    }
    // 60 clips of each channel make the hour.
    size_t from = 0;
    for (int clips = 0; clips < 120; ++clips) {
        const int at = peer.WaitFor(1128, std::chrono::seconds(120), from);
        if (at < 0) {
            fprintf(stderr, "only %d clips done\n", clips);
            return 1;
        }
        from = static_cast<size_t>(at) + 1;
    }
    const double wall = Seconds(t0);
    const double cpu = bbtest::CpuSeconds(cw.Pid());
    uint64_t bytes = 0;
    for (const std::string& n : rectest::FilesIn(board.Path("/mnt/mmc/INF"), ".avi")) {
        struct stat st {};
        if (stat(board.Path("/mnt/mmc/INF/" + n).c_str(), &st) == 0) bytes += static_cast<uint64_t>(st.st_size);
    }
    printf("one hour of two 1080p channels (%d + %d kbit/s, 60 s clips): %.2f s wall, camwriter %.2f s CPU, "
           "%.0f MiB on the card\n",
           frontKbit, rearKbit, wall, cpu, bytes / 1048576.0);
    cw.Signal(SIGTERM);
    cw.Wait(std::chrono::seconds(30));
    return 0;
}

// 10,000 recordings over the four video kinds, each named for its own second.
void FillCard(const bbtest::TestBoard& board) {
    const struct {
        const char* folder;
        const char* prefix;
        int count;
    } kinds[] = {{"INF", "INF", 7000}, {"EVENT", "EVT", 1500}, {"PARK", "PRK", 1000}, {"USER", "USR", 500}};
    time_t t = 1735822205;  // 2025-01-02 13:30:05
    for (const auto& k : kinds) {
        BoardMkdir((std::string("/mnt/mmc/") + k.folder).c_str(), 0755);
        for (int i = 0; i < k.count; ++i, ++t) {
            struct tm tm {};
            gmtime_r(&t, &tm);
            char name[128];
            snprintf(name, sizeof name, "/mnt/mmc/%s/%04d%02d%02d_%02d%02d%02d_%s_%d.avi", k.folder, tm.tm_year + 1900,
                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, k.prefix, 1 + i % 2);
            const std::string host = board.Path(name);
            FILE* f = fopen(host.c_str(), "w");
            if (f != nullptr) fclose(f);
            truncate(host.c_str(), 52428800);  // 50 MiB each, without taking the host's room
        }
    }
}

int ScanTenThousand() {
    rectest::RecorderServices services;
    std::string error;
    // 1 TiB in 32 KiB clusters: room for the 500 GiB of recordings.
    BoardVolumeSet(services.Board().Root(), "mmcblk0p1", "blocks", "33554432", &error);
    FillCard(services.Board());
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.sdRatio[0].numManual = 600;
    for (int32_t* f : {info.fixedSize.fixedDrv, info.fixedSize.fixedEvt, info.fixedSize.fixedPark, info.fixedSize.fixedUser}) {
        f[0] = 103219200;
    }
    RecordEditInfo([&](CAMWRITER_INFO& r) { r = info; });
    RECORD_KXR_StorageInit();

    // The file manager alone, with the recorder's entries.
    void* handles[2] = {nullptr, nullptr};
    struct tm newest {};
    bool found = false;
    int count = 0;
    const auto t0 = Clock::now();
    RECORD_KXR_FileMan_Init(1, handles, RECORD_KXR_FileManParamOf(info), &newest, &found, &count);
    const double scan = Seconds(t0);
    for (void* h : handles) {
        if (h != nullptr) QZX_FileMan_DeInit(h);
    }
    // The recorder's whole card set-up: scan, newest time, thumbnails.
    const auto t1 = Clock::now();
    RECORD_KXR_SD_Init(1, info.rtcTm, &count);
    const double setup = Seconds(t1);
    RECORD_KXR_FileMan_DeInit();
    printf("start-up scan of %d recordings: file manager %.3f s, card set-up %.3f s (target below 1 s)\n", count, scan,
           setup);
    return scan < 1.0 && setup < 1.0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int front = argc > 1 ? atoi(argv[1]) : 7000;
    const int rear = argc > 2 ? atoi(argv[2]) : 5000;
    if (argc > 3) setenv("TMPDIR", argv[3], 1);
    const int hour = RecordAnHour(front, rear);
    const int scan = ScanTenThousand();
    return hour != 0 ? hour : scan;
}
