/*
 * Carries out the recorder's queued commands one at a time and turns them into engine calls.
 * RecordThread receives a message, RecordExecute dispatches it, and the start, stop and
 * mode-change functions drive the engine, update the live record and report to the controller.
 * Full starts first copy the staged settings over the live record; plain restarts and mode changes
 * work from the live record as it stands. File-level flags remember whether the engine is
 * initialised or paused, so the effect of a start depends on the stop before it.
 */
#include "RecordThread.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "BoardPath.h"
#include "IpcMessage.h"
#include "RecordEvent.h"
#include "RecordIpc.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "RecordNet.h"
#include "RecordShared.h"
#include "appprocess.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

// Only RecordThread changes these.
bool gInitialised = false;
// Set by a sleep stop, RecordStop with finish 2, and cleared by the next RecordStart, which either
// resumes the engine or stops it fully before starting afresh.
bool gPaused = false;
timespec gStartTime{};  // monotonic time of the last completed start
// Zeroed at every start and at each switch between drive and park, so a time from the previous
// mode does not carry over.
std::atomic<int64_t> gLastMotion{0};

void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the remaining time back into t, so the next pass sleeps only
    // the rest and the full delay is kept. For 1500 ms, t begins as 1 s and 500000000 ns.
    while (nanosleep(&t, &t) != 0) {
    }
}

timespec MonoNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// The nanosecond difference may be negative and is then taken off the seconds part. From 1.900 s
// to 3.100 s this gives 2000 - 800 = 1200 ms.
int64_t MsBetween(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1000LL + (b.tv_nsec - a.tv_nsec) / 1000000LL;
}

