// Firmware upgrade from the card, and its own log ("[FWUP] ", level from
// BB_DEBUG_FWUP).
#pragma once

// Reads BB_DEBUG_FWUP; once at controller start.
void FWUpgradeLogInit();
int FWUpgradeLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
