// The process shell of panelview: options, start-up, the display, the two
// worker threads, the main thread's wait loop and the orderly stop.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "GuiResource.h"

// Start-mode word of option -s to its number; -1 for a word not in the table.
int32_t GuiStartModeOf(const char* word);

struct GuiOptions {
    char modelName[32];
    int32_t startMode;
    bool help;
};
// Parses argv with "hn:s:" (only when an argument is given), printing the
// start-mode lines as it goes; -h (or --help) prints the usage and sets help.
void GuiParseOptions(int argc, char** argv, GuiOptions* out);
void GuiPrintUsage();
void GuiPrintBanner();

// Derives the program directory from the program's own path.
void GuiSetCurrPath(const char* programPath);
const char* GuiGetCurrPath();

void GuiInit(int32_t startMode);
// The touch reader's start (once the screens exist, before their threads)
// and stop (after them); none by default.
void GuiSetTouchReader(void (*start)(), void (*stop)());
void GuiDestroy();
void GuiShutdown();
int SDLInit();
void SDLDestroy();

SDL_Surface* GuiGetDrawSurface();
SDL_Surface* GuiGetScreenSurface();
GuiFontTable GuiGetFontTable();
int32_t GuiGetExitSleep();
void GuiSetExitSleep(int32_t on);

// Signals: interrupt and terminate reach GuiSignalHandler on a thread of its
// own; the fatal ones stop the process in their handler.
void GuiSignalInit();
void GuiSignalHandler(int sig);

// The whole program: returns 0 after -h, 1 after an orderly stop.
int GuiMain(int argc, char** argv);
