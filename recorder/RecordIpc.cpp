/*
 * Packs outgoing reports into IPC or in-process messages and turns received controller commands
 * into numbered messages for RecordThread. IPCRecordInterfaceThread takes one record at a time and
 * hands it to RecordIpcHandle, which checks its size, decodes it, and then either finds it in
 * kPostRows or handles it in a switch. Data for RecordThread does not travel in the posted number:
 * it is left in a shared staging or pending record under RecordInfoLock, so it must be written
 * before the number is posted. Timer expiries and the stop request go through the same queue, so
 * they are handled on the same thread as the commands.
 */
#include "RecordIpc.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "CalendarTime.h"
#include "RecordDebug.h"
#include "RecordEvent.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "RecordShared.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

// A negative length becomes 0 and one above IPC_MSG_DATA_MAX becomes the maximum, so an oversized
// payload is cut, not refused.
int Clamp(int length) { return std::max(0, std::min(length, IPC_MSG_DATA_MAX)); }

// Common end of most senders. The record starts zeroed, so bytes after the payload are 0, and null
// data sends size 0 whatever length says. The result is that of IPCMessageSend.
int SendRecord(int type, int id, int length, const void* data) {
    IPCMessage m{};
    m.type = type;
    m.id = id;
    m.size = data != nullptr ? Clamp(length) : 0;
    if (m.size > 0) memcpy(m.data, data, static_cast<size_t>(m.size));
    return IPCMessageSend(&m);
}

// Commands whose payload is the whole information record, and the ones that
// need a fixed record of another kind.
bool NeedsInfo(int id) {
    // This list decides two things in RecordIpcHandle: the minimum payload size, and whether the
    // payload is decoded into info at all. Each row of kPostRows with stage set must have its id
    // here, or a zeroed record would be staged.
    switch (id) {
        case IPC_MSG_ID_CAMWRITER_ENCODING_START:
        case IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START:
        case IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START:
        case IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_START:
        case IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART:
        case IPC_MSG_ID_CAMWRITER_ENCODING_PARK_RESTART:
        case IPC_MSG_ID_CAMWRITER_NO_ENCODING_LIVE_START:
        case IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE:
        case IPC_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE:
        case IPC_MSG_ID_CAMWRITER_ENCODING_AUDIO_ENCODER_SET:
        case IPC_MSG_ID_CAMWRITER_ENCODING_OFFREASON_UPDATE:
        case IPC_MSG_ID_CAMWRITER_FILEMAN_FIXED_FILE_PRODUCE:
        case IPC_MSG_ID_CAMWRITER_ADAS_FRONT_REGION:
        case IPC_MSG_ID_CAMWRITER_ADAS_REAR_REGION:
            return true;
        default:
            return false;
    }
}

// The smallest payload a command may carry; 0 means no minimum. Longer payloads pass. The copies
// of msg.data further down rely on this check, for instance the 4 bytes read for a timer id or a
// track change.
int RequiredSize(int id) {
    if (NeedsInfo(id)) return static_cast<int>(sizeof(CAMWRITER_INFO));
    switch (id) {
        case IPC_MSG_ID_CAMWRITER_ENCODING_USERDATA_UPDATE:
            return static_cast<int>(sizeof(USERDATA_INFO));
        case IPC_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE:
            return static_cast<int>(sizeof(FILE_REMOVE_INFO));
        case IPC_MSG_ID_CAMWRITER_ENCODING_STRM_TYPE_CHANGE:
        case IPC_MSG_ID_CAMWRITER_NETWORK_STREAM_INFO:
        case IPC_MSG_ID_CAMWRITER_NETWORK_VOD_START:
            return static_cast<int>(sizeof(STREAM_INFO));
        case IPC_MSG_ID_CAMWRITER_NETWORK_VOD_CHANGEVTRACK:
        case IPC_MSG_ID_CAMWRITER_TIMER:
            return 4;
        case IPC_MSG_ID_CAMWRITER_TEST_REC_CHANGE:
            return static_cast<int>(sizeof(RECORD_TEST_LIST));
        default:
            return 0;
    }
}

