/*
 * Shows one notice or dialogue at a time and passes on its answer. Show maps a kind to a window,
 * or to a picture drawn directly, and starts the one timer that kind may need. Input goes through
 * onInputEvent to the window, which hands back a button id, and OnButton turns that id into a
 * command or the next dialogue. A dialogue with a time limit can also be answered by onTimerEvent,
 * so both paths stop the timer before sending. The current window belongs to this class and is
 * deleted before another is made.
 */
#include "CNotification.h"

#include <cstdio>
#include <initializer_list>

#include "GuiPopup.h"
#include "GuiUiThread.h"
#include "timer.h"

namespace {

enum : int32_t {
    kTimerPowerOn = 1,
    kTimerUpgrade = 2,
    kTimer1ch = 30,
    kTimerFirmware = 31,
    kTimerFormatProgress = 34,
    kTimerFormatSuccess = 35,
    kTimerFormatFail = 36,
    kTimerUpdate = 38,
};

void KillTimers(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) KillTimer(id);
}

}  // namespace

CNotification::CNotification(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                             TTF_Font** fonts)
    : CScreenKit(id, name, debugVariable, surface, fonts) {}

// Named with its class because a virtual call from a destructor does not reach a derived override
// anyway.
CNotification::~CNotification() { CNotification::Exit(); }

void CNotification::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    CPlainScreen::Reset(surface, fonts);
    // The window was built for the surface and fonts now replaced.
    DeleteWindow(window_);
}

void CNotification::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
    DeleteWindow(window_);
    // The dialogues' answer timers go too: their default answer is for a
    // dialogue that is no longer shown, and they would reach the next screen.
    KillTimers({kTimerPowerOn, kTimerUpgrade, kTimerUpdate, kTimer1ch, kTimerFirmware, kTimerFormatSuccess,
                kTimerFormatFail});
}

void CNotification::Update() {
    // Kinds that draw directly, such as the text bands, have no window and are already on the
    // screen.
    if (kind_ == 0 || window_ == nullptr) return;
    window_->Draw(0);
    window_->UpdateArea();
}

// Without a kind nothing new is shown; the refresh timers stop and the screen takes events again.
void CNotification::Reload() {
    KillTimers({kTimerPowerOn, kTimerUpgrade, kTimerUpdate});
    exit_ = 0;
}

void CNotification::Reload(int32_t kind, int32_t param) {
    KillTimers({kTimerPowerOn, kTimerUpgrade, kTimerUpdate});
    // An unknown kind leaves the notice on the screen and exit_ as they were.
    if (kind < 1 || kind > 54) return Log(-1, "Notification kind %d is not known. Skip\n", kind);
    Show(kind, param);
    exit_ = 0;
}

