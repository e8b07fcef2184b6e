// Battery and ignition driver (id 1): decides a 12 V or 24 V system at start,
// keeps a smoothed supply voltage, confirms ignition changes after their hold
// times (on after more than 9 s, off after more than 2 s, against the
// reference taken at start and at each Enable), detects the loss of the
// supply with a timing that depends on the supercapacitor's charge, and in
// parking reports a supply at or below the low-voltage limit for a minute.
// Each becomes one controller event; after a supply loss or low voltage the
// driver disables itself, after an ignition event it stops checking the
// ignition, until the controller enables it again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "CDriverCommon.h"

class CMicom;

class CBattery : public CDriverCommon {
public:
    // thread false: no worker thread; a test calls ThreadStart and Cycle itself.
    CBattery(int id, const char* name, CMicom* micom, bool thread = true);
    ~CBattery() override;

    int Create() override;
    // Re-arms every check on the next cycle, with the ignition decision as the
    // new reference; refused once the thread is gone.
    int Enable() override;
    int Disable() override;

    // 1 once the thread has made its start decisions.
    int IsReady();
    // 12 or 24.
    int GetVolType();
    // The smoothed supply in volts.
    float GetVoltage();
    float GetLowVoltageLimit();
    // Loads the limit of the voltage type from the settings; returns it.
    float SetLowVoltageLimit();
    void SetLowVoltageEvent(int on);
    void SetRecordMode(int park);
    void MonitorEnable();
    void MonitorDisable();
    void MonitorRefresh();
    void SetACC(int v);
    // The ignition decision: 1 on.
    int GetACC();
    // The last ignition reading: 1 on, 0 off.
    int GetACCRaw();
    // 1 supply present, 0 after a supply loss.
    int GetDCStatus();
    int GetDC();
    int IsParkAvailable();
    // One ignition reading: 1 on (also a missing or empty file), 0 off.
    int ReadAccRaw();
    // A fresh supply test of six readings: 1 present, 0 lost.
    int CheckDC();
    // Text of the last supply reading.
    std::string GetAdcText();

    // The supply conversions: ADC to mV (piecewise linear), the board's
    // correction, and both (never below 0).
    static int AdcToMilliVolt(int adc);
    static int CorrectVoltage(int mv);
    static int AdcToSupply(int adc);

    // The worker's steps at the elapsed-milliseconds clock's now: the start
    // decisions, then one poll per period.
    void ThreadStart(uint64_t nowMs);
    void Cycle(uint64_t nowMs);

private:
    static void* BatteryThreadMain(void* self);
    void BatteryThread();
    int ReadAdc();
    // The reading and its corrected mV; both 0 for a bad reading.
    void ReadVoltage(int* adc, int* mv);
    void DecideVolType();
    float LoadLowVoltageLimit();
    // Supply test on the DC window; the caller holds m_dcMutex. 0 lost, 1 present.
    int CheckDCOut(int park, int acc, int rearConnect);
    static int Correct(int mv, int rearConnect);
    void DisableSelf();
    void Monitor(bool on);
    // The hold timers and the reported flags, back to none.
    void ResetChecks();
    void RearPower(int on, const char* why);
    bool Reported() const { return m_accReported || m_lowReported || m_dcOut; }

    static constexpr int kWindow = 20;
    static constexpr int kDcWindow = 5;

    const bool m_withThread;
    int m_monitorInterval = 500;
    std::atomic<int> m_monitorElapsed{0};
    std::atomic<uint8_t> m_seenEnabled{0};
    std::atomic<uint8_t> m_accCheck{0};
    std::atomic<uint8_t> m_monitorFlag{0};
    std::atomic<int> m_monitorTime{0};

    int m_voltWin[kWindow] = {};
    int m_adcWin[kWindow] = {};
    int m_count = 0;
    bool m_full = false;
    std::mutex m_dcMutex;
    int m_dcWin[kDcWindow] = {};
    int m_dcCount = 0;
    bool m_dcFull = false;
    int m_lastDc = -1;

    std::atomic<float> m_voltage{0.0f};
    std::atomic<int> m_volType{12};
    std::atomic<int> m_accDecision{1};
    std::atomic<int> m_dcDecision{1};
    std::atomic<int> m_accReading{0};
    std::atomic<int> m_dcStatus{0};
    std::atomic<int> m_ready{0};
    std::atomic<int> m_lowEventEnable{0};
    std::atomic<int> m_park{0};
    std::atomic<float> m_lowLimit{0.0f};
    int m_chargeTime = 0;
    int m_capFull = 0;
    std::mutex m_textMutex;
    std::string m_adcText;

    // The thread's own state.
    int m_prevAcc = 1;
    int m_accTimer = 0;
    bool m_accReported = false;
    int m_lowTimer = 0;
    bool m_lowReported = false;
    bool m_dcOut = false;
    int m_dcTimer = 0;
    uint64_t m_dcLostAt = 0;
    int m_latestAdc = 0;
    int m_latestMv = 0;
    int m_prevMv = -1;
    int m_olderMv = -1;
    int m_meanAdc = 0;
    int m_meanMv = 0;
};
