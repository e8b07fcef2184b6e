// Player engine of the media framework (libqenplayer). Host: it plays the
// recording engine's clips for real: RIFF AVI with MJPEG video and optional
// 16-bit PCM, read through their idx1 index (or, when the index is missing or
// cut, through the chunks the file holds), decoded with libjpeg-turbo at the
// clip's frame rate, drawn into the board root's frame buffer /dev/fb0
// (480x320, 32 bits B,G,R,A, stride 1920; missing: logged once, no display),
// and the sound sent to ALSA (the board root's /etc/asound.conf when present,
// else ALSA's "null" device). A still picture is a JPEG file drawn once.
//
// Calls come from one thread (the player's); the engine's own thread only
// decodes, draws and calls the event callback, which must not call back into
// the engine. Every call returns 0 on success, -1 on failure.
#pragma once

#include <cstdint>

#include "RecordLayout.h"

constexpr int QENPLAYER_MAX_TRACK = 5;
constexpr int QENPLAYER_PATH_MAX = 64;

// Engine events: the fourth argument of the event callback.
constexpr int QEN_EVT_NONE = 0;
constexpr int QEN_EVT_START = 1;
constexpr int QEN_EVT_STOP = 2;
constexpr int QEN_EVT_EOS = 3;
constexpr int QEN_EVT_POS = 4;
constexpr int QEN_EVT_DFLOW = 64;
constexpr int QEN_EVT_ERR = 99;

// handle and user as given to QENPLAYER_Init; param: the position in ms for
// START, POS and EOS, the failing track for ERR.
using QENPLAYER_EventCallback = void (*)(void* handle, void* user, int64_t param, int event);

// The 348-byte media record.
struct QENPLAYER_MEDIA {
    char path[QENPLAYER_MAX_TRACK][QENPLAYER_PATH_MAX];
    int32_t count;
    int32_t zero324;
    int32_t multidec;
    uint8_t still;
    uint8_t reserved333[7];
    uint8_t reusedec;     // set by the engine
    uint8_t zoomSupport;  // set by the engine
    uint8_t reserved342[6];
};
BB_RECORD_SIZE(QENPLAYER_MEDIA, 348);
BB_RECORD_OFFSET(QENPLAYER_MEDIA, count, 320);
BB_RECORD_OFFSET(QENPLAYER_MEDIA, multidec, 328);
BB_RECORD_OFFSET(QENPLAYER_MEDIA, still, 332);
BB_RECORD_OFFSET(QENPLAYER_MEDIA, reusedec, 340);
BB_RECORD_OFFSET(QENPLAYER_MEDIA, zoomSupport, 341);

// One channel's place on the display: the 72-byte display record.
struct QENPLAYER_DISPLAY_DEV {
    int32_t word0;
    int32_t dispWidth;   // 480
    int32_t dispHeight;  // 320
    int32_t word3[4];
    int32_t startx;
    int32_t starty;
    int32_t width;
    int32_t height;
    int32_t top;  // stacking order, higher is above
    int32_t enable;
    int32_t word13;
    int32_t flip;
    int32_t channel;
    int32_t word16[2];
};
BB_RECORD_SIZE(QENPLAYER_DISPLAY_DEV, 72);
BB_RECORD_OFFSET(QENPLAYER_DISPLAY_DEV, startx, 28);
BB_RECORD_OFFSET(QENPLAYER_DISPLAY_DEV, top, 44);
BB_RECORD_OFFSET(QENPLAYER_DISPLAY_DEV, channel, 60);

// What GetMediaInfo tells of one file.
struct QENPLAYER_MEDIA_INFO {
    int32_t tracks;  // video tracks
    int32_t width[QENPLAYER_MAX_TRACK];
    int32_t height[QENPLAYER_MAX_TRACK];
    uint64_t duration;       // ms, the video's
    uint64_t audioDuration;  // ms, when hasAudio
    int32_t hasAudio;
    int32_t damaged;  // 1: no usable index, or the file ends inside its chunks
};

