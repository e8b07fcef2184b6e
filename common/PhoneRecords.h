// The records of the phone application's requests and answers, relayed
// between the recorder's HTTP part, the controller and the Wi-Fi manager as IPC
// payloads: little-endian, texts NUL-terminated within their fixed size (a
// text that fills its field has no terminator; read at most the field).
#pragma once

#include <cstdint>

#include "RecordLayout.h"

// Device information: the answer to an information query, and the phone's
// clock in a set-information request.
struct NETWORK_INFORMATION {
    char name[32];
    char company[32];
    char model[32];
    char version[32];
    char osversion[32];
    char protocol[32];
    char vchannels[4];
    char macaddress[48];
    char ssid[48];
    char netpasswd[48];  // secret: never logged
    char time[16];  // "%04d%02d%02d%02d%02d%02d"
    int32_t userlanguage;
    char userlanguagever[16];
};
BB_RECORD_SIZE(NETWORK_INFORMATION, 376);
BB_RECORD_OFFSET(NETWORK_INFORMATION, name, 0);
BB_RECORD_OFFSET(NETWORK_INFORMATION, company, 32);
BB_RECORD_OFFSET(NETWORK_INFORMATION, model, 64);
BB_RECORD_OFFSET(NETWORK_INFORMATION, version, 96);
BB_RECORD_OFFSET(NETWORK_INFORMATION, osversion, 128);
BB_RECORD_OFFSET(NETWORK_INFORMATION, protocol, 160);
BB_RECORD_OFFSET(NETWORK_INFORMATION, vchannels, 192);
BB_RECORD_OFFSET(NETWORK_INFORMATION, macaddress, 196);
BB_RECORD_OFFSET(NETWORK_INFORMATION, ssid, 244);
BB_RECORD_OFFSET(NETWORK_INFORMATION, netpasswd, 292);
BB_RECORD_OFFSET(NETWORK_INFORMATION, time, 340);
BB_RECORD_OFFSET(NETWORK_INFORMATION, userlanguage, 356);
BB_RECORD_OFFSET(NETWORK_INFORMATION, userlanguagever, 360);

// Device status, answered from the controller's state block.
struct NETWORK_STATUS {
    int32_t bootCount;
    int32_t recmode;
    int32_t gpsstatus;
    int32_t voltage;  // volts x 100
    int32_t temperature;
    int32_t g_sensor_x;  // g x 100
    int32_t g_sensor_y;
    int32_t g_sensor_z;
    int32_t rearcam;
    char ongps[16];
    char ssid[48];
    int32_t drivemode;  // 1 parking, 0 driving
};
BB_RECORD_SIZE(NETWORK_STATUS, 104);
BB_RECORD_OFFSET(NETWORK_STATUS, bootCount, 0);
BB_RECORD_OFFSET(NETWORK_STATUS, recmode, 4);
BB_RECORD_OFFSET(NETWORK_STATUS, gpsstatus, 8);
BB_RECORD_OFFSET(NETWORK_STATUS, voltage, 12);
BB_RECORD_OFFSET(NETWORK_STATUS, temperature, 16);
BB_RECORD_OFFSET(NETWORK_STATUS, g_sensor_x, 20);
BB_RECORD_OFFSET(NETWORK_STATUS, g_sensor_y, 24);
BB_RECORD_OFFSET(NETWORK_STATUS, g_sensor_z, 28);
BB_RECORD_OFFSET(NETWORK_STATUS, rearcam, 32);
BB_RECORD_OFFSET(NETWORK_STATUS, ongps, 36);
BB_RECORD_OFFSET(NETWORK_STATUS, ssid, 52);
BB_RECORD_OFFSET(NETWORK_STATUS, drivemode, 100);

