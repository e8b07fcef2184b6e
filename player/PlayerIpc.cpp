// The IPC Player thread: takes the requests of type 3000 in order and runs
// each on the status record and the engine; the player's message senders.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "Player.h"
#include "SystemMessage.h"
#include "ipcmessage.h"
#include "player_vp.h"
#include "systemmessage.h"

namespace {

// Nonzero keeps Run looping. PlayerIpcStart raises it before the thread exists and PlayerIpcStop
// clears it, so it is atomic: the loop reads it without gEndMu.
std::atomic<int> gRun{0};
std::thread gThread;
// True from a successful start until PlayerIpcStop has joined the thread. A thread that left its
// loop on TERMINATE still counts as existing, because it still has to be joined.
bool gThreadExists = false;
// Set by the thread as it leaves its loop.
std::mutex gEndMu;
std::condition_variable gEndCv;
// Guarded by gEndMu; it tells PlayerIpcStop when it may stop signalling and join.
bool gEnded = false;

// The stop's second wake: a signal for the thread whose handler does nothing.
// A System V receive is never restarted after a handler, so it ends.
constexpr int kWakeSignal = SIGUSR1;
// The empty handler must stay: with the default action SIGUSR1 would end the whole process.
void WakeHandler(int) {}

constexpr int kPlayRequestBytes = static_cast<int>(sizeof(PlayerInfo));
constexpr int kCapturePathBytes = 256;

// The size field comes from the sender, so it is bounded before use: -5 counts as 0, and a value
// above IPC_MSG_DATA_MAX counts as IPC_MSG_DATA_MAX.
int PayloadBytes(const IPCMessage& m) { return std::clamp(m.size, 0, IPC_MSG_DATA_MAX); }

// The payload copied into target, never more than it holds or the record
// carries; the rest stays zero.
void CopyPayload(const IPCMessage& m, void* target, size_t size) {
    memset(target, 0, size);
    memcpy(target, m.data, std::min(static_cast<size_t>(PayloadBytes(m)), size));
}

// An empty payload reads as 0, so a request sent without its number acts as if it carried 0.
int32_t Int32Of(const IPCMessage& m) {
    int32_t v = 0;
    CopyPayload(m, &v, sizeof v);
    return v;
}

// Runs a play request and answers the GUI with PLAY_START or PLAY_ERROR. The answer is sent after
// PlayerPlay because PlayerIpcSendGui copies the status record as it stands at that moment.
void Play(const IPCMessage& m) {
    PlayerInfo req;
    CopyPayload(m, &req, sizeof req);
    if (PayloadBytes(m) < kPlayRequestBytes) {
        // A cut record is no play request: its fields would be read as zeros.
        PlayerLog(-1, "[ERROR] play request of %d bytes refused (%d expected)\n", m.size, kPlayRequestBytes);
        PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (req.filePath[i][0] != '\0') {
            PlayerLog(-1, "player filepath[%d] %.64s, type:%d\n", i, req.filePath[i], req.playFileType);
        }
    }
    const int ok = PlayerPlay(req);
    PlayerIpcSendGui(ok ? IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START : IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
    PlayerClearEndOfFile();
}

// Stores the zoom words in the status record, then applies them. A short payload leaves the
// missing words zero, and those zeros are stored too.
void Zoom(const IPCMessage& m, bool exitZoom) {
    PlayerInfo* s = PlayerGetInfo();
    int32_t z[PLAYER_ZOOM_WORDS];
    CopyPayload(m, z, sizeof z);
    PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_ZOOM (%d,%d,%d,%d,%d,%d,%d,%d)\n", z[2], z[3], z[4], z[5], z[6], z[7], z[8],
              z[9]);
    // One copy fills PLAYER_ZOOM_WORDS consecutive 32-bit fields from zoomStep on, so the order
    // and size of those fields in PlayerInfo must match the message.
    memcpy(&s->zoomStep, z, sizeof z);
    // In another state the values are still kept in the record, but the engine is not touched.
    if (s->playStatus != 1 && s->playStatus != 2) return;
    if (exitZoom) {
        // Leaving zoom sets the channel layout again from the stored chNum and pipType instead of
        // applying the zoom words.
        PlayerPipType(s->chNum, s->pipType);
    } else {
        PlayerZoom();
    }
}

void Run() {
    while (gRun.load() != 0) {
        IPCMessage m;
        // A receive ended by the wake signal comes back here without a record; going round again
        // makes the loop test gRun.
        if (IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_CLIPVIEW) <= 0) continue;
        // A record that arrives after the stop began, such as the stop's own wake record, is
        // dropped unhandled.
        if (gRun.load() == 0) break;
        if (PlayerIpcHandle(m) == 0) break;
    }
}

}  // namespace

