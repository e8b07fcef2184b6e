// The Wi-Fi transfer queue: manual recordings waiting for the outside clip
// sender, oldest first. Event loop thread.
#pragma once

#include <cstdint>

struct TransferEntry {
    char path[128];   // terminated
    uint8_t status;   // 0 waiting, 1 sending, 2 send failed
    uint8_t fileType; // 8 manual recording
};
static_assert(sizeof(TransferEntry) == 130, "path, status and kind");

int TransferQueueInit();
int TransferQueueDeInit();
// 1 when nothing waits.
int TransferQueueIsEmpty();
// Appends; returns the new count.
int TransferQueuePush(TransferEntry entry);
// The sender's answer for the head: sent 1 drops it, 0 marks it failed.
int TransferQueueResult(int sent);
// Hands the head to the sender: 1 when a file went, else 0.
int TransferQueueSend();