// Device configuration. In a set request every int32 field the phone did not
// give is -1 (unchanged) and `time` is empty.
struct NetDevice {
    int32_t videoBitrate;
    int32_t audiorec;
    int32_t audioguide;
    int32_t memoryAssign;
    int32_t speakerVolume;
    int32_t alertevent;
    int32_t voltagelimit;
    int32_t infsensorsen;
    int32_t parksensorsen;
    int32_t language;
    int32_t parkrectime;
    int32_t parkeventnoti;
    int32_t parkmode;
    int32_t frontmotionsensoren;
    int32_t rearmotionsensoren;
    int32_t timelapse;
    int32_t drvtimelapse;
    int32_t ldws;
    int32_t stopngo;
    int32_t secureled;
    int32_t speedunit;
    int32_t timeregion;
    int32_t wifionauto;
    int32_t summertime;
    int32_t hdr;
    int32_t nightvision;
    int32_t speedcam;
    char time[32];  // "%04d-%02d-%02d %02d:%02d:%02d"
    int32_t sleepmode;
    int32_t rearuse;
    int32_t reserved148[5];  // 0 in a set request
    int32_t park_delay;
    int32_t hdrAlwaysTime;
    int32_t hdrSunriseTime;
    int32_t hdrSunSetTime;
};
BB_RECORD_SIZE(NetDevice, 184);
BB_RECORD_OFFSET(NetDevice, videoBitrate, 0);
BB_RECORD_OFFSET(NetDevice, audiorec, 4);
BB_RECORD_OFFSET(NetDevice, audioguide, 8);
BB_RECORD_OFFSET(NetDevice, memoryAssign, 12);
BB_RECORD_OFFSET(NetDevice, speakerVolume, 16);
BB_RECORD_OFFSET(NetDevice, alertevent, 20);
BB_RECORD_OFFSET(NetDevice, voltagelimit, 24);
BB_RECORD_OFFSET(NetDevice, infsensorsen, 28);
BB_RECORD_OFFSET(NetDevice, parksensorsen, 32);
BB_RECORD_OFFSET(NetDevice, language, 36);
BB_RECORD_OFFSET(NetDevice, parkrectime, 40);
BB_RECORD_OFFSET(NetDevice, parkeventnoti, 44);
BB_RECORD_OFFSET(NetDevice, parkmode, 48);
BB_RECORD_OFFSET(NetDevice, frontmotionsensoren, 52);
BB_RECORD_OFFSET(NetDevice, rearmotionsensoren, 56);
BB_RECORD_OFFSET(NetDevice, timelapse, 60);
BB_RECORD_OFFSET(NetDevice, drvtimelapse, 64);
BB_RECORD_OFFSET(NetDevice, ldws, 68);
BB_RECORD_OFFSET(NetDevice, stopngo, 72);
BB_RECORD_OFFSET(NetDevice, secureled, 76);
BB_RECORD_OFFSET(NetDevice, speedunit, 80);
BB_RECORD_OFFSET(NetDevice, timeregion, 84);
BB_RECORD_OFFSET(NetDevice, wifionauto, 88);
BB_RECORD_OFFSET(NetDevice, summertime, 92);
BB_RECORD_OFFSET(NetDevice, hdr, 96);
BB_RECORD_OFFSET(NetDevice, nightvision, 100);
BB_RECORD_OFFSET(NetDevice, speedcam, 104);
BB_RECORD_OFFSET(NetDevice, time, 108);
BB_RECORD_OFFSET(NetDevice, sleepmode, 140);
BB_RECORD_OFFSET(NetDevice, rearuse, 144);
BB_RECORD_OFFSET(NetDevice, reserved148, 148);
BB_RECORD_OFFSET(NetDevice, park_delay, 168);
BB_RECORD_OFFSET(NetDevice, hdrAlwaysTime, 172);
BB_RECORD_OFFSET(NetDevice, hdrSunriseTime, 176);
BB_RECORD_OFFSET(NetDevice, hdrSunSetTime, 180);

// Where and how a live or recorded stream is sent, and the access point.
struct STREAM_INFO {
    char ipaddress[32];
    int32_t port;
    char iface[16];
    char mount[16];
    char path[96];  // recorded video: folder of the recording
    char name[96];  // recorded video: file name
    uint8_t reserved260[12];
    int32_t video;  // live: camera; recorded video: track
    char encfourcc[32];
    int32_t width;
    int32_t height;
    int32_t bitrate;
    int32_t fps;
    int32_t audio;
    uint8_t reserved328[52];
    uint32_t vodList;  // the streaming engine's list reference; 0 in every record built here
    char ssid[48];
    char passwd[48];  // secret: never logged
    uint8_t transcoding;
    uint8_t transcodingGiven;  // 1 when the phone gave "transcoding"
    uint8_t reserved482[2];
};
BB_RECORD_SIZE(STREAM_INFO, 484);
BB_RECORD_OFFSET(STREAM_INFO, ipaddress, 0);
BB_RECORD_OFFSET(STREAM_INFO, port, 32);
BB_RECORD_OFFSET(STREAM_INFO, iface, 36);
BB_RECORD_OFFSET(STREAM_INFO, mount, 52);
BB_RECORD_OFFSET(STREAM_INFO, path, 68);
BB_RECORD_OFFSET(STREAM_INFO, name, 164);
BB_RECORD_OFFSET(STREAM_INFO, reserved260, 260);
BB_RECORD_OFFSET(STREAM_INFO, video, 272);
BB_RECORD_OFFSET(STREAM_INFO, encfourcc, 276);
BB_RECORD_OFFSET(STREAM_INFO, width, 308);
BB_RECORD_OFFSET(STREAM_INFO, height, 312);
BB_RECORD_OFFSET(STREAM_INFO, bitrate, 316);
BB_RECORD_OFFSET(STREAM_INFO, fps, 320);
BB_RECORD_OFFSET(STREAM_INFO, audio, 324);
BB_RECORD_OFFSET(STREAM_INFO, reserved328, 328);
BB_RECORD_OFFSET(STREAM_INFO, vodList, 380);
BB_RECORD_OFFSET(STREAM_INFO, ssid, 384);
BB_RECORD_OFFSET(STREAM_INFO, passwd, 432);
BB_RECORD_OFFSET(STREAM_INFO, transcoding, 480);
BB_RECORD_OFFSET(STREAM_INFO, transcodingGiven, 481);
BB_RECORD_OFFSET(STREAM_INFO, reserved482, 482);

