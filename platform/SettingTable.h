// The settings store's one model table: every setting with its id, name,
// default and range, and the model values the named getters hand out
// (bit rates, picture sizes, frame rates, clip lengths, space ratios, time
// zones). The callers state what a value means; this file fixes the rest once.
// No program declares a setting id or a default of its own: they use the
// SETTING_ID_ names of setting.h, generated from this list.
//
// The model: one front camera of 1920x1080 and at most one rear camera that
// delivers 1920x1080 and is recorded at 1280x720, one card, audio of
// 256 kbit/s in every clip.
#pragma once

#include <cstdint>

// X(id, NAME, default, lowest, highest). The name is the setting's key in the
// stored files. Ids 0 to 139 are those of the settings screen and the phone
// answers; settings that no caller numbers start at 140. The screen program's
// own settings (4, 90, 93, 103, 105, 109, 110, 122, ...) belong to its table
// rows and are not taken here.
#define BB_SETTING_TABLE(X)                                                              \
    X(0, VIDEO_BITRATE, 1, 0, 2)       /* recording definition: 0 low, 1 normal, 2 high */ \
    X(1, CUTOFF_VOLT, 1, 0, 3)         /* cut-off 11.7/11.9/12.1/12.3 V (23.7-24.3 V) */    \
    X(2, CUTOFF_TIME, 1, 0, 4)         /* parking power-off after 6/12/24/48 h, 4 never */  \
    X(3, AUTO_PARK, 1, 0, 1)           /* parking recording on */                          \
    X(6, REAR_CAM_PARK, 1, 0, 1)       /* rear camera records while parking */             \
    X(22, NIGHT_VISION, 1, 0, 1)       /* night vision while parking */                    \
    X(40, HDR_SUNRISE, 7, 0, 23)       /* hour the HDR timer leaves HDR */                 \
    X(41, HDR_SUNSET, 19, 0, 23)       /* hour the HDR timer enters HDR */                 \
    X(42, HDR_TIMER, 1, 0, 1)          /* HDR by the time of day */                        \
    X(43, HDR_ALWAYS, 0, 0, 1)         /* HDR at all hours */                              \
    X(46, GSENSOR_DRIVE, 2, 0, 3)      /* impact sensitivity driving: 0 off, 1-3 */        \
    X(47, GSENSOR_PARK, 2, 0, 3)       /* impact sensitivity parking: 0 off, 1-3 */        \
    X(48, MOTION_FRONT, 2, 0, 3)       /* front motion detection: 0 off, 1-3 */            \
    X(49, MOTION_REAR, 2, 0, 3)        /* rear motion detection: 0 off, 1-3 */             \
    X(50, PARK_TYPE, 0, 0, 1)          /* parking: 0 motion detection, 1 time-lapse */     \
    X(51, PARK_EVENT_NOTICE, 0, 0, 1)  /* parking event notice type */                     \
    X(66, ADAS_HORIZON, 160, 0, 320)   /* horizon line, y on a 480x320 picture */          \
    X(68, ADAS_BONNET, 280, 0, 320)    /* bonnet line, y on a 480x320 picture */           \
    X(69, ADAS_CENTER, 240, 0, 480)    /* centre line, x on a 480x320 picture */           \
    X(70, ADAS_LDWS, 0, 0, 1)          /* lane departure warning */                        \
    X(71, ADAS_STOP_GO, 0, 0, 1)       /* stop-and-go warning */                           \
    X(72, ADAS_FCWS, 0, 0, 1)          /* forward collision warning */                     \
    X(73, ADAS_LDWS_SENSE, 1, 0, 2)    /* lane departure sensitivity, 0-based */           \
    X(74, ADAS_FCWS_SENSE, 1, 0, 2)    /* second assistance sensitivity, 0-based */        \
    X(102, LCD_BRIGHTNESS, 1, 0, 2)    /* 0 low, 1 normal, 2 high */                       \
    X(103, LCD_OFF_INTERVAL, 0, 0, 3)  /* display off: never, after 10 s, 30 s, 1 min */   \
    X(104, PIP_POSITION, 1, 0, 3)      /* rear picture corner: TL, TR, BL, BR */           \
    X(106, LED_DRIVE, 1, 0, 2)         /* security LED driving: off, on, flickering */     \
    X(107, LED_PARK, 2, 0, 2)          /* security LED parking: off, on, flickering */     \
    X(109, SCREEN_SAVER, 0, 0, 1)      /* screen saver: 0 none, 1 the clock */             \
    X(124, MEMORY_ASSIGN, 0, 0, 3)     /* card space: drive, parking, event first, 3 drive only */ \
    X(128, VOICE_RECORD, 1, 0, 1)      /* sound recorded with the video */                 \
    X(129, VOICE_GUIDE, 1, 0, 1)       /* voice prompts */                                 \
    X(130, SPEAKER_VOLUME, 1, 0, 2)    /* 0 low, 1 normal, 2 high */                       \
    X(131, MIC_VOLUME, 2, 0, 2)        /* 0 low, 1 normal, 2 high */                       \
    X(133, EVENT_SOUND, 1, 0, 1)       /* prompt when an event starts */                   \
    X(138, GPS_TIME_SYNC, 1, 0, 1)     /* clock set from the GPS */                        \
    X(139, TIME_ZONE, 14, 0, 38)       /* row of kTimeZones; 14 is UTC */                  \
    X(140, DRIVE_TIMELAPSE, 0, 0, 1)   /* time-lapse recording while driving */            \
    X(141, SLEEP_MODE, 0, 0, 1)        /* sleep instead of power off in parking */         \
    X(142, SLEEP_TIME, 2, 1, 5)        /* sleep cycle: 2 1 h, 3 3 h, 4 6 h, 5 12 h, else 1 min */ \
    X(143, FRONT_WDR, 1, 0, 1)         /* wide dynamic range on the front camera */        \
    X(144, HIGH_TEMP_STATUS, 0, 0, 1)  /* the last power off was for heat */               \
    X(145, LANGUAGE, 1, 0, 15)         /* 1 the built-in English voice, else a voice pack */ \
    X(146, PARK_OFF, 0, 0, 1)          /* parking switched off by the user */              \
    X(147, PARK_DELAY, 0, 0, 4)        /* parking start delay: row of kParkDelaySeconds */ \
    X(148, PIP_TYPE, 0, 0, 13)         /* picture-in-picture layout */                     \
    X(149, SPEED_UNIT, 0, 0, 1)        /* 0 km/h, 1 mph */                                 \
    X(150, SUMMER_TIME, 0, 0, 1)       /* one hour added to the time zone */               \
    X(151, WIFI_AUTO_ON, 1, 0, 1)      /* Wi-Fi on when driving starts */                  \
    X(152, EFFECT_SOUND, 1, 0, 1)      /* touch and key sounds */                          \
    X(153, PLAY_LIST_TYPE, 0, 0, 3)    /* play list kind last shown */                     \
    X(154, SPEED_CAMERA, 0, 0, 1)      /* speed camera alerts */                           \
    X(155, ADAS_AUDIO_ALARM, 1, 0, 3)  /* 0 none, 1 voice, 2 beep, 3 beep then voice */    \
    X(156, ADAS_DISPLAY_ALARM, 1, 0, 1) /* warnings shown */                               \
    X(157, ADAS_LED_ALARM, 1, 0, 1)    /* warnings on the LEDs */

