// The NAND driver's boot areas (boot0 and the boot loader), which its own
// requests write with their redundancy. On the board: the request on the
// open /dev/nanda with the driver's 32-bit {buffer address, length} argument.
// On a host that argument cannot hold a pointer, so the bytes go whole to
// /dev/nanda.boot0 or /dev/nanda.uboot below the board root instead, and the
// write is journaled.
#pragma once

#include <cstdint>

constexpr unsigned long BOARD_NAND_WRITE_BOOT0 = 30335;
constexpr unsigned long BOARD_NAND_WRITE_UBOOT = 30336;

// fd: /dev/nanda opened read-write. 0 when written, -1 with errno otherwise.
int BoardNandBootWrite(int fd, unsigned long request, const void* buf, uint32_t length);