// The cards' data reach storage before a stop is reported: both cards'
// file systems are flushed (on a host those of the board root, not the
// whole machine).
void SyncCards() {
    for (const char* root : {"/mnt/mmc", "/mnt/mmc1"}) {
        int fd = BoardOpen(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A card root that cannot be opened is passed over, so one absent card does not keep the
        // other from being flushed.
        if (fd < 0) continue;
        syncfs(fd);
        close(fd);
    }
}

void LogRear(const CAMWRITER_INFO& r) {
    for (int i = 0; i < 3; ++i) {
        RecordLog(1, "rearConnect[%d]:%d,rearIndex[%d]:%d,rearResolution[%d]:%d\n", i, r.rearConnect[i], i,
                  r.rearIndex[i], i, r.rearResolution[i]);
    }
}

// Replaces the whole live record with the staged one and returns a copy, all under one hold of the
// lock, so the caller works from a consistent set. Live fields edited since the last take are
// overwritten by their staged values.
CAMWRITER_INFO TakeStaging() {
    std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
    RecordLive() = RecordStaging();
    return RecordLive();
}

// Packs the volume in the low byte and the mute in the high byte, the layout StartArgs unpacks:
// volume 7 with mute 1 becomes 0x0107.
uint16_t VolumeWord(const CAMWRITER_INFO& r) { return static_cast<uint16_t>(r.micVolume | (r.micMute << 8)); }

// Builds the engine's start arguments from a record copy. The time-lapse settings and volume come
// from the caller rather than from r, so RecordStart's own parameters take effect.
RECORD_START_ARGS StartArgs(const CAMWRITER_INFO& r, const CAMWRITER_TIMELAPSE& tl, uint16_t volume) {
    RECORD_START_ARGS a{};
    a.timelapse = tl;
    a.frontMotion = r.motion.frontMotionSense;
    for (int i = 0; i < 3; ++i) a.rearMotion[i] = r.motion.rearMotionSense[i];
    a.adas = r.adas;
    a.driveBitrate[0] = r.bitrate.driveFrontBitrate;
    a.parkBitrate[0] = r.bitrate.parkFrontBitrate;
    // Slot 0 is the front camera. Slots 1 to 3 are the rear ones, which share a single drive
    // bitrate and a single park bitrate.
    for (int i = 1; i < 4; ++i) {
        a.driveBitrate[i] = r.bitrate.driveRearBitrate;
        a.parkBitrate[i] = r.bitrate.parkRearBitrate;
    }
    a.memoryManage = r.memoryManage;
    a.volume = static_cast<uint8_t>(volume & 0xFF);
    a.mute = static_cast<uint8_t>(volume >> 8);
    return a;
}

// Only writes the log line. Starting or stopping motion detection is left to RecordStart, which
// decides by the same condition through MotionEnabled.
void LogMotion(const CAMWRITER_INFO& r, const char* mode) {
    if (r.motion.frontMotionSense || r.motion.rearMotionEnable) {
        RecordLog(1, "Start - %s. Motion Thresold Ch0:%d/%d, Ch1:%d/%d, Ch2:%d/%d\n", mode, r.motion.frontMotionParam[0],
                  r.motion.frontMotionParam[1], r.motion.rearMotionParam[0][0], r.motion.rearMotionParam[0][1],
                  r.motion.rearMotionParam[1][0], r.motion.rearMotionParam[1][1]);
    } else {
        RecordLog(1, "Start - %s. Motion start skip. Motion is disable.\n", mode);
    }
}

bool MotionEnabled(const CAMWRITER_INFO& r) { return r.motion.frontMotionSense || r.motion.rearMotionEnable; }

// Records a mode change in the live record in one locked edit, so readers never see the new mode
// with the old status. With clearEvent false a running event stays marked; RecordDriveStop is the
// one caller that asks for this.
void SetModeFields(int recordMode, bool clearEvent) {
    RecordEditInfo([&](CAMWRITER_INFO& r) {
        r.recordMode = recordMode;
        if (clearEvent) r.eventStatus = 0;
        r.snapshotStatus = 0;
        r.recordStatus = 1;
    });
}

// Serves the three start messages: takes the staged settings, prepares the engine and cards,
// starts recording, then reports to the controller. The message id affects only which report is
// sent, as the mode itself comes from the staged record.
void DoStart(const SystemMessage& msg) {
    const CAMWRITER_INFO r = TakeStaging();
    RecordLog(1,
              "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_START(recordMode:%d,realParkMode:%d,timelapseDrive:%d,"
              "timelapsePark:%d,returnMute:%d)\n",
              r.recordMode, r.realParkMode, r.timelapse.timelapseDrive, r.timelapse.timelapsePark, r.returnMute);
    LogRear(r);
    int fileCount = 0;
    const int result = RecordEncoderInit(RecordRearStatusOf(r), &fileCount);
    // A positive result is the number of the card that needs formatting. It is added to the base
    // id, so card 2 is reported as the base plus 2, and recording is not started. The stop uses
    // finish 1, which skips the minimum recording time.
    if (result > 0) {
        RecordStop(1, r.recordMode, r.timelapse);
        RecordLog(-1, "Record Start Encoder Error. SD%d need format.\n", result);
        RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_SIGNAL_ERROR + result);
        return;
    }
    RecordIpcSendParam(IPC_MSG_ID_MAINCTL_ENCODING_FILECOUNT, fileCount);
    bool resumed = false;
    RecordStart(r.recordMode, r.timelapse, VolumeWord(r), &resumed);
    // A parking start that resumed the engine after a sleep stop is a start
    // the controller waits for like any other: it answers the same report,
    // which enables its drivers for parking, ends its start watch and, after
    // a wake by shock, saves the event clip.
    if (resumed) RecordLog(1, "Start - resumed after sleep\n");
    // The value is tested and cleared in one locked edit, so a single start consumes it. Such a
    // start sends only the error-restarted report and leaves before the mode report and the stream
    // information.
    const bool afterError = RecordEditInfo([](CAMWRITER_INFO& live) {
        if (live.returnMute != 16) return false;
        live.returnMute = 0;
        return true;
    });
    if (afterError) {
        RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_ERROR_RESTARTED);
        return;
    }
    const int report = msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_START ? IPC_MSG_ID_MAINCTL_ENCODING_DRIVE_STARTED
                       : msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_START ? IPC_MSG_ID_MAINCTL_ENCODING_PARK_STARTED
                                                                               : IPC_MSG_ID_MAINCTL_ENCODING_STARTED;
    RecordIpcSendInfo(report);
    STREAM_INFO s;
    {
        // The stream record is copied out so that the engine can be called without the lock, which
        // its callbacks may need.
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        s = RecordStreamInfo();
    }
    RECORD_KXR_StreamingGetInfo(&s);
    {
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        // Only the two sizes are written back. Storing the whole copy could undo changes another
        // thread made to the other fields during the engine call.
        RecordStreamInfo().width = s.width;
        RecordStreamInfo().height = s.height;
    }
    // The log below prints both arrays as C strings, so a terminator is forced into the last byte
    // of each. Text that fills an array completely loses its last character.
    s.ipaddress[sizeof s.ipaddress - 1] = s.mount[sizeof s.mount - 1] = '\0';
    RecordLog(1, "ip:%s, port:%d, mount:%s, video:%d, width:%d, height:%d\n", s.ipaddress, s.port, s.mount, s.video,
              s.width, s.height);
    RecordIpcSend(IPC_MSG_TYPE_MAINCTL, IPC_MSG_ID_MAINCTL_NETWORK_STREAM_INFO, sizeof s, &s);
}

