/*
 * Builds the message windows by creating a CWindowBase and adding image, string and button records
 * through the GuiLayout helpers. The plain notices and the questions go through GuiCreatePopup,
 * which works out where the icon and lines fit; Question then adds the two answer buttons. The
 * integrity result, power-on and upgrade windows are laid out separately because they need draw
 * callbacks or other positions. Apart from the popups sent through DrawOnce, the builders do not
 * draw, so the caller must draw the window and later delete it.
 */
#include "GuiPopup.h"

#include "GuiDrawCallback.h"
#include "GuiLayout.h"
#include "GuiLog.h"

using guilayout::AddButton;
using guilayout::AddImage;
using guilayout::AddString;
using guilayout::Button;
using guilayout::Text;

// The header undefines its own copy of this macro, so it is defined again here. GUI_POPUP_PASS
// forwards the same six parameters by name; the two must keep the same names and order.
#define GUI_POPUP_ARGS SDL_Surface *surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w, int32_t h
#define GUI_POPUP_PASS surface, fonts, x, y, w, h

namespace {

// A popup without buttons and with at most three lines. count, not the defaults, decides how many
// lines are laid out, so it must match the ids passed.
CWindowBase* Notice(GUI_POPUP_ARGS, int32_t icon, int32_t title, int32_t count, int32_t l1, int32_t l2 = 0,
                    int32_t l3 = 0) {
    return GuiCreatePopup(GUI_POPUP_PASS, icon, 0, title, count, l1, l2, l3, 0);
}

// Reserves the button space through withButtons = 1 and then fills it. Either step alone would
// leave a gap or put the buttons over lower-placed text.
CWindowBase* Question(GUI_POPUP_ARGS, int32_t icon, int32_t title, int32_t count, int32_t l1, int32_t l2, int32_t l3,
                      int32_t yesId, int32_t noId) {
    CWindowBase* win = GuiCreatePopup(GUI_POPUP_PASS, icon, 1, title, count, l1, l2, l3, 0);
    GuiAddPopupYesNo(win, yesId, noId);
    return win;
}

// Built, drawn and pushed; nothing is kept.
CWindowBase* DrawOnce(CWindowBase* win) {
    // Both calls need the live window: the picture is drawn first, then pushed, and only then is
    // the window deleted. The null result leaves the caller nothing to delete.
    win->Draw(0);
    win->UpdateArea();
    delete win;
    return nullptr;
}

}  // namespace

CWindowBase* GuiCreatePopup(GUI_POPUP_ARGS, int32_t iconId, int32_t withButtons, int32_t titleId, int32_t lineCount,
                            int32_t line1, int32_t line2, int32_t line3, int32_t line4) {
    // The count indexes the four-entry array below, so it is clamped as well as logged: 6 becomes
    // 4 and -1 becomes 0.
    if (lineCount < 0 || lineCount > 4) {
        GuiLog(-1, "GuiCreatePopup: %d lines asked, at most 4 are shown\n", lineCount);
        lineCount = lineCount < 0 ? 0 : 4;
    }
    auto* win = new CWindowBase(0, "Popup Base", x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 311, 311, -1);
    if (titleId > 0) AddString(win, -1, 32, 20, 200, 20, Text{titleId, 20, 41, 41, 1, 0});
    if (iconId > 0) {
        // The icon is 83 high. With buttons and three lines it moves up to 60 and ends at 143,
        // just above the first line at 145; with fewer lines it ends at 153.
        const int32_t iconY = withButtons == 0 ? 89 : (lineCount < 3 ? 70 : 60);
        AddImage(win, -1, 194, iconY, 92, 83, iconId, iconId, -1);
    }
    int32_t top;
    if (withButtons != 0) {
        // The buttons start at 224, so the text must end above that. Three lines start at 145, 169
        // and 193, and the last ends at 213; two start at 165 and 189 and end at 209.
        top = lineCount > 2 ? 145 : (lineCount == 2 ? 165 : 170);
    } else {
        // Without buttons the text can sit lower. Four lines start at 180, so the last one is at
        // 252 and ends at 272.
        top = lineCount < 4 ? 195 : 180;
    }
    const int32_t lines[4] = {line1, line2, line3, line4};
    for (int32_t i = 0; i < lineCount; ++i) {
        // The position comes from i, not from a count of drawn lines, so a skipped id leaves its
        // 24-pixel row blank.
        if (lines[i] > 0) AddString(win, -1, 14, top + 24 * i, 452, 20, Text{lines[i], 20, 42, 42, 1, 1});
    }
    return win;
}

