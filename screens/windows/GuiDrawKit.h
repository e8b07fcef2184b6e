// Small drawing steps shared by the draw callbacks and the direct drawing:
// a picture by id, texts by id or as 8-bit text, fills and pushes.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "GuiApi.h"
#include "GuiResource.h"

namespace guikit {

// Loads image id, draws it at x, y in its own size and frees it; false when
// it cannot be loaded. w and h (when given) get its size.
bool Picture(SDL_Surface* s, int32_t imageId, int x, int y, int* w = nullptr, int* h = nullptr);
TTF_Font* Font(GuiFontTable fonts, int32_t pointSize);
// The width drawn.
int StringId(SDL_Surface* s, GuiFontTable fonts, int x, int y, int w, int h, int32_t pointSize, int32_t colour,
             int32_t stringId, int valign, int halign);
int Text8(SDL_Surface* s, GuiFontTable fonts, int x, int y, int w, int h, int32_t pointSize, int32_t colour,
          const char* text, int valign, int halign);
int StringIdWidth(GuiFontTable fonts, int32_t pointSize, int32_t stringId);
int Text8Width(GuiFontTable fonts, int32_t pointSize, const char* text);
void FillIndex(SDL_Surface* s, int x, int y, int w, int h, int32_t colourIndex);  // -1: nothing
void FillPixel(SDL_Surface* s, int x, int y, int w, int h, Uint32 pixel);
void Push(SDL_Surface* s, int x, int y, int w, int h);

}  // namespace guikit