// Stops, waits, takes the staged settings and starts again. Unlike the plain restart message, this
// applies newly staged settings.
void DoRestart(const SystemMessage& msg) {
    const bool drive = msg.id == RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART;
    const char* name = drive ? "DRIVE_RESTART" : "PARK_RESTART";
    CAMWRITER_INFO r = RecordGetInfo();
    RecordLog(1,
              "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_%s stop(recordMode:%d,realParkMode:%d,timelapseDrive:%d,"
              "timelapsePark:%d)\n",
              name, r.recordMode, r.realParkMode, r.timelapse.timelapseDrive, r.timelapse.timelapsePark);
    // The stop must come before TakeStaging, because it is given the mode and time-lapse settings
    // of the recording that is ending. With finish 0 it may first wait for the minimum recording
    // time.
    RecordStop(0, r.recordMode, r.timelapse);
    SleepMs(drive ? 2000 : 1000);
    r = TakeStaging();
    LogRear(r);
    RecordLog(1,
              "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_%s start(recordMode:%d,realParkMode:%d,timelapseDrive:%d,"
              "timelapsePark:%d)\n",
              name, r.recordMode, r.realParkMode, r.timelapse.timelapseDrive, r.timelapse.timelapsePark);
    // The rear cameras may differ in the newly taken record, so the channels are set before the
    // start. The cards are not initialised again here.
    const RecordRearStatus rear = RecordRearStatusOf(r);
    RECORD_KXR_SetChannels(rear.rearTotal, rear.rearIndex, rear.rearResolution);
    RecordStart(r.recordMode, r.timelapse, VolumeWord(r));
    RecordIpcSendInfo(drive ? IPC_MSG_ID_MAINCTL_ENCODING_DRIVE_RESTARTED : IPC_MSG_ID_MAINCTL_ENCODING_PARK_RESTARTED);
}

// Starts the preview instead of a recording. A card that needs formatting is only logged, and the
// preview still starts and is reported.
void DoLiveStart() {
    const CAMWRITER_INFO r = TakeStaging();
    RecordLog(1, "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_LIVE_START\n");
    LogRear(r);
    int fileCount = 0;
    const int result = RecordEncoderInit(RecordRearStatusOf(r), &fileCount);
    if (result > 0) RecordLog(-1, "Live Start Encoder Error. SD%d need format.\n", result);
    LiveOn();
    RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_LIVE_STARTED);
}

// Tells which ids go to RecordEventMessage. Two of the tests are ranges, so the numeric order in
// RecordMsgIds.def matters: an id added between the end points counts as an event message, is not
// logged by name, and is forwarded unless RecordExecute has its own case for it.
bool IsEventMessage(int id) {
    return (id >= RECORD_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON && id <= RECORD_MSG_ID_CAMWRITER_ENCODING_PIP_POSITION_CHANGE) ||
           (id >= RECORD_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP && id <= RECORD_MSG_ID_CAMWRITER_ENCODING_FILE_REMOVE) ||
           id == RECORD_MSG_ID_CAMWRITER_WIFI_LIVE_CHANGE;
}

}  // namespace

// Picks the rear camera fields out of a record, so that the engine setup functions depend on these
// alone.
RecordRearStatus RecordRearStatusOf(const CAMWRITER_INFO& info) {
    RecordRearStatus s{};
    s.rearTotal = info.rearTotal;
    for (int i = 0; i < 3; ++i) {
        s.rearConnect[i] = info.rearConnect[i];
        s.rearIndex[i] = info.rearIndex[i];
        s.rearResolution[i] = info.rearResolution[i];
    }
    return s;
}

int64_t RecordLastMotionTime() { return gLastMotion.load(); }
void RecordSetLastMotionTime(int64_t t) { gLastMotion.store(t); }

// Forgets this file's own state without calling the engine, so it suits only a moment when the
// engine is neither running nor paused.
void RecordThreadReset() {
    gInitialised = false;
    gPaused = false;
    gStartTime = timespec{};
    gLastMotion.store(0);
}

