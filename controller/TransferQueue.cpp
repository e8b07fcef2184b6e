#include "TransferQueue.h"

// Until the queue is built it holds nothing.
int TransferQueueInit() { return 1; }

int TransferQueueDeInit() { return 1; }

int TransferQueueIsEmpty() { return 1; }
