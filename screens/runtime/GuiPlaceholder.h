// The project's own stand-ins for the resource images: one opaque colour per
// image id, never the colour key, sized for the components that show them.
// A file named under several ids takes the colour of its first id. The
// colour is dark under the white texts that most layouts draw over images,
// light under the dark ones, and a middle tone under both, so every text
// reads in a screen dump.
#pragma once

#include <cstdint>

struct GuiPlaceholderSize {
    int w;
    int h;
};

// The colour of an image id as red | green << 8 | blue << 16; each id has
// its own.
uint32_t GuiPlaceholderColor(int id);

GuiPlaceholderSize GuiPlaceholderSizeOf(int id);
// The first id that names the same file as id.
int GuiPlaceholderFirstId(int id);
