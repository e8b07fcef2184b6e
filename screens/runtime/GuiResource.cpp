/*
 * Turns the indexes used by the screens into colours, texts, image paths and fonts. An index out
 * of range gets a harmless substitute, or a null pointer for an image path, so the tables are not
 * read past their ends. Fonts are opened as pairs, a main font with a Hangul one attached as its
 * fallback, and must be closed here so both halves are released.
 */
#include "GuiResource.h"

#include <cstdio>
#include <cstring>

#include "BoardPath.h"
#include "GuiApi.h"
#include "GuiLog.h"
#include "setting.h"

namespace {

// Red, green and blue by colour index. Entry 14, {1, 2, 3}, is the transparent key colour; no
// other row has that value, so no other index turns transparent by accident.
const Uint8 kColor[GUI_COLOR_COUNT][3] = {
    {255, 255, 255}, {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
    {0, 255, 255},   {255, 165, 0},   {255, 192, 203}, {165, 42, 42},   {238, 130, 238}, {128, 128, 128},
    {210, 105, 30},  {9, 9, 9},       {1, 2, 3},       {255, 255, 255}, {166, 174, 181}, {255, 255, 255},
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {29, 29, 29},    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {48, 48, 48},    {255, 0, 0},     {255, 255, 255},
    {29, 29, 29},    {255, 255, 255}, {83, 85, 88},    {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
    {58, 58, 58},    {255, 255, 255},
};

// Point size by slot. GuiGetFontIndex holds the reverse mapping by hand, so the two must change
// together.
const int kSlotSize[GUI_FONT_SLOTS] = {14, 16, 20, 24};

const Uint16 kEmptyText[1] = {0};

bool ColorOk(int index) { return index >= 0 && index < GUI_COLOR_COUNT; }

}  // namespace

const char* const kGuiFontPath = "/mnt/blackbox/res/ardeno_wifi_no_lcd/font/font.ttf";
const char* const kGuiHangulFontPath = "/mnt/blackbox/res/ardeno_wifi_no_lcd/font/font_ko.ttf";

// Packs red into the lowest byte: index 7, {255, 165, 0}, becomes 0x00A5FF before GuiGetColor
// converts it for the surface. A bad index gives black.
Uint32 GuiGetIndexColor(SDL_Surface* s, int index) {
    if (!ColorOk(index)) return GuiGetColor(s, 0);
    const Uint8* c = kColor[index];
    return GuiGetColor(s, c[0] | (c[1] << 8) | (c[2] << 16));
}

void GuiGetIndexRGB(SDL_Color* out, int index) {
    if (out == nullptr) return;
    if (!ColorOk(index)) {
        *out = SDL_Color{0, 0, 0, 0};
        return;
    }
    *out = SDL_Color{kColor[index][0], kColor[index][1], kColor[index][2], 0};
}

// Language 1 widens the English row into a buffer that the same thread's next English lookup
// overwrites, so keep a copy if two texts are needed at once. Other languages return a pointer
// straight into the Korean table.
const Uint16* GuiGetIndexString(int id) {
    if (id < 0 || id >= GUI_STRING_COUNT) return kEmptyText;
    if (GetLanguageTypeValue() == 1) {
        // One buffer per thread: "the next lookup overwrites it" holds for
        // each caller without two threads writing the same buffer.
        thread_local Uint16 english[128];
        memset(english, 0, sizeof english);
        const char* row = kGuiStringEnglish[id];
        // Stops after 63 characters; the cleared buffer supplies the terminating zero. The Uint8
        // cast keeps a byte such as 0xB0 from being sign-extended to 0xFFB0.
        for (int i = 0; i < 63 && row[i] != '\0'; ++i) english[i] = static_cast<Uint8>(row[i]);
        return english;
    }
    static_assert(sizeof(char16_t) == sizeof(Uint16), "UTF-16 code units");
    return reinterpret_cast<const Uint16*>(kGuiStringKorean[id]);
}

const char* GuiGetIndexImagePath(int id) {
    if (id < 0 || id >= GUI_IMAGE_COUNT) return nullptr;
    return kGuiImagePath[id];
}

int GuiGetFontSize(int slot) {
    if (slot < 0 || slot >= GUI_FONT_SLOTS) {
        printf("[Resource Error] Invalid font index:%d\n", slot);
        return 16;
    }
    return kSlotSize[slot];
}

// Sizes without a slot of their own fall to slot 1, which is 16 points: asking for 18 gives 1.
int GuiGetFontIndex(int pointSize) {
    switch (pointSize) {
        case 14: return 0;
        case 20: return 2;
        case 24: return 3;
        default: return 1;
    }
}

int GuiFontOpen(TTF_Font* table[GUI_FONT_SLOTS]) {
    int opened = 0;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        GuiLog(-1, "TTF_Init() Error : %s\n", TTF_GetError());
        // Empties the table, so GuiFontClose finds nothing to close after this failure.
        for (int i = 0; i < GUI_FONT_SLOTS; ++i) table[i] = nullptr;
        return 0;
    }
    const std::string font = BoardPath(kGuiFontPath);
    const std::string hangul = BoardPath(kGuiHangulFontPath);
    for (int i = 0; i < GUI_FONT_SLOTS; ++i) {
        table[i] = TTF_OpenFont(font.c_str(), kSlotSize[i]);
        if (table[i] == nullptr) {
            GuiLog(-1, "TTF_OpenFont(%s, %d) Error : %s\n", kGuiFontPath, kSlotSize[i], TTF_GetError());
            continue;
        }
        // Counts main fonts only. A missing Hangul font is logged, and the slot stays usable with
        // a null fallback.
        ++opened;
        TTF_Font* ko = TTF_OpenFont(hangul.c_str(), kSlotSize[i]);
        if (ko == nullptr)
            GuiLog(-1, "TTF_OpenFont(%s, %d) Error : %s\n", kGuiHangulFontPath, kSlotSize[i], TTF_GetError());
        GuiSetFontFallback(table[i], ko);
    }
    return opened;
}

void GuiFontClose(TTF_Font* table[GUI_FONT_SLOTS]) {
    for (int i = 0; i < GUI_FONT_SLOTS; ++i) {
        if (table[i] == nullptr) continue;
        TTF_Font* ko = GuiGetFontFallback(table[i]);
        // The link is removed while the main font is still open, so no fallback entry refers to a
        // closed font.
        GuiSetFontFallback(table[i], nullptr);
        if (ko != nullptr) TTF_CloseFont(ko);
        TTF_CloseFont(table[i]);
        table[i] = nullptr;
    }
}