void CNotification::Show(int32_t kind, int32_t param) {
    // OnButton calls this without going through Reload, so the timers are stopped here as well.
    // These three repeat and their handlers never end them, so they would otherwise tick on into
    // the next notice.
    KillTimers({kTimerPowerOn, kTimerUpgrade, kTimerUpdate});
    kind_ = kind;
    DeleteWindow(window_);
    SDL_Surface* s = surface_;
    TTF_Font** f = fonts_;
    const int x = area_[0], y = area_[1], w = area_[2], h = area_[3];
    // A negative timer means the kind needs none; the cases only fill in the pair, and the start
    // follows once the window exists.
    int32_t timer = -1, period = 0;
    switch (kind) {
        case 1: window_ = GuiCreatePowerOnWindow(s, f, x, y, w, h); timer = kTimerPowerOn; period = 500; break;
        case 2: window_ = GuiCreateShutdownPopup(s, f, x, y, w, h); break;
        case 3: window_ = GuiCreateRebootPopup(s, f, x, y, w, h); break;
        case 4: window_ = GuiCreateNoSdPopup(s, f, x, y, w, h); break;
        case 5: window_ = GuiCreateSdErrorPopup(s, f, x, y, w, h); break;
        case 6: window_ = GuiCreateSdReinsertPopup(s, f, x, y, w, h); break;
        case 7: window_ = GuiCreateSdNotSupportPopup(s, f, x, y, w, h); break;
        case 8:
            // Only this kind uses param as a card number. It is kept because the yes button sends
            // it later, after the dialogue has been replaced.
            formatCard_ = param;
            // The last two arguments are the button ids that come back to OnButton, 400 for yes
            // and 401 for no.
            window_ = GuiCreateFormatPopup(s, f, x, y, w, h, 400, 401);
            break;
        // The four ids are handled in OnButton; 406 and 408 lead on to the format dialogue for
        // card 0 and card 2.
        case 9: window_ = GuiCreateSdSelectPopup(s, f, x, y, w, h, 406, 407, 408, 409); break;
        case 10: window_ = GuiCreateFormatWaitPopup(s, f, x, y, w, h); break;
        // Nothing is drawn for these kinds; the previous window is just taken away.
        case 11: case 15: case 54: break;
        case 12: window_ = GuiCreateSdReversePopup(s, f, x, y, w, h); break;
        case 13: window_ = GuiCreateRecordBeginPopup(s, f, x, y, w, h); timer = kTimerUpdate; period = 100; break;
        case 14: window_ = GuiCreateRecordEndPopup(s, f, x, y, w, h); break;
        case 16: window_ = GuiCreateBatteryShutdownPopup(s, f, x, y, w, h); break;
        case 17: window_ = GuiCreateTempShutdownPopup(s, f, x, y, w, h); break;
        case 18: GuiCreateFrontCameraErrorPopup(s, f, x, y, w, h); break;
        case 19: GuiCreateRearCameraErrorPopup(s, f, x, y, w, h); break;
        case 20: GuiCreateRearCameraCheckPopup(s, f, x, y, w, h); break;
        case 21: window_ = GuiCreateUpgradeWindow(s, f, x, y, w, h, 0); timer = kTimerUpgrade; period = 1000; break;
        case 23: window_ = GuiCreateUpgradeWindow(s, f, x, y, w, h, 1); timer = kTimerUpgrade; period = 1000; break;
        case 22:
        case 24:
            Log(0, kind == 22 ? "GUI_NOTIFICATION_UPGRADE_COMPLETE\n" : "GUI_NOTIFICATION_UPGRADE_MODE_COMPLETE\n");
            window_ = GuiCreateUpgradeCompletePopup(s, f, x, y, w, h);
            break;
        case 25:
            FillColour(x, y, w, h, 1);
            PushAll();
            break;
        case 26: case 30: window_ = GuiCreateNotification26Popup(s, f, x, y, w, h); break;
        case 27: case 31: window_ = GuiCreateNotification27Popup(s, f, x, y, w, h); break;
        case 28: case 32: window_ = GuiCreateNotification28Popup(s, f, x, y, w, h); break;
        case 29: case 33: window_ = GuiCreateNotification29Popup(s, f, x, y, w, h); break;
        case 34: case 35: case 36: case 37: case 38: case 39: TextBand(kind, param); break;
        case 40: window_ = GuiCreateNotification40Popup(s, f, x, y, w, h); break;
        case 41: window_ = GuiCreateNotification41Popup(s, f, x, y, w, h); break;
        // Ten seconds without an answer count as yes: the timer sends command 415 with 1, just as
        // button 413 does.
        case 42: window_ = GuiCreate1chRecordCheckPopup(s, f, x, y, w, h); timer = kTimer1ch; period = 10000; break;
        case 43:
        case 44:
            window_ = GuiCreateFirmwareUpgradeCheckPopup(s, f, x, y, w, h);
            timer = kTimerFirmware;
            period = 3000;
            break;
        case 45: window_ = GuiCreateNotification45Popup(s, f, x, y, w, h); break;
        case 46:
            window_ = GuiCreateFormatSuccessCheckPopup(s, f, x, y, w, h);
            timer = kTimerFormatSuccess;
            period = 10000;
            break;
        case 47:
            window_ = GuiCreateFormatFailCheckPopup(s, f, x, y, w, h);
            timer = kTimerFormatFail;
            period = 10000;
            break;
        case 48: case 49: window_ = GuiCreateNotification48Popup(s, f, x, y, w, h); break;
        case 50: window_ = GuiCreateNotification50Popup(s, f, x, y, w, h); break;
        case 51: case 52: case 53: window_ = GuiCreateNotification51Popup(s, f, x, y, w, h); break;
        default: break;
    }
    if (timer >= 0) StartTimer(timer, period);
    // Shows the first picture now, without waiting for a timer.
    Update();
}

