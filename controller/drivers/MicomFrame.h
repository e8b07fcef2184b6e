// The micro-controller link's 8-byte frame, both directions: a sequence
// number, a command, two parameters, three answer bytes and a checksum (the
// bitwise NOT of the 8-bit sum of the first seven bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "RecordLayout.h"

struct MICOM_FRAME {
    uint8_t uniqueID;  // 1 to 255 in requests and answers, 0 in unsolicited frames
    uint8_t cmd;
    uint8_t reg;
    uint8_t data;
    uint8_t d4;
    uint8_t d5;
    uint8_t d6;
    uint8_t checksum;
};
BB_RECORD_SIZE(MICOM_FRAME, 8);

enum MicomCmd : uint8_t {
    MICOM_CMD_VERSION = 1,
    MICOM_CMD_REG_READ = 2,
    MICOM_CMD_REG_WRITE = 3,
    MICOM_CMD_DCOUT_POWER_OFF = 4,
    MICOM_CMD_KEY_POWER_OFF = 5,
    MICOM_CMD_ACC_POWER_OFF = 6,
    MICOM_CMD_RESET = 7,
    MICOM_CMD_VOLTAGE_CUT_OFF = 8,
    MICOM_CMD_PARK_TIME_OUT = 9,
    MICOM_CMD_HITH_TEMP_OFF = 10,
    MICOM_CMD_UPGRADE_RESET = 11,
    MICOM_CMD_DEBUG = 12,
};
constexpr int MICOM_CMD_MAX = 12;

uint8_t MicomChecksum(const MICOM_FRAME& f);
// A request frame with its checksum.
MICOM_FRAME MicomFrameMake(uint8_t uniqueID, uint8_t cmd, uint8_t reg, uint8_t data);

enum class MicomAnswer {
    kShort,        // not 8 bytes
    kDebug,        // an unsolicited debug frame
    kBadChecksum,
    kForeignId,    // another request's sequence number
    kWrongCmd,
    kGood,
};
// What n received bytes are, measured against the request awaited; frame
// gets the bytes when there are 8.
MicomAnswer MicomFrameCheck(const uint8_t* buf, size_t n, const MICOM_FRAME& request, MICOM_FRAME* frame);

// The next sequence number: 1 to 255, never 0.
uint8_t MicomNextId(uint8_t id);
