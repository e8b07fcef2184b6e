/*
 * Adds a motion latch to I2cChipBma250e: 0x09 reports it as 0x02, and bit 7 written to 0x21 clears
 * it.
 */
#include "BoardI2cChips.h"

uint8_t I2cChipBma253::OnRead(int reg) {
    if (reg == 0x09) return latched_ ? 0x02 : 0x00;
    return I2cChipBma250e::OnRead(reg);
}

void I2cChipBma253::OnWrite(int reg, uint8_t value) {
    if (reg == 0x21 && (value & 0x80) != 0) latched_ = false;
    I2cChipBma250e::OnWrite(reg, value);
}

bool I2cChipBma253::MotionArmed() const { return (regs_[0x16] & 0x07) != 0 || (regs_[0x17] & 0x07) != 0; }
