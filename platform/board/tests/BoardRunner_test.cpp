/*
 * Runs board commands by three routes, a shell line (BoardShell), an argument list (BoardRun) and
 * a pipe (BoardPopen), and judges them by status, by files under the board root and by journal
 * lines. The root is state shared by the whole process: a test that sets it by hand must also set
 * it back or clear it, or the next test inherits it.
 */
#include "BoardRunner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "BoardPath.h"
#include "TestBoard.h"

namespace {

// The text must lie within one journal line. Callers start it with a space to pin the beginning of
// a word.
bool JournalHas(const bbtest::TestBoard& b, const std::string& text) {
    for (const auto& l : b.Journal()) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(BoardRunner, RebootLandsOnlyInTheJournal) {
    bbtest::TestBoard board;
    const int st = BoardShell("reboot -nf");
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_TRUE(JournalHas(board, " sh reboot -nf"));
    EXPECT_TRUE(JournalHas(board, " stub reboot -nf"));
}

TEST(BoardRunner, ProgramsOutsideTheBoardRootsBinAreNotFound) {
    bbtest::TestBoard board;
    // An argument list with no such program gives -1 rather than a wait status. A shell line still
    // starts the shell, which itself exits with 127, as checked below.
    EXPECT_EQ(BoardRun({"nosuchprogram", "x"}), -1);
    EXPECT_TRUE(JournalHas(board, "notfound nosuchprogram"));
    // /usr/bin/env is a host program; on a host it resolves below the root.
    EXPECT_EQ(BoardRun({"/usr/bin/env"}), -1);
    const int st = BoardShell("python3 -c 1");  // a host tool the bin folder does not offer
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 127);
}

TEST(BoardRunner, BoardPathsInCommandsAndOperandsStayInTheRoot) {
    bbtest::TestBoard board;
    board.Write("/mnt/mmc/INF/x.avi", "clip");
    EXPECT_EQ(WEXITSTATUS(BoardShell("echo hello > /tmp/out.txt; cat /mnt/mmc/INF/x.avi >> /tmp/out.txt")), 0);
    // "clip" was written without a newline but reads back with one, so Write ends the file with
    // it.
    EXPECT_EQ(board.Read("/tmp/out.txt"), "hello\nclip\n");
    // No shell: the operands are board paths, which the file tool maps itself.
    EXPECT_EQ(BoardRun({"mkdir", "-p", "/mnt/mmc/EVENT"}), 0);
    EXPECT_EQ(BoardRun({"dd", "if=/mnt/mmc/INF/x.avi", "of=/mnt/mmc/EVENT/y.avi", "status=none"}), 0);
    EXPECT_EQ(board.Read("/mnt/mmc/EVENT/y.avi"), "clip\n");
    EXPECT_EQ(BoardRun({"rm", "-f", "/mnt/mmc/INF/x.avi"}), 0);
    EXPECT_NE(access(board.Path("/mnt/mmc/INF/x.avi").c_str(), F_OK), 0);
    EXPECT_TRUE(JournalHas(board, " run rm -f /mnt/mmc/INF/x.avi"));
}

TEST(BoardRunner, AnOperandWithShellCharactersIsOneArgument) {
    bbtest::TestBoard board;
    const std::string name = "/mnt/mmc/INF/a; touch pwned & $(x) 'q'.avi";
    board.Write(name, "z");
    EXPECT_EQ(BoardRun({"rm", name}), 0);
    EXPECT_NE(access(board.Path(name).c_str(), F_OK), 0);
    // A shell would split the name at the semicolon and run touch, leaving "pwned" in the board
    // root or in the test's working directory, so both are checked.
    EXPECT_NE(access(board.Path("/pwned").c_str(), F_OK), 0);
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST(BoardRunner, ScriptedAnswersAndPipes) {
    bbtest::TestBoard board;
    // The .out file is what the stub prints and the .rc file its exit status: the 3 comes back
    // through BoardPclose as a wait status.
    board.Write("/run/stubs/iwgetid.out", "BLACKBOX_AP");
    board.Write("/run/stubs/iwgetid.rc", "3");
    FILE* p = BoardPopen("iwgetid -r", "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = {};
    ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
    EXPECT_STREQ(buf, "BLACKBOX_AP\n");
    const int st = BoardPclose(p);
    EXPECT_EQ(WEXITSTATUS(st), 3);
}

TEST(BoardRunner, NothingRunsWithoutARoot) {
    bbtest::TestBoard board;
    BoardSetRoot("");
    EXPECT_EQ(BoardShell("echo hi"), -1);
    EXPECT_EQ(BoardPopen("echo hi", "r"), nullptr);
    EXPECT_EQ(BoardRun({"rm", "-rf", "/tmp/nothing"}), -1);
    BoardSetRoot(board.Root());
}

TEST(BoardRunner, CommandTextMapping) {
    // The mapping works on text alone, so "/R" need not exist.
    BoardSetRoot("/R");
    EXPECT_EQ(BoardMapCommand("mount -t vfat /dev/mmcblk0p1 /mnt/mmc"), "mount -t vfat /R/dev/mmcblk0p1 /R/mnt/mmc");
    // A path is also recognised directly after a redirection sign, and in the next case after "="
    // or an opening quote.
    EXPECT_EQ(BoardMapCommand("echo 1 >/sys/a/b 2>/dev/null"), "echo 1 >/R/sys/a/b 2>/R/dev/null");
    EXPECT_EQ(BoardMapCommand("dd if=/dev/zero of='/mnt/mmc/a b'"), "dd if=/R/dev/zero of='/R/mnt/mmc/a b'");
    // A process's own folder, /proc/123, stays the host's, while /proc/meminfo moves under the
    // root.
    EXPECT_EQ(BoardMapCommand("cat /proc/123/stat /proc/meminfo"), "cat /proc/123/stat /R/proc/meminfo");
    // A slash inside a word, as in 10/2 or a URL, does not begin a board path.
    EXPECT_EQ(BoardMapCommand("echo 10/2 http://x"), "echo 10/2 http://x");
    BoardSetRoot("");
}