// The zoom rectangle: a part of the main picture in display coordinates
// (the picture laid over the whole 480x320 display), shown over the main
// channel's whole place. All zero: no zoom.
struct QENPLAYER_ZOOM {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// The 184-byte frame extraction request: the frame of track `track` at
// `position` ms as a JPEG of width x height (0: the clip's size) at `path`.
struct QENPLAYER_EXTRACT {
    char path[128];
    int32_t position;
    int32_t track;
    int32_t width;
    int32_t height;
    int32_t quality;  // 0: 70
    uint8_t reserved148[24];
    uint8_t flag172;  // 0
    uint8_t reserved173[11];
};
BB_RECORD_SIZE(QENPLAYER_EXTRACT, 184);
BB_RECORD_OFFSET(QENPLAYER_EXTRACT, flag172, 172);

// A handle, or null on failure.
void* QENPLAYER_Init(QENPLAYER_EventCallback callback, void* user);
int QENPLAYER_Deinit(void* handle);
// Keeps the record and sets its reusedec and zoom-support bytes. The files
// are opened by Play and GetMediaInfo.
int QENPLAYER_SetMedia(void* handle, QENPLAYER_MEDIA* media);
// Reads file `index` (0-based, below the media's count) of the media.
int QENPLAYER_GetMediaInfo(void* handle, int index, QENPLAYER_MEDIA_INFO* info);
// A channel's place; it also ends a zoom.
int QENPLAYER_SetDisplayDev(void* handle, int channel, const QENPLAYER_DISPLAY_DEV* display, int topmost);
// Opens the media and plays it from its start (a still picture: draws it).
// Fails when no file of the media holds a picture.
int QENPLAYER_Play(void* handle);
int QENPLAYER_Stop(void* handle, int flag);
int QENPLAYER_Pause(void* handle);
int QENPLAYER_Resume(void* handle);
// Stops and forgets the media and the display records.
int QENPLAYER_Reset(void* handle);
// type 1: position in ms. Fails for a position before 0 or past the end; the
// play goes on where it was.
int QENPLAYER_Seek(void* handle, int type, int64_t position);
// Steps by ms; a step past the end ends the play (EOS), one before the
// start goes to 0.
int QENPLAYER_Forward(void* handle, int64_t step);
int QENPLAYER_Rewind(void* handle, int64_t step);
// Length of the play (the shortest track), and the position, in ms.
int QENPLAYER_GetDuration(void* handle, uint64_t* duration);
int QENPLAYER_GetPlayPos(void* handle, uint64_t* position);
int QENPLAYER_Zoom(void* handle, const QENPLAYER_ZOOM* zoom);
// The shown frame of the main channel, at its recorded size, as a JPEG file
// (board path) of that quality.
int QENPLAYER_Capture(void* handle, const char* path, int quality);
int QENPLAYER_ExtractFrame(void* handle, const QENPLAYER_EXTRACT* request);

// Host views for tests, logs and the benchmark.
struct QENPLAYER_HOST_STATE {
    int playing;  // 1 playing, 2 paused, 0 stopped
    int tracks;   // open tracks
    int64_t position;
    int64_t duration;
    int64_t framesDrawn;  // frames decoded and drawn since Play
    int lastFrame[QENPLAYER_MAX_TRACK];  // frame index shown per track, -1 none
    int64_t audioBytes;  // PCM bytes handed to ALSA
    int display;         // 1 when the frame buffer is in use
};
bool QENPLAYER_HostState(void* handle, QENPLAYER_HOST_STATE* out);
// The display records in the order they were given since the last Reset or
// SetMedia: channel, topmost flag and record. Returns how many (at most max).
struct QENPLAYER_HOST_DISPLAY_CALL {
    int channel;
    int topmost;
    QENPLAYER_DISPLAY_DEV record;
};
int QENPLAYER_HostDisplayCalls(void* handle, QENPLAYER_HOST_DISPLAY_CALL* out, int max);
// The zoom rectangle last given.
bool QENPLAYER_HostZoom(void* handle, QENPLAYER_ZOOM* out);
// The media record last given (false before any).
bool QENPLAYER_HostMedia(void* handle, QENPLAYER_MEDIA* out);

// The host's PCM output: the board root's /etc/asound.conf when it exists
// ("default" of that configuration), else ALSA's "null" device. Returns the
// opened PCM set up for 16-bit interleaved samples, or null (logged).
struct _snd_pcm;
struct _snd_pcm* QenPlayerOpenPcm(unsigned rate, unsigned channels);
