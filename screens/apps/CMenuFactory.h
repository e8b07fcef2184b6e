// The factory test menu: an information panel above nine touch buttons that
// run the aging cycle (microphone test, picture-in-picture cycle, display
// colours, again and again), the automatic test, the microphone test, the
// LED test, the camera cycle and the display colour test, or finish or
// leave. Touches count only two seconds after entry.
#pragma once

#include "CScreenPage.h"
#include "MainctlInfo.h"

class CMenuFactory : public CScreenPage {
public:
    enum Button { kAging, kAuto, kMic, kLed, kCali, kCamera, kColor, kFinish, kExit, kButtons };

    CMenuFactory(int32_t id, const char* name, SDL_Surface* surface, TTF_Font** fonts);
    ~CMenuFactory() override;

    void Init() override;
    void Exit() override;
    void Update() override { Log(0, "Update\n"); }
    void Reload() override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // -1 none, 0 aging, 1 automatic.
    int32_t RunMode() const { return runMode_; }
    // -1 menu, 2 microphone test, 3 automatic end, 5 camera cycle, 6 colour
    // test, 7 finished, 8 left.
    int32_t TestState() const { return testState_; }
    int32_t ColourStep() const { return colourStep_; }
    int32_t Led() const { return led_; }
    int32_t PipType() const { return pipType_; }
    int32_t Pressed() const { return pressed_; }
    const char* Line(int i) const { return lines_[i]; }

private:
    void DrawMenu();
    void DrawButtons();
    void ShowColour(int32_t step);
    void SetLed(int32_t value);
    void BackToMenu();
    int32_t PipTypeChange(bool set, int32_t value);
    void Released(int32_t button);
    void ClearArea();

    TTF_Font* font_ = nullptr;
    MAINCTL_INFO* info_ = nullptr;
    int32_t pressed_ = -1, runMode_ = -1, testState_ = -1;
    int32_t colourStep_ = 0, pipType_ = 4, rearNum_ = 0, led_ = 0;
    int32_t enable_ = 0;
    char lines_[6][96] = {};
};