// Prepares the engine channels and the cards. Returns 0 on success, a positive card number when
// that card needs formatting, or a negative value when there is no disk. fileCount must not be
// null.
int RecordEncoderInit(const RecordRearStatus& rear, int* fileCount) {
    const CAMWRITER_INFO r = RecordGetInfo();
    RecordLog(1, "Init Start(%d). ch:%d, record:%d, temp:%d\n", gInitialised ? 1 : 0, rear.rearTotal + 1, r.recordMode,
              r.tempOn);
    for (int i = 0; i < 3; ++i) {
        RecordLog(1, "Init Start. rearIndex[%d]:%d,rearResolution[%d]:%d\n", i, rear.rearIndex[i], i,
                  rear.rearResolution[i]);
    }
    // Set ahead of both branches, so the value is already in place when the engine or its storage
    // is initialised.
    RECORD_KXR_SetTempOn(r.tempOn);
    // The full engine initialisation is used until one attempt has succeeded. After that only the
    // storage and the channels are set up again, until RecordDeinit clears the flag.
    if (!gInitialised) {
        RECORD_KXR_Init(rear.rearTotal, rear.rearIndex, rear.rearResolution);
    } else {
        RECORD_KXR_StorageInit();
        RECORD_KXR_SetChannels(rear.rearTotal, rear.rearIndex, rear.rearResolution);
        RECORD_KXR_SetDisplay(0);
        *fileCount = 8888;
    }
    // Drive mode passes 1 and other modes pass 4, the same pair of values RecordStart gives to
    // RECORD_KXR_Start.
    const int result = RECORD_KXR_SD_Init(r.recordMode == 0 ? 1 : 4, r.rtcTm, fileCount);
    if (result > 0) {
        RecordLog(-1, "Init Error. Need Format(%d)\n", result);
    } else if (result < 0) {
        RecordLog(-1, "Init Error. No disk(%d)\n", result);
    } else {
        RecordLog(1, "Init End(fileCount:%d)\n", *fileCount);
        // Set only once the cards have answered with 0. After a failed first attempt the next call
        // therefore takes the full initialisation again.
        gInitialised = true;
    }
    return result;
}

// Starts recording in the given mode, where 0 is drive and 1 is park, or resumes a paused engine.
// It returns 1 on each path, so the result carries no error; resumed may be null and is set true
// only when the pause was ended by a resume.
int RecordStart(int recordMode, const CAMWRITER_TIMELAPSE& timelapse, uint16_t volume, bool* resumed) {
    if (resumed != nullptr) *resumed = false;
    // The flag is cleared first, so a pause is used up by one start, whichever branch follows.
    if (gPaused) {
        gPaused = false;
        RecordEditInfo([](CAMWRITER_INFO& r) { r.offReason = 0; });
        // Only a parking start can continue the paused engine. It returns early, so the HTTP
        // server gets no message and gStartTime keeps the time of the earlier full start.
        if (recordMode == 1) {
            RECORD_KXR_Resume(timelapse.timelapseDrive, timelapse.timelapsePark);
            gLastMotion.store(0);
            RecordEditInfo([](CAMWRITER_INFO& r) {
                r.recordStatus = 1;
                r.userDataEnable = 1;
                r.userDataRate = 20;
            });
            if (resumed != nullptr) *resumed = true;
            return 1;
        }
        // A paused engine has not been stopped, so any other mode needs a full stop before the
        // fresh start below. With finish 0 this also applies the minimum recording time.
        RecordStop(0, 0, timelapse);
    }
    // The flag is raised and the copy taken under the same lock, so the arguments built below
    // match the live record at that moment.
    const CAMWRITER_INFO r = RecordEditInfo([](CAMWRITER_INFO& live) {
        live.userDataEnable = 1;
        return live;
    });
    const RECORD_START_ARGS args = StartArgs(r, timelapse, volume);
    gLastMotion.store(0);
    const timespec begin = MonoNow();
    if (recordMode == 0) {
        RecordLog(1, "Start - Drive\n");
        RECORD_KXR_Start(1, args);
        LogMotion(r, "Drive");
        // Motion detection belongs to parking without time-lapse, so a drive start switches it off
        // in case an earlier parking start left it on.
        RECORD_KXR_MD_Stop();
    } else if (recordMode == 1 && timelapse.timelapsePark) {
        RecordLog(1, "Start - Park(%s)\n", "TIMELAPSE");
        RECORD_KXR_Start(4, args);
        LogMotion(r, "Park");
    } else if (recordMode == 1) {
        RecordLog(1, "Start - Park(%s)\n", "MOTION");
        RECORD_KXR_Start(4, args);
        LogMotion(r, "Park");
        // The engine is started in parking mode either way; this only decides whether the detector
        // runs, and switches it off when neither the front nor the rear uses it.
        if (MotionEnabled(r)) {
            RECORD_KXR_MD_Start();
        } else {
            RECORD_KXR_MD_Stop();
        }
    } else {
        RecordLog(-1, "Start Error(Record Type Error). Type:%d, timelapseDrive:%d, timelapsePark:%d\n", recordMode,
                  timelapse.timelapseDrive, timelapse.timelapsePark);
    }
    RecordIpcSendId(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_RECSTARTED);
    RecordEditInfo([](CAMWRITER_INFO& live) { live.recordStatus = 1; });
    // Taken after the engine call has returned, so RecordStop counts the minimum recording time
    // from the completed start and not from the request.
    gStartTime = MonoNow();
    const int64_t took = MsBetween(begin, gStartTime);
    RecordLog(1, "Start End(%d.%03dsec)\n", static_cast<int>(took / 1000), static_cast<int>(took % 1000));
    RecordLog(-1, "[Elapse Record Start End] time: %d.%03dsec\n", static_cast<int>(gStartTime.tv_sec),
              static_cast<int>(gStartTime.tv_nsec / 1000000));
    return 1;
}

