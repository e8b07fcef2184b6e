// The service page: software and hardware versions, clock, supply,
// temperature, G-sensor and GPS, refreshed twice a second, with buttons that
// switch the voice prompts and the voice recording on and off. Touches and
// keys count only two seconds after entry.
#pragma once

#include "CScreenPage.h"
#include "MainctlInfo.h"

class CBackDoor : public CScreenPage {
public:
    CBackDoor(int32_t id, const char* name, SDL_Surface* surface, TTF_Font** fonts);
    ~CBackDoor() override;

    void Init() override;
    void Exit() override;
    void Update() override { Log(0, "Update\n"); }
    void Reload() override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    int32_t Enabled() const { return enable_; }
    int32_t MenuState() const { return menuState_; }
    // An information line as last drawn (0-7).
    const char* Line(int i) const { return lines_[i]; }

private:
    void Refresh();

    TTF_Font* font_ = nullptr;
    MAINCTL_INFO* info_ = nullptr;
    int32_t rearNum_ = 0, pipType_ = 0;
    int32_t pressed_ = -1;
    int32_t menuState_ = -1;
    int32_t enable_ = 0;
    char lines_[8][96] = {};
};
