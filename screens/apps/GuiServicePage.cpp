#include "GuiServicePage.h"

#include "BoardPath.h"
#include "GuiApi.h"
#include "GuiResource.h"

int32_t GuiServiceButtonAt(const GuiServiceButton* buttons, int32_t count, int32_t x, int32_t y) {
    int32_t hit = -1;
    for (int32_t i = 0; i < count; ++i) {
        const GuiServiceButton& b = buttons[i];
        if (x >= b.x && x < b.x + GUI_SERVICE_BUTTON_W && y >= b.y && y < b.y + GUI_SERVICE_BUTTON_H) hit = i;
    }
    return hit;
}

void GuiServiceDrawButtons(SDL_Surface* surface, TTF_Font* font, const GuiServiceButton* buttons, int32_t count,
                           int32_t pressed) {
    if (surface == nullptr) return;
    SDL_Color black;
    GuiGetIndexRGB(&black, 1);
    for (int32_t i = 0; i < count; ++i) {
        const GuiServiceButton& b = buttons[i];
        // The right column runs past the display's edge: only what is on it
        // is drawn and pushed.
        const int32_t w = b.x + GUI_SERVICE_BUTTON_W > surface->w ? surface->w - b.x : GUI_SERVICE_BUTTON_W;
        const int32_t h = b.y + GUI_SERVICE_BUTTON_H > surface->h ? surface->h - b.y : GUI_SERVICE_BUTTON_H;
        if (w <= 0 || h <= 0) continue;
        GuiDrawFillRect(surface, GuiPoint(b.x, b.y), GuiSize(w, h), GuiGetIndexColor(surface, i == pressed ? 3 : 0));
        GuiDrawStringAlign(surface, GuiPoint(b.x, b.y), GuiSize(w, h), font, b.label, &black, 1, 1);
        GuiUpdateArea(surface, b.x, b.y, w, h, 1);
    }
}

void GuiServiceDrawLines(SDL_Surface* surface, TTF_Font* font, const char* const* lines, int32_t count, int32_t y0,
                         int32_t step, int32_t height, int32_t w) {
    if (surface == nullptr) return;
    SDL_Color white;
    GuiGetIndexRGB(&white, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t y = y0 + step * i;
        const int32_t h = y + height > surface->h ? surface->h - y : height;
        GuiDrawStringAlign(surface, GuiPoint(30, y), GuiSize(w - 30, h), font, lines[i], &white, 1, 0);
    }
}

TTF_Font* GuiServiceOpenFont(int32_t pointSize) {
    if (TTF_WasInit() == 0) TTF_Init();
    return TTF_OpenFont(BoardPath("/mnt/blackbox/res/ardeno_wifi_no_lcd/font/font.ttf").c_str(), pointSize);
}

const char* GuiServiceGpsText(int32_t status) {
    return status == 1 ? "GPS: CONNECT" : status == 2 ? "GPS: RECEIVE" : "GPS: DISCONNECT";
}