void CNotification::TextBand(int32_t kind, int32_t param) {
    // Room for the longest text: "Encoder Callback Error. Code:" has 29 characters and an int at
    // most 11, so 41 bytes with the terminator.
    char text[64] = {};
    switch (kind) {
        case 34: std::snprintf(text, sizeof text, "Encoder Start Error. Code:%d", param); break;
        case 35: std::snprintf(text, sizeof text, "Encoder Stop Error"); break;
        case 36: std::snprintf(text, sizeof text, "Encoder Signal Error. Code:%d", param); break;
        case 37: std::snprintf(text, sizeof text, "Encoder Callback Error. Code:%d", param); break;
        case 38: std::snprintf(text, sizeof text, "Encoder Dead"); break;
        default: std::snprintf(text, sizeof text, "Encoder Error Report. Code:%d", param); break;
    }
    const int x = area_[0], y = area_[1], w = area_[2], h = area_[3];
    // The whole area is filled first, so that nothing of the previous notice remains around the
    // band.
    FillPixel(x, y, w, h, 0);
    PushAll();
    // Centres the 50-pixel band: a height of 320 gives 135, so it covers 135 up to 185.
    const int bandY = (h - 50) / 2;
    FillColour(x, bandY, w, 50, 2);
    Text(x, bandY, w, 50, 24, 1, text);
    PushAll();
}

void CNotification::onTimerEvent(int32_t id) {
    if (Inactive("onTimerEvent")) return;
    switch (id) {
        case kTimerPowerOn:
            Log(4, "TIMER event : GUI_TIMER_ID_POWERONUPDATE\n");
            // Component 3003 is looked for only in the power-on window; the check on the kind
            // keeps a late tick away from whatever replaced it.
            if (kind_ == 1 && window_ != nullptr) window_->Update(COMPONENT_TYPE_IMAGE, 3003, 1);
            break;
        case kTimerUpgrade:
            Log(4, "TIMER event : GUI_TIMER_ID_UPGRADEUPDATE\n");
            if ((kind_ == 21 || kind_ == 23) && window_ != nullptr) window_->Update(COMPONENT_TYPE_IMAGE, 3004, 1);
            break;
        case kTimer1ch:
            Log(4, "TIMER event : GUI_TIMER_ID_1CH_RECORD_CHECK_POPUP\n");
            // Stopped before the answer goes out, because a further tick would send it again.
            KillTimer(id);
            GuiUiParamCommand(415, 1);
            break;
        case kTimerFirmware:
            Log(4, "TIMER event : GUI_TIMER_ID_FIRMWAREUPGRADE_CHECK_POPUP\n");
            KillTimer(id);
            GuiUiCommand(416);
            break;
        case kTimerFormatProgress:
            Log(4, "TIMER event : GUI_TIMER_ID_FORMAT_PROGRESS\n");
            if (window_ != nullptr) window_->Update(COMPONENT_TYPE_IMAGE, 456, 1);
            else KillTimer(id);
            break;
        case kTimerFormatSuccess:
            Log(4, "TIMER event : GUI_TIMER_ID_FORMAT_SUCCESS_CHECK_POPUP\n");
            KillTimer(id);
            GuiUiCommand(418);
            break;
        case kTimerFormatFail:
            Log(4, "TIMER event : GUI_TIMER_ID_FORMAT_FAIL_CHECK_POPUP\n");
            KillTimer(id);
            GuiUiCommand(419);
            break;
        case kTimerUpdate:
            // Only pushes the area out again, without a Draw as in Update.
            if (window_ != nullptr) window_->UpdateArea();
            break;
        default: Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
    }
}

