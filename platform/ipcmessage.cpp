#include "ipcmessage.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "BbLog.h"

namespace {

BB_LOG_TAG(gIpcLog, "[IPC] ", "BB_DEBUG_IPC");

constexpr int kDefaultKey = 12341234;
constexpr size_t kTextSize = sizeof(IPCMessage) - sizeof(int32_t);  // 808
// A wake record: sent by a process to one of its own receiver types so that
// the thread blocked on it answers none at once (a stop). Its id is outside
// the vocabulary and its first data word is the waking process's pid, so a
// wake left over by another process is dropped instead of waking this one.
constexpr int32_t kWakeId = INT32_MIN;
// The largest byte limit asked for; the kernel caps what an unprivileged
// owner may set at its default.
constexpr unsigned long kWantedQueueBytes = 4UL * 1024 * 1024;

// On the queue: a long type, then the record's id, size and data.
struct WireMessage {
    long mtype;
    uint8_t text[kTextSize];
};

std::mutex gMutex;
// A run of failed sends is logged once, at its first failure; the first send
// that works again ends the run and says how many were lost.
std::atomic<bool> gSendFailing{false};
std::atomic<int> gSendsLost{0};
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
    // Removed or detached by this process: nothing to reopen.
    if (cur < 0) return -1;
    if (cur != oldQid) return cur;
    return OpenQueue();
}

// Raises the queue's byte limit towards what the owner asks for and says
// what it got: a small limit is what lets one unread receiver fill the queue
// for every program.
void RaiseLimit(int qid) {
    msqid_ds ds{};
    if (msgctl(qid, IPC_STAT, &ds) != 0) return;
    const unsigned long before = static_cast<unsigned long>(ds.msg_qbytes);
    unsigned long got = before;
    const char* why = "";
    if (before < kWantedQueueBytes) {
        ds.msg_qbytes = static_cast<msglen_t>(kWantedQueueBytes);
        if (msgctl(qid, IPC_SET, &ds) == 0) {
            got = kWantedQueueBytes;
        } else {
            why = strerror(errno);
        }
    }
    if (got >= kWantedQueueBytes) {
        BbLogPrint(gIpcLog, 0, "queue %d: limit %lu bytes (%lu records)\n", gKey, got, got / kTextSize);
    } else {
        BbLogPrint(gIpcLog, 0,
                   "queue %d: limit %lu bytes (%lu records), not the %lu asked for (%s; the system's "
                   "kernel.msgmnb allows no more)\n",
                   gKey, got, got / kTextSize, kWantedQueueBytes, why);
    }
}

// What fills a full queue: its count and bytes, and the receiver type and id
// that most of its records carry, looked at without taking them. Empty
// where the kernel cannot copy records out (MSG_COPY).
std::string QueueContents(int qid) {
    msqid_ds ds{};
    if (msgctl(qid, IPC_STAT, &ds) != 0) return "";
    const unsigned long count = static_cast<unsigned long>(ds.msg_qnum);
    char text[160];
    snprintf(text, sizeof text, "%lu records, %lu of %lu bytes", count, static_cast<unsigned long>(ds.msg_cbytes),
             static_cast<unsigned long>(ds.msg_qbytes));
    std::string out = text;
    std::map<std::pair<long, int32_t>, unsigned long> seen;
    WireMessage w;
    for (unsigned long i = 0; i < count; ++i) {
        const ssize_t n = msgrcv(qid, &w, kTextSize, static_cast<long>(i), IPC_NOWAIT | MSG_COPY | MSG_NOERROR);
        if (n < 0) break;
        int32_t id = 0;
        if (static_cast<size_t>(n) >= sizeof id) memcpy(&id, w.text, sizeof id);
        ++seen[{w.mtype, id}];
    }
    auto most = seen.end();
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        if (most == seen.end() || it->second > most->second) most = it;
    }
    if (most != seen.end()) {
        snprintf(text, sizeof text, "; %lu of them type %ld id %d", most->second, most->first.first,
                 static_cast<int>(most->first.second));
        out += text;
    }
    return out;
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
        if (msgsnd(qid, &w, kTextSize, IPC_NOWAIT) == 0) {
            if (gSendFailing.exchange(false)) {
                BbLogPrint(gIpcLog, -1, "sends work again; %d records were lost\n", gSendsLost.exchange(0));
            }
            return 1;
        }
        if ((errno == EIDRM || errno == EINVAL) && attempt == 0) {
            qid = Reopen(qid);
            if (qid >= 0) continue;
        }
        break;
    }
    // A full queue fails every send until its receiver drains it: the run is
    // told once, with what fills the queue.
    const int err = errno;
    gSendsLost.fetch_add(1);
    if (!gSendFailing.exchange(true)) {
        const std::string contents = err == EAGAIN ? QueueContents(qid) : "";
        BbLogPrint(gIpcLog, -1, "send of type %d id %d failed: %s%s%s%s\n", msg->type, msg->id,
                   err == EAGAIN ? "the queue is full" : strerror(err), contents.empty() ? "" : " (",
                   contents.c_str(), contents.empty() ? "" : ")");
    }
    return -1;
}

