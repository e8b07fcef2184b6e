// MAINCTL_INFO: the controller's state block. One instance lives in the
// controller; the record also crosses to the screen program by value, so its
// order and widths are a wire form (little-endian, offsets asserted below).
// Natural alignment gives every offset; gaps not named here are padding.
#pragma once

#include <cstdint>

#include "IpcMessage.h"
#include "RecordLayout.h"

// A calendar moment as the controller keeps it: months 1-12, full year.
struct MAINCTL_TIME {
    // Holds a value such as 2024, whereas the year byte in GPS_RMC_INFO would hold 24 for it.
    int32_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};
// Five single bytes after the four-byte year end at 9, and the alignment of year rounds the size
// up to 12. Those three tail bytes are carried along wherever the struct is embedded.
BB_RECORD_SIZE(MAINCTL_TIME, 12);
BB_RECORD_OFFSET(MAINCTL_TIME, month, 4);
BB_RECORD_OFFSET(MAINCTL_TIME, second, 8);

// No member needs more than four-byte alignment, so a run of byte flags is padded up to the next
// multiple of four. Inserting, reordering or widening a field can move what follows, and such a
// change has to reach both programs together. Assigning members does not set the padding, so two
// blocks with equal fields can still differ byte for byte.
struct MAINCTL_INFO {
    char model[32];
    char version[20];  // "0.20"
    int32_t powerStatus;  // 0 running, 1 power-off begun, 2 power-off done
    uint8_t settingLoaded;
    int32_t recordMode;  // 0 drive, 1 park
    int32_t realParkMode;
    // The number in a reserved name is its byte offset: this field occupies 68 to 71 and so keeps
    // recordStatus at 72.
    int32_t reserved68;
    int32_t recordStatus;
    int32_t eventStatus;  // 0 none, 1 G-sensor, 2 motion, 3 manual
    int32_t snapshotStatus;
    int32_t adasStatus;
    // Six single bytes run from here to 93, then two bytes of padding put bootCount at 96.
    uint8_t reserved88;
    uint8_t lcdAlwaysOn;
    uint8_t factoryFlag;
    uint8_t memoryAssignArg;
    uint8_t bootCountOn;
    uint8_t firmBootCountOn;
    int32_t bootCount;
    int32_t offCount;
    int32_t sleepCount;
    MAINCTL_TIME parkStartTime;
    MAINCTL_TIME parkEndTime;
    int32_t parkGsensorEventNum;
    int32_t parkMotionEventNum;
    uint8_t networkConnected;
    uint8_t serverConnected;
    uint8_t menuOn;
    uint8_t tempOn;
    uint8_t voltageOn;
    uint8_t rearChanged;  // named by the screen program, which only logs it; the controller leaves it 0
    // No offset assertion names this byte, but those for rearChanged at 145 and wifiPower at 147
    // leave it no other place.
    uint8_t reserved146;
    uint8_t wifiPower;
    uint8_t wifiPowerFlag;
    uint8_t wifiByUser;
    int32_t firstIspSet;
    int32_t playEnter;
    int32_t settingEnter;
    int32_t reserved164;
    int32_t backDoor;
    int32_t rawRearStatus[3];  // factory mode only, as the next four
    int32_t rawAccStatus;
    int32_t rawDcStatus;
    MAINCTL_TIME rtcTime;
    // Sits at 204 rather than 201, because the tail padding of rtcTime belongs to that struct and
    // is not reused for the next member.
    uint8_t rtcType;
    uint8_t rearConnect;
    uint8_t rearNum;
    int32_t rearResolution[3];
    int32_t gpsStatus;  // 0 none, 1 connected, 2 fix
    uint8_t gpsReceived;
    // Degrees and minutes share one number: 3730.5 means 37 degrees 30.5 minutes, which is 37 +
    // 30.5 / 60, about 37.508 degrees. The block has no hemisphere field to give it a sign.
    float gpsLatitude;  // as received, ddmm.mmmm
    float gpsLongitude;
    float gpsSpeed;  // km/h
    int32_t gpsDistance;
    uint8_t gpsMaxSpeed;
    uint8_t gpsValue;
    int32_t accStatus;
    int32_t voltageType;  // 12 or 24
    float voltageLevel;
    int32_t temperature;
    int32_t sdStatus;
    int32_t sdSlot;
    int32_t sdTotalMB[2];
    float gsensorX;
    float gsensorY;
    float gsensorZ;
    uint8_t systemInfoOn;
    int32_t memUsedMB;
    int32_t memTotalMB;
    int32_t cpuUser;
    int32_t cpuSystem;
};
BB_RECORD_SIZE(MAINCTL_INFO, 312);
// IpcMsgCopy cuts a payload at 800 bytes without reporting an error, so a block that outgrew the
// limit would arrive short; this stops the build instead. At 312 bytes there are 488 to spare.
static_assert(sizeof(MAINCTL_INFO) <= IPC_MSG_DATA_MAX, "MAINCTL_INFO fits an IPC payload");
// The size check alone would miss two int32 fields trading places, since the total stays 312; the
// offsets catch it.
BB_RECORD_OFFSET(MAINCTL_INFO, model, 0);
BB_RECORD_OFFSET(MAINCTL_INFO, version, 32);
BB_RECORD_OFFSET(MAINCTL_INFO, powerStatus, 52);
BB_RECORD_OFFSET(MAINCTL_INFO, settingLoaded, 56);
BB_RECORD_OFFSET(MAINCTL_INFO, recordMode, 60);
BB_RECORD_OFFSET(MAINCTL_INFO, realParkMode, 64);
BB_RECORD_OFFSET(MAINCTL_INFO, reserved68, 68);
BB_RECORD_OFFSET(MAINCTL_INFO, recordStatus, 72);
BB_RECORD_OFFSET(MAINCTL_INFO, eventStatus, 76);
BB_RECORD_OFFSET(MAINCTL_INFO, snapshotStatus, 80);
BB_RECORD_OFFSET(MAINCTL_INFO, adasStatus, 84);
BB_RECORD_OFFSET(MAINCTL_INFO, reserved88, 88);
BB_RECORD_OFFSET(MAINCTL_INFO, lcdAlwaysOn, 89);
BB_RECORD_OFFSET(MAINCTL_INFO, factoryFlag, 90);
BB_RECORD_OFFSET(MAINCTL_INFO, memoryAssignArg, 91);
BB_RECORD_OFFSET(MAINCTL_INFO, bootCountOn, 92);
BB_RECORD_OFFSET(MAINCTL_INFO, firmBootCountOn, 93);
BB_RECORD_OFFSET(MAINCTL_INFO, bootCount, 96);
BB_RECORD_OFFSET(MAINCTL_INFO, offCount, 100);
BB_RECORD_OFFSET(MAINCTL_INFO, sleepCount, 104);
BB_RECORD_OFFSET(MAINCTL_INFO, parkStartTime, 108);
BB_RECORD_OFFSET(MAINCTL_INFO, parkEndTime, 120);
BB_RECORD_OFFSET(MAINCTL_INFO, parkGsensorEventNum, 132);
BB_RECORD_OFFSET(MAINCTL_INFO, parkMotionEventNum, 136);
BB_RECORD_OFFSET(MAINCTL_INFO, networkConnected, 140);
BB_RECORD_OFFSET(MAINCTL_INFO, serverConnected, 141);
BB_RECORD_OFFSET(MAINCTL_INFO, menuOn, 142);
BB_RECORD_OFFSET(MAINCTL_INFO, tempOn, 143);
BB_RECORD_OFFSET(MAINCTL_INFO, voltageOn, 144);
BB_RECORD_OFFSET(MAINCTL_INFO, rearChanged, 145);
BB_RECORD_OFFSET(MAINCTL_INFO, wifiPower, 147);
BB_RECORD_OFFSET(MAINCTL_INFO, wifiPowerFlag, 148);
BB_RECORD_OFFSET(MAINCTL_INFO, wifiByUser, 149);
BB_RECORD_OFFSET(MAINCTL_INFO, firstIspSet, 152);
BB_RECORD_OFFSET(MAINCTL_INFO, playEnter, 156);
BB_RECORD_OFFSET(MAINCTL_INFO, settingEnter, 160);
BB_RECORD_OFFSET(MAINCTL_INFO, reserved164, 164);
BB_RECORD_OFFSET(MAINCTL_INFO, backDoor, 168);
BB_RECORD_OFFSET(MAINCTL_INFO, rawRearStatus, 172);
BB_RECORD_OFFSET(MAINCTL_INFO, rawAccStatus, 184);
BB_RECORD_OFFSET(MAINCTL_INFO, rawDcStatus, 188);
BB_RECORD_OFFSET(MAINCTL_INFO, rtcTime, 192);
BB_RECORD_OFFSET(MAINCTL_INFO, rtcType, 204);
BB_RECORD_OFFSET(MAINCTL_INFO, rearConnect, 205);
BB_RECORD_OFFSET(MAINCTL_INFO, rearNum, 206);
BB_RECORD_OFFSET(MAINCTL_INFO, rearResolution, 208);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsStatus, 220);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsReceived, 224);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsLatitude, 228);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsLongitude, 232);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsSpeed, 236);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsDistance, 240);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsMaxSpeed, 244);
BB_RECORD_OFFSET(MAINCTL_INFO, gpsValue, 245);
BB_RECORD_OFFSET(MAINCTL_INFO, accStatus, 248);
BB_RECORD_OFFSET(MAINCTL_INFO, voltageType, 252);
BB_RECORD_OFFSET(MAINCTL_INFO, voltageLevel, 256);
BB_RECORD_OFFSET(MAINCTL_INFO, temperature, 260);
BB_RECORD_OFFSET(MAINCTL_INFO, sdStatus, 264);
BB_RECORD_OFFSET(MAINCTL_INFO, sdSlot, 268);
BB_RECORD_OFFSET(MAINCTL_INFO, sdTotalMB, 272);
BB_RECORD_OFFSET(MAINCTL_INFO, gsensorX, 280);
BB_RECORD_OFFSET(MAINCTL_INFO, gsensorY, 284);
BB_RECORD_OFFSET(MAINCTL_INFO, gsensorZ, 288);
BB_RECORD_OFFSET(MAINCTL_INFO, systemInfoOn, 292);
BB_RECORD_OFFSET(MAINCTL_INFO, memUsedMB, 296);
BB_RECORD_OFFSET(MAINCTL_INFO, memTotalMB, 300);
BB_RECORD_OFFSET(MAINCTL_INFO, cpuUser, 304);
// This last field ends at 312, already a multiple of four, so no tail padding follows it.
BB_RECORD_OFFSET(MAINCTL_INFO, cpuSystem, 308);
