// The production-line check page: one line per item the line worker checks
// (firmware, clock, card, touch, G-sensor, GPS, supply, temperature,
// ignition, rear camera), colour bars, three touch targets; every touch
// opens the microphone path for a second, and every fifth refresh asks the
// controller for a speaker test.
#pragma once

#include "CScreenPage.h"
#include "MainctlInfo.h"

class CSimpleFactory : public CScreenPage {
public:
    CSimpleFactory(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CSimpleFactory() override;

    void Exit() override;
    void Reload() override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    static constexpr int kRows = 10;
    // The value text of a row as last drawn.
    const char* RowValue(int row) const { return values_[row]; }

private:
    void Refresh();
    void TouchTest(int32_t x, int32_t y);

    MAINCTL_INFO* info_ = nullptr;
    int32_t touchLeft_ = 0, touchRight_ = 0, touchCentre_ = 0, touchSeen_ = 0;
    int32_t gsensorMoved_ = 0;
    float lastX_ = 0, lastY_ = 0, lastZ_ = 0;
    int32_t speakerCount_ = 0;
    char values_[kRows][96] = {};
};
