/*
 * Checks the timers in two modes. The virtual tests drive the clock by hand through Advance, and
 * Record logs each firing as a time and id pair, so whole schedules can be compared exactly. The
 * real-time test only counts firings, since their exact moments can't be predicted. The fixture
 * resets the shared globals before each virtual test.
 */
#include "timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "TestBoard.h"

namespace {

std::mutex gMutex;
std::vector<std::pair<int64_t, int>> gFired;  // (virtual time, id)
int64_t gNow = 0;
std::atomic<int> gKillSelf{-1};
std::atomic<int> gRealCount{0};

void Record(int id) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gFired.emplace_back(gNow, id);
    }
    // Runs after the lock's scope has closed, so gMutex is not held while calling back into the
    // timer code.
    if (gKillSelf.load() == id) KillTimer(id);
}

void Count(int) { ++gRealCount; }

class VirtualTimers : public ::testing::Test {
protected:
    void SetUp() override {
        gFired.clear();
        gNow = 0;
        gKillSelf = -1;
        ASSERT_EQ(TimerInit("App", 56, Record), 1);
        TimerUseVirtualClock(true);
    }
    void TearDown() override {
        TimerUseVirtualClock(false);
        TimerDestroy();
    }
    // Moves the virtual clock in 1 ms steps, so each callback sees its time.
    void Advance(int64_t ms) {
        for (int64_t i = 0; i < ms; ++i) {
            // Raised before the timers run, so a firing due at 30 is logged as 30 and not 29.
            ++gNow;
            TimerAdvance(1);
        }
    }
    std::vector<std::pair<int64_t, int>> Fired() {
        std::lock_guard<std::mutex> lock(gMutex);
        return gFired;
    }
};

}  // namespace

TEST_F(VirtualTimers, FireOnTheirPeriodsInOrder) {
    ASSERT_EQ(StartTimer(2, 30), 1);
    ASSERT_EQ(StartTimer(3, 50), 1);
    Advance(100);
    EXPECT_EQ(Fired(), (std::vector<std::pair<int64_t, int>>{{30, 2}, {50, 3}, {60, 2}, {90, 2}, {100, 3}}));
    EXPECT_GT(IsTimerStart(2), 0);
    EXPECT_EQ(TimerPeriod(3), 50);
}

TEST_F(VirtualTimers, ReArmKillPeriodZeroAndBadIds) {
    StartTimer(4, 40);
    Advance(30);
    StartTimer(4, 40);  // re-armed from now: next at 70, not 40
    // The clock goes from 30 to 80: the firing at 70 falls inside, the following one at 110 does
    // not.
    Advance(50);
    EXPECT_EQ(Fired(), (std::vector<std::pair<int64_t, int>>{{70, 4}}));

    EXPECT_EQ(KillTimer(4), 1);
    EXPECT_EQ(KillTimer(4), 1);  // harmless when disarmed
    EXPECT_EQ(IsTimerStart(4), 0);
    EXPECT_EQ(StartTimer(5, 0), 0);  // period 0 disarms
    EXPECT_EQ(IsTimerStart(5), 0);
    StartTimer(6, 10);
    EXPECT_EQ(StartTimer(6, -5), 0);
    EXPECT_EQ(IsTimerStart(6), 0);
    Advance(100);
    EXPECT_EQ(Fired().size(), 1u);

    // TimerInit was given 56, so valid ids run from 0 to 55.
    EXPECT_EQ(StartTimer(56, 10), -1);
    EXPECT_EQ(StartTimer(-1, 10), -1);
    EXPECT_EQ(KillTimer(99), -1);
}

TEST_F(VirtualTimers, CallbackMayKillItsOwnTimerAndKillAllDisarmsEverything) {
    gKillSelf = 7;
    StartTimer(7, 10);
    StartTimer(8, 10);
    // Timer 8 fires at 10, 20 and 30; timer 7 fires at 10 and kills itself. That makes four
    // entries, and the count must still be four after KillAllTimer.
    Advance(35);
    int sevens = 0, eights = 0;
    for (auto& f : Fired()) (f.second == 7 ? sevens : eights)++;
    EXPECT_EQ(sevens, 1);
    EXPECT_EQ(eights, 3);
    KillAllTimer();
    EXPECT_EQ(IsTimerStart(8), 0);
    Advance(50);
    EXPECT_EQ(Fired().size(), 4u);
}

TEST(RealTimers, FireOnTheServiceThreadUntilKilledAndStopAtDestroy) {
    gRealCount = 0;
    ASSERT_EQ(TimerInit("Record", 7, Count), 1);
    StartTimer(1, 10);
    EXPECT_TRUE(bbtest::WaitFor([] { return gRealCount.load() >= 5; }, std::chrono::seconds(5),
                                std::chrono::milliseconds(5)));
    KillTimer(1);
    // Sampled once KillTimer has returned, so any later firing would show as a difference.
    const int after = gRealCount.load();
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(60)));  // room for firings that must not come
    EXPECT_EQ(gRealCount.load(), after);
    // Left armed, so that TimerDestroy itself has to stop it.
    StartTimer(2, 5);
    TimerDestroy();
    const int atDestroy = gRealCount.load();
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(30)));  // room for firings that must not come
    EXPECT_EQ(gRealCount.load(), atDestroy);
}
