/*
 * Runs the phone's HTTP service: one thread makes and destroys the server and receives the
 * controller's messages, while request paths are looked up in a table and handed to their
 * handlers. A handler that needs the controller calls NetAsk, which arms a wake mask, sends its
 * messages and sleeps. The message thread then stores the matching reply and posts the status that
 * wakes it, and the handler fetches the copy through a getter such as NetInfoReply. The recording
 * state and the recorded-video flag are kept here too and steer what the stream and history
 * handlers accept. RECORD_NET_HttpStart has to run first, because the server is made on the thread
 * it starts.
 */
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "IpcMessage.h"
#include "RecordIpc.h"
#include "RecordNet.h"
#include "RecordNetLocal.h"
#include "ipcmessage.h"
#include "setting.h"

namespace {

constexpr int kWaitSeconds = 10;
// Pause after a receive that brought no message, so that a receive failing again and again does
// not spin the processor.
constexpr int kIdleMs = 50;
constexpr int kSessionSeconds = 60;

struct Route {
    const char* path;
    int (*handler)(void* ctx);
};

// Searched in this order; a path matches only byte for byte.
constexpr Route kRoutes[] = {
    {"/verifypassword", verifypassword},
    {"/keepalive", keepalive},
    {"/getthumbnail", getthumbnail},
    {"/changevtrack", changevtrack},
    {"/setinformation", setinformation},
    {"/getinformation", getinformation},
    {"/startrecordvod", startrecordvod},
    {"/stoprecordvod", stoprecordvod},
    {"/startliveview", startliveview},
    {"/stopliveview", stopliveview},
    {"/stoplivech", stoplivech},
    {"/ldwslineget", ldwslineget},
    {"/ldwslineset", ldwslineset},
    {"/adasget", adasget},
    {"/adasset", adasset},
    {"/adastriggerget", adastriggerget},
    {"/adastriggerset", adastriggerset},
    {"/setnetwork", setnetwork},
    {"/getconfiguration", getconfiguration},
    {"/setconfiguration", setconfiguration},
    {"/setcommand", setcommand},
    {"/newfirmware", newfirmware},
    {"/newbinaryfile", newbinaryfile},
    {"/getstatus", getstatus},
    {"/getstatusfactory", getstatusfactory},
    {"/getfilelist", getfilelist},
    {"/getfileinfo", getfileinfo},
    {"/filedownload", filedownload},
    {"/changeliveview", changeliveview},
    {"/getdriverecord", getdriverecord},
    {"/getgpsrecord", getgpsrecord},
    {"/deldrvrecdbrange", deldrvrecdbrange},
    {"/setbookmark", setbookmark},
    {"/getbookmarkstat", getbookmarkstat},
    {"/bookmarkcancel", bookmarkcancel},
    {"/deletefile", deletefile},
    {"/testvolume", testvolume},
    {"/sendsignal", sendsignal},
};
// Breaks the build when a row is added or lost without this count being changed too.
static_assert(sizeof kRoutes / sizeof kRoutes[0] == 38, "the phone application's 38 paths");

// Declared ahead because gHttp's initializer needs the function and the function itself uses
// gHttp.
void* bbHttpMsgProc(void*);

// param is filled before the thread starts and read by that thread when it makes a server, so it
// has no lock. server is null while no server exists.
struct HttpService {
    NetThread thread{"NetHttp", bbHttpMsgProc, IPC_MSG_TYPE_HTTPD};
    QZX_HTTP_PARAM param{};
    std::atomic<void*> server{nullptr};  // NetHttp's own
};
HttpService gHttp;

// 0 once the phone has stopped recording, 1 while a start is under way, 2 while recording may run.
// It begins at 2, so recorded video is refused until something sets it to 0.
std::atomic<int> gRecordState{2};
// 1 from a confirmed start of recorded video until a confirmed stop or the end of the session.
std::atomic<int> gVodRunning{0};
std::atomic<int> gListBusy{0};
std::atomic<int> gProtocol{1};
std::mutex gStateMutex;
std::mutex gStreamMutex;

// One request to the controller at a time.
std::mutex gAskMutex;
// The answers that may wake the armed wait, and the answers kept; NetHttp
// checks and posts under the same lock as the wait is armed and disarmed, so
// an answer to an earlier request cannot wake a later one of another kind.
std::mutex gArmMutex;
// One bit for each answer that may wake the present wait; 0 means that nobody waits.
uint32_t gWakeMask = 0;
NETWORK_INFORMATION gInfoReply{};
NetDevice gConfigReply{};
NETWORK_STATUS gStatusReply{};

// The bit is the id's distance from the first answer id: GETINFORESP gives 1u << 0 = 1, the id
// after it 1u << 1 = 2. An id outside the range gives 0 and so matches no mask. The range must
// stay within 32 ids to fit the word.
uint32_t Bit(int id) {
    return id >= IPC_MSG_ID_HTTPD_GETINFORESP && id <= IPC_MSG_ID_HTTPD_RECSTOPPED
               ? 1u << (id - IPC_MSG_ID_HTTPD_GETINFORESP)
               : 0u;
}

// Wakes the wait when it waits for this answer; keep copies the answer first.
template <class F>
void Answer(int id, int status, F&& keep) {
    std::lock_guard<std::mutex> lock(gArmMutex);
    // An answer nobody waits for is dropped whole, neither kept nor posted, so a kept reply is one
    // that a request was waiting for.
    if ((gWakeMask & Bit(id)) == 0) return;
    keep();
    QZX_HttpSyncPost(status);
}

void Answer(int id, int status) {
    Answer(id, status, [] {});
}

// The value starts at 0, which the waiting requests take for success.
int32_t FirstWord(const IPCMessage& m) {
    int32_t v = 0;
    IpcMsgCopy(&v, sizeof v, m);
    return v;
}

// Runs on the message thread. After a failure server stays null, so a later CREATE message tries
// again.
void CreateServer() {
    void* s = QZX_HttpCreate(&gHttp.param);
    gHttp.server.store(s);
    if (s != nullptr) {
        NET_TRACE(2, "BBHttp daemon stared with %d port\n", QZX_HttpPort(&gHttp.param));
    } else {
        NET_TRACE(1, "BBHttp daemon crate FAIL. with %d port\n", QZX_HttpPort(&gHttp.param));
    }
}

// Replies with content are first copied into a zeroed local, outside the lock; Answer then stores
// them under the lock if the wait wants them.
void HandleAnswer(const IPCMessage& m) {
    switch (m.id) {
        case IPC_MSG_ID_HTTPD_GETINFORESP: {
            NETWORK_INFORMATION info{};
            IpcMsgCopy(&info, sizeof info, m);
            // The precision bounds each text by its field, so a name or version that fills its
            // field without a NUL is not read past its end.
            NET_TRACE(2, "Get Device Information name(%.*s) ver(%.*s)\n", static_cast<int>(sizeof info.name),
                      info.name, static_cast<int>(sizeof info.version), info.version);
            Answer(m.id, 0, [&] { gInfoReply = info; });
            break;
        }
        case IPC_MSG_ID_HTTPD_GETCONFIGRESP: {
            NetDevice config{};
            IpcMsgCopy(&config, sizeof config, m);
            NET_TRACE(2, "Get Device Config\n");
            Answer(m.id, 0, [&] { gConfigReply = config; });
            break;
        }
        case IPC_MSG_ID_HTTPD_GETSTATUSRESP: {
            NETWORK_STATUS status{};
            IpcMsgCopy(&status, sizeof status, m);
            NET_TRACE(2, "Get Device Status\n");
            Answer(m.id, 0, [&] { gStatusReply = status; });
            break;
        }
        case IPC_MSG_ID_HTTPD_GETLDWSRESP:
            NET_TRACE(2, "Get Device LDWS\n");
            Answer(m.id, 0);
            break;
        case IPC_MSG_ID_HTTPD_SETLDWSRESP:
            NET_TRACE(2, "Set Device LDWS DONE\n");
            Answer(m.id, 0);
            break;
        case IPC_MSG_ID_HTTPD_GETADASRESP:
            // Just these two sizes wake the request. Any other leaves it asleep until its
            // time-out.
            if (m.size == 88 || m.size == 60) {
                Answer(m.id, 0);
            } else {
                NET_TRACE(1, "Unknown Structure! (size %d)\n", m.size);
            }
            break;
        case IPC_MSG_ID_HTTPD_SETADASRESP:
            NET_TRACE(2, "Set Device ADAS DONE\n");
            Answer(m.id, 0);
            break;
        case IPC_MSG_ID_HTTPD_CREATE:
            // With a server already there a repeated CREATE does nothing; a second one would
            // overwrite the pointer and leak the first.
            if (gHttp.server.load() == nullptr) CreateServer();
            break;
        case IPC_MSG_ID_HTTPD_POSTSTATUS: {
            // This answer carries a result of its own, which reaches the caller of NetAsk as
            // status. The others here post a plain 0.
            const int32_t status = FirstWord(m);
            NET_TRACE(2, "IPC_MSG_ID_HTTPD_POSTSTATUS status (%d)\n", status);
            Answer(m.id, status);
            break;
        }
        case IPC_MSG_ID_HTTPD_DESTROY:
            // Taking the pointer and clearing it in one step means that a second DESTROY, or the
            // end of the thread, finds null and does not destroy the server twice. The thread runs
            // on and can make a new server.
            if (void* s = gHttp.server.exchange(nullptr)) {
                NET_TRACE(2, "BBHttp(%p) destroy.\n", s);
                QZX_HttpDestroy(s);
            }
            break;
        case IPC_MSG_ID_HTTPD_SESSION_EXTEND:
            RECORD_NET_KeepSession(kSessionSeconds);
            break;
        case IPC_MSG_ID_HTTPD_SESSION_FINISH:
            RECORD_NET_KeepSession(0);
            break;
        case IPC_MSG_ID_HTTPD_RECSTARTED:
        case IPC_MSG_ID_HTTPD_RECSTOPPED:
            Answer(m.id, 0);
            break;
        default:
            break;
    }
}

void* bbHttpMsgProc(void*) {
    if (gHttp.server.load() == nullptr) CreateServer();
    IPCMessage m;
    while (gHttp.thread.Run()) {
        if (IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_HTTPD) <= 0) {
            // Also leads back to the run flag, so the loop can end after Stop has cleared it.
            usleep(kIdleMs * 1000);
            continue;
        }
        HandleAnswer(m);
    }
    // Null here when a DESTROY message has already taken the server.
    if (void* s = gHttp.server.exchange(nullptr)) QZX_HttpDestroy(s);
    return nullptr;
}