// Returns 0 for TERMINATE alone, which makes Run leave its loop; other ids, unknown ones included,
// return 1. Handlers that take a number read it with Int32Of and may write it straight into the
// shared status record.
int PlayerIpcHandle(const IPCMessage& m) {
    PlayerInfo* s = PlayerGetInfo();
    switch (m.id) {
        case IPC_MSG_ID_CLIPVIEW_END: PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_END\n"); break;
        case IPC_MSG_ID_CLIPVIEW_RESET:
            PlayerLog(0, "ipc msg : IPC_MSG_ID_CLIPVIEW_RESET\n");
            PLAYER_VP_Reset();
            break;
        case IPC_MSG_ID_CLIPVIEW_POWER_OFF: PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_POWER_OFF\n"); break;
        case IPC_MSG_ID_CLIPVIEW_TIMER:
            PlayerLog(4, "ipc msg : IPC_MSG_ID_CLIPVIEW_TIMER\n");
            // The payload is the timer id packed by PlayerTimerCallback, so the tick's work is
            // done here, in turn with the other requests, and not inside the timer's callback.
            PlayerTimerTick(Int32Of(m));
            break;
        case IPC_MSG_ID_CLIPVIEW_PLAY:
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_PLAY\n");
            Play(m);
            break;
        case IPC_MSG_ID_CLIPVIEW_PAUSE:
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_PAUSE\n");
            PlayerPause();
            PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_PAUSED);
            break;
        case IPC_MSG_ID_CLIPVIEW_RESUME:
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_RESUME\n");
            PlayerResume();
            PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_RESUME);
            break;
        case IPC_MSG_ID_CLIPVIEW_STOP:
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_STOP\n");
            PlayerStop();
            PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_STOP);
            break;
        case IPC_MSG_ID_CLIPVIEW_FF:
        case IPC_MSG_ID_CLIPVIEW_REW: {
            const bool ff = m.id == IPC_MSG_ID_CLIPVIEW_FF;
            const int32_t speed = Int32Of(m);
            PlayerLog(1, "ipc msg : %s (%d)\n", ff ? "IPC_MSG_ID_CLIPVIEW_FF" : "IPC_MSG_ID_CLIPVIEW_REW", speed);
            // PlayerFF and PlayerRew are not given the speed, so it has to be in the record before
            // they are called.
            s->playSpeed = speed;
            ff ? PlayerFF(0) : PlayerRew(0);
            break;
        }
        case IPC_MSG_ID_CLIPVIEW_FF_START:
        case IPC_MSG_ID_CLIPVIEW_FF_STOP:
            PlayerLog(1, "ipc msg : %s (%d)\n", IpcMsgName(m.id), s->playSpeed);
            // START and STOP carry no speed of their own: playSpeed stays as the last FF or REW
            // request left it, and the argument 1 marks the stop.
            PlayerFF(m.id == IPC_MSG_ID_CLIPVIEW_FF_STOP ? 1 : 0);
            break;
        case IPC_MSG_ID_CLIPVIEW_REW_START:
        case IPC_MSG_ID_CLIPVIEW_REW_STOP:
            PlayerLog(1, "ipc msg : %s (%d)\n", IpcMsgName(m.id), s->playSpeed);
            PlayerRew(m.id == IPC_MSG_ID_CLIPVIEW_REW_STOP ? 1 : 0);
            break;
        case IPC_MSG_ID_CLIPVIEW_SEEK: {
            const int32_t pos = Int32Of(m);
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_SEEK (%d)\n", pos);
            PlayerSeek(pos);
            break;
        }
        case IPC_MSG_ID_CLIPVIEW_ZOOM: Zoom(m, false); break;
        case IPC_MSG_ID_CLIPVIEW_ZOOM_EXIT: Zoom(m, true); break;
        case IPC_MSG_ID_CLIPVIEW_PIP_TYPE: {
            const int32_t pip = Int32Of(m);
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_PIP_TYPE (%d)\n", pip);
            // The choice is kept even when nothing is shown yet; it reaches the engine at once
            // just when channels are known and playStatus is 1 or 2.
            s->pipType = pip;
            if (s->chNum > 0 && (s->playStatus == 1 || s->playStatus == 2)) PlayerPipType(s->chNum, s->pipType);
            break;
        }
        case IPC_MSG_ID_CLIPVIEW_PLAYUPDATE: PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_PLAYUPDATE\n"); break;
        // PLAYER_VP_GetThumbnail refuses a payload whose size is not exactly PLAYER_VP_THUMB_SIZE,
        // so a cut record ends there.
        case IPC_MSG_ID_CLIPVIEW_THUMB: PLAYER_VP_GetThumbnail(m.data, PayloadBytes(m)); break;
        case IPC_MSG_ID_CLIPVIEW_ENTER_PLAY:
        case IPC_MSG_ID_CLIPVIEW_EXIT_PLAY: break;  // accepted without action
        case IPC_MSG_ID_CLIPVIEW_TERMINATE: return 0;
        case IPC_MSG_ID_CLIPVIEW_CAPTURE: {
            // The sender's path need not be terminated. The extra byte guarantees the end: of a
            // 300-byte payload the first 256 bytes are used and path[256] closes them.
            char path[kCapturePathBytes + 1];
            CopyPayload(m, path, kCapturePathBytes);
            path[kCapturePathBytes] = '\0';
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_CAPTURE\n");
            PlayerCapture(path);
            break;
        }
        case IPC_MSG_ID_CLIPVIEW_FISHEYE_MOVE_CONTROL:
        case IPC_MSG_ID_CLIPVIEW_FISHEYE_MOVE_CONTROL_END: break;  // accepted without action
        case IPC_MSG_ID_CLIPVIEW_CB_START: PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_CB_START\n"); break;
        case IPC_MSG_ID_CLIPVIEW_CB_STOP: PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_CB_STOP\n"); break;
        case IPC_MSG_ID_CLIPVIEW_CB_EOS:
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_CB_EOS\n");
            // This record is queued by PLAYER_VP_EventCallback, so the end of a stream is handled
            // outside the engine's callback.
            PlayerEndOfStream();
            break;
        case IPC_MSG_ID_CLIPVIEW_CB_VTRACK: {
            const int32_t n = Int32Of(m);
            PlayerLog(1, "ipc msg : IPC_MSG_ID_CLIPVIEW_CB_VTRACK (%d)\n", n);
            s->chNum = n;
            break;
        }
        default: PlayerLog(-1, "player ipc msg : Unknown msg : %ld\n", static_cast<long>(m.id)); break;
    }
    return 1;
}

