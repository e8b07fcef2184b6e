// CAMWRITER_INFO (instance `camwriterInfo`): the record through which the
// controller configures the recorder. Every recording command carries it whole
// and the recorder's reports return it, so it is a wire form: little-endian,
// 776 bytes, offsets asserted below. Per-channel arrays of four are indexed
// 0 front, 1-3 rear; arrays of three are indexed by rear channel 0-2.
#pragma once

#include <cstdint>

#include "CalendarTime.h"
#include "IpcMessage.h"
#include "RecordLayout.h"

// Two mode bytes and ten arrays of four take 42 bytes; two bytes of padding then align the
// durations at 44 and 48, which makes 52.
struct CAMWRITER_TIMELAPSE {
    uint8_t timelapseDrive;
    uint8_t timelapsePark;
    uint8_t timelapseDriveCapFPS[4];
    uint8_t timelapseParkCapFPS[4];
    uint8_t timelapseDriveEncFPS[4];
    uint8_t timelapseParkEncFPS[4];
    uint8_t timelapseDrivePlayFPS[4];
    uint8_t timelapseParkPlayFPS[4];
    uint8_t timelapseDriveGOP[4];
    uint8_t timelapseParkGOP[4];
    uint8_t timelapseDrivePCnt[4];
    uint8_t timelapseParkPCnt[4];
    int32_t timelapseDriveDuration;
    int32_t timelapseParkDuration;
};
BB_RECORD_SIZE(CAMWRITER_TIMELAPSE, 52);

// Bytes and words alternate, so order matters: three padding bytes follow frontMotionSense, while
// rearMotionEnable and the three sense bytes fill one word exactly. That puts rearMotionParam at
// 16.
struct CAMWRITER_MOTION {
    uint8_t frontMotionSense;
    int32_t frontMotionParam[2];
    uint8_t rearMotionEnable;
    uint8_t rearMotionSense[3];
    int32_t rearMotionParam[3][2];
};
BB_RECORD_SIZE(CAMWRITER_MOTION, 40);

// One front and one rear figure per mode: unlike the frame rates, there is no separate value for
// each rear channel.
struct CAMWRITER_BITRATE {  // bit/s
    int32_t driveFrontBitrate;
    int32_t parkFrontBitrate;
    int32_t driveRearBitrate;
    int32_t parkRearBitrate;
};
BB_RECORD_SIZE(CAMWRITER_BITRATE, 16);

// Byte arrays without padding. The park capture rate of channel 1 is byte 4 + 1 = 5 here, and byte
// 173 of the whole record.
struct CAMWRITER_FPS {
    uint8_t driveCapFPS[4];
    uint8_t parkCapFPS[4];
    uint8_t driveEncFPS[4];
    uint8_t parkEncFPS[4];
};
BB_RECORD_SIZE(CAMWRITER_FPS, 16);

// Six arrays of four words, grouped by quantity and not by channel: the drive encoding width of
// channel 2 is at 32 + 8 = 40, its height 16 bytes later.
struct CAMWRITER_RESOLUTION {
    int32_t captureWidth[4];
    int32_t captureHeight[4];
    int32_t driveEncWidth[4];
    int32_t driveEncHeight[4];
    int32_t parkEncWidth[4];
    int32_t parkEncHeight[4];
};
BB_RECORD_SIZE(CAMWRITER_RESOLUTION, 96);

// Sizes are signed 32-bit, so one file can be given as at most 2,147,483,647 bytes.
struct CAMWRITER_FIXED_SIZE {  // bytes of one pre-allocated file per channel
    int32_t fixedDrv[4];
    int32_t fixedEvt[4];
    int32_t fixedPark[4];
    int32_t fixedUser[4];
    int32_t fixedJpeg[4];
    int32_t fixedParkEvt[4];
};
BB_RECORD_SIZE(CAMWRITER_FIXED_SIZE, 96);

// Space assignment of one card.
struct CAMWRITER_SD_RATIO {
    int32_t ratioDrive;
    int32_t ratioPark;
    int32_t ratioEvent;
    int32_t ratioManual;
    int32_t numManual;
    int32_t numEventJpeg;
    int32_t numUserJpeg;
    int32_t ratioParkEvent;  // not read by the controller or the recorder
    // The six switches end at byte 38; two bytes of tail padding round the type to 40, the step
    // between the two cards in sdRatio.
    uint8_t infEnable;
    uint8_t evtEnable;
    uint8_t parkEnable;
    uint8_t userEnable;
    uint8_t ejpegEnable;
    uint8_t ujpegEnable;
};
BB_RECORD_SIZE(CAMWRITER_SD_RATIO, 40);
BB_RECORD_OFFSET(CAMWRITER_SD_RATIO, ratioParkEvent, 28);
BB_RECORD_OFFSET(CAMWRITER_SD_RATIO, infEnable, 32);
BB_RECORD_OFFSET(CAMWRITER_SD_RATIO, ujpegEnable, 37);

