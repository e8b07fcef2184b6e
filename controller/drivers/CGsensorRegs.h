// Register settings of the six accelerometers the G-sensor driver knows, all
// on the G-sensor bus: addresses, identities, set-up writes in their order,
// data blocks and the wake-up programming.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gsensor {

constexpr const char* kBus = "/dev/i2c-3";

// Chip types as the driver reports them.
enum ChipType { kNone = 0, kAdxl345 = 1, kBma250e = 2, kDa280 = 3, kBma253 = 4, kMc3416p = 6 };

struct RegValue {
    uint8_t reg;
    uint8_t value;
};

constexpr int kAdxl345Addr = 0x53;
constexpr int kBma250eAddr = 0x18;
constexpr int kBma253Addr = 0x18;
constexpr int kDa280Addr = 0x26;
constexpr int kDa280sAddr = 0x27;
constexpr int kMc3416pAddr = 0x4c;

// Identity register and value.
constexpr uint8_t kAdxl345IdReg = 0x00, kAdxl345Id = 0xe5;
constexpr uint8_t kBma250eIdReg = 0x00, kBma250eId = 0xf9;
constexpr uint8_t kBma253IdReg = 0x00, kBma253Id = 0xfa;
constexpr uint8_t kDa280IdReg = 0x01, kDa280Id = 0x13;
constexpr uint8_t kMc3416pIdReg = 0x18, kMc3416pId = 0xa0;

constexpr RegValue kAdxl345Init[] = {{0x1e, 0x00}, {0x1f, 0x00}, {0x20, 0x00}, {0x2c, 0x0a},
                                     {0x2d, 0x00}, {0x31, 0x00}, {0x2d, 0x08}};
constexpr RegValue kBma250eInit[] = {{0x0f, 0x03}, {0x10, 0x0a}, {0x11, 0x00}};
constexpr RegValue kDa280Init[] = {{0x0f, 0x00}, {0x11, 0x3c}, {0x10, 0x0a}};
constexpr RegValue kMc3416pInit[] = {{0x07, 0x03}, {0x20, 0x09}, {0x08, 0x05}, {0x40, 0x50}, {0x41, 0x00}, {0x42, 0x01},
                                     {0x43, 0x10}, {0x44, 0x00}, {0x45, 0x01}, {0x46, 0x88}, {0x47, 0x00}, {0x48, 0x10},
                                     {0x49, 0x10}, {0x06, 0x40}, {0x09, 0x04}, {0x07, 0x01}};

// Soft resets and the reads that wait for the chip to come back.
constexpr RegValue kBma253SoftReset = {0x14, 0xb6};
constexpr RegValue kDa280sSoftReset = {0x00, 0x24};
constexpr int kSoftResetReads = 10;

// Data blocks: first register and length.
constexpr uint8_t kAdxl345Data = 0x32, kBmaData = 0x02, kDa280Data = 0x02, kMc3416pData = 0x0d;
constexpr int kDataLen = 6, kMc3416pDataLen = 7;

// Wake-up programming before sleep.
constexpr RegValue kDa280Wakeup[] = {{0x20, 0x02}, {0x21, 0x00}, {0x16, 0x07}, {0x28, 0xa4}, {0x19, 0x04}};
constexpr RegValue kBma253Wakeup[] = {{0x16, 0x00}, {0x17, 0x00}, {0x18, 0x00}, {0x21, 0x80},
                                      {0x20, 0x02}, {0x25, 0x01}, {0x26, 0x90}, {0x1e, 0x02},
                                      {0x19, 0x02}, {0x1a, 0x00}, {0x1b, 0x00}, {0x21, 0x00}};
constexpr RegValue kBma253WakeupEnable[] = {{0x16, 0x00}, {0x17, 0x07}, {0x18, 0x00}};
constexpr int kBma253Tries = 5;
constexpr RegValue kMc3416pWakeupMode[] = {{0x07, 0x03}, {0x06, 0x0e}};
constexpr RegValue kMc3416pWakeup[] = {{0x40, 0x0f}, {0x41, 0x00}, {0x42, 0x01}, {0x43, 0x0f}, {0x44, 0x00}, {0x45, 0x01},
                                       {0x46, 0x0f}, {0x47, 0x00}, {0x48, 0x10}, {0x49, 0x10}, {0x4a, 0x80}};
constexpr RegValue kMc3416pWake = {0x07, 0x01};

// Wake-up status after sleep: the status register, the value that means the
// chip woke the board, and the writes that clear it.
constexpr uint8_t kDa280Status = 0x09, kDa280Woke = 4;
constexpr RegValue kDa280Clear[] = {{0x20, 0x80}, {0x20, 0x02}, {0x19, 0x00}};
constexpr uint8_t kBma253Status = 0x09, kBma253Woke = 2;
constexpr RegValue kBma253Clear[] = {{0x21, 0x80}, {0x16, 0x00}, {0x17, 0x00}, {0x18, 0x00}, {0x20, 0x02}};
constexpr uint8_t kMc3416pStatus = 0x14;
// The MC3416P set-up again without its interrupt enable (0x09 = 0x04).
constexpr uint8_t kMc3416pIntEnableReg = 0x09;

// A 10-bit two's complement count; one count is 1/256 g.
constexpr int TenBit(int v) { return (v & 0x200) != 0 ? (v & 0x3ff) - 1024 : (v & 0x3ff); }

}  // namespace gsensor
