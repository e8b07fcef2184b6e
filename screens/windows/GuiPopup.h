// Builders of the full-screen messages of panelview. Each takes the drawing
// surface, the font table and an area (every screen passes 0, 0, 480, 320)
// and returns a new CWindowBase that the caller owns, except the drawn-once
// camera popups, which draw, push and delete their window and return null.
// Components sit at screen coordinates; only the background follows the
// area's size. Button ids are in GuiWindowIds.h.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "CWindowBase.h"
#include "GuiResource.h"
#include "GuiWindowIds.h"

// Icons of the popups.
constexpr int32_t GUI_POPUP_ICON_CAUTION = 326;
constexpr int32_t GUI_POPUP_ICON_NOTICE = 327;
constexpr int32_t GUI_POPUP_ICON_ERROR = 328;

// "Popup Base": background, title (id > 0), icon (id > 0) and up to four
// centred lines (a line id <= 0 is left out; the next keep their places).
// withButtons only makes room for the buttons the caller adds.
CWindowBase* GuiCreatePopup(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w, int32_t h,
                            int32_t iconId, int32_t withButtons, int32_t titleId, int32_t lineCount, int32_t line1,
                            int32_t line2, int32_t line3, int32_t line4);
// Adds the yes and no buttons of a question popup.
void GuiAddPopupYesNo(CWindowBase* window, int32_t yesId, int32_t noId);

#define GUI_POPUP_ARGS SDL_Surface *surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w, int32_t h

CWindowBase* GuiCreateNoSdPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSdErrorPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSdReinsertPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSdNotSupportPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSdReversePopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateFormatPopup(GUI_POPUP_ARGS, int32_t yesId, int32_t noId);
CWindowBase* GuiCreateFormatWaitPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSdSelectPopup(GUI_POPUP_ARGS, int32_t id0, int32_t id1, int32_t id2, int32_t idCancel);
CWindowBase* GuiCreateDeletePopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateDeleteWaitPopup(GUI_POPUP_ARGS);
// folder: 1 event, 2 manual, 3 parking, 4 photo, any other driving.
CWindowBase* GuiCreateFolderEmptyPopup(GUI_POPUP_ARGS, int32_t folder);
CWindowBase* GuiCreateFolderEmptyWaitPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSystemInitPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSystemInitWaitPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateRebootPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateSdAllocPopup(GUI_POPUP_ARGS, int32_t yesId, int32_t noId);
CWindowBase* GuiCreateSdAllocWaitPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateRecDefinitionPopup(GUI_POPUP_ARGS, int32_t ignored, int32_t yesId, int32_t noId);
CWindowBase* GuiCreateRecDefinitionWaitPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateShutdownPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateBatteryShutdownPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateTempShutdownPopup(GUI_POPUP_ARGS);
// Drawn once: built, drawn, pushed and deleted; null is returned.
CWindowBase* GuiCreateFrontCameraErrorPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateRearCameraErrorPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateRearCameraCheckPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateRecordEndPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateRecordBeginPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreatePreparePopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateKSIntegrityWaitPopup(GUI_POPUP_ARGS, int32_t checkType);
// The integrity check's result; stores the count its result line prints.
CWindowBase* GuiCreateKSIntegrityResultPopup(GUI_POPUP_ARGS, int32_t checkType, int32_t changedCount,
                                             int32_t deletedCount);
// "Power on" (notification kind 1) with the blinking start button.
CWindowBase* GuiCreatePowerOnWindow(GUI_POPUP_ARGS);
// "Firmware Upgrade": upgradeMode 0 (kind 21) or 1 (kind 23).
CWindowBase* GuiCreateUpgradeWindow(GUI_POPUP_ARGS, int32_t upgradeMode);

// "dummy ui": no component; drawing it changes nothing, a touch returns 0.
CWindowBase* GuiCreateDummyWindow(GUI_POPUP_ARGS);
CWindowBase* GuiCreateDummyWindow(SDL_Surface* surface, GuiFontTable fonts);  // at 0, 0, 480, 274
CWindowBase* GuiCreateUpgradeCompletePopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification26Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification27Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification28Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification29Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification40Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification41Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreate1chRecordCheckPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateFirmwareUpgradeCheckPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification45Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateFormatSuccessCheckPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateFormatFailCheckPopup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification48Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification50Popup(GUI_POPUP_ARGS);
CWindowBase* GuiCreateNotification51Popup(GUI_POPUP_ARGS);

#undef GUI_POPUP_ARGS