// A path as a log shows it: printable and short.
std::string Printable(const char* path) {
    std::string out;
    for (const char* p = path; *p != '\0' && out.size() < 128; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Control and non-ASCII bytes become '?', so a newline or an escape code in a path cannot
        // disturb the log.
        out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    }
    return out;
}

// Resumes recording after the phone's session: live view and recorded video
// stop, recording starts; one wait for all of it.
void Resume(bool timedOut) {
    // The start request carries one 32-bit word, here 0. It lives until NetAsk returns, after the
    // sends that read it.
    const int32_t none = 0;
    if (timedOut) {
        NetAsk({{IPC_MSG_ID_MAINCTL_NETWORK_ALIVE_TIMEOUT, 0, nullptr},
                {IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP, 0, nullptr},
                {IPC_MSG_ID_MAINCTL_NETWORK_VOD_STOP, 0, nullptr},
                {IPC_MSG_ID_MAINCTL_NETWORK_RECORD_START_REQUEST, sizeof none, &none}},
               {IPC_MSG_ID_HTTPD_POSTSTATUS, IPC_MSG_ID_HTTPD_RECSTARTED});
    } else {
        NetAsk({{IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP, 0, nullptr},
                {IPC_MSG_ID_MAINCTL_NETWORK_VOD_STOP, 0, nullptr},
                {IPC_MSG_ID_MAINCTL_NETWORK_RECORD_START_REQUEST, sizeof none, &none}},
               {IPC_MSG_ID_HTTPD_POSTSTATUS, IPC_MSG_ID_HTTPD_RECSTARTED});
    }
    // At 2 live view is let through again, while recorded video, which wants 0, is refused.
    NetSetRecordState(2);
    // The stop above ended any recorded video: the next start must run one.
    RECORD_NET_SetVodRunning(0);
}

}  // namespace

