/*
 * Reads and sets external I2C clock chips and carries their time to the system clock. Detect
 * probes for the S35390A, resets an implausible chip time, records the chip in m_type and copies
 * its time to the system. GetRTCTime and SetSystemRtcTime choose the chip routines by m_type, and
 * GetTime falls back to the system clock when no chip time can be had. Chip times are BCD and pass
 * through DecodeTime; each transfer takes the m_chip lock in Plain or Reg.
 */
#include "CRtc.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "BoardClock.h"
#include "CI2cDevice.h"
#include "appprocess.h"

namespace {

constexpr const char* kBus = "/dev/i2c-2";
constexpr int kS35390A = 0x30;
constexpr int kDs1337 = 0x68;
constexpr int kEm3027 = 0x56;
enum { kTypeNone = 0, kTypeDs1337 = 2, kTypeEm3027 = 3, kTypeS35390a = 4 };

// 1 January 2025, midnight. The weekday 3 (Wednesday) is set by hand because this value goes to
// the chips without passing through mktime.
struct tm ResetTime() {
    struct tm tm {};
    tm.tm_year = 125;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_wday = 3;
    return tm;
}

bool Bcd(uint8_t v) { return (v & 0x0f) < 10 && (v >> 4) < 10; }

}  // namespace

// Holds for 0 to 99: 37 gives 7 + 3 * 16 = 0x37, and BcdToDec turns that back into 37.
int CRtc::DecToBcd(int v) { return (v % 10) + (v / 10) * 16; }

int CRtc::BcdToDec(int v) { return (v & 0xf) + (v >> 4) * 10; }

// Mirrors the low eight bits, so 0x25 becomes 0xa4; the S35390A time bytes need this in both
// directions.
int CRtc::ReverseBits(int v) {
    int r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> i) & 1) << (7 - i);
    return r;
}

CRtc::CRtc(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_RTC") { Detect(); }

CRtc::~CRtc() {
    DrvDebug(2, "~%s", GetName());
    std::lock_guard<std::mutex> lock(m_chip);
    m_type.store(kTypeNone);
}

int CRtc::Create() {
    CDriverPlain::Create();
    return Detect();
}

// For the S35390A the address itself selects the data: +0 and +1 are the status bytes, +2 the
// time. The lock covers one transfer and is not recursive, so callers must not hold m_chip.
int CRtc::Plain(int address, bool read, uint8_t* bytes, int n) {
    std::lock_guard<std::mutex> lock(m_chip);
    CI2cDevice dev(kBus, address);
    return read ? dev.Read(reinterpret_cast<char*>(bytes), n) : dev.Write(bytes, n);
}

int CRtc::Reg(int address, bool read, int reg, uint8_t* bytes, int n) {
    std::lock_guard<std::mutex> lock(m_chip);
    CI2cDevice dev(kBus, address);
    return read ? dev.Read(reg, reinterpret_cast<char*>(bytes), n) : dev.Write(reg, bytes, n);
}

// Fills *tm only when the digits and the checked ranges pass, so a bad reading leaves the caller's
// value alone. The bytes must be in year-first order, whatever the chip's own layout.
bool CRtc::DecodeTime(const uint8_t b[7], struct tm* tm, bool s35390a) {
    // S35390A: year, month, day, weekday, hour, minute, second.
    for (int i = 0; i < 7; ++i) {
        // The top two bits of this hour byte are not hour digits: 0xd3 would fail the digit test,
        // but masked it is 0x13, 13 o'clock.
        const uint8_t masked = i == 4 && s35390a ? (b[i] & 0x3f) : b[i];
        if (!Bcd(masked)) return false;
    }
    struct tm t {};
    // Two-digit years count from 2000: 0x25 gives 25 + 100 = 125, which is 2025 in struct tm.
    t.tm_year = BcdToDec(b[0]) + 100;
    t.tm_mon = (b[1] & 0x0f) + 10 * ((b[1] >> 4) & 1) - 1;
    t.tm_mday = (b[2] & 0x0f) + 10 * ((b[2] >> 4) & 3);
    t.tm_wday = (b[3] & 0x07) - 1;
    t.tm_hour = (b[4] & 0x0f) + 10 * ((b[4] >> 4) & 3);
    t.tm_min = (b[5] & 0x0f) + 10 * ((b[5] >> 4) & 7);
    t.tm_sec = (b[6] & 0x0f) + 10 * ((b[6] >> 4) & 7);
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 59) {
        return false;
    }
    *tm = t;
    return true;
}

