/*
 * Checks how board paths become host paths below a root, and back, and that the file calls follow
 * the same mapping. The tests go from plain mapping on a made-up root to files on a TestBoard, a
 * reader racing a writer thread, and relative paths from several working folders. Root and working
 * folder belong to the whole process, so each test sets its root first, directly or through
 * TestBoard, and InFolder puts the folder back.
 */
#include "BoardPath.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "TestBoard.h"

TEST(BoardPath, MapsBoardPathsBelowTheRootOnly) {
    // The slash at the end must not double in the results.
    BoardSetRoot("/r/oot/");
    struct Case {
        const char* in;
        const char* out;
    };
    // Of /proc, meminfo and mounts are the board's, while stat and the per-process entries stay
    // the host's. A path already below the root is not mapped twice; /r/ootx/a only shares the
    // root's first letters, so it is mapped like any other.
    for (const Case& c : {Case{"/mnt/mmc/INF", "/r/oot/mnt/mmc/INF"}, Case{"/sys/class/gpio", "/r/oot/sys/class/gpio"},
                          Case{"/dev/ttyS4", "/r/oot/dev/ttyS4"}, Case{"/proc/meminfo", "/r/oot/proc/meminfo"},
                          Case{"/proc/mounts", "/r/oot/proc/mounts"}, Case{"/proc/stat", "/proc/stat"},
                          Case{"/proc/123/comm", "/proc/123/comm"}, Case{"/proc/self/exe", "/proc/self/exe"},
                          Case{"/r/oot/mnt/mmc", "/r/oot/mnt/mmc"},
                          Case{"/r/ootx/a", "/r/oot/r/ootx/a"}, Case{"/", "/r/oot/"}, Case{"", ""}}) {
        EXPECT_EQ(BoardPath(c.in), c.out) << c.in;
    }
    EXPECT_EQ(BoardUnmapPath("/r/oot/mnt/mmc/INF/a.avi"), "/mnt/mmc/INF/a.avi");
    EXPECT_EQ(BoardUnmapPath("/elsewhere"), "/elsewhere");
    BoardSetRoot("");
    EXPECT_EQ(BoardPath("/mnt/mmc"), "/mnt/mmc");
}

TEST(BoardPath, HostWithoutRootNeverWritesTheMachinesSysOrDev) {
    BoardSetRoot("");
    // Without a root these names would mean the machine's own devices, so the opening itself has
    // to fail.
    EXPECT_LT(BoardOpen("/sys/devices/platform/pmic-watchdog/force", O_WRONLY), 0);
    EXPECT_EQ(BoardFopen("/dev/ttyS4", "w"), nullptr);
    EXPECT_FALSE(BoardWriteText("/sys/power/state", "mem"));
    // Gives later tests in this process the root from the environment again, if there is one.
    BoardSetRoot(getenv("BB_BOARD_ROOT") ? getenv("BB_BOARD_ROOT") : "");
}

TEST(BoardPath, FilesAndSysfsWritesLandInTheRootAndAreJournaled) {
    bbtest::TestBoard board;
    ASSERT_TRUE(BoardWriteText("/sys/devices/platform/pmic-watchdog/enable", "1\n"));
    EXPECT_EQ(board.Read("/sys/devices/platform/pmic-watchdog/enable"), "1\n");
    std::string text;
    ASSERT_TRUE(BoardReadText("/sys/devices/platform/soc/gpiokey/acc_raw", &text));
    EXPECT_EQ(text, "0\n");
    EXPECT_FALSE(BoardReadText("/sys/no/such/file", &text));
    bool journaled = false;
    // A write to a sysfs attribute leaves an "attr" entry with the path and the value.
    for (const auto& l : board.Journal()) journaled |= l.find("attr /sys/devices/platform/pmic-watchdog/enable 1") != std::string::npos;
    EXPECT_TRUE(journaled);
    ASSERT_EQ(BoardMkdir("/mnt/mmc/INF", 0755), 0);
    ASSERT_TRUE(BoardWriteText("/mnt/mmc/INF/a.tmp", "x"));
    ASSERT_EQ(BoardRename("/mnt/mmc/INF/a.tmp", "/mnt/mmc/INF/a.avi"), 0);
    EXPECT_EQ(access(board.Path("/mnt/mmc/INF/a.avi").c_str(), F_OK), 0);
    EXPECT_EQ(BoardUnlink("/mnt/mmc/INF/a.avi"), 0);
}

