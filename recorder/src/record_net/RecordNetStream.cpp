// Live view and recorded video for the phone, and the thread "NetStreaming"
// (type 8000). The streamer is not driven yet: the thread answers a stop
// with success and a start with failure, and the handlers answer their
// refusals; the requests they would start are refused as not available.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "IpcMessage.h"
#include "RecordEvent.h"
#include "RecordNet.h"
#include "RecordNetLocal.h"
#include "ipcmessage.h"

namespace {

// Declared ahead because gStream is built with the address of this body, while the body itself
// asks gStream whether to go on.
void* bbStreamingMsgProc(void*);
NetThread gStream{"NetStreaming", bbStreamingMsgProc, IPC_MSG_TYPE_STREAMER};

void* bbStreamingMsgProc(void*) {
    IPCMessage m;
    while (gStream.Run()) {
        // Zero or less means no message was taken. The 50 ms pause keeps a receive that fails at
        // once from spinning, and the loop then asks Run() again, so a stop is still noticed.
        if (IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_STREAMER) <= 0) {
            usleep(50 * 1000);
            continue;
        }
        switch (m.id) {
            case IPC_MSG_ID_STREAMER_STOPLIVE:
            case IPC_MSG_ID_STREAMER_STOPVOD:
                // Nothing streams: the stop has nothing to undo and succeeds.
                RecordNetReadyStatus(0);
                break;
            case IPC_MSG_ID_STREAMER_STARTLIVE:
            case IPC_MSG_ID_STREAMER_STARTVOD:
                NET_TRACE(1, "%s\n", m.id == IPC_MSG_ID_STREAMER_STARTLIVE ? "LIVE start fail" : "VOD start fail");
                RecordNetReadyStatus(-1);
                break;
            // Has a case of its own so that a track change is not traced as unknown. Unlike the
            // starts and stops it posts no status.
            case IPC_MSG_ID_STREAMER_CHANGEVODTRACK:
                break;
            default:
                NET_TRACE(2, "%s: Unknown IPC msg(%X) received.\n", "bbStreamingMsgProc", static_cast<unsigned>(m.id));
                break;
        }
    }
    return nullptr;
}

int NotAvailable(const char* what) {
    NET_TRACE(1, "%s is not available\n", what);
    return -1;
}

// Stops live view: only while the phone lets recording run.
int StopLive(int id) {
    // The lock is held while NetAsk waits for the answer, so a start or another stop from the
    // phone waits until this one is settled.
    std::lock_guard<std::mutex> lock(NetStreamMutex());
    // With any state but 2, such as 0, there is nothing to stop: the phone gets success and no
    // message is sent.
    if (NetRecordState().load() != 2) return 0;
    int status = 0;
    // A result of 0 from NetAsk means that no answer came in time. Otherwise status holds what was
    // answered, and anything but 0 there is a failure too.
    if (NetAsk(id, {IPC_MSG_ID_HTTPD_POSTSTATUS}, &status) == 0) {
        NET_TRACE(1, "LIVE Stop Timeout(%d)\n", 10);
        return -1;
    }
    if (status != 0) {
        NET_TRACE(1, "LIVE Stop IPC Error(%d)\n", status);
        return -1;
    }
    return 0;
}

}  // namespace

int RECORD_NET_StreamStart(void* engine) {
    (void)engine;
    return gStream.Start("bbStreamingMsgProc QZX_ThreadCreate error\n");
}

void RECORD_NET_StreamStop() { gStream.Stop(); }

bool RECORD_NET_StreamRunning() { return gStream.Running(); }

int startliveview(void* ctx) {
    std::lock_guard<std::mutex> lock(NetStreamMutex());
    // Starts from zeros because the results of the lookups are not looked at: the check below then
    // finds a missing mount, port or video. The address and the audio flag may be absent.
    STREAM_INFO s{};
    NetStr(ctx, "mount", s.mount);
    NetInt(ctx, "port", &s.port);
    NetStr(ctx, "ipaddress", s.ipaddress);
    NetInt(ctx, "video", &s.video);
    NetInt(ctx, "audio", &s.audio);
    if (s.mount[0] == '\0' || s.port == 0 || s.video == 0) {
        NET_TRACE(1, "mount(%s) port(%d) video(%d) audio(%d)\n", s.mount, s.port, s.video, s.audio);
        return -1;
    }
    return NotAvailable("live view");
}

int stopliveview(void*) { return StopLive(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP); }

int stoplivech(void*) { return StopLive(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP_CH_CHANGE); }

int changeliveview(void* ctx) {
    STREAM_INFO s{};
    if (!NetInt(ctx, "video", &s.video)) return -1;
    // Carries the whole structure with only video filled in, the rest zero. The call does not wait
    // for an answer, so 0 means sent, not changed.
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_CHANGE, sizeof s, &s);
    return 0;
}

int startrecordvod(void* ctx) {
    // Comes before the recording check, so a repeated start is answered with success even while a
    // recording runs.
    if (NetVodRunning().load() != 0) {
        NET_TRACE(2, " ALREADY VOD RUNNING, return 0: httpctx=%p \n", ctx);
        return 0;
    }
    std::lock_guard<std::mutex> lock(NetStreamMutex());
    if (NetRecordState().load() != 0) {
        NET_TRACE(1, "Recording now! Stop recording first!\n");
        return -1;
    }
    return NotAvailable("recorded video");
}

int stoprecordvod(void* ctx) {
    if (NetVodRunning().load() == 0) {
        NET_TRACE(2, " NOT VOD RUNNING, return 0: httpctx=%p \n", ctx);
        return 0;
    }
    std::lock_guard<std::mutex> lock(NetStreamMutex());
    if (NetRecordState().load() != 0) {
        NET_TRACE(1, "Recording now! No vod is running!\n");
        return -1;
    }
    int status = 0;
    // Running is cleared only after an answer with status 0. On a timeout or an error it stays
    // set, so the next stop request asks again instead of returning early.
    if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_VOD_STOP, {IPC_MSG_ID_HTTPD_POSTSTATUS}, &status) == 0) return -1;
    if (status != 0) {
        NET_TRACE(1, "VOD Stop IPC Error(%d)\n", status);
        return -1;
    }
    RECORD_NET_SetVodRunning(0);
    return 0;
}

int changevtrack(void* ctx) {
    int track = 0;
    if (!NetInt(ctx, "track", &track)) {
        NET_TRACE(1, "No 'track' value given!\n");
        return -1;
    }
    // Copied to a fixed width so that the payload is four bytes whatever the size of int.
    const int32_t v = track;
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_VOD_CHANGETRACK, sizeof v, &v);
    return 0;
}
