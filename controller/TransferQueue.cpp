#include "TransferQueue.h"

#include "AppDebug.h"

// Until the queue is built it holds nothing: a pushed file is dropped and a
// send finds the queue empty.
int TransferQueueInit() { return 1; }

int TransferQueueDeInit() { return 1; }

int TransferQueueIsEmpty() { return 1; }

int TransferQueuePush(TransferEntry entry) {
    APP_LOG(0, "[Transfer Queue] Push - top:%d, status:%d, fileType:%d, path:%s\n", 0, entry.status, entry.fileType,
            entry.path);
    return 0;
}

int TransferQueueSend() {
    APP_LOG(0, "[Transfer Queue] Queue Empty\n");
    return 0;
}

int TransferQueueResult(int sent) {
    APP_LOG(0, "[Transfer Queue] %s - Queue Empty\n", sent > 0 ? "Sent" : "Send Fail");
    return 0;
}