// Ends recording in one of three ways. Finish 0 is the stop before a restart and first lets the
// recording reach five seconds, finish 1 stops at once, and finish 2 only pauses the engine for
// sleep. It blocks the recorder's thread while it waits, so queued messages are held up too.
int RecordStop(int finish, int recordMode, const CAMWRITER_TIMELAPSE& timelapse) {
    const timespec begin = MonoNow();
    if (finish == 1 || finish == 2) {
        RecordLog(1, "Stop Start. finish:%d, RecType:%d, Timelapse:%d,%d\n", finish, recordMode,
                  timelapse.timelapseDrive, timelapse.timelapsePark);
        // A pause leaves the engine resumable and returns before the full stop steps. The pause
        // flag is what tells the next RecordStart that the engine still has to be resumed or
        // stopped.
        if (finish == 2) {
            gPaused = true;
            RECORD_KXR_Pause();
            RecordEditInfo([](CAMWRITER_INFO& r) { r.recordStatus = r.eventStatus = 0; });
            return 1;
        }
    } else {
        const int64_t since = MsBetween(gStartTime, begin);
        RecordLog(1, "Stop Start(%d.%03dsec. Rec Time:%d.%03dsec). Type:%d, Timelapse:%d,%d\n",
                  static_cast<int>(begin.tv_sec), static_cast<int>(begin.tv_nsec / 1000000),
                  static_cast<int>(since / 1000), static_cast<int>(since % 1000), recordMode, timelapse.timelapseDrive,
                  timelapse.timelapsePark);
        // Whole seconds are used, so the wait rounds up. After 3.4 s of recording, whole is 3 and
        // the wait is 2 s, which ends at about 5.4 s; from 5 s on there is no wait.
        const int64_t whole = since / 1000;
        if (whole < 5) {
            RecordLog(-1, "Recording is not stable yet. Need more time. wait %d secs...\n", static_cast<int>(5 - whole));
            SleepMs(static_cast<int>(5 - whole) * 1000);
        }
    }
    RecordEditInfo([](CAMWRITER_INFO& r) { r.userDataEnable = 0; });
    KillTimer(0);
    RECORD_KXR_Stop();
    // The flush follows the engine stop so that it also covers what the engine writes while
    // stopping, and it precedes the stopped messages so that a receiver can count on the flush
    // having run.
    SyncCards();
    RecordIpcSendId(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_RECSTOPPED);
    RecordLog(1, "Stop End\n");
    RecordEditInfo([](CAMWRITER_INFO& r) { r.recordStatus = r.eventStatus = 0; });
    // The end time is read only when the log level is above 2, since nothing but this log line
    // uses it.
    if (RecordLogLevel() > 2) {
        const timespec end = MonoNow();
        const int64_t took = MsBetween(begin, end);
        RecordLog(3, "RecordStop time:%d.%03dsec(start:%d.%03dsec, end:%d.%03dsec)\n", static_cast<int>(took / 1000),
                  static_cast<int>(took % 1000), static_cast<int>(begin.tv_sec),
                  static_cast<int>(begin.tv_nsec / 1000000), static_cast<int>(end.tv_sec),
                  static_cast<int>(end.tv_nsec / 1000000));
    }
    return 1;
}

