// Engine controls of the record layer: stop, pause and resume, status
// changes and seamless mode switches, motion detection, per-frame data, and
// the small hooks the state machine calls.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "BoardPath.h"
#include "RecordEvent.h"
#include "RecordIpc.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "RecordShared.h"
#include "thumb.h"

namespace {

// Set to 1 by the fast stop and back to 0 only by RECORD_KXR_ClearFastStop; an ordinary stop just
// logs it. It is atomic because done handlers on other threads read it through
// RECORD_KXR_FastStopFlag.
std::atomic<int> gFastStop{0};

constexpr size_t kAdasRecordSize = 936;
// Four motion entries of 12 bytes start here and end at byte 876, inside the 936 bytes of the
// record.
constexpr size_t kMotionPart = 828;

// Common path of the plain status changes. The failure text is itself the format string and gets
// one int, so it must hold exactly one %d. Only the result of QENBB_SetStatus is returned.
int Status(const char* name, int status, const char* failure) {
    RECORD_KXR_Log(1, "%s - Start\n", name);
    QENBB_SetSeamless(RECORD_KXR_Handle(), 1);
    const int r = QENBB_SetStatus(RECORD_KXR_Handle(), status, 0);
    if (r != 0) RECORD_KXR_Log(-1, failure, r);
    RECORD_KXR_Log(1, "%s - End(%d)\n", name, r);
    return r;
}

// Common path of the mode switches. A positive mdBefore starts motion detection, a negative one
// stops it and 0 leaves it alone. The flag statusLast decides whether the new status is set before
// or after detection and picture settings. Failures of detection do not reach the caller: r holds
// the status result only.
int Switch(const char* name, int seamless, int status, int mdBefore, int pictureType, int profile, bool statusLast) {
    RECORD_KXR_Log(1, "%s - Start\n", name);
    QENBB_SetSeamless(RECORD_KXR_Handle(), seamless);
    int r = 0;
    // Exactly one of the two QENBB_SetStatus calls runs, so r is set once on either path.
    if (!statusLast) r = QENBB_SetStatus(RECORD_KXR_Handle(), status, 0);
    if (mdBefore > 0) RECORD_KXR_MD_Start();
    if (mdBefore < 0) RECORD_KXR_MD_Stop();
    RECORD_KXR_SetIsp(pictureType, profile);
    if (statusLast) r = QENBB_SetStatus(RECORD_KXR_Handle(), status, 0);
    RECORD_KXR_Log(1, "%s - End(%d)\n", name, r);
    return r;
}

// Writes the bytes one by one, so neither host byte order nor the alignment of p matters. Shifting
// the unsigned copy keeps negative values well defined: -2 becomes FE FF FF FF.
void PutLe32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

// The thumbnail databases are closed after the engine was told to stop, since
// RECORD_KXR_ThumbnailDone opens them from an engine callback. The cleanup also runs when the
// engine reports a failure, and that failure is still returned.
int RECORD_KXR_Stop() {
    RECORD_KXR_Log(1, "Stop - Start(%d)\n", gFastStop.load());
    const int r = QENBB_Stop(RECORD_KXR_Handle(), 0);
    if (r != 0) RECORD_KXR_Log(-1, "QENBB_Stop failed ret(%d)\n", r);
    thumb_db_close_all();
    RECORD_KXR_IspTimeReset();
    RECORD_KXR_Log(1, "Stop - End(%d)\n", gFastStop.load());
    return r;
}

int RECORD_KXR_FastStop(int value) {
    // Raised before the engine call, so callbacks that run during the stop already see it and
    // thumbnails are no longer inserted. It stays raised after this function returns.
    gFastStop.store(1);
    const int r = QENBB_Stop(RECORD_KXR_Handle(), value, 1);
    if (r != 0) RECORD_KXR_Log(-1, "QENBB_FastStop failed ret(%d)\n", r);
    RECORD_KXR_Log(-1, "RECORD_KXR_FastStop DONE\n");
    return r;
}

int RECORD_KXR_FastStopFlag() { return gFastStop.load(); }
void RECORD_KXR_ClearFastStop() { gFastStop.store(0); }

// Resets the ISP time just as a stop does. The engine's answer is dropped and the caller gets 0.
int RECORD_KXR_Pause() {
    QENBB_Pause(RECORD_KXR_Handle(), 1);
    RECORD_KXR_IspTimeReset();
    return 0;
}

int RECORD_KXR_Resume(int a, int b) {
    QENBB_Resume(RECORD_KXR_Handle(), a, b);
    return 0;
}

// Unlike the drive and motion changes, this one leaves the seamless setting as it is. An unknown
// type returns 1 without touching the engine.
int RECORD_KXR_EventStart(int type) {
    RECORD_KXR_Log(1, "EventStart Start - %d\n", type);
    // Types 1 and 8 share the event status. The 0 at the end marks an unknown type, which works as
    // long as none of the three status constants is 0.
    const int status = type == 1 || type == 8 ? QENBB_STATUS_EVENT
                       : type == 2            ? QENBB_STATUS_PARK
                       : type == 3            ? QENBB_STATUS_MANUAL
                                              : 0;
    if (status == 0) {
        RECORD_KXR_Log(-1, "Event Start - invalid type:%d\n", type);
        return 1;
    }
    const int r = QENBB_SetStatus(RECORD_KXR_Handle(), status, 0);
    if (r != 0) RECORD_KXR_Log(-1, "RECORD_KXR_EventStart failed ret(%d)\n", r);
    RECORD_KXR_Log(1, "EventStart - End\n");
    return r;
}

// Accepts more types than RECORD_KXR_EventStart: 7 counts as an event and 4 as manual. An unknown
// type gives -1 here, not 1.
int RECORD_KXR_Jpeg_Capture(int type) {
    const int kind = type == 1 || type == 7 || type == 8 ? QENBB_STATUS_EVENT
                     : type == 2                         ? QENBB_STATUS_PARK
                     : type == 3 || type == 4            ? QENBB_STATUS_MANUAL
                                                         : 0;
    if (kind == 0) {
        RECORD_KXR_Log(-1, "%s (type: %d) - type %d is not supported!\n", __func__, type, type);
        return -1;
    }
    return QENBB_CaptureJpeg(RECORD_KXR_Handle(), kind, 0, nullptr);
}

// Only logs. The status set by RECORD_KXR_EventStart stays until another status change replaces
// it.
int RECORD_KXR_EventStop() {
    RECORD_KXR_Log(1, "EventStop Start\n");
    RECORD_KXR_Log(1, "EventStop - End(%d)\n", 0);
    return 0;
}

// Stores the values without telling the engine; the first of each pair goes out with the next
// RECORD_KXR_MD_Start. Rear entry 0 belongs to video[1], because video[0] is the front. Success is
// 1 here, not 0.
int RECORD_KXR_Set_MD_Param(const int32_t front[2], const int32_t rear[3][2]) {
    RECORD_VR_PARAM& vr = RecordVRParam();
    RECORD_KXR_Log(1, "Set_MD_Param - Start. Ch0:%d/%d/%d\n", vr.video[0].md, front[0], front[1]);
    vr.video[0].mdParam1 = front[0];
    vr.video[0].mdParam2 = front[1];
    for (int i = 0; i < 3; ++i) {
        RECORD_KXR_Log(1, "Set_MD_Param - Start. Rear%d:%d/%d/%d\n", i, vr.video[i + 1].md, rear[i][0], rear[i][1]);
        vr.video[i + 1].mdParam1 = rear[i][0];
        vr.video[i + 1].mdParam2 = rear[i][1];
    }
    RECORD_KXR_Log(1, "Set_MD_Param - End\n");
    return 1;
}

int RECORD_KXR_MD_Start() {
    RECORD_KXR_Log(1, "MD_Start - Start\n");
    uint8_t record[kAdasRecordSize] = {};
    for (int ch = 0; ch < 4; ++ch) {
        // For channel 2 the entry starts at 828 + 24 = 852: the enable byte is at 852, mdParam1 at
        // 856 and the constant 10 at 860. The bytes between stay zero from the initialiser.
        uint8_t* e = record + kMotionPart + 12 * ch;
        e[0] = 1;
        PutLe32(e + 4, RecordVRParam().video[ch].mdParam1);
        PutLe32(e + 8, 10);
    }
    const int r = QENBB_AdasControl(RECORD_KXR_Handle(), record);
    if (r != 0) RECORD_KXR_Log(-1, "QZXVR_MD_Start failed ret(%d)\n", r);
    RECORD_KXR_Log(1, "MD_Start - End(%d)\n", r);
    return r;
}

// Sends a record of zeros, which clears the enable byte of all four motion entries.
// RECORD_KXR_SetAdasStartStop sends the same record for types 0, 2 and 4.
int RECORD_KXR_MD_Stop() {
    RECORD_KXR_Log(1, "MD_Stop - Start\n");
    const uint8_t record[kAdasRecordSize] = {};
    const int r = QENBB_AdasControl(RECORD_KXR_Handle(), record);
    if (r != 0) RECORD_KXR_Log(-1, "QZXVR_MD_Stop failed ret(%d)\n", r);
    RECORD_KXR_Log(1, "MD_Stop - End(%d)\n", r);
    return r;
}

int RECORD_KXR_Drive_Start() { return Status("Drive_Start", 1, "RECORD_KXR_Drive_Start failed ret(%d)\n"); }
// Leaving drive means going to status 16, the value RECORD_KXR_Motion_Start also sets; the engine
// itself is not stopped.
int RECORD_KXR_Drive_Stop() { return Status("Drive_Stop", 16, "RECORD_KXR_Drive_Stop failed ret(%d)\n"); }

// Detection starts after the status change, and also when that change failed. The caller sees the
// status result only.
int RECORD_KXR_Motion_Start() {
    const int r = Status("Motion_Start", 16, "RECORD_KXR_Motion_Start failed ret(%d)\n");
    RECORD_KXR_MD_Start();
    return r;
}

// Detection goes off first, then status 16 is set again. The end state differs from
// RECORD_KXR_Motion_Start only in detection.
int RECORD_KXR_Motion_Stop() {
    RECORD_KXR_Log(1, "Motion_Stop - Stop\n");
    RECORD_KXR_MD_Stop();
    QENBB_SetSeamless(RECORD_KXR_Handle(), 1);
    const int r = QENBB_SetStatus(RECORD_KXR_Handle(), 16, 0);
    if (r != 0) RECORD_KXR_Log(-1, "RECORD_KXR_Motion_Stop failed ret(%d)\n", r);
    RECORD_KXR_Log(1, "Motion_Stop - End(%d)\n", r);
    return r;
}

// Turns detection on as well, which the direct switch from drive to timelapse does not do.
int RECORD_KXR_Timelapse_Start() {
    const int r = Status("Timelapse_Start", 4, "RECORD_KXR_Timelapse_Start failed ret(%d)\n");
    RECORD_KXR_MD_Start();
    return r;
}

int RECORD_KXR_Timelapse_Stop() { return Status("Timelapse_Stop", 16, "RECORD_KXR_Timelapse_Stop failed ret(%d)\n"); }

// Picture types are 0 by day and 2 with night vision here. Any nonzero wdr becomes profile 1.
int RECORD_KXR_DriveToMotion(CAMWRITER_ISP_SETTING isp) {
    return Switch("DriveToMotion", 1, 16, 1, isp.nightVision ? 2 : 0, isp.wdr != 0 ? 1 : 0, false);
}

// Timelapse uses the odd picture types: with night vision on and wdr at 5, Switch gets picture
// type 3 and profile 1.
int RECORD_KXR_DriveToTimelapse(CAMWRITER_ISP_SETTING isp) {
    return Switch("DriveToTimelapse", 1, 4, 0, isp.nightVision ? 3 : 1, isp.wdr != 0 ? 1 : 0, false);
}

// Differs from the function above only in passing seamless 0. Both log under the same name, so the
// log does not tell them apart.
int RECORD_KXR_DriveToTimelapseNoSeamless(CAMWRITER_ISP_SETTING isp) {
    return Switch("DriveToTimelapse", 0, 4, 0, isp.nightVision ? 3 : 1, isp.wdr != 0 ? 1 : 0, false);
}

// On the way back to drive, detection is stopped and the picture settings are sent before status 1
// is set. The profile comes from RECORD_KXR_HdrProfile, not from wdr alone.
int RECORD_KXR_MotionToDrive(CAMWRITER_ISP_SETTING isp) {
    return Switch("MotionToDrive", 1, 1, -1, isp.nightVision ? 2 : 0, RECORD_KXR_HdrProfile(isp), true);
}

int RECORD_KXR_TimelapseToDrive(CAMWRITER_ISP_SETTING isp) {
    return Switch("TimelapseToDrive", 1, 1, -1, isp.nightVision ? 2 : 0, RECORD_KXR_HdrProfile(isp), true);
}

int RECORD_KXR_SetSeamless() {
    QENBB_SetSeamless(RECORD_KXR_Handle(), 1);
    return 1;
}

RECORD_UDATA_INFO RECORD_KXR_UserDataMake(const USERDATA_INFO& in) {
    RECORD_UDATA_INFO out{};
    out.accX = in.gsensorX;
    out.accY = in.gsensorY;
    out.accZ = in.gsensorZ;
    // North takes bits 0 and 1, east bits 2 and 3. North 1 with east 2 gives 1 | 8 = 9; higher
    // bits of either input are masked off so they cannot spill into the other.
    out.flags = static_cast<uint8_t>((in.gpsNorth & 3) | ((in.gpsEast & 3) << 2));
    out.speed = static_cast<float>(in.gpsSpeed);
    out.latitude = in.gpsLatitude;
    out.longitude = in.gpsLongitude;
    out.seconds = static_cast<uint32_t>(in.sec);
    return out;
}

int RECORD_KXR_PutUserData(const USERDATA_INFO& in) {
    const RECORD_UDATA_INFO rec = RECORD_KXR_UserDataMake(in);
    const int32_t sec = in.sec, usec = in.usec;
    // Milliseconds are the whole part of usec / 1000: 12 s and 345678 us print as 12.345.
    RECORD_KXR_Log(4, "[PUT UDATA] %d.%03dsec, X:%1.2f, Y:%1.2f, Z:%1.2f, LAT:%f, LONG:%f, Speed:%d, Time:%lld\n", sec,
                   usec / 1000, rec.accX, rec.accY, rec.accZ, rec.latitude, rec.longitude, in.gpsSpeed,
                   static_cast<long long>(sec));
    return QENBB_PutData(RECORD_KXR_Handle(), 0, &rec, sizeof rec);
}

// The engine fills three values, of which two are handed on. On failure info keeps its old
// content, and a null info still yields the engine's result.
int RECORD_KXR_StreamingGetInfo(STREAM_INFO* info) {
    int32_t out[3] = {};
    const int r = QENBB_StreamingGetInfo(RECORD_KXR_Handle(), out);
    if (r == 0 && info != nullptr) {
        info->width = out[0];
        info->height = out[1];
    }
    return r;
}

int RECORD_KXR_SetAdasStartStop(int type) {
    static const char* const kNames[] = {"ENCODER_ADS_ALL_STOP", "ENCODER_ADS_LDWS_START", "ENCODER_ADS_LDWS_STOP",
                                         "ENCODER_ADS_STOPNGO_START", "ENCODER_ADS_STOPNGO_STOP"};
    // Must come before kNames is indexed, which has entries for 0 to 4 only.
    if (type < 0 || type > 4) {
        RECORD_KXR_Log(0, "RECORD_KXR_SetAdasStartStop type error. type:%d\n", type);
        return -1;
    }
    RECORD_KXR_Log(0, "RECORD_KXR_SetAdasStartStop %s type:%d\n", kNames[type], type);
    static const char* const kWeights = "/mnt/blackbox/adas/weight.dat";
    const CAMWRITER_ADAS_PARAM& a = RecordVRParam().video[0].adas;
    // Each call sends a whole record. Types 0, 2 and 4 leave it all zero, and starting one
    // function leaves the enable bytes of the other and of motion detection at zero.
    uint8_t record[kAdasRecordSize] = {};
    if (type == 1) {
        record[0] = 1;
        const int32_t lane[12] = {a.ldwsDebug,
                                  15,
                                  480,
                                  320,
                                  a.ldwsLeftAngle,
                                  a.ldwsRightAngle,
                                  static_cast<int32_t>(static_cast<uint32_t>(a.centerX) * 480u / 176u),
                                  160,
                                  a.heightOffset_init,
                                  a.vertex_box_vgap,
                                  a.vertex_box_hgap,
                                  10};
        for (int i = 0; i < 12; ++i) PutLe32(record + 4 + 4 * i, lane[i]);
    } else if (type == 3) {
        record[468] = 1;
        // Copies the pointer itself, not the text, into the record. The string literal lives as
        // long as the program, so the address stays valid after this function returns.
        memcpy(record + 472, &kWeights, sizeof kWeights);
        const int32_t stop[6] = {a.stopngoDebug, 3, 480, 320, a.bonnetY, a.centerX};
        for (int i = 0; i < 6; ++i) PutLe32(record + 480 + 4 * i, stop[i]);
    }
    return QENBB_AdasControl(RECORD_KXR_Handle(), record);
}

int RECORD_KXR_StreamingChangeChannel(int channel) {
    QENBB_STREAM_CONTROL c{};
    c.command = 3;
    // Callers count channels from 1, the engine from 0: channel 1 selects camera 0.
    c.liveCamera = channel - 1;
    return QENBB_StreamingControl(RECORD_KXR_Handle(), &c);
}

void RECORD_KXR_NetReadyStatus(int status) { RecordNetReadyStatus(status); }

// Volume is the low byte and mute the next one: 0x0132 prints volume 50, mute 1. The value is only
// printed.
int RECORD_KXR_SetAudioEncoder(int value) {
    printf("\n\tSetAudioEncoder - volume:%d, mute:%d\n\n", value & 0xFF, (value >> 8) & 0xFF);
    fflush(stdout);
    return 1;
}

int RECORD_KXR_ParkEventAi() { return 0; }

int RECORD_KXR_EncodingClockChange(int up) {
    (void)up;
    return 1;
}

int RECORD_KXR_AdasRegion(const CAMWRITER_INFO& info) {
    (void)info;
    return 0;
}

int RECORD_KXR_GetRecMode() { return 0; }

namespace {

// Guards both strings below, which the control side and the audio callback use from different
// threads.
std::mutex gDumpMu;
// Empty means that no dump is running.
std::string gDumpPath;
std::string gDumpFailed;  // the path whose open failed last

}  // namespace

// A name starts a dump and null ends it. On ending, done gets the path just used, or an empty
// string if no dump was running.
int RECORD_KXR_AudioDump(const char* name, RECORD_KXR_DumpDone done) {
    if (name == nullptr) {
        std::string old;
        {
            std::lock_guard<std::mutex> lock(gDumpMu);
            // Taking the path away under the lock ends the writing: a callback in progress
            // finishes its block first, later ones find no path. Calling done after the lock is
            // released lets it use RECORD_KXR_AudioDumpPath without a deadlock.
            old.swap(gDumpPath);
        }
        if (done != nullptr) done(old.c_str());
        QENBB_PeekAudio(RECORD_KXR_Handle(), 0);
        return 0;
    }
    // The name comes from outside: only its base name, in the card's CONFIG
    // folder, is ever written.
    const char* slash = strrchr(name, '/');
    const std::string base = slash != nullptr ? slash + 1 : name;
    // A name ending in a slash leaves an empty base, and the two dot names mean folders, so none
    // of them can be a file.
    if (base.empty() || base == "." || base == "..") {
        RECORD_KXR_Log(0, "AudioDump: %s is no file name\n", name);
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(gDumpMu);
        // The folder takes 16 of the 64 characters, so a base name longer than 48 is cut. The path
        // is set before the engine is asked for sound, so the first block already has a target.
        gDumpPath = ("/mnt/mmc/CONFIG/" + base).substr(0, 64);
    }
    QENBB_PeekAudio(RECORD_KXR_Handle(), 1);
    return 0;
}

std::string RECORD_KXR_AudioDumpPath() {
    std::lock_guard<std::mutex> lock(gDumpMu);
    return gDumpPath;
}

// Opens, appends and closes for each block, so no descriptor is left over when a dump ends. No
// data and no running dump are normal cases and return 0.
int RECORD_KXR_AudioDumpCallBack(const void* data, int length) {
    if (data == nullptr || length <= 0) return 0;
    std::lock_guard<std::mutex> lock(gDumpMu);
    if (gDumpPath.empty()) return 0;
    const int fd = BoardOpen(gDumpPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Said once per dump: the engine hands sound many times a second.
        if (gDumpFailed != gDumpPath) {
            // Saved at once, because later calls may change errno before it is printed.
            const int err = errno;
            RECORD_KXR_Log(-1, "%s(): Failed to open '%s' (%d: %s)\n", __func__, gDumpPath.c_str(), err, strerror(err));
            gDumpFailed = gDumpPath;
        }
        return -1;
    }
    // A successful open forgets the failure, so a new failure on the same path is logged again.
    gDumpFailed.clear();
    const ssize_t n = write(fd, data, static_cast<size_t>(length));
    close(fd);
    // A short write counts as a failure; the rest of the block is not retried.
    return n == length ? 0 : -1;
}

// Logs the request and checks the channel: anything above 1 is refused.
int RECORD_KXR_VideoIconShow(int channel, int show) {
    RECORD_KXR_Log(3, "RECORD_KXR_VideoIconShow ch : %d, show : %d", channel, show);
    return channel > 1 ? -1 : 0;
}

int RECORD_KXR_UVC_ONOFF(int value, int channel) {
    void* handle = RECORD_KXR_Handle();
    if (handle != nullptr) {
        RECORD_KXR_Log(1, "RECORD_KXR_UVC_ONOFF value : %d, ch : %d", value, channel);
        QENBB_StreamingUVC(handle, value, channel);
    }
    return 0;
}

int RECORD_KXR_ExtAdasMoveRegion() {
    RECORD_KXR_Log(1, "%s Not supported! (EXT_ADAS is not defined)\n", "RECORD_KXR_ExtAdasMoveRegion");
    return 0;
}

// The text must go out in a single write without its ending zero; a short write counts as failed.
// The outcome is visible in the log only, since the caller gets 1 either way.
int RECORD_KXR_WriteSysfs(const char* path, const char* text) {
    const int fd = BoardOpen(path, O_WRONLY | O_SYNC | O_CLOEXEC, 0644);
    const size_t len = strlen(text);
    const bool ok = fd >= 0 && write(fd, text, len) == static_cast<ssize_t>(len);
    if (fd >= 0) close(fd);
    // Both formats take the text first and the path second, so they can share the arguments.
    RECORD_KXR_Log(1, ok ? "Write OK:%s > %s" : "Write Fail:%s > %s", text, path);
    return 1;
}

int RECORD_KXR_MediaCtrlInit() {
    RECORD_KXR_Log(1, "Media Ctrl Init - Start\n");
    RECORD_KXR_Log(1, "Media Ctrl Init - End\n");
    return 0;
}

// Leaves the file change to the receiver of the message and returns 1 without waiting for it.
int RECORD_KXR_TimelapseNextFile() {
    RecordThreadSend(RECORD_MSG_ID_CAMWRITER_ENCODING_TIMELAPSE_NEXT_FILE);
    return 1;
}

// Reports life in two places: a line in the log and an IPC message.
void RECORD_KXR_RunUpdate() {
    RecordLog(0, "Record run. it's not dead\n");
    RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_RUN_UPDATE);
}

void RECORD_KXR_RunTimerStart() { RecordVpmStart(); }

void RECORD_KXR_RunTimerStop() { RecordVpmStop(); }

int RECORD_KXR_ErrorReport(int type) { return ErrorReport(type); }
