/*
 * Models an accelerometer's registers: fixed identity at 0x00, axis pairs from 0x02, and PowerOn
 * when 0x14 receives 0xb6.
 */
#include "BoardI2cChips.h"

void I2cChipBma250e::Defaults() { regs_[0x00] = id_; }

// Pairs from 0x02: y, z, x.
uint8_t I2cChipBma250e::OnRead(int reg) {
    uint8_t v;
    return DataByte(reg, 0x02, PutUpperPair, y_, z_, x_, &v) ? v : BoardI2cChip::OnRead(reg);
}

void I2cChipBma250e::OnWrite(int reg, uint8_t value) {
    if (reg == 0x14 && value == 0xb6) PowerOn();
}