// ---- Shared with the handlers ---------------------------------------------------

int NetThread::Start(const char* failure) {
    std::lock_guard<std::mutex> lock(mu_);
    if (handle_ != nullptr) return 0;
    // Set before the thread is made, because its loop tests the flag at once and could otherwise
    // end straight away.
    run_.store(1);
    handle_ = QZX_ThreadCreate(name_, 0, 0, entry_, nullptr);
    if (handle_ == nullptr) {
        // The flag is taken back and the handle stays null, so a later Start can try again.
        run_.store(0);
        NET_TRACE(1, "%s", failure);
        return -1;
    }
    return 0;
}

void NetThread::Stop() {
    void* h;
    {
        // The handle is taken out under the lock, but the join happens after its release, so
        // Running does not block while the thread finishes.
        std::lock_guard<std::mutex> lock(mu_);
        run_.store(0);
        h = handle_;
        handle_ = nullptr;
    }
    // A thread blocked in its receive would not see the cleared flag without this wake.
    if (h != nullptr) IPCMessageWake(wakeType_);
    QZX_ThreadDelete(h);
}

bool NetThread::Running() {
    std::lock_guard<std::mutex> lock(mu_);
    return handle_ != nullptr;
}

void NetTraceYellow(const char* fmt, ...) {
    // The text is formatted first so that the colour codes can enclose it. Anything beyond 511
    // bytes is cut.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    NET_TRACE(2, "\033[33m%s\033[0m\n", text);
}