void CNotification::onKeyEvent(int32_t type, int32_t key) {
    if (Inactive("onKeyEvent")) return;
    // The first argument tells the shared handler the source, 1 for keys and 0 for touches; the
    // unused event is passed empty.
    onInputEvent(1, type, GuiMouseEvent{}, key);
}

void CNotification::onMouseEvent(GuiMouseEvent event) {
    if (Inactive("onMouseEvent")) return;
    onInputEvent(0, event.type, event, 0);
}

void CNotification::onUserEvent(GuiUserEvent event) {
    if (Inactive("onUserEvent")) return;
    if (!LogStandardUser(event.id)) Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}

void CNotification::onInputEvent(int32_t inputKind, int32_t type, const GuiMouseEvent& e, int32_t key) {
    if (Inactive("onInputEvent")) return;
    int32_t id = 0;
    if (inputKind == 1) {
        if (!LogKey(type, key)) return;
        if (window_ == nullptr) return;
        // The window sees both press and release, but only the result of the release (224 for
        // keys, 212 for touches) is kept, so one tap acts once.
        const int32_t r = window_->onKeyEvent(type, key);
        if (type == 224) id = r;
    } else {
        if (inputKind != 0 || !LogMouse(e)) return;
        if (window_ == nullptr) return;
        const int32_t r = window_->onMouseEvent(e, 1);
        if (type == 212) id = r;
    }
    // Zero or less means that no button was hit.
    if (id > 0) OnButton(id);
}

// Button ids and command numbers are separate sets that share values: button 415 sends command
// 417, while command 415 answers the one-channel question.
void CNotification::OnButton(int32_t id) {
    switch (id) {
        case 400:
            Log(1, "Event : FORMAT_POPUP_ID_YES\n");
            // The wait notice goes up before the request. Show deletes the dialogue that reported
            // the button, which is possible here because its handler has already returned. Kind 10
            // does not touch formatCard_, so the request below still names the chosen card.
            Show(10, 0);
            Log(0, "%s ------> SD%d Format Request.\n", name_, formatCard_);
            GuiUiParamCommand(206, formatCard_);
            break;
        case 401:
            Log(1, "Event : FORMAT_POPUP_ID_NO\n");
            Log(0, "%s ------> Format Cancel Request.\n", name_);
            // Only the command is sent; the dialogue stays until another notice or Exit removes
            // it.
            GuiUiCommand(208);
            break;
        case 406: Show(8, 0); break;
        case 407: break;  // card 1: the dialogue stays
        // Opens the format dialogue with formatCard_ at 2, so a yes there sends command 206 with
        // 2.
        case 408: Show(8, 2); break;
        case 409: GuiUiCommand(208); break;
        case 412:
        case 413:
            Log(1, "Event : %s\n", id == 412 ? "NO_1CH_RECORD_ID" : "YES_1CH_RECORD_ID");
            // Without this the default answer would follow the user's own and could contradict it,
            // as a no sends 0 and the timer 1.
            KillTimer(kTimer1ch);
            GuiUiParamCommand(415, id == 413 ? 1 : 0);
            break;
        case 414:
        case 415:
            Log(1, "Event : %s\n", id == 414 ? "FORMATFREE_FORMAT_ID_NO" : "FORMATFREE_FORMAT_ID_YES");
            // This question has no timer, so there is none to stop.
            GuiUiParamCommand(417, id == 415 ? 1 : 0);
            break;
        case 416:
            Log(1, "Event : FIRMWARE_UPGRADE_ID_OK\n");
            // The button and the three-second timer send the same command; whichever comes first
            // stops the timer.
            KillTimer(kTimerFirmware);
            GuiUiCommand(416);
            break;
        case 417:
            Log(1, "Event : FORMAT_SUCCESS_ID_OK\n");
            KillTimer(kTimerFormatSuccess);
            GuiUiCommand(418);
            break;
        case 418:
            Log(1, "Event : FORMAT_FAIL_ID_OK\n");
            KillTimer(kTimerFormatFail);
            GuiUiCommand(419);
            break;
        default:
            std::printf("%s Event ID Error - %d event\n", name_, id);
            // Printed directly and not through Log, so it is flushed to appear at once.
            std::fflush(stdout);
    }
}
