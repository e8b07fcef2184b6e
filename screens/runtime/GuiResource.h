// Resource lookups: colour index to pixel or RGB, string id to the UTF-16 text
// of the current language, image id to its PNG path, point size to font slot.
// Ids outside their tables give black, an empty text and no path.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include "GuiResourceTable.h"

// Colour index 14 is the colour key: pixels of exactly that colour are
// transparent on the screen and drawing surfaces.
constexpr int GUI_COLOR_KEY_INDEX = 14;

// The font table every screen and window gets: one font per slot.
using GuiFontTable = TTF_Font**;

// The board path of the resource font and of its Hangul companion.
extern const char* const kGuiFontPath;
extern const char* const kGuiHangulFontPath;

Uint32 GuiGetIndexColor(SDL_Surface* s, int index);
// red, green, blue, 0: the colour form of the text renderer.
void GuiGetIndexRGB(SDL_Color* out, int index);
// English (language 1) is widened into one buffer per thread that the next
// English lookup on that thread overwrites; other languages give the Korean
// row itself.
const Uint16* GuiGetIndexString(int id);
const char* GuiGetIndexImagePath(int id);
int GuiGetFontSize(int slot);
int GuiGetFontIndex(int pointSize);

// Opens the resource font at the four slot sizes into table (slots left null
// when the file cannot be opened, logged) and pairs each with the Hangul
// font. Returns how many slots were opened.
int GuiFontOpen(TTF_Font* table[GUI_FONT_SLOTS]);
void GuiFontClose(TTF_Font* table[GUI_FONT_SLOTS]);
