// The factory of panelview's real screens (see GuiAppSetFactory).
#pragma once

#include "GuiApp.h"

CApplicationBase* GuiMakeScreen(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                                TTF_Font** fonts);
