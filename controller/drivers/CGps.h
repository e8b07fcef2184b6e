// GPS driver (id 3): reads the receiver's NMEA output from its serial port
// (on a host the pseudo-terminal `boardctl gps` feeds), keeps the status (0
// none, 1 data without a usable fix, 2 fix) and the current fix, and posts
// status changes and one clock synchronisation per power cycle to the
// controller. After a power-on it sends the receiver its two assisted-start
// commands. The parser's state and the fix are kept under one lock, so a
// getter never sees half a record.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "CDriverCommon.h"
#include "GpsRmcInfo.h"
#include "NmeaParser.h"

class CLog;

constexpr const char* kGpsPort = "/dev/ttyS4";
constexpr int kGpsBufferSize = 4096;

class CGps : public CDriverCommon {
public:
    CGps(int id, const char* name);
    ~CGps() override;

    // Starts the reader on the port, polling with a 1000 ms time-out.
    int Create() override;
    int Destroy() override;

    // Only the first argument counts.
    int SetPower(int on, int a = 0, int b = 0);
    int SetAlwaysPowerOn(int n);
    int GetAlwaysPowerOn();
    void SetLog(CLog* log);
    void SetLogEnable(int on);
    void SetSpeedType(int type);
    int GetSpeedType();
    int ClearTimeSync();
    int BootStart();
    // 0 none, 1 connected, 2 fix.
    int GetStatus();
    int IsReceived();
    // All 0 in status 0; the speed only in status 2. Returns the status.
    int GetPosition(float* latitude, float* longitude, float* speed);
    int GetPositionEx(float* latitude, float* longitude, float* speed, int* north, int* east);
    int GetPositionDeg(float* latitudeDeg, float* longitudeDeg);
    int GetLatitudeDir();
    int GetLongitudeDir();
    // Whole km driven (one accepted RMC sentence a second).
    int GetDistance();
    int GetMaxSpeed();
    int GetValue();
    int GetGPSTime(struct tm* tm);
    // The date and time of an RMC record (UTC) as a calendar time; 1.
    int ConvertRMCTime2TM(const GPS_RMC_INFO* rmc, struct tm* tm);
    int PowerControl(int init, int power);
    GPS_RMC_INFO GetRMC();
    void ClearRMC();
    void SetRMC(const GPS_RMC_INFO& rmc);
    int GetPositionDegEx(float* latitudeDeg, float* longitudeDeg, int* north, int* east);
    // The digits of the position fields and the whole km/h (status 2 only).
    int GetPositionDigits(int* latitude, int* longitude, int* speed);
    int GetPositionDigitsEx(int* latitude, int* longitude, int* speed, int* north, int* east);
    float GetCourse();
    int GetSpeedKmh();
    uint32_t AddDistance(uint32_t kmh);
    void ClearDistance();
    void SetMaxSpeed(uint32_t kmh);
    time_t GetDisconnectTime();
    time_t GetReceiveTime();
    // Receive time less drop time when positive, else 0.
    long GetReceiveDuration();
    // Replays the card's "CONFIG/gps.log" through the parser instead of the
    // receiver (whose data the reader then drops): 1, or 0 when it runs.
    int StartSimulation();
    // Stops the replay: 1, or 0 when none ran.
    int StopSimulation();

    // The reader's handling of one poll: data 0 for a poll without data,
    // else the chunk read. Returns 1 when the chunk held an RMC sentence.
    int Chunk(int data, const char* chunk, int length);
    // Writes the assisted-start commands to fd (each twice) and clears the request.
    void SendAssist(int fd);
    int AssistRequested() const { return m_assist.load(); }

    // The two UBX commands of the assisted start.
    static const uint8_t kAssistCmd1[48];
    static const uint8_t kAssistCmd2[21];

private:
    static void* GpsThreadMain(void* self);
    void GpsThread();
    static void* GpsSimulationThreadMain(void* self);
    void GpsSimulationThread();
    // Waits ms in 1 ms steps; false as soon as the reader's run flag is clear.
    bool ReplayWait(int ms);
    // Clears the status and the fix (power off or lack of data).
    void Drop(bool powerOff);
    void Drain(int fd, int timeoutMs, const char* quiet, const char* busy);

    std::mutex m_lock;  // the parser, the record, the counters
    CNmeaParser m_parser;
    GPS_SNR_TABLE m_snr{};
    std::atomic<int> m_status{0};
    int m_timeSync = 0;
    int m_noData = 0;
    int m_connect = 0;
    std::atomic<int> m_alwaysOn{0};
    std::atomic<int> m_logEnable{0};
    std::atomic<CLog*> m_log{nullptr};
    std::atomic<int> m_speedType{0};
    std::atomic<int> m_power{0};
    std::atomic<int> m_assist{0};
    time_t m_dropTime = 0;
    time_t m_receiveTime = 0;
    char* m_read = nullptr;
    char* m_sentence = nullptr;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_replayRun{0};
    pthread_t m_replay{};
    bool m_replayStarted = false;
};
