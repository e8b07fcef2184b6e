/*
 * A fixed ring of three slots whose indexes wrap modulo kSize; it takes no lock, so calls on one
 * ring must not overlap.
 */
#include "TimestampQueue.h"

#include <cstdio>

namespace {

constexpr int32_t kSize = 3;

}  // namespace

void TimestampQueueInit(TIMESTAMP_QUEUE* q) {
    q->items[0] = q->items[1] = q->items[2] = 0;
    q->head = 0;
    q->tail = -1;
    q->count = 0;
}

int TimestampQueueIsEmpty(const TIMESTAMP_QUEUE* q) { return q->count == 0 ? 1 : 0; }

void TimestampQueuePush(TIMESTAMP_QUEUE* q, int32_t value) {
    if (q->count == kSize) {
        q->head = (q->head + 1) % kSize;
    } else {
        ++q->count;
    }
    // From tail -1 the first push lands in slot 0; a fourth wraps to slot 0 again, with head moved
    // on to 1.
    q->tail = (q->tail + 1) % kSize;
    q->items[q->tail] = value;
}

int TimestampQueuePop(TIMESTAMP_QUEUE* q, int32_t* out) {
    if (q->count == 0) {
        printf("Queue is empty. Cannot dequeue timestamp.\n");
        return 0;
    }
    if (out != nullptr) *out = q->items[q->head];
    q->head = (q->head + 1) % kSize;
    --q->count;
    return 1;
}
