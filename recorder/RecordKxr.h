// The recorder's engine adapter: translates the recorder information record
// into the recording engine's configuration, starts and controls the engine,
// and receives its callbacks. Called on RecordThread unless a function says
// otherwise; the callbacks run on the engine's threads.
#pragma once

#include <string>

#include <cstdint>
#include <ctime>

#include "CamwriterInfo.h"
#include "FileRemoveInfo.h"
#include "PhoneRecords.h"
#include "UserdataInfo.h"
#include "qenbb.h"

// ---- logging ("[RECORD-KXR] ", BB_DEBUG_RECORD_KXR) -----------------------
void RECORD_KXR_LogInit();
void RECORD_KXR_LogDeinit();
void RECORD_KXR_Log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- the recorder's own engine settings ----------------------------------
struct RECORD_VIDEO_SETTING {
    int32_t channel;
    int32_t devIndex;
    int32_t width;  // capture size
    int32_t height;
    int32_t encWidth;
    int32_t encHeight;
    int32_t driveBitrate;
    int32_t parkBitrate;
    int32_t driveFramerate;
    int32_t parkFramerate;
    int32_t driveEncFramerate;
    int32_t parkEncFramerate;
    int32_t gop;
    int32_t pcnt;
    int32_t gop2;
    int32_t userdata;
    int32_t md;
    int32_t mdParam1;
    int32_t mdParam2;
    int32_t raw;
    int32_t analysis[3];  // 15, 176, 144
    int32_t rawDebug;
    CAMWRITER_ADAS_PARAM adas;
    int32_t textoverlay;
    int32_t jpeg;
    int32_t eventjpeg;
    int32_t userjpeg;
    int32_t jpegText;
    int32_t wifi;
};

struct RECORD_DISPLAY_SETTING {
    int32_t enable;
    int32_t toporder;
    int32_t channel;
    int32_t flip;
    int32_t startx;
    int32_t starty;
    int32_t width;
    int32_t height;
    int32_t lr;
    int32_t zoom;
};

struct RECORD_AUDIO_SETTING {
    int32_t stereo;
    int32_t bits;
    int32_t samplerate;
    int32_t volume;
    int32_t bitrate;  // the mute flag
};

// The kind table's name maker of a row: the name from the time, the row's
// prefix and the channel into out (QENBB_PATH_MAX bytes); temp > 0 asks for
// the unfinished extension. Its done reporter tells the record layer of a
// finished file. Both return 0.
using RECORD_KXR_RowNameMaker = int (*)(void* fileman, int channel, int row, const struct tm* t, char* out, int temp);
using RECORD_KXR_RowDoneReporter = int (*)(void* fileman, int kind, const char* name, int channel, int bad);

// One row of the kind table (continuous, event, park, -, manual, snapshots).
struct RECORD_STORAGE_ROW {
    int32_t enable;
    int32_t duration;  // ms
    int32_t preDuration;
    int32_t timelapseDuration;
    int32_t ratio;
    int32_t fileSize[4];
    int32_t fileNum;
    int32_t reserved;
    char mountPath[32];
    char folderName[32];
    char extension[32];
    char prefix[32];
    RECORD_KXR_RowNameMaker nameMaker;
    RECORD_KXR_RowDoneReporter doneReporter;
};
constexpr int RECORD_STORAGE_ROWS = 7;

struct RECORD_STORAGE_SETTING {
    RECORD_STORAGE_ROW row[2][RECORD_STORAGE_ROWS];  // block 0 only is filled
    int32_t drive_timelapse;
    int32_t drive_timelapse_fps[4];
    int32_t park_timelapse;
    int32_t park_timelapse_fps[4];
    int32_t syncflush;
    int32_t flushSize;
};

struct RECORD_VR_PARAM {
    RECORD_VIDEO_SETTING video[4];
    RECORD_DISPLAY_SETTING display[4];
    RECORD_AUDIO_SETTING audio;
    RECORD_STORAGE_SETTING storage;
};
// The adapter's settings (RecordThread only).
RECORD_VR_PARAM& RecordVRParam();

// Start arguments of a recording period, by value.
struct RECORD_START_ARGS {
    CAMWRITER_TIMELAPSE timelapse;
    uint8_t frontMotion;
    uint8_t rearMotion[4];
    uint8_t adas;
    int32_t driveBitrate[4];
    int32_t parkBitrate[4];
    uint8_t memoryManage;
    uint8_t volume;
    uint8_t mute;
};