// Needs a window built with withButtons set, or the text may lie under the buttons. A null window
// is ignored.
void GuiAddPopupYesNo(CWindowBase* window, int32_t yesId, int32_t noId) {
    if (window == nullptr) return;
    // The two buttons share the row without a gap: 14 to 239 and 239 to 464. The text rectangle
    // equals the button's, which centres the label, and the image position of -1, -1 places the
    // picture at the same corner.
    AddButton(window, Button{yesId, 14, 224, 225, 77, -1, -1, 312, 313, 14, 224, 225, 77, Text{26, 24, 43, 43, 1, 1},
                             yesId, nullptr});
    AddButton(window, Button{noId, 239, 224, 225, 77, -1, -1, 314, 315, 239, 224, 225, 77, Text{27, 24, 43, 43, 1, 1},
                             noId, nullptr});
}

CWindowBase* GuiCreateNoSdPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 328, 23, 2, 219, 220); }
CWindowBase* GuiCreateSdErrorPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 328, 23, 2, 221, 267); }
CWindowBase* GuiCreateSdReinsertPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 328, 23, 3, 221, 269, 270); }
CWindowBase* GuiCreateSdNotSupportPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 328, 23, 2, 222, 267); }
CWindowBase* GuiCreateSdReversePopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 328, 23, 3, 265, 266, 267); }

CWindowBase* GuiCreateFormatPopup(GUI_POPUP_ARGS, int32_t yesId, int32_t noId) {
    return Question(GUI_POPUP_PASS, 326, 24, 2, 225, 264, 0, yesId, noId);
}
CWindowBase* GuiCreateFormatWaitPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 326, 24, 2, 225, 263); }

// Asks for button space like a question, but fills it with four cards instead of a yes and no
// pair. Each id serves as both record id and event id, so the four should differ.
CWindowBase* GuiCreateSdSelectPopup(GUI_POPUP_ARGS, int32_t id0, int32_t id1, int32_t id2, int32_t idCancel) {
    CWindowBase* win = GuiCreatePopup(GUI_POPUP_PASS, 327, 1, 79, 1, 268, 0, 0, 0);
    struct Card {
        int32_t id, x, w, image, textX, stringId;
    };
    // The cards adjoin: 14 + 112 = 126, 126 + 114 = 240, 240 + 112 = 352, and the last ends at
    // 464. Changing one width means moving the cards after it.
    const Card cards[] = {{id0, 14, 112, 318, 14, 202},
                          {id1, 126, 114, 320, 128, 204},
                          {id2, 240, 112, 322, 240, 201},
                          {idCancel, 352, 112, 324, 352, 30}};
    for (const Card& c : cards) {
        // The focus picture must directly follow the normal one: 318 is paired with 319. The label
        // takes only a 16-pixel strip at 280, inside the card's 224 to 301.
        AddButton(win, Button{c.id, c.x, 224, c.w, 77, -1, -1, c.image, c.image + 1, c.textX, 280, c.w, 16,
                              Text{c.stringId, 16, 43, 43, 1, 1}, c.id, nullptr});
    }
    return win;
}

CWindowBase* GuiCreateDeletePopup(GUI_POPUP_ARGS) {
    return Question(GUI_POPUP_PASS, 326, 25, 1, 237, 0, 0, DELETE_POPUP_ID_YES, DELETE_POPUP_ID_NO);
}
CWindowBase* GuiCreateDeleteWaitPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 326, 25, 2, 238, 263); }

CWindowBase* GuiCreateFolderEmptyPopup(GUI_POPUP_ARGS, int32_t folder) {
    int32_t question = 239;
    switch (folder) {
        case 1: question = 240; break;
        case 2: question = 241; break;
        case 3: question = 242; break;
        case 4: question = 243; break;
        default: break;
    }
    return Question(GUI_POPUP_PASS, 326, 71, 2, question, 244, 0, FOLDER_EMPTY_POPUP_ID_YES, FOLDER_EMPTY_POPUP_ID_NO);
}
// Uses the same two lines as GuiCreateDeleteWaitPopup; only the title differs.
CWindowBase* GuiCreateFolderEmptyWaitPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 326, 71, 2, 238, 263); }

CWindowBase* GuiCreateSystemInitPopup(GUI_POPUP_ARGS) {
    return Question(GUI_POPUP_PASS, 326, 36, 2, 226, 264, 0, SETTING_SYS_INFO_ID_YES, SETTING_SYS_INFO_ID_NO);
}
CWindowBase* GuiCreateSystemInitWaitPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 326, 36, 2, 226, 263); }
CWindowBase* GuiCreateRebootPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 327, 23, 2, 228, 263); }

