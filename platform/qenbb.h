// Recording engine of the media framework (libqenblackbox), with the
// framework's qen_init/qen_deinit. Host: no camera, ISP, encoder or display.
// The engine writes real clips: MJPEG AVI files whose frames are one
// libjpeg-turbo picture per channel, padded to the configured bit rate, with
// silent 16 kHz PCM audio and the 328-byte path chunk last. Clips are named
// and finished through the recorder's callbacks. Time runs BB_SIM_SPEED times
// faster than real time (default 1), so a 60 s clip takes 60 / speed seconds.
//
// Records that carry pointers are named structures in the engine's field
// order; their sizes on this host are not the board's. Every call returns 0
// on success unless it says otherwise. Callbacks run on the engine's own
// writer thread, never while the engine holds its lock, so they may call
// back into the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "RecordLayout.h"

constexpr int QENBB_MAX_VIDEO = 4;
constexpr int QENBB_MAX_STORAGE = 2;
constexpr int QENBB_PATH_MAX = 256;  // clip paths, with the NUL

// Engine status values of QENBB_SetStatus.
constexpr int QENBB_STATUS_DRIVE = 1;
constexpr int QENBB_STATUS_EVENT = 2;
constexpr int QENBB_STATUS_PARK = 4;
constexpr int QENBB_STATUS_MANUAL = 8;
constexpr int QENBB_STATUS_STANDBY = 16;

// Naming: fills path (QENBB_PATH_MAX bytes) with the board path the clip of
// kind (1, 2, 4, 8) and channel (from 1) is written to. start is the clip's
// first frame in local time. Returns 0 when a name was made; any other result
// or an empty path writes nothing for that clip.
using QENBB_NameCallback = int (*)(void* fileman, int channel, int kind, const struct tm* start, char* path);
// Snapshot naming: kind 2 event, 4 park or 8 manual picture.
using QENBB_JpgNameCallback = int (*)(void* fileman, int channel, int kind, const struct tm* start, char* path);
// A clip has been opened: the recorder may ask for its thumbnail.
using QENBB_ThumbnailCallback = int (*)(void* fileman, int channel, const char* path);
// A clip is closed. bad: 0 complete; 1 shorter than 1 s; 2 shorter than the
// event pre-time; below 0 it reached the pre-sized file's end and was cut.
using QENBB_DoneCallback = int (*)(void* fileman, int kind, const char* path, int channel, int bad);
using QENBB_JpgDoneCallback = int (*)(void* fileman, int kind, const char* path, int channel, int size, int bad);
// Storage error check, asked about once a second while recording.
using QENBB_StorageCheckCallback = int (*)();
// Encoder stop or error.
using QENBB_StopCallback = int (*)(void* engine, int error, const char* text);
using QENBB_CapErrCallback = int (*)(int channel, int error);
using QENBB_MotionCallback = int (*)(void* engine, int channel, int state);
// Overlay text of a channel, asked ten times a second of recording per
// channel; its picture is made again when the text changed.
using QENBB_OsdTextCallback = int (*)(char* text, int size, int rear);
using QENBB_AudioCallback = int (*)(const void* data, int length);
// A custom picture is ready: data and size of the JPEG, the request it answers.
using QENBB_JpegDoneCallback = int (*)(int db, const uint8_t* data, int size, void* request);
// The ISP overlay of the bench mode, in place of the overlay line: called
// for each picture of the channel with the frame to draw into (host: RGB, 3
// bytes a pixel) of width x height. The info callback writes its line into
// buffer (160 bytes) unless fill is set, and draws it; the text callback
// draws text at (x, y).
using QENBB_IspInfoCallback = int (*)(void* frame, char* buffer, int fill, int width, int height);
using QENBB_IspTextCallback = int (*)(void* frame, const char* text, int x, int y, int width, int height);

