/*
 * Carries out the recorder's event messages: it checks them against the live record, calls the
 * engine and reports the outcome to main control. An event has two halves. RecordEventStart claims
 * eventStatus, starts the engine and reports the start; RecordFileClose, called when a clip is
 * closed, checks that the clip fits that status, clears it and reports the end. Snapshots use
 * snapshotStatus in the same way. Changes to the live record go through RecordEditInfo, so that a
 * check and the change that rests on it are one step, while RecordGetInfo gives a copy that may be
 * out of date a moment later.
 */
#include "RecordEvent.h"

#include <strings.h>

#include <cstring>
#include <ctime>

#include "BoardClock.h"
#include "FileRemoveInfo.h"
#include "IpcMessage.h"
#include "RecordIpc.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "RecordShared.h"
#include "RecordThread.h"
#include "timer.h"

namespace {

// recordMode 1 is parking, 0 driving. In this state the engine's event has to be stopped before a
// g-sensor or manual event starts, though eventStatus may show none running.
bool ParkTimelapse(const CAMWRITER_INFO& r) { return r.recordMode == 1 && r.timelapse.timelapsePark != 0; }

void SetEventStatus(int status) {
    RecordEditInfo([&](CAMWRITER_INFO& r) { r.eventStatus = status; });
}

// A priority event: the running event of another kind is stopped first.
void PriorityEvent(int type) {
    const bool gsensor = type == 1;
    const CAMWRITER_INFO r = RecordGetInfo();
    RecordLog(1, gsensor ? "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_GSENSOR(%d)\n"
                         : "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_MANUAL(%d)\n",
              r.eventStatus);
    if (r.eventStatus == type) {
        RecordLog(1, gsensor ? "Gsensor Event Skip. Event status is Gsensor.\n"
                             : "Manual Event Skip. Event status is Manual.\n");
        return;
    }
    if (ParkTimelapse(r)) RECORD_KXR_EventStop();
    // Reads and clears the status in one step and decides by the value taken out, since the copy
    // above may be old by now. Once the status is cleared or taken by the new event, a late close
    // of the stopped clip no longer fits it, and RecordFileClose reports nothing for it.
    const int was = RecordEditInfo([](CAMWRITER_INFO& live) {
        const int old = live.eventStatus;
        live.eventStatus = 0;
        return old;
    });
    if (was == 2) {
        RecordLog(1, "Stop - Motion Event is not finished. Motion Event is Stopped.\n");
        RECORD_KXR_EventStop();
    } else if (was == 1 && !gsensor) {
        RecordLog(1, "Stop - Gsensor Event is not finished. Gsensor Event is Stopped.\n");
        RECORD_KXR_EventStop();
    } else if (was == 3 && gsensor) {
        RecordLog(1, "Stop - Manual Event is not finished. Manual Event is Stopped.\n");
        RECORD_KXR_EventStop();
    }
    // The priority flag passes over the busy check, so an event that began in the meantime cannot
    // refuse this one.
    RecordEventStart(type, true);
}

void TimelapseNextFile() {
    const CAMWRITER_INFO r = RecordGetInfo();
    if (r.recordStatus != 1) {
        RecordLog(1, "Timelapse Next File Error. Recording status is not record.(status:%d)\n", r.recordStatus);
    } else if (r.recordMode != 1) {
        RecordLog(1, "Timelapse Next File Error. Recording status is not park. (mode:%d)\n", r.recordMode);
    } else if (r.timelapse.timelapsePark == 0) {
        RecordLog(1, "Timelapse Next File Error. Recording mote is not timelapse. (timelapsePark:%d)\n",
                  r.timelapse.timelapsePark);
    } else {
        RecordLog(1, "Timelapse Next File\n");
        // Goes to the engine directly, because RecordEventStart refuses motion during a park
        // timelapse. eventStatus is left alone, and RecordFileClose accepts a timelapse clip
        // without looking at it.
        RECORD_KXR_EventStart(2);
    }
}

// Any status other than 0 will do here, while events and snapshots insist on exactly 1.
void SetDisplay() {
    const int status = RecordGetInfo().recordStatus;
    if (status != 0) {
        RecordLog(3, "SetDisplay\n");
        RECORD_KXR_SetDisplay(1);
    } else {
        RecordLog(-1, "SetDisplay Error. Recording status is not record.(status:%d)\n", status);
    }
}

// Serves both messages: flag 1 stops the live display, 0 starts it again.
void LiveDisplayStop(int flag) {
    const int status = RecordGetInfo().recordStatus;
    if (status != 0) {
        RECORD_KXR_DisplayOnOff(flag);
    } else {
        RecordLog(1, "LiveDisplayStop Error. Recording status is not record.(status:%d)\n", status);
    }
}

void SetAdasScale(int id) {
    const CAMWRITER_INFO r = RecordGetInfo();
    if (r.recordStatus > 0 && r.recordMode == 0) {
        RecordLog(4, id == RECORD_MSG_ID_CAMWRITER_ENCODING_LDWS_SCALE ? "RecordSetAdasScale : LDWS\n"
                                                                       : "RecordSetAdasScale : Stop&Go\n");
    } else {
        RecordLog(1, "RecordSetAdasScale : To change ADAS scaler size is possible in DRIVE mode.\n");
    }
}

// Translates the message id into the engine's own number through the table, for example LDWS_STOP
// to 2, and passes it on while recording in drive mode. An id without a row is logged and goes no
// further.
void SetAdasStartStop(int id) {
    const CAMWRITER_INFO r = RecordGetInfo();
    if (r.recordStatus <= 0 || r.recordMode != 0) {
        RecordLog(1, "RecordSetAdasStartStop : To change ADAS start/stop is possible in DRIVE mode. type:%d\n", id);
        return;
    }
    static const struct {
        int id, type;
        const char* text;
    } kRows[] = {{RECORD_MSG_ID_CAMWRITER_ENCODING_LDWS_START, 1, "RecordSetAdasStartStop : LDWS start\n"},
                 {RECORD_MSG_ID_CAMWRITER_ENCODING_LDWS_STOP, 2, "RecordSetAdasStartStop : LDWS stop\n"},
                 {RECORD_MSG_ID_CAMWRITER_ENCODING_STOPNGO_START, 3, "RecordSetAdasStartStop : Stop&Go start\n"},
                 {RECORD_MSG_ID_CAMWRITER_ENCODING_STOPNGO_STOP, 4, "RecordSetAdasStartStop : Stop&Go stop\n"},
                 {RECORD_MSG_ID_CAMWRITER_ENCODING_ADAS_STOP, 0, "RecordSetAdasStartStop : adas stop\n"}};
    for (const auto& row : kRows) {
        if (row.id != id) continue;
        RecordLog(4, "%s", row.text);
        RECORD_KXR_SetAdasStartStop(row.type);
        return;
    }
    RecordLog(1, "RecordSetAdasStartStop : type error:%d\n", id);
}

// The automatic test steps (timers 2 to 4).
int gAutoEventStep = 0;

void AutoStartStop() {
    const CAMWRITER_INFO r = RecordGetInfo();
    {
        // Copies the whole live record before changing the mode, so the staged one differs from it
        // in nothing but drive mode. The lock keeps the copy and the change together and is
        // released before the message is sent.
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        RecordStaging() = RecordLive();
        RecordStaging().recordMode = 0;
    }
    RecordLog(1, "+++++++++++++++\n");
    RecordLog(1, "Auto Start/Stop\n");
    RecordLog(1, "+++++++++++++++\n");
    // Asks for the opposite of the current state, so repeated calls alternate between start and
    // stop.
    RecordThreadSend(r.recordStatus == 0 ? RECORD_MSG_ID_CAMWRITER_ENCODING_START : RECORD_MSG_ID_CAMWRITER_ENCODING_STOP);
}

// Runs one step per call. The result of the start is not looked at, so a refused event, such as
// motion while driving, does not hold up the round.
void AutoEvent() {
    RecordLog(1, "++++++++++++++\n");
    RecordLog(1, "Auto Event(%d)\n", gAutoEventStep);
    RecordLog(1, "++++++++++++++\n");
    switch (gAutoEventStep) {
        case 1:
            RecordEventStart(2, false);
            gAutoEventStep = 2;
            break;
        case 2:
            RecordEventStart(3, false);
            gAutoEventStep = 3;
            break;
        case 3:
            RecordSnapshot();
            gAutoEventStep = 4;
            break;
        default:
            RecordEventStart(1, false);
            gAutoEventStep = 1;
            break;
    }
}

void AutoDrivePark() {
    RecordLog(1, "+++++++++++++++\n");
    RecordLog(1, "Auto Drive/Park\n");
    RecordLog(1, "+++++++++++++++\n");
    RecordThreadSend(RecordGetInfo().recordMode == 0 ? RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_TO_PARK
                                                     : RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_TO_DRIVE);
}

}  // namespace

