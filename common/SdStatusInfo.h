// SD_STATUS_INFO: the card driver's report of both slots, the payload of the
// controller's card-status event (16 bytes, little-endian). Field names follow
// the controller's log of it ("sd1Status:..., sd2Status:...").
#pragma once

#include <cstdint>

#include "RecordLayout.h"

struct SD_STATUS_INFO {
    int32_t sd1Status;  // slot 0 status code
    int32_t sd1TotalMB;
    int32_t sd2Status;  // slot 1: -1 from the hot-plug thread, 0 otherwise
    int32_t sd2TotalMB;  // always 0
};
BB_RECORD_SIZE(SD_STATUS_INFO, 16);
BB_RECORD_OFFSET(SD_STATUS_INFO, sd1Status, 0);
BB_RECORD_OFFSET(SD_STATUS_INFO, sd1TotalMB, 4);
BB_RECORD_OFFSET(SD_STATUS_INFO, sd2Status, 8);
BB_RECORD_OFFSET(SD_STATUS_INFO, sd2TotalMB, 12);
