// TIMESTAMP_QUEUE: a ring of the three newest values (the times of the last
// parking G-sensor events). A push onto a full ring drops the oldest value.
#pragma once

#include <cstdint>

struct TIMESTAMP_QUEUE {
    int32_t items[3];
    int32_t head;   // index of the oldest item
    int32_t tail;   // index of the newest item
    int32_t count;  // 0 to 3
};

// head 0, tail -1, count 0.
void TimestampQueueInit(TIMESTAMP_QUEUE* q);
int TimestampQueueIsEmpty(const TIMESTAMP_QUEUE* q);
void TimestampQueuePush(TIMESTAMP_QUEUE* q, int32_t value);
// 1 with the oldest value in out, or 0 (with a message) when empty.
int TimestampQueuePop(TIMESTAMP_QUEUE* q, int32_t* out);
