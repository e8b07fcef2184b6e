// The firmware image on the card: a 96-byte header naming where each
// partition's bytes lie in the file, the partition data, a 15-byte trailer
// marker and a checksum byte last, so that all bytes of the file sum to 0
// modulo 256. Numbers are little-endian. The image packer of the tests
// writes the same layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RecordLayout.h"

struct FW_UPGRADE_PART {
    uint32_t offset;  // in the file; 0 with size 0: not in this image
    uint32_t size;
};
BB_RECORD_SIZE(FW_UPGRADE_PART, 8);

struct FW_UPGRADE_HEADER {
    char text1[16];  // printed in the check's log, not necessarily terminated
    char text2[16];
    FW_UPGRADE_PART logo;
    FW_UPGRADE_PART uboot;
    FW_UPGRADE_PART kernel;
    FW_UPGRADE_PART rootfs;
    FW_UPGRADE_PART boot0;
    FW_UPGRADE_PART env;
    FW_UPGRADE_PART mbr;
    uint8_t reserved[8];
};
BB_RECORD_SIZE(FW_UPGRADE_HEADER, 96);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, text2, 16);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, logo, 32);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, uboot, 40);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, kernel, 48);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, rootfs, 56);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, boot0, 64);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, env, 72);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, mbr, 80);
BB_RECORD_OFFSET(FW_UPGRADE_HEADER, reserved, 88);

// The trailer marker at file size - 16; the checksum byte follows it.
constexpr char FW_UPGRADE_TRAILER[] = "TALOFHD-FW-END!";
constexpr size_t FW_UPGRADE_TRAILER_SIZE = 15;
static_assert(sizeof FW_UPGRADE_TRAILER == FW_UPGRADE_TRAILER_SIZE + 1, "15 marker bytes");
// Header and trailer: the smallest image.
constexpr size_t FW_UPGRADE_MIN_SIZE = sizeof(FW_UPGRADE_HEADER) + 16;

// 0xFF plus every byte but the last, modulo 256, inverted.
inline uint8_t FWUpgradeChecksum(const uint8_t* data, size_t size) {
    uint8_t sum = 0xFF;
    for (size_t i = 0; i + 1 < size; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return static_cast<uint8_t>(~sum);
}
