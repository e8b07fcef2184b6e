// The real screens of panelview, by registry slot; a slot not listed keeps
// the least screen.
#include "GuiScreens.h"

#include "CNotification.h"
#include "CPlayFolderMenu.h"
#include "CPlayList.h"
#include "CPlayVideo.h"
#include "CRecording.h"

CApplicationBase* GuiMakeScreen(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                                TTF_Font** fonts) {
    switch (id) {
        case 0: return new CNotification(id, name, debugVariable, surface, fonts);
        case 1: return new CRecording(id, name, debugVariable, surface, fonts);
        case 3: return new CPlayFolderMenu(id, name, debugVariable, surface, fonts);
        case 4: GuiAppSetPlayListScan(CPlayList::ScanCards); return new CPlayList(id, name, debugVariable, surface, fonts);
        case 5: return new CPlayVideo(id, name, debugVariable, surface, fonts);
        default:
            return nullptr;
    }
}
