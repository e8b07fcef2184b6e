#include "RecordEvent.h"

#include <cstring>
#include <ctime>

#include "FileRemoveInfo.h"
#include "IpcMessage.h"
#include "RecordIpc.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "RecordShared.h"
#include "RecordThread.h"
#include "timer.h"

void RecordEventMessage(const SystemMessage& msg) {
    const char* name = RecordMsgName(msg.id);
    switch (msg.id) {
        case RECORD_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_OFF:
            RECORD_KXR_SetBitrateMode(msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON ? 1 : 0);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE: {
            if (msg.data == nullptr || msg.param2 < static_cast<int>(sizeof(FILE_REMOVE_INFO))) break;
            FILE_REMOVE_INFO info;
            memcpy(&info, msg.data, sizeof info);
            info.path[sizeof info.path - 1] = '\0';
            RecordLog(1, "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE:%s\n", info.path);
            RECORD_KXR_RecRemove(info);
            break;
        }
        default:
            // Events, snapshots and the small controls are not part of this build yet.
            RecordLog(1, "record msg : %s not handled\n", name != nullptr ? name : "?");
            break;
    }
}

int RecordFileClose(int kind, int channel, const char* name) {
    struct Row {
        int report;
        bool sent;
    };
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
        RecordIpcSendFileName(row.report, name);
        RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_UPDATE);
    }
    return 1;
}

int RecordMotionDetected(int channel, int state) {
    if (state == 0) return 1;
    const int64_t now = static_cast<int64_t>(time(nullptr));
    const CAMWRITER_INFO r = RecordGetInfo();
    if (r.recordStatus != 1 || r.recordMode != 1 || r.eventStatus != 0) {
        RecordLog(4, "Some event is not finished. Motion Event Skip - channel:%d, stat:%d\n", channel, state);
        return 1;
    }
    const int64_t last = RecordLastMotionTime();
    if (last < now) {
        RecordLog(-1, "\033[1;33mMotion Detected - channel:%d, stat:%d(gen:%ld, curr:%ld)\033[0m\n", channel, state,
                  static_cast<long>(last), static_cast<long>(now));
        RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_MOTION_REQUEST);
        RecordSetLastMotionTime(now);
    } else if (now < last) {
        RecordSetLastMotionTime(now);
        RecordLog(-1, "Motion detect interval time is reversed. reset detect time.\n");
    } else {
        RecordLog(4, "Motion Detected. Skip.(gen:%ld, curr:%ld)\n", static_cast<long>(last), static_cast<long>(now));
    }
    return 1;
}

void StopCallBack(int error, const char* text) {
    RecordLog(-1, "==================================================\n");
    RecordLog(-1, "StopCallBack errno(%x) str(%s)\n", error, text != nullptr ? text : "");
    RecordLog(-1, "==================================================\n");
    const int low = error & 0xFF;
    RecordEditInfo([&](CAMWRITER_INFO& r) { r.offReason = low == 105 ? 0 : 11; });
    RecordIpcSendParam(IPC_MSG_ID_MAINCTL_ENCODING_CALLBACK_ERROR, low);
}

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
    StartTimer(5, 10000);
}

void RecordVpmStop() {
    RecordLog(0, "Stop VPM.\n");
    KillTimer(5);
}

void RecordNetReadyStatus(int status) {
    RecordLog(0, "NET ready status (%d)\n", status);
    const int32_t v = status;
    RecordIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_POSTSTATUS, sizeof v, &v);
}

int RecordGetBoardType() { return 2; }

void RecordSetUserDataRate(int rate) {
    RecordEditInfo([&](CAMWRITER_INFO& r) { r.userDataRate = rate; });
}

void RecordGetBitrates(int drive[4], int park[4]) {
    const CAMWRITER_INFO r = RecordGetInfo();
    drive[0] = r.bitrate.driveFrontBitrate;
    park[0] = r.bitrate.parkFrontBitrate;
    for (int i = 1; i < 4; ++i) {
        drive[i] = r.bitrate.driveRearBitrate;
        park[i] = r.bitrate.parkRearBitrate;
    }
}
