// The Wi-Fi transfer queue: manual recordings waiting for the outside clip
// sender, oldest first, at most one in flight. Event loop thread; one mutex
// guards each operation.
#pragma once

#include <cstdint>

struct TransferEntry {
    char path[128];   // terminated
    uint8_t status;   // 0 waiting, 1 sending, 2 send failed
    uint8_t fileType; // 8 manual recording
};
static_assert(sizeof(TransferEntry) == 130, "path, status and kind");

constexpr int TRANSFER_QUEUE_MAX = 30;

int TransferQueueInit();
int TransferQueueDeInit();
// 1 when nothing waits.
int TransferQueueIsEmpty();
// Appends (a full queue drops its oldest first); returns the new count.
int TransferQueuePush(TransferEntry entry);
// The head without removing it: the count, 0 when empty.
int TransferQueuePop(TransferEntry* entry);
// Overwrites the head: the count, 0 when empty.
int TransferQueueUpdate(TransferEntry entry);
// Removes the head: 1, 0 when empty.
int TransferQueueDelete();
// Hands the head to the sender (files gone from the card are dropped on
// the way): 1 when a file went, else 0.
int TransferQueueSend();
// The sender's result for the head in flight: ok > 0 drops it, otherwise it
// waits to be sent again. Returns 0.
int TransferQueueSendResult(int32_t ok);
