// The real screens of panelview, by registry slot; a slot not listed keeps
// the least screen.
#include "GuiScreens.h"

#include "CCalibration.h"
#include "CGPSSense.h"
#include "CImageViewer.h"
#include "CKSIntegrity.h"
#include "CListSetting.h"
#include "CNotification.h"
#include "CPlayFolderMenu.h"
#include "CPlayList.h"
#include "CPlayVideo.h"
#include "CRecording.h"
#include "CSimpleFactory.h"

CApplicationBase* GuiMakeScreen(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                                TTF_Font** fonts) {
    switch (id) {
        case 0: return new CNotification(id, name, debugVariable, surface, fonts);
        case 1: return new CRecording(id, name, debugVariable, surface, fonts);
        case 2: return new CCalibration(id, name, debugVariable, surface, fonts, 320, 480, 480, 320);
        case 3: return new CPlayFolderMenu(id, name, debugVariable, surface, fonts);
        case 4: GuiAppSetPlayListScan(CPlayList::ScanCards); return new CPlayList(id, name, debugVariable, surface, fonts);
        case 5: return new CPlayVideo(id, name, debugVariable, surface, fonts);
        case 6: return new CListSetting(id, name, debugVariable, surface, fonts);
        case 7: return new CSimpleFactory(id, name, debugVariable, surface, fonts);
        case 8: return new CImageViewer(id, name, debugVariable, surface, fonts);
        case 9: return new CKSIntegrity(6, name, debugVariable, surface, fonts);
        case 10: return new CGPSSense(id, name, debugVariable, surface, fonts);
        default:
            return nullptr;
    }
}
