/*
 * Receives records one at a time and turns them into log lines, controller events, replies or
 * updates of shared records. AppIpcThread receives into one buffer and hands it to AppIpcHandle,
 * which looks the id up in constant tables and passes what they lack to HandleSingle. Where an
 * event announces a new stream or recorder record, the payload is stored under that record's lock
 * before the event is posted. The start sets the run flag before it creates the thread; the stop
 * clears the flag, wakes the receiver and joins.
 */
#include "AppIpcThread.h"

#include <linux/sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppNetSupport.h"
#include "AppPhone.h"
#include "AppSensorEvent.h"
#include "AppShared.h"
#include "AppUiMsg.h"
#include "ipcmessage.h"

namespace {

// The pause after a receive that brought no record, so that an empty or failing receive cannot
// make the loop spin.
constexpr int kIdleMs = 10;

// Written by start and stop while the thread reads it once per turn, hence atomic.
std::atomic<int> gRun{0};
// Names a running thread only while gStarted is true; the old value stays here after the join.
pthread_t gThread{};
bool gStarted = false;
// Written by NetworkInfo and read by AppIpcNetConfiguration without a lock, so both have to run on
// the IPC App thread.
NET_CONFIGURATION gNetConfig{};

// A row of the tables below: the id received and the event posted for it. An id belongs in one
// table only, because AppIpcHandle stops at the first table that has it.
struct Pair {
    int ipc;
    int event;
};

// Event without parameters.
constexpr Pair kPlain[] = {
    {1007, 210}, {1010, 250}, {1011, 251}, {1012, 226}, {1014, 252}, {1015, 253}, {1017, 258}, {1018, 259},
    {1019, 262}, {1020, 264}, {1021, 265}, {1022, 266}, {1023, 268}, {1024, 270}, {1026, 272}, {1027, 273},
    {1028, 274}, {1029, 282}, {1030, 288}, {1031, 276}, {1032, 279}, {1042, 322}, {1046, 340}, {1047, 341},
    {1049, 343}, {1050, 344}, {1053, 347}, {1054, 348}, {1055, 349}, {1056, 350}, {1057, 351}, {1066, 352},
    {1070, 357}, {1071, 358}, {1076, 363}, {1079, 366}, {1080, 367}, {1086, 334}, {1087, 335}, {1088, 336},
    {1089, 370}, {1090, 371}, {1092, 467}, {1094, 469}, {1124, 402}, {1130, 408}, {1133, 411}, {1136, 414},
    {1137, 1005}, {1158, 422}, {1160, 424}, {1161, 425}, {1162, 426}, {1163, 427}, {1164, 429}, {1165, 430},
    {1166, 431}, {1167, 432}, {1168, 433}, {1169, 434}, {1170, 435}, {1171, 436}, {1172, 437}, {1173, 438},
    {1174, 439}, {1175, 440}, {1176, 441}, {1181, 451}, {1192, 450}, {1198, 455}, {1199, 456}, {1200, 457},
    {1202, 458}, {1203, 459}, {1212, 460}, {1213, 461}, {1214, 462}, {1215, 462}, {1221, 338}, {1222, 339},
    {1225, 464}, {1235, 239},
};

// Event with the payload's first int32 as param1.
constexpr Pair kParam[] = {
    {1005, 208}, {1006, 209}, {1008, 211}, {1013, 227}, {1025, 271}, {1033, 312}, {1034, 313}, {1035, 314},
    {1036, 315}, {1037, 317}, {1038, 318}, {1039, 319}, {1040, 320}, {1041, 321}, {1044, 324}, {1045, 325},
    {1048, 342}, {1051, 345}, {1052, 346}, {1058, 326}, {1067, 353}, {1068, 354}, {1069, 355}, {1072, 359},
    {1073, 360}, {1074, 361}, {1075, 362}, {1091, 466}, {1093, 468}, {1119, 397}, {1120, 398}, {1125, 403},
    {1129, 407}, {1142, 416}, {1157, 421}, {1159, 423}, {1188, 446}, {1189, 447}, {1190, 448}, {1204, 356},
    {4054, 409},
};

// Event with the payload's first two int32 as param1 and param2.
constexpr Pair kParam2[] = {{1016, 254}, {1061, 1009}, {1062, 1010}, {1063, 1011}, {1064, 1012}, {1065, 1013}};

// The recorder's state reports: its copy of camwriterInfo, then the event.
constexpr Pair kRecordInfo[] = {
    {1097, 375}, {1098, 376}, {1099, 377}, {1100, 378}, {1101, 379}, {1102, 380}, {1103, 381},
    {1104, 382}, {1105, 383}, {1106, 384}, {1107, 385}, {1108, 386}, {1110, 388}, {1112, 390},
    {1113, 391}, {1115, 393}, {1121, 399}, {1122, 400}, {1123, 401}, {1126, 404},
};

// Finished recordings: the event carries the file name.
constexpr Pair kRecDone[] = {{1109, 387}, {1111, 389}, {1114, 392}, {1116, 394}, {1117, 395}, {1128, 406}, {1132, 410}};

// Taken without a word.
constexpr int kSilent[] = {1127, 1138, 1139, 1140, 1141, 1143, 1144, 1210, 1211};

// Linear search that takes N from the array itself, so rows can be added without keeping a count.
// The result points into the constant table, and nullptr means that the id is not there.
template <size_t N>
const Pair* Find(const Pair (&table)[N], int id) {
    for (const Pair& p : table) {
        if (p.ipc == id) return &p;
    }
    return nullptr;
}

// Both ends belong to the range: In(1148, 1145, 1148) is true.
bool In(int id, int lo, int hi) { return id >= lo && id <= hi; }

// -1 for ids that log no line of this form.
int LogLevel(int id) {
    // The value -2 makes LogRecord print nothing, whereas -1 is a level that other lines here do
    // log at. A quiet id is still handled: 1089 prints no line but posts event 370.
    static constexpr int kQuiet[] = {1089, 1090, 1130, 1158, 1179, 1180, 1193, 1201, 1219, 1220, 1235};
    for (int q : kQuiet) {
        if (q == id) return -2;
    }
    // Quiet ids have to leave here, since an id that matches none of the ranges below falls
    // through to level 2. So 1161 gives -2, 1164 gives 0 and 1007 gives 2.
    if (In(id, 1160, 1163) || In(id, 1206, 1209)) return -2;
    if (id == 1009 || In(id, 1091, 1094) || id == 1096 || id == 1118 || id == 1136 || In(id, 1164, 1178) ||
        In(id, 1181, 1192) || In(id, 1196, 1200) || In(id, 1202, 1205) || In(id, 1212, 1215) || id == 1221 ||
        id == 1222 || id == 1225 || id == 1228 || id == 1229) {
        return 0;
    }
    if (In(id, 1014, 1016) || In(id, 1061, 1065) || id == 1131) return 1;
    if (In(id, 1053, 1057) || id == 1112 || id == 1124 || In(id, 1145, 1148) || id == 4054) return 4;
    return 2;
}

// The detail is appended directly to the record's name, so callers bring their own brackets; null
// adds nothing. An id without a name is printed as "?".
void LogRecord(const IPCMessage& msg, const char* detail) {
    const int level = LogLevel(msg.id);
    if (level == -2) return;
    const char* prefix = "app ipc msg : ";
    if (msg.id == 1014 || msg.id == 1015) prefix = "gui Ui msg : ";
    if (msg.id == 1016) prefix = "app Ui msg : ";
    const char* name = IpcMsgName(msg.id);
    APP_LOG(level, "%s%s%s\n", prefix, name != nullptr ? name : "?", detail != nullptr ? detail : "");
}

// The index must be 0 to 2. The words are cleared first, so one that the copy leaves unwritten
// reads as 0.
int32_t Word(const IPCMessage& msg, int index) {
    int32_t words[3] = {0, 0, 0};
    IpcMsgCopy(words, sizeof words, msg);
    return words[index];
}

// A bounded copy into the stream record, under its lock.
void KeepStream(const IPCMessage& msg) {
    std::lock_guard<std::mutex> lock(AppStreamInfoLock());
    IpcMsgCopy(AppGetStreamInfo(), sizeof(STREAM_INFO), msg);
}

// Returns the record by value, so that callers can format and log it after the lock is released.
STREAM_INFO StreamCopy() {
    std::lock_guard<std::mutex> lock(AppStreamInfoLock());
    return *AppGetStreamInfo();
}

// Texts of received records may fill their field without a terminator.
template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Stores the record, passes it on and derives gNetConfig from it. KeepStream has to come first,
// because AppIpcSendStreamInfo takes no argument and sends the controller's own copy.
void NetworkInfo(const IPCMessage& msg) {
    KeepStream(msg);
    const STREAM_INFO s = StreamCopy();
    // The pass phrase is never logged.
    APP_LOG(-1, "network info ip:%s, port:%d, mount:%s, ssid:%s\n", Text(s.ipaddress).c_str(), s.port,
            Text(s.mount).c_str(), Text(s.ssid).c_str());
    AppIpcSendStreamInfo();
    memset(&gNetConfig, 0, sizeof gNetConfig);
    // Both texts are cut to one less than their field and the struct was cleared before, so a NUL
    // always remains behind them: a 33-byte field would take 32 characters. The log line below
    // depends on it when it prints the ssid with %s.
    const std::string ssid = Text(s.ssid).substr(0, sizeof gNetConfig.ssid - 1);
    const std::string pass = Text(s.passwd).substr(0, sizeof gNetConfig.password - 1);
    memcpy(gNetConfig.ssid, ssid.data(), ssid.size());
    memcpy(gNetConfig.password, pass.data(), pass.size());
    APP_LOG(-1, "mainctlNetDeviceConfig ssid:%s\n", gNetConfig.ssid);
}

// Merges just three fields into the stream record. Copying the whole payload, as KeepStream does,
// would also replace the address, port and mount stored earlier. The inner block releases the lock
// before the log line and the event.
void LiveViewChange(const IPCMessage& msg) {
    STREAM_INFO in{};
    IpcMsgCopy(&in, sizeof in, msg);
    {
        std::lock_guard<std::mutex> lock(AppStreamInfoLock());
        STREAM_INFO* s = AppGetStreamInfo();
        s->video = in.video;
        s->bitrate = in.bitrate;
        s->fps = in.fps;
    }
    APP_LOG(0, "LIVEVIEW change channel:%d, bitrate:%d, fps:%d\n", in.video, in.bitrate, in.fps);
    AppUiMsgSend(APP_MSG_ID_UI_NETWORK_LIVE_CHANGE);
}

// Posts the event whose number is the payload's first word, with as many parameters as the size
// allows: 12 bytes holding 210, 1, 2 post event 210 with 1 and 2, and 4 bytes holding 210 post it
// bare. For another size only the size is logged.
void TestHook(const IPCMessage& msg) {
    int32_t w[3] = {0, 0, 0};
    IpcMsgCopy(w, sizeof w, msg);
    APP_LOG(-1, "size : %d\n", msg.size);
    if (msg.size == 12) {
        APP_LOG(-1, "command(%d), param1(%d), param2(%d)\n", w[0], w[1], w[2]);
        AppUiMsgSendParam2(w[0], w[1], w[2]);
    } else if (msg.size == 8) {
        APP_LOG(-1, "command(%d), param(%d)\n", w[0], w[1]);
        AppUiMsgSendParam(w[0], w[1]);
    } else if (msg.size == 4) {
        APP_LOG(-1, "command(%d)\n", w[0]);
        AppUiMsgSend(w[0]);
    }
}

// The records with a handling of their own; false for any other id.
bool HandleSingle(const IPCMessage& msg) {
    // A case that returns true has consumed the record, whether or not it logged a line; only the
    // default returns false, and AppIpcHandle then reports the id as unknown. Give a new id either
    // a case here or a table row, not both: the tables are searched first and would hide the case.
    switch (msg.id) {
        case IPC_MSG_ID_MAINCTL_IPC_TESTER:
            TestHook(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_RESET:
            LogRecord(msg, nullptr);
            // The parameter is fixed at 0; nothing of the payload is read.
            AppUiMsgSendParam(APP_MSG_ID_SYSTEM_RESET, 0);
            return true;
        case IPC_MSG_ID_MAINCTL_SD_FILE_INDEX_FULL:
            LogRecord(msg, nullptr);
            AppUiMsgSendParam(APP_MSG_ID_UI_SD_ERROR, 0);
            return true;
        case IPC_MSG_ID_MAINCTL_PARKTYPE_CHANGE: {
            LogRecord(msg, nullptr);
            // Cleared first, so that bytes the copy does not write are handed on as 0.
            uint8_t info[16] = {};
            IpcMsgCopy(info, sizeof info, msg);
            AppUiMsgSendTboxInfo(APP_MSG_ID_UI_PARKTYPE_CHANGE, info);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_GPS_TIME_SYNC:
            LogRecord(msg, nullptr);
            AppSetGpsTimeSynced(0);
            AppUiMsgSend(APP_MSG_ID_UI_GPS_TIME_SYNC);
            return true;
        case IPC_MSG_ID_MAINCTL_ENCODING_RTC_UPDATE:
            LogRecord(msg, nullptr);
            AppIpcRtcUpdate(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_INFO:
            LogRecord(msg, nullptr);
            NetworkInfo(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_STREAM_INFO: {
            LogRecord(msg, nullptr);
            // Only stored and logged: no event is posted and nothing is sent on.
            KeepStream(msg);
            const STREAM_INFO s = StreamCopy();
            APP_LOG(-1, "ip:%s, port:%d, mount:%s, video:%d, width:%d, height:%d\n", Text(s.ipaddress).c_str(),
                    s.port, Text(s.mount).c_str(), s.video, s.width, s.height);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_NETWORK_GET_INFORMATION:
            AppIpcGetInformation(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_SET_INFORMATION:
            AppIpcSetInformation(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_SET_CONFIGURATION: {
            LogRecord(msg, nullptr);
            NetDevice device{};
            IpcMsgCopy(&device, sizeof device, msg);
            AppPostNetConfigEvent(APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP, &device);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_NETWORK_SET_NETCONFIGURATION:
            LogRecord(msg, nullptr);
            // Size and payload are passed on as received, without being interpreted here.
            AppIpcSendConnect(IPC_MSG_ID_WLANLINK_CONNECT_RECONFIG, msg.size, msg.data);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_START: {
            LogRecord(msg, nullptr);
            // The stream record must be in place before the start event goes out, since that event
            // carries no data of its own.
            KeepStream(msg);
            const STREAM_INFO s = StreamCopy();
            APP_LOG(0, "LIVEVIEW ip:%s, port:%d, audio:%d\n", Text(s.ipaddress).c_str(), s.port, s.audio);
            AppUiMsgSend(APP_MSG_ID_UI_NETWORK_LIVE_START);
            // Counterpart of the OFF record that the two stop cases send.
            AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_CHANGE:
            LogRecord(msg, nullptr);
            LiveViewChange(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP:
        case IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP_CH_CHANGE:
            LogRecord(msg, nullptr);
            // The two stop ids differ only in the event posted; what follows is the same for both.
            AppUiMsgSend(msg.id == IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP ? APP_MSG_ID_UI_NETWORK_LIVE_STOP
                                                                            : APP_MSG_ID_UI_NETWORK_LIVE_STOP_CH_CHANGE);
            AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_OFF);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_VOD_START: {
            LogRecord(msg, nullptr);
            KeepStream(msg);
            const STREAM_INFO s = StreamCopy();
            APP_LOG(0, "VOD ip:%s, port:%d, encfourcc:%s, width:%d, height:%d, bitrate:%d, fps:%d\n",
                    Text(s.ipaddress).c_str(), s.port, Text(s.encfourcc).c_str(), s.width, s.height, s.bitrate, s.fps);
            APP_LOG(0, "VOD path:%s, file:%s\n", Text(s.path).c_str(), Text(s.name).c_str());
            AppUiMsgSend(APP_MSG_ID_UI_NETWORK_VOD_START);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_NETWORK_VOD_CHANGETRACK: {
            uint8_t track[4] = {};
            // Four bytes are forwarded unread, with neither a log line nor an event.
            IpcMsgCopy(track, sizeof track, msg);
            AppIpcSend(IPC_MSG_TYPE_CAMWRITER, IPC_MSG_ID_CAMWRITER_NETWORK_VOD_CHANGEVTRACK, sizeof track, track);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE:
        case IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE: {
            LogRecord(msg, nullptr);
            // The buffer has the size of the largest payload. Both ids treat the path alike, and
            // only the event number depends on which download is done.
            char path[IPC_MSG_DATA_MAX];
            IpcMsgCopyText(path, sizeof path, msg);
            AppPostFileEvent(msg.id == IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE
                                 ? APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE
                                 : APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE,
                             path);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_NETWORK_GET_STATUS:
            AppIpcGetStatus(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_BOOKMARK_START: {
            LogRecord(msg, nullptr);
            BOOKMARK_INFO mark{};
            IpcMsgCopy(&mark, sizeof mark, msg);
            APP_LOG(0, "Bookmark channel:%d, index:%d, offset:%d\n", mark.channel, mark.index, mark.offset);
            AppIpcSend(IPC_MSG_TYPE_CAMWRITER, IPC_MSG_ID_CAMWRITER_NETWORK_BOOKMARK_START, sizeof mark, &mark);
            return true;
        }
        case IPC_MSG_ID_MAINCTL_NETWORK_LDWS_LINE_GET:
            AppIpcLdwsGet(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_LDWS_LINE_SET:
            AppIpcLdwsSet(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_ADAS_SETTING_GET:
            AppIpcAdasGet(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_NETWORK_ADAS_SETTING_SET:
            AppIpcAdasSet(msg);
            return true;
        case IPC_MSG_ID_MAINCTL_BITRATE_MODE_ON:
            // Sends the same record as a live view start, but posts no event and leaves the stream
            // record alone.
            AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON);
            return true;
        case IPC_MSG_ID_MAINCTL_BITRATE_MODE_OFF:
            AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_OFF);
            return true;
        case IPC_MSG_ID_MAINCTL_BACKDOOR_ENTER:
        case IPC_MSG_ID_MAINCTL_BACKDOOR_EXIT: {
            LogRecord(msg, nullptr);
            // Held to the end of this case's braces; the log line is written before the lock is
            // taken.
            std::lock_guard<std::mutex> lock(AppInfoLock());
            AppGetInfo()->backDoor = msg.id == IPC_MSG_ID_MAINCTL_BACKDOOR_ENTER ? 1 : 0;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Tries the tables in order, then the ids that are only logged or dropped, then HandleSingle. A
// record 1005 whose first word is 7 is not in kPlain but is found in kParam, so "(7)" is logged
// after its name and event 208 is posted with 7.
void AppIpcHandle(const IPCMessage& msg) {
    const int id = msg.id;
    if (const Pair* p = Find(kPlain, id)) {
        LogRecord(msg, nullptr);
        AppUiMsgSend(p->event);
    } else if (const Pair* p1 = Find(kParam, id)) {
        const int32_t v = Word(msg, 0);
        // The longest text, (-2147483648), takes 13 characters and a NUL, so every value fits.
        char detail[24];
        snprintf(detail, sizeof detail, "(%d)", v);
        LogRecord(msg, detail);
        AppUiMsgSendParam(p1->event, v);
    } else if (const Pair* p2 = Find(kParam2, id)) {
        LogRecord(msg, nullptr);
        AppUiMsgSendParam2(p2->event, Word(msg, 0), Word(msg, 1));
    } else if (const Pair* d = Find(kRecordInfo, id)) {
        LogRecord(msg, nullptr);
        {
            // The copy is complete and the lock released before the event goes out, so a receiver
            // that reads camwriterInfo on this event finds this report or a later one.
            std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
            IpcMsgCopy(&camwriterInfo, sizeof camwriterInfo, msg);
        }
        AppUiMsgSend(d->event);
    } else if (id == IPC_MSG_ID_MAINCTL_ENCODING_UPDATE) {
        LogRecord(msg, nullptr);
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        // The same copy as for the state reports, but no event follows: this id only refreshes
        // camwriterInfo.
        IpcMsgCopy(&camwriterInfo, sizeof camwriterInfo, msg);
    } else if (const Pair* e = Find(kRecDone, id)) {
        char name[IPC_MSG_DATA_MAX];
        IpcMsgCopyText(name, sizeof name, msg);
        // Two more than the name buffer, for the brackets: a name that fills its buffer up to the
        // NUL still fits whole.
        char detail[IPC_MSG_DATA_MAX + 2];
        snprintf(detail, sizeof detail, "(%s)", name);
        LogRecord(msg, detail);
        AppUiMsgSendRecDone(e->event, name);
    } else if (id == IPC_MSG_ID_MAINCTL_END || id == IPC_MSG_ID_MAINCTL_POWER_OFF || In(id, 1145, 1148)) {
        // These ids leave a log line and nothing else. Even the end and power-off records do not
        // stop the loop; only gRun does.
        LogRecord(msg, nullptr);
    } else if (std::find(std::begin(kSilent), std::end(kSilent), id) != std::end(kSilent)) {
        // nothing
    } else if (!HandleSingle(msg)) {
        // Reached by ids that no table, list or case above takes; kSilent exists to keep its ids
        // away from this line.
        APP_LOG(-1, "app ipc msg : Unknown msg - %d\n", id);
    }
}

void AppPromptThread() {
    // The kernel's sched_attr, first version (48 bytes).
    struct {
        // The kernel reads this memory directly, so order and widths of the fields must stay: 4 +
        // 4 + 8 + 4 + 4 bytes and three times 8 make the 48 passed in size.
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
    } attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_NORMAL;
    // Without this flag, threads and processes started by the caller would inherit nice -10.
    attr.flags = SCHED_FLAG_RESET_ON_FORK;
    attr.nice = -10;
    // Pid 0 stands for the calling thread, so each thread that wants the level has to make the
    // call itself. A refusal is only logged.
    if (syscall(SYS_sched_setattr, 0, &attr, 0) != 0) APP_LOG(2, "thread priority kept: %s\n", strerror(errno));
}

void* AppIpcThread(void* arg) {
    (void)arg;
    AppPromptThread();
    APP_LOG(0, "run IPC App Thread\n");
    // One buffer serves all receives, so the record given to AppIpcHandle holds its contents only
    // until the next receive; whatever must last longer has to be copied out.
    IPCMessage record;
    memset(&record, 0, sizeof record);
    // The flag is looked at between records, so a record already received is handled to its end
    // before a stop takes effect.
    while (gRun.load() != 0) {
        if (IPCMessageReceiveBlocked(&record, IPC_MSG_TYPE_MAINCTL) > 0) {
            AppIpcHandle(record);
        } else {
            usleep(kIdleMs * 1000);
        }
    }
    APP_LOG(0, "stop IPC App Thread\n");
    return nullptr;
}

int AppIpcThreadStart() {
    // A second call while the thread exists reports success and creates nothing.
    if (gStarted) return 0;
    // Set before the thread is created; otherwise the new thread could read 0 and end at once.
    gRun.store(1);
    const int err = pthread_create(&gThread, nullptr, AppIpcThread, nullptr);
    if (err != 0) {
        // With the flag taken back and gStarted still false, the start can simply be tried again.
        gRun.store(0);
        return err;
    }
    // Linux takes at most 15 characters here; a longer name would be refused.
    pthread_setname_np(gThread, "IPC App");
    gStarted = true;
    return 0;
}

pthread_t AppIpcThreadId() { return gThread; }

bool AppIpcThreadExists() { return gStarted; }

void AppIpcThreadStop() {
    // Without this test the join could run on a thread that was never created or was already
    // joined.
    if (!gStarted) return;
    // The flag is cleared before the wake. A receiver woken first could find the flag still set
    // and go back to waiting, and the join would wait with it.
    gRun.store(0);
    IPCMessageWake(IPC_MSG_TYPE_MAINCTL);
    pthread_join(gThread, nullptr);
    // Lets a later AppIpcThreadStart create the thread anew.
    gStarted = false;
}

NET_CONFIGURATION AppIpcNetConfiguration() { return gNetConfig; }
