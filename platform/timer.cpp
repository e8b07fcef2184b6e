/*
 * Keeps a table of periodic deadlines and runs one shared callback for whichever is due, outside
 * the lock. TimerInit builds the table and starts the thread; ThreadMain sleeps until the earliest
 * deadline and fires it through FireOneLocked. Arming, switching clocks and destroying wake that
 * thread so that it looks again. With the virtual clock on, the thread only waits, and
 * TimerAdvance fires the timers in its caller. Functions ending in Locked expect the service mutex
 * to be held.
 */
#include "timer.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// due is in milliseconds on the clock in use, real or virtual, and means nothing while periodMs is
// 0.
struct Slot {
    int periodMs = 0;  // 0: disarmed
    int64_t due = 0;
};

// The mutex guards every field. cv wakes the service thread, while fired wakes callers waiting for
// a callback to return.
struct Service {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Slot> slots;
    TimerCallback callback = nullptr;
    std::string name;
    std::thread thread;
    bool running = false;
    bool virtualClock = false;
    int64_t virtualNow = 0;
    // The callback running now, so a kill from another thread can wait it out.
    int firing = -1;
    std::thread::id firingThread;
    std::condition_variable fired;
};

// Allocated once and not deleted, so the mutex and condition variables outlive static destruction
// at process exit.
Service& S() {
    static Service* s = new Service;
    return *s;
}

int64_t RealNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t NowLocked(const Service& s) { return s.virtualClock ? s.virtualNow : RealNowMs(); }

// Index of the earliest due armed timer, -1 when none is armed.
int NextLocked(const Service& s) {
    int best = -1;
    for (size_t i = 0; i < s.slots.size(); ++i) {
        const Slot& t = s.slots[i];
        if (t.periodMs <= 0) continue;
        // The strict comparison gives timers with equal deadlines to the lowest id.
        if (best < 0 || t.due < s.slots[static_cast<size_t>(best)].due) best = static_cast<int>(i);
    }
    return best;
}

// Runs the callback of one due timer without the lock held; false when no
// timer is due at now.
bool FireOneLocked(Service& s, std::unique_lock<std::mutex>& lock, int64_t now) {
    int id = NextLocked(s);
    if (id < 0) return false;
    Slot& t = s.slots[static_cast<size_t>(id)];
    if (t.due > now) return false;
    // Periodic: the next expiry keeps the phase, never in the past.
    t.due += t.periodMs;
    // With period 500 and due 1000, firing at 1020 sets 1500 and keeps the phase. Firing at 1700
    // would leave 1500 in the past, so it becomes 2200 and the missed expiries are dropped.
    if (t.due <= now) t.due = now + t.periodMs;
    TimerCallback cb = s.callback;
    s.firing = id;
    s.firingThread = std::this_thread::get_id();
    // The callback may itself start or kill timers, which take this mutex. The slot reference must
    // not be used from here on, since the table can be replaced meanwhile.
    lock.unlock();
    if (cb != nullptr) cb(id);
    lock.lock();
    s.firing = -1;
    s.fired.notify_all();
    return true;
}

void ThreadMain() {
    Service& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (s.running) {
        if (s.virtualClock) {
            s.cv.wait(lock);
            continue;
        }
        const int64_t now = RealNowMs();
        // After a callback the loop starts over, because time has passed and other timers may be
        // due or changed.
        if (FireOneLocked(s, lock, now)) continue;
        int next = NextLocked(s);
        if (next < 0) {
            s.cv.wait(lock);
        } else {
            const int64_t wait = s.slots[static_cast<size_t>(next)].due - now;
            s.cv.wait_for(lock, std::chrono::milliseconds(wait > 0 ? wait : 0));
        }
    }
}

bool ValidLocked(const Service& s, int id) { return id >= 0 && static_cast<size_t>(id) < s.slots.size(); }

