// The accelerometer models of the host board, one source file each. Every
// model puts the board's x, y and z into its data block in the order the
// board wires it, and answers its identity register after a soft reset.
#pragma once

#include <ctime>

#include "BoardI2cChip.h"

// Analog Devices ADXL345 at 0x53: identity 0xE5 at 0x00; data 0x32-0x37.
class I2cChipAdxl345 : public BoardI2cChip {
public:
    I2cChipAdxl345() : BoardI2cChip("ADXL345") {}

protected:
    void Defaults() override;
    uint8_t OnRead(int reg) override;
};

// Bosch BMA250E at 0x18: identity 0xF9 at 0x00; data 0x02-0x07; soft reset
// by 0xB6 into 0x14.
class I2cChipBma250e : public BoardI2cChip {
public:
    I2cChipBma250e() : BoardI2cChip("BMA250E") {}

protected:
    I2cChipBma250e(const char* model, uint8_t id) : BoardI2cChip(model), id_(id) {}
    void Defaults() override;
    uint8_t OnRead(int reg) override;
    void OnWrite(int reg, uint8_t value) override;

private:
    uint8_t id_ = 0xf9;
};

// Bosch BMA253 at 0x18: the BMA250E's map with identity 0xFA, and a motion
// interrupt (enabled in 0x16 or 0x17) latched into 0x09 as 0x02 until 0x80
// is written to 0x21.
class I2cChipBma253 : public I2cChipBma250e {
public:
    I2cChipBma253() : I2cChipBma250e("BMA253", 0xfa) {}

protected:
    uint8_t OnRead(int reg) override;
    void OnWrite(int reg, uint8_t value) override;
    bool MotionArmed() const override;
};

// MiraMEMS DA280 at 0x26: identity 0x13 at 0x01; data 0x02-0x07; an active
// interrupt (enabled in 0x16) latched into 0x09 as 0x04 until 0x80 is
// written to 0x20; soft reset by 0x24 into 0x00.
class I2cChipDa280 : public BoardI2cChip {
public:
    I2cChipDa280() : BoardI2cChip("DA280") {}

protected:
    explicit I2cChipDa280(const char* model) : BoardI2cChip(model) {}
    void Defaults() override;
    uint8_t OnRead(int reg) override;
    void OnWrite(int reg, uint8_t value) override;
    bool MotionArmed() const override;
};

// MiraMEMS DA280S at 0x27: the DA280's map.
class I2cChipDa280s : public I2cChipDa280 {
public:
    I2cChipDa280s() : I2cChipDa280("DA280S") {}
};

// mCube MC3416P at 0x4C: identity 0xA0 at 0x18; data 0x0D-0x13; an any-motion
// or shake interrupt (0x06, in wake mode by 0x07) latched into 0x14, cleared
// by reading it.
class I2cChipMc3416p : public BoardI2cChip {
public:
    I2cChipMc3416p() : BoardI2cChip("MC3416P") {}

protected:
    void Defaults() override;
    uint8_t OnRead(int reg) override;
    bool MotionArmed() const override;
};

// The clock chips of the host board. A chip's time runs at the host's pace
// from what was last written to it; as delivered it shows the board's clock
// (BoardClock.h), as a chip that kept its time would.

// Seiko S35390A at 0x30-0x37, one register per address, read and written
// without a register byte, least significant bit first: 0x30 status 1 (as
// the bus shows it 0x01 power-on detected, 0x40 24-hour mode, a write with
// 0x80 resets the chip), 0x31 status 2, 0x32 the time (BCD year, month, day, day of week
// 1-7, hour with the PM bit 6, minute, second, each byte mirrored). As delivered its time was
// kept (status 1 is 0x40).
class I2cChipS35390a : public BoardI2cChip {
public:
    I2cChipS35390a() : BoardI2cChip("S35390A") {}
    int AddressSpan() const override { return 8; }
    bool Access(int offset, bool read, uint8_t* bytes, size_t n) override;
    // A chip whose backup supply ran out: power-on flag, 12-hour mode, 2000-01-01.
    void LosePower();
    // Answers these seven time bytes (BCD, before the mirror) until its time is written.
    void SetRawTime(const uint8_t bytes[7]);
    // The chip's time as the board clock's local time.
    time_t Time() const;
    void SetTime(time_t t);
    void TimePassed(long long seconds) override;
    // The seven time bytes of the last time write as they came on the bus
    // (mirrored); empty before one.
    std::vector<uint8_t> LastTimeWrite() const;

protected:
    void Defaults() override;

private:
    std::vector<uint8_t> lastWrite_;
    long long delta_ = 0;
    bool raw_ = false;
    uint8_t rawBytes_[7] = {};
};

// Maxim DS1337 at 0x68: time at 0x00-0x06, status 0x0F (bit 7 oscillator
// stopped: set as delivered). A plain register map.
class I2cChipDs1337 : public BoardI2cChip {
public:
    I2cChipDs1337() : BoardI2cChip("DS1337") {}

protected:
    void Defaults() override;
};

// EM Microelectronic EM3027 at 0x56: control 0x00, status 0x03, time at
// 0x08-0x0E, temperature 0x20 (degrees + 60), EEPROM settings 0x30-0x33,
// user memory from 0x38. A plain register map.
class I2cChipEm3027 : public BoardI2cChip {
public:
    I2cChipEm3027() : BoardI2cChip("EM3027") {}

protected:
    void Defaults() override;
};
