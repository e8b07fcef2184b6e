/*
 * Polls one timed slot against a millisecond clock and posts its event id when the target time is
 * reached. SetScheduler turns an interval into an absolute target, the worker passes the current
 * time to Cycle each period, and Cycle fires, moves the target on and disarms a one-shot slot. The
 * setters and Cycle share the slot under m_mutex, so a stop or clear falls either before or after
 * a whole firing.
 */
#include "CScheduler.h"

#include <pthread.h>

#include <cstring>

#include "AppUiMsg.h"
#include "appprocess.h"

namespace {

constexpr int kPeriodMs = 1000;

}  // namespace

CScheduler::CScheduler(int id, const char* name, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_SCHEDULER"), m_withThread(thread) {
    // A failed allocation leaves m_slot null; the slot calls then log an error and return 0, and
    // Cycle does nothing.
    m_slot = static_cast<SCHEDULER_INFO*>(bbMemAlloc(sizeof(SCHEDULER_INFO)));
    if (m_slot != nullptr) memset(m_slot, 0, sizeof *m_slot);
    Create();
}

CScheduler::~CScheduler() {
    DrvDebug(2, "~%s\n", GetName());
    // The worker's Cycle reads the slot, so Destroy has to come before the slot is wiped and
    // freed.
    Destroy();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_slot != nullptr) memset(m_slot, 0, sizeof *m_slot);
    bbMemFree(m_slot);
    m_slot = nullptr;
}

int CScheduler::Create() {
    // Without a worker only the period and the run flag are set, and time passes for the slot only
    // when Cycle is called.
    if (!m_withThread) {
        m_period.store(kPeriodMs);
        m_run.store(1);
        return 1;
    }
    return StartThread(kPeriodMs, &CScheduler::SchedulerThreadMain);
}

uint64_t CScheduler::Now() const { return m_clock != nullptr ? m_clock() : Clock_GetSystemElapseMSEC(); }

void CScheduler::SetClock(uint64_t (*nowMs)()) { m_clock = nowMs; }

int CScheduler::SetScheduler(int id, SCHEDULER_INFO info) {
    if (id != 0 || m_slot == nullptr) {
        DrvDebug(-1, "SetScheduler - ID error:%d\n", id);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    *m_slot = info;
    // Whatever target the caller filled in is replaced: at clock 5000 with interval 1000 the slot
    // is due at 6000. start and expire are taken as given, so info with start 0 is stored but does
    // not fire.
    m_slot->target = Now() + info.interval;
    DrvDebug(0, "Add. ID:%d, target:%llu, interval:%llu, start:%d, repeat:%d, expire:%d, eventId:%d\n", id,
             static_cast<unsigned long long>(m_slot->target), static_cast<unsigned long long>(m_slot->interval),
             m_slot->start, m_slot->repeat, m_slot->expire, m_slot->eventId);
    return 1;
}

int CScheduler::GetScheduler(int id, SCHEDULER_INFO* info) {
    if (id != 0 || m_slot == nullptr || info == nullptr) {
        DrvDebug(-1, "GetScheduler - ID error:%d\n", id);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    *info = *m_slot;
    DrvDebug(0, "Get. ID:%d, target:%llu, interval:%llu, start:%d, repeat:%d, expire:%d, eventId:%d\n", id,
             static_cast<unsigned long long>(info->target), static_cast<unsigned long long>(info->interval),
             info->start, info->repeat, info->expire, info->eventId);
    return 1;
}

int CScheduler::GetSchedulerExpire(int id) {
    if (id != 0 || m_slot == nullptr) {
        DrvDebug(-1, "GetSchedulerExpire - ID error : %d\n", id);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slot->expire;
}

int CScheduler::ClearScheduler(int id) {
    if (id != 0 || m_slot == nullptr) {
        DrvDebug(-1, "ClearScheduler - ID error:%d\n", id);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    memset(m_slot, 0, sizeof *m_slot);
    DrvDebug(0, "Clear. ID:%d, target:%llu, interval:%llu, start:%d, repeat:%d, expire:%d, eventId:%d\n", id, 0ULL,
             0ULL, 0, 0, 0, 0);
    return 1;
}

uint64_t CScheduler::GetSchedulerRemainTime(int id) {
    if (id != 0 || m_slot == nullptr) {
        DrvDebug(-1, "GetSchedulerRemainTime - ID error:%d\n", id);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t now = Now();
    // With target 5000 this gives 300 at clock 5300 and 0 at 4900. A firing moves the target on,
    // for a one-shot slot too, so the figure then counts from the next target.
    return m_slot->target != 0 && now >= m_slot->target ? now - m_slot->target : 0;
}

int CScheduler::StopScheduler(int id) {
    if (id != 0 || m_slot == nullptr) {
        DrvDebug(-1, "StopScheduler - ID error:%d\n", id);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the arming goes; interval, target and expire stay readable through GetScheduler.
    m_slot->start = 0;
    return 1;
}

void CScheduler::Cycle(uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A slot held back by a disabled driver keeps its old target, so it is overdue when the driver
    // is enabled again and fires at the next poll.
    if (m_slot == nullptr || m_slot->start == 0 || (m_enable.load() == 0 && m_slot->always == 0)) return;
    DrvDebug(3, "slot:%d, now:%llu, target:%llu\n", 0, static_cast<unsigned long long>(nowMs),
             static_cast<unsigned long long>(m_slot->target));
    // With target 5000 and interval 1000, a poll at 5300 fires and the next target is 6000, not
    // 6300. After a long gap a repeating slot fires once per poll until its target is ahead of the
    // clock again.
    if (nowMs < m_slot->target) return;
    // From the previous target, so the firings keep their rhythm.
    m_slot->target += m_slot->interval;
    if (m_slot->repeat == 0) {
        m_slot->start = 0;
        m_slot->expire = 1;
    }
    Framed(1, "-------------------", true, "[EVENT] ID - %d, Event ID - %d", 0, m_slot->eventId);
    if (m_slot->eventId != 0) AppUiMsgSend(m_slot->eventId);
}

void* CScheduler::SchedulerThreadMain(void* self) {
    static_cast<CScheduler*>(self)->SchedulerThread();
    pthread_exit(nullptr);
}

void CScheduler::SchedulerThread() {
    DrvDebug(0, "start Thread(%llu)\n", static_cast<unsigned long long>(Now()));
    while (m_run.load() != 0) {
        if (!PeriodWait()) break;
        Cycle(Now());
    }
    DrvDebug(2, "end Thread\n");
}
