// FILE_REMOVE_INFO: a recording the screen program asks the recorder to
// remove (136 bytes, little-endian), passed on unchanged.
#pragma once

#include <cstdint>

#include "RecordLayout.h"

struct FILE_REMOVE_INFO {
    int32_t type;  // kind of recording; 32 a JPEG snapshot, any other a video clip
    int32_t channel;
    char path[128];  // full path, zero-terminated
};
BB_RECORD_SIZE(FILE_REMOVE_INFO, 136);
BB_RECORD_OFFSET(FILE_REMOVE_INFO, type, 0);
BB_RECORD_OFFSET(FILE_REMOVE_INFO, channel, 4);
BB_RECORD_OFFSET(FILE_REMOVE_INFO, path, 8);
