// Recording catalogue benchmark: a card of 10,000 recordings (2,500 in each
// of INF, EVENT, PARK and USER) scanned into the kind lists and merged into
// one play list, against `find` listing the same folders, in one run.
//
// usage: bin/filelist_bench [recordings]   (from the build folder)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BoardPath.h"
#include "FileList.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs find over the folders and counts the lines it prints.
long FindCount(const std::vector<std::string>& dirs) {
    // The child's stdout becomes the write end of this pipe; the parent counts newlines at the
    // read end, so nothing is parsed and each path counts once.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // The array borrows the strings in dirs, which outlive the exec, and needs the closing
        // null pointer that execvp takes as its end.
        std::vector<const char*> argv = {"find"};
        for (const std::string& d : dirs) argv.push_back(d.c_str());
        argv.push_back("-type");
        argv.push_back("f");
        argv.push_back(nullptr);
        execvp("find", const_cast<char* const*>(argv.data()));
        // Reached only when execvp fails; the 127 makes the parent return -1 instead of a count of
        // 0.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never see end of file after find
    // exits.
    close(fds[1]);
    long lines = 0;
    char buf[65536];
    ssize_t n;
    // Drained before waitpid: find would block on a full pipe and never exit if the parent waited
    // first.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::atoi(argv[1]) : 10000;
    // mkdtemp writes the unique name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/filelist_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string root = tmpl;
    BoardSetRoot(root);
    setenv("BB_DEBUG_FILESCAN", "-2", 1);
    const char* folders[4] = {"INF", "EVENT", "PARK", "USER"};
    const char* prefixes[4] = {"INF", "EVT", "PRK", "USR"};
    // mkdir makes one level at a time, so parents come first.
    mkdir((root + "/mnt").c_str(), 0755);
    mkdir((root + "/mnt/mmc").c_str(), 0755);
    std::vector<std::string> dirs;
    for (int f = 0; f < 4; ++f) {
        dirs.push_back(root + "/mnt/mmc/" + folders[f]);
        mkdir(dirs.back().c_str(), 0755);
    }
    // One-minute clips from 1 January 2024 on, two channels, spread over the folders.
    for (int i = 0; i < total; ++i) {
        // For i = 2885: f = 1, minute = 1442, ch = 2, which gives EVENT/20240102_000200_EVT_2.avi.
        const int f = i % 4, minute = i / 2, ch = 1 + i % 2;
        char name[64];
        std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d_%s_%d.avi", 2024, 1, 1 + minute / 1440,
                      minute / 60 % 24, minute % 60, 0, prefixes[f], ch);
        // The temporary stream closes at the end of the statement, so each one-byte file is
        // complete before the scan.
        std::ofstream(dirs[static_cast<size_t>(f)] + "/" + name) << 'x';
    }

    FileListInit();
    const auto t0 = Clock::now();
    PlaySDScanInit(0);
    const auto t1 = Clock::now();
    const int listed = MakePlayList(0, 0);
    const auto t2 = Clock::now();
    // This timing includes starting the find process and reaping it.
    const long found = FindCount(dirs);
    const auto t3 = Clock::now();
    std::printf("recordings on the card     %d\n", total);
    std::printf("catalogue scan             %8.1f ms (%d items in the kind lists)\n", Ms(t1 - t0),
                GetFileListTotal(0) + GetFileListTotal(1) + GetFileListTotal(2) + GetFileListTotal(3));
    std::printf("merged play list, newest   %8.1f ms (%d items)\n", Ms(t2 - t1), listed);
    std::printf("find -type f, same folders %8.1f ms (%ld files)\n", Ms(t3 - t2), found);
    // Below 1 means the scan took less time than find.
    std::printf("scan / find                %8.2f\n", Ms(t1 - t0) / Ms(t3 - t2));

    FileListDeinit();

    const pid_t pid = fork();
    if (pid == 0) {
        // Run without a shell, so the path reaches rm as a single argument.
        execlp("rm", "rm", "-rf", root.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