// Text settings, kept by name only (no number, no GetSettingValue).
// X(NAME, default, shortest, longest).
#define BB_SETTING_TEXT_TABLE(X)                                      \
    X(WIFI_PASSWORD, "", 8, 63)       /* access-point pass phrase */  \
    X(API_PASSWORD, "50962703", 1, 31) /* phone API password; stored only as a salted hash */

namespace SettingModel {

// Channels: 0 front, 1 the rear camera; 2 and 3 do not exist on this model.
constexpr int kChannels = 4;
constexpr int kRearCameras = 1;

// Video bit rates in bit/s per recording definition (setting 0):
// front drive, front park, rear drive, rear park.
constexpr int32_t kBitrate[3][4] = {
    {5000000, 5000000, 3000000, 3000000},   // low
    {7000000, 6000000, 5000000, 4000000},   // normal
    {10000000, 8000000, 6000000, 5000000},  // high
};
constexpr int32_t kAudioBitrate = 256000;  // mono 16 bit 16 kHz, in every clip

// Picture sizes per channel: capture, drive encode, park encode (w, h each).
constexpr int32_t kResolution[kChannels][6] = {
    {1920, 1080, 1920, 1080, 1920, 1080},
    {1920, 1080, 1280, 720, 1280, 720},
    {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},
};

// Frame rates, the same for every channel and for drive and park: the
// capture rate and, as the engine reads them, encode divisors of it (one
// frame kept of so many captured): normal recording keeps every frame,
// time-lapse one a second, played back at the time-lapse play rate with its
// GOP of one key frame and 14 P frames.
constexpr int kCaptureFps = 30;
constexpr int kEncodeFps = 1;
constexpr int kTimelapseCaptureFps = 30;
constexpr int kTimelapseEncodeFps = 30;
constexpr int kTimelapsePlayFps = 15;
constexpr int kTimelapseGop = 15;
constexpr int kTimelapsePCount = 14;

// Clip lengths in ms, in the order of the recorder record's eleven duration
// words: drive, drive time-lapse, event {pre-time, clip}, park time-lapse,
// park {pre-time, clip}, manual {pre-time, clip}, park event {pre-time, clip}.
constexpr int kDurationWords = 11;
constexpr int32_t kDurations[kDurationWords] = {60000, 300000, 10000, 30000, 600000, 5000,
                                                60000, 10000, 30000, 10000, 30000};
// Duration word indexes.
constexpr int kDurDrive = 0, kDurDriveTimelapse = 1, kDurEvent = 3, kDurParkTimelapse = 4, kDurPark = 6,
              kDurUser = 8, kDurParkEvent = 10;

// Pre-allocated file sizes: the video and audio bytes of the longest clip
// the engine writes into a kind's file (pre-time plus length; a time-lapse
// clip's bytes are its play time at the bit rate, with no sound) plus one
// eighth, rounded up to 64 KiB; a snapshot takes 512 KiB.
constexpr int kFixedSizeMarginEighths = 9;
constexpr int32_t kFixedSizeRound = 65536;
constexpr int32_t kSnapshotSize = 524288;

// Card space per memory assignment (setting 124), in percent of the space
// left for video, and the file counts of the kinds kept by number:
// drive, park, event, manual, manual files, event snapshots, user snapshots,
// park event.
struct SpaceRatio {
    int32_t drive, park, event, manual, numManual, numEventJpeg, numUserJpeg, parkEvent;
};
constexpr SpaceRatio kSpaceRatio[4] = {
    {60, 20, 15, 0, 10, 50, 50, 5},   // driving first
    {35, 45, 10, 0, 10, 50, 50, 10},  // parking first
    {30, 20, 40, 0, 10, 50, 50, 10},  // events first
    {100, 0, 0, 0, 0, 0, 0, 0},       // drive only
};

// Time zones of setting 139: UTC offsets in minutes.
constexpr int kTimeZoneCount = 39;
constexpr int16_t kTimeZones[kTimeZoneCount] = {
    -720, -660, -600, -570, -540, -480, -420, -360, -300, -240, -210, -180, -120,
    -60,  0,    60,   120,  180,  210,  240,  270,  300,  330,  345,  360,  390,
    420,  480,  525,  540,  570,  600,  630,  660,  720,  765,  780,  825,  840,
};

// Cut-off voltages of setting 1 for a 12 V and a 24 V supply.
constexpr float kCutoffVolts[2][4] = {{11.7f, 11.9f, 12.1f, 12.3f}, {23.7f, 23.9f, 24.1f, 24.3f}};
// Parking power-off hours of setting 2; 0 never.
constexpr int kCutoffHours[5] = {6, 12, 24, 48, 0};
// Parking start delay of setting 147 in seconds.
constexpr int kParkDelaySeconds[5] = {0, 30, 60, 180, 300};

// Impact trigger levels in raw counts of 1/256 g per sensitivity 0-3, the
// same on the three axes; parking is more sensitive than driving.
constexpr int kImpactTrigger[2][4] = {{0, 384, 256, 154}, {0, 205, 128, 77}};
// Motion detection per sensitivity 0-3: {sensitivity %, threshold}.
constexpr int32_t kMotionParam[4][2] = {{0, 0}, {30, 100}, {50, 100}, {70, 100}};

// Mixer levels (0-100) of the speaker, microphone and display settings.
constexpr int kSpeakerLevel[3] = {40, 60, 80};
constexpr int kSpeakerMax = 100;
constexpr int kSpeakerStep[6] = {0, 20, 40, 60, 80, 100};  // volume test steps
constexpr int kMicLevel[3] = {60, 80, 100};
constexpr int kLcdLevel[3] = {30, 60, 100};

// Temperature limits in the temperature driver's order: power on, power off,
// display on, display off, clock down, clock up (degrees C), then the waits
// above power off, around the display limits and for the clock (ms).
constexpr int kHighTempCount = 9;
constexpr int32_t kHighTemp[kHighTempCount] = {60, 105, 65, 70, 80, 75, 60000, 60000, 60000};

// Live picture of 480x320; an inset picture is a quarter of it.
constexpr int kPipWidth = 480, kPipHeight = 320;

// Driver assistance: passenger car, analysis on the whole picture from its
// top-left corner.
constexpr int kAdasCarType = 0;
constexpr int kAdasRatio = 100;
constexpr int kAdasXroi = 0, kAdasYroi = 0;

}  // namespace SettingModel
