// G-sensor driver (id 2): finds which of six accelerometers sits on the
// G-sensor bus, samples it every 10 ms, keeps the acceleration in g and
// reports impacts: when the spread of an axis within the last 100 samples
// reaches its trigger level it posts APP_MSG_ID_UI_GSENSOR, at once for the
// first impact and again at most every 3 s while it lasts. Before sleep it
// arms the chip's motion interrupt; after waking it tells whether the chip
// woke the board. Every chip access is made under the driver's own lock:
// the thread and the controller's threads share the chip.
#pragma once

#include <atomic>
#include <ctime>
#include <mutex>

#include "CDriverCommon.h"
#include "CGsensorRegs.h"

class CI2cDevice;
class CLog;

class CGsensor : public CDriverCommon {
public:
    // thread false: no worker thread; a test calls ThreadStart and Cycle itself.
    CGsensor(int id, const char* name, bool thread = true);
    ~CGsensor() override;

    int Create() override;
    // Clears the run and enable flags without joining (before all drivers are disabled).
    void Stop();
    // Trigger levels of the drive (0) or parking (1) mode from the settings.
    void SetRecordMode(int park);
    // The current acceleration in g.
    void GetGValue(float* x, float* y, float* z);
    // The acceleration times 100.
    void GetGValue100(int* x, int* y, int* z);
    // BMA250E and BMA253 only: the chip's temperature in degrees; 1, or 0
    // (temperature 0) for other chips or a failed read.
    int GetTemperature(int* temp);
    int GetChipType();
    void SetLog(CLog* log);
    void SetLogEnable(int on);
    // Arms the detected chip's motion interrupt (DA280, BMA253, MC3416P); 0.
    int SetWakeupMode(int mode = 0);
    // 1 when the detected chip shows its motion interrupt, else 0.
    int GetWakeupStatus();

    // The worker's steps. Detect tries the probes in their order and keeps
    // the first chip found (1), else 0. ThreadStart runs the start-up
    // detection and clears the window; Cycle is one poll at the wall clock's
    // second now and returns the extra pause in ms before the next one (500
    // while no chip answers).
    int Detect();
    void ThreadStart();
    int Cycle(time_t now);

private:
    struct Sample {
        int x, y, z;
    };
    enum class Reset { kNone, kBma253, kDa280s };
    enum class After { kNone, kDa280Wakeup, kBma253Wakeup };
    struct ProbeRow {
        const char* name;
        int type;
        int address;
        uint8_t idReg;
        uint8_t id;
        const gsensor::RegValue* init;
        size_t initCount;
        Reset reset;
        bool logWriteErrors;
        After after;
    };

    static void* GsensorThreadMain(void* self);
    void GsensorThread();

    // Chip access; the callers hold m_chipMutex.
    bool Probe(const ProbeRow& row);
    bool SoftReset(const char* name, gsensor::RegValue write, uint8_t idReg, uint8_t id);
    bool WriteReg(uint8_t reg, uint8_t value);
    bool WriteTries(uint8_t reg, uint8_t value, int tries);
    void WriteTable(const char* name, const gsensor::RegValue* table, size_t count, bool logErrors);
    int Da280GetWakeup();
    int Bma253GetWakeup();
    int Mc3416pGetWakeup();
    void Da280SetWakeup();
    void Bma253SetWakeup();
    void Mc3416pSetWakeup();
    bool ReadRaw(Sample* s);
    void MakeGValue(const Sample& s);
    void Evaluate(time_t now);

    std::atomic<int> m_type{gsensor::kNone};
    std::atomic<int> m_park{0};
    std::atomic<int> m_eventEnable{0};
    std::atomic<int> m_triggerX{0}, m_triggerY{0}, m_triggerZ{0};
    const int m_dir = 1;
    std::mutex m_chipMutex;
    CI2cDevice* m_chip = nullptr;
    Sample m_sample{0, 0, 0};
    int m_gapX = 0, m_gapY = 0, m_gapZ = 0;
    // The sample window by axis (10-bit counts), so the spread of each axis
    // is one pass over a short array.
    int16_t m_windowX[100] = {}, m_windowY[100] = {}, m_windowZ[100] = {};
    int m_count = 0;
    bool m_filled = false;
    int m_impact = 0;
    time_t m_repeatAt = 0;
    std::atomic<float> m_gx{0.0f}, m_gy{0.0f}, m_gz{0.0f};
    std::atomic<int> m_logEnable{0};
    std::atomic<CLog*> m_log{nullptr};
    const bool m_withThread;
};
