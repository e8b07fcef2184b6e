#include "CDriverCommon.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BbLog.h"
#include "DrvCall.h"
#include "appprocess.h"

// The run flag is the futex word of StopWait.
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);

namespace {

// The futex call that reads this build's timespec: a 32-bit build with a
// 64-bit time_t needs futex_time64, as the old call reads 32-bit seconds.
#ifdef SYS_futex_time64
constexpr long kFutex = sizeof(time_t) > sizeof(long) ? SYS_futex_time64 : SYS_futex;
#else
constexpr long kFutex = SYS_futex;
#endif

constexpr size_t kNameSize = 128;

void SleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000u); }

}  // namespace

CDriverCommon::CDriverCommon(int id, const char* name, const char* debugEnv, bool announce) : m_id(id) {
    m_debug.store(BbLogParseLevel(debugEnv != nullptr ? getenv(debugEnv) : nullptr));
    m_name = static_cast<char*>(bbMemAlloc(kNameSize));
    if (m_name != nullptr) {
        memset(m_name, 0, kNameSize);
        if (name != nullptr) strncpy(m_name, name, kNameSize - 1);
    }
    if (announce) DrvDebug(0, "%s, ID:%d, Dbg:%d\n", GetName(), m_id, m_debug.load());
}

CDriverCommon::~CDriverCommon() {
    // A driver stops its own thread in its destructor; this only catches one that did not.
    if (m_threadStarted) StopThread();
    bbMemFree(m_name);
    m_name = nullptr;
}

int CDriverCommon::GetID() { return m_id; }

const char* CDriverCommon::GetName() { return m_name != nullptr ? m_name : ""; }

int CDriverCommon::Create() {
    m_run.store(1);
    return 1;
}

int CDriverCommon::Destroy() {
    if (m_threadStarted) {
        StopThread();
        return 1;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_run.store(0);
    m_enable.store(0);
    m_cond.notify_all();
    WakeStopWait();
    return 1;
}

int CDriverCommon::Enable() { return SwitchThread(1); }

int CDriverCommon::Disable() { return SwitchThread(0); }

int CDriverCommon::SwitchThread(int on) {
    const char* what = on != 0 ? "enable" : "disable";
    Call("%s()", on != 0 ? "Enable" : "Disable");
    if (m_run.load() == 0) {
        DrvDebug(-1, "thread %s error - already destroy\n", what);
        return 0;
    }
    m_enable.store(static_cast<uint8_t>(on));
    DrvDebug(0, "thread %s\n", what);
    return 1;
}

int CDriverCommon::IsEnable() { return m_enable.load(); }

int CDriverCommon::StartThread(int periodMs, void* (*entry)(void*), int index) {
    m_period.store(periodMs);
    m_run.store(1);
    m_lastWake = Clock_GetSystemElapseMSEC();
    char which[16] = "";
    if (index >= 0) snprintf(which, sizeof which, "%dth ", index);
    m_createError = pthread_create(&m_thread, nullptr, entry, this);
    if (m_createError != 0) {
        DrvDebug(-1, "%sthread - create error:%d(%s)\n", which, m_createError, strerror(m_createError));
        m_run.store(0);
        return 0;
    }
    m_threadStarted = true;
    // Named after the driver, so per-thread figures (top -H, /proc) say whose.
    char name[16];
    snprintf(name, sizeof name, "%s", GetName());
    pthread_setname_np(m_thread, name);
    DrvDebug(0, "%sthread - create ok : pid - %d, tid - %ld\n", which, 0, static_cast<long>(m_thread));
    return 1;
}

void CDriverCommon::StopThread(bool log) {
    if (!m_threadStarted) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_run.store(0);
        m_enable.store(0);
        m_cond.notify_all();
    }
    WakeStopWait();
    SleepMs(1);
    pthread_join(m_thread, nullptr);
    m_threadStarted = false;
    if (log) DrvDebug(2, "thread - destroy\n");
}

// The wait sleeps on the run flag itself: a stop clears it and wakes the
// word. A condition wait would cost a second system call per period (the
// mutex it takes back is left marked contended), and the drivers' periods
// are most of the controller's idle time.
bool CDriverCommon::StopWait(int ms) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long ns = deadline.tv_nsec + static_cast<long long>(ms > 0 ? ms : 0) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
    for (;;) {
        const int32_t run = m_run.load();
        if (run == 0) return false;
        const long r = syscall(kFutex, reinterpret_cast<int32_t*>(&m_run), FUTEX_WAIT_BITSET_PRIVATE, run,
                               &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
        if (r != 0 && errno == ETIMEDOUT) break;
        // Woken, a signal, or the flag moved: look at it again.
    }
    return m_run.load() != 0;
}

void CDriverCommon::WakeStopWait() {
    syscall(kFutex, reinterpret_cast<int32_t*>(&m_run), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

bool CDriverCommon::PeriodWait() { return StopWait(m_period.load()); }

bool CDriverCommon::StepWait(int ms) {
    if (m_run.load() == 0) return false;
    return StopWait(ms >= 10 ? ms / 10 * 10 : ms);
}

bool CDriverCommon::DeadlineWait() {
    const int period = m_period.load();
    const uint64_t now = Clock_GetSystemElapseMSEC();
    int wait = period;
    if (now >= m_lastWake) {
        const uint64_t passed = now - m_lastWake;
        const uint64_t target = period > 1 ? static_cast<uint64_t>(period - 1) : 0;
        wait = passed >= target ? 1 : static_cast<int>(target - passed);
    }
    if (!StopWait(wait)) return false;
    m_lastWake = Clock_GetSystemElapseMSEC();
    return true;
}

void CDriverCommon::Call(const char* format, ...) {
    char text[200];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    DrvCallRecord("%s.%s", GetName(), text);
}

void CDriverCommon::Framed(int level, const char* rule, bool red, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
    const char* on = red ? "\33[1m\33[31m" : "";
    const char* off = red ? "\33[0m" : "";
    DrvDebug(level, "%s%s%s\n", on, rule, off);
    DrvDebug(level, "%s%s%s\n", on, text, off);
    DrvDebug(level, "%s%s%s\n", on, rule, off);
}

int CDriverPlain::Destroy() { return 1; }

int CDriverPlain::Enable() { return SwitchFlag(1); }

int CDriverPlain::Disable() { return SwitchFlag(0); }

int CDriverPlain::SwitchFlag(int on) {
    m_enable.store(static_cast<uint8_t>(on));
    Call("%s()", on != 0 ? "Enable" : "Disable");
    DrvDebug(0, "%s\n", on != 0 ? "enable" : "disable");
    return 1;
}