// A kill from another thread than the callback's waits until a running
// callback of that id has returned.
void WaitNotFiringLocked(Service& s, std::unique_lock<std::mutex>& lock, int id) {
    // A callback killing its own timer would otherwise wait for itself for good.
    if (s.firing == id && s.firingThread == std::this_thread::get_id()) return;
    s.fired.wait(lock, [&] { return s.firing != id; });
}

}  // namespace

int TimerInit(const char* name, int count, TimerCallback callback) {
    // Checked before the destroy, so a bad count leaves a running set untouched.
    if (count <= 0) return -1;
    TimerDestroy();
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.slots.assign(static_cast<size_t>(count), Slot{});
    s.callback = callback;
    s.name = name != nullptr ? name : "";
    s.running = true;
    s.thread = std::thread(ThreadMain);
    // Linux takes at most 15 characters for a thread name and refuses longer ones.
    pthread_setname_np(s.thread.native_handle(), ("Timer " + s.name).substr(0, 15).c_str());
    return 1;
}

int TimerDestroy() {
    Service& s = S();
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.running = false;
        for (Slot& slot : s.slots) slot.periodMs = 0;
        // Taken out under the lock but joined without it: the thread needs the mutex to see that
        // running is false.
        t = std::move(s.thread);
    }
    s.cv.notify_all();
    if (t.joinable()) {
        // Reached when a callback destroys the service; a thread cannot join itself.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else {
            t.join();
        }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.slots.clear();
    s.callback = nullptr;
    return 1;
}

int StartTimer(int id, int ms) {
    Service& s = S();
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!ValidLocked(s, id)) return -1;
        Slot& t = s.slots[static_cast<size_t>(id)];
        if (ms <= 0) {
            t.periodMs = 0;
            return 0;
        }
        t.periodMs = ms;
        t.due = NowLocked(s) + ms;
    }
    // The new deadline may be earlier than the one the thread is sleeping towards.
    s.cv.notify_all();
    return 1;
}

int KillTimer(int id) {
    Service& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!ValidLocked(s, id)) return -1;
    Slot& t = s.slots[static_cast<size_t>(id)];
    t.periodMs = 0;
    WaitNotFiringLocked(s, lock, id);
    return 1;
}

// Unlike KillTimer, this does not wait for a callback that is already running.
int KillAllTimer() {
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (Slot& t : s.slots) {
        t.periodMs = 0;
    }
    return 1;
}

int IsTimerStart(int id) {
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ValidLocked(s, id)) return 0;
    return s.slots[static_cast<size_t>(id)].periodMs > 0 ? 1 : 0;
}

int TimerPeriod(int id) {
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!ValidLocked(s, id)) return 0;
    return s.slots[static_cast<size_t>(id)].periodMs;
}

void TimerUseVirtualClock(bool on) {
    Service& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.virtualClock == on) return;
        const int64_t real = RealNowMs();
        // Keep every armed timer's remaining time across the switch.
        for (Slot& t : s.slots) {
            if (t.periodMs <= 0) continue;
            // With due 5000 at real time 4800, 200 is left, so due becomes 200 on a virtual clock
            // starting at 0.
            const int64_t left = t.due - (s.virtualClock ? s.virtualNow : real);
            t.due = (on ? 0 : real) + left;
        }
        s.virtualClock = on;
        s.virtualNow = 0;
    }
    s.cv.notify_all();
}

void TimerAdvance(int64_t ms) {
    Service& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.virtualClock || ms < 0) return;
    const int64_t target = s.virtualNow + ms;
    for (;;) {
        int next = NextLocked(s);
        if (next < 0 || s.slots[static_cast<size_t>(next)].due > target) break;
        // The clock stops at each deadline, so a timer armed inside a callback counts from that
        // moment. Advancing 1200 from 0 with a 500 ms timer fires at 500 and 1000 and ends at
        // 1200.
        s.virtualNow = s.slots[static_cast<size_t>(next)].due;
        FireOneLocked(s, lock, s.virtualNow);
    }
    s.virtualNow = target;
}
