/*
 * Drives the PMIC watchdog through its sysfs attributes, chiefly by writing 1 to the refresh
 * attribute every two seconds. The worker first sets the interval, then refreshes in a loop until
 * the run flag clears. RefreshStop and RefreshStart only flip m_stop, which Cycle checks on each
 * pass, so the thread lives on while refreshing is paused.
 */
#include "CWatchdog.h"

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include "BoardPath.h"

namespace {

constexpr const char* kInterval = "/sys/devices/platform/pmic-watchdog/interval";
constexpr const char* kRefresh = "/sys/devices/platform/pmic-watchdog/refresh";
constexpr const char* kEnable = "/sys/devices/platform/pmic-watchdog/enable";
constexpr const char* kForce = "/sys/devices/platform/pmic-watchdog/force";
constexpr int kPeriodMs = 2000;
constexpr int kStartInterval = 20;
constexpr const char* kRed = "\33[1m\33[31m";
constexpr const char* kPlain = "\33[0m";

}  // namespace

CWatchdog::CWatchdog(int id, const char* name, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_WATCHDOG", false), m_withThread(thread) {
    DrvDebug(0, "%s, ID:%d, Dbg:%d, stop:%d\n", GetName(), m_id, m_debug.load(), m_stop.load());
    Create();
}

CWatchdog::~CWatchdog() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CWatchdog::Create() {
    // Cleared before the thread starts, so a new Create resumes refreshing even after an earlier
    // RefreshStop.
    m_stop.store(0);
    if (!m_withThread) {
        m_period.store(kPeriodMs);
        m_run.store(1);
        return 1;
    }
    return StartThread(kPeriodMs, &CWatchdog::WatchdogThreadMain);
}

// Returns the text written, or an empty string when the attribute is missing or the write fails;
// the interval messages then show empty brackets.
std::string CWatchdog::WriteValue(const char* path, int value) {
    // A sysfs attribute is never created: a missing one is skipped.
    if (BoardAccess(path, F_OK) != 0) return "";
    const std::string text = std::to_string(value);
    return BoardWriteText(path, text) ? text : "";
}

void CWatchdog::RefreshStop() {
    Call("RefreshStop()");
    DrvDebug(-1, "%s[EXTERNAL WATCHDOG REFRESH STOP]%s\n", kRed, kPlain);
    // Takes effect from the next pass; a refresh already under way still goes out.
    m_stop.store(1);
}

void CWatchdog::RefreshStart() {
    Call("RefreshStart()");
    DrvDebug(-1, "%s[EXTERNAL WATCHDOG REFRESH START]%s\n", kRed, kPlain);
    m_stop.store(0);
}

void CWatchdog::SetInterval(int interval) {
    Call("SetInterval(%d)", interval);
    const std::string text = WriteValue(kInterval, interval);
    DrvDebug(0, "[EXTERNAL WATCHDOG REFRESH START(%s)]\n", text.c_str());
    // Refreshes once directly, whatever m_stop says, so the new interval does not have to wait for
    // the worker's next pass.
    WriteValue(kRefresh, 1);
}

void CWatchdog::DisableExternal() {
    Call("DisableExternal()");
    DrvDebug(0, "[EXTERNAL WATCHDOG RESET]\n");
    // Leaves m_stop and the worker alone, so the refresh writes go on after this.
    WriteValue(kEnable, 0);
}

void CWatchdog::ForceExternal() {
    Call("ForceExternal()");
    DrvDebug(0, "[EXTERNAL WATCHDOG RUN EXT-WDG]\n");
    WriteValue(kForce, 2000);
}

void CWatchdog::ThreadStart() {
    DrvDebug(0, "start Thread\n");
    const std::string text = WriteValue(kInterval, kStartInterval);
    DrvDebug(0, "[EXTERNAL WATCHDOG REFRESH START(%s)]\n", text.c_str());
    WriteValue(kRefresh, 1);
}

void CWatchdog::Cycle() {
    if (m_stop.load() != 0) {
        DrvDebug(0, "Watchdog Stopped\n");
        return;
    }
    WriteValue(kRefresh, 1);
    // The message has level 3, so the clock is not read when it would not be shown.
    if (m_debug.load() > 2) {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        DrvDebug(3, "Watchdog run time:%d.%03dsec\n", static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec / 1000));
    }
}

void* CWatchdog::WatchdogThreadMain(void* self) {
    static_cast<CWatchdog*>(self)->WatchdogThread();
    pthread_exit(nullptr);
}

void CWatchdog::WatchdogThread() {
    ThreadStart();
    while (m_run.load() != 0) {
        // Refreshes before waiting, so the first pass follows the start at once; when PeriodWait
        // reports the end, the loop leaves without another refresh.
        Cycle();
        if (!PeriodWait()) break;
    }
    DrvDebug(2, "end Thread\n");
}
