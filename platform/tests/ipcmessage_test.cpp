#include "ipcmessage.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BbLog.h"
#include "ProcStat.h"
#include "TestBoard.h"

namespace {

IPCMessage Make(int type, int id, int size, uint8_t fill) {
    IPCMessage m{};
    m.type = type;
    m.id = id;
    m.size = size;
    memset(m.data, fill, sizeof m.data);
    return m;
}

// A raw sender that bypasses the service, as the message script tool does.
int RawSend(int key, long type, const void* text, size_t len) {
    int qid = msgget(key, IPC_CREAT | 0600);
    struct {
        long mtype;
        uint8_t text[2048];
    } w{};
    w.mtype = type;
    memcpy(w.text, text, len);
    return msgsnd(qid, &w, len, IPC_NOWAIT);
}

void Collect(const char* text, void* ctx) { static_cast<std::string*>(ctx)->append(text); }

class IpcService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(IPCMessageInit(1, "Mainctl"), 1); }
    void TearDown() override { IPCMessageRemove(); }
    bbtest::TestBoard board;
};

}  // namespace

TEST_F(IpcService, RecordsArriveInOrderPerTypeAndTypesStayApart) {
    for (int i = 0; i < 5; ++i) {
        IPCMessage a = Make(IPC_MSG_TYPE_CAMWRITER, 4001 + i, 4, static_cast<uint8_t>(i));
        IPCMessage b = Make(IPC_MSG_TYPE_MAINCTL, 1097 + i, 4, static_cast<uint8_t>(i));
        ASSERT_EQ(IPCMessageSend(&a), 1);
        ASSERT_EQ(IPCMessageSend(&b), 1);
    }
    IPCMessage m;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 1), 1);
        EXPECT_EQ(m.id, 1097 + i);
    }
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 1), 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_CAMWRITER, 1), 1);
        EXPECT_EQ(m.id, 4001 + i);
        EXPECT_EQ(m.data[0], i);
    }
}

TEST_F(IpcService, RecordSentBeforeItsReceiverStartsWaitsForIt) {
    std::vector<IPCMessage> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(Make(IPC_MSG_TYPE_CAMWRITER, 4001 + i, 776, static_cast<uint8_t>(0x40 + i)));
        ASSERT_EQ(IPCMessageSend(&sent.back()), 1);
    }
    bbtest::TestProcess peer({bbtest::ProgramDir() + "/ipc_peer", "recv", "4000", "3", "5000"}, board.Env());
    ASSERT_EQ(peer.Wait(std::chrono::seconds(10)), 0) << peer.Output();
    std::string want;
    for (const IPCMessage& m : sent) {
        const auto* b = reinterpret_cast<const unsigned char*>(&m);
        char hex[3];
        for (size_t i = 0; i < sizeof m; ++i) {
            snprintf(hex, sizeof hex, "%02x", b[i]);
            want += hex;
        }
        want += "\n";
    }
    EXPECT_EQ(peer.Output(), want);
}

TEST_F(IpcService, UnknownReceiverTypeIsRefusedAndLogged) {
    std::string log;
    BbLogSetSink(Collect, &log);
    for (int type : {0, -1, 1234, 10000}) {
        IPCMessage m = Make(type, 1, 0, 0);
        EXPECT_EQ(IPCMessageSend(&m), -1) << type;
    }
    BbLogSetSink(nullptr, nullptr);
    EXPECT_NE(log.find("unknown receiver type 1234"), std::string::npos) << log;
}

TEST_F(IpcService, ShortAndOversizedQueueMessagesNeitherCrashNorBlockTheQueue) {
    const int key = board.IpcKey();
    uint8_t text[1200];
    memset(text, 0x5A, sizeof text);
    int32_t header[2] = {1017, 900};  // id, size beyond the payload
    memcpy(text, header, sizeof header);
    ASSERT_EQ(RawSend(key, IPC_MSG_TYPE_MAINCTL, text, 4), 0);              // shorter than its header
    ASSERT_EQ(RawSend(key, IPC_MSG_TYPE_MAINCTL, text, sizeof text), 0);    // longer than a record
    IPCMessage good = Make(IPC_MSG_TYPE_MAINCTL, 1018, 0, 0);
    ASSERT_EQ(IPCMessageSend(&good), 1);

    IPCMessage m;
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 1), 0);  // the short one, dropped
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 1), 1);  // the long one, cut
    EXPECT_EQ(m.id, 1017);
    EXPECT_EQ(m.size, 900);
    uint8_t dst[900];
    memset(dst, 0, sizeof dst);
    EXPECT_EQ(IpcMsgCopy(dst, sizeof dst, m), 800);
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 1), 1);
    EXPECT_EQ(m.id, 1018);
}

