#include "BoardI2cChips.h"

void I2cChipMc3416p::Defaults() { regs_[0x18] = 0xa0; }

// Pairs from 0x0D: y, z, x, then the status byte.
uint8_t I2cChipMc3416p::OnRead(int reg) {
    if (reg == 0x14) {
        const uint8_t status = latched_ ? 0x04 : 0x00;
        latched_ = false;
        return status;
    }
    uint8_t v;
    return DataByte(reg, 0x0d, PutWordPair, y_, z_, x_, &v) ? v : BoardI2cChip::OnRead(reg);
}

// Any-motion or shake interrupt, with the chip in wake mode.
bool I2cChipMc3416p::MotionArmed() const { return (regs_[0x06] & 0x0c) != 0 && (regs_[0x07] & 0x03) == 0x01; }
