// The IPC records panelview sends: to the controller (1000), itself (2000),
// the player (3000) and the recorder (4000). Each returns the send's result.
#pragma once

#include <cstdint>

#include "FileRemoveInfo.h"
#include "PlayerInfo.h"

int GuiIpcSendSelf(int32_t id);
int GuiIpcSendSelfParam(int32_t id, int32_t param);
int GuiIpcSendPlayer(int32_t id);
int GuiIpcSendPlayerParam(int32_t id, int32_t p1);
int GuiIpcSendPlayerPlay(int32_t id, const PlayerInfo& info);
int GuiIpcSendPlayerZoom(int32_t id, const int32_t values[PLAYER_ZOOM_WORDS]);
int GuiIpcSendPlayerData(int32_t id, const uint8_t block[256]);
int GuiIpcSendController(int32_t id);
int GuiIpcSendControllerParam(int32_t id, int32_t p1);
int GuiIpcSendControllerParam2(int32_t id, int32_t p1, int32_t p2);
int GuiIpcSendControllerParam3(int32_t id, int32_t p1, int32_t p2, int32_t p3);
int GuiIpcSendRecorder(int32_t id, const FILE_REMOVE_INFO& info);
