// Live view and recorded video for the phone, and the thread "NetStreaming"
// (type 8000), the one caller of the engine's streamer: it turns the
// controller's stream commands into the engine's control record and reports
// each start and stop back to the waiting request.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "IpcMessage.h"
#include "RecordEvent.h"
#include "RecordKxr.h"
#include "RecordNet.h"
#include "RecordNetLocal.h"
#include "ipcmessage.h"
#include "qenbb.h"

namespace {

// The phone recording states that live view sets and waits for; 0 means that the phone has stopped
// recording.
constexpr int kStarting = 1;
constexpr int kRecording = 2;
constexpr int kWaitTries = 100;  // 10 s in steps of 100 ms

// Declared ahead because gStream needs its entry function, whose loop in turn reads gStream's run
// flag.
void* bbStreamingMsgProc(void*);
NetThread gStream{"NetStreaming", bbStreamingMsgProc, IPC_MSG_TYPE_STREAMER};
// Stored before the thread is started, so the first command already finds the engine.
std::atomic<void*> gEngine{nullptr};

// The record of a start: 484 bytes whatever size came (the size is traced).
STREAM_INFO StreamRecord(const IPCMessage& m, const char* name) {
    if (m.size != static_cast<int>(sizeof(STREAM_INFO))) {
        NET_TRACE(1, "%s: IPC size mismatch! (%d != %d)\n", name, m.size, static_cast<int>(sizeof(STREAM_INFO)));
    }
    STREAM_INFO s;
    // The copy has a fixed length, so m.data must hold a whole STREAM_INFO even when m.size says
    // less.
    memcpy(&s, m.data, sizeof s);
    // These three are used as C strings later on, so each gets a NUL in its last byte whatever was
    // sent.
    s.mount[sizeof s.mount - 1] = s.path[sizeof s.path - 1] = s.name[sizeof s.name - 1] = '\0';
    return s;
}

// mount is handed over as a pointer into s, so s must outlive the engine call; both callers keep
// it as a local until that call has returned. The interface name is copied.
void Common(QENBB_STREAM_CONTROL* c, const STREAM_INFO& s) {
    c->mount = s.mount;
    c->port = s.port;
    memcpy(c->iface, s.iface, sizeof c->iface);
    c->iface[sizeof c->iface - 1] = '\0';
    c->protocol = NetProtocol().load();
}

int StartLive(const IPCMessage& m) {
    const STREAM_INFO s = StreamRecord(m, "IPC_MSG_ID_STREAMER_STARTLIVE");
    QENBB_STREAM_CONTROL c{};
    c.command = 1;
    Common(&c, s);
    c.liveVideo = static_cast<uint8_t>(s.video);
    // The phone counts videos from 1 and the camera index from 0: video 3 gives camera 2. Video 0
    // gives camera 0 as well, but then liveVideo is 0.
    c.liveCamera = s.video > 0 ? s.video - 1 : 0;
    c.liveAudio = static_cast<uint8_t>(s.audio);
    if (QENBB_StreamingControl(gEngine.load(), &c) < 0) {
        NET_TRACE(1, "LIVE start fail\n");
        return -1;
    }
    return 0;
}

int StartVod(const IPCMessage& m) {
    const STREAM_INFO s = StreamRecord(m, "IPC_MSG_ID_STREAMER_STARTVOD");
    // The controller relays what the phone named: only a recording of a
    // card's recording folder is ever opened.
    const std::string file = NetConfinedPath(s.path, s.name);
    QENBB_STREAM_CONTROL c{};
    c.command = 2;
    Common(&c, s);
    // Points into file, which therefore has to stay alive until the engine call is done.
    c.vodPath = file.c_str();
    c.vodVideo = s.video;
    c.vodAudio = static_cast<uint8_t>(s.audio);
    // An empty path means that folder or name was refused. The test comes first, so the engine is
    // not called then.
    if (file.empty() || QENBB_StreamingControl(gEngine.load(), &c) < 0) {
        NET_TRACE(1, "VOD start fail\n");
        return -1;
    }
    return 0;
}

void* bbStreamingMsgProc(void*) {
    IPCMessage m;
    while (gStream.Run()) {
        // Nothing received: pause briefly, then test the run flag again.
        if (IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_STREAMER) <= 0) {
            usleep(50 * 1000);
            continue;
        }
        switch (m.id) {
            case IPC_MSG_ID_STREAMER_STARTLIVE:
                RECORD_KXR_NetReadyStatus(StartLive(m));
                break;
            case IPC_MSG_ID_STREAMER_STARTVOD:
                RECORD_KXR_NetReadyStatus(StartVod(m));
                break;
            case IPC_MSG_ID_STREAMER_STOPLIVE:
            // Both kinds of stop give the engine the same command. The result is reported on
            // failure too, so that the waiting request need not run into its time-out.
            case IPC_MSG_ID_STREAMER_STOPVOD: {
                QENBB_STREAM_CONTROL c{};
                c.command = 4;
                const bool ok = QENBB_StreamingControl(gEngine.load(), &c) >= 0;
                if (!ok) NET_TRACE(1, "Streamer stop error\n");
                RECORD_KXR_NetReadyStatus(ok ? 0 : -1);
                break;
            }
            // No status is reported here, because changevtrack sends its message without waiting
            // for an answer.
            case IPC_MSG_ID_STREAMER_CHANGEVODTRACK: {
                if (m.size != 4) {
                    NET_TRACE(1, "IPC_MSG_ID_STREAMER_CHANGEVODTRACK: IPC size mismatch! (%d != %d)\n", m.size, 4);
                }
                QENBB_STREAM_CONTROL c{};
                c.command = 3;
                // The message holds nothing but the track number, copied as four bytes.
                memcpy(&c.vodVideo, m.data, 4);
                QENBB_StreamingControl(gEngine.load(), &c);
                break;
            }
            default:
                NET_TRACE(2, "%s: Unknown IPC msg(%X) received.\n", "bbStreamingMsgProc", static_cast<unsigned>(m.id));
                break;
        }
    }
    return nullptr;
}

