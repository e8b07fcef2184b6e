/*
 * Builds request frames and sorts received bytes by a fixed order of tests, the first that matches
 * deciding the answer.
 */
#include "MicomFrame.h"

#include <cstring>

uint8_t MicomChecksum(const MICOM_FRAME& f) {
    const uint8_t* b = &f.uniqueID;
    uint8_t sum = 0;
    for (int i = 0; i < 7; ++i) sum = static_cast<uint8_t>(sum + b[i]);
    // Bytes 1, 2, 3, 0, 0, 0, 0 sum to 6, so the checksum is 249.
    return static_cast<uint8_t>(~sum);
}

MICOM_FRAME MicomFrameMake(uint8_t uniqueID, uint8_t cmd, uint8_t reg, uint8_t data) {
    MICOM_FRAME f{uniqueID, cmd, reg, data, 0, 0, 0, 0};
    f.checksum = MicomChecksum(f);
    return f;
}

MicomAnswer MicomFrameCheck(const uint8_t* buf, size_t n, const MICOM_FRAME& request, MICOM_FRAME* frame) {
    if (buf == nullptr || n != sizeof(MICOM_FRAME)) return MicomAnswer::kShort;
    MICOM_FRAME f;
    memcpy(&f, buf, sizeof f);
    if (frame != nullptr) *frame = f;
    // Tested before the checksum, so a debug frame is reported as such whatever its last byte
    // holds.
    if (f.uniqueID == 0 && f.cmd == MICOM_CMD_DEBUG) return MicomAnswer::kDebug;
    if (f.checksum != MicomChecksum(f)) return MicomAnswer::kBadChecksum;
    if (f.uniqueID != request.uniqueID) return MicomAnswer::kForeignId;
    if (f.cmd != request.cmd) return MicomAnswer::kWrongCmd;
    return MicomAnswer::kGood;
}

uint8_t MicomNextId(uint8_t id) { return id >= 255 ? 1 : static_cast<uint8_t>(id + 1); }