// A start with no picture size or no bit rate on a channel it records
// cannot configure the engine: refused before it reaches RecordThread.
bool InfoUsable(const CAMWRITER_INFO& r) {
    // Capture, drive and park sizes must all be positive, even when the command starts only one of
    // these modes, because a record started for driving can later be switched to parking.
    auto channelOk = [&](int ch) {
        const CAMWRITER_RESOLUTION& res = r.resolution;
        return res.captureWidth[ch] > 0 && res.captureHeight[ch] > 0 && res.driveEncWidth[ch] > 0 &&
               res.driveEncHeight[ch] > 0 && res.parkEncWidth[ch] > 0 && res.parkEncHeight[ch] > 0;
    };
    if (!channelOk(0) || r.bitrate.driveFrontBitrate <= 0 || r.bitrate.parkFrontBitrate <= 0) return false;
    // Rear camera i is channel i + 1, since channel 0 is the front. With rearConnect {0, 1, 0}
    // only channels 0 and 2 are checked. The rear bit rates are single values shared by the
    // connected rear cameras, and they may be 0 when none is connected.
    for (int i = 0; i < 3; ++i) {
        if (r.rearConnect[i] != 1) continue;
        if (!channelOk(i + 1) || r.bitrate.driveRearBitrate <= 0 || r.bitrate.parkRearBitrate <= 0) return false;
    }
    return true;
}

// The commands whose record must pass InfoUsable. IPC_MSG_ID_CAMWRITER_NO_ENCODING_LIVE_START also
// stages a record but is left out, so it is accepted without bit rates.
bool StartsRecording(int id) {
    return id == IPC_MSG_ID_CAMWRITER_ENCODING_START || id == IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START ||
           id == IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START || id == IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_START ||
           id == IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART || id == IPC_MSG_ID_CAMWRITER_ENCODING_PARK_RESTART;
}

// Commands that only post, and the ones that stage the record first.
struct PostRow {
    // The id of the command as received.
    int32_t ipc;
    // The number posted to RecordThread in its place.
    int32_t post;
    // Copies the decoded information record to RecordStaging before posting.
    bool stage;
    // Replaces the version text in the staged record with the recorder's own; looked at only when
    // stage is set.
    bool version;
};
// The post numbers are a contract with RecordThread and are not consecutive: 237, 238, 242, 245 to
// 247, 255, 260, 262 and 263 are posted by the code further down, so a new row must not reuse
// them. Row order does not matter as long as each ipc id appears once.
const PostRow kPostRows[] = {
    {IPC_MSG_ID_CAMWRITER_ENCODING_START, 201, true, true},
    {IPC_MSG_ID_CAMWRITER_ENCODING_STOP, 202, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_SLEEP_STOP, 203, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START, 204, true, true},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START, 205, true, true},
    {IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP, 206, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_RESTART, 207, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_START, 208, true, true},
    {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_STOP, 209, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PARK_TO_DRIVE, 210, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_TO_PARK, 211, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PARK_SAVE_START, 212, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART, 213, true, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PARK_RESTART, 214, true, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_CLOCK_UP, 215, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_CLOCK_DOWN, 216, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PARK_TIMELAPSE_LOOP_RECORDING_STOP, 217, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RECORD_TO_READY, 218, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_READY_TO_RECORD, 219, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_MOTION_RECORD_TO_READY, 220, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_MOTION_READY_TO_RECORD, 221, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_TIMELAPSE_RECORD_TO_READY, 222, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_TIMELAPSE_READY_TO_RECORD, 223, false, false},
    {IPC_MSG_ID_CAMWRITER_NO_ENCODING_LIVE_START, 224, true, false},
    {IPC_MSG_ID_CAMWRITER_NO_ENCODING_LIVE_STOP, 225, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON, 226, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_OFF, 227, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_GSENSOR, 228, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_MANUAL, 229, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_MOTION, 230, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_SNAPSHOT, 231, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_GSENSOR, 232, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_MANUAL, 233, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_EVENT_STOP, 235, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PARKEVTAI, 236, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP, 240, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START, 241, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PREVIEW_ON, 243, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_PREVIEW_OFF, 244, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_LDWS_SCALE, 248, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_STOPNGO_SCALE, 249, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_LDWS_START, 250, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_LDWS_STOP, 251, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_STOPNGO_START, 252, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_STOPNGO_STOP, 253, false, false},
    {IPC_MSG_ID_CAMWRITER_ENCODING_ADAS_STOP, 254, false, false},
    {IPC_MSG_ID_CAMWRITER_NETWORK_SESSION_RESET, 261, false, false},
    {IPC_MSG_ID_CAMWRITER_ENTER_SLEEP, 258, false, false},
    {IPC_MSG_ID_CAMWRITER_EXIT_SLEEP, 259, false, false},
};