// ---- engine set-up --------------------------------------------------------
// Class size of a channel (channels 0 and 1 FHD, 2 and 3 none); returns the rank.
int RECORD_KXR_GetResolution(int channel, int* width, int* height);
// Creates the engine once; 1 even when the engine cannot be created.
int RECORD_KXR_Init(int rearTotal, const uint8_t rearIndex[3], const int32_t rearResolution[3]);
int RECORD_KXR_ConfigInit();
int RECORD_KXR_SetChannels(int rearTotal, const uint8_t rearIndex[3], const int32_t rearResolution[3]);
int RECORD_KXR_TotalVideo();
void RECORD_KXR_MediaReconfigBitrate(const int32_t drive[4], const int32_t park[4]);
int RECORD_KXR_MediaInit(int type, const CAMWRITER_INFO& info, const RECORD_START_ARGS& args);
int RECORD_KXR_SetDisplay(int set);
int RECORD_KXR_DisplayReconfig();
int RECORD_KXR_DisplayInit();
int RECORD_KXR_DisplayOnOff(int off);
int RECORD_KXR_SetDisplayReverse(int value);
int RECORD_KXR_GetFbInfo();
int SetBitrate(int recordMode);
int RECORD_KXR_SetBitrateMode(int flag);
int RECORD_KXR_SetIsp(int pictureType, int profile);
int RECORD_KXR_PreviewStart();
// The engine handle (null before a successful init).
void* RECORD_KXR_Handle();
// The media record kept for the engine (tests, logs).
const QENBB_MEDIA_PARAM& RECORD_KXR_MediaParam();

// Capture callbacks (engine threads).
int RECORD_KXR_MotionCallback(void* engine, int channel, int state);
int RECORD_KXR_CapErrCallback(int channel, int error);
int RECORD_KXR_StopCallback(void* engine, int error, const char* text);
int RECORD_KXR_AudioDumpCallBack(const void* data, int length);

// ---- engine start ---------------------------------------------------------
// Type 1 drive, 4 park. Result of the engine start; a failure is reported
// through ErrorReport and ends the recorder.
int RECORD_KXR_Start(int type, const RECORD_START_ARGS& args);
// The start record of the last start (tests, logs).
const QENBB_START_PARAM& RECORD_KXR_StartParam();
// The HDR profile rule shared by the engine start and the mode switches.
int RECORD_KXR_HdrProfile(const CAMWRITER_ISP_SETTING& isp);

// ---- engine mode control --------------------------------------------------
int RECORD_KXR_Stop();
int RECORD_KXR_FastStop(int value);
int RECORD_KXR_FastStopFlag();
void RECORD_KXR_ClearFastStop();
int RECORD_KXR_Pause();
int RECORD_KXR_Resume(int a, int b);
// Event types 1 and 8 G-sensor, 2 motion, 3 manual; 1 for any other type.
int RECORD_KXR_EventStart(int type);
int RECORD_KXR_EventStop();
// A picture of each channel: types 1, 7, 8 event, 2 park, 3, 4 manual; -1 otherwise.
int RECORD_KXR_Jpeg_Capture(int type);
int RECORD_KXR_MD_Start();
int RECORD_KXR_MD_Stop();
int RECORD_KXR_Set_MD_Param(const int32_t front[2], const int32_t rear[3][2]);
int RECORD_KXR_Drive_Start();
int RECORD_KXR_Drive_Stop();
int RECORD_KXR_Motion_Start();
int RECORD_KXR_Motion_Stop();
int RECORD_KXR_Timelapse_Start();
int RECORD_KXR_Timelapse_Stop();
int RECORD_KXR_DriveToMotion(CAMWRITER_ISP_SETTING isp);
int RECORD_KXR_DriveToTimelapse(CAMWRITER_ISP_SETTING isp);
int RECORD_KXR_DriveToTimelapseNoSeamless(CAMWRITER_ISP_SETTING isp);
int RECORD_KXR_MotionToDrive(CAMWRITER_ISP_SETTING isp);
int RECORD_KXR_TimelapseToDrive(CAMWRITER_ISP_SETTING isp);
int RECORD_KXR_SetSeamless();
// The 72-byte per-frame record of the engine.
struct RECORD_UDATA_INFO {
    uint8_t reserved0[40];
    float accX;
    float accY;
    float accZ;
    uint8_t flags;  // bits 0-1 north/south, bits 2-3 east/west
    uint8_t reserved53[3];
    float speed;
    float latitude;
    float longitude;
    uint32_t seconds;
};
BB_RECORD_SIZE(RECORD_UDATA_INFO, 72);
BB_RECORD_OFFSET(RECORD_UDATA_INFO, accX, 40);
BB_RECORD_OFFSET(RECORD_UDATA_INFO, flags, 52);
BB_RECORD_OFFSET(RECORD_UDATA_INFO, speed, 56);
BB_RECORD_OFFSET(RECORD_UDATA_INFO, longitude, 64);
BB_RECORD_OFFSET(RECORD_UDATA_INFO, seconds, 68);
RECORD_UDATA_INFO RECORD_KXR_UserDataMake(const USERDATA_INFO& in);
// Runs on the IPC thread.
int RECORD_KXR_PutUserData(const USERDATA_INFO& in);

