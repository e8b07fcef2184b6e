// Log driver (id 20): the unit's diagnostic files in the card's CONFIG
// folder. "boot.log" is a fixed 49152-byte image of 50-byte slots (a count
// header and up to 800 typed power and mode records, the oldest dropped when
// full), rewritten whole after every record; the five text logs (GPS,
// voltage, temperature, G-sensor, OBD) are appended while open, and the
// worker adds a voltage and a temperature line every 10 s. A protect count
// above 0 stops every open, write and close.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "CDriverCommon.h"

class CBattery;
class CTemp;
struct MAINCTL_INFO;

constexpr int kBootLogSize = 49152;
constexpr int kBootLogSlot = 50;
constexpr int kBootLogMax = 800;

class CLog : public CDriverCommon {
public:
    // thread false: no worker thread; a test calls Cycle itself.
    CLog(int id, const char* name, CBattery* battery, CTemp* temp, bool thread = true);
    ~CLog() override;

    int Create() override;
    int Destroy() override;

    // Appends one boot-log record; close 1 ends the boot log's writing after it.
    int BootLogPush(int close, int type, int code);
    int BootEnable(int countSwitch, int* bootCount, int* offCount);
    int IsBootLogReady();
    int IsBootLogEnabled();
    int IsLogOpen();
    int IsGpsLogOpen();
    int IsVoltageLogOpen();
    int IsTemperatureLogOpen();
    int IsGSensorLogOpen();
    int IsOBDLogOpen();
    int LogClose();
    int LogProtect(int value);
    int GpsEnable();
    int VoltageEnable();
    int TemperatureEnable();
    int GSensorEnable();
    int OBDEnable();
    int GpsPush(const char* text);
    int OBDPush(const char* text);
    // Appends one line of acceleration (g) to the G-sensor log when it is open.
    int GSensorPush(float x, float y, float z);
    int GSensorLogEnd();
    // Three raw values per axis; a label with raw and g values.
    int GSensorRawPush(int x0, int x1, int x2, int y0, int y1, int y2, int z0, int z1, int z2);
    int GSensorEventPush(const char* label, int x, int y, int z, float gx, float gy, float gz);
    // Writes 128 bytes at the start of the existing "bootonoff_count.txt".
    int BootCountSave(const char data[128]);
    // Waits ms in the worker's steps: 0 as soon as the run flag is clear, else 1.
    int Wait(int ms);

    // The 26-character text of a record type, or "" for a type without one.
    static std::string RecordText(int type, int code, float volt, int temp, int rearCount);
    // One pass of the worker: the voltage and temperature lines when due.
    void Cycle();
    // The wall clock of the lines and records (tests fix it).
    static void SetClock(time_t (*clock)());

private:
    enum Text { kGps, kVoltage, kTemp, kGsensor, kObd, kTexts };
    static void* LogThreadMain(void* self);
    void LogThread();
    int Open(Text which);
    int Push(Text which, const char* line, const char* word);
    // Under m_files: "[time]" + rest into one line.
    void Write(Text which, const char* line, const char* word);
    int CreateOrLoad(int countSwitch, int* bootCount, int* offCount);
    bool SaveImage();

    CBattery* m_battery;
    CTemp* m_temp;
    MAINCTL_INFO* m_info = nullptr;
    bool m_withThread;
    std::atomic<int> m_protect{0};
    std::atomic<int> m_open[kTexts] = {};
    int m_fd[kTexts] = {-1, -1, -1, -1, -1};
    std::mutex m_files;
    std::atomic<int> m_bootEnabled{0};
    std::atomic<int> m_bootReady{0};
    char* m_image = nullptr;
    int m_count = 0;
    bool m_closed = false;
};