namespace {

// What a taken wake record means to its receiver.
enum class Wake { kNone, kOurs, kStale };

Wake WakeOf(const WireMessage& w, ssize_t n) {
    int32_t id = 0;
    if (static_cast<size_t>(n) < 3 * sizeof(int32_t)) return Wake::kNone;
    memcpy(&id, w.text, sizeof id);
    if (id != kWakeId) return Wake::kNone;
    int32_t pid = 0;
    memcpy(&pid, w.text + 2 * sizeof(int32_t), sizeof pid);
    return pid == static_cast<int32_t>(getpid()) ? Wake::kOurs : Wake::kStale;
}

// Takes one record of the type; waits in the kernel for it when wait is set
// (a signal or a wake record ends the wait with 0). 1 taken, 0 none, -1 error.
int Take(IPCMessage* msg, int type, bool wait) {
    if (msg == nullptr || type <= 0) return -1;
    int qid = gQid.load();
    if (qid < 0) return -1;
    WireMessage w;
    ssize_t n = -1;
    for (int attempt = 0; attempt < 2;) {
        // MSG_NOERROR: an oversized message is cut and taken, not left to
        // block every later record of its type.
        n = msgrcv(qid, &w, kTextSize, type, (wait ? 0 : IPC_NOWAIT) | MSG_NOERROR);
        if (n >= 0) {
            const Wake wake = WakeOf(w, n);
            if (wake == Wake::kNone) break;
            if (wake == Wake::kOurs || !wait) return 0;
            continue;  // another process's leftover: not for this receiver
        }
        if (errno == ENOMSG || errno == EAGAIN || errno == EINTR) return 0;
        if ((errno == EIDRM || errno == EINVAL) && attempt == 0) {
            ++attempt;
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

}  // namespace

int IPCMessageReceive(IPCMessage* msg, int type, int flag) {
    (void)flag;
    return Take(msg, type, false);
}

int IPCMessageReceiveBlocked(IPCMessage* msg, int type) { return Take(msg, type, true); }

int IPCMessageWake(int type) {
    if (!IpcMsgIsType(type)) return -1;
    const int qid = gQid.load();
    if (qid < 0) return -1;
    WireMessage w;
    memset(&w, 0, sizeof w);
    w.mtype = type;
    const int32_t words[3] = {kWakeId, 0, static_cast<int32_t>(getpid())};
    memcpy(w.text, words, sizeof words);
    // Only the record's header and the pid: a full queue still has room for it
    // more often than for a whole record.
    if (msgsnd(qid, &w, sizeof words, IPC_NOWAIT) == 0) return 1;
    BbLogPrint(gIpcLog, -1, "wake of type %d failed: %s\n", type, strerror(errno));
    return -1;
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
