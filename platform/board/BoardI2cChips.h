// The accelerometer models of the host board, one source file each. Every
// model puts the board's x, y and z into its data block in the order the
// board wires it, and answers its identity register after a soft reset.
#pragma once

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