// One picture window of the live layout.
struct CAMWRITER_PIP_RECT {
    // Nine words with no gaps. The switches are full words too, so the size stays 36 and rear
    // windows follow each other at that step.
    int32_t startx;
    int32_t starty;
    int32_t width;
    int32_t height;
    int32_t enable;
    int32_t flip;
    int32_t top;
    int32_t lr;
    int32_t zoom;
};
BB_RECORD_SIZE(CAMWRITER_PIP_RECT, 36);

// Two padding bytes follow the two leading ones, so front begins at 4 and rear at 40. Rear window
// 1 is then at 76, or byte 596 of the whole record.
struct CAMWRITER_PIP {
    uint8_t pipType;
    uint8_t pipPosition;
    CAMWRITER_PIP_RECT front;
    CAMWRITER_PIP_RECT rear[3];
};
BB_RECORD_SIZE(CAMWRITER_PIP, 148);

struct CAMWRITER_ADAS_PARAM {
    int32_t ldwsLeftAngle;
    int32_t ldwsRightAngle;
    int32_t heightOffset_init;
    int32_t vertex_box_vgap;
    int32_t vertex_box_hgap;
    // A lone byte between words: three padding bytes follow it, and three more follow stopngoDebug
    // at the end. Moving the two flags together would shrink the type and break the layout.
    uint8_t ldwsDebug;
    int32_t bonnetY;
    int32_t centerX;
    uint8_t stopngoDebug;
};
BB_RECORD_SIZE(CAMWRITER_ADAS_PARAM, 36);

// Image-signal settings, handed to the engine by value.
struct CAMWRITER_ISP_SETTING {
    uint8_t nightVision;
    uint8_t reserved1;  // always 0
    uint8_t wdr;
    uint8_t reserved3;
    uint8_t reserved4;
    uint8_t HdrTimerEnable;
    uint8_t HdrTimerValue;  // 1 HDR, 2 linear, 0 none
    uint8_t hdrAlways;
};
BB_RECORD_SIZE(CAMWRITER_ISP_SETTING, 8);

// Member order is the wire order. Inserting, removing or widening a member shifts what follows, so
// both ends must be built from the same definition. Padding between members travels with the
// record as well.
struct CAMWRITER_INFO {
    char version[12];  // written by the recorder ("0.20"); the controller leaves it 0
    int32_t recordMode;  // 0 drive, 1 park
    int32_t realParkMode;
    int32_t recordStatus;  // -1 before the first start, 0 idle, 1 recording, 2 live view only
    int32_t eventStatus;  // 0 none, 1 G-sensor, 2 motion, 3 manual
    int32_t snapshotStatus;  // 4 while a JPEG is pending
    uint8_t fixedSizeMode;
    // Names the three bytes at 33 to 35, so that rearTotal starts on the next word.
    uint8_t reserved33[3];
    uint8_t rearTotal;
    uint8_t rearConnect[3];
    // With rear channels 0 and 2 connected and 1 absent, this holds 1, 0, 2. One padding byte
    // follows before the widths.
    uint8_t rearIndex[3];  // 1-based order among the connected ones, 0 when absent
    int32_t rearResolution[3];  // width, -1 when absent
    CAMWRITER_TIMELAPSE timelapse;
    CAMWRITER_MOTION motion;
    // A single byte in front of a group of words: 149 to 151 are padding and bitrate starts at
    // 152.
    uint8_t memoryManage;
    CAMWRITER_BITRATE bitrate;
    CAMWRITER_FPS fps;
    CAMWRITER_RESOLUTION resolution;
    CAMWRITER_FIXED_SIZE fixedSize;
    // Clip lengths in ms: eleven consecutive words from durationDrive to
    // durationParkEvent, filled as one block by the fixed-size getter. The two
    // time-lapse words are not read by the controller's builder itself.
    int32_t durationDrive;
    // Although unused by that builder, this word must keep its place, or the block fill would put
    // the later lengths in the wrong fields.
    int32_t durationDriveTimelapse;
    int32_t durationEvent[2];
    int32_t durationParkTimelapse;
    int32_t durationPark[2];
    int32_t durationUser[2];
    int32_t durationParkEvent[2];
    int32_t userDataRate;  // per-frame sensor records per second
    // These three flags take bytes 424 to 426; one byte of padding brings sdRatio to 428.
    uint8_t userDataEnable;
    uint8_t speedUnit;
    uint8_t fixedEnable;
    CAMWRITER_SD_RATIO sdRatio[2];  // per card
    int32_t reserved508[2];
    uint8_t tempOn;
    uint8_t adas;
    // Last of three bytes from 516; one padding byte follows, and pip starts at 520.
    uint8_t offReason;  // 1-12, 0 after each rebuild
    CAMWRITER_PIP pip;
    CAMWRITER_ADAS_PARAM adasParam;
    // The two microphone bytes leave a gap of two before the disk figures at 708.
    uint8_t micVolume;
    uint8_t micMute;
    int32_t sdDiskInfo[3];  // card 0: total MB, cluster KB, free MB
    uint8_t returnMute;
    CAMWRITER_ISP_SETTING ispSetting;
    // ispSetting ends at 729, so three padding bytes come before this record at 732. Its 44 bytes
    // close the layout at 776.
    CalendarTime rtcTm;
};
BB_RECORD_SIZE(CAMWRITER_INFO, 776);
// The record travels whole in one message, so growing it past the payload limit stops the build
// here.
static_assert(sizeof(CAMWRITER_INFO) <= IPC_MSG_DATA_MAX, "CAMWRITER_INFO fits an IPC payload");
// Counted in 32-bit words, not bytes: a fill of the block covers 11 x 4 = 44 bytes.
constexpr int CAMWRITER_DURATION_WORDS = 11;
// Takes the end of the last duration minus the start of the first: 412 + 8 - 376 = 44. A field of
// another kind placed between them would fail this even if the total size still matched.
static_assert(offsetof(CAMWRITER_INFO, durationParkEvent) + sizeof(CAMWRITER_INFO::durationParkEvent) -
                      offsetof(CAMWRITER_INFO, durationDrive) ==
                  CAMWRITER_DURATION_WORDS * sizeof(int32_t),
              "the duration words are one block");