// Linear search by command id. Null is a normal result: it sends the command on to the switch in
// RecordIpcHandle.
const PostRow* FindPostRow(int id) {
    for (const PostRow& r : kPostRows) {
        if (r.ipc == id) return &r;
    }
    return nullptr;
}

void LogName(const IPCMessage& msg) {
    const char* name = IpcMsgName(msg.id);
    // An id without a name gives null, which must not reach %s.
    RecordLog(1, "ipc msg : %s\n", name != nullptr ? name : "?");
}

void SendAlive() {
    uint32_t alive[4];
    uint32_t* src = RecordGetAliveStatus();
    // Other threads may be changing these words, so each is loaded atomically into a local array
    // before sending. Relaxed order keeps each word whole but does not make the four a snapshot of
    // one moment.
    for (int i = 0; i < 4; ++i) alive[i] = __atomic_load_n(&src[i], __ATOMIC_RELAXED);
    RecordIpcSendData(IPC_MSG_ID_MAINCTL_ENCODING_ALIVE, alive, sizeof alive);
}

std::atomic<int> gTimer6Once{0};

// Runs on the IPCRecord thread with the id that RecordTimerCallback put in the queue, so an expiry
// is handled in turn with the commands, not on the timer's own thread.
void HandleTimer(int id) {
    RecordLog(4, "IPC_MSG_TYPE_CAMWRITER - IPC_MSG_ID_CAMWRITER_TIMER : %d\n", id);
    switch (id) {
        case 0: {
            const bool enabled = RecordEditInfo([](CAMWRITER_INFO& r) { return r.userDataEnable != 0; });
            if (enabled) {
                // An all-zero record goes to the engine on this tick; the values kept in
                // RecordUserData are neither used nor changed.
                RECORD_KXR_PutUserData(USERDATA_INFO{});
            } else {
                RecordLog(4, "User Data received. but it's disable.\n");
            }
            break;
        }
        case 1:
            SendAlive();
            break;
        case 2:
        case 3:
        case 4:
            RecordThreadSend(243 + id);  // 245, 246, 247: the automatic tests
            break;
        case 5:
            RecordLog(0, "Record run. it's not dead\n");
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_RUN_UPDATE);
            break;
        case 6:
            KillTimer(6);
            gTimer6Once.store(1);
            break;
        default:
            RecordLog(-1, "Record ipc TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
            break;
    }
}

}  // namespace

int RecordIpcSendInfo(int id) {
    RecordLog(4, "IPC_MSG_TYPE_MAINCTL : %d\n", id);
    // Sends a copy, so the live record is not held while the message goes out.
    const CAMWRITER_INFO copy = RecordGetInfo();
    return SendRecord(IPC_MSG_TYPE_MAINCTL, id, sizeof copy, &copy);
}

int RecordIpcSendId(int type, int id) { return SendRecord(type, id, 0, nullptr); }

// Goes to the recorder's own queue, so it also wakes an IPCRecord thread blocked in its receive.
// RecordIpcHandle compares the pid with its own before it stops.
int RecordIpcSendStop() {
    const int32_t pid = static_cast<int32_t>(getpid());
    return SendRecord(IPC_MSG_TYPE_CAMWRITER, -1, sizeof pid, &pid);
}