// The 120-byte init record.
struct QENBB_INIT_PARAM {
    char maker[24];
    uint8_t reserved24[24];
    char model[24];
    char version[24];
    uint8_t reserved96[24];
};
BB_RECORD_SIZE(QENBB_INIT_PARAM, 120);
BB_RECORD_OFFSET(QENBB_INIT_PARAM, model, 48);
BB_RECORD_OFFSET(QENBB_INIT_PARAM, version, 72);

struct QENBB_VIDEO_PARAM {
    int32_t channel;
    char capdev[16];   // "/dev/video0"; "" for none
    char dispdev[16];  // "" for none
    int32_t capencbufs;
    int32_t capdispbufs;
    int32_t preview_en;
    char pixfmt[8];  // "NV21"
    char codec[8];   // "H264"; the host writes MJPEG whatever it says
    int32_t capwidth;
    int32_t capheight;
    int32_t encwidth;  // the clip's picture size
    int32_t encheight;
    int32_t bitrate;  // bit/s
    int32_t capfps;
    int32_t encfps;  // frame divisor: one frame of encfps captured ones is kept (0 or 1 keeps all)
    int32_t gop;
    int32_t pcnt;
    int32_t gop2;
    int32_t customclk;
    int32_t wdr;
    int32_t md;  // 2 while motion detection may run
    QENBB_CapErrCallback caperr;
    int32_t tuning[8];  // the board encoder's fixed values; kept, not used
    char fontpath[128];
    int32_t fontsize;
    int32_t fontstyle;
    int32_t texton;
    int32_t texty;
    QENBB_OsdTextCallback osdtext;
    int32_t rear;  // 1 for a rear channel (overlay text)
    QENBB_MotionCallback motion;
    // The bench mode's ISP overlay: with ispinfo set the channel's pictures
    // carry it instead of the osdtext line.
    QENBB_IspInfoCallback ispinfo;
    QENBB_IspTextCallback isptext;
};

struct QENBB_AUDIO_PARAM {
    int32_t channels;
    int32_t bits;
    int32_t samplerate;
    int32_t volume;
    int32_t mute;
    int32_t bitrate;
    char device[16];
    int32_t tuning[5];
    QENBB_AudioCallback dump;  // receives PCM while QENBB_PeekAudio is on
};

struct QENBB_MEDIA_PARAM {
    int32_t videonum;
    QENBB_VIDEO_PARAM video[QENBB_MAX_VIDEO];
    QENBB_AUDIO_PARAM audio;
    // Four frame counters (one per channel) that the engine keeps current;
    // written with atomic stores, so readers load them atomically.
    uint32_t* alive;
};

// One 76-byte display layout.
struct QENBB_DISPLAY_LAYOUT {
    int32_t word0;
    int32_t word1;
    int32_t word2;  // 1
    int32_t startx;
    int32_t starty;
    int32_t width;
    int32_t height;
    int32_t toporder;
    int32_t enable;
    int32_t word9;
    int32_t flip;
    int32_t channel;
    int32_t zero[4];
    int32_t fps;
    int32_t word17;  // 2
    uint8_t flag;
    uint8_t pad[3];
};
BB_RECORD_SIZE(QENBB_DISPLAY_LAYOUT, 76);
BB_RECORD_OFFSET(QENBB_DISPLAY_LAYOUT, enable, 32);
BB_RECORD_OFFSET(QENBB_DISPLAY_LAYOUT, fps, 64);

struct QENBB_ISP_PARAM {
    const char* datafile;  // may be null
    int32_t zero;
    int32_t debug;
    const char* opd;  // may be null
};

