#include "BoardClock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <cstdlib>
#include <thread>

#include "BoardInit.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;

// The board time another process of the root reads, in seconds.
time_t ReadInChild() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const time_t t = BoardWallTime();
        const ssize_t n = write(fds[1], &t, sizeof t);
        _exit(n == static_cast<ssize_t>(sizeof t) ? 0 : 1);
    }
    close(fds[1]);
    time_t t = -1;
    if (read(fds[0], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) t = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return t;
}

struct SpeedEnv {
    explicit SpeedEnv(const char* v) {
        if (v != nullptr) {
            setenv("BB_SIM_SPEED", v, 1);
        } else {
            unsetenv("BB_SIM_SPEED");
        }
    }
    ~SpeedEnv() { unsetenv("BB_SIM_SPEED"); }
};

TEST(BoardClock, ARootRunsOneClockAtItsSpeedThatNeverGoesBack) {
    bbtest::TestBoard board;
    // No anchor yet and no speed: the host's time, nothing written.
    {
        SpeedEnv none(nullptr);
        EXPECT_LE(std::abs(BoardWallTime() - time(nullptr)), 1);
        EXPECT_EQ(BoardClockSpeed(), 1.0);
        EXPECT_NE(access(board.Path("/run/clock").c_str(), F_OK), 0);
    }
    // The controller's start anchors it at its speed: 100 times real time.
    SpeedEnv fast("100");
    BoardClockStart();
    EXPECT_EQ(BoardClockSpeed(), 100.0);
    // Set against the real time that passed, since a loaded machine oversleeps.
    const auto before = std::chrono::steady_clock::now();
    const int64_t a = BoardWallTimeMs();
    std::this_thread::sleep_for(200ms);
    const int64_t b = BoardWallTimeMs();
    const int64_t realMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(b - a, 19000);
    EXPECT_LE(b - a, 100 * realMs + 1000) << "real " << realMs << " ms";
    // A start at another speed goes on from where the clock stands.
    {
        SpeedEnv slow("1");
        BoardClockStart();
        EXPECT_GE(BoardWallTimeMs(), b);
        EXPECT_EQ(BoardClockSpeed(), 1.0);
        EXPECT_GE(ReadInChild(), b / 1000);
        EXPECT_GT(b / 1000, time(nullptr) + 15);  // ahead of the host, as it ran
    }
    // Setting the time moves it for every program of the root.
    ASSERT_TRUE(BoardSetWallTime(1700000000));
    EXPECT_LE(std::abs(BoardWallTime() - 1700000000), 1);
    EXPECT_LE(std::abs(ReadInChild() - 1700000000), 1);
    bool journaled = false;
    for (const std::string& l : board.Journal()) journaled = journaled || l.find(" clock set 1700000000") != std::string::npos;
    EXPECT_TRUE(journaled);
}

TEST(BoardClock, ABrokenAnchorReadsAsTheHostsTime) {
    bbtest::TestBoard board;
    board.Write("/run/clock", "garbage\n");
    EXPECT_LE(std::abs(BoardWallTime() - time(nullptr)), 1);
    EXPECT_EQ(BoardClockSpeed(), 1.0);
}

// A program that has read the clock sees a setting another program of the
// root makes (a forked one here, as the controller and the recorder are),
// and a value set from outside, at its next read.
TEST(BoardClock, ASettingByAnotherProgramIsSeenAtTheNextRead) {
    bbtest::TestBoard board;
    SpeedEnv none(nullptr);
    BoardClockStart();
    EXPECT_LE(std::abs(BoardWallTime() - time(nullptr)), 1);
    const pid_t pid = fork();
    if (pid == 0) _exit(BoardSetWallTime(1600000000) ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LE(std::abs(BoardWallTime() - 1600000000), 1);
    const long long host = static_cast<long long>(time(nullptr)) * 1000;
    ASSERT_TRUE(BoardSetValue(board.Root(), "/run/clock", std::to_string(host) + " 1500000000000 1"));
    EXPECT_LE(std::abs(BoardWallTime() - 1500000000), 1);
}

// The board's elapsed clock: monotonic, at the anchor's speed, not moved by
// a setting of the wall time. Its step is bounded by the host time measured
// around the two reads, at the speed: no bound on the time the test takes.
TEST(BoardClock, TheElapsedClockRunsAtTheBoardsSpeed) {
    bbtest::TestBoard board;
    auto hostMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const long long now = static_cast<long long>(time(nullptr)) * 1000;
    ASSERT_TRUE(BoardSetValue(board.Root(), "/run/clock", std::to_string(now) + " " + std::to_string(now) + " 50"));
    ASSERT_EQ(BoardClockSpeed(), 50.0);
    const int64_t h0 = hostMs();
    const int64_t a = BoardElapsedMs();
    const int64_t h1 = hostMs();
    std::this_thread::sleep_for(40ms);
    ASSERT_TRUE(BoardSetWallTime(1000000000));  // far back: the elapsed clock goes on
    const int64_t h2 = hostMs();
    const int64_t b = BoardElapsedMs();
    const int64_t h3 = hostMs();
    EXPECT_GE(b - a, 50 * (h2 - h1) - 50);
    EXPECT_LE(b - a, 50 * (h3 - h0) + 50);
    EXPECT_GE(BoardElapsedMs(), b);
}

TEST(BoardClock, DatesPast2038AreKeptAsTheBoardCountsThem) {
    // The board counts time in 64 bits, and so does the 32-bit build of it.
    static_assert(sizeof(time_t) == 8, "a 32-bit build asks for 64-bit time");
    bbtest::TestBoard board;
    SpeedEnv none(nullptr);
    struct Case {
        time_t t;
        int year;
    };
    for (const Case& c : {Case{2208988800, 2040}, Case{4102444800, 2100}}) {  // 1 January, UTC
        ASSERT_TRUE(BoardSetWallTime(c.t));
        EXPECT_LE(std::abs(ReadInChild() - c.t), 1) << c.year;
        const time_t now = BoardWallTime();
        struct tm tm {};
        ASSERT_NE(gmtime_r(&now, &tm), nullptr);
        EXPECT_EQ(tm.tm_year + 1900, c.year);
    }
}

}  // namespace
