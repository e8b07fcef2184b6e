// The "IPC Gui Thread": applies the start mode once, then takes every IPC
// record addressed to panelview (type 2000) and hands it to the active
// screen. It is the only thread that calls the screens.
#pragma once

#include <atomic>
#include <cstdint>

#include "IpcMessage.h"

std::atomic<int32_t>& GuiIpcThreadRunFlag();
// arg: the start mode as an intptr_t.
void* GuiIpcThread(void* arg);
void GuiIpcApplyStartMode(int32_t mode);
void GuiIpcDispatch(const IPCMessage& msg);
