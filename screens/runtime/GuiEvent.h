// The input records the screens' thread hands to screens and windows.
#pragma once

#include <cstdint>

// Touch event types.
constexpr int32_t GUI_MOUSE_DOWN = 211;
constexpr int32_t GUI_MOUSE_UP = 212;

struct GuiUserEvent {
    int32_t id;
    int32_t data[4];
};

struct GuiMouseEvent {
    int32_t type;  // 211 down, 212 up, or a gesture type
    int32_t x;
    int32_t y;
    int32_t interval;
    int32_t data[6];  // gesture payload
};