TEST_F(IpcService, ClearDropsEveryTypeAndRemoveDeletesTheQueue) {
    IPCMessage a = Make(IPC_MSG_TYPE_CAMWRITER, 4001, 0, 0);
    IPCMessage b = Make(IPC_MSG_TYPE_CONNECT, 9001, 0, 0);
    ASSERT_EQ(IPCMessageSend(&a), 1);
    ASSERT_EQ(IPCMessageSend(&b), 1);
    EXPECT_EQ(IPCMessageClear(), 1);
    IPCMessage m;
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_CAMWRITER, 1), 0);
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_CONNECT, 1), 0);
    EXPECT_EQ(IPCMessageRemove(), 1);
    EXPECT_LT(msgget(board.IpcKey(), 0), 0);
}

namespace {

using Steady = std::chrono::steady_clock;

pid_t ThisThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// A receiver blocked on one type in its own thread, and its result.
struct BlockedReceiver {
    explicit BlockedReceiver(int type)
        : type(type), thread([this, type] {
              tid.store(ThisThread());
              result = IPCMessageReceiveBlocked(&msg, type);
              done.store(true);
          }) {}
    ~BlockedReceiver() {
        // A failed check leaves no thread blocked behind it.
        if (!done.load()) IPCMessageWake(type);
        if (thread.joinable()) thread.join();
    }
    // Whether it has returned, waiting up to withinMs (scaled) for it.
    bool Returned(int withinMs) {
        const auto end = Steady::now() + bbtest::Deadline(std::chrono::milliseconds(withinMs));
        while (!done.load() && Steady::now() < end) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return done.load();
    }
    // Times the receiving thread gave up the processor so far.
    long long Switches() {
        bbtest::WaitFor([&] { return tid.load() != 0; }, std::chrono::seconds(5));
        return bbtest::ThreadVoluntarySwitches(tid.load());
    }
    const int type;
    IPCMessage msg{};
    int result = 99;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread thread;
};

// Long enough for a blocked receiver to be inside msgrcv.
void LetItBlock() { std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(20))); }

// A receive that waits in the kernel gives up the processor once and wakes
// at once when its record or wake comes; one that polls shows every poll.
// (bench/ipc measures how fast the wake is.)
constexpr long long kMostSwitchesWhileBlocked = 2;

void NoOp(int) {}

}  // namespace

TEST_F(IpcService, ABlockedReceiverTakesItsRecordAtOnceAndLeavesOtherTypesQueued) {
    for (int i = 0; i < 10; ++i) {
        BlockedReceiver r(IPC_MSG_TYPE_MAINCTL);
        LetItBlock();
        const long long before = r.Switches();
        IPCMessage other = Make(IPC_MSG_TYPE_CAMWRITER, 4001 + i, 4, 1);
        ASSERT_EQ(IPCMessageSend(&other), 1);
        ASSERT_FALSE(r.Returned(50)) << "woken by a record of another type";
        EXPECT_LE(r.Switches() - before, kMostSwitchesWhileBlocked) << "waits in the kernel, no polling";
        IPCMessage mine = Make(IPC_MSG_TYPE_MAINCTL, 1017, 4, 2);
        ASSERT_EQ(IPCMessageSend(&mine), 1);
        ASSERT_TRUE(r.Returned(2000));
        r.thread.join();
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.msg.id, 1017);
    }
    IPCMessage m;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_CAMWRITER, 1), 1);
        EXPECT_EQ(m.id, 4001 + i);
    }
}

TEST_F(IpcService, AWakeEndsTheWaitAndAnotherProcesssLeftoverWakeDoesNot) {
    // A wake left on the queue by an earlier process (another pid).
    const int32_t stale[3] = {INT32_MIN, 0, static_cast<int32_t>(getpid()) + 1};
    ASSERT_EQ(RawSend(board.IpcKey(), IPC_MSG_TYPE_MAINCTL, stale, sizeof stale), 0);
    for (int i = 0; i < 5; ++i) {
        BlockedReceiver r(IPC_MSG_TYPE_MAINCTL);
        LetItBlock();
        const long long before = r.Switches();
        ASSERT_FALSE(r.Returned(50)) << "a wake of another process ended the wait";
        EXPECT_LE(r.Switches() - before, kMostSwitchesWhileBlocked) << "waits in the kernel, no polling";
        ASSERT_EQ(IPCMessageWake(IPC_MSG_TYPE_MAINCTL), 1);
        ASSERT_TRUE(r.Returned(2000));
        r.thread.join();
        EXPECT_EQ(r.result, 0);
    }
    // Nothing of the wakes is left for the next receive, nor is a wake ever
    // handed out as a record.
    IPCMessage m;
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 1), 0);
    ASSERT_EQ(IPCMessageWake(IPC_MSG_TYPE_MAINCTL), 1);
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 1), 0);
    EXPECT_EQ(msgrcv(msgget(board.IpcKey(), 0), &m, 808, IPC_MSG_TYPE_MAINCTL, IPC_NOWAIT), -1);
    EXPECT_EQ(IPCMessageWake(1234), -1);
}

