// The screen registry: which screen is active (-1 none) and the status blocks
// the screens' thread keeps for them (the controller's state and the player's).
// The screens themselves are added to the table by the screens' own code; a
// switch to an id with no screen logs and leaves the active id as it was.
#pragma once

#include <cstdint>

#include "MainctlInfo.h"
#include "PlayerInfo.h"

constexpr int GUI_APP_SLOTS = 14;

void GuiAppCreate();
void GuiAppDestroy();
int32_t GuiAppGetActiveId();
void GuiAppChange(int32_t id);
void GuiAppChangeLoad(int32_t id, int32_t loadType);
void GuiAppChangeLoadParam(int32_t id, int32_t loadType, int32_t param);
void GuiAppSetPlayList(int32_t type);
// Clears both status blocks.
void GuiAppClearStatus();
MAINCTL_INFO* GuiGetAppInfo();
PlayerInfo* GuiGetPlayerInfo();