// Handles one message by its id. r shows the record as the message came in; the functions called
// from here take their own copy, because an earlier call in the same case may have changed it.
void RecordEventMessage(const SystemMessage& msg) {
    const CAMWRITER_INFO r = RecordGetInfo();
    switch (msg.id) {
        case RECORD_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_OFF:
            RECORD_KXR_SetBitrateMode(msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON ? 1 : 0);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_GSENSOR:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_MANUAL:
            // Makes room for the event during a park timelapse. In other modes nothing is stopped,
            // and RecordEventStart refuses if an event is running.
            if (ParkTimelapse(r)) RECORD_KXR_EventStop();
            RecordEventStart(msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_GSENSOR ? 1 : 3, false);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_MOTION:
            RecordEventStart(2, false);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_SNAPSHOT:
            RecordSnapshot();
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_GSENSOR:
            PriorityEvent(1);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_MANUAL:
            PriorityEvent(3);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_TIMELAPSE_NEXT_FILE:
            TimelapseNextFile();
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_EVENT_STOP:
            if (r.eventStatus != 0) {
                RECORD_KXR_EventStop();
                // Clears the status at once instead of waiting for the clip. A close that arrives
                // after this finds 0 and sends no stopped report.
                SetEventStatus(0);
            }
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PARKEVTAI:
            // Passed on in parking mode; while driving the message has no effect.
            if (r.recordMode == 1) RECORD_KXR_ParkEventAi();
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE: {
            // Type and position changes both take over the whole pending setting and differ in the
            // log text alone. The setting stays in the live record even if SetDisplay then refuses
            // because nothing is recording.
            const CAMWRITER_PIP pip = RecordEditInfo([](CAMWRITER_INFO& live) {
                live.pip = RecordPendingPip();
                return live.pip;
            });
            RecordLog(1, msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE
                             ? "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_PIP_TYPE_CHANGE(pipType:%d,pipPosition:%d)\n"
                             : "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE(pipType:%d,pipPosition:%d)\n",
                      pip.pipType, pip.pipPosition);
            SetDisplay();
            break;
        }
        case RECORD_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START:
            LiveDisplayStop(msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP ? 1 : 0);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_AUDIO_ENCODER_SET: {
            // One word carries both settings, the volume in the low byte and the mute flag in the
            // high one: 0x0105 is volume 5 with mute 1. The record gets the parts, the engine the
            // whole word.
            const uint16_t word = RecordEditInfo([](CAMWRITER_INFO& live) {
                const uint16_t w = RecordPendingVolume();
                live.micVolume = static_cast<uint8_t>(w & 0xFF);
                live.micMute = static_cast<uint8_t>(w >> 8);
                return w;
            });
            RecordLog(1, "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_AUDIO_ENCODER_SET(volume:%d,mute:%d)\n",
                      word & 0xFF, word >> 8);
            RecordLog(1, "SetAudioEncoder. volume:%d, mute:%d\n", word & 0xFF, word >> 8);
            RECORD_KXR_SetAudioEncoder(word);
            break;
        }
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PREVIEW_ON:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PREVIEW_OFF:
            RecordLog(1, "record msg : %s\n", RecordMsgName(msg.id));
            break;
        case RECORD_MSG_ID_CAMWRITER_AUTO_START_STOP:
            AutoStartStop();
            break;
        case RECORD_MSG_ID_CAMWRITER_AUTO_EVENT:
            AutoEvent();
            break;
        case RECORD_MSG_ID_CAMWRITER_AUTO_DRIVE_PARK:
            AutoDrivePark();
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_LDWS_SCALE:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_STOPNGO_SCALE:
            SetAdasScale(msg.id);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_LDWS_START:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_LDWS_STOP:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_STOPNGO_START:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_STOPNGO_STOP:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_ADAS_STOP:
            SetAdasStartStop(msg.id);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE: {
            // param2 is the payload's size; a missing or short payload is dropped before anything
            // is read from it.
            if (msg.data == nullptr || msg.param2 < static_cast<int>(sizeof(FILE_REMOVE_INFO))) break;
            FILE_REMOVE_INFO info;
            memcpy(&info, msg.data, sizeof info);
            // The path comes from the sender and may fill its array, so the last byte is forced to
            // end it before it is printed or used.
            info.path[sizeof info.path - 1] = '\0';
            RecordLog(1, "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE:%s\n", info.path);
            RECORD_KXR_RecRemove(info);
            break;
        }
        case RECORD_MSG_ID_CAMWRITER_WIFI_LIVE_CHANGE: {
            int video;
            {
                // Held for the read alone, so that the engine call below runs without the record's
                // lock.
                std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
                video = RecordStreamInfo().video;
            }
            RecordLog(1, "record msg : RECORD_MSG_ID_CAMWRITER_WIFI_LIVE_CHANGE ch(%d)\n", video);
            RECORD_KXR_StreamingChangeChannel(video);
            break;
        }
        default:
            RecordLog(-1, "Ui msg : Unknown msg : %ld\n", static_cast<long>(msg.id));
            break;
    }
}

