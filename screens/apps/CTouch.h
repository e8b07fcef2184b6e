// The touch reader: calibrated tslib samples read on a worker thread of its
// own, turned from the panel's portrait frame into the display's landscape
// frame and sent to the screen process itself as touch records (down, up,
// and a long rest in the middle that asks for a new calibration). After
// every release the panel is ignored until the wait is cleared or 5 s pass.
#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <tslib.h>

#include <atomic>
#include <cstdint>

#include "devparts.h"

class CTouch : public CDriverBase {
public:
    // Opens TSLIB_TSDEVICE and starts the worker (disabled until Enable).
    CTouch(int32_t id, const char* name, int32_t panelWidth, int32_t panelHeight, int32_t regionWidth,
           int32_t regionHeight);
    ~CTouch() override;

    int GetID() override { return id_; }
    const char* GetName() override { return m_name; }
    int Create() override;
    int Destroy() override;
    int Enable() override;
    int Disable() override;
    int IsEnable() override { return enabled_.load(); }
    using CDriverBase::DrvDebug;
    void DrvDebug(int level, const char* format, ...) override __attribute__((format(printf, 3, 4)));

    void StopThread();
    // Any thread may clear the wait once a touch has been handled.
    void SetWait(uint8_t flag);
    uint8_t GetWait() const { return wait_.load(); }
    // 1 while a worker reads the device.
    int32_t Running() const { return m_run.load(); }

protected:
    // One sample as the worker takes it, at nowMs of the board's elapsed clock.
    void Cycle(const ts_sample& sample, uint64_t nowMs);
    std::atomic<uint8_t> enabled_{0};

private:
    static void* TouchReadThreadMain(void* self);
    void TouchReadThread();
    void SetWaitAt(uint8_t flag, uint64_t nowMs);
    int SetEnabled(uint8_t on, const char* what);
    void Send(int32_t id, int32_t x, int32_t y, int32_t interval, int32_t size);
    void Release(int32_t x, int32_t y, const timeval& stamp, bool afterLong, uint64_t nowMs);

    int32_t id_ = 0;
    int32_t turnPeriod_ = 10;
    std::atomic<uint8_t> wait_{0};
    std::atomic<uint64_t> waitStart_{0};
    int32_t threadResult_ = -1;
    pthread_t thread_{};
    int32_t panelWidth_, panelHeight_, regionWidth_, regionHeight_;
    timeval pressTime_{0, 0};
    timeval releaseTime_{0, 0};
    struct tsdev* ts_ = nullptr;
    // 0 idle, 1 pressed, 3 long touch reported.
    int32_t state_ = 0;
};
