#include "ipcmessage.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "BbLog.h"

namespace {

BB_LOG_TAG(gIpcLog, "[IPC] ", "BB_DEBUG_IPC");

constexpr int kDefaultKey = 12341234;
constexpr size_t kTextSize = sizeof(IPCMessage) - sizeof(int32_t);  // 808
// How long a blocked receive waits for a record before it answers none.
constexpr int64_t kBlockedWaitMs = 50;
// The largest byte limit asked for; the kernel caps what an unprivileged
// owner may set at its default.
constexpr unsigned long kWantedQueueBytes = 4UL * 1024 * 1024;

// On the queue: a long type, then the record's id, size and data.
struct WireMessage {
    long mtype;
    uint8_t text[kTextSize];
};

std::mutex gMutex;
std::atomic<int64_t> gLastSendFailureLog{0};
std::atomic<int> gQid{-1};
int gKey = 0;
char gName[32] = "";

int ReadKey() {
    const char* env = getenv("BB_IPC_KEY");
    if (env != nullptr && *env != '\0') {
        char* end = nullptr;
        long v = strtol(env, &end, 0);
        if (end != env && *end == '\0' && v > 0 && v <= 0x7fffffff) return static_cast<int>(v);
        BbLogPrint(gIpcLog, -1, "BB_IPC_KEY '%s' is not a key, using %d\n", env, kDefaultKey);
    }
    return kDefaultKey;
}

int OpenQueue() {
    if (gKey == 0) gKey = ReadKey();
    int qid = msgget(static_cast<key_t>(gKey), IPC_CREAT | 0600);
    if (qid < 0) {
        BbLogPrint(gIpcLog, -1, "msgget(%d) failed: %s\n", gKey, strerror(errno));
        return -1;
    }
    gQid.store(qid);
    return qid;
}

// The queue of another process may be gone and made again (a controller that
// restarted): one fresh look-up before giving up.
int Reopen(int oldQid) {
    std::lock_guard<std::mutex> lock(gMutex);
    int cur = gQid.load();
    if (cur != oldQid && cur >= 0) return cur;
    return OpenQueue();
}

void RaiseLimit(int qid) {
    msqid_ds ds{};
    if (msgctl(qid, IPC_STAT, &ds) != 0) return;
    if (ds.msg_qbytes >= kWantedQueueBytes) return;
    const msglen_t before = ds.msg_qbytes;
    ds.msg_qbytes = kWantedQueueBytes;
    if (msgctl(qid, IPC_SET, &ds) != 0) {
        BbLogPrint(gIpcLog, 1, "queue limit stays %lu bytes: %s\n", static_cast<unsigned long>(before),
                   strerror(errno));
        return;
    }
    BbLogPrint(gIpcLog, 1, "queue limit raised from %lu to %lu bytes\n", static_cast<unsigned long>(before),
               kWantedQueueBytes);
}

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int IPCMessageInit(int owner, const char* name) {
    std::lock_guard<std::mutex> lock(gMutex);
    snprintf(gName, sizeof gName, "%s", name != nullptr ? name : "");
    int qid = OpenQueue();
    if (qid < 0) return -1;
    if (owner == 1) RaiseLimit(qid);
    BbLogPrint(gIpcLog, 2, "%s attached to queue %d (key %d)\n", gName, qid, gKey);
    return 1;
}

int IPCMessageKey() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gKey == 0) gKey = ReadKey();
    return gKey;
}

int IPCMessageSend(const IPCMessage* msg) {
    if (msg == nullptr) return -1;
    if (!IpcMsgIsType(msg->type)) {
        BbLogPrint(gIpcLog, -1, "send refused: unknown receiver type %d (id %d)\n", msg->type, msg->id);
        return -1;
    }
    int qid = gQid.load();
    if (qid < 0) {
        BbLogPrint(gIpcLog, -1, "send of id %d before the service is attached\n", msg->id);
        return -1;
    }
    WireMessage w;
    w.mtype = msg->type;
    memcpy(w.text, reinterpret_cast<const uint8_t*>(msg) + sizeof(int32_t), kTextSize);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (msgsnd(qid, &w, kTextSize, IPC_NOWAIT) == 0) return 1;
        if ((errno == EIDRM || errno == EINVAL) && attempt == 0) {
            qid = Reopen(qid);
            if (qid >= 0) continue;
        }
        break;
    }
    // A full queue fails every send until its receiver drains it: one line a second.
    const int err = errno;
    BbLogRateLimited(gIpcLog, -1, gLastSendFailureLog, 1000, "send of type %d id %d failed: %s\n", msg->type,
                     msg->id, strerror(err));
    return -1;
}

