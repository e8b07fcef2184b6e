// The screen interface: every screen of panelview derives from it. The
// registry switches screens by Exit and Reload; the IPC Gui Thread hands all
// input to the active screen through the four event operations. A screen
// whose exit flag is above 0 ignores events.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>

#include "GuiEvent.h"

class CApplicationBase {
public:
    CApplicationBase();
    virtual ~CApplicationBase();
    CApplicationBase(const CApplicationBase&) = delete;
    CApplicationBase& operator=(const CApplicationBase&) = delete;

    virtual int32_t GetId() = 0;
    virtual const char* GetName() = 0;
    virtual void Init() = 0;
    virtual void Reset(SDL_Surface* surface, TTF_Font** fonts) = 0;
    virtual void Exit() = 0;
    virtual void Update() = 0;
    virtual void Reload() = 0;
    virtual void onKeyEvent(int32_t type, int32_t key) = 0;
    virtual void onTimerEvent(int32_t id) = 0;
    virtual void onMouseEvent(GuiMouseEvent event) = 0;
    virtual void onUserEvent(GuiUserEvent event) = 0;
    // The load-type entry of the notification (kind, parameter), live view
    // (menu on) and integrity screens; the others enter by Reload.
    virtual void Reload(int32_t loadType, int32_t param) { Reload(); }

    // Prints "[name] " and the text when level is at most the screen's level.
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

protected:
    // Copies the name (at most 127 characters) and reads the debug variable.
    void SetNameAndLevel(const char* name, const char* debugVariable);

    char* name_ = nullptr;
    int32_t logLevel_ = -1;
    char* logBuffer_ = nullptr;
};

// The least screen: enters and leaves, logs every event through the standard
// shape and handles none. The screens of later work replace it id by id.
class CPlainScreen : public CApplicationBase {
public:
    CPlainScreen(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CPlainScreen() override;

    int32_t GetId() override { return id_; }
    const char* GetName() override { return name_; }
    void Init() override { Log(0, "Init\n"); }
    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Update() override {}
    void Reload() override;
    void Reload(int32_t loadType, int32_t param) override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    int32_t ExitFlag() const { return exit_; }
    int32_t LoadType() const { return loadType_; }
    int32_t LoadParam() const { return loadParam_; }

protected:
    int32_t exit_ = 1;
    int32_t id_ = 0;
    SDL_Surface* surface_ = nullptr;
    TTF_Font** fonts_ = nullptr;
    int32_t area_[4] = {0, 0, 480, 320};
    int32_t loadType_ = -1;
    int32_t loadParam_ = 0;
};