// One card of the start record.
struct QENBB_STORAGE_PARAM {
    char name[12];  // "SD-1", "SD-2"
    int32_t index;
    int32_t enable;
    int32_t infdur;  // ms
    int32_t prvevt;
    int32_t evtdur;
    int32_t prvprk;
    int32_t prkdur;
    int32_t prvusr;
    int32_t usrdur;
    int32_t margin;
    int32_t marginLow;
    int32_t fileformat;  // 0 AVI, the only one the host writes
    QENBB_NameCallback getname[4];  // kinds 1, 2, 4, 8
    QENBB_JpgNameCallback getjpgname[2];  // event, manual snapshots
    QENBB_ThumbnailCallback thumbnail;
    QENBB_DoneCallback done[4];
    QENBB_JpgDoneCallback jpgdone[2];
    uint8_t flag112;
    void* fileman;  // passed back to the callbacks
    int32_t rtype;  // kind bits recorded on this card
    int32_t startrtype;  // status to start in
    uint8_t flag128;
    int32_t timelapse;  // 1 for time-lapse parking clips
    int32_t timelapse_fps;  // play rate of those clips
    int32_t timelapse_pcnt;
    int32_t timelapse_dur;  // ms
    int32_t inf_timelapse;
    int32_t inf_timelapse_fps;
    int32_t inf_timelapse_pcnt;
    int32_t timeinfdur;
    int32_t value164;
    uint8_t nooverfile;
    int32_t delshortinf;  // 1: a continuous clip shorter than 1 s is reported bad
    char maker[8];
    QENBB_StorageCheckCallback storagecheck;
};

struct QENBB_START_PARAM {
    QENBB_STORAGE_PARAM storage[QENBB_MAX_STORAGE];
    char maker[8];
    int32_t usemd;
    QENBB_StopCallback stopcb;
    void* handle;
    int32_t streaming;
    char streamcodec[4];
    int32_t value596;
    uint8_t flag600;
    int32_t streamwidth;
    int32_t streamheight;
    int32_t streambitrate;
    uint8_t flag617;
    int32_t integrity;
    int32_t value632;
    int32_t initdropms;
    int32_t value640;
    char fbdev[16];
    int32_t fbxres;
    int32_t fbyres;
    int32_t fbrotate;
    int32_t fbbpp;
    uint8_t flag752;
    uint8_t parkmode;    // preview off while parking
    uint8_t previewuse;  // the preview may be used
    uint8_t flag755;
    uint8_t flag756;
    uint8_t flag757;
    uint8_t flag758;
};

// Custom picture request (thumbnails).
struct QENBB_JPEG_REQUEST {
    int32_t width;
    int32_t height;
    int32_t quality;
    int32_t maxsize;
    char path[136];
    QENBB_JpegDoneCallback done;
    int32_t db;  // handed back to done
};

// The 108-byte stream control record.
struct QENBB_STREAM_CONTROL {
    int32_t command;  // 1 live, 2 recorded video, 3 change track or channel, 4 stop
    const char* mount;
    int32_t port;
    char iface[16];
    uint8_t liveVideo;
    int32_t liveCamera;  // also the channel of command 3
    uint8_t liveAudio;
    uint8_t reserved37[7];
    const char* vodPath;
    void* vodListEntry;
    int32_t vodVideo;  // also the track of command 3
    uint8_t vodAudio;
    uint8_t reserved57[47];
    int32_t protocol;  // 1 RTP/RTSP, 2 HLS, 4 WebRTC
};
BB_BOARD_RECORD_SIZE(QENBB_STREAM_CONTROL, 108);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, mount, 4);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, port, 8);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, iface, 12);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, liveVideo, 28);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, liveCamera, 32);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, liveAudio, 36);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, vodPath, 44);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, vodListEntry, 48);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, vodVideo, 52);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, vodAudio, 56);
BB_BOARD_RECORD_OFFSET(QENBB_STREAM_CONTROL, protocol, 104);

int qen_init(const char* plugincache);
int qen_deinit();

