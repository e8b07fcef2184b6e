/*
 * Keeps the program's table of window drawings and draws start modes 17 and 23 with it; any other
 * mode, or a missing hook, is only logged.
 */
#include "GuiWindowHooks.h"

#include "GuiLog.h"
#include "GuiProcess.h"

namespace {
const GuiWindowHooks* gHooks = nullptr;
}  // namespace

// Only the pointer is kept, so the table must outlive its use.
void GuiSetWindowHooks(const GuiWindowHooks* hooks) { gHooks = hooks; }
const GuiWindowHooks* GuiGetWindowHooks() { return gHooks; }

void GuiStartTestWindow(int32_t mode) {
    SDL_Surface* s = GuiGetDrawSurface();
    GuiFontTable fonts = GuiGetFontTable();
    if (mode == 17 && gHooks != nullptr && gHooks->parkEventInfo != nullptr) {
        gHooks->parkEventInfo(s, fonts, 1234, 4567, "2015/05/01 16:30:20", "2015/05/01 20:50:20");
        return;
    }
    if (mode == 23 && gHooks != nullptr && gHooks->integrityResult != nullptr) {
        CWindowBase* w = gHooks->integrityResult(s, fonts, 0, 0, 480, 320, 1, 1000, 1000);
        // The builder may return null; a returned window is owned and deleted here.
        if (w != nullptr) {
            w->Draw(0);
            w->UpdateArea();
            delete w;
        }
        return;
    }
    GuiLog(-1, "start mode %d: no such window in this build\n", mode);
}