// ---- text overlay -----------------------------------------------------------
// The overlay line for a frame of a rear (1) or front (0) camera, cut to
// size - 2 characters; its length, or -1 for no buffer.
int RECORD_KXR_MakeOsdText(char* buffer, int size, int rear, int tempFlag, int reason);
// The engine's overlay callback for every channel, on the engine's thread.
int RECORD_KXR_OsdTextCallback(char* buffer, int size, int rear);
void RECORD_KXR_SetTempOn(int flag);
// The bench mode's ISP overlay (engine thread), in place of the line: the
// info callback writes the statistics line of channel 0 into buffer (160
// bytes) unless fill is set, and draws it; the text callback draws a text
// at (x, y) double size. Frames are the engine's pictures of width x height.
int RECORD_KXR_IspInfoCallback(void* frame, char* buffer, int fill, int width, int height);
int RECORD_KXR_IspTextCallback(void* frame, const char* text, int x, int y, int width, int height);
// The lines of the ISP data path's file at the top (when the path begins
// with "/" and opens), then text double size at the bottom, with the
// temperature when tempFlag > 0.
int RECORD_KXR_DrawDebugText(void* frame, const char* text, int width, int height, int tempFlag);
// The statistics' time reference is cleared: the next line counts 0 since
// the previous frame (after a stop or a pause).
void RECORD_KXR_IspTimeReset();

// ---- small controls -------------------------------------------------------
int RECORD_KXR_StreamingGetInfo(STREAM_INFO* info);
int RECORD_KXR_EncodingClockChange(int up);
// Driver assistance: 0 all off, 1 lane departure on, 2 off, 3 stop-and-go on, 4 off.
int RECORD_KXR_SetAdasStartStop(int type);
// The live view's channel (from 1).
int RECORD_KXR_StreamingChangeChannel(int channel);
// The result of a stream command (0 done, -1 failed) for the waiting request.
void RECORD_KXR_NetReadyStatus(int status);
// Volume (low byte) and mute (next byte) reach the engine with the next start.
int RECORD_KXR_SetAudioEncoder(int value);
int RECORD_KXR_ParkEventAi();
int RECORD_KXR_AdasRegion(const CAMWRITER_INFO& info);
int RECORD_KXR_GetRecMode();
// The audio dump for tests: a name starts it (its base name, as a file of
// the card's CONFIG folder, at most 64 characters of path; the engine's
// audio is appended to it); null ends it, calling done (when given) with
// the dump's path. 0, or -1 for a name that is no base name.
using RECORD_KXR_DumpDone = void (*)(const char* path);
int RECORD_KXR_AudioDump(const char* name, RECORD_KXR_DumpDone done);
// The dump's file, "" when none runs.
std::string RECORD_KXR_AudioDumpPath();
// Operations nothing in this model calls.
int RECORD_KXR_VideoIconShow(int channel, int show);
int RECORD_KXR_UVC_ONOFF(int value, int channel);
int RECORD_KXR_ExtAdasMoveRegion();
int RECORD_KXR_WriteSysfs(const char* path, const char* text);
int RECORD_KXR_MediaCtrlInit();
int RECORD_KXR_TimelapseNextFile();
void RECORD_KXR_RunUpdate();
void RECORD_KXR_RunTimerStart();
void RECORD_KXR_RunTimerStop();
int RECORD_KXR_ErrorReport(int type);

// ---- card storage and naming ----------------------------------------------
// Recording kinds: bit, folder on the card, prefix of the name, extension.
struct RECORD_KXR_KIND {
    int bit;
    const char* folder;
    const char* prefix;
    const char* ext;
};
// The kind of a bit (1, 2, 4, 8, 16, 32, 64), null for any other value.
const RECORD_KXR_KIND* RECORD_KXR_KindOf(int bit);

// The file manager's name patterns (POSIX extended, matched ignoring case)
// and the reserve files' names.
constexpr const char* RECORD_KXR_TIME_PATTERN = "^[0-9]{8}+_[0-9]{6}$";
constexpr const char* RECORD_KXR_NAME_PATTERN = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
constexpr const char* RECORD_KXR_RESERVE_PATTERN =
    "^.[R]{1}[V]{1}[X]{1}+_[R]{1}[E]{1}[C]{1}+_[R]{1}[E]{1}[S]{1}[E]{1}[R]{1}[V]{1}[E]{1}[A-Z0-9]{1}[0-9]{4}\\.[S]{1}[Y]{1}[S]{1}$";
