/*
 * Shows a page of device readings as text lines with four buttons, and turns the voice prompt and
 * voice recording settings on and off. Reload resets the page state, draws once and starts two
 * timers: one accepts input after a delay, the other repeats Refresh. Refresh rebuilds the text,
 * repaints the page and reads the button labels from the settings. Touches redraw through the same
 * Refresh, with pressed_ telling it which button is held. Exit stops both timers.
 */
#include "CBackDoor.h"

#include <cstdio>
#include <ctime>

#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiCommonEvents.h"
#include "GuiServicePage.h"
#include "GuiUiThread.h"
#include "appprocess.h"
#include "setting.h"
#include "timer.h"

namespace {

constexpr int kTimerEnable = 49;  // GUI_TIMER_ID_BACK_DOOR_ENABLE
constexpr int kTimerUpdate = 50;  // GUI_TIMER_ID_BACK_DOOR_UPDATE
constexpr int kVoiceSetting = 307, kVoiceMent = 308;
enum { kVolt, kVoiceMentButton, kVoiceRecButton, kOk, kButtons };
// Indexed by the button number found in onMouseEvent, so the order must follow the enum above.
const char* const kEventNames[kButtons] = {"BACKDOOR_BUTTON_VOLT", "BACKDOOR_BUTTON_VOICE_MENT",
                                           "BACKDOOR_BUTTON_VOICE_REC", "BACKDOOR_BUTTON_OK"};

}  // namespace

CBackDoor::CBackDoor(int32_t id, const char* name, SDL_Surface* surface, TTF_Font** fonts)
    : CScreenPage(id, name, "BB_DEBUG_BACKDOOR", surface, fonts) {
    CBackDoor::Init();
}

CBackDoor::~CBackDoor() {
    Log(0, "~%s\n", name_ ? name_ : "");
    // The timers stop before the font is closed, because a Refresh started by a timer draws with
    // font_.
    CBackDoor::Exit();
    if (font_ != nullptr) TTF_CloseFont(font_);
}

void CBackDoor::Init() {
    Log(0, "Init\n");
    // A second Init keeps the font already open, so the destructor has just one to close.
    if (font_ == nullptr) font_ = GuiServiceOpenFont(30);
}

void CBackDoor::Exit() {
    Log(0, "Exit\n");
    enable_ = 0;
    exit_ = 1;
    KillTimer(kTimerEnable);
    KillTimer(kTimerUpdate);
}

void CBackDoor::Reload() {
    Log(0, "Reload\n");
    info_ = GuiGetAppInfo();
    if (surface_ != nullptr) {
        GuiDirectDrawFillRect(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]), 0, 0);
        GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
    }
    rearNum_ = info_->rearNum;
    pipType_ = GetPIPTypeValue(rearNum_);
    // The state is reset before Refresh, so that a button held when the page was last left is not
    // drawn as pressed.
    menuState_ = -1;
    pressed_ = -1;
    enable_ = 0;
    exit_ = 0;
    Refresh();
    StartTimer(kTimerEnable, 2000);
    StartTimer(kTimerUpdate, 500);
}

void CBackDoor::Refresh() {
    const MAINCTL_INFO& a = *info_;
    // Size of one line, 96 bytes with the terminator; snprintf cuts longer text to fit.
    const size_t n = sizeof lines_[0];
    std::snprintf(lines_[0], n, "Version: %d.%d.%d(%d%d%d)     MODEL: %s", 1, 0, 3, 0, 0, 0, "TALO_FHD");
    std::snprintf(lines_[1], n, "H/W Ver: 1.0      IOT GPS Status: Not Support");
    const time_t now = Clock_GetSystemTime();
    struct tm t {};
    // gmtime_r applies no time zone, so the clock's value is shown as it comes. tm_year counts
    // from 1900 and tm_mon from 0: 124 and 2 print as 2024/03.
    gmtime_r(&now, &t);
    std::snprintf(lines_[2], n, "Curr Time: %04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::snprintf(lines_[3], n, "Vol: %2.2fV", static_cast<double>(a.voltageLevel));
    std::snprintf(lines_[4], n, "Temp: %d.0'C", a.temperature);
    std::snprintf(lines_[5], n, "Gsens: X:%1.2f Y:%1.2f Z:%1.2f", static_cast<double>(a.gsensorX),
                  static_cast<double>(a.gsensorY), static_cast<double>(a.gsensorZ));
    std::snprintf(lines_[6], n, "%s", GuiServiceGpsText(a.gpsStatus));
    std::snprintf(lines_[7], n, "Co2: Not Support");
    // The text is built even without a surface, so Line() still returns current values.
    if (surface_ == nullptr) return;
    GuiLockSurface(surface_, 1);
    GuiDirectDrawClear(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]), 0);
    const char* lines[8];
    for (int i = 0; i < 8; ++i) lines[i] = lines_[i];
    GuiServiceDrawLines(surface_, font_, lines, 8, 30, 35, 35, area_[2]);
    GuiLockSurface(surface_, 0);
    // The array order must match the enum, since pressed_ is an index into it. The positions are
    // repeated in onMouseEvent and have to change together.
    const GuiServiceButton buttons[kButtons] = {{10, 212, "12.2/24.4"},
                                                {10, 265, GetVoiceMentValue() ? "SND:ON" : "SND:OFF"},
                                                {130, 265, GetVoiceRecordValue() ? "VICREC:ON" : "VICREC:OFF"},
                                                {370, 265, "OK"}};
    GuiServiceDrawButtons(surface_, font_, buttons, kButtons, pressed_);
    GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
}

