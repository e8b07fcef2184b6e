// The GPS reception test page: a "Cold Start" button in the upper right
// corner asks the controller for a GPS cold start; the first tap elsewhere
// hands the display to the live camera preview, where each further tap steps
// the picture-in-picture layout through the types the rear cameras allow.
#pragma once

#include "CScreenPage.h"

class CGPSSense : public CScreenPage {
public:
    CGPSSense(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CGPSSense() override;

    void Exit() override;
    void Reload() override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // 1 the button page, 0 the preview.
    int32_t Mode() const { return mode_; }
    int32_t PipType() const { return pipType_; }
    // The type after current with r rear cameras.
    static int32_t NextPipType(int32_t current, int32_t rearNum);

private:
    void DrawButton();
    void StepPip();
    bool InButton(int32_t x, int32_t y) const;

    TTF_Font* font_ = nullptr;
    int32_t rearNum_ = 0;
    int32_t pipType_ = 0;
    int32_t mode_ = 1;
    int32_t pressed_ = 0;
    int32_t button_[4] = {360, 0, 120, 60};
};
