// GPS_RMC_INFO: the GPS driver's current fix, filled from an RMC sentence and
// copied whole into system-message payloads (65 bytes, packed, little-endian).
// Packed members cannot be bound to references: assign them by value.
#pragma once

#include <cstdint>

#include "RecordLayout.h"

#pragma pack(push, 1)
struct GPS_RMC_INFO {
    uint8_t hour;  // UTC
    uint8_t minute;
    uint8_t second;
    uint8_t valid;
    float gpsLatitude;  // as received, ddmm.mmmm, unsigned
    float gpsLatitudeDeg;
    uint8_t gpsNorth;
    float gpsLongitude;  // as received, dddmm.mmmm, unsigned
    float gpsLongitudeDeg;
    uint8_t gpsEast;
    float gpsSpeed;  // whole km/h, 0-255
    uint8_t day;
    uint8_t month;  // 1-12
    uint8_t year;  // years since 2000
    float course;
    double latitude;  // signed degrees, negative in the south
    double longitude;  // signed degrees, negative in the west
    int32_t latitudeDigits;
    int32_t longitudeDigits;
    int32_t speedKmh;
    int32_t speedKnots;
};
#pragma pack(pop)
BB_RECORD_SIZE(GPS_RMC_INFO, 65);
BB_RECORD_OFFSET(GPS_RMC_INFO, hour, 0);
BB_RECORD_OFFSET(GPS_RMC_INFO, minute, 1);
BB_RECORD_OFFSET(GPS_RMC_INFO, second, 2);
BB_RECORD_OFFSET(GPS_RMC_INFO, valid, 3);
BB_RECORD_OFFSET(GPS_RMC_INFO, gpsLatitude, 4);
BB_RECORD_OFFSET(GPS_RMC_INFO, gpsLatitudeDeg, 8);
BB_RECORD_OFFSET(GPS_RMC_INFO, gpsNorth, 12);
BB_RECORD_OFFSET(GPS_RMC_INFO, gpsLongitude, 13);
BB_RECORD_OFFSET(GPS_RMC_INFO, gpsLongitudeDeg, 17);
BB_RECORD_OFFSET(GPS_RMC_INFO, gpsEast, 21);
BB_RECORD_OFFSET(GPS_RMC_INFO, gpsSpeed, 22);
BB_RECORD_OFFSET(GPS_RMC_INFO, day, 26);
BB_RECORD_OFFSET(GPS_RMC_INFO, month, 27);
BB_RECORD_OFFSET(GPS_RMC_INFO, year, 28);
BB_RECORD_OFFSET(GPS_RMC_INFO, course, 29);
BB_RECORD_OFFSET(GPS_RMC_INFO, latitude, 33);
BB_RECORD_OFFSET(GPS_RMC_INFO, longitude, 41);
BB_RECORD_OFFSET(GPS_RMC_INFO, latitudeDigits, 49);
BB_RECORD_OFFSET(GPS_RMC_INFO, longitudeDigits, 53);
BB_RECORD_OFFSET(GPS_RMC_INFO, speedKmh, 57);
BB_RECORD_OFFSET(GPS_RMC_INFO, speedKnots, 61);