// The size check alone would miss two swapped fields of equal width, so positions are pinned as
// well.
BB_RECORD_OFFSET(CAMWRITER_INFO, version, 0);
BB_RECORD_OFFSET(CAMWRITER_INFO, recordMode, 12);
BB_RECORD_OFFSET(CAMWRITER_INFO, realParkMode, 16);
BB_RECORD_OFFSET(CAMWRITER_INFO, recordStatus, 20);
BB_RECORD_OFFSET(CAMWRITER_INFO, eventStatus, 24);
BB_RECORD_OFFSET(CAMWRITER_INFO, snapshotStatus, 28);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedSizeMode, 32);
BB_RECORD_OFFSET(CAMWRITER_INFO, rearTotal, 36);
BB_RECORD_OFFSET(CAMWRITER_INFO, rearConnect, 37);
BB_RECORD_OFFSET(CAMWRITER_INFO, rearIndex, 40);
BB_RECORD_OFFSET(CAMWRITER_INFO, rearResolution, 44);
// Nested fields are checked from the start of the whole record: the group begins at 56, so a field
// at 2 inside it is expected at 58.
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseDrive, 56);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapsePark, 57);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseDriveCapFPS, 58);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseParkCapFPS, 62);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseDriveEncFPS, 66);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseParkEncFPS, 70);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseDrivePlayFPS, 74);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseParkPlayFPS, 78);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseDriveGOP, 82);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseParkGOP, 86);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseDrivePCnt, 90);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseParkPCnt, 94);
// The last byte array ends at 98; the step to 100 is the padding inside the group.
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseDriveDuration, 100);
BB_RECORD_OFFSET(CAMWRITER_INFO, timelapse.timelapseParkDuration, 104);
BB_RECORD_OFFSET(CAMWRITER_INFO, motion.frontMotionSense, 108);
BB_RECORD_OFFSET(CAMWRITER_INFO, motion.frontMotionParam, 112);
BB_RECORD_OFFSET(CAMWRITER_INFO, motion.rearMotionEnable, 120);
BB_RECORD_OFFSET(CAMWRITER_INFO, motion.rearMotionSense, 121);
BB_RECORD_OFFSET(CAMWRITER_INFO, motion.rearMotionParam, 124);
BB_RECORD_OFFSET(CAMWRITER_INFO, memoryManage, 148);
BB_RECORD_OFFSET(CAMWRITER_INFO, bitrate.driveFrontBitrate, 152);
BB_RECORD_OFFSET(CAMWRITER_INFO, bitrate.parkFrontBitrate, 156);
BB_RECORD_OFFSET(CAMWRITER_INFO, bitrate.driveRearBitrate, 160);
BB_RECORD_OFFSET(CAMWRITER_INFO, bitrate.parkRearBitrate, 164);
BB_RECORD_OFFSET(CAMWRITER_INFO, fps.driveCapFPS, 168);
BB_RECORD_OFFSET(CAMWRITER_INFO, fps.parkCapFPS, 172);
BB_RECORD_OFFSET(CAMWRITER_INFO, fps.driveEncFPS, 176);
BB_RECORD_OFFSET(CAMWRITER_INFO, fps.parkEncFPS, 180);
BB_RECORD_OFFSET(CAMWRITER_INFO, resolution.captureWidth, 184);
BB_RECORD_OFFSET(CAMWRITER_INFO, resolution.captureHeight, 200);
BB_RECORD_OFFSET(CAMWRITER_INFO, resolution.driveEncWidth, 216);
BB_RECORD_OFFSET(CAMWRITER_INFO, resolution.driveEncHeight, 232);
BB_RECORD_OFFSET(CAMWRITER_INFO, resolution.parkEncWidth, 248);
BB_RECORD_OFFSET(CAMWRITER_INFO, resolution.parkEncHeight, 264);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedSize.fixedDrv, 280);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedSize.fixedEvt, 296);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedSize.fixedPark, 312);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedSize.fixedUser, 328);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedSize.fixedJpeg, 344);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedSize.fixedParkEvt, 360);
BB_RECORD_OFFSET(CAMWRITER_INFO, durationDrive, 376);
BB_RECORD_OFFSET(CAMWRITER_INFO, durationDriveTimelapse, 380);
BB_RECORD_OFFSET(CAMWRITER_INFO, durationEvent, 384);
BB_RECORD_OFFSET(CAMWRITER_INFO, durationParkTimelapse, 392);
BB_RECORD_OFFSET(CAMWRITER_INFO, durationPark, 396);
BB_RECORD_OFFSET(CAMWRITER_INFO, durationUser, 404);
BB_RECORD_OFFSET(CAMWRITER_INFO, durationParkEvent, 412);
BB_RECORD_OFFSET(CAMWRITER_INFO, userDataRate, 420);
BB_RECORD_OFFSET(CAMWRITER_INFO, userDataEnable, 424);
BB_RECORD_OFFSET(CAMWRITER_INFO, speedUnit, 425);
BB_RECORD_OFFSET(CAMWRITER_INFO, fixedEnable, 426);
BB_RECORD_OFFSET(CAMWRITER_INFO, sdRatio, 428);
// Checking the second card as well proves the step between elements: 428 + 40 = 468.
BB_RECORD_OFFSET(CAMWRITER_INFO, sdRatio[1], 468);
BB_RECORD_OFFSET(CAMWRITER_INFO, reserved508, 508);
BB_RECORD_OFFSET(CAMWRITER_INFO, tempOn, 516);
BB_RECORD_OFFSET(CAMWRITER_INFO, adas, 517);
BB_RECORD_OFFSET(CAMWRITER_INFO, offReason, 518);
BB_RECORD_OFFSET(CAMWRITER_INFO, pip.pipType, 520);
BB_RECORD_OFFSET(CAMWRITER_INFO, pip.pipPosition, 521);
BB_RECORD_OFFSET(CAMWRITER_INFO, pip.front, 524);
BB_RECORD_OFFSET(CAMWRITER_INFO, pip.rear, 560);
BB_RECORD_OFFSET(CAMWRITER_INFO, adasParam, 668);
// Five words after the start of the group: 668 + 20 = 688. The next word then waits until 692.
BB_RECORD_OFFSET(CAMWRITER_INFO, adasParam.ldwsDebug, 688);
BB_RECORD_OFFSET(CAMWRITER_INFO, adasParam.bonnetY, 692);
BB_RECORD_OFFSET(CAMWRITER_INFO, adasParam.centerX, 696);
BB_RECORD_OFFSET(CAMWRITER_INFO, adasParam.stopngoDebug, 700);
BB_RECORD_OFFSET(CAMWRITER_INFO, micVolume, 704);
BB_RECORD_OFFSET(CAMWRITER_INFO, micMute, 705);
BB_RECORD_OFFSET(CAMWRITER_INFO, sdDiskInfo, 708);
BB_RECORD_OFFSET(CAMWRITER_INFO, returnMute, 720);
BB_RECORD_OFFSET(CAMWRITER_INFO, ispSetting, 721);
// Fixes single bytes inside the unaligned group: 721 + 5 = 726, with the value byte directly
// behind.
BB_RECORD_OFFSET(CAMWRITER_INFO, ispSetting.HdrTimerEnable, 726);
BB_RECORD_OFFSET(CAMWRITER_INFO, ispSetting.HdrTimerValue, 727);
BB_RECORD_OFFSET(CAMWRITER_INFO, rtcTm, 732);
