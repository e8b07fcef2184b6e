// The IPC records panelview sends: to the controller and to itself.
#pragma once

#include <cstdint>

// Sends {1000, id} with no payload, or with one int32. Returns the send's result.
int GuiIpcSendController(int32_t id);
int GuiIpcSendControllerParam(int32_t id, int32_t param);
// Sends {2000, id} with one int32 to the process's own queue.
int GuiIpcSendSelfParam(int32_t id, int32_t param);
