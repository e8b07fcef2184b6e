/*
 * Exercises the message queue through its public calls: posting by type, plain and blocked
 * receives, wake, clear and remove. The fixture opens the queue before each of its tests and
 * removes it afterwards, so those tests start on a newly initialised queue. The threaded tests
 * share an atomic result or per-thread counters with the main thread to prove when a wait ends and
 * in what order messages arrive. The last test runs without the fixture, because it needs the
 * queue closed.
 */
#include "systemmessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "TestBoard.h"
#include "appprocess.h"

namespace {

class SystemQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SystemMessageInit(APP_MSG_KEY, "Mainctl"), 1); }
    void TearDown() override { SystemMessageRemove(); }
};

SystemMessage Msg(int type, int id, int p1 = 0, int p2 = 0, void* data = nullptr) {
    return SystemMessage{type, id, p1, p2, data};
}

}  // namespace

TEST_F(SystemQueue, TakesByTypeInPostingOrder) {
    SystemMessage first = Msg(100, 1), a = Msg(200, 2), b = Msg(100, 3, 7, 8);
    ASSERT_EQ(SystemMessageSend(&first), 1);
    SystemMessageSend(&a);
    SystemMessageSend(&b);
    SystemMessage m{};
    ASSERT_EQ(SystemMessageReceive(&m, 100, 0), 1);
    EXPECT_EQ(m.id, 1);
    ASSERT_EQ(SystemMessageReceive(&m, 100, 0), 1);
    EXPECT_EQ(m.id, 3);
    EXPECT_EQ(m.param1, 7);
    EXPECT_EQ(m.param2, 8);
    // Type 100 is used up, so this returns 0 even though the message of type 200 is still queued;
    // the next receive finds it.
    EXPECT_EQ(SystemMessageReceive(&m, 100, 0), 0);
    ASSERT_EQ(SystemMessageReceiveBlocked(&m, 200), 1);
    EXPECT_EQ(m.id, 2);
}

TEST_F(SystemQueue, ABlockedReceiveEndsAtAPostOfItsTypeOrAWakeAndNeverOnItsOwn) {
    using Steady = std::chrono::steady_clock;
    // 99 means still waiting, as a receive here yields 1 for a message and 0 for a wake or
    // removal. The store follows the write to got, so once the main thread loads 1 it may read
    // got.
    std::atomic<int> result{99};
    SystemMessage got{};
    auto receiver = [&] { result.store(SystemMessageReceiveBlocked(&got, 100)); };
    auto waitResult = [&](int ms) {
        const auto end = Steady::now() + bbtest::Deadline(std::chrono::milliseconds(ms));
        while (result.load() == 99 && Steady::now() < end) std::this_thread::yield();
        return result.load();
    };
    std::thread t(receiver);
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(100)));  // room to begin the wait
    SystemMessage other = Msg(200, 5);
    SystemMessageSend(&other);
    EXPECT_EQ(waitResult(100), 99) << "a wait ended without a message of its type";
    SystemMessage mine = Msg(100, 6);
    SystemMessageSend(&mine);
    EXPECT_EQ(waitResult(2000), 1);
    EXPECT_EQ(got.id, 6);
    t.join();

    result.store(99);
    std::thread w(receiver);
    // A wake ends only the waits under way when it comes, so one sent before
    // the thread waits is lost: on a slow machine it is sent again.
    for (int i = 0; i < 100 && result.load() == 99; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SystemMessageWake();
        waitResult(20);
    }
    EXPECT_EQ(result.load(), 0);
    if (result.load() == 99) SystemMessageRemove();  // no join blocked behind a failed check
    w.join();

    result.store(99);
    std::thread r(receiver);
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(20)));  // room to begin the wait
    // Removing the queue must also end a wait, with 0. TearDown then removes it a second time, so
    // removal has to tolerate a queue already gone.
    SystemMessageRemove();
    EXPECT_EQ(waitResult(2000), 0);
    r.join();
}

TEST_F(SystemQueue, ClearAndRemoveFreeTheirPayloads) {
    // Leaks show under the address sanitizer's leak check.
    for (int i = 0; i < 4; ++i) {
        void* p = bbMemAlloc(64);
        SystemMessage m = Msg(100, 250 + i, 0, 64, p);
        SystemMessageSend(&m);
    }
    EXPECT_EQ(SystemMessageCount(), 4);
    SystemMessageClear();
    EXPECT_EQ(SystemMessageCount(), 0);
    // This payload is left queued on purpose: freeing it falls to the remove in TearDown, while
    // the four above were freed by the clear.
    void* p = bbMemAlloc(16);
    SystemMessage m = Msg(100, 260, 0, 16, p);
    SystemMessageSend(&m);
}

TEST_F(SystemQueue, ManyThreadsKeepTheirOwnOrder) {
    constexpr int kThreads = 8, kEach = 1000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                SystemMessage m = Msg(100, 1000 + t, i);
                SystemMessageSend(&m);
            }
        });
    }
    // next[t] is the param1 expected from poster t. Posters may interleave freely, but each one's
    // values must arrive as 0, 1, 2 and so on; id 1003, for example, is checked against next[3].
    std::vector<int> next(kThreads, 0);
    int got = 0;
    while (got < kThreads * kEach) {
        SystemMessage m{};
        if (SystemMessageReceiveBlocked(&m, 100) != 1) continue;
        const int t = m.id - 1000;
        ASSERT_EQ(m.param1, next[static_cast<size_t>(t)]) << "thread " << t;
        ++next[static_cast<size_t>(t)];
        ++got;
    }
    for (auto& p : posters) p.join();
}

TEST(SystemQueueClosed, SendBeforeInitFails) {
    // Closes the queue in case something earlier left it open.
    SystemMessageRemove();
    SystemMessage m = Msg(100, 1);
    EXPECT_EQ(SystemMessageSend(&m), -1);
}