// Sends the GUI an event together with a full copy of the status record. Change the record first
// and send afterwards, or the GUI sees the old state.
int PlayerIpcSendGui(int id) {
    PlayerLog(3, "IPC_MSG_TYPE_PANELVIEW : %d\n", id);
    IPCMessage m{};
    m.type = IPC_MSG_TYPE_PANELVIEW;
    m.id = id;
    m.size = static_cast<int32_t>(sizeof(PlayerInfo));
    memcpy(m.data, PlayerGetInfo(), sizeof(PlayerInfo));
    return IPCMessageSend(&m);
}

// Queues a request for this player's own thread with size 0, so a handler that reads a number from
// it gets 0.
int PlayerIpcSendSelf(int id) {
    PlayerLog(3, "IPC_MSG_TYPE_CLIPVIEW : %d\n", id);
    IPCMessage m{};
    m.type = IPC_MSG_TYPE_CLIPVIEW;
    m.id = id;
    return IPCMessageSend(&m);
}

int PlayerIpcSendSelfParam(int id, int32_t value) {
    IPCMessage m{};
    m.type = IPC_MSG_TYPE_CLIPVIEW;
    m.id = id;
    m.size = sizeof value;
    memcpy(m.data, &value, sizeof value);
    return IPCMessageSend(&m);
}

