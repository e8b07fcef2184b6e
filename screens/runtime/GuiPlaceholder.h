// The project's own stand-ins for the resource images: one opaque colour per
// image id, never the colour key, sized for the components that show them.
// A file named under several ids takes the colour of its first id.
#pragma once

#include <cstdint>

struct GuiPlaceholderSize {
    int w;
    int h;
};

// The colour of an image id as red | green << 8 | blue << 16.
inline uint32_t GuiPlaceholderColor(int id) {
    const uint32_t r = 40 + static_cast<uint32_t>(id % 7) * 30;
    const uint32_t g = 40 + static_cast<uint32_t>((id / 7) % 7) * 30;
    const uint32_t b = 40 + static_cast<uint32_t>((id / 49) % 8) * 25;
    return r | (g << 8) | (b << 16);
}

GuiPlaceholderSize GuiPlaceholderSizeOf(int id);
// The first id that names the same file as id.
int GuiPlaceholderFirstId(int id);
