#include "BoardI2cChips.h"

void I2cChipAdxl345::Defaults() { regs_[0x00] = 0xe5; }

// Pairs from 0x32: y, z, x.
uint8_t I2cChipAdxl345::OnRead(int reg) {
    uint8_t v;
    return DataByte(reg, 0x32, PutLowPair, y_, z_, x_, &v) ? v : BoardI2cChip::OnRead(reg);
}