// data54 must point to at least 54 readable bytes. With null the message still has size 54, all
// zeros.
int PlayerIpcSendApp(int id, const void* data54) {
    IPCMessage m{};
    m.type = IPC_MSG_TYPE_MAINCTL;
    m.id = id;
    m.size = 54;
    if (data54 != nullptr) memcpy(m.data, data54, 54);
    return IPCMessageSend(&m);
}

// Goes to the in-process system queue, not the IPC one. PlayerMain waits on that type, and
// PLAYER_MSG_ID_SYSTEM_EXIT ends its loop.
int PlayerSystemSend(int id) {
    SystemMessage msg{};
    msg.type = PLAYER_MSG_TYPE_SYSTEM;
    msg.id = id;
    return SystemMessageSend(&msg);
}

void PlayerTimerCallback(int id) {
    PlayerLog(4, "IPC_MSG_TYPE_CLIPVIEW - IPC_MSG_ID_CLIPVIEW_TIMER : %d\n", id);
    PlayerIpcSendSelfParam(IPC_MSG_ID_CLIPVIEW_TIMER, id);
}

// Starts the thread. The handler is installed and gRun raised beforehand: otherwise an early wake
// signal could end the process, or Run could return at once.
void PlayerIpcStart() {
    struct sigaction sa {};
    sa.sa_handler = WakeHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // other calls of the thread go on
    sigaction(kWakeSignal, &sa, nullptr);
    gRun.store(1);
    {
        std::lock_guard<std::mutex> lock(gEndMu);
        // Needed for a start after a stop: a leftover true would make the next PlayerIpcStop skip
        // its signals and possibly hang in join.
        gEnded = false;
    }
    try {
        gThread = std::thread([] {
            pthread_setname_np(pthread_self(), "IPC Player");
            Run();
            std::lock_guard<std::mutex> lock(gEndMu);
            gEnded = true;
            gEndCv.notify_all();
        });
        gThreadExists = true;
        PlayerLog(0, "IPC Player Interface - create ok : pid:%d, tid:%ld\n", static_cast<int>(getpid()),
                  static_cast<long>(syscall(SYS_gettid)));
    } catch (const std::system_error&) {
        // The std::thread constructor throws when no thread can be created. gThreadExists is not
        // set here, so a later stop has nothing to join.
        gRun.store(0);
        PlayerLog(-1, "IPC Player Interface - create error\n");
    }
}

bool PlayerIpcRunning() { return gThreadExists; }

// Ends the thread and waits for it; a second call returns at once. It must not be called on the
// IPC Player thread, which would then wait for itself.
void PlayerIpcStop() {
    if (!gThreadExists) return;
    // Must come before both wakes, or the woken loop would still read 1 and go back to waiting.
    gRun.store(0);
    // The wake record ends the thread's wait; a full queue (records for a
    // program that has ended) refuses it, so the thread is also signalled
    // until it has left its loop: the stop never waits on the queue.
    PlayerIpcSendSelf(IPC_MSG_ID_CLIPVIEW_EXIT_PLAY);
    {
        std::unique_lock<std::mutex> lock(gEndMu);
        while (!gEnded) {
            // One signal is not enough: it can land between the loop's test of gRun and its
            // receive, and that receive would then block. The handle stays valid because the join
            // comes later.
            pthread_kill(gThread.native_handle(), kWakeSignal);
            // Waiting releases gEndMu, which the thread needs to set gEnded; after 10 ms without
            // news the signal is repeated.
            gEndCv.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    gThread.join();
    gThreadExists = false;
}

// Empties the queue of requests for this player, logging each, until a receive yields nothing.
// PlayerMain's clean-up does this before IPCMessageDeinit.
void PlayerIpcSkip() {
    IPCMessage m;
    while (IPCMessageReceive(&m, IPC_MSG_TYPE_CLIPVIEW, 1) > 0) PlayerLog(0, "Player ipc msg skip. msg:%d\n", m.id);
    PlayerLog(0, "Player ipc msg skip end.\n");
}