// The short stop for power-off. The engine's fast stop and the card flush come before all
// bookkeeping, so the recorded data are dealt with first. There is no minimum recording time and
// no message to the HTTP server.
int RecordPowerOffStop() {
    RECORD_KXR_FastStop(1);
    SyncCards();
    RecordLog(-1, "RecordPowerOffStop (%d) DONE\n", 1);
    RecordEditInfo([](CAMWRITER_INFO& r) { r.userDataEnable = 0; });
    KillTimer(0);
    RecordEditInfo([](CAMWRITER_INFO& r) { r.recordStatus = r.eventStatus = 0; });
    return 1;
}

// Ends the preview. Unlike RecordStop it neither flushes the cards nor tells the HTTP server, and
// it leaves eventStatus alone.
int LiveOff() {
    RecordLog(1, "LiveOff\n");
    RecordEditInfo([](CAMWRITER_INFO& r) { r.userDataEnable = 0; });
    KillTimer(0);
    RECORD_KXR_Stop();
    RecordEditInfo([](CAMWRITER_INFO& r) { r.recordStatus = 0; });
    return 1;
}

int LiveOn() {
    RECORD_KXR_PreviewStart();
    // Status 2 means preview and 1 means recording. RecordDeinit relies on the difference to
    // choose the matching stop.
    RecordEditInfo([](CAMWRITER_INFO& r) { r.recordStatus = 2; });
    return 1;
}

// Brings the engine down from whatever state it is in: a recording is stopped with finish 1, a
// preview through LiveOff, and with status 0 it goes straight to the engine's own shutdown. A
// second call finds gInitialised false and skips the engine.
int RecordDeinit() {
    const CAMWRITER_INFO r = RecordGetInfo();
    RecordLog(1, "DeInit Start(%d).record status:%d\n", gInitialised ? 1 : 0, r.recordStatus);
    if (gInitialised) {
        if (r.recordStatus == 1) {
            RecordStop(1, r.recordMode, r.timelapse);
        } else if (r.recordStatus == 2) {
            LiveOff();
        }
        RECORD_KXR_DeInit();
    } else {
        RecordLog(1, "Record already de-initialized. DeInit skip.\n");
    }
    RecordLog(1, "DeInit End\n");
    gInitialised = false;
    return 1;
}

// Switches the running engine from drive to motion parking without RecordStop and RecordStart. The
// bitrate set follows the new mode, 1 for park and 0 for drive, and the live record is updated
// last, once the engine calls have returned.
int RecordDriveToMotion() {
    gLastMotion.store(0);
    // The setting comes from a copy of the live record, so the lock is already released when the
    // engine is called.
    RECORD_KXR_DriveToMotion(RecordGetInfo().ispSetting);
    SetBitrate(1);
    SetModeFields(1, true);
    return 1;
}

// Time-lapse parking is also recordMode 1. Only timelapsePark in the live record tells it from
// motion parking, and RecordExecute uses that field to pick the way back.
int RecordDriveToTimelapse() {
    gLastMotion.store(0);
    RECORD_KXR_DriveToTimelapse(RecordGetInfo().ispSetting);
    SetBitrate(1);
    SetModeFields(1, true);
    return 1;
}

// The way back from motion parking. Bitrate set 0 and recordMode 0 restore drive, and a parking
// event still marked is cleared.
int RecordMotionToDrive() {
    gLastMotion.store(0);
    RECORD_KXR_MotionToDrive(RecordGetInfo().ispSetting);
    SetBitrate(0);
    SetModeFields(0, true);
    return 1;
}

int RecordTimelapseToDrive() {
    gLastMotion.store(0);
    RECORD_KXR_TimelapseToDrive(RecordGetInfo().ispSetting);
    SetBitrate(0);
    SetModeFields(0, true);
    return 1;
}

// Changes only the engine's channel layout; the cards, the live record and gInitialised are not
// touched.
int RecordEncoderReinit(const RecordRearStatus& rear) {
    return RECORD_KXR_SetChannels(rear.rearTotal, rear.rearIndex, rear.rearResolution);
}

