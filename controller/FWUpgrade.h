// Firmware upgrade from the card, and its own log ("[FWUP] ", level from
// BB_DEBUG_FWUP). Event loop thread.
#pragma once

// Reads BB_DEBUG_FWUP; once at controller start.
void FWUpgradeLogInit();
int FWUpgradeLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// 1 when a good image was found on the card (ready for FWUpgradeStart), 0
// otherwise.
int FWUpgradeFileCheck();
// Writes the image found by the check (its result) and reboots or powers off.
void FWUpgradeStart(int type);