std::atomic<int>& NetRecordState() { return gRecordState; }

void NetSetRecordState(int value) {
    std::lock_guard<std::mutex> lock(gStateMutex);
    gRecordState.store(value);
}

std::atomic<int>& NetVodRunning() { return gVodRunning; }
std::atomic<int>& NetListBusy() { return gListBusy; }
std::mutex& NetStreamMutex() { return gStreamMutex; }
std::atomic<int>& NetProtocol() { return gProtocol; }

bool NetWaitRecordState(int want, int tries) {
    // With want 0 and tries 30 this sleeps at most 30 x 100 ms = 3 s. The state is read again
    // afterwards, so a change during the last sleep still counts.
    for (int i = 0; i < tries && gRecordState.load() != want; ++i) usleep(100 * 1000);
    return gRecordState.load() == want;
}

int NetAsk(std::initializer_list<NetSend> sends, std::initializer_list<int> wake, int* status) {
    // Held for the whole exchange, since there is just one mask and one wait to share.
    std::lock_guard<std::mutex> one(gAskMutex);
    uint32_t mask = 0;
    for (int id : wake) mask |= Bit(id);
    {
        // Armed before the first send: a quick answer may come before the wait below begins and
        // would be dropped if the mask were still 0.
        std::lock_guard<std::mutex> lock(gArmMutex);
        gWakeMask = mask;
        QZX_HttpSyncReady();
    }
    for (const NetSend& s : sends) RECORD_NET_IpcSend(s.id, s.length, s.data);
    int posted = 0;
    const int woken = QZX_HttpSyncWait(kWaitSeconds, &posted);
    {
        // Disarmed after a time-out as well, so a late answer is dropped.
        std::lock_guard<std::mutex> lock(gArmMutex);
        gWakeMask = 0;
    }
    // On a time-out status keeps the caller's value, so the return value must be checked before
    // it.
    if (woken != 0 && status != nullptr) *status = posted;
    return woken;
}

int NetAsk(int id, std::initializer_list<int> wake, int* status) { return NetAsk({{id, 0, nullptr}}, wake, status); }

int NetAskInt(int id, int32_t value, std::initializer_list<int> wake, int* status) {
    // The address of the parameter is good here because NetAsk sends before it returns.
    return NetAsk({{id, sizeof value, &value}}, wake, status);
}

NETWORK_INFORMATION NetInfoReply() {
    // The same lock covers the storing, so a reply cannot be copied out half written.
    std::lock_guard<std::mutex> lock(gArmMutex);
    return gInfoReply;
}

NetDevice NetConfigReply() {
    std::lock_guard<std::mutex> lock(gArmMutex);
    return gConfigReply;
}

NETWORK_STATUS NetStatusReply() {
    std::lock_guard<std::mutex> lock(gArmMutex);
    return gStatusReply;
}

NetJson::NetJson() : obj_(json_object_new_object()) {}

// Dropping the root's reference also releases the values added to it.
NetJson::~NetJson() { json_object_put(obj_); }

void NetJson::Int(const char* key, int value) { Add(key, json_object_new_int(value)); }

void NetJson::Text(const char* key, const char* text, size_t max) {
    // strnlen stops at max, so a field filled to its last byte without a NUL is not overrun.
    Add(key, json_object_new_string_len(text, static_cast<int>(strnlen(text, max))));
}