int RecordDriveStop() {
    RECORD_KXR_Drive_Stop();
    // The mode stays drive and eventStatus is kept, whereas RecordDriveStart clears it.
    SetModeFields(0, false);
    return 1;
}

int RecordDriveStart() {
    RECORD_KXR_Drive_Start();
    SetModeFields(0, true);
    return 1;
}

int RecordMotionStop() {
    RECORD_KXR_Motion_Stop();
    SetModeFields(1, true);
    return 1;
}

int RecordMotionStart() {
    RECORD_KXR_Motion_Start();
    SetModeFields(1, true);
    return 1;
}

int RecordTimelapseStop() {
    RECORD_KXR_Timelapse_Stop();
    SetModeFields(1, true);
    return 1;
}

int RecordTimelapseStart() {
    RECORD_KXR_Timelapse_Start();
    SetModeFields(1, true);
    return 1;
}

// Takes the same steps as RecordDriveToTimelapse, but through the engine's switch without seamless
// recording.
int RecordDriveToTimelapseWithArg(int a, int b, int value) {
    (void)a;
    (void)b;
    (void)value;
    gLastMotion.store(0);
    RECORD_KXR_DriveToTimelapseNoSeamless(RecordGetInfo().ispSetting);
    SetBitrate(1);
    SetModeFields(1, true);
    return 1;
}

int RecordSetBitrateMode(int mode) { return RECORD_KXR_SetBitrateMode(mode); }

int RecordSetSeamless() { return RECORD_KXR_SetSeamless(); }