// Starts an event of type 1 (g-sensor), 2 (motion) or 3 (manual) and returns 1, or 0 if it is
// refused or the engine fails. The order is fixed: check the recording state, claim the status,
// start the engine, report. Refusals on the way send nothing to main control; an engine failure
// does.
int RecordEventStart(int type, bool highPriority) {
    const CAMWRITER_INFO r = RecordGetInfo();
    if (r.recordStatus != 1) {
        RecordLog(1, "Event %d Start Error. Recording status is not record.(status:%d)\n", type, r.recordStatus);
        return 0;
    }
    // The texts and reports that differ per kind, so that the sequence below is written once. busy
    // is a format that takes the current status; the other two are printed as plain text.
    struct Kind {
        const char *busy, *start, *fail;
        int started, stopped;
    };
    Kind k;
    switch (type) {
        case 1:
            k = {"Event Gsensor Start Error.(status:%d)\n", "Event Start - Gsensor\n", "Event End - (GSENSOR) Fail\n",
                 IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STARTED, IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STOPPED};
            break;
        case 2:
            // Motion is an event of normal parking: it is refused while driving and, below, during
            // a park timelapse.
            if (r.recordMode != 1) {
                RecordLog(1, "Event Motion Start Error. Recording status is not park. (mode:%d)\n", r.recordMode);
                return 0;
            }
            if (r.timelapse.timelapsePark != 0) {
                RecordLog(1, "Event Motion Start Error. Timelapse don't support motion(%d).\n",
                          r.timelapse.timelapsePark);
                return 0;
            }
            k = {"Event Motion Start Error.(status:%d)\n", "Event Start - Motion\n", "Event End - (MOTION) Fail\n",
                 IPC_MSG_ID_MAINCTL_ENCODING_MOTION_STARTED, IPC_MSG_ID_MAINCTL_ENCODING_MOTION_STOPPED};
            break;
        case 3:
            k = {"Event Manual Start Error.(status:%d)\n", "Event Start - Manual\n", "Event End - (MANUAL) Fail\n",
                 IPC_MSG_ID_MAINCTL_ENCODING_MANUAL_STARTED, IPC_MSG_ID_MAINCTL_ENCODING_MANUAL_STOPPED};
            break;
        default:
            RecordLog(1, "Event Start Error - %d\n", type);
            return 0;
    }
    // The busy check and the new status in one step, before the engine is
    // told: the event's clip can only close after it.
    const bool busy = RecordEditInfo([&](CAMWRITER_INFO& live) {
        // With status 1, a plain request of type 3 stops here and the status stays 1; with
        // priority it is overwritten with 3.
        if (!highPriority && live.eventStatus != 0) return true;
        live.eventStatus = type;
        return false;
    });
    if (busy) {
        RecordLog(1, k.busy, RecordGetInfo().eventStatus);
        return 0;
    }
    RecordLog(1, "%s", k.start);
    if (RECORD_KXR_EventStart(type) != 0) {
        // Gives the claim back, or each later plain event would be refused as busy.
        SetEventStatus(0);
        RecordLog(-1, "%s", k.fail);
        // No clip exists, so the stopped report goes out with a null name. The started report has
        // not been sent at this point.
        RecordIpcSendFileName(k.stopped, nullptr);
        return 0;
    }
    RecordIpcSendInfo(k.started);
    // Marks the end of the start sequence. The event itself runs on until its clip is closed or it
    // is stopped.
    RecordLog(1, "Event End\n");
    return 1;
}