constexpr const char* RECORD_KXR_RESERVE_PREFIX = ".RVX_REC_RESERVED";

// The card settings, taken from the information record by the card set-up
// (only element 0 of each fixed size is used).
struct RECORD_FILEMAN_PARAM {
    int32_t fixedEnable;
    int32_t memoryManage;
    CAMWRITER_FIXED_SIZE fixed;
    CAMWRITER_SD_RATIO sd[2];  // card 1, card 2
};
RECORD_FILEMAN_PARAM RECORD_KXR_FileManParamOf(const CAMWRITER_INFO& info);

void RECORD_KXR_StorageInit();
// 0 ready, 1 card 1 or 2 card 2 needs formatting, -1 no usable card. Sends
// the newest of rtcTm and the cards' newest recordings to the controller.
int RECORD_KXR_SD_Init(int type, const CalendarTime& rtcTm, int* fileCount);
// Opens the file manager of each card into handles[2]; newest becomes the
// newest of itself and the cards' newest recordings (*found tells whether a
// recording was found). 0, or 1 / 2 for the card that needs formatting.
int RECORD_KXR_FileMan_Init(int type, void* handles[2], const RECORD_FILEMAN_PARAM& param, struct tm* newest,
                            bool* found, int* fileCount);
// Recordings of a kind on both cards (0: all).
int RECORD_KXR_GetTotalFileNum(int kind);
void RECORD_KXR_FileMan_Refresh();
void RECORD_KXR_FileMan_DeInit();
int RECORD_KXR_DeInit();
int RECORD_KXR_StorageCheck();
int RECORD_KXR_GetFileTime(const char* path, struct tm* tm);
int RECORD_KXR_TmCompare(const struct tm* a, const struct tm* b);
int RECORD_KXR_file_compare_func(const char* name1, const char* name2);
// The file manager handle of a card (0, 1), null when none.
void* RECORD_KXR_FileManHandle(int card);

// ---- recording names and completion -------------------------------------
// Engine callbacks of the start record (engine threads).
int RECORD_KXR_FileMan_GetFileName(void* fileman, int channel, int kind, const struct tm* start, char* path);
int RECORD_KXR_FileMan_GetJpgFileName(void* fileman, int channel, int kind, const struct tm* start, char* path);
int RECORD_KXR_FileMan_RecDone(void* fileman, int kind, const char* path, int channel, int bad);
int RECORD_KXR_FileMan_JpgRecDone(void* fileman, int kind, const char* path, int channel, int size, int bad);
int RECORD_KXR_ThumbnailCapture(void* fileman, int channel, const char* path);
int RECORD_KXR_ThumbnailDone(int db, const uint8_t* data, int size, void* request);
// The name maker the file manager calls: the next free second from start
// (null: now). out holds QENBB_PATH_MAX bytes.
int RECORD_KXR_MakeName(char* out, const char* folder, const struct tm* start, const char* prefix, int channel,
                        const char* ext);
// The done reporters of the kinds.
int RECORD_KXR_FileMan_InfRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_EvtRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_ParkRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_UserRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_UserJpgRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_EventJpgRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_ParkEventJpgRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_ParkEvtRecDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_EvtEncDone(void* fileman, int kind, const char* name, int channel, int bad);
int RECORD_KXR_FileMan_UserEncDone(void* fileman, int kind, const char* name, int channel, int bad);
// The kind table's name makers.
int RECORD_KXR_FileMan_InfGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp);
int RECORD_KXR_FileMan_EvtGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp);
int RECORD_KXR_FileMan_ParkGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp);
int RECORD_KXR_FileMan_UserGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp);
int RECORD_KXR_FileMan_ParkEvtGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                          int temp);
int RECORD_KXR_FileMan_UserJpgGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                          int temp);
int RECORD_KXR_FileMan_EventJpgGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                           int temp);
int RECORD_KXR_FileMan_ParkEventJpgGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                               int temp);
// Repair of an unfinished recording by the repair tool (the file manager's
// thread); path may become the repaired file's new name.
int RECORD_KXR_FileMan_Recovery(char* path);
void RECORD_KXR_FileMan_RemovedCallback(const char* path, int db);
int RECORD_KXR_RecRemove(const FILE_REMOVE_INFO& info);
int GetTimeFromFilename(const char* name, struct tm* tm);
