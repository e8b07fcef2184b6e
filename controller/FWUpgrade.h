// Firmware upgrade from the card, and its own log ("[FWUP] ", level from
// BB_DEBUG_FWUP). An image in the card's root is found and checked whole
// (trailer, checksum, every partition's place against the file, against the
// others and against its partition) before a byte is written; then each
// partition is written and the board reboots, or powers off for an image that
// stays on the card. Event loop thread.
#pragma once

#include <cstdint>

// Reads BB_DEBUG_FWUP; once at controller start.
void FWUpgradeLogInit();
int FWUpgradeLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// 1 when the name matches the extended, case-insensitive pattern, 0 when not
// or when the pattern does not compile.
int PatternMatch(const char* pattern, const char* name);
// 1 when a good image was found on the card (ready for FWUpgradeStart), 0
// otherwise; a bad image is deleted.
int FWUpgradeFileCheck();
// 1 when the image at path is sound (its header is kept for the start), 0
// otherwise (the file is deleted).
int FWUpgradeFileAnalyze(const char* path);
// Writes one partition (mask 1 boot0, 2 env, 4 logo, 8 U-Boot, 16 kernel,
// 32 rootfs; 64 MBR is skipped) from size bytes at offset of the image:
// 1 written or skipped, -1 for an unknown mask or a failed write.
int FWUpgradeMtd(int mask, const char* path, uint32_t offset, uint32_t size);
// The boot areas through the NAND driver: 0 written, -1 failed.
int write_boot0_uboot(int mask, const char* device, const char* path, uint32_t offset, uint32_t size);
// Writes the image found by the check (its result) and reboots or powers off;
// does not return. A failed write keeps the image on the card under its own
// name, so that the next upgrade start offers it again.
[[noreturn]] void FWUpgradeStart(int type);
// Path slot 0 is the image in use, 1 its name as found on the card; null
// for other indexes.
const char* FWUpgradeGetPath(int index);
int FWUpgradeStub();