// A handle, or null on failure.
void* QENBB_Init(const QENBB_INIT_PARAM* param);
int QENBB_Deinit(void* handle);
int QENBB_SetMedia(void* handle, const QENBB_MEDIA_PARAM* media);
int QENBB_SetDisplay(void* handle, const QENBB_DISPLAY_LAYOUT* layouts, int count);
int QENBB_SetDisplayReverse(void* handle, int which, int value);
int QENBB_SetISP(void* handle, const QENBB_ISP_PARAM* isp);
int QENBB_PreviewStart(void* handle);
// Starts recording in each enabled card's startrtype. Fails (-1) without
// media, when already running, or when the board root holds
// /run/qenbb/start_fail (a test's fault).
int QENBB_Start(void* handle, const QENBB_START_PARAM* param);
int QENBB_SetStatus(void* handle, int status, int arg);
int QENBB_SetSeamless(void* handle, int flag);
int QENBB_SetVBitRate(void* handle, int channel, int rate, int other);
// A picture per channel through the snapshot callbacks of the storage that
// records kind; -1 when not recording.
int QENBB_CaptureJpeg(void* handle, int kind, int arg, void* reserved);
int QENBB_CaptureJpegCustom(void* handle, int arg, const QENBB_JPEG_REQUEST* request);
// 936-byte control record; its motion part (byte 828, four entries of 12
// bytes starting with an enable byte) switches motion detection.
int QENBB_AdasControl(void* handle, const void* record);
int QENBB_PutData(void* handle, int arg, const void* record, int size);
// Stop: every open clip is finished through the done callbacks before it
// returns. fast 1 is the power-off stop.
int QENBB_Stop(void* handle, int value, int fast = 0);
int QENBB_Pause(void* handle, int on);
int QENBB_Resume(void* handle, int a, int b);
// 0 or more on success, below 0 on failure. 1 serves the running engine's
// pictures of liveCamera over RTSP, 2 the clip at vodPath (a board path), at
// the interface's address (loopback on a host), port and mount; one stream
// at a time, a second start fails. 3 moves a live stream to liveCamera, 4
// ends the stream. Only protocol 1 (RTP/RTSP) is served.
int QENBB_StreamingControl(void* handle, const QENBB_STREAM_CONTROL* control);
// out: width, height, offered protocols. The size is the picture of the
// stream being served, or with none the one a live stream of the front
// camera would carry; -1 before the media is set.
int QENBB_StreamingGetInfo(void* handle, int32_t* out);
int QENBB_StreamingUVC(void* handle, int on, int channel);
int QENBB_PeekAudio(void* handle, int on);

// The ISP's statistics of a channel (the vendor ISP library that the media
// framework runs). Host: no ISP; the brightness is the mean level of the
// engine's picture of that channel, the sensor values a fixed daylight
// exposure. 0, or -1 for a channel without a picture.
struct ISP_INFO {
    int32_t brightness;
    int32_t iso;
    int32_t exposure;  // µs
    int32_t gain;      // 16 is 1x
    int32_t temperature;
    int32_t pltm;
    int32_t pltm2;
};
int isp_get_info(int channel, ISP_INFO* out);

// Host views for tests and logs.
struct QENBB_HOST_STATE {
    int running;
    int paused;
    int status;  // the status of card 1's writer
    int seamless;
    int mediaSet;
    int displayCount;
    int motionOn;
    int motionThreshold[QENBB_MAX_VIDEO];  // per channel while detection is on
    int peekAudio;
    int bitrate[QENBB_MAX_VIDEO];
    int streamCommand;  // last accepted stream command, 0 none
    // The pre-time ring of each channel: frames held and the bytes they take
    // (entries and the distinct pictures they share).
    int ringFrames[QENBB_MAX_VIDEO];
    int64_t ringBytes[QENBB_MAX_VIDEO];
};
bool QENBB_HostState(void* handle, QENBB_HOST_STATE* out);
// The configuration kept from the last calls (copies).
bool QENBB_HostMedia(void* handle, QENBB_MEDIA_PARAM* out);
bool QENBB_HostStart(void* handle, QENBB_START_PARAM* out);
int QENBB_HostDisplay(void* handle, QENBB_DISPLAY_LAYOUT* out, int max);
// The last driver-assistance record (936 bytes) given; the number of calls.
int QENBB_HostAdas(void* handle, uint8_t* out936);
// The speed factor in use (the board clock's, read once).
double QENBB_HostSpeed();
