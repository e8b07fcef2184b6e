// The scheduler driver's one slot against a made-up clock, and once with its
// own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "CScheduler.h"
#include "DriverFixture.h"

namespace {

// A plain variable is enough, since the fixture's driver runs no thread and the tests call Cycle()
// themselves.
uint64_t gNow = 0;
uint64_t FakeNow() { return gNow; }

constexpr int kEvent = 258;

class SchedulerTest : public DriverFixture {
protected:
    // The false keeps the worker thread from starting, so time moves only when Poll() moves it.
    // The clock is replaced before any slot is set, because SetScheduler works out the first
    // target from it.
    SchedulerTest() : drv(9, "Scheduler Driver", false) {
        gNow = 100000;
        drv.SetClock(&FakeNow);
        drv.Enable();
    }

    // Leaves the target at 0, for SetScheduler to fill in: an interval of 1000 set at 100000 gives
    // 101000.
    SCHEDULER_INFO Slot(uint64_t interval, bool repeat, bool always = false) {
        SCHEDULER_INFO i{};
        i.interval = interval;
        i.start = 1;
        i.repeat = repeat ? 1 : 0;
        i.always = always ? 1 : 0;
        i.eventId = kEvent;
        return i;
    }

    // Polls once a second for n seconds; the polls that fired.
    std::vector<int> Poll(int n) {
        // The clock advances before each cycle, so poll 1 after the start runs at 101000. Events()
        // empties the queue, so a poll is listed only for what it posted itself.
        std::vector<int> fired;
        for (int i = 1; i <= n; ++i) {
            gNow += 1000;
            drv.Cycle(gNow);
            if (!Events().empty()) fired.push_back(i);
        }
        return fired;
    }

    bbtest::TestBoard board;
    CScheduler drv;
};

TEST_F(SchedulerTest, ARepeatingSlotKeepsItsRhythmFromEachTarget) {
    ASSERT_EQ(drv.SetScheduler(0, Slot(1500, true)), 1);
    // Due at 1.5, 3, 4.5, 6 s: polls at 2, 3, 5 and 6 fire.
    EXPECT_EQ(Poll(6), (std::vector<int>{2, 3, 5, 6}));
    SCHEDULER_INFO got{};
    ASSERT_EQ(drv.GetScheduler(0, &got), 1);
    // Four firings moved the target on from 101500 to 107500. Each step counts from the previous
    // target and not from the poll that noticed it, so late polls add no drift.
    EXPECT_EQ(got.target, 100000u + 4 * 1500 + 1500);
    EXPECT_EQ(drv.GetSchedulerExpire(0), 0);
}

TEST_F(SchedulerTest, AOneShotSlotFiresOnceAndStaysDisarmed) {
    drv.SetScheduler(0, Slot(2000, false));
    EXPECT_EQ(Poll(5), std::vector<int>{2});
    EXPECT_EQ(drv.GetSchedulerExpire(0), 1);
    SCHEDULER_INFO got{};
    drv.GetScheduler(0, &got);
    EXPECT_EQ(got.start, 0);
    // Firing moved the target on by one interval, to 104000; now 105000.
    EXPECT_EQ(got.target, 104000u);
    EXPECT_EQ(drv.GetSchedulerRemainTime(0), 1000u);
}

TEST_F(SchedulerTest, WhileDisabledOnlyAnAlwaysSlotFiresAndARepeatingOneCatchesUpAfter) {
    drv.SetScheduler(0, Slot(1000, true));
    drv.Disable();
    EXPECT_TRUE(Poll(3).empty());
    SCHEDULER_INFO got{};
    drv.GetScheduler(0, &got);
    // The clock has reached 103000 while the target stays put: a disabled driver neither fires a
    // normal slot nor skips its missed intervals.
    EXPECT_EQ(got.target, 101000u);
    drv.Enable();
    // Three intervals behind: one per poll until it is due no more often
    // than it polls.
    EXPECT_EQ(Poll(3), (std::vector<int>{1, 2, 3}));
    drv.GetScheduler(0, &got);
    EXPECT_EQ(got.target, 104000u);

    drv.SetScheduler(0, Slot(1000, true, true));
    drv.Disable();
    EXPECT_EQ(Poll(2), (std::vector<int>{1, 2}));
}

TEST_F(SchedulerTest, AStoppedOrClearedSlotAndOtherIdsDoNothing) {
    drv.SetScheduler(0, Slot(1000, true));
    drv.StopScheduler(0);
    EXPECT_TRUE(Poll(2).empty());
    drv.ClearScheduler(0);
    SCHEDULER_INFO got{};
    drv.GetScheduler(0, &got);
    EXPECT_EQ(got.interval, 0u);
    EXPECT_EQ(drv.GetSchedulerRemainTime(0), 0u);
    // Drops what has been logged so far, so the lines checked below come from the calls with id 1.
    TakeLog();
    EXPECT_EQ(drv.SetScheduler(1, Slot(1000, true)), 0);
    EXPECT_EQ(drv.GetScheduler(1, &got), 0);
    EXPECT_EQ(drv.GetSchedulerExpire(1), 0);
    EXPECT_EQ(drv.ClearScheduler(1), 0);
    EXPECT_EQ(drv.GetSchedulerRemainTime(1), 0u);
    EXPECT_EQ(drv.StopScheduler(1), 0);
    for (const char* line : {"SetScheduler - ID error:1\n", "GetScheduler - ID error:1\n",
                             "GetSchedulerExpire - ID error : 1\n", "ClearScheduler - ID error:1\n",
                             "GetSchedulerRemainTime - ID error:1\n", "StopScheduler - ID error:1\n"}) {
        EXPECT_TRUE(Logged(line)) << line;
    }
    // Slot 0 was cleared above and must still be empty: a refused id must not fall through to the
    // one slot there is.
    drv.GetScheduler(0, &got);
    EXPECT_EQ(got.interval, 0u);
}

TEST(SchedulerThread, TheWorkerPostsTheEventOnTheRealClock) {
    bbtest::TestBoard board;
    SystemMessageInit(APP_MSG_KEY, "Mainctl");
    {
        // Without the third argument the driver starts its own thread. The inner block ends that
        // driver before the queue it posts to is removed.
        CScheduler drv(9, "Scheduler Driver");
        drv.Enable();
        SCHEDULER_INFO i{};
        i.interval = 10;
        i.start = 1;
        i.eventId = kEvent;
        drv.SetScheduler(0, i);
        SystemMessage m{};
        // The id is checked too, so another message is taken off the queue and the wait goes on.
        EXPECT_TRUE(bbtest::WaitFor(
            [&] { return SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1 && m.id == kEvent; },
            std::chrono::seconds(5), std::chrono::milliseconds(20)));
        EXPECT_EQ(drv.GetSchedulerExpire(0), 1);
    }
    SystemMessageRemove();
}

}  // namespace