int CRtc::S35390ADetect() {
    uint8_t b = 0;
    return Plain(kS35390A, true, &b, 1) == 0 ? 1 : 0;
}

// Returns 1 when the chip answers, even if its time cannot be read afterwards; m_type then goes
// back to kTypeNone.
int CRtc::Detect() {
    if (S35390ADetect() == 0) {
        DrvDebug(-1, "[Error] S35390A is not mounted. use internal rtc.\n");
        m_reset.store(1);
        m_type.store(kTypeNone);
        return 0;
    }
    DrvDebug(0, "S35390A is detected(Auto).\n");
    // This has to come first: it replaces an implausible chip time and sets m_type, which
    // SetSystemRtcTime uses when it reads the time back.
    S35390AInit();
    struct tm tm {};
    if (S35390AReadTime(&tm) >= 0) {
        SetSystemRtcTime(&tm, 0);
    } else {
        DrvDebug(-1, "[Error] S35390A read fail.\n");
        m_type.store(kTypeNone);
    }
    return 1;
}

// Returns 1 when the chip's time can be kept: bit 0 of the first status byte is clear and the year
// is 2025 to 2037. Otherwise it writes the reset time and returns 0.
int CRtc::S35390ACheck() {
    uint8_t st1 = 0, st2 = 0;
    Plain(kS35390A, true, &st1, 1);
    if ((st1 & 0x40) == 0) {
        const uint8_t v = static_cast<uint8_t>(st1 | 0x40);
        Plain(kS35390A, false, const_cast<uint8_t*>(&v), 1);
        DrvDebug(0, "S35390A 24 hour mode set:%x\n", v);
    }
    Plain(kS35390A + 1, true, &st2, 1);
    uint8_t zero = 0;
    Plain(kS35390A + 1, false, &zero, 1);
    struct tm tm {};
    // tm stays zero when the read fails or the time is invalid, so tm_year 0 falls outside the
    // range below and leads to a reset.
    S35390AReadTime(&tm);
    DrvDebug(0, "S35390A status1:%x, status2:%x, year:%d\n", st1, st2, tm.tm_year);
    if ((st1 & 0x01) == 0 && tm.tm_year >= 125 && tm.tm_year <= 137) return 1;
    const struct tm reset = ResetTime();
    S35390AWriteTime(&reset);
    return 0;
}

int CRtc::ResetLine(const char* chip, int width) {
    const std::string rule(static_cast<size_t>(width), '#');
    const struct tm r = ResetTime();
    DrvDebug(-1, "%s\n", rule.c_str());
    DrvDebug(-1, " %s Reset. Init %04d/%02d/%02d - %02d:%02d:%02d\n", chip, r.tm_year + 1900, r.tm_mon + 1, r.tm_mday,
             r.tm_hour, r.tm_min, r.tm_sec);
    DrvDebug(-1, "%s\n", rule.c_str());
    return 1;
}

int CRtc::S35390AInit() {
    if (S35390ACheck() == 0) {
        ResetLine("S35390A", 52);
        const struct tm reset = ResetTime();
        S35390AWriteTime(&reset);
        m_reset.store(1);
    }
    m_type.store(kTypeS35390a);
    return 1;
}