TEST(BoardPath, AReaderNeverSeesASysfsValueHalfWritten) {
    bbtest::TestBoard board;
    const char* attr = "/sys/devices/platform/pmic-watchdog/interval";
    // Written before the thread starts, so the reader finds a whole value from its first read.
    ASSERT_TRUE(BoardWriteText(attr, "1\n"));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The values differ in length so that a torn write shows: "1\n" written over "22\n" in
        // place would read "1\n\n", and a file cut before writing would read empty.
        for (int i = 0; i < 3000; ++i) BoardWriteText(attr, i % 2 ? "1\n" : "22\n");
        done = true;
    });
    std::set<std::string> seen;
    while (!done) {
        std::string text;
        if (BoardReadText(attr, &text)) seen.insert(text);
    }
    writer.join();
    seen.erase("1\n");
    seen.erase("22\n");
    // The message is evaluated only when the check fails, so begin() is not read from an empty
    // set.
    EXPECT_TRUE(seen.empty()) << "a reader saw '" << *seen.begin() << "'";
}

namespace {

// Runs the body with the working folder at dir, and puts the old one back.
template <typename F>
void InFolder(const std::string& dir, F body) {
    // A failed ASSERT returns only from the function it stands in, so one inside body still lets
    // the old folder be restored.
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
    body();
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace

TEST(BoardPath, ARelativePathIsTakenInTheBoardSideWorkingFolder) {
    bbtest::TestBoard board;
    const std::string& root = board.Root();
    // mkdtemp writes the name it chose into this array, so it cannot be a string literal.
    char outsideTemplate[] = "/tmp/bbcwd.XXXXXX";
    const std::string outside = mkdtemp(outsideTemplate);
    struct Case {
        const char* cwd;  // board folder, or nullptr for the host folder outside the root
        const char* in;
        const char* board;
    };
    // From outside the root a relative path starts at the board's "/", and ".." stops there:
    // ../../../etc/x becomes /etc/x. From a folder inside the root it starts at that folder, so
    // ../userdata/y in /mnt/mmc is /mnt/userdata/y.
    for (const Case& c : {Case{nullptr, "grabsave.txt", "/grabsave.txt"}, Case{nullptr, "./out/a.yuv", "/out/a.yuv"},
                          Case{nullptr, "../../../etc/x", "/etc/x"}, Case{nullptr, "a/./b/../c", "/a/c"},
                          Case{nullptr, ".", "/"}, Case{"/mnt/mmc", "INF/x.avi", "/mnt/mmc/INF/x.avi"},
                          Case{"/mnt/mmc", "../userdata/y", "/mnt/userdata/y"}, Case{"/", "z", "/z"}}) {
        const std::string dir = c.cwd != nullptr ? root + c.cwd : outside;
        InFolder(dir, [&] { EXPECT_EQ(BoardPath(c.in), root + c.board) << c.in; });
    }
    // Opened the same way: a tool's relative output started from outside
    // the root lands in the root, not in the folder it was started from.
    InFolder(outside, [&] {
        ASSERT_TRUE(BoardWriteText("note.txt", "x"));
        EXPECT_EQ(access((root + "/note.txt").c_str(), F_OK), 0);
        EXPECT_NE(access((outside + "/note.txt").c_str(), F_OK), 0);
    });
    rmdir(outside.c_str());
}

TEST(BoardPath, AProgramStartedOutsideTheRootStandsForItsLinkInTheProgramFolder) {
    bbtest::TestBoard board;
    const std::string& root = board.Root();
    const std::string bin = root + "/mnt/blackbox/bin";
    EXPECT_EQ(BoardProgramPath((bin + "/grabshow").c_str()), "/mnt/blackbox/bin/grabshow");
    // A bare name, and a path in the host's own program folder, both stand for the link of that
    // name in the board's program folder.
    EXPECT_EQ(BoardProgramPath("grabshow"), "/mnt/blackbox/bin/grabshow");
    EXPECT_EQ(BoardProgramPath((bbtest::ProgramDir() + "/grabshow").c_str()), "/mnt/blackbox/bin/grabshow");
    // A program inside the root keeps its own place, even outside the program folder.
    EXPECT_EQ(BoardProgramPath((root + "/mnt/mmc/tool").c_str()), "/mnt/mmc/tool");
    // A path relative to a host folder inside the root.
    InFolder(root + "/mnt", [&] { EXPECT_EQ(BoardProgramPath("./blackbox/bin/grabpack"), "/mnt/blackbox/bin/grabpack"); });
}
