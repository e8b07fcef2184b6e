// What the two service pages share: a row of information lines and a set
// of 180 x 60 touch buttons (white, the pressed one green, black labels),
// drawn with the page's own large font.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

struct GuiServiceButton {
    int32_t x, y;
    const char* label;
};

constexpr int32_t GUI_SERVICE_BUTTON_W = 180, GUI_SERVICE_BUTTON_H = 60;

// The last button whose rectangle holds the point (right and bottom edges
// excluded), -1 for none.
int32_t GuiServiceButtonAt(const GuiServiceButton* buttons, int32_t count, int32_t x, int32_t y);
// Draws every button, pressed (an index, or -1) in green, and pushes each.
void GuiServiceDrawButtons(SDL_Surface* surface, TTF_Font* font, const GuiServiceButton* buttons, int32_t count,
                           int32_t pressed);
// Draws the lines in white at x 30, one every step pixels from y0, each
// height high and w - 30 wide.
void GuiServiceDrawLines(SDL_Surface* surface, TTF_Font* font, const char* const* lines, int32_t count, int32_t y0,
                         int32_t step, int32_t height, int32_t w);
// The GPS line of the service pages for the controller's GPS status.
const char* GuiServiceGpsText(int32_t status);
// The large font of the service pages, from the resource font file.
TTF_Font* GuiServiceOpenFont(int32_t pointSize);