// Takes a picture while recording and returns 1, or 0 when not recording. It may run beside an
// event, as it leaves eventStatus alone.
int RecordSnapshot() {
    const CAMWRITER_INFO r = RecordGetInfo();
    if (r.recordStatus != 1) {
        RecordLog(1, "Snapshot Start Error. Recording status is not record.(status:%d)\n", r.recordStatus);
        return 0;
    }
    RecordLog(1, "Snapshot - Start\n");
    // Set before the capture, because RecordFileClose accepts the picture's close only while this
    // is 4 and then puts it back to 0.
    RecordEditInfo([](CAMWRITER_INFO& live) { live.snapshotStatus = 4; });
    RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_SNAPSHOT_STARTED);
    // The picture is of the event that runs; with none it is a snapshot of
    // its own (kind 4, a manual picture), which the capture knows as well,
    // so a snapshot is taken whenever recording.
    const int type = r.eventStatus != 0 ? r.eventStatus : 4;
    if (RECORD_KXR_Jpeg_Capture(type) != 0) {
        // No picture will be closed after a failed capture, so the status is reset here.
        RecordEditInfo([](CAMWRITER_INFO& live) { live.snapshotStatus = 0; });
        RecordLog(-1, "Snapshot - RECORD_KXR_Jpeg_Capture(%d) Error\n", type);
    }
    RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_SNAPSHOT_STOPPED);
    RecordLog(1, "Snapshot - End\n");
    return 1;
}

