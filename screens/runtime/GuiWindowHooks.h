// The window library's drawings that the runtime's own test facilities show
// (the popup tour, the park-event and integrity-result start modes). The
// library sits above the runtime, so the program hands them over at start;
// without them those steps show the bare screen.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "CWindowBase.h"
#include "GuiResource.h"

using GuiWindowBuilder = CWindowBase* (*)(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                          int32_t h);

struct GuiWindowHooks {
    GuiWindowBuilder notification40;
    GuiWindowBuilder notification41;
    // Drawn once: they draw and push themselves.
    GuiWindowBuilder frontCameraError;
    GuiWindowBuilder rearCameraError;
    GuiWindowBuilder rearCameraCheck;
    void (*sdErrorNotice)(SDL_Surface* surface, GuiFontTable fonts);
    void (*emptyNotice1)(SDL_Surface* surface, GuiFontTable fonts, int32_t value);
    void (*emptyNotice2)(SDL_Surface* surface, GuiFontTable fonts, int32_t value);
    void (*parkEventInfo)(SDL_Surface* surface, GuiFontTable fonts, int32_t events, int32_t motions,
                          const char* start, const char* end);
    CWindowBase* (*integrityResult)(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                    int32_t h, int32_t checkType, int32_t changed, int32_t deleted);
};

void GuiSetWindowHooks(const GuiWindowHooks* hooks);
// Null until set.
const GuiWindowHooks* GuiGetWindowHooks();

// Start modes 17 (the park-event summary with sample counts and times) and
// 23 (the deleted-file result popup with 1000 files): drawn and pushed; no
// screen becomes active.
void GuiStartTestWindow(int32_t mode);
