#include <cstring>

#include "BoardClock.h"
#include "BoardI2cChips.h"

namespace {

uint8_t Mirror(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((v >> i) & 1) << (7 - i)));
    return r;
}

uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

int Dec(uint8_t v) { return (v & 0x0f) + (v >> 4) * 10; }


// The chip counts at the board clock's pace (BB_SIM_SPEED, the sleeps the
// board scripts), but a setting of the board's time does not move it: the
// board clock tells it so (BoardI2cWallTimeSet). As delivered it shows the
// board's clock.
long long Host() { return static_cast<long long>(BoardWallTime()); }

}  // namespace


void I2cChipS35390a::Defaults() {
    regs_[0] = 0x40;
    regs_[1] = 0x00;
    delta_ = static_cast<long long>(BoardWallTime()) - Host();
    raw_ = false;
    lastWrite_.clear();
}

void I2cChipS35390a::LosePower() {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    regs_[0] = 0x01;
    struct tm tm {};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    delta_ = static_cast<long long>(mktime(&tm)) - Host();
    raw_ = false;
}

void I2cChipS35390a::SetRawTime(const uint8_t bytes[7]) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    memcpy(rawBytes_, bytes, sizeof rawBytes_);
    raw_ = true;
}

time_t I2cChipS35390a::Time() const {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    return static_cast<time_t>(Host() + delta_);
}

void I2cChipS35390a::TimePassed(long long seconds) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    delta_ += seconds;
}

void I2cChipS35390a::SetTime(time_t t) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    delta_ = static_cast<long long>(t) - Host();
    raw_ = false;
}

std::vector<uint8_t> I2cChipS35390a::LastTimeWrite() const {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    return lastWrite_;
}

bool I2cChipS35390a::Access(int offset, bool read, uint8_t* bytes, size_t n) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    // The answering switch and the write log of the register-map base.
    uint8_t probe = 0;
    if (!BoardI2cChip::Read(&probe, 0)) return false;
    if (offset == 0 || offset == 1) {
        // The status registers come least significant bit first as well:
        // seen from the bus, 0x01 is the power-on flag, 0x40 the 24-hour
        // mode and 0x80 the reset command.
        if (read) {
            for (size_t i = 0; i < n; ++i) bytes[i] = regs_[offset];
        } else if (n > 0) {
            const uint8_t v = bytes[0];
            if (offset == 0 && (v & 0x80) != 0) {
                // The reset command: the time starts again from 2000-01-01.
                LosePower();
                regs_[0] = static_cast<uint8_t>(v & 0x40);
            } else {
                regs_[offset] = static_cast<uint8_t>(offset == 0 ? (regs_[0] & 0x01) | (v & 0x40) : v);
            }
        }
        return true;
    }
    if (offset != 2) return n == 0;
    if (read) {
        uint8_t t[7];
        if (raw_) {
            memcpy(t, rawBytes_, sizeof t);
        } else {
            const time_t now = Time();
            struct tm tm {};
            localtime_r(&now, &tm);
            t[0] = Bcd(tm.tm_year % 100);
            t[1] = Bcd(tm.tm_mon + 1);
            t[2] = Bcd(tm.tm_mday);
            t[3] = Bcd(tm.tm_wday + 1);
            t[4] = static_cast<uint8_t>(Bcd(tm.tm_hour) | (tm.tm_hour >= 12 ? 0x40 : 0));
            t[5] = Bcd(tm.tm_min);
            t[6] = Bcd(tm.tm_sec);
        }
        for (size_t i = 0; i < n; ++i) bytes[i] = i < 7 ? Mirror(t[i]) : 0;
        return true;
    }
    if (n < 7) return true;
    uint8_t t[7];
    for (int i = 0; i < 7; ++i) t[i] = Mirror(bytes[i]);
    lastWrite_.assign(bytes, bytes + 7);
    struct tm tm {};
    tm.tm_year = 100 + Dec(t[0]);
    tm.tm_mon = Dec(t[1] & 0x1f) - 1;
    tm.tm_mday = Dec(t[2] & 0x3f);
    tm.tm_hour = Dec(t[4] & 0x3f);
    tm.tm_min = Dec(t[5] & 0x7f);
    tm.tm_sec = Dec(t[6] & 0x7f);
    tm.tm_isdst = -1;
    delta_ = static_cast<long long>(mktime(&tm)) - Host();
    raw_ = false;
    regs_[0] = static_cast<uint8_t>(regs_[0] & 0x40);  // the time is kept again
    return true;
}

void I2cChipDs1337::Defaults() { regs_[0x0f] = 0x80; }

void I2cChipEm3027::Defaults() { regs_[0x20] = 60 + 25; }
