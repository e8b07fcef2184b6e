/*
 * Checks the process helpers against real children: each test forks a sleep program tied to a
 * board root, waits until its exec has taken effect, then looks it up and tries to kill it by name
 * and pid. The last test covers the clocks and the allocator.
 */
#include "appprocess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "TestBoard.h"

namespace {

// A child whose command name is "sleep", in the test's board root.
pid_t StartSleep(const std::string& root) {
    pid_t pid = fork();
    if (pid == 0) {
        // Set before the exec, which hands the current environment to the new program.
        setenv("BB_BOARD_ROOT", root.c_str(), 1);
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        // Reached just when the exec fails; without it the child would go on running the tests as
        // a second copy.
        _exit(127);
    }
    return pid;
}

// Zero means the child has not changed state. A child that has ended is reaped by this call, so a
// later waitpid for it fails.
bool Alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

}  // namespace

TEST(AppProcess, KillAppSignalsNothingButTheNamedProcess) {
    bbtest::TestBoard board;
    pid_t child = StartSleep(board.Root());
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("sleep") == child; }, std::chrono::seconds(5)));
    // To kill(), -1 means every process it may signal and 0 the caller's own group, so neither may
    // get through as a pid.
    for (int pid : {-1, 0}) EXPECT_EQ(KillApp("sleep", pid), -1) << pid;
    EXPECT_EQ(KillApp("camwriter", child), -1);  // another name: untouched
    EXPECT_EQ(KillApp("sleep", static_cast<int>(getpid())), -1);
    EXPECT_TRUE(Alive(child));
    EXPECT_EQ(AppIsRunning("camwriter"), -1);
    EXPECT_EQ(KillApp("sleep", child), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(AppProcess, ProcessesOfAnotherBoardRootAreInvisible) {
    bbtest::TestBoard mine;
    std::string other = mine.Root() + "-other";
    pid_t child = StartSleep(other);
    // The exec has replaced the name.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string name;
            return std::getline(comm, name) && name == "sleep";
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(AppIsRunning("sleep"), -1);
    EXPECT_EQ(KillApp("sleep", child), -1);
    EXPECT_TRUE(Alive(child));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(AppProcess, ClocksAndAllocator) {
    const uint64_t a = Clock_GetSystemElapseMSEC();
    usleep(20 * 1000);
    const uint64_t b = Clock_GetSystemElapseMSEC();
    EXPECT_GE(b - a, 19u);
    EXPECT_EQ(Clock_GetSystemElapseSEC(), Clock_GetSystemElapseMSEC() / 1000);
    void* p = bbMemAlloc(1024);
    ASSERT_NE(p, nullptr);
    bbMemFree(p);
    struct tm tm {};
    EXPECT_EQ(Clock_GetSystemTimeTM(&tm), 1);
    // tm_year counts from 1900, so 120 means 2020 or later.
    EXPECT_GE(tm.tm_year, 120);
}
