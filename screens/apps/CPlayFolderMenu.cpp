/*
 * Offers the choice between the play lists by folder kind, the settings and a return to recording.
 * A touch release goes through onMouseEvent to the window, and OnMenuEvent turns the component id
 * it returns into one of those moves. A 60 s idle timer, restarted by releases, leads to recording
 * as well. Exit drops the window and the timer, so it runs before the recording popup or the list
 * takes over.
 */
#include "CPlayFolderMenu.h"

#include "GuiApp.h"
#include "GuiPopup.h"
#include "GuiUiThread.h"
#include "GuiWindows.h"
#include "timer.h"

namespace {

constexpr int32_t kTimerExit = 13;
// Indexed by id - 2300. The empty entry stands for 2301, which OnMenuEvent rejects, and keeps the
// later names in step.
const char* const kNames[] = {"PLAY_FOLDERMENU_ID_BACK",  "",
                              "PLAY_FOLDERMENU_ID_ALL",   "PLAY_FOLDERMENU_ID_DRIVE",
                              "PLAY_FOLDERMENU_ID_EVENT", "PLAY_FOLDERMENU_ID_PARK",
                              "PLAY_FOLDERMENU_ID_MANUAL", "PLAY_FOLDERMENU_ID_SNAPSHOT",
                              "PLAY_FOLDERMENU_ID_SETTING"};

}  // namespace

CPlayFolderMenu::CPlayFolderMenu(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                                 TTF_Font** fonts)
    : CScreenKit(id, name, debugVariable, surface, fonts) {}

CPlayFolderMenu::~CPlayFolderMenu() { CPlayFolderMenu::Exit(); }

void CPlayFolderMenu::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    CPlainScreen::Reset(surface, fonts);
    DeleteWindow(window_);
}

void CPlayFolderMenu::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
    DeleteWindow(window_);
    KillTimer(kTimerExit);
}

void CPlayFolderMenu::Reload() {
    DeleteWindow(window_);
    window_ = GuiCreatePlayFolderMenuWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]);
    window_->Draw(1);
    StartTimer(kTimerExit, 60000);
    exit_ = 0;
}

// Exit has to come first: it deletes what window_ holds and stops the idle timer, so the popup
// created next stays up and the timer can't request recording a second time.
void CPlayFolderMenu::RecordStart() {
    Exit();
    window_ = GuiCreateRecordBeginPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]);
    window_->Draw(1);
    Log(0, "%s ------> Record Start Request.\n", name_);
    GuiUiParamCommand(325, 0);
}

void CPlayFolderMenu::OnMenuEvent(int32_t id) {
    if (id <= 0) return;
    if (id < 2300 || id > 2308 || id == 2301) return Log(-1, "Event ID Error - %d event\n", id);
    Log(1, "%s event\n", kNames[id - 2300]);
    if (id == 2300) return RecordStart();
    if (id == 2308) {
        Log(0, "%s ------> Setting Start Request.\n", name_);
        return GuiAppChange(6);
    }
    Exit();
    // List kinds count from 2302, so 2302 selects list 0 and 2307 list 5.
    GuiAppSetPlayList(id - 2302);
    Log(0, "GotoList. Folder Type:%d\n", id);
    GuiAppChange(4);
}

void CPlayFolderMenu::onMouseEvent(GuiMouseEvent event) {
    if (Inactive("onMouseEvent")) return;
    if (!LogMouse(event) || window_ == nullptr) return;
    // A press is passed on to the window and its result dropped; the action waits for the release.
    if (event.type == 211) {
        window_->onMouseEvent(event, 1);
        return;
    }
    StartTimer(kTimerExit, 60000);
    OnMenuEvent(window_->onMouseEvent(event, 1));
}

void CPlayFolderMenu::onTimerEvent(int32_t id) {
    if (Inactive("onTimerEvent")) return;
    if (id != kTimerExit) return Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
    Log(0, "TIMER event : GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT\n");
    RecordStart();
}

void CPlayFolderMenu::onUserEvent(GuiUserEvent event) {
    if (Inactive("onUserEvent")) return;
    if (event.id == 387) return Log(2, "USER event : GUI_MSG_ID_UI_EXIT_PLAY\n");
    if (!LogStandardUser(event.id)) Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}
