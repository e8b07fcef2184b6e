// The main menu as a screen of its own: settings, or back to recording, and
// back to recording by itself after a minute without a touch. The class
// leaves Reset to a concrete screen (CMainMenuScreen); the registry creates
// none. Runs on the screens' thread only.
#pragma once

#include <cstdint>

#include "CApplicationBase.h"
#include "CWindowBase.h"
#include "MainctlInfo.h"

class CMainMenu : public CApplicationBase {
public:
    CMainMenu(int32_t id, const char* name, SDL_Surface* surface, TTF_Font** fonts);
    ~CMainMenu() override;

    int32_t GetId() override { return id_; }
    const char* GetName() override { return name_; }
    void Init() override;
    void Exit() override;
    void Update() override {}
    void Reload() override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void RecordStart();
    CWindowBase* Window() const { return window_; }
    int32_t ExitFlag() const { return exit_; }

protected:
    void Build();

    int32_t exit_ = 1;
    int32_t id_ = 0;
    SDL_Surface* surface_ = nullptr;
    TTF_Font** fonts_ = nullptr;
    int32_t area_[4] = {0, 0, 480, 320};
    CWindowBase* window_ = nullptr;
    MAINCTL_INFO* appInfo_ = nullptr;
};

// The main menu with the Reset every screen has: adopt the surface and
// fonts, delete the window.
class CMainMenuScreen : public CMainMenu {
public:
    using CMainMenu::CMainMenu;
    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
};
