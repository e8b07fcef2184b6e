/*
 * Models an accelerometer with a motion latch: 0x09 shows it as 0x04, bit 7 written to 0x20 clears
 * it, and the low bits of 0x16 arm it.
 */
#include "BoardI2cChips.h"

void I2cChipDa280::Defaults() { regs_[0x01] = 0x13; }

// Pairs from 0x02: z, y, x.
uint8_t I2cChipDa280::OnRead(int reg) {
    if (reg == 0x09) return latched_ ? 0x04 : 0x00;
    uint8_t v;
    return DataByte(reg, 0x02, PutUpperPair, z_, y_, x_, &v) ? v : BoardI2cChip::OnRead(reg);
}

void I2cChipDa280::OnWrite(int reg, uint8_t value) {
    if (reg == 0x20 && (value & 0x80) != 0) latched_ = false;
    if (reg == 0x00 && value == 0x24) PowerOn();
}

bool I2cChipDa280::MotionArmed() const { return (regs_[0x16] & 0x07) != 0; }