// The object takes over the value's reference; the caller must not release it afterwards.
void NetJson::Add(const char* key, json_object* value) { json_object_object_add(obj_, key, value); }

int NetJson::Answer(void* ctx) const {
    // The text belongs to obj_ and is valid until the object changes or is freed, so it is not
    // freed here. Slashes in paths go out unescaped.
    const char* text = json_object_to_json_string_ext(obj_, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
    return text != nullptr && QZX_HttpCtxRespondJson(ctx, text) != 0 ? 0 : -1;
}

// ---- The module's interface ---------------------------------------------------------

int RECORD_NET_HttpStart(const QZX_HTTP_PARAM* param) {
    if (gHttp.thread.Running()) return 0;
    // Copied while no thread runs, as the thread reads it without a lock. A null param keeps the
    // earlier values.
    if (param != nullptr) gHttp.param = *param;
    // The phone's password is checked against the stored settings.
    SettingBackupLoad();
    return gHttp.thread.Start("bbHttpMsgProc QZX_ThreadCreate error\n");
}

void RECORD_NET_HttpStop() { gHttp.thread.Stop(); }

bool RECORD_NET_HttpRunning() { return gHttp.thread.Running(); }

// The raw path is what gets compared, while the log shows the printable copy. An unknown path
// gives -1, like a failed handler.
int RECORD_NET_HttpContextProc(void* ctx, const char* path) {
    const std::string shown = Printable(path);
    NetTraceYellow("[RECORD_NET] [HTTP] %s", shown.c_str());
    for (const Route& r : kRoutes) {
        if (strcmp(path, r.path) != 0) continue;
        const int result = r.handler(ctx);
        if (result != 0) NET_TRACE(1, "[RECORD_NET] [HTTP] %s error!\n", shown.c_str());
        return result;
    }
    NET_TRACE(1, "'%s' is unknown request!\n", shown.c_str());
    return -1;
}

// Returns 0 whatever becomes of the send, so a lost request shows up as a time-out in NetAsk. Null
// data is sent with length 0.
int RECORD_NET_IpcSend(int id, int length, const void* data) {
    RecordIpcSend(IPC_MSG_TYPE_MAINCTL, id, data != nullptr && length > 0 ? length : 0, data);
    return 0;
}

void RECORD_NET_KeepSession(int seconds) {
    void* s = gHttp.server.load();
    // Without a server there is no session to keep, and a negative time is ignored.
    if (s == nullptr || seconds < 0) return;
    // Said once done, so that a reader of the log meets the session as told.
    QZX_HttpKeepSession(s, seconds);
    // 0 and 1 are both logged as the end of the session; 2 seconds is the shortest time logged as
    // an extension.
    if (seconds < 2) {
        NetTraceYellow("[RECORD_NET] [HTTP] Session finished");
    } else {
        NetTraceYellow("[RECORD_NET] [HTTP] Session extended (%d s)", seconds);
    }
}

// Sends and waits on the caller's own thread, unlike the session reset below.
void RECORD_NET_SessionTimeout() {
    NetTraceYellow("[RECORD_NET] [HTTP] Session timeout! Resume recording..");
    Resume(true);
}

// Asked for by the record thread, which must not wait for the start it is
// about to run itself: the requests go out from a thread of their own.
void RECORD_NET_SessionReset() { std::thread([] { Resume(false); }).detach(); }

void RECORD_NET_SetRecordState(int value) { NetSetRecordState(value); }
int RECORD_NET_GetRecordState() { return gRecordState.load(); }

void RECORD_NET_SetVodRunning(int value) {
    // The mutex is not recursive: a caller must not hold it, which is why Resume calls this after
    // NetSetRecordState has returned.
    std::lock_guard<std::mutex> lock(gStateMutex);
    gVodRunning.store(value);
}

int RECORD_NET_GetVodRunning() { return gVodRunning.load(); }

int keepalive(void* ctx) {
    int timeout = 0;
    if (!NetInt(ctx, "timeout", &timeout)) {
        NET_TRACE(1, "No 'timeout' value given!\n");
        return -1;
    }
    NET_TRACE(2, "[RECORD_NET] [HTTP] %s (%d sec)\n", "keepalive", timeout);
    // Works on the session of this request, whereas RECORD_NET_KeepSession goes through the
    // server.
    QZX_HttpCtxKeepSession(ctx, timeout);
    return 0;
}