// Ends what the closed file belonged to. kind is numbered differently from the event types: 2 and
// 32 are g-sensor clips (status 1), 4 motion (2) or timelapse, 8 manual (3), 1 the continuous
// recording and 16 a snapshot. A manual clip closed at status 3 sets it to 0 and sends
// MANUAL_STOPPED with the name, then UPDATE; at status 1 it changes and sends nothing.
int RecordFileClose(int kind, int channel, const char* name) {
    // A snapshot is also reported under its clip's kind: a picture is no
    // end of that clip's event (its clip's own close ends it), so it clears
    // and reports nothing here.
    const size_t len = name != nullptr ? strlen(name) : 0;
    // The extension is compared without regard to case, and the length check makes sure there are
    // four characters to step back over. Kind 16 is left out on purpose, since its pictures do end
    // a snapshot.
    if ((kind == 4 || kind == 8) && len > 4 && strcasecmp(name + len - 4, ".jpg") == 0) {
        RecordLog(1, "Jpeg File Close(%d, channel:%d): %s\n", kind, channel, name);
        return 1;
    }
    // What the edit below decided: the report to send, and whether to send one at all.
    struct Row {
        int report;
        bool sent;
    };
    // The status is compared and cleared within one edit, so an event started at the same moment
    // cannot lose its status to an older clip. The sending waits until the edit is over.
    Row row = RecordEditInfo([&](CAMWRITER_INFO& r) -> Row {
        switch (kind) {
            case 0:
                RecordLog(1, "Invalid File Close(%d)\n", kind);
                return {0, false};
            case 1:
                RecordLog(3, "Infinite File Close(%d)\n", kind);
                return {IPC_MSG_ID_MAINCTL_ENCODING_INF_REC_DONE, true};
            case 2:
            case 32: {
                RecordLog(1, kind == 2 ? "GSensor Event File Close(%d, status:%d)\n"
                                       : "Park GSensor Event File Close(%d, status:%d)\n",
                          kind, r.eventStatus);
                // A clip that does not match the running event, for example one cut off by a
                // priority event, must not clear the newer event's status.
                if (r.eventStatus != 1) {
                    RecordLog(-1, kind == 2 ? ">>>>> GSensor Event is finished. but event status is not gsensor. "
                                              "What?(status:%d) <<<<<\n"
                                            : ">>>>> Park GSensor Event is finished. but event status is not "
                                              "gsensor. What?(status:%d) <<<<<\n",
                              r.eventStatus);
                    return {0, false};
                }
                r.eventStatus = 0;
                return {IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STOPPED, true};
            }
            case 4:
                // Timelapse clips share kind 4 with motion but run without an event status, so
                // they are reported unchecked and the status is not touched.
                if (r.timelapse.timelapsePark) {
                    RecordLog(1, "TimeLapse File Close(%d)\n", kind);
                    return {IPC_MSG_ID_MAINCTL_ENCODING_PARK_TIMELAPSE_STOPPED, true};
                }
                RecordLog(1, "Motion Event File Close(%d, status:%d)\n", kind, r.eventStatus);
                if (r.eventStatus != 2) {
                    RecordLog(-1,
                              ">>>>> Motion Event is finished. but event status is not motion. What?(status:%d) "
                              "<<<<<\n",
                              r.eventStatus);
                    return {0, false};
                }
                r.eventStatus = 0;
                return {IPC_MSG_ID_MAINCTL_ENCODING_MOTION_STOPPED, true};
            case 8:
                RecordLog(1, "User Event File Close(%d, status:%d)\n", kind, r.eventStatus);
                if (r.eventStatus != 3) {
                    RecordLog(-1,
                              ">>>>> User Event is finished. but event status is not user. What?(status:%d) <<<<<\n",
                              r.eventStatus);
                    return {0, false};
                }
                r.eventStatus = 0;
                return {IPC_MSG_ID_MAINCTL_ENCODING_MANUAL_STOPPED, true};
            case 16:
                RecordLog(1, "User Jpeg File Close(%d, channel:%d, status:%d, snap:%d)\n", kind, channel,
                          r.eventStatus, r.snapshotStatus);
                // A snapshot may close a picture per camera; the one of channel 1 ends it, the
                // others are merely logged.
                if (channel != 1) {
                    RecordLog(-1, ">>>>> Rear Cam[%d] User Jpeg is finished\n", channel);
                    return {0, false};
                }
                if (r.snapshotStatus != 4) {
                    RecordLog(-1,
                              ">>>>> User Jpeg is finished. but jpeg status is not jpeg. What?(status:%d). Check "
                              "2Ch. <<<<<\n",
                              r.snapshotStatus);
                    return {0, false};
                }
                r.snapshotStatus = 0;
                return {IPC_MSG_ID_MAINCTL_ENCODING_SNAPSHOT_STOPPED, true};
            default:
                return {0, false};
        }
    });
    if (row.sent) {
        // The report with the file name goes first, then the general update.
        RecordIpcSendFileName(row.report, name);
        RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_UPDATE);
    }
    return 1;
}