int RecordIpcSendParam(int id, int value) {
    RecordLog(3, "IPC_MSG_TYPE_MAINCTL : command:%d, param:%d\n", id, value);
    const int32_t v = value;
    return SendRecord(IPC_MSG_TYPE_MAINCTL, id, sizeof v, &v);
}

// The payload is 8 bytes, a first and then b.
int RecordIpcSendParam2(int id, int a, int b) {
    const int32_t v[2] = {a, b};
    return SendRecord(IPC_MSG_TYPE_MAINCTL, id, sizeof v, v);
}

int RecordIpcSendData(int id, const void* data, int length) {
    return SendRecord(IPC_MSG_TYPE_MAINCTL, id, length, length > 0 ? data : nullptr);
}

int RecordIpcSend(int type, int id, int length, const void* data) { return SendRecord(type, id, length, data); }

int RecordIpcSendFileName(int id, const char* name) {
    IPCMessage m{};
    m.type = IPC_MSG_TYPE_MAINCTL;
    m.id = id;
    if (name != nullptr) {
        // One byte is held back so that the zeroed record leaves a terminator after the longest
        // name; the log line below depends on it. The size sent does not count the terminator.
        const size_t n = strnlen(name, IPC_MSG_DATA_MAX - 1);
        memcpy(m.data, name, n);
        m.size = static_cast<int32_t>(n);
    }
    RecordLog(-1, "IPC_MSG_TYPE_MAINCTL : RecDone:%d, filename:%s\n", id, reinterpret_cast<const char*>(m.data));
    return IPCMessageSend(&m);
}

// Unlike RecordIpcSend, this keeps the last data byte free so that a zero follows the payload:
// with a maximum of 800, an 800-byte buffer is sent as 799 bytes here but whole by RecordIpcSend.
int RecordIpcSendBuffer(int type, int id, const void* data, int length) {
    IPCMessage m{};
    m.type = type;
    m.id = id;
    if (data != nullptr && length > 0) {
        m.size = std::min(length, IPC_MSG_DATA_MAX - 1);
        memcpy(m.data, data, static_cast<size_t>(m.size));
    }
    return IPCMessageSend(&m);
}

