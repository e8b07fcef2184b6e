// The "Gui Ui Thread": takes the screens' requests (system messages of type
// 200) one at a time and turns each into an IPC record. The timer callback
// turns every timer expiry into a record to the process itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "SystemMessage.h"

std::atomic<int32_t>& GuiUiThreadRunFlag();
void* GuiUiThread(void* arg);
// Handles one request; the thread calls it for every message it takes.
void GuiUiCommandHandle(const SystemMessage& msg);
// Sends IPC {2000, 2019, 4, id}.
void GuiTimerCallback(int id);