// Asks main control for a motion event instead of starting one, and does so only when parking,
// recording and free of events. Returns 1 in each case, so the caller cannot tell a request from a
// skip.
int RecordMotionDetected(int channel, int state) {
    if (state == 0) return 1;
    const int64_t now = static_cast<int64_t>(BoardWallTime());
    const CAMWRITER_INFO r = RecordGetInfo();
    if (r.recordStatus != 1 || r.recordMode != 1 || r.eventStatus != 0) {
        RecordLog(4, "Some event is not finished. Motion Event Skip - channel:%d, stat:%d\n", channel, state);
        return 1;
    }
    const int64_t last = RecordLastMotionTime();
    // At most one request per value of the clock. With the last at 100, a detection at 101 sends a
    // request and one more at 101 is skipped.
    if (last < now) {
        RecordLog(-1, "\033[1;33mMotion Detected - channel:%d, stat:%d(gen:%ld, curr:%ld)\033[0m\n", channel, state,
                  static_cast<long>(last), static_cast<long>(now));
        RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_MOTION_REQUEST);
        RecordSetLastMotionTime(now);
    } else if (now < last) {
        // The clock was set back, say from 100 to 90. Without taking over the new time, detections
        // would go unheard until the clock had passed 100 again.
        RecordSetLastMotionTime(now);
        RecordLog(-1, "Motion detect interval time is reversed. reset detect time.\n");
    } else {
        RecordLog(4, "Motion Detected. Skip.(gen:%ld, curr:%ld)\n", static_cast<long>(last), static_cast<long>(now));
    }
    return 1;
}

