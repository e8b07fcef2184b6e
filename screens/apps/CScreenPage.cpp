/*
 * Gives screens without a window their shared state, input guards and event logging. A screen's
 * handler asks Exited or Refused first and returns on true; what it does not act on goes to a Log
 * helper, which only writes a line. The constructor leaves the exit flag set, so input stays
 * refused until a derived screen clears it.
 */
#include "CScreenPage.h"

#include "GuiCommonEvents.h"
#include "appprocess.h"

CScreenPage::CScreenPage(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                         TTF_Font** fonts)
    : id_(id), surface_(surface), fonts_(fonts) {
    SetNameAndLevel(name, debugVariable);
    exit_ = 1;
    Log(0, "%s, ID:%d, Dbg:%d\n", name_ ? name_ : "", id_, logLevel_);
}

CScreenPage::~CScreenPage() { ReleaseName(); }

// Clearing the pointer keeps the base destructor, which runs after a derived one that already
// called this, from passing the freed block to bbMemFree again.
void CScreenPage::ReleaseName() {
    bbMemFree(name_);
    name_ = nullptr;
}

void CScreenPage::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    Log(0, "Reset\n");
    surface_ = surface;
    fonts_ = fonts;
}

bool CScreenPage::Exited(const char* operation) {
    if (exit_ <= 0) return false;
    Log(-1, "%s. Already exit. Skip\n", operation);
    return true;
}

// The exit test wins when enable is 0 as well. The default id of -1 keeps the bracketed number out
// of the log line.
bool CScreenPage::Refused(const char* operation, int32_t enable, int32_t id) {
    const char* why = exit_ > 0 ? "Already exit" : enable == 0 ? "Not Enable" : nullptr;
    if (why == nullptr) return false;
    if (id >= 0) Log(-1, "%s[%d]. %s. Skip\n", operation, id, why);
    else Log(-1, "%s. %s. Skip\n", operation, why);
    return true;
}

void CScreenPage::LogKey(int32_t type, int32_t key) {
    if (type == 223) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)\n", key);
    else if (type == 224) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d)\n", key);
    else Log(-1, "KEY event : Invalid KEY event - %ld\n", static_cast<long>(type));
}

void CScreenPage::LogMouse(const GuiMouseEvent& event, int upLevel) {
    if (event.type == 211) Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d)\n", event.x, event.y);
    else if (event.type == 212) Log(upLevel, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d)\n", event.x, event.y);
    else Log(-1, "MOUSE event : Invalid MOUSE event - %ld\n", static_cast<long>(event.type));
}

void CScreenPage::LogUser(int32_t id) {
    if (const char* n = GuiCommonUserEventName(id)) Log(2, "USER event : %s\n", n);
    else Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(id));
}

void CScreenPage::LogTimer(int32_t id) { Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id)); }
