// The contract every driver of the controller keeps on top of the platform's
// CDriverBase: id, enable flag, name and debug level from the constructor, the
// refusals of Enable and Disable once the driver is destroyed, and the one
// worker thread with its two ways of waiting. A driver without a thread of its
// own keeps the default Create (run flag set, no thread) and Destroy.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "devparts.h"

class CDriverCommon : public CDriverBase {
public:
    // Reads the decimal level of debugEnv (absent: 0), copies the name into
    // its 128-byte buffer and, with announce, logs "%s, ID:%d, Dbg:%d\n".
    CDriverCommon(int id, const char* name, const char* debugEnv, bool announce = true);
    ~CDriverCommon() override;

    int GetID() override;
    const char* GetName() override;
    int Create() override;
    int Destroy() override;
    int Enable() override;
    int Disable() override;
    int IsEnable() override;
    // The worker's poll interval in ms.
    int Period() const { return m_period.load(); }

protected:
    // Sets the period and the run flag and starts entry(this). Logs the
    // result, as the index-th thread when index is 0 or more ("%dth thread -
    // create ok ..."); a failure leaves the driver without a thread. Returns 1 or 0.
    int StartThread(int periodMs, void* (*entry)(void*), int index = -1);
    // Under the base mutex clears the run and enable flags and signals, then
    // joins the thread (after 1 ms) and, with log, logs "thread - destroy\n".
    void StopThread(bool log = true);
    // Waits ms on the run flag, which a stop clears and wakes, so the wait
    // ends at once on a stop without waking to look at it. False as soon as
    // the flag is clear.
    bool StopWait(int ms);
    // Wakes every StopWait of this driver (after its run flag was cleared).
    void WakeStopWait();
    // StopWait of one period.
    bool PeriodWait();
    // The step wait of ms: whole 10 ms steps from 10 ms on (55 ms waits 50),
    // else whole 1 ms steps, as one StopWait. False as soon as the flag is clear.
    bool StepWait(int ms);
    // Deadline wait on the elapsed-milliseconds clock, measured from the end
    // of the previous wait. False when the run flag was found clear.
    bool DeadlineWait();
    bool ThreadRunning() const { return m_threadStarted; }
    // Enable (on 1) or Disable of a driver with a thread: refused once destroyed.
    int SwitchThread(int on);
    // Adds "<name>.<text>" to the record of driver calls (DrvCall.h).
    void Call(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A text between two rule lines at level; with red every line is bold
    // red ("\33[1m\33[31m" ... "\33[0m"), the form of the event banners.
    void Framed(int level, const char* rule, bool red, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    const int32_t m_id;
    std::atomic<int32_t> m_period{0};
    std::atomic<uint8_t> m_enable{0};
    int32_t m_createError = 0;

private:
    pthread_t m_thread{};
    bool m_threadStarted = false;
    uint64_t m_lastWake = 0;
};

// A driver without a worker thread: Enable and Disable only set the enable
// flag ("enable", "disable"), Destroy has nothing to stop.
class CDriverPlain : public CDriverCommon {
public:
    using CDriverCommon::CDriverCommon;

    int Destroy() override;
    int Enable() override;
    int Disable() override;

protected:
    int SwitchFlag(int on);
};
