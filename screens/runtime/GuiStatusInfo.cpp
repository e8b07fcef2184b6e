/*
 * Holds the three status records as file-local globals, zero at start, and hands out plain
 * pointers without any locking.
 */
#include "GuiStatusInfo.h"

#include <cstring>

namespace {
PlayListInfo gPlayList;
SettingListInfo gSettingList;
KSIntegrityInfo gIntegrity;
}  // namespace

PlayListInfo* GuiGetPlayListInfo() { return &gPlayList; }

void GuiClearPlayListInfo() { memset(&gPlayList, 0, sizeof gPlayList); }

SettingListInfo* GuiGetSettingListInfo() { return &gSettingList; }

KSIntegrityInfo* GuiGetKSIntegrityInfo() { return &gIntegrity; }
