// Scheduler driver: one timed-event slot on the monotonic clock. Armed with
// an interval, it posts the slot's event to the controller's event loop
// once or at every interval; while the driver is disabled only a slot marked
// "always" fires. The driver manager of this model does not create it.
#pragma once

#include <cstdint>
#include <mutex>

#include "CDriverCommon.h"
#include "RecordLayout.h"

struct SCHEDULER_INFO {
    uint64_t interval;  // ms
    uint64_t target;    // monotonic ms of the next firing (set by SetScheduler)
    uint8_t start;      // armed
    uint8_t repeat;     // re-armed after firing
    uint8_t expire;     // a one-shot slot has fired
    uint8_t always;     // fires while the driver is disabled too
    int32_t eventId;    // posted when not 0
};
BB_RECORD_SIZE(SCHEDULER_INFO, 24);

class CScheduler : public CDriverCommon {
public:
    // thread false: no worker; a test calls Cycle with its own clock.
    CScheduler(int id, const char* name, bool thread = true);
    ~CScheduler() override;

    int Create() override;

    // Only slot 0 exists: other ids log their error and return 0.
    int SetScheduler(int id, SCHEDULER_INFO info);
    int GetScheduler(int id, SCHEDULER_INFO* info);
    int GetSchedulerExpire(int id);
    int ClearScheduler(int id);
    // How long ago the slot was due (ms), 0 when it is not yet or not set.
    uint64_t GetSchedulerRemainTime(int id);
    int StopScheduler(int id);

    // One poll at nowMs: fires the slot when it is due.
    void Cycle(uint64_t nowMs);
    // The clock of SetScheduler and GetSchedulerRemainTime (tests).
    void SetClock(uint64_t (*nowMs)());

private:
    static void* SchedulerThreadMain(void* self);
    void SchedulerThread();
    uint64_t Now() const;

    const bool m_withThread;
    std::mutex m_mutex;
    SCHEDULER_INFO* m_slot;
    uint64_t (*m_clock)() = nullptr;
};
