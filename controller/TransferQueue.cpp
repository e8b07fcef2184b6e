/*
 * Holds pending file transfers in one heap array whose slot 0 is the head. A send marks the head
 * with status 1 and leaves it in place; the sender's result later removes it or sets status 2,
 * which makes it eligible again. Init has to run before the first push. Each basic operation takes
 * gMutex itself, so TransferQueueSend and TransferQueueSendResult are sequences of locked steps,
 * not one atomic step, and must not be called with the mutex held.
 */
#include "TransferQueue.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "BoardPath.h"
#include "IpcMessage.h"
#include "appprocess.h"

namespace {

std::mutex gMutex;
TransferEntry* gQueue = nullptr;
int gTop = 0;
int gMax = 0;

// The head goes; the others move down and the freed last slot is cleared.
TransferEntry RemoveHeadLocked() {
    const TransferEntry head = gQueue[0];
    // The caller holds gMutex and has made sure gTop is at least 1; at 0 the length would wrap to
    // a huge size_t. With three entries, two move down and slot 2 is cleared.
    memmove(gQueue, gQueue + 1, sizeof(TransferEntry) * static_cast<size_t>(gTop - 1));
    memset(&gQueue[gTop - 1], 0, sizeof(TransferEntry));
    --gTop;
    return head;
}

}  // namespace

int TransferQueueInit() {
    std::lock_guard<std::mutex> lock(gMutex);
    bbMemFree(gQueue);
    gQueue = static_cast<TransferEntry*>(bbMemAlloc(sizeof(TransferEntry) * TRANSFER_QUEUE_MAX));
    // Without memory gMax stays 0 and gQueue null, which Push answers with 0; the return value
    // here is 1 either way.
    gMax = gQueue != nullptr ? TRANSFER_QUEUE_MAX : 0;
    if (gQueue != nullptr) memset(gQueue, 0, sizeof(TransferEntry) * TRANSFER_QUEUE_MAX);
    gTop = 0;
    APP_LOG(0, "[Transfer Queue] Init. top:%d, max:%d\n", gTop, gMax);
    return 1;
}

int TransferQueueDeInit() {
    std::lock_guard<std::mutex> lock(gMutex);
    bbMemFree(gQueue);
    gQueue = nullptr;
    gTop = 0;
    gMax = 0;
    APP_LOG(0, "[Transfer Queue] DeInit\n");
    return 1;
}

int TransferQueueIsEmpty() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gTop == 0 ? 1 : 0;
}

int TransferQueuePush(TransferEntry entry) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gQueue == nullptr) return 0;
    APP_LOG(0, "[Transfer Queue] Push Start. top:%d\n", gTop);
    // Forces an end onto the caller's path, so that the %s log lines stay inside the array.
    entry.path[sizeof entry.path - 1] = '\0';
    // At 30 entries the head goes, gTop falls to 29, and the new entry takes slot 29.
    if (gTop >= gMax) {
        const TransferEntry dropped = RemoveHeadLocked();
        APP_LOG(-1, "[Transfer Queue] Queue Overflow - top:%d, status:%d, path:%s\n", gTop, dropped.status,
                dropped.path);
    }
    gQueue[gTop++] = entry;
    APP_LOG(0, "[Transfer Queue] Push - top:%d, status:%d, fileType:%d, path:%s\n", gTop, entry.status,
            entry.fileType, entry.path);
    return gTop;
}

int TransferQueuePop(TransferEntry* entry) {
    std::lock_guard<std::mutex> lock(gMutex);
    APP_LOG(0, "[Transfer Queue] Pop Start. top:%d\n", gTop);
    if (gTop == 0 || entry == nullptr) {
        APP_LOG(4, "[Transfer Queue] Pop End\n");
        return 0;
    }
    *entry = gQueue[0];
    APP_LOG(0, "[Transfer Queue] Pop - top:%d, status:%d, fileType:%d, path:%s\n", gTop, entry->status,
            entry->fileType, entry->path);
    return gTop;
}

int TransferQueueUpdate(TransferEntry entry) {
    std::lock_guard<std::mutex> lock(gMutex);
    APP_LOG(0, "[Transfer Queue] Update Start. top:%d\n", gTop);
    if (gTop == 0) {
        APP_LOG(4, "[Transfer Queue] Update End\n");
        return 0;
    }
    entry.path[sizeof entry.path - 1] = '\0';
    gQueue[0] = entry;
    APP_LOG(0, "[Transfer Queue] Update - top:%d, status:%d, path:%s\n", gTop, entry.status, entry.path);
    return gTop;
}

int TransferQueueDelete() {
    std::lock_guard<std::mutex> lock(gMutex);
    APP_LOG(0, "[Transfer Queue] Delete Start. top:%d\n", gTop);
    if (gTop == 0) {
        APP_LOG(4, "[Transfer Queue] Delete End\n");
        return 0;
    }
    const TransferEntry removed = RemoveHeadLocked();
    APP_LOG(0, "[Transfer Queue] Delete - top:%d, status:%d, path:%s\n", gTop, removed.status, removed.path);
    return 1;
}

int TransferQueueSend() {
    // A pass that does not return deletes the head, so entries whose file is gone are skipped
    // until one can be sent or the queue is empty.
    while (TransferQueueIsEmpty() == 0) {
        TransferEntry head{};
        if (TransferQueuePop(&head) == 0) {
            APP_LOG(0, "[Transfer Queue] Queue Empty\n");
            return 0;
        }
        // Status 0 and 2 both pass this test, which is how a failed transfer gets its next try.
        if (head.status == 1) {
            APP_LOG(0, "[Transfer Queue] File transfer is not completed. wait...\n");
            return 0;
        }
        // Marked before the hand-over, because TransferQueueSendResult ignores a head with any
        // other status, even if the result comes at once.
        head.status = 1;
        TransferQueueUpdate(head);
        if (BoardAccess(head.path, F_OK) == 0) {
            AppIpcSendWifiFile(IPC_MSG_ID_WIFI_FILE_SEND, head.fileType, head.path);
            APP_LOG(0, "[Transfer Queue] Send Success(%s)\n", head.path);
            return 1;
        }
        APP_LOG(0, "[Transfer Queue] File is not exist.\n");
        TransferQueueDelete();
    }
    APP_LOG(0, "[Transfer Queue] Send Fail\n");
    return 0;
}

int TransferQueueSendResult(int32_t ok) {
    TransferEntry head{};
    if (TransferQueuePop(&head) == 0) {
        APP_LOG(0, "[Transfer Queue] Queue Empty\n");
        return 0;
    }
    if (head.status != 1) {
        APP_LOG(0, "[Transfer Queue] File transfer status is not sending.\n");
        return 0;
    }
    if (ok > 0) {
        TransferQueueDelete();
    } else {
        head.status = 2;
        TransferQueueUpdate(head);
    }
    return 0;
}