void CBackDoor::onKeyEvent(int32_t type, int32_t key) {
    if (Refused("onKeyEvent", enable_)) return;
    LogKey(type, key);
}

void CBackDoor::onTimerEvent(int32_t id) {
    // Tests for exit but not enable_: the enable timer must get through while enable_ is still 0,
    // or input would stay refused.
    if (Exited("onTimerEvent")) return;
    if (id == kTimerEnable) {
        Log(0, "TIMER event : GUI_TIMER_ID_BACK_DOOR_ENABLE\n");
        // One tick per entry is enough; Reload starts the timer again.
        KillTimer(kTimerEnable);
        enable_ = 1;
    } else if (id == kTimerUpdate) {
        Log(4, "TIMER event : GUI_TIMER_ID_BACK_DOOR_UPDATE\n");
        Refresh();
    } else {
        LogTimer(id);
    }
}

void CBackDoor::onMouseEvent(GuiMouseEvent event) {
    if (Refused("onMouseEvent", enable_)) return;
    // OK sets menuState_ to 3, so further touches are dropped until Reload puts it back to -1.
    if (menuState_ != -1) return Log(-1, "onMouseEvent. not Menu status\n");
    LogMouse(event);
    const GuiServiceButton places[kButtons] = {{10, 212, ""}, {10, 265, ""}, {130, 265, ""}, {370, 265, ""}};
    const int32_t hit = GuiServiceButtonAt(places, kButtons, event.x, event.y);
    // 211 is a press and 212 a release. A press just highlights; the button under the release
    // point acts.
    if (event.type == 211) {
        pressed_ = hit;
        Refresh();
        return;
    }
    if (event.type != 212) return;
    pressed_ = -1;
    // Drawn before the setting is switched below, so a new ON or OFF label appears with the next
    // update tick, about half a second later at most.
    Refresh();
    // Must come before the name lookup, as a release outside the buttons would index the table
    // with a negative number.
    if (hit < 0) return Log(-1, "Event ID Error - %d event\n", hit);
    Log(0, "Event : %s\n", kEventNames[hit]);
    switch (hit) {
        case kVoiceMentButton: {
            SetSettingUpdate();
            const int value = GetVoiceMentValue() ? 0 : 1;
            SetVoiceMentValue(value);
            Log(0, "%s ------> Voice Ment Change Request. : %d\n", name_, value);
            GuiUiCommand(kVoiceMent);
            break;
        }
        case kVoiceRecButton: {
            SetSettingUpdate();
            const int value = GetVoiceRecordValue() ? 0 : 1;
            SetVoiceRecordValue(value);
            Log(0, "%s ------> Voice Record Change Request. : %d\n", name_, value);
            GuiUiCommand(kVoiceSetting);
            break;
        }
        case kOk: menuState_ = 3; break;
        default: break;
    }
}

void CBackDoor::onUserEvent(GuiUserEvent event) {
    if (Refused("onUserEvent", enable_, event.id)) return;
    if (event.id == 424) Log(2, "USER event : GUI_MSG_ID_UI_GPS_SENSE_UPDATE\n");
    else LogUser(event.id);
}
