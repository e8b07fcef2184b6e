// The real screens of panelview, by registry slot; a slot not listed keeps
// the least screen.
#include "GuiScreens.h"

CApplicationBase* GuiMakeScreen(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                                TTF_Font** fonts) {
    (void)name;
    (void)debugVariable;
    (void)surface;
    (void)fonts;
    switch (id) {
        default:
            return nullptr;
    }
}