int RecordIpcSendRtcUpdate(const struct tm& tm) {
    RecordLog(0, "IPC_MSG_TYPE_MAINCTL : IPC_MSG_ID_MAINCTL_ENCODING_RTC_UPDATE(%04d/%02d/%02d-%02d:%02d:%02d)\n",
              tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    const CalendarTime ct = CalendarTimeFromTm(tm);
    return SendRecord(IPC_MSG_TYPE_MAINCTL, IPC_MSG_ID_MAINCTL_ENCODING_RTC_UPDATE, sizeof ct, &ct);
}

void RecordIpcClear() {
    IPCMessage m;
    // Reads until the receive returns no further record. Whatever is waiting is lost, stop records
    // and timer expiries included, so this must not run when a pending command still matters.
    while (IPCMessageReceive(&m, IPC_MSG_TYPE_CAMWRITER, 0) > 0) {
        RecordLog(-1, "[IPC MSG Clear] type:%d, id:%d, size:%d\n", m.type, m.id, m.size);
    }
}

int RecordSysSend(int id) {
    RecordLog(3, "RECORD_MSG_TYPE_SYSTEM : %d\n", id);
    SystemMessage m{RECORD_MSG_TYPE_SYSTEM, id, 0, 0, nullptr};
    return SystemMessageSend(&m);
}

int RecordSysSendParam(int id, int value) {
    RecordLog(3, "RECORD_MSG_TYPE_SYSTEM : %d, %d\n", id, value);
    SystemMessage m{RECORD_MSG_TYPE_SYSTEM, id, value, 0, nullptr};
    return SystemMessageSend(&m);
}

// The post that carries commands to RecordThread. It holds only the number, so any data must
// already be in the shared records.
int RecordThreadSend(int id) {
    RecordLog(3, "RECORD_MSG_TYPE_RECORD : %d\n", id);
    SystemMessage m{RECORD_MSG_TYPE_RECORD, id, 0, 0, nullptr};
    return SystemMessageSend(&m);
}

// The path does not fit in the number fields of a SystemMessage, so it travels in a block from
// bbMemAlloc. Once the send succeeds the block belongs to the message and must not be touched
// here; if the send fails it is freed here. Returns 1 when sent and -1 when allocation or sending
// fails.
int RecordFileRemoveCommand(int id, const FILE_REMOVE_INFO& info) {
    void* block = bbMemAlloc(sizeof info);
    if (block == nullptr) return -1;
    memcpy(block, &info, sizeof info);
    // The precision limits how far the log reads into path if it has no terminator.
    RecordLog(3, "RecordFileRemoveCommand : %.128s\n", info.path);
    SystemMessage m{RECORD_MSG_TYPE_RECORD, id, 0, static_cast<int32_t>(sizeof info), block};
    if (SystemMessageSend(&m) < 0) {
        bbMemFree(block);
        return -1;
    }
    return 1;
}

// Does no work itself: it queues the id as 4 bytes, the size RequiredSize demands for a timer
// record.
void RecordTimerCallback(int id) {
    const int32_t v = id;
    SendRecord(IPC_MSG_TYPE_CAMWRITER, IPC_MSG_ID_CAMWRITER_TIMER, sizeof v, &v);
}

bool RecordIpcHandle(const IPCMessage& msg) {
    if (msg.id == -1) {
        // The stop record carries its sender's pid: one left in the queue by
        // a recorder that ended before reading it must not stop the next one.
        int32_t pid = 0;
        // Any other size leaves pid at 0, which cannot equal this process's pid, so a malformed
        // stop record is dropped like a foreign one.
        if (msg.size == static_cast<int>(sizeof pid)) memcpy(&pid, msg.data, sizeof pid);
        if (pid != static_cast<int32_t>(getpid())) {
            RecordLog(-1, "Record ipc msg : stop record of process %d dropped\n", static_cast<int>(pid));
            return true;
        }
        // RecordThread is told to end as well. Clearing the run flag and returning false both end
        // the receive loop.
        RecordThreadSend(-1);
        RecordIpcRun().store(0);
        RecordLog(0, "stop IPC Record Thread\n");
        return false;
    }
    // Must come before any use of msg.size: the later checks and copies assume it lies between 0
    // and IPC_MSG_DATA_MAX.
    if (msg.size < 0 || msg.size > IPC_MSG_DATA_MAX) {
        RecordLog(-1, "Record ipc msg : %d refused: size %d\n", msg.id, msg.size);
        return true;
    }
    const int need = RequiredSize(msg.id);
    if (msg.size < need) {
        RecordLog(-1, "Record ipc msg : %d refused: %d bytes, the record is %d\n", msg.id, msg.size, need);
        return true;
    }
    // Stays zeroed for commands outside NeedsInfo, so only the cases listed there may read it.
    CAMWRITER_INFO info{};
    if (NeedsInfo(msg.id)) {
        IpcMsgCopy(&info, sizeof info, msg);
        if (StartsRecording(msg.id) && !InfoUsable(info)) {
            RecordLog(-1, "Record ipc msg : %d refused: no picture size or bit rate for a channel\n", msg.id);
            return true;
        }
    }
    // The table is consulted before the switch, so a case for an id that also has a row would not
    // be reached.
    if (const PostRow* row = FindPostRow(msg.id)) {
        LogName(msg);
        if (row->stage) {
            // The lock covers only the copy and is released before the post, so RecordThread finds
            // the full record when the number arrives.
            std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
            RecordStaging() = info;
            // Must follow the copy above, which would otherwise overwrite it with the sender's
            // version text.
            if (row->version) RecordVersionText(RecordStaging().version);
        }
        RecordThreadSend(row->post);
        return true;
    }
    switch (msg.id) {
        case IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE:
        case IPC_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE: {
            const bool type = msg.id == IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE;
            {
                std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
                // Only the pip part of the received record is taken; the rest is ignored.
                // RecordThread picks it up on 237 (type) or 238 (position).
                RecordPendingPip() = info.pip;
            }
            RecordLog(1, type ? "ipc msg : IPC_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE(pipType:%d,pipPosition:%d)\n"
                              : "ipc msg : IPC_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE(pipType:%d,pipPosition:%d)\n",
                      info.pip.pipType, info.pip.pipPosition);
            RecordThreadSend(type ? 237 : 238);
            break;
        }
        case IPC_MSG_ID_CAMWRITER_ENCODING_AUDIO_ENCODER_SET: {
            {
                std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
                // Volume goes in the low byte and mute in the next one, the layout
                // RECORD_KXR_SetAudioEncoder takes: volume 7 with mute 1 gives 7 + 256 = 263.
                RecordPendingVolume() = static_cast<uint16_t>(info.micVolume | (info.micMute << 8));
            }
            RecordLog(1, "ipc msg : IPC_MSG_ID_CAMWRITER_ENCODING_AUDIO_ENCODER_SET(volume:%d,mute:%d)\n",
                      info.micVolume, info.micMute);
            RecordThreadSend(242);
            break;
        }
        case IPC_MSG_ID_CAMWRITER_ENCODING_USERDATA_UPDATE: {
            USERDATA_INFO ud{};
            IpcMsgCopy(&ud, sizeof ud, msg);
            bool enabled;
            {
                std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
                // The enable flag is read and the data stored under one lock, so both belong to
                // the same state. The engine call comes after the lock is released and uses the
                // local copy.
                enabled = RecordLive().userDataEnable != 0;
                if (enabled) RecordUserData() = ud;
            }
            if (enabled) {
                RECORD_KXR_PutUserData(ud);
            } else {
                RecordLog(4, "User Data received. but it's disable.\n");
            }
            break;
        }
        case IPC_MSG_ID_CAMWRITER_ENCODING_OFFREASON_UPDATE: {
            {
                std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
                // Written to both records so that the live and the staged one agree on the reason.
                // Nothing is posted: the change is complete here.
                RecordLive().offReason = info.offReason;
                RecordStaging().offReason = info.offReason;
            }
            RecordLog(1, "ipc msg : IPC_MSG_ID_CAMWRITER_ENCODING_OFFREASON_UPDATE(reason:%d)\n", info.offReason);
            break;
        }
        case IPC_MSG_ID_CAMWRITER_ENCODING_ISP_UPDATED:
            LogName(msg);
            RecordReadIspVersion(0);
            break;
        case IPC_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE: {
            FILE_REMOVE_INFO fr{};
            IpcMsgCopy(&fr, sizeof fr, msg);
            // The path comes from another process and may fill its field without a terminator,
            // which the %s below needs.
            fr.path[sizeof fr.path - 1] = '\0';
            RecordLog(1, "Record ipc msg : IPC_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE:%s\n", fr.path);
            RecordFileRemoveCommand(255, fr);
            break;
        }
        case IPC_MSG_ID_CAMWRITER_ENCODING_STRM_TYPE_CHANGE:
        case IPC_MSG_ID_CAMWRITER_NETWORK_STREAM_INFO:
        case IPC_MSG_ID_CAMWRITER_NETWORK_VOD_START: {
            STREAM_INFO s;
            {
                std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
                IpcMsgCopy(&RecordStreamInfo(), sizeof(STREAM_INFO), msg);
                // A local copy is taken under the lock, so logging and forwarding do not read the
                // shared record while another thread changes it. The terminators are put into this
                // copy for the log and the streamer.
                s = RecordStreamInfo();
            }
            s.ipaddress[sizeof s.ipaddress - 1] = s.mount[sizeof s.mount - 1] = '\0';
            // The three commands store the same record and differ only in what follows: a type
            // change posts 260, stream information is just logged, and a VOD start is forwarded to
            // the streaming thread as 8002.
            if (msg.id == IPC_MSG_ID_CAMWRITER_ENCODING_STRM_TYPE_CHANGE) {
                LogName(msg);
                RecordThreadSend(260);
            } else if (msg.id == IPC_MSG_ID_CAMWRITER_NETWORK_STREAM_INFO) {
                // The pass phrase travels in the record but never into a log.
                RecordLog(1, "ip:%s, port:%d, mount:%s, video:%d\n", s.ipaddress, s.port, s.mount, s.video);
            } else {
                LogName(msg);
                RecordIpcSend(IPC_MSG_TYPE_STREAMER, 8002, sizeof s, &s);
            }
            break;
        }
        case IPC_MSG_ID_CAMWRITER_NETWORK_VOD_CHANGEVTRACK:
            LogName(msg);
            // RequiredSize has made sure that at least 4 bytes arrived; just these are forwarded.
            RecordIpcSend(IPC_MSG_TYPE_STREAMER, 8004, 4, msg.data);
            break;
        case IPC_MSG_ID_CAMWRITER_NETWORK_BOOKMARK_START:
            LogName(msg);
            break;
        case IPC_MSG_ID_CAMWRITER_FILEMAN_FIXED_FILE_PRODUCE: {
            LogName(msg);
            // The order matters: the live record is replaced first because RecordIpcSendInfo
            // reports it at the end, and the file managers are closed before the card set-up opens
            // them again.
            RecordEditInfo([&](CAMWRITER_INFO& r) { r = info; });
            RECORD_KXR_FileMan_DeInit();
            int count = 0;
            RECORD_KXR_SD_Init(1, info.rtcTm, &count);
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_FILEMAN_FIXED_FILE_PRODUCE_DONE);
            break;
        }
        case IPC_MSG_ID_CAMWRITER_TIMER: {
            int32_t id = 0;
            // Copied bytewise because the payload is raw data; the size check has already ensured
            // 4 bytes.
            memcpy(&id, msg.data, sizeof id);
            HandleTimer(id);
            break;
        }
        case IPC_MSG_ID_CAMWRITER_TEST_REC_CHANGE: {
            RECORD_TEST_LIST list{};
            IpcMsgCopy(&list, sizeof list, msg);
            RecordTestListSet(list);
            RecordLog(1, "ipc msg : IPC_MSG_ID_CAMWRITER_TEST_REC_CHANGE(count:%d)\n", list.count);
            break;
        }
        case IPC_MSG_ID_CAMWRITER_TEST_AUDIO_DUMP:
            // The limit matches name[33]: 32 characters and a terminator. This command has no
            // minimum size, so an empty payload gets through and ends the dump.
            if (msg.size > 32) {
                RecordLog(-1, "IPC_MSG_ID_CAMWRITER_TEST_AUDIO_DUMP: %d is wrong???\n", msg.size);
            } else {
                LogName(msg);
                // A name starts the dump, none ends it.
                char name[33] = "";
                IpcMsgCopyText(name, sizeof name, msg);
                RECORD_KXR_AudioDump(name[0] != '\0' ? name : nullptr, RecordDumpAudioCallback);
            }
            break;
        case IPC_MSG_ID_CAMWRITER_ADAS_FRONT_REGION:
        case IPC_MSG_ID_CAMWRITER_ADAS_REAR_REGION:
            LogName(msg);
            // Replaces the whole live record, not just the region, and does so before the post so
            // that RecordThread sees the new region on 262 or 263.
            RecordEditInfo([&](CAMWRITER_INFO& r) { r = info; });
            RecordThreadSend(msg.id == IPC_MSG_ID_CAMWRITER_ADAS_FRONT_REGION ? 262 : 263);
            break;
        default:
            RecordLog(-1, "Record ipc msg : Unknown msg : %ld\n", static_cast<long>(msg.id));
            break;
    }
    // Refused and unknown commands also end in true: only a stop record meant for this process
    // ends the thread.
    return true;
}

void* IPCRecordInterfaceThread(void* arg) {
    (void)arg;
    RecordLog(0, "run IPC Record Thread\n");
    while (RecordIpcRun().load() != 0) {
        IPCMessage m;
        // A failed or empty receive waits 10 ms before trying again, so a lasting error does not
        // spin the processor, and the run flag is checked on each round.
        if (IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_CAMWRITER) <= 0) {
            usleep(10 * 1000);
            continue;
        }
        if (!RecordIpcHandle(m)) break;
    }
    return nullptr;
}
