// The notification screen (screen 0): one full-screen notice or dialogue at
// a time, by kind 1-54; animated notices refresh by timer, and a dialogue's
// answer (button or default after its time) goes to the controller once.
#pragma once

#include "ScreenKit.h"

class CNotification : public CScreenKit {
public:
    CNotification(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CNotification() override;

    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Update() override;
    void Reload() override;
    void Reload(int32_t kind, int32_t param) override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void OnButton(int32_t id);
    int32_t Kind() const { return kind_; }
    int32_t FormatCard() const { return formatCard_; }
    CWindowBase* Window() const { return window_; }

private:
    void Show(int32_t kind, int32_t param);
    void TextBand(int32_t kind, int32_t param);
    void onInputEvent(int32_t inputKind, int32_t type, const GuiMouseEvent& e, int32_t key);

    int32_t formatCard_ = 0;
    int32_t kind_ = 0;
    CWindowBase* window_ = nullptr;
};