// Carries out one message and returns false when the thread should end. It takes ownership of
// msg.data and frees it, so the sender must have allocated it for bbMemFree and must not use it
// afterwards.
bool RecordExecute(const SystemMessage& msg) {
    const int id = msg.id;
    const char* name = RecordMsgName(id);
    // Event messages are left out of this log line; unknown ids have no name and are logged by the
    // default case instead.
    if (name != nullptr && !IsEventMessage(id)) RecordLog(1, "record msg : %s\n", name);
    bool keepRunning = true;
    // This copy shows the state before the command. The start and restart helpers that apply
    // staged settings take their own copy, so r must not be used for the new settings.
    const CAMWRITER_INFO r = RecordGetInfo();
    switch (id) {
        case RECORD_MSG_ID_CAMWRITER_ENCODING_START:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_START:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_START:
            DoStart(msg);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_STOP:
            RecordLog(1,
                      "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_STOP(recordMode:%d,timelapseDrive:%d,"
                      "timelapsePark:%d)\n",
                      r.recordMode, r.timelapse.timelapseDrive, r.timelapse.timelapsePark);
            RecordStop(1, r.recordMode, r.timelapse);
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_SLEEP_STOP:
            printf("RecordStop(2, ..) begin !\n");
            RecordStop(2, r.recordMode, r.timelapse);
            printf("RecordStop(2, ..) done !\n\033[33mSending sleep IPC to mainctl...\033[0m\n");
            // Standard output is buffered, so the text is pushed out before the controller is told
            // that recording has stopped for sleep.
            fflush(stdout);
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP:
            RecordLog(-1, "record recv : RECORD_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP\n");
            RecordPowerOffStop();
            // The controller is not told directly here. The stopped id travels as the parameter of
            // an exit message on the system queue, and this thread then ends its loop.
            RecordSysSendParam(RECORD_MSG_ID_SYSTEM_EXIT, IPC_MSG_ID_MAINCTL_ENCODING_STOPPED);
            RecordThreadRun().store(0);
            keepRunning = false;
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_RESTART:
            RecordLog(1,
                      "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_RESTART(recordMode:%d,realParkMode:%d,"
                      "timelapseDrive:%d,timelapsePark:%d)\n",
                      r.recordMode, r.realParkMode, r.timelapse.timelapseDrive, r.timelapse.timelapsePark);
            // Restarts with the live record as it is, so staged changes are not applied. The
            // finish value 0 brings in the minimum recording time.
            RecordStop(0, r.recordMode, r.timelapse);
            RecordStart(r.recordMode, r.timelapse, VolumeWord(r));
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_RESTARTED);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_LIVE_START:
            DoLiveStart();
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_LIVE_STOP:
            LiveOff();
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_LIVE_STOPPED);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_TO_DRIVE:
            RecordLog(1,
                      "record msg : RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_TO_DRIVE(timelapseDrive:%d,"
                      "timelapsePark:%d)\n",
                      r.timelapse.timelapseDrive, r.timelapse.timelapsePark);
            // The live record still describes the parking mode being left, so timelapsePark
            // selects the engine switch that matches it.
            if (r.timelapse.timelapsePark) {
                RecordTimelapseToDrive();
            } else {
                RecordMotionToDrive();
            }
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_PARK_TO_DRIVE_DONE);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_TO_PARK:
            // The same field now selects the parking mode being entered, so it must already be
            // right in the live record before this message is handled.
            if (r.timelapse.timelapsePark) {
                RecordDriveToTimelapse();
            } else {
                RecordDriveToMotion();
            }
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_DRIVE_TO_PARK_DONE);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_SAVE_START:
            // Seamless recording is asked for only in time-lapse parking; in motion parking the
            // message has no effect.
            if (r.timelapse.timelapsePark) RECORD_KXR_SetSeamless();
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_RESTART:
            DoRestart(msg);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_CLOCK_UP:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_CLOCK_DOWN:
            RECORD_KXR_EncodingClockChange(id == RECORD_MSG_ID_CAMWRITER_ENCODING_CLOCK_UP);
            break;
        // These ids are accepted and logged by name but need no work. Listing them keeps them out
        // of the unknown-message log in the default case.
        case RECORD_MSG_ID_CAMWRITER_ENCODING_PARK_TIMELAPSE_LOOP_RECORDING_STOP:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_MOTION_RECORD_TO_READY:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_MOTION_READY_TO_RECORD:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_TIMELAPSE_RECORD_TO_READY:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_TIMELAPSE_READY_TO_RECORD:
        case RECORD_MSG_ID_CAMWRITER_ENCODING_JPEG_CAPTURE:
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_RECORD_TO_READY:
            RecordDriveStop();
            break;
        case RECORD_MSG_ID_CAMWRITER_ENCODING_DRIVE_READY_TO_RECORD:
            RecordDriveStart();
            break;
        case RECORD_MSG_ID_CAMWRITER_SD_INDEX_FULL:
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_SD_FILE_INDEX_FULL);
            break;
        case RECORD_MSG_ID_CAMWRITER_ENTER_SLEEP:
        case RECORD_MSG_ID_CAMWRITER_EXIT_SLEEP:
            RecordLog(-1, "record msg : %s\n", name);
            break;
        case RECORD_MSG_ID_CAMWRITER_NETWORK_SESSION_RESET:
            RECORD_NET_SessionReset();
            break;
        case RECORD_MSG_ID_CAMWRITER_ADAS_FRONT_REGION:
            RECORD_KXR_AdasRegion(r);
            break;
        case RECORD_MSG_ID_CAMWRITER_ADAS_REAR_REGION:
            break;
        // An id of -1 ends the thread without touching the engine, so a running recording has to
        // be stopped by an earlier message.
        case -1:
            RecordThreadRun().store(0);
            keepRunning = false;
            break;
        default:
            // Event ids are recognised by range here, after the explicit cases, so a case added
            // above takes precedence over the range.
            if (IsEventMessage(id)) {
                RecordEventMessage(msg);
            } else {
                RecordLog(-1, "Ui msg : Unknown msg : %ld\n", static_cast<long>(id));
            }
            break;
    }
    // Every case reaches this line, which is why none returns early; a new one must not either, or
    // the data would leak. The data are gone afterwards, so a handler that needs them later has to
    // copy them.
    if (msg.data != nullptr) bbMemFree(msg.data);
    return keepRunning;
}

void* RecordThread(void* arg) {
    (void)arg;
    RecordLog(0, "run Record Ui Thread\n");
    // The flag is looked at only between messages. Clearing it from another thread takes effect
    // once the blocking receive has returned and any message it delivered has been handled.
    while (RecordThreadRun().load() != 0) {
        SystemMessage m{};
        if (SystemMessageReceiveBlocked(&m, RECORD_MSG_TYPE_RECORD) <= 0) {
            // A failed receive may return at once, so the 10 ms pause keeps the loop from spinning
            // while the failure lasts.
            usleep(10 * 1000);
            continue;
        }
        if (!RecordExecute(m)) break;
    }
    RecordLog(0, "stop Record Ui Thread\n");
    return nullptr;
}
