/*
 * Turns touches on the menu into log lines, a change of application or a request to record. While
 * exit_ is above zero the event handlers log and drop what they get; Reload sets it to 0 and Exit
 * back to 1. One timer runs beside the touches, and its expiry takes the same way out as the
 * return button, RecordStart. The window is built on demand and owned here, so Exit can delete it
 * and a later Reload builds it again.
 */
#include "CMainMenu.h"

#include "GuiApp.h"
#include "GuiUiThread.h"
#include "GuiWindows.h"
#include "ScreenShared.h"
#include "appprocess.h"
#include "timer.h"

namespace {
constexpr int32_t kTimerExit = 11;  // GUI_TIMER_ID_MAINMENU_EXIT
constexpr int kExitMs = 60000;
constexpr int kReqRecordStart = 251;
constexpr int32_t kSettingScreen = 6;
}  // namespace

CMainMenu::CMainMenu(int32_t id, const char* name, SDL_Surface* surface, TTF_Font** fonts)
    : id_(id), surface_(surface), fonts_(fonts) {
    SetNameAndLevel(name, "BB_DEBUG_MAINMENU");
    exit_ = 1;
    Log(0, "%s, ID:%d, Dbg:%d\n", name_ ? name_ : "", id_, logLevel_);
    CMainMenu::Init();
}

CMainMenu::~CMainMenu() {
    Log(0, "~%s\n", name_ ? name_ : "");
    CMainMenu::Exit();
    // Freed after the log line above has read it, and cleared so that the base destructor finds no
    // dangling pointer.
    bbMemFree(name_);
    name_ = nullptr;
}

void CMainMenu::Build() {
    // Init and Reload both come here; without the check the second call would leak the first
    // window.
    if (window_ == nullptr)
        window_ = GuiCreateMainMenuWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]);
}

void CMainMenu::Init() {
    Log(0, "Init\n");
    Build();
}

void CMainMenu::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
    delete window_;
    window_ = nullptr;
    KillTimer(kTimerExit);
}

void CMainMenu::Reload() {
    appInfo_ = GuiGetAppInfo();
    Build();
    if (window_ != nullptr) {
        window_->Draw(0);
        window_->UpdateArea();
    }
    StartTimer(kTimerExit, kExitMs);
    // Cleared last, so events are taken only once the window is drawn and the timer runs.
    exit_ = 0;
}

void CMainMenu::RecordStart() {
    // When the button led here the minute is still running and would send a second request.
    KillTimer(kTimerExit);
    Log(0, "%s ------> Record Start Request.\n", name_);
    GuiUiCommand(kReqRecordStart);
}

void CMainMenu::onKeyEvent(int32_t type, int32_t key) {
    if (exit_ > 0) return Log(-1, "onKeyEvent. Already exit. Skip\n");
    if (type == 223) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)\n", key);
    else if (type == 224) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d)\n", key);
    else Log(-1, "KEY event : Invalid KEY event - %ld\n", static_cast<long>(type));
}

void CMainMenu::onTimerEvent(int32_t id) {
    if (exit_ > 0) return Log(-1, "onTimerEvent. Already exit. Skip\n");
    if (id != kTimerExit) return Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
    Log(0, "TIMER event : GUI_TIMER_ID_MAINMENU_EXIT\n");
    RecordStart();
}

void CMainMenu::onUserEvent(GuiUserEvent event) {
    if (exit_ > 0) return Log(-1, "onUserEvent. Already exit. Skip\n");
    if (const char* name = ScreenLoggedUserEventName(event.id)) return Log(2, "USER event : %s\n", name);
    Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}

void CMainMenu::onMouseEvent(GuiMouseEvent event) {
    if (exit_ > 0) return Log(-1, "onMouseEvent. Already exit. Skip\n");
    bool released = false;
    const int32_t id = ScreenTouch(this, window_, event, &released);
    // Every release restarts the minute, on a button or not.
    if (released) StartTimer(kTimerExit, kExitMs);
    if (id <= 0) return;
    switch (id) {
        case MAINMENU_ID_PLAY: return Log(1, "MAINMENU_ID_PLAY event\n");
        case MAINMENU_ID_FORMAT: return Log(1, "MAINMENU_ID_FORMAT event\n");
        case MAINMENU_ID_DISPLAY: return Log(1, "MAINMENU_ID_DISPLAY event\n");
        case MAINMENU_ID_SETTING:
            Log(1, "MAINMENU_ID_SETTING event\n");
            // Stopped first, or the minute could run out during the change and ask for recording.
            KillTimer(kTimerExit);
            return GuiAppChange(kSettingScreen);
        case MAINMENU_ID_RETURN:
            Log(1, "MAINMENU_ID_RETURN event\n");
            return RecordStart();
        default: Log(-1, "Event ID Error - %d event\n", id);
    }
}

void CMainMenuScreen::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    surface_ = surface;
    fonts_ = fonts;
    Log(0, "Reset\n");
    // The window was built on the old surface and fonts; the next Reload builds one on the new
    // pair.
    delete window_;
    window_ = nullptr;
}
