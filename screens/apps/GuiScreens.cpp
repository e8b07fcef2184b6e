// The real screens of panelview, by registry slot; a slot not listed keeps
// the least screen.
#include "GuiScreens.h"

#include "CKSIntegrity.h"
#include "CListSetting.h"

CApplicationBase* GuiMakeScreen(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                                TTF_Font** fonts) {
    switch (id) {
        case 6: return new CListSetting(id, name, debugVariable, surface, fonts);
        case 9: return new CKSIntegrity(6, name, debugVariable, surface, fonts);
        default:
            return nullptr;
    }
}
