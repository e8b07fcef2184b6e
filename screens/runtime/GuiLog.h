// The process log of panelview: "[GUI] " and the text on standard output when
// the level is at most BB_DEBUG_GUI (absent: 0); level -1 always prints.
#pragma once

void GuiDebugInit();
void GuiLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int GuiLogLevel();