// A new access-point name and pass phrase for the Wi-Fi manager.
struct NET_CONFIGURATION {
    char ssid[48];
    char password[48];  // secret: never logged
};
BB_RECORD_SIZE(NET_CONFIGURATION, 96);
BB_RECORD_OFFSET(NET_CONFIGURATION, ssid, 0);
BB_RECORD_OFFSET(NET_CONFIGURATION, password, 48);

// A bookmark request; the bytes without a name are defined by no reader and
// sent as 0.
struct BOOKMARK_INFO {
    uint8_t reserved0[80];
    int32_t channel;
    int32_t index;
    uint8_t reserved88[4];
    int32_t offset;
    uint8_t reserved96[48];
};
BB_RECORD_SIZE(BOOKMARK_INFO, 144);
BB_RECORD_OFFSET(BOOKMARK_INFO, channel, 80);
BB_RECORD_OFFSET(BOOKMARK_INFO, index, 84);
BB_RECORD_OFFSET(BOOKMARK_INFO, offset, 92);
BB_RECORD_OFFSET(BOOKMARK_INFO, reserved96, 96);

// Lane-departure lines in capture pixels: the answer to an LDWS-line query and
// the payload of an LDWS-line set.
struct LDWS_LINE_INFO {
    int32_t width;  // front capture width
    int32_t height;
    int32_t horizon;
    int32_t bonnet;
    int32_t center;
};
BB_RECORD_SIZE(LDWS_LINE_INFO, 20);
BB_RECORD_OFFSET(LDWS_LINE_INFO, width, 0);
BB_RECORD_OFFSET(LDWS_LINE_INFO, height, 4);
BB_RECORD_OFFSET(LDWS_LINE_INFO, horizon, 8);
BB_RECORD_OFFSET(LDWS_LINE_INFO, bonnet, 12);
BB_RECORD_OFFSET(LDWS_LINE_INFO, center, 16);

// Driver-assistance lines in capture pixels: the answer to an ADAS-setting
// query and the payload of an ADAS-setting set.
struct ADAS_LINE_INFO {
    int32_t version;  // 1
    int32_t channel;
    int32_t width;
    int32_t height;
    int32_t reserved16[4];
    int32_t setting73;  // stored value + 1
    int32_t setting74;  // stored value + 1
    int32_t horizonY;
    int32_t bonnetY;
    int32_t centerX;
    int32_t reserved52[9];
};
BB_RECORD_SIZE(ADAS_LINE_INFO, 88);
BB_RECORD_OFFSET(ADAS_LINE_INFO, version, 0);
BB_RECORD_OFFSET(ADAS_LINE_INFO, channel, 4);
BB_RECORD_OFFSET(ADAS_LINE_INFO, width, 8);
BB_RECORD_OFFSET(ADAS_LINE_INFO, height, 12);
BB_RECORD_OFFSET(ADAS_LINE_INFO, reserved16, 16);
BB_RECORD_OFFSET(ADAS_LINE_INFO, setting73, 32);
BB_RECORD_OFFSET(ADAS_LINE_INFO, setting74, 36);
BB_RECORD_OFFSET(ADAS_LINE_INFO, horizonY, 40);
BB_RECORD_OFFSET(ADAS_LINE_INFO, bonnetY, 44);
BB_RECORD_OFFSET(ADAS_LINE_INFO, centerX, 48);
BB_RECORD_OFFSET(ADAS_LINE_INFO, reserved52, 52);
