// USERDATA_INFO: one per-frame sensor sample, sent by the controller's
// user-data driver to the recorder (54 bytes, packed, little-endian). Packed
// members cannot be bound to references: assign them by value.
#pragma once

#include <cstdint>

#include "RecordLayout.h"

#pragma pack(push, 1)
struct USERDATA_INFO {
    uint32_t reserved0;
    uint8_t size;  // always 54
    uint8_t status;  // bit 0 ignition on, bit 1 supply present, bit 2 GPS data received
    int32_t sec;
    int32_t usec;
    float gsensorX;
    float gsensorY;
    float gsensorZ;  // Z + 1.0, capped at 2.0
    uint16_t voltage;  // 0.1 V
    uint16_t lowVoltage;  // 0.1 V
    uint8_t temperature;
    float gpsLatitude;  // as received, unsigned
    float gpsLongitude;
    float gpsLatitudeDeg;
    float gpsLongitudeDeg;
    uint8_t gpsNorth;
    uint8_t gpsEast;
    uint8_t gpsSpeed;  // whole km/h
    uint8_t reserved50;
    uint8_t micMute;
    uint16_t reserved52;
};
#pragma pack(pop)
BB_RECORD_SIZE(USERDATA_INFO, 54);
BB_RECORD_OFFSET(USERDATA_INFO, reserved0, 0);
BB_RECORD_OFFSET(USERDATA_INFO, size, 4);
BB_RECORD_OFFSET(USERDATA_INFO, status, 5);
BB_RECORD_OFFSET(USERDATA_INFO, sec, 6);
BB_RECORD_OFFSET(USERDATA_INFO, usec, 10);
BB_RECORD_OFFSET(USERDATA_INFO, gsensorX, 14);
BB_RECORD_OFFSET(USERDATA_INFO, gsensorY, 18);
BB_RECORD_OFFSET(USERDATA_INFO, gsensorZ, 22);
BB_RECORD_OFFSET(USERDATA_INFO, voltage, 26);
BB_RECORD_OFFSET(USERDATA_INFO, lowVoltage, 28);
BB_RECORD_OFFSET(USERDATA_INFO, temperature, 30);
BB_RECORD_OFFSET(USERDATA_INFO, gpsLatitude, 31);
BB_RECORD_OFFSET(USERDATA_INFO, gpsLongitude, 35);
BB_RECORD_OFFSET(USERDATA_INFO, gpsLatitudeDeg, 39);
BB_RECORD_OFFSET(USERDATA_INFO, gpsLongitudeDeg, 43);
BB_RECORD_OFFSET(USERDATA_INFO, gpsNorth, 47);
BB_RECORD_OFFSET(USERDATA_INFO, gpsEast, 48);
BB_RECORD_OFFSET(USERDATA_INFO, gpsSpeed, 49);
BB_RECORD_OFFSET(USERDATA_INFO, reserved50, 50);
BB_RECORD_OFFSET(USERDATA_INFO, micMute, 51);
BB_RECORD_OFFSET(USERDATA_INFO, reserved52, 52);
