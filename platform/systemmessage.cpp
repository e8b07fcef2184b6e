/*
 * Passes messages between threads of one process through a single locked list. Senders append
 * copies of records, and receivers take the oldest record of the type they ask for, at once or
 * after waiting on the condition variable. A payload pointer goes to whoever takes the record;
 * records dropped by a clear or a close have theirs freed here. The queue refuses sends until it
 * is initialised and again after it is removed.
 */
#include "systemmessage.h"

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "appprocess.h"

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<SystemMessage> items;
    bool open = false;
    int key = 0;
    uint64_t wakes = 0;  // each SystemMessageWake ends the waits under way
};

Queue& Q() {
    static Queue* q = new Queue;  // lives as long as the threads that post to it
    return *q;
}

bool TakeLocked(Queue& q, SystemMessage* msg, int type) {
    for (auto it = q.items.begin(); it != q.items.end(); ++it) {
        if (it->type == type) {
            *msg = *it;
            q.items.erase(it);
            return true;
        }
    }
    return false;
}

void DropAllLocked(Queue& q) {
    for (SystemMessage& m : q.items) {
        if (m.data != nullptr) bbMemFree(m.data);
    }
    q.items.clear();
}

}  // namespace

int SystemMessageInit(int key, const char* name) {
    (void)name;
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.open = true;
    q.key = key;
    return 1;
}

int SystemMessageSend(const SystemMessage* msg) {
    if (msg == nullptr) return -1;
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.open) return -1;
        q.items.push_back(*msg);
    }
    // Waiters may want different types, so all are woken; waking just one could pick a thread that
    // finds nothing for it and sleeps again.
    q.cv.notify_all();
    return 1;
}

int SystemMessageReceive(SystemMessage* msg, int type, int flag) {
    (void)flag;
    if (msg == nullptr) return -1;
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    return TakeLocked(q, msg, type) ? 1 : 0;
}

int SystemMessageReceiveBlocked(SystemMessage* msg, int type) {
    if (msg == nullptr) return -1;
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.mutex);
    // Noted under the lock, so a wake before this call does not end it: with 4 at entry, the next
    // wake makes it 5 and the loop returns 0.
    const uint64_t wakes = q.wakes;
    for (;;) {
        // Looked for before the wake and close checks, so a record already queued is still
        // delivered when a wake comes too.
        if (TakeLocked(q, msg, type)) return 1;
        if (q.wakes != wakes || !q.open) return 0;
        q.cv.wait(lock);
    }
}

void SystemMessageWake() {
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        ++q.wakes;
    }
    q.cv.notify_all();
}

int SystemMessageClear() {
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    DropAllLocked(q);
    return 1;
}

int SystemMessageRemove() {
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    DropAllLocked(q);
    q.open = false;
    q.cv.notify_all();
    return 1;
}

int SystemMessageCount() {
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mutex);
    return static_cast<int>(q.items.size());
}
