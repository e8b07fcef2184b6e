// The Wi-Fi transfer queue: manual recordings waiting for the outside clip
// sender, oldest first. Event loop thread.
#pragma once

int TransferQueueInit();
int TransferQueueDeInit();
// 1 when nothing waits.
int TransferQueueIsEmpty();