// Stops live view: only while the phone lets recording run.
int StopLive(int id) {
    std::lock_guard<std::mutex> lock(NetStreamMutex());
    // In any other state nothing is sent and the request counts as done.
    if (NetRecordState().load() != 2) return 0;
    int status = 0;
    // The return value 0 means that no answer came; an error from the controller arrives in status
    // instead.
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

// If the thread already runs, Start leaves it alone and the new engine serves from the next
// command on.
int RECORD_NET_StreamStart(void* engine) {
    gEngine.store(engine);
    return gStream.Start("bbStreamingMsgProc QZX_ThreadCreate error\n");
}

void RECORD_NET_StreamStop() { gStream.Stop(); }

bool RECORD_NET_StreamRunning() { return gStream.Running(); }

// Gets recording going if need be, checks the parameters, waits for the recording state and then
// asks the controller. The stream mutex is held throughout, so other stream requests queue behind
// it.
int startliveview(void* ctx) {
    std::lock_guard<std::mutex> lock(NetStreamMutex());
    if (NetRecordState().load() == 0) {
        // The phone had stopped recording: live view needs it running.
        NetSetRecordState(kStarting);
        // The controller answers 7009 at once when it records already.
        if (NetAskInt(IPC_MSG_ID_MAINCTL_NETWORK_RECORD_START_REQUEST, 0,
                      {IPC_MSG_ID_HTTPD_RECSTARTED, IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) {
            return -1;
        }
        // The answer has come, so the state is set here and the wait further down normally passes
        // at once.
        NetSetRecordState(kRecording);
    }
    // Zeroed first, so a parameter the phone leaves out reads as empty or 0. The check below
    // insists on mount, port and video; address and audio may be missing.
    STREAM_INFO s{};
    strcpy(s.iface, "wlan0");
    NetStr(ctx, "mount", s.mount);
    NetInt(ctx, "port", &s.port);
    NetStr(ctx, "ipaddress", s.ipaddress);
    NetInt(ctx, "video", &s.video);
    NetInt(ctx, "audio", &s.audio);
    if (s.mount[0] == '\0' || s.port == 0 || s.video == 0) {
        NET_TRACE(1, "mount(%s) port(%d) video(%d) audio(%d)\n", s.mount, s.port, s.video, s.audio);
        return -1;
    }
    // Bounded: a record start that never completed must not hold every
    // later stream request behind this one.
    if (!NetWaitRecordState(kRecording, kWaitTries)) {
        NET_TRACE(1, "LIVE Start: recording did not start\n");
        return -1;
    }
    int status = 0;
    if (NetAsk({{IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_START, sizeof s, &s}}, {IPC_MSG_ID_HTTPD_POSTSTATUS}, &status) == 0) {
        return -1;
    }
    if (status != 0) {
        NET_TRACE(1, "LIVE Start IPC Error(%d)\n", status);
        return -1;
    }
    return 0;
}

int stopliveview(void*) { return StopLive(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP); }

// Differs from stopliveview just in the message sent to the controller.
int stoplivech(void*) { return StopLive(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP_CH_CHANGE); }

int changeliveview(void* ctx) {
    // Only video is filled in and the rest stays 0. Nothing is awaited, so the 0 returned means
    // sent, not changed.
    STREAM_INFO s{};
    if (!NetInt(ctx, "video", &s.video)) return -1;
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_CHANGE, sizeof s, &s);
    return 0;
}

int startrecordvod(void* ctx) {
    // Tested before the lock, so a repeated start is answered at once even while another stream
    // request holds the mutex.
    if (NetVodRunning().load() != 0) {
        NET_TRACE(2, " ALREADY VOD RUNNING, return 0: httpctx=%p \n", ctx);
        return 0;
    }
    std::lock_guard<std::mutex> lock(NetStreamMutex());
    // Both 1 and 2 are refused: recorded video needs recording to have been stopped first.
    if (NetRecordState().load() != 0) {
        NET_TRACE(1, "Recording now! Stop recording first!\n");
        return -1;
    }
    STREAM_INFO s{};
    strcpy(s.iface, "wlan0");
    NetStr(ctx, "name", s.name);
    NetStr(ctx, "path", s.path);
    NetStr(ctx, "mount", s.mount);
    NetInt(ctx, "port", &s.port);
    NetStr(ctx, "ipaddress", s.ipaddress);
    NetInt(ctx, "video", &s.video);
    NetInt(ctx, "audio", &s.audio);
    int transcoding = 0;
    // Tells an absent parameter from a 0: transcoding=0 gives value 0 with the flag at 1, leaving
    // it out gives 0 with the flag at 0.
    if (NetInt(ctx, "transcoding", &transcoding)) s.transcodingGiven = 1;
    s.transcoding = static_cast<uint8_t>(transcoding);
    NET_TRACE(2, "%s - %s/%s, video:%d, audio:%d, transcoding:%d(%d) \n", "startrecordvod", s.path, s.name, s.video,
              s.audio, s.transcoding, s.transcodingGiven);
    // Only a recording of a card's recording folder is asked for.
    if (NetConfinedPath(s.path, s.name).empty()) {
        NET_TRACE(1, "VOD: %s/%s is not a recording\n", s.path, s.name);
        return -1;
    }
    int status = 0;
    if (NetAsk({{IPC_MSG_ID_MAINCTL_NETWORK_VOD_START, sizeof s, &s}}, {IPC_MSG_ID_HTTPD_POSTSTATUS}, &status) == 0) {
        return -1;
    }
    if (status != 0) {
        NET_TRACE(1, "VOD Start IPC Error(%d)\n", status);
        return -1;
    }
    // Set after the controller has confirmed with status 0, so a failed start can be tried again.
    RECORD_NET_SetVodRunning(1);
    return 0;
}

int stoprecordvod(void* ctx) {
    // Stopping what does not run counts as success, so the phone may repeat a stop.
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
    if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_VOD_STOP, {IPC_MSG_ID_HTTPD_POSTSTATUS}, &status) == 0) return -1;
    if (status != 0) {
        NET_TRACE(1, "VOD Stop IPC Error(%d)\n", status);
        return -1;
    }
    // Cleared after a confirmed stop. On the error returns above the flag stays 1, so another stop
    // is still sent.
    RECORD_NET_SetVodRunning(0);
    return 0;
}

int changevtrack(void* ctx) {
    int track = 0;
    if (!NetInt(ctx, "track", &track)) {
        NET_TRACE(1, "No 'track' value given!\n");
        return -1;
    }
    // A fixed 32-bit copy gives the message the four bytes that the streaming thread expects of a
    // track change.
    const int32_t v = track;
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_VOD_CHANGETRACK, sizeof v, &v);
    return 0;
}
