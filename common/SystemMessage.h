// The in-process record that threads post to their process's deciding thread,
// the queue keys of the programs that have a queue, and the controller events.
#pragma once

#include <cstdint>

// In-process only: the payload pointer travels as a value. The sender
// allocates the payload with bbMemAlloc; the receiver's handler frees it.
struct SystemMessage {
    int32_t type;
    int32_t id;
    int32_t param1;
    int32_t param2;  // payload length when a payload is attached
    void* data;
};

// Queue keys; each process opens its own.
constexpr int APP_MSG_KEY = 43214321;     // mainctl, owner "Mainctl"
constexpr int GUI_MSG_KEY = 98769876;     // panelview
constexpr int RECORD_MSG_KEY = 67896789;  // camwriter
constexpr int PLAYER_MSG_KEY = 54325432;  // clipview

// Message types of the controller.
constexpr int APP_MSG_TYPE_UI = 100;
constexpr int APP_MSG_TYPE_ADAS = 1000;
// The screen program's requests.
constexpr int GUI_MSG_TYPE_UI = 200;

enum AppMsgId : int32_t {
#define X(value, name) name = value,
#include "AppMsgIds.def"
#undef X
};

// Event name for logs; nullptr for a value with no name.
const char* AppMsgName(int id);
// Values the event loop accepts without action: named nothing, yet not unknown.
bool AppMsgIsSilent(int id);
// Whether the event loop knows the id (a named event or a silent one).
bool AppMsgIsKnown(int id);