// The engine's stop notice. The low byte alone counts, for the record and for main control: 0x169
// has the low byte 105 and sets offReason to 0, while others set it to 11. A null text is printed
// as empty.
void StopCallBack(int error, const char* text) {
    RecordLog(-1, "==================================================\n");
    RecordLog(-1, "StopCallBack errno(%x) str(%s)\n", error, text != nullptr ? text : "");
    RecordLog(-1, "==================================================\n");
    const int low = error & 0xFF;
    RecordEditInfo([&](CAMWRITER_INFO& r) { r.offReason = low == 105 ? 0 : 11; });
    RecordIpcSendParam(IPC_MSG_ID_MAINCTL_ENCODING_CALLBACK_ERROR, low);
}

// Reports the error first, then asks the system side to exit, naming ENCODING_STOPPED as the
// parameter, and clears the run flag last. The flag also ends the automatic test loop, which
// checks it between steps.
int ErrorReport(int type) {
    RecordLog(-1, "ErrorReport. type:%d\n", type);
    RecordIpcSendParam(IPC_MSG_ID_MAINCTL_ENCODING_ERROR_REPORT, type);
    RecordSysSendParam(RECORD_MSG_ID_SYSTEM_EXIT, IPC_MSG_ID_MAINCTL_ENCODING_STOPPED);
    RecordThreadRun().store(0);
    return 0;
}

void RecordStopOverwrite() { RecordLog(-1, "RecordStopOverwrite\n"); }

void RecordVpmStart() {
    RecordLog(0, "Start VPM.\n");
    // The number has to match the one in RecordVpmStop; 2 to 4 are taken by the automatic test.
    StartTimer(5, 10000);
}

void RecordVpmStop() {
    RecordLog(0, "Stop VPM.\n");
    KillTimer(5);
}

void RecordNetReadyStatus(int status) {
    RecordLog(0, "NET ready status (%d)\n", status);
    // Copied to a fixed-width value, so the payload is 4 bytes whatever the size of int.
    const int32_t v = status;
    RecordIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_POSTSTATUS, sizeof v, &v);
}

int RecordGetBoardType() { return 2; }

void RecordSetUserDataRate(int rate) {
    RecordEditInfo([&](CAMWRITER_INFO& r) { r.userDataRate = rate; });
}

// Both arrays need room for 4 entries. Index 0 is the front camera; 1 to 3 get the same rear
// value, as the record keeps one bitrate for the rear cameras together.
void RecordGetBitrates(int drive[4], int park[4]) {
    const CAMWRITER_INFO r = RecordGetInfo();
    drive[0] = r.bitrate.driveFrontBitrate;
    park[0] = r.bitrate.parkFrontBitrate;
    for (int i = 1; i < 4; ++i) {
        drive[i] = r.bitrate.driveRearBitrate;
        park[i] = r.bitrate.parkRearBitrate;
    }
}
