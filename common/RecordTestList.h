// The automatic record-change test list: the controller reads it from the
// card ("autorecchange.txt") and sends it with 4066; the recorder steps
// through it. 128 bytes, little-endian.
#pragma once

#include <cstdint>

#include "RecordLayout.h"

struct RECORD_TEST_STEP {
    char name[8];  // the recording kind word ("INF", "EVT", ...), zero padded
    int32_t seconds;
};
BB_RECORD_SIZE(RECORD_TEST_STEP, 12);

struct RECORD_TEST_LIST {
    int32_t count;    // steps used, at most 10
    int32_t current;  // 0 as sent; the recorder's cursor
    RECORD_TEST_STEP step[10];
};
BB_RECORD_SIZE(RECORD_TEST_LIST, 128);
BB_RECORD_OFFSET(RECORD_TEST_LIST, current, 4);
BB_RECORD_OFFSET(RECORD_TEST_LIST, step, 8);
