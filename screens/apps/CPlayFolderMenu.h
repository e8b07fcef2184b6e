// The play folder menu (screen 3): the chooser in front of the play list by
// folder kind, the way to the settings and back to recording.
#pragma once

#include "ScreenKit.h"

class CPlayFolderMenu : public CScreenKit {
public:
    CPlayFolderMenu(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CPlayFolderMenu() override;

    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void OnMenuEvent(int32_t id);

private:
    void RecordStart();

    CWindowBase* window_ = nullptr;
};
