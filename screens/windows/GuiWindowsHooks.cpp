/*
 * Gathers this library's popup builders and notice drawings in one constant table, so the screen
 * runtime can call them through pointers.
 */
#include "GuiWindowsHooks.h"

#include "GuiDirectDraw.h"
#include "GuiPopup.h"

const GuiWindowHooks* GuiWindowsHooks() {
    // Filled by position, so the order must match GuiWindowHooks. Being static, the table outlives
    // the call.
    static const GuiWindowHooks kHooks{GuiCreateNotification40Popup,
                                       GuiCreateNotification41Popup,
                                       GuiCreateFrontCameraErrorPopup,
                                       GuiCreateRearCameraErrorPopup,
                                       GuiCreateRearCameraCheckPopup,
                                       GuiDrawSdErrorNotice,
                                       GuiDrawEmptyNotice1,
                                       GuiDrawEmptyNotice2,
                                       GuiDrawParkEventInfo,
                                       GuiCreateKSIntegrityResultPopup};
    return &kHooks;
}
