// FAT reader benchmark: listing a folder of many long-named files and
// reading one large file from a FAT32 card image (made by mkfs.fat, filled by
// mtools), against mtools on the same image in the same run (mdir of the
// folder, mcopy of the file to /dev/null). The image sits in the page cache
// for both; each figure is the best of several rounds. The reader fills its
// caller's buffer in memory while mcopy to /dev/null stores nothing, so mcopy
// into a file in memory (tmpfs) is timed too, as the like-for-like read.
//   fatreader_bench [files (5000)] [file MiB (200)] [rounds (5)] [folder (TMPDIR or /tmp)]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "QZXFat.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

int Shell(const std::string& cmd) {
    const int st = system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs argv with its output to /dev/null; true on exit 0.
bool Run(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

double Best(int rounds, const std::function<bool()>& once) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto a = Clock::now();
        if (!once()) {
            fprintf(stderr, "a round failed\n");
            exit(1);
        }
        best = std::min(best, Ms(a, Clock::now()));
    }
    return best;
}

uint8_t PatternByte(size_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 13); }

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? atoi(argv[1]) : 5000;
    const int mib = argc > 2 ? atoi(argv[2]) : 200;
    const int rounds = argc > 3 ? atoi(argv[3]) : 5;
    const char* tmp = argc > 4 ? argv[4] : getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp";
    std::string root = std::string(tmp) + "/fatbench.XXXXXX";
    if (files < 1 || mib < 1 || rounds < 1 || mkdtemp(root.data()) == nullptr) {
        fprintf(stderr, "usage: fatreader_bench [files] [file MiB] [rounds] [folder]\n");
        return 2;
    }
    setenv("BB_BOARD_ROOT", root.c_str(), 1);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    setenv("MTOOLSRC", "/dev/null", 1);
    const std::string image = root + "/card.img";
    const std::string names = root + "/names";
    const std::string drive = image;
    const size_t bigBytes = static_cast<size_t>(mib) << 20;

    printf("making a %d MiB FAT32 card: %d long-named files in INF, one %d MiB file in the root\n", mib + 128, files,
           mib);
    {
        std::vector<uint8_t> big(bigBytes);
        for (size_t i = 0; i < big.size(); ++i) big[i] = PatternByte(i);
        FILE* f = fopen((root + "/big_recording_file.avi").c_str(), "wb");
        if (f == nullptr || fwrite(big.data(), 1, big.size(), f) != big.size()) return 1;
        fclose(f);
    }
    mkdir(names.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        char name[96];
        // Distinct first six characters keep mtools' short-name search short.
        snprintf(name, sizeof name, "%s/%05d_20240102_030405_INF_F.avi", names.c_str(), i);
        close(open(name, O_WRONLY | O_CREAT, 0644));
    }
    if (Shell("truncate -s " + std::to_string(mib + 128) + "M '" + image + "' && mkfs.fat -F 32 '" + image +
              "' >/dev/null && mmd -i '" + image + "' ::/INF && cd '" + names + "' && mcopy -i '" + image +
              "' * ::/INF/ && mcopy -i '" + image + "' '" + root + "/big_recording_file.avi' ::/") != 0) {
        fprintf(stderr, "making the card failed\n");
        return 1;
    }
    mkdir((root + "/dev").c_str(), 0755);
    if (symlink(image.c_str(), (root + "/dev/mmcblk0").c_str()) != 0) return 1;

    // The reader's banners (one per open and close) are not part of the figures.
    fflush(stdout);
    const int out = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // Checks once that the reader sees what was written.
    {
        QZXFAT_CTX* ctx = QZXFat_Init(0);
        if (ctx == nullptr) return 1;
        int listed = 0;
        for (const QZXFAT_NODE* n = ctx->root; n != nullptr; n = n->next) {
            if (strcmp(n->name, "INF") == 0) {
                for (const QZXFAT_NODE* s = n->sub; s != nullptr; s = s->next) ++listed;
            }
        }
        std::vector<uint8_t> buf(bigBytes);
        const int got = file_read(ctx, "big_recording_file.avi", buf.data(), 0, 0);
        bool same = got == static_cast<int>(bigBytes);
        for (size_t i = 0; same && i < buf.size(); ++i) same = buf[i] == PatternByte(i);
        QZXFat_Deinit(ctx);
        if (listed != files + 2 || !same) {
            fprintf(stderr, "the reader saw %d entries and %s file\n", listed, same ? "the same" : "another");
            return 1;
        }
    }

    std::vector<uint8_t> buf(bigBytes);
    const double listLib = Best(rounds, [&] {
        QZXFAT_CTX* ctx = QZXFat_Init(0);
        if (ctx == nullptr) return false;
        QZXFat_Deinit(ctx);
        return true;
    });
    const double listMdir = Best(rounds, [&] { return Run({"mdir", "-b", "-i", drive, "::/INF"}); });
    const double readLib = Best(rounds, [&] {
        QZXFAT_CTX* ctx = QZXFat_Init(0);
        if (ctx == nullptr) return false;
        const int got = file_read(ctx, "big_recording_file.avi", buf.data(), 0, 0);
        QZXFat_Deinit(ctx);
        return got == static_cast<int>(bigBytes);
    });
    const double readMcopy =
        Best(rounds, [&] { return Run({"mcopy", "-n", "-i", drive, "::/big_recording_file.avi", "/dev/null"}); });
    const std::string inMemory = "/dev/shm/fatbench_copy." + std::to_string(getpid());
    const bool haveShm = access("/dev/shm", W_OK) == 0;
    const double readMcopyShm = haveShm ? Best(rounds, [&] {
        return Run({"mcopy", "-n", "-o", "-i", drive, "::/big_recording_file.avi", inMemory});
    })
                                        : 0;
    unlink(inMemory.c_str());

    fflush(stdout);
    dup2(out, 1);
    printf("\n%-44s %12s %12s %8s\n", "best of rounds", "libqzxfat ms", "mtools ms", "ratio");
    printf("%-44s %12.2f %12.2f %7.1fx\n", "list the card (root + INF) / mdir ::/INF", listLib, listMdir,
           listMdir / listLib);
    printf("%-44s %12.2f %12.2f %7.1fx\n", "open + read the file / mcopy to /dev/null", readLib, readMcopy,
           readMcopy / readLib);
    if (haveShm) {
        printf("%-44s %12.2f %12.2f %7.1fx\n", "open + read the file / mcopy to a tmpfs file", readLib, readMcopyShm,
               readMcopyShm / readLib);
    }
    printf("read rate: libqzxfat %.0f MiB/s, mcopy %.0f MiB/s\n", mib / (readLib / 1000), mib / (readMcopy / 1000));
    Shell("rm -rf '" + root + "'");
    return 0;
}
