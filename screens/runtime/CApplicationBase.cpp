/*
 * Gives screens their log and a plain screen that only tracks whether it is entered.
 * SetNameAndLevel takes the level from an environment variable, and every later Log call is
 * filtered by it. Reload clears exit_ and Exit sets it; the event methods test that flag first,
 * then just log what came in. The base owns the log buffer, while CPlainScreen frees the name.
 */
#include "CApplicationBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appprocess.h"

CApplicationBase::CApplicationBase() { logBuffer_ = static_cast<char*>(bbMemAlloc(1024)); }

CApplicationBase::~CApplicationBase() { bbMemFree(logBuffer_); }

void CApplicationBase::SetNameAndLevel(const char* name, const char* debugVariable) {
    const char* env = std::getenv(debugVariable);
    // An unset or non-numeric variable gives 0, which prints levels -1 and 0; the key and mouse
    // lines at level 2 need 2 or more.
    logLevel_ = env ? std::atoi(env) : 0;
    name_ = static_cast<char*>(bbMemAlloc(128));
    if (name_) std::snprintf(name_, 128, "%s", name);
}

void CApplicationBase::Log(int level, const char* format, ...) {
    if (!logBuffer_ || level > logLevel_) return;
    // A line of its own per call: screens log from one thread, but the
    // buffer is the screen's and the text must not run past it.
    char line[1024];
    // The name is cut to 127 characters, so n is at most 130 and at least 894 bytes stay for the
    // text.
    int n = name_ ? std::snprintf(line, sizeof line, "[%s] ", name_) : 0;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n), format, ap);
    va_end(ap);
    std::memcpy(logBuffer_, line, sizeof line);
    std::fputs(logBuffer_, stdout);
    std::fflush(stdout);
}

CPlainScreen::CPlainScreen(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                           TTF_Font** fonts)
    : id_(id), surface_(surface), fonts_(fonts) {
    SetNameAndLevel(name, debugVariable);
    // A new screen counts as left and skips events until a Reload.
    exit_ = 1;
    Log(0, "%s, ID:%d, Dbg:%d\n", name_ ? name_ : "", id_, logLevel_);
    Log(0, "Init\n");
}

CPlainScreen::~CPlainScreen() {
    Log(0, "~%s\n", name_ ? name_ : "");
    CPlainScreen::Exit();
    // Freed only after the last Log that prints it; the log buffer outlives this body because the
    // base destructor runs later.
    bbMemFree(name_);
    name_ = nullptr;
}

void CPlainScreen::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    surface_ = surface;
    fonts_ = fonts;
    Log(0, "Reset\n");
}

void CPlainScreen::Exit() {
    exit_ = 1;
    Log(0, "Exit\n");
}

void CPlainScreen::Reload() {
    Log(0, "Reload\n");
    // Clears what an earlier Reload with a type left behind.
    loadType_ = -1;
    loadParam_ = 0;
    exit_ = 0;
}

void CPlainScreen::Reload(int32_t loadType, int32_t param) {
    Log(0, "Reload(%d, %d)\n", loadType, param);
    loadType_ = loadType;
    loadParam_ = param;
    exit_ = 0;
}

void CPlainScreen::onKeyEvent(int32_t type, int32_t key) {
    if (exit_ > 0) return Log(-1, "onKeyEvent. Already exit. Skip\n");
    if (type == 223) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)\n", key);
    else if (type == 224) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d)\n", key);
    else Log(-1, "KEY event : Invalid KEY event - %ld\n", static_cast<long>(type));
}

void CPlainScreen::onTimerEvent(int32_t id) {
    if (exit_ > 0) return Log(-1, "onTimerEvent. Already exit. Skip\n");
    Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
}

void CPlainScreen::onMouseEvent(GuiMouseEvent event) {
    if (exit_ > 0) return Log(-1, "onMouseEvent. Already exit. Skip\n");
    if (event.type == 211) Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d)\n", event.x, event.y);
    else if (event.type == 212) Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d)\n", event.x, event.y);
    else Log(-1, "MOUSE event : Invalid MOUSE event - %ld\n", static_cast<long>(event.type));
}

void CPlainScreen::onUserEvent(GuiUserEvent event) {
    if (exit_ > 0) return Log(-1, "onUserEvent. Already exit. Skip\n");
    Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}
