// Driver base class of the platform: every device driver of the controller
// derives from it. The virtual slots keep their order: destructor (complete and
// deleting), GetID, GetName, Create, Destroy, Enable, Disable, IsEnable, then
// the two DrvDebug overloads. Host and board alike: plain threads and a log
// line "[<driver name>] <text>" through the project's log helper.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <mutex>

class CDriverBase {
public:
    CDriverBase();
    virtual ~CDriverBase();
    CDriverBase(const CDriverBase&) = delete;
    CDriverBase& operator=(const CDriverBase&) = delete;

    virtual int GetID() = 0;
    virtual const char* GetName() = 0;
    // Opens the devices and starts the worker thread; callers ignore the result.
    virtual int Create() = 0;
    // Stops and joins the worker thread, releases the devices; callers ignore the result.
    virtual int Destroy() = 0;
    virtual int Enable() = 0;
    virtual int Disable() = 0;
    // The enable flag, 0 or 1.
    virtual int IsEnable() = 0;
    // A log line of this driver without a level (printed at level 0).
    virtual void DrvDebug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A log line printed when level is at most the driver's debug level; -1 always prints.
    virtual void DrvDebug(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

protected:
    // 1 while the worker thread may run.
    std::atomic<int32_t> m_run{0};
    // 128 zero-filled bytes from bbMemAlloc holding the name; set and freed by the driver.
    char* m_name = nullptr;
    // From the driver's BB_DEBUG_ variable, set by the driver's constructor.
    std::atomic<int32_t> m_debug{0};
    // Destroy takes the mutex, clears the flags and signals before joining.
    std::mutex m_mutex;
    std::condition_variable m_cond;

private:
    void Print(int level, const char* format, va_list ap);
};
