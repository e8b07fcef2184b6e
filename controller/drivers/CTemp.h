// Temperature driver (id 8): reads thermal zone 0 once a second, keeps the
// average of the last ten readings, and runs the step machine that tells the
// controller when the unit stayed too hot for too long (display off, power
// off) and when it has cooled down again. The events are posted only while
// the controller has enabled them (in parking); the steps move regardless.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "CDriverCommon.h"

class CMicom;
class CRtc;
class CGsensor;

// The nine limits, in this order (degrees C, waits in ms).
struct TEMP_LIMIT_INFO {
    int32_t powerOn;
    int32_t powerOff;
    int32_t lcdOn;
    int32_t lcdOff;
    int32_t clockDown;
    int32_t clockUp;
    int32_t tempWait;
    int32_t lcdWait;
    int32_t clkWait;
};
static_assert(sizeof(TEMP_LIMIT_INFO) == 36, "nine int32 limits");

class CTemp : public CDriverCommon {
public:
    // thread false: no worker thread; a test calls Reading and Cycle itself.
    CTemp(int id, const char* name, CMicom* micom, CRtc* rtc, CGsensor* gsensor, bool thread = true);
    ~CTemp() override;

    int Create() override;

    int IsReady();
    // The average in degrees C (0 before ten readings).
    int GetTemperature();
    int GetPowerOffTemp();
    int GetCpuTemperature() { return 0; }
    int GetIspTemperature() { return 0; }
    int GetLcdTemperature() { return 0; }
    int SetTemperatureLimit(TEMP_LIMIT_INFO limit);
    TEMP_LIMIT_INFO GetTemperatureLimit();
    void SetHighTempEvent(int enable);
    void SetRecordMode(int mode);
    // Waits up to ms in 1 ms steps: 0 when the run flag was cleared, else 1.
    int Wait(int ms);

    // A reading of a thermal zone file in degrees (0 when unreadable).
    static int ReadZone(const char* path);
    // One pass of the worker with this reading (degrees C).
    void Cycle(int reading);
    // The reading taken as the whole window at once (ready, average =
    // reading): a test that sets the board's temperature needs no ten passes.
    void Refill(int reading);
    int Step() const { return m_step; }

private:
    static void* TempThreadMain(void* self);
    void TempThread();
    void Reset();

    bool m_withThread;
    std::mutex m_ringLock;  // the window, between the worker and a refill
    int32_t m_ring[10] = {};
    int m_index = 0;
    std::atomic<int> m_ready{0};
    std::atomic<int> m_average{0};
    std::atomic<int> m_eventEnable{0};
    std::atomic<int> m_resetRequest{0};
    std::atomic<int32_t> m_limit[9];
    std::atomic<int> m_recordMode{0};
    int m_step = 0;
    int m_powerAcc = 0;
    int m_lcdAcc = 0;
    int m_coolAcc = 0;
};