CWindowBase* GuiCreateSdAllocPopup(GUI_POPUP_ARGS, int32_t yesId, int32_t noId) {
    return Question(GUI_POPUP_PASS, 326, 72, 3, 250, 251, 252, yesId, noId);
}
CWindowBase* GuiCreateSdAllocWaitPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 327, 72, 3, 253, 254, 263); }

CWindowBase* GuiCreateRecDefinitionPopup(GUI_POPUP_ARGS, int32_t ignored, int32_t yesId, int32_t noId) {
    (void)ignored;
    return Question(GUI_POPUP_PASS, 326, 38, 3, 255, 256, 257, yesId, noId);
}
CWindowBase* GuiCreateRecDefinitionWaitPopup(GUI_POPUP_ARGS) {
    return Notice(GUI_POPUP_PASS, 327, 38, 3, 258, 259, 263);
}

CWindowBase* GuiCreateShutdownPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 327, 23, 2, 227, 263); }
CWindowBase* GuiCreateBatteryShutdownPopup(GUI_POPUP_ARGS) {
    return Notice(GUI_POPUP_PASS, 327, 23, 3, 230, 227, 263);
}
// Calls GuiCreatePopup directly because Notice passes 0 for the fourth line, and this message
// needs all four.
CWindowBase* GuiCreateTempShutdownPopup(GUI_POPUP_ARGS) {
    return GuiCreatePopup(GUI_POPUP_PASS, 327, 0, 23, 4, 231, 232, 227, 263);
}

CWindowBase* GuiCreateFrontCameraErrorPopup(GUI_POPUP_ARGS) {
    return DrawOnce(Notice(GUI_POPUP_PASS, 328, 34, 1, 260));
}
CWindowBase* GuiCreateRearCameraErrorPopup(GUI_POPUP_ARGS) {
    return DrawOnce(Notice(GUI_POPUP_PASS, 328, 34, 1, 261));
}
CWindowBase* GuiCreateRearCameraCheckPopup(GUI_POPUP_ARGS) {
    return DrawOnce(Notice(GUI_POPUP_PASS, 327, 23, 1, 262));
}

CWindowBase* GuiCreateRecordEndPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 327, 23, 2, 223, 263); }
CWindowBase* GuiCreateRecordBeginPopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 327, 23, 2, 224, 263); }
CWindowBase* GuiCreatePreparePopup(GUI_POPUP_ARGS) { return Notice(GUI_POPUP_PASS, 327, 23, 2, 229, 263); }

CWindowBase* GuiCreateKSIntegrityWaitPopup(GUI_POPUP_ARGS, int32_t checkType) {
    return Notice(GUI_POPUP_PASS, 327, 23, 2, checkType == KS_CHECK_DELETE ? 279 : 278, 263);
}

// Built by hand because the result line needs a draw callback and the title a width of 400,
// neither of which GuiCreatePopup offers. Only the count that belongs to checkType is used; the
// other is ignored.
CWindowBase* GuiCreateKSIntegrityResultPopup(GUI_POPUP_ARGS, int32_t checkType, int32_t changedCount,
                                             int32_t deletedCount) {
    const bool deleted = checkType == KS_CHECK_DELETE;
    const int32_t n = deleted ? deletedCount : changedCount;
    auto* win = new CWindowBase(0, "Popup Base", x, y, w, h, surface, fonts);
    AddImage(win, -1, 0, 0, w, h, 311, 311, -1);
    AddString(win, -1, 32, 20, 400, 20, Text{deleted ? 215 : 214, 20, 41, 41, 1, 0});
    AddImage(win, -1, 194, 70, 92, 83, 327, 327, -1);
    // Separate strings serve for something found and nothing found. A tamper check with 2 changed
    // files takes 274, with 0 it takes 275; a zero or negative count selects the second string.
    const int32_t line = deleted ? (n > 0 ? 276 : 277) : (n > 0 ? 274 : 275);
    AddString(win, -1, 32, 170, 416, 20, Text{line, 20, 42, 42, 1, 1}, -1, GuiDrawPopupCountCallback);
    // The event differs by check type, so the receiver can tell which result was confirmed.
    const int32_t ok = deleted ? KS_INTEGRITY_DELETE_ENTER : KS_INTEGRITY_CHANGE_ENTER;
    AddButton(win, Button{ok, 14, 224, 450, 77, -1, -1, 316, 317, 14, 224, 450, 77, Text{31, 24, 43, 43, 1, 1}, ok,
                          nullptr});
    // The count is handed over without the window, so it is not tied to this popup. It is set
    // before the window is returned, and so before the caller can draw it.
    GuiSetPopupCount(n);
    return win;
}

