/*
 * Turns taps and keys into GPS and picture layout requests, sent as GUI commands. Reload reads the
 * rear camera count and current layout and opens the page to events; Exit marks it closed until
 * the next Reload. mode_ decides what a release means: in mode 1 it is a cold start inside the
 * button or a switch to the preview outside it, in mode 0 it steps the layout.
 */
#include "CGPSSense.h"

#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiDirectDraw.h"
#include "GuiResource.h"
#include "GuiServicePage.h"
#include "GuiUiThread.h"
#include "setting.h"

namespace {

constexpr int kGpsSenseUpdate = 424;  // GUI_MSG_ID_UI_GPS_SENSE_UPDATE
constexpr int kColdStart = 425;       // GUI_MSG_ID_UI_GPS_COLD_START
constexpr int kPreviewOn = 269;       // GUI_MSG_ID_UI_RECORD_PREVIEW_ON
constexpr int kPipChange = 312;       // GUI_MSG_ID_UI_PIP_TYPE_CHANGE
const char* const kFontFile = "/mnt/blackbox/res/ardeno_wifi_no_lcd/font/font.ttf";

}  // namespace

CGPSSense::CGPSSense(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                     TTF_Font** fonts)
    : CScreenPage(id, name, debugVariable, surface, fonts) {
    // The page owns this font: the destructor closes it, and a failed open is logged and leaves it
    // null.
    font_ = GuiServiceOpenFont(18);
    if (font_ == nullptr) Log(-1, "font open error - %s\n", kFontFile);
    Log(0, "Init\n");
}

CGPSSense::~CGPSSense() {
    Log(0, "~%s\n", name_ ? name_ : "");
    CGPSSense::Exit();
    if (font_ != nullptr) TTF_CloseFont(font_);
}

void CGPSSense::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
}

void CGPSSense::Reload() {
    rearNum_ = GuiGetAppInfo()->rearNum;
    pipType_ = GetPIPTypeValue(rearNum_);
    mode_ = 1;
    pressed_ = 0;
    exit_ = 0;
}

// Walks a cycle that grows with r: for r = 1 it runs 2, 3, 0 and back to 2, for r = 4 it runs 2,
// 3, 7, 10, 11, 12 and back to 2. With r = 0 it stays at 2. A value without a case, such as 0 or
// 12, leads to 2.
int32_t CGPSSense::NextPipType(int32_t current, int32_t r) {
    switch (current) {
        case 2: return r > 0 ? 3 : 2;
        case 3: return r > 1 ? 7 : 0;
        case 7: return r > 2 ? 10 : 4;
        case 10: return r > 3 ? 11 : 9;
        case 11: return 12;
        default: return 2;
    }
}

void CGPSSense::StepPip() {
    pipType_ = NextPipType(pipType_, rearNum_);
    SetPIPTypeValue(pipType_);
    SetSettingUpdate();
    // Back at type 2 the button takes taps again, and the next tap outside it asks for the preview
    // anew.
    if (pipType_ == 2) mode_ = 1;
    // The request carries the value read back for this camera count, not pipType_ itself.
    const int32_t value = GetPIPTypeValue(rearNum_);
    Log(0, "%s ------> PIP Type Change Request(rearNum:%d) : %d/%d\n", name_, rearNum_, pipType_, value);
    GuiUiParamCommand(kPipChange, value);
}

// The right and bottom edges are outside: {360, 0, 120, 60} covers x 360 to 479 and y 0 to 59.
bool CGPSSense::InButton(int32_t x, int32_t y) const {
    return x >= button_[0] && x < button_[0] + button_[2] && y >= button_[1] && y < button_[1] + button_[3];
}

void CGPSSense::DrawButton() {
    if (surface_ == nullptr) return;
    const GuiPacked at = GuiPoint(button_[0], button_[1]), size = GuiSize(button_[2], button_[3]);
    GuiDrawFillRect(surface_, at, size, GuiGetIndexColor(surface_, pressed_ ? 4 : 5));
    SDL_Color red;
    GuiGetIndexRGB(&red, 2);
    GuiDrawStringAlign(surface_, at, size, font_, "Cold Start", &red, 1, 1);
    GuiUpdateArea(surface_, button_[0], button_[1], button_[2], button_[3], 1);
}

void CGPSSense::onKeyEvent(int32_t type, int32_t key) {
    if (Exited("onKeyEvent")) return;
    LogKey(type, key);
    if (type != 224) return;
    pressed_ = 0;
    DrawButton();
    Log(0, "%s ------> GPS Cold Start Request.\n", name_);
    GuiUiCommand(kColdStart);
}

void CGPSSense::onTimerEvent(int32_t id) {
    if (Exited("onTimerEvent")) return;
    LogTimer(id);
}

void CGPSSense::onMouseEvent(GuiMouseEvent event) {
    if (Exited("onMouseEvent")) return;
    LogMouse(event);
    if (event.type == 211) {
        if (mode_ == 1 && InButton(event.x, event.y)) {
            pressed_ = 1;
            DrawButton();
        }
        return;
    }
    if (event.type != 212) return;
    if (mode_ == 1 && InButton(event.x, event.y)) {
        pressed_ = 0;
        DrawButton();
        Log(0, "%s ------> GPS Cold Start Request.\n", name_);
        GuiUiCommand(kColdStart);
        return;
    }
    Log(0, "GPSSense : GUI_MSG_ID_UI_MOUSE_UP screen:%d, pipType:%d\n", mode_, pipType_);
    if (mode_ == 1) {
        mode_ = 0;
        GuiUiCommand(kPreviewOn);
        // A see-through page lets the camera preview show.
        if (surface_ != nullptr)
            GuiClearScreenRect(surface_, 1, surface_->format->BytesPerPixel, area_[0], area_[1], area_[2], area_[3],
                               1);
    } else {
        StepPip();
    }
}

void CGPSSense::onUserEvent(GuiUserEvent event) {
    if (Exited("onUserEvent")) return;
    // Accepted without action, so that it is not logged as an unused event.
    if (event.id == kGpsSenseUpdate) return;
    Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}