int CRtc::S35390AReadTime(struct tm* tm) {
    uint8_t b[7] = {};
    int r = Plain(kS35390A + 2, true, b, 7);
    for (uint8_t& v : b) v = static_cast<uint8_t>(ReverseBits(v));
    struct tm t {};
    if (r >= 0 && !DecodeTime(b, &t, true)) {
        DrvDebug(-1, "S35390A time is not valid: %02x %02x %02x %02x %02x %02x %02x\n", b[0], b[1], b[2], b[3], b[4],
                 b[5], b[6]);
        // Data that arrived but makes no valid time becomes an error, so callers can test for a
        // negative result alone.
        r = -1;
    }
    DrvDebug(0, "S35390A Read(%d) Time:%04d/%02d/%02d - %02d:%02d:%02d\n", r, 2000 + BcdToDec(b[0]), t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    if (r >= 0 && tm != nullptr) *tm = t;
    return r;
}

// The year must be 2000 to 2099, as two digits are stored: tm_year 125 gives 25, BCD 0x25, sent
// mirrored as 0xa4. Weekdays are stored from 1, and DecodeTime takes the 1 off again.
int CRtc::S35390AWriteTime(const struct tm* tm) {
    uint8_t b[7] = {static_cast<uint8_t>(DecToBcd(tm->tm_year - 100)), static_cast<uint8_t>(DecToBcd(tm->tm_mon + 1)),
                    static_cast<uint8_t>(DecToBcd(tm->tm_mday)),        static_cast<uint8_t>(DecToBcd(tm->tm_wday + 1)),
                    static_cast<uint8_t>(DecToBcd(tm->tm_hour)),        static_cast<uint8_t>(DecToBcd(tm->tm_min)),
                    static_cast<uint8_t>(DecToBcd(tm->tm_sec))};
    for (uint8_t& v : b) v = static_cast<uint8_t>(ReverseBits(v));
    const int r = Plain(kS35390A + 2, false, b, 7);
    DrvDebug(0, "S35390A Write(%d) Time:%x/%x/%x - %x:%x:%x\n", r, b[0], b[1], b[2], b[3], b[4], b[5]);
    return r;
}

// DS1337 order: second, minute, hour, weekday, date, month, year; EM3027:
// second, minute, hour, date, weekday, month, year.
int CRtc::ReadRegTime(int address, int first, const char* chip, struct tm* tm, bool ds) {
    uint8_t r[7] = {};
    int res = Reg(address, true, first, r, 7);
    // Sorts the registers into the year-first order of DecodeTime; ds tells which of r[3] and r[4]
    // is the date.
    const uint8_t b[7] = {r[6], r[5], ds ? r[4] : r[3], ds ? r[3] : r[4], r[2], r[1], r[0]};
    struct tm t {};
    if (res >= 0 && !DecodeTime(b, &t, false)) res = -1;
    DrvDebug(0, "%s Read(%d) Time:%04d/%02d/%02d - %02d:%02d:%02d\n", chip, res, 2000 + BcdToDec(b[0]), t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    if (res >= 0 && tm != nullptr) *tm = t;
    return res;
}

int CRtc::WriteRegTime(int address, int first, const char* chip, const struct tm* tm, bool ds) {
    const uint8_t day = static_cast<uint8_t>(DecToBcd(tm->tm_mday)), wday = static_cast<uint8_t>(DecToBcd(tm->tm_wday + 1));
    const uint8_t r[7] = {static_cast<uint8_t>(DecToBcd(tm->tm_sec)),  static_cast<uint8_t>(DecToBcd(tm->tm_min)),
                          static_cast<uint8_t>(DecToBcd(tm->tm_hour)), ds ? wday : day,
                          ds ? day : wday,                             static_cast<uint8_t>(DecToBcd(tm->tm_mon + 1)),
                          static_cast<uint8_t>(DecToBcd(tm->tm_year - 100))};
    uint8_t copy[7];
    memcpy(copy, r, sizeof copy);
    const int res = Reg(address, false, first, copy, 7);
    DrvDebug(0, "%s Write(%d) Time:%x/%x/%x - %x:%x:%x\n", chip, res, r[6], r[5], ds ? r[4] : r[3], r[2], r[1], r[0]);
    return res;
}

int CRtc::DS1337ReadTime(struct tm* tm) { return ReadRegTime(kDs1337, 0x00, "DS1337", tm, true); }

int CRtc::DS1337WriteTime(const struct tm* tm) { return WriteRegTime(kDs1337, 0x00, "DS1337", tm, true); }

int CRtc::DS1337Check() {
    uint8_t status = 0, year = 0;
    Reg(kDs1337, true, 0x0f, &status, 1);
    Reg(kDs1337, true, 0x06, &year, 1);
    DrvDebug(0, "DS1337 status:%x, year:%d\n", status, BcdToDec(year));
    if (BcdToDec(year) >= 25 && BcdToDec(year) <= 37 && (status & 0x80) == 0) return 1;
    // The first seven bytes are 1 January 2025 in this chip's order, with weekday 4 for tm_wday 3.
    // The last one lands on register 0x0f and clears the status tested above.
    uint8_t init[16] = {0x00, 0x00, 0x00, 0x04, 0x01, 0x01, 0x25, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x00};
    Reg(kDs1337, false, 0x00, init, 16);
    return 0;
}

int CRtc::DS1337Init() {
    if (DS1337Check() == 0) {
        ResetLine("DS1337", 51);
        const struct tm reset = ResetTime();
        DS1337WriteTime(&reset);
        m_reset.store(1);
    }
    m_type.store(kTypeDs1337);
    return 1;
}

int CRtc::EM3027ReadTime(struct tm* tm) { return ReadRegTime(kEm3027, 0x08, "EM3027", tm, false); }

int CRtc::EM3027WriteTime(const struct tm* tm) { return WriteRegTime(kEm3027, 0x08, "EM3027", tm, false); }

// Tries up to ten times, 50 ms apart, and counts a failed read as busy. A result of 10 means
// either that the tenth try worked or that it gave up.
int CRtc::EM3027WaitReady() {
    int n = 0;
    for (; n < 10; ++n) {
        uint8_t st = 0;
        if (Reg(kEm3027, true, 0x03, &st, 1) == 0 && (st & 0x80) == 0) return n + 1;
        usleep(50000);
    }
    return n;
}

// Control bit 3 is cleared for the write and the old control byte is put back after the chip
// reports idle. The result is the value read back, not the one asked for.
int CRtc::EM3027WriteEeprom(int reg, int value) {
    uint8_t control = 0, v = static_cast<uint8_t>(value), back = 0;
    Reg(kEm3027, true, 0x00, &control, 1);
    uint8_t off = static_cast<uint8_t>(control & ~0x08);
    Reg(kEm3027, false, 0x00, &off, 1);
    EM3027WaitReady();
    Reg(kEm3027, false, reg, &v, 1);
    EM3027WaitReady();
    Reg(kEm3027, false, 0x00, &control, 1);
    Reg(kEm3027, true, reg, &back, 1);
    DrvDebug(0, "EM3027 Write addr:%x, data:%x, verify:%x, EERefOn:%x\n", reg, value, back, control);
    return back;
}

int CRtc::EM3027Check() {
    uint8_t v = 0x99, status = 0, zero = 0;
    Reg(kEm3027, false, 0x00, &v, 1);
    // The status is read before it is cleared, because the decision at the end needs the old bits.
    Reg(kEm3027, true, 0x03, &status, 1);
    Reg(kEm3027, false, 0x03, &zero, 1);
    EM3027WaitReady();
    const uint8_t want[4] = {2, 0, 13, 21};
    uint8_t have[4] = {};
    for (int i = 0; i < 4; ++i) {
        Reg(kEm3027, true, 0x30 + i, &have[i], 1);
        // A register that already holds its value is not rewritten, as EEPROM cells wear with each
        // write.
        if (have[i] != want[i]) have[i] = static_cast<uint8_t>(EM3027WriteEeprom(0x30 + i, want[i]));
    }
    uint8_t year = 0;
    Reg(kEm3027, true, 0x0e, &year, 1);
    DrvDebug(0, "EM3027 status:%x, thermo:%x, year:%d, XtalOffset:%x, Qcoef:%x, TurnOver:%x\n", status, have[0],
             BcdToDec(year), have[1], have[2], have[3]);
    if (BcdToDec(year) >= 25 && BcdToDec(year) <= 37 && (status & 0x30) == 0) return 1;
    uint8_t init[7] = {0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x25};
    Reg(kEm3027, false, 0x08, init, 7);
    return 0;
}

int CRtc::EM3027Init() {
    if (EM3027Check() == 0) {
        ResetLine("EM3027", 51);
        const struct tm reset = ResetTime();
        EM3027WriteTime(&reset);
        m_reset.store(1);
    }
    m_type.store(kTypeEm3027);
    return 1;
}

// The raw byte is offset by 60, so 85 gives 25. A failed read returns 0, the same as a raw 60.
int CRtc::GetChipTemperature() {
    uint8_t v = 0;
    return Reg(kEm3027, true, 0x20, &v, 1) == 0 ? v - 60 : 0;
}

// n is a byte offset, so a second value beside the first starts at n = 4. The lowest byte comes
// first; a failed read gives 0, just like a stored 0.
uint32_t CRtc::ReadUserRam(int n) {
    uint8_t b[4] = {};
    if (Reg(kEm3027, true, 0x38 + n, b, 4) != 0) return 0;
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

int CRtc::WriteUserRam(int n, uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                    static_cast<uint8_t>(value >> 24)};
    return Reg(kEm3027, false, 0x38 + n, b, 4);
}

int CRtc::IsEM3027() { return m_type.load() == kTypeEm3027 ? 1 : 0; }

int CRtc::IsChipReady() {
    uint8_t v = 0;
    return Reg(kEm3027, true, 0x00, &v, 1) == 0 ? 1 : 0;
}

int CRtc::GetResetStatus() { return m_reset.load(); }

int CRtc::ClearResetStatus() {
    Call("ClearResetStatus()");
    m_reset.store(0);
    // Also restarts the call count that TimeAdjust keeps.
    m_counter.store(0);
    return 0;
}

int CRtc::GetRtcType() { return m_type.load(); }

// Returns 0 and leaves *tm untouched when no chip is in use or the read fails. tm may be null.
int CRtc::GetRTCTime(struct tm* tm) {
    struct tm t {};
    int r;
    const char* chip;
    switch (m_type.load()) {
        case kTypeS35390a: r = S35390AReadTime(&t); chip = "S35390A"; break;
        case kTypeEm3027: r = EM3027ReadTime(&t); chip = "EM3027"; break;
        case kTypeDs1337: r = DS1337ReadTime(&t); chip = "DS1337"; break;
        default:
            DrvDebug(-1, "GetRTCTime - ERR >> EXTERNAL RTC READ FAILED!!!\n");
            return 0;
    }
    if (r < 0) {
        DrvDebug(-1, "GetRTCTime - %s RTC read fail\n", chip);
        return 0;
    }
    if (tm != nullptr) *tm = t;
    DrvDebug(0, "\33[1m\33[31mGetRTCTime - %04d/%02d/%02d - %02d:%02d:%02d\33[0m\n", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return 1;
}

int CRtc::GetTime(struct tm* tm) {
    if (GetRTCTime(tm) == 1) return 1;
    struct tm t {};
    Clock_GetSystemTimeTM(&t);
    if (tm != nullptr) *tm = t;
    DrvDebug(0, "Update System Time(%d) - %04d/%02d/%02d - %02d:%02d:%02d\n", m_counter.load(), t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return 1;
}

int CRtc::SetSystemRtcTime(struct tm* tm, int write) {
    Call("SetSystemRtcTime(%d)", write);
    if (tm == nullptr) return 0;
    struct tm local = *tm;
    // With -1 mktime works out daylight saving itself. It also normalizes local, so the chip gets
    // a weekday that fits the date.
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    BoardSetWallTime(t);
    DrvDebug(0, "\33[1m\33[31mSetSystemRtcTime(%d, %d) - %04d/%02d/%02d - %02d:%02d:%02d\33[0m\n", m_type.load(), write,
             tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
    struct tm scratch {};
    // The result is dropped; the call logs the time held before any chip write below.
    GetTime(&scratch);
    if (write > 0) {
        switch (m_type.load()) {
            case kTypeS35390a: S35390AWriteTime(&local); break;
            case kTypeEm3027: EM3027WriteTime(&local); break;
            case kTypeDs1337: DS1337WriteTime(&local); break;
            default: break;
        }
    }
    return 1;
}

int CRtc::SetTime(struct tm* tm, int write) { return SetSystemRtcTime(tm, write); }

int CRtc::TimeAdjust() {
    Call("TimeAdjust()");
    const time_t now = Clock_GetSystemTime();
    struct tm t {};
    localtime_r(&now, &t);
    DrvDebug(-1, "Now System Time(%d) - %04d/%02d/%02d - %02d:%02d:%02d\n", m_counter.load(), t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // Calls 1 to 5 just count; the sixth resets the counter and sets the clock one second ahead.
    if (m_counter.fetch_add(1) + 1 <= 5) return 1;
    DrvDebug(-1, "Add 1Day Adjust. %ld -> %ld\n", static_cast<long>(now), static_cast<long>(now + 1));
    m_counter.store(0);
    const time_t next = now + 1;
    struct tm n {};
    localtime_r(&next, &n);
    // A chip in use is written too, otherwise GetTime would go on returning its unshifted time.
    SetSystemRtcTime(&n, m_type.load() != kTypeNone ? 1 : 0);
    DrvDebug(-1, "Update System Time(%d) - %04d/%02d/%02d - %02d:%02d:%02d\n", m_counter.load(), n.tm_year + 1900,
             n.tm_mon + 1, n.tm_mday, n.tm_hour, n.tm_min, n.tm_sec);
    return 1;
}