int IPCMessageReceive(IPCMessage* msg, int type, int flag) {
    (void)flag;
    if (msg == nullptr || type <= 0) return -1;
    int qid = gQid.load();
    if (qid < 0) return -1;
    WireMessage w;
    ssize_t n = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // MSG_NOERROR: an oversized message is cut and taken, not left to
        // block every later record of its type.
        n = msgrcv(qid, &w, kTextSize, type, IPC_NOWAIT | MSG_NOERROR);
        if (n >= 0) break;
        if (errno == ENOMSG || errno == EAGAIN || errno == EINTR) return 0;
        if ((errno == EIDRM || errno == EINVAL) && attempt == 0) {
            qid = Reopen(qid);
            if (qid >= 0) continue;
        }
        return -1;
    }
    if (n < 0) return -1;
    memset(msg, 0, sizeof *msg);
    msg->type = static_cast<int32_t>(w.mtype);
    if (static_cast<size_t>(n) < 2 * sizeof(int32_t)) {
        BbLogPrint(gIpcLog, -1, "record of type %d dropped: %zd bytes, shorter than its header\n", type, n);
        return 0;
    }
    memcpy(reinterpret_cast<uint8_t*>(msg) + sizeof(int32_t), w.text, static_cast<size_t>(n));
    if (msg->size < 0 || msg->size > IPC_MSG_DATA_MAX) {
        BbLogPrint(gIpcLog, 0, "record id %d has size %d; its copies are clamped\n", msg->id, msg->size);
    }
    return 1;
}

int IPCMessageReceiveBlocked(IPCMessage* msg, int type) {
    // A System V receive cannot time out. While records keep coming, a short
    // burst of polls keeps the exchange fast; an idle receiver polls less and
    // less often (1 ms doubling to 8 ms, so it costs little), and waits long
    // enough that its caller's pause between calls is a small share of the time.
    thread_local bool busy = false;
    if (busy) {
        for (int spin = 0; spin < 20; ++spin) {
            int r = IPCMessageReceive(msg, type, 1);
            if (r != 0) return r;
            sched_yield();
        }
    }
    const int64_t deadline = NowMs() + kBlockedWaitMs;
    long pauseNs = 1000 * 1000;
    for (;;) {
        int r = IPCMessageReceive(msg, type, 1);
        if (r != 0) {
            busy = r > 0;
            return r;
        }
        if (NowMs() >= deadline) {
            busy = false;
            return 0;
        }
        timespec pause{0, pauseNs};
        nanosleep(&pause, nullptr);
        if (pauseNs < 8 * 1000 * 1000) pauseNs *= 2;
    }
}

int IPCMessageClear() {
    int qid = gQid.load();
    if (qid < 0) return -1;
    WireMessage w;
    int dropped = 0;
    while (msgrcv(qid, &w, kTextSize, 0, IPC_NOWAIT | MSG_NOERROR) >= 0) ++dropped;
    BbLogPrint(gIpcLog, 2, "cleared %d records\n", dropped);
    return 1;
}

int IPCMessageRemove() {
    std::lock_guard<std::mutex> lock(gMutex);
    int qid = gQid.exchange(-1);
    if (qid < 0) return -1;
    if (msgctl(qid, IPC_RMID, nullptr) != 0) {
        BbLogPrint(gIpcLog, -1, "queue %d not removed: %s\n", qid, strerror(errno));
        return -1;
    }
    return 1;
}

int IPCMessageDeinit() {
    gQid.store(-1);
    return 1;
}
