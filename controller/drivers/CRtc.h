// Real-time clock driver (id 10): at construction finds the battery-backed
// clock chip (an S35390A on "/dev/i2c-2"), resets it to 2025-01-01 00:00:00
// when it lost its time, and sets the system clock (on a host the board
// root's clock) from it. Afterwards it reads the chip for the controller,
// writes it whenever the controller sets the time, and adds one second on
// every sixth periodic adjustment. The DS1337 and EM3027 operations are kept
// for boards that carry those chips; only the S35390A is looked for. A chip
// that does not answer or gives a time that is not valid BCD is a failed
// read: the clock is never set from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "CDriverCommon.h"

class CRtc : public CDriverPlain {
public:
    CRtc(int id, const char* name);
    ~CRtc() override;

    int Create() override;

    // The chip's time into tm: 1, or 0 when no chip answers (tm untouched).
    int GetRTCTime(struct tm* tm);
    // The chip's time, or the system's local time when the chip cannot be read; 1.
    int GetTime(struct tm* tm);
    int GetRtcType();
    int GetResetStatus();
    int ClearResetStatus();
    // Sets the system clock, with write > 0 the chip as well; 1.
    int SetSystemRtcTime(struct tm* tm, int write);
    int SetTime(struct tm* tm, int write);
    int TimeAdjust();

    int Detect();
    int S35390ADetect();
    int S35390ACheck();
    int S35390AInit();
    int S35390AReadTime(struct tm* tm);
    int S35390AWriteTime(const struct tm* tm);
    int DS1337Check();
    int DS1337Init();
    int DS1337ReadTime(struct tm* tm);
    int DS1337WriteTime(const struct tm* tm);
    int EM3027Check();
    int EM3027Init();
    int EM3027ReadTime(struct tm* tm);
    int EM3027WriteTime(const struct tm* tm);
    int EM3027WriteEeprom(int reg, int value);
    int EM3027WaitReady();
    int GetChipTemperature();
    uint32_t ReadUserRam(int n);
    int WriteUserRam(int n, uint32_t value);
    int IsEM3027();
    int IsChipReady();

    static int DecToBcd(int v);
    static int BcdToDec(int v);
    static int ReverseBits(int v);
    // The seven time bytes (after the mirror) as a calendar time: false when
    // a byte is not BCD or a field is out of range.
    static bool DecodeTime(const uint8_t b[7], struct tm* tm, bool s35390a);

private:
    // One transfer on a chip address of "/dev/i2c-2" under the mutex.
    int Plain(int address, bool read, uint8_t* bytes, int n);
    int Reg(int address, bool read, int reg, uint8_t* bytes, int n);
    int ReadRegTime(int address, int first, const char* chip, struct tm* tm, bool dsOrder);
    int WriteRegTime(int address, int first, const char* chip, const struct tm* tm, bool dsOrder);
    int ResetLine(const char* chip, int width);

    std::atomic<int> m_reset{0};
    std::atomic<int> m_type{0};
    std::atomic<int> m_counter{0};
    std::mutex m_chip;
};
