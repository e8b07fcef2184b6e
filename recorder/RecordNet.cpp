// Until the phone service lands, its two threads only take what is sent to
// their types, so that the recorder's notices do not pile up in the queue.
#include "RecordNet.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "IpcMessage.h"
#include "RecordLog.h"
#include "ipcmessage.h"
#include "qzxcore.h"

namespace {

// One receiving thread. handle is guarded by gMutex and is set from a successful Start until Stop
// takes it; run is atomic because Drain reads it without the lock.
struct NetThread {
    const char* name;
    int type;
    std::atomic<int> run{0};
    void* handle = nullptr;
};

NetThread gHttp{"NetHttp", IPC_MSG_TYPE_HTTPD};
NetThread gStream{"NetStreaming", IPC_MSG_TYPE_STREAMER};
std::mutex gMutex;

void* Drain(void* arg) {
    NetThread* t = static_cast<NetThread*>(arg);
    while (t->run.load() != 0) {
        IPCMessage m;
        // A result of 0 or less means no message was taken. The 50 ms pause keeps a failing
        // receive from spinning, and continue leads back to the run flag.
        if (IPCMessageReceiveBlocked(&m, t->type) <= 0) {
            usleep(50 * 1000);
            continue;
        }
        RecordLog(2, "%s : id %d (%d bytes)\n", t->name, m.id, m.size);
    }
    return nullptr;
}

int Start(NetThread& t) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (t.handle != nullptr) return 0;
    // Set before the thread exists: Drain tests the flag first and would return at once on 0.
    t.run.store(1);
    t.handle = QZX_ThreadCreate(t.name, 0, 0, Drain, &t);
    if (t.handle == nullptr) {
        t.run.store(0);
        RecordLog(-1, "%s QZX_ThreadCreate error\n", t.name);
        return -1;
    }
    return 0;
}

// The handle is taken out under the lock, so of two stops at once only one gets it. The delete
// comes after the lock is released, so Start and the Running queries do not wait for the thread to
// end.
void Stop(NetThread& t) {
    void* h;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        t.run.store(0);
        h = t.handle;
        t.handle = nullptr;
    }
    QZX_ThreadDelete(h);
}

}  // namespace

int RECORD_NET_HttpStart(int port, const char* root, int keepAliveMs) {
    RecordLog(1, "RECORD_NET_HttpStart(port %d, root %s, keep %d ms)\n", port, root != nullptr ? root : "", keepAliveMs);
    return Start(gHttp);
}

int RECORD_NET_StreamStart(void* engine) {
    (void)engine;
    return Start(gStream);
}

void RECORD_NET_HttpStop() { Stop(gHttp); }
void RECORD_NET_StreamStop() { Stop(gStream); }
void RECORD_NET_SessionReset() { RecordLog(1, "RECORD_NET_SessionReset\n"); }

bool RECORD_NET_HttpRunning() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gHttp.handle != nullptr;
}

bool RECORD_NET_StreamRunning() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gStream.handle != nullptr;
}