CWindowBase* GuiCreatePowerOnWindow(GUI_POPUP_ARGS) {
    auto* win = new CWindowBase(0, "Power on", x, y, w, h, surface, fonts);
    AddImage(win, POWER_ON_ID_BG, x, y, w, h, 38, 38, -1);
    // The start picture carries event -1; its look is left to the callback.
    AddImage(win, POWER_ON_ID_START, 167, 65, 145, 139, 329, 329, -1, GuiDrawStartButtonCallback);
    AddString(win, -1, 0, 228, 480, 24, Text{272, 24, 0, 0, 1, 1});
    AddString(win, -1, 0, 260, 480, 24, Text{273, 24, 0, 0, 1, 1});
    return win;
}

// Only 1 selects the other look. A mode such as 2 is logged and then falls through to the pictures
// and callback of mode 0.
CWindowBase* GuiCreateUpgradeWindow(GUI_POPUP_ARGS, int32_t upgradeMode) {
    if (upgradeMode != 0 && upgradeMode != 1) {
        GuiLog(-1, "GuiCreateUpgradeWindow: no upgrade mode %d, shown as mode 0\n", upgradeMode);
    }
    auto* win = new CWindowBase(0, "Firmware Upgrade", x, y, w, h, surface, fonts);
    const bool mode1 = upgradeMode == 1;
    AddImage(win, -1, 0, 0, w, h, mode1 ? 346 : 311, mode1 ? 346 : 311, -1);
    const int32_t frame = mode1 ? 347 : 331;
    // Picture and callback are chosen by the same flag and must stay paired. The fixed id lets
    // this one component be redrawn without the rest of the window.
    AddImage(win, UPGRADE_ID_LOADING, 206, 100, 68, 68, frame, frame, -1,
             mode1 ? GuiDrawUpgradeModeCallback : GuiDrawLoadingCallback);
    AddString(win, -1, 32, 20, 400, 20, Text{32, 20, 41, 41, 1, 0});
    AddString(win, -1, 32, 206, 416, 20, Text{233, 20, 42, 42, 1, 1});
    AddString(win, -1, 32, 230, 416, 20, Text{263, 20, 42, 42, 1, 1});
    return win;
}

CWindowBase* GuiCreateDummyWindow(GUI_POPUP_ARGS) { return new CWindowBase(0, "dummy ui", x, y, w, h, surface, fonts); }
// Fills in a default area and calls the longer overload, so both give the same kind of empty
// window.
CWindowBase* GuiCreateDummyWindow(SDL_Surface* surface, GuiFontTable fonts) {
    return GuiCreateDummyWindow(surface, fonts, 0, 0, 480, 274);
}

// Each use defines one builder with the common parameters. The result is a real, empty window
// rather than null, so callers can draw and delete it like any other.
#define GUI_EMPTY_POPUP(name) \
    CWindowBase* name(GUI_POPUP_ARGS) { return GuiCreateDummyWindow(GUI_POPUP_PASS); }
GUI_EMPTY_POPUP(GuiCreateUpgradeCompletePopup)
GUI_EMPTY_POPUP(GuiCreateNotification26Popup)
GUI_EMPTY_POPUP(GuiCreateNotification27Popup)
GUI_EMPTY_POPUP(GuiCreateNotification28Popup)
GUI_EMPTY_POPUP(GuiCreateNotification29Popup)
GUI_EMPTY_POPUP(GuiCreateNotification40Popup)
GUI_EMPTY_POPUP(GuiCreateNotification41Popup)
GUI_EMPTY_POPUP(GuiCreate1chRecordCheckPopup)
GUI_EMPTY_POPUP(GuiCreateFirmwareUpgradeCheckPopup)
GUI_EMPTY_POPUP(GuiCreateNotification45Popup)
GUI_EMPTY_POPUP(GuiCreateFormatSuccessCheckPopup)
GUI_EMPTY_POPUP(GuiCreateFormatFailCheckPopup)
GUI_EMPTY_POPUP(GuiCreateNotification48Popup)
GUI_EMPTY_POPUP(GuiCreateNotification50Popup)
GUI_EMPTY_POPUP(GuiCreateNotification51Popup)