TEST_F(IpcService, ASignalEndsTheWaitWithNone) {
    struct sigaction sa {};
    sa.sa_handler = NoOp;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    {
        BlockedReceiver r(IPC_MSG_TYPE_MAINCTL);
        LetItBlock();
        // A signal taken before the thread is inside msgrcv is lost, so on a
        // slow machine it is sent again until one ends the wait.
        for (int i = 0; i < 100 && !r.Returned(0); ++i) {
            pthread_kill(r.thread.native_handle(), SIGUSR1);
            if (r.Returned(20)) break;
        }
        ASSERT_TRUE(r.Returned(0));
        EXPECT_EQ(r.result, 0);
    }
    sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(IpcService, RemovingTheQueueEndsTheWaitWithAnErrorAndNothingSpins) {
    BlockedReceiver r(IPC_MSG_TYPE_MAINCTL);
    LetItBlock();
    ASSERT_EQ(IPCMessageRemove(), 1);
    ASSERT_TRUE(r.Returned(2000));
    EXPECT_EQ(r.result, -1);
    EXPECT_LT(msgget(board.IpcKey(), 0), 0) << "the receiver made the queue again";
    // Later receives fail at once instead of waiting on a queue that is gone.
    IPCMessage m;
    const long long before = bbtest::ThreadVoluntarySwitches(ThisThread());
    EXPECT_EQ(IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_MAINCTL), -1);
    EXPECT_LE(bbtest::ThreadVoluntarySwitches(ThisThread()) - before, kMostSwitchesWhileBlocked) << "no wait";
}

TEST_F(IpcService, TheOwnersStartSaysWhatLimitItsQueueGot) {
    ASSERT_EQ(IPCMessageRemove(), 1);
    std::string log;
    BbLogSetSink(Collect, &log);
    ASSERT_EQ(IPCMessageInit(1, "Mainctl"), 1);
    BbLogSetSink(nullptr, nullptr);
    msqid_ds ds{};
    ASSERT_EQ(msgctl(msgget(board.IpcKey(), 0), IPC_STAT, &ds), 0);
    const std::string want = "queue " + std::to_string(board.IpcKey()) + ": limit " +
                             std::to_string(static_cast<unsigned long>(ds.msg_qbytes)) + " bytes (" +
                             std::to_string(static_cast<unsigned long>(ds.msg_qbytes) / 808) + " records)";
    EXPECT_NE(log.find(want), std::string::npos) << log;
}

TEST_F(IpcService, AFullQueueIsToldOncePerRunOfFailuresWithWhatFillsIt) {
    // Room for three records, as a host's small limit gives room for twenty.
    const int qid = msgget(board.IpcKey(), 0);
    msqid_ds ds{};
    ASSERT_EQ(msgctl(qid, IPC_STAT, &ds), 0);
    ds.msg_qbytes = 3 * 808;
    ASSERT_EQ(msgctl(qid, IPC_SET, &ds), 0);
    std::string log;
    BbLogSetSink(Collect, &log);
    // A player's progress reports that no screen program reads.
    IPCMessage report = Make(IPC_MSG_TYPE_PANELVIEW, 2107, 380, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(IPCMessageSend(&report), 1);
    IPCMessage frame = Make(IPC_MSG_TYPE_CAMWRITER, 4045, 54, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(IPCMessageSend(&frame), -1);
    auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("failed"), 1u) << log;
    EXPECT_NE(log.find("send of type 4000 id 4045 failed: the queue is full (3 records, 2424 of 2424 bytes; "
                       "3 of them type 2000 id 2107)"),
              std::string::npos)
        << log;
    // The receiver takes one: the next send ends the run and counts the lost.
    IPCMessage m;
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_PANELVIEW, 1), 1);
    ASSERT_EQ(IPCMessageSend(&frame), 1);
    EXPECT_EQ(count("sends work again; 5 records were lost"), 1u) << log;
    // A new run is told anew, with what fills the queue now.
    EXPECT_EQ(IPCMessageSend(&frame), -1);
    BbLogSetSink(nullptr, nullptr);
    EXPECT_EQ(count("failed"), 2u) << log;
    EXPECT_NE(log.find("(3 records, 2424 of 2424 bytes; 2 of them type 2000 id 2107)"), std::string::npos) << log;
}
