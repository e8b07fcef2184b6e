// OBD adapter driver: a line protocol over /dev/ttyAMA1 ("OBD+<group>+<item>"
// requests, "=" answers, "\r\n" line ends). The worker stops any broadcast,
// reads the adapter's version and the battery, sets its power-off limits,
// selects eleven broadcast fields and starts a broadcast once a second, then
// turns every broadcast line into vehicle values and an economy level. A
// replay thread can feed the card's CONFIG/obd.log through the same parser.
// The driver manager of this model does not create it; on a host the port
// is a pseudo-terminal whose other end a test plays.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "CDriverCommon.h"
#include "RecordLayout.h"

class CLog;

struct OBD_INFO {
    char version[5];
    uint8_t valid;  // 1 once ready
    uint8_t speed;
    uint8_t accelerator;
    uint16_t rpm;
    uint16_t battery;  // mV
    uint32_t distance;  // km
    uint8_t brake;
    uint8_t lamp;  // bit 0 right, bit 1 left
    uint8_t gear;  // 'D', 'S', 'R', 'N', 'P'
    uint8_t onOff;
    int32_t steering;
    uint8_t eco;
    uint8_t reserved[7];
};
BB_RECORD_SIZE(OBD_INFO, 32);

class CObd : public CDriverCommon {
public:
    // thread false: no worker; a test feeds ParseObdMessage itself.
    CObd(int id, const char* name, bool thread = true);
    ~CObd() override;

    int Create() override;
    int Destroy() override;

    // One received line with its "\r\n": the answer code (see the command
    // steps: 0 to 12 even for success, odd for failure, 13 a broken
    // broadcast, 16 not recognised).
    int ParseObdMessage(const char* line);
    // Type 0: decimal digits after an optional "-"; other types: capitals.
    bool ValidationCheck(int type, const char* text);
    static int GetEcoLevel(int rpm, int speed);
    static const char* GetCodeName(int index);
    int IsEngineOn(int rpm);
    void GetObdInfo(OBD_INFO* info);

    void SetLog(CLog* log) { m_log = log; }
    void SetLogEnable(int on) { m_logOn = on; }
    void SetSystemVoltageType(int type);
    int GetSystemVoltageType() { return m_volType.load(); }
    void SetReady(int v) { m_ready.store(v); }
    int GetReady() { return m_ready.load(); }
    void SetConnect(int v) { m_connect.store(v); }
    int GetConnect() { return m_connect.load(); }
    int GetEngineOn() { return m_engineOn.load(); }
    int GetBattery() { return m_battery.load(); }
    const char* GetVersion() const { return m_version; }
    void ClearValue();

    int StartSimulation();
    void StopSimulation();

    // Tests: the retry pace (1000 ms for the silent adapter, 2000 ms for an
    // unanswered set-up step).
    void SetRetryMs(int silentMs, int stepMs) {
        m_silentMs = silentMs;
        m_stepMs = stepMs;
    }

private:
    struct Values {
        int speed, rpm, battery, distance, accelerator, brake, right, left, steering, gear, onOff;
        bool rpmE;
    };

    static void* ObdThreadMain(void* self);
    static void* ObdSimulationThreadMain(void* self);
    void ObdThread();
    void ObdSimulationThread();
    bool SendLine(int fd, const char* line);
    std::string StepCommand(int step);
    int ParseBroadcast(const std::string& value);
    bool Number(const std::string& s, int* out);
    void MinMax(int* min, int* max, int v);

    CLog* m_log = nullptr;
    int m_logOn = 0;
    std::atomic<int> m_connect{0}, m_ready{0}, m_volType{12}, m_engineOn{0}, m_battery{0};
    char m_version[5] = {};
    // The vehicle values of the last good broadcast.
    std::atomic<int> m_speed{0}, m_rpm{0}, m_distance{0}, m_vehicleBattery{0}, m_accelerator{0}, m_brake{0},
        m_lamp{0}, m_steering{0}, m_gear{0}, m_onOff{0}, m_eco{0};
    int m_speedMin = 0, m_speedMax = 0, m_rpmMin = 0, m_rpmMax = 0;
    const bool m_withThread;
    pthread_t m_simThread{};
    bool m_simStarted = false;
    std::atomic<int> m_simRun{0};
    int m_silentMs = 1000;
    int m_stepMs = 2000;
};
