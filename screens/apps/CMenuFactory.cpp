/*
 * Runs the factory tests as a state machine over runMode_ and testState_, with -1 in both meaning
 * the plain menu. A press picks a button and the release hands it to Released, which starts the
 * test; the end of a microphone test comes back as a user event, and the run timer carries an
 * aging or automatic run on from there. Two more timers open the page for input and refresh the
 * information panel. Reload has to come before drawing or events, because it fetches the info_
 * that DrawMenu and PipTypeChange read without a check.
 */
#include "CMenuFactory.h"

#include <cstdio>
#include <ctime>

#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiIpcSend.h"
#include "GuiResource.h"
#include "GuiServicePage.h"
#include "GuiUiThread.h"
#include "IpcMessage.h"
#include "appprocess.h"
#include "setting.h"
#include "timer.h"

namespace {

constexpr int kTimerEnable = 51;  // GUI_TIMER_ID_MENU_FACTORY_ENABLE
constexpr int kTimerUpdate = 52;
constexpr int kTimerRun = 53;
constexpr int kLedRequest = 220, kMicTestEnd = 221, kFinishRequest = 222;
constexpr int kPipChange = 312, kLcdOff = 355, kLcdOn = 356;
// The order must match the Button enum, because an index found here is used as a Button: entry 4,
// "CALI", is kCali. Columns are 120 apart and rows 53.
const GuiServiceButton kButtonTable[CMenuFactory::kButtons] = {
    {370, 159, "AGING"}, {10, 212, "AUTO"},    {130, 212, "MIC"},    {250, 212, "LED"},  {370, 212, "CALI"},
    {10, 265, "CAMERA"}, {130, 265, "COLOR"}, {250, 265, "FINISH"}, {370, 265, "EXIT"},
};

struct LcdColour {
    int fill;
    const char* name;
    int text;
};
// Indexed by colourStep_. The aging run enters at step 1 and the colour button at step 2; both go
// on to step 6.
const LcdColour kColours[7] = {{0, "WHITE", 0}, {0, "WHITE", 1}, {1, "BLACK", 0}, {4, "BLUE", 3},
                                {3, "GREEN", 2}, {2, "RED", 0},   {0, "WHITE", 1}};

}  // namespace

CMenuFactory::CMenuFactory(int32_t id, const char* name, SDL_Surface* surface, TTF_Font** fonts)
    : CScreenPage(id, name, "BB_DEBUG_MENU_FACTORY", surface, fonts) {
    CMenuFactory::Init();
}

CMenuFactory::~CMenuFactory() {
    Log(0, "~%s\n", name_ ? name_ : "");
    CMenuFactory::Exit();
    // Closed here and not in Exit, so that a Reload after Exit still has its font.
    if (font_ != nullptr) TTF_CloseFont(font_);
}

void CMenuFactory::Init() {
    Log(0, "Init\n");
    // A repeated Init keeps the font already open instead of leaking it.
    if (font_ == nullptr) font_ = GuiServiceOpenFont(30);
    pressed_ = runMode_ = testState_ = -1;
}

// Leaves testState_ alone; Released calls this first and then records 7 or 8 as the way the page
// ended.
void CMenuFactory::Exit() {
    Log(0, "Exit\n");
    enable_ = 0;
    exit_ = 1;
    KillTimer(kTimerEnable);
    KillTimer(kTimerUpdate);
    KillTimer(kTimerRun);
}

void CMenuFactory::ClearArea() {
    if (surface_ == nullptr) return;
    GuiDirectDrawFillRect(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]), 0, 0);
    GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
}

void CMenuFactory::SetLed(int32_t value) {
    // Kept so that the LED button can toggle: 0 becomes 1, and any other value, such as the aging
    // run's 29, becomes 0.
    led_ = value;
    GuiUiParamCommand(kLedRequest, led_);
}

void CMenuFactory::Reload() {
    Log(0, "Reload\n");
    info_ = GuiGetAppInfo();
    pressed_ = runMode_ = testState_ = -1;
    enable_ = 0;
    SetLed(0);
    // Input stays shut until this timer's first tick sets enable_ to 1.
    StartTimer(kTimerEnable, 2000);
    ClearArea();
    // Draws at once; otherwise the panel would stay empty until the first refresh tick.
    DrawMenu();
    StartTimer(kTimerUpdate, 500);
    exit_ = 0;
}

void CMenuFactory::DrawMenu() {
    const MAINCTL_INFO& a = *info_;
    const size_t n = sizeof lines_[0];
    std::snprintf(lines_[0], n, "S/W ver: %d.%d.%d(%d%d%d)     MODEL: %s", 1, 0, 3, 0, 0, 0, "TALO_FHD");
    const time_t now = Clock_GetSystemTime();
    struct tm t {};
    gmtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The volume is shown one
    // above its stored setting, so 0 reads as 1. The time is UTC, as gmtime_r applies no zone.
    std::snprintf(lines_[1], n, "Time: %04d/%02d/%02d %02d:%02d:%02d OK     Volume: %d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, GetSpeakerVolumeSettingValue() + 1);
    // The temperature is a whole number with a fixed ".0" behind it: 41 prints as 41.0'C.
    std::snprintf(lines_[2], n, "Temp: %d.0'C     Gsens: X:%1.2f Y:%1.2f Z:%1.2f", a.temperature,
                  static_cast<double>(a.gsensorX), static_cast<double>(a.gsensorY), static_cast<double>(a.gsensorZ));
    std::snprintf(lines_[3], n, "%s", GuiServiceGpsText(a.gpsStatus));
    std::snprintf(lines_[4], n, "Clk: %02d, LongClk: %02d", 0, 0);
    std::snprintf(lines_[5], n, "Vol: %2.2fV", static_cast<double>(a.voltageLevel));
    if (surface_ != nullptr) {
        GuiDirectDrawClear(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]), 0);
        // lines_ is a block of 96-byte rows, not an array of pointers, so the row addresses are
        // gathered for the call.
        const char* lines[6];
        for (int i = 0; i < 6; ++i) lines[i] = lines_[i];
        GuiServiceDrawLines(surface_, font_, lines, 6, 30, 50, 50, area_[2]);
        GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
    }
    // Comes after the panel so that its clear cannot wipe the buttons; pressed_ keeps the
    // highlight across refreshes.
    DrawButtons();
}

void CMenuFactory::DrawButtons() { GuiServiceDrawButtons(surface_, font_, kButtonTable, kButtons, pressed_); }

void CMenuFactory::ShowColour(int32_t step) {
    if (step < 0 || step > 6) return;
    const LcdColour& c = kColours[step];
    Log(0, "[LCD_TEST] %d %s\n", step, c.name);
    if (step == 0) {
        Log(0, "%s ------> LCD Off Request(%d).\n", name_, step);
        GuiUiCommand(kLcdOff);
    } else if (step == 1) {
        Log(0, "%s ------> LCD On Request(%d).\n", name_, step);
        GuiUiCommand(kLcdOn);
    }
    if (surface_ == nullptr) return;
    const GuiPacked at = GuiPoint(area_[0], area_[1]), size = GuiSize(area_[2], area_[3]);
    GuiDrawFillRect(surface_, at, size, GuiGetIndexColor(surface_, c.fill));
    SDL_Color text;
    GuiGetIndexRGB(&text, c.text);
    GuiDrawStringAlign(surface_, at, size, font_, c.name, &text, 1, 1);
    GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
}

// With set the given value is taken; without it the type moves one place round the cycle 4, 3, 7,
// 2 and back to 4, and a value outside the cycle enters it at 4. The return value lets the aging
// run see a full round: from 4, the fourth call returns 4 again.
int32_t CMenuFactory::PipTypeChange(bool set, int32_t value) {
    rearNum_ = info_->rearNum;
    if (set) {
        pipType_ = value;
    } else {
        switch (pipType_) {
            case 4: pipType_ = 3; break;
            case 3: pipType_ = 7; break;
            case 7: pipType_ = 2; break;
            default: pipType_ = 4; break;
        }
    }
    SetPIPTypeValue(pipType_);
    SetSettingUpdate();
    // The request carries the value read back for this rear number, not pipType_ itself.
    const int32_t typeNow = GetPIPTypeValue(rearNum_);
    Log(0, "%s ------> PIP Type Change Request(rearNum:%d) : %d/%d\n", name_, rearNum_, pipType_, typeNow);
    GuiUiParamCommand(kPipChange, typeNow);
    return pipType_;
}

// Draws nothing itself: with testState_ at -1 again, the next refresh tick, half a second on,
// brings the panel back.
void CMenuFactory::BackToMenu() {
    KillTimer(kTimerRun);
    SetLed(0);
    pressed_ = runMode_ = testState_ = -1;
    StartTimer(kTimerUpdate, 500);
}

void CMenuFactory::Released(int32_t button) {
    // These three keep their highlight while the test runs. For the others it is cleared at once;
    // button is a copy, so the choice is not lost with pressed_.
    if (button != kAging && button != kAuto && button != kMic) {
        pressed_ = -1;
        DrawButtons();
    }
    // pressed_ is -1 when no press came before the release, and the label lookup below needs a
    // valid index.
    if (button < 0 || button >= kButtons) return Log(-1, "Event ID Error - %d event\n", button);
    Log(0, "Event : FACTORY_BUTTON_%s\n", kButtonTable[button].label);
    switch (button) {
        case kAging:
            // The panel must not be refreshed over a running test; BackToMenu starts this timer
            // again.
            KillTimer(kTimerUpdate);
            ClearArea();
            runMode_ = 0;
            // State 2 lasts until kMicTestEnd arrives; ticks of the run timer are ignored until
            // then.
            testState_ = 2;
            GuiIpcSendController(IPC_MSG_ID_MAINCTL_FACTORY_MIC_TEST_START);
            SetLed(29);
            StartTimer(kTimerRun, 2000);
            break;
        case kAuto:
            KillTimer(kTimerUpdate);
            runMode_ = 1;
            testState_ = 2;
            GuiIpcSendController(IPC_MSG_ID_MAINCTL_FACTORY_MIC_TEST_START);
            break;
        case kMic:
            testState_ = 2;
            GuiIpcSendController(IPC_MSG_ID_MAINCTL_FACTORY_MIC_TEST_START);
            break;
        case kLed: SetLed(led_ == 0 ? 1 : 0); break;
        case kCali: break;
        case kCamera: PipTypeChange(false, 0); break;
        // runMode_ stays -1, so touches and not the run timer step this test: black shows now,
        // four releases show steps 3 to 6, and the fifth returns to the menu.
        case kColor:
            testState_ = 6;
            colourStep_ = 2;
            ShowColour(colourStep_);
            break;
        case kFinish:
            // Stops the timers before the fill, so that no refresh draws the panel over it.
            Exit();
            if (surface_ != nullptr) {
                GuiDrawFillRect(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]),
                                GuiGetIndexColor(surface_, 1));
                GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
            }
            testState_ = 7;
            GuiUiCommand(kFinishRequest);
            break;
        case kExit:
            Exit();
            ClearArea();
            testState_ = 8;
            break;
        default: break;
    }
}

void CMenuFactory::onKeyEvent(int32_t type, int32_t key) {
    if (Refused("onKeyEvent", enable_)) return;
    LogKey(type, key);
}

void CMenuFactory::onMouseEvent(GuiMouseEvent event) {
    if (Refused("onMouseEvent", enable_)) return;
    LogMouse(event);
    const bool menu = testState_ == -1 && runMode_ == -1;
    if (event.type == 211) {
        // A press during a test is ignored, which leaves pressed_ as it was.
        if (!menu) return;
        pressed_ = GuiServiceButtonAt(kButtonTable, kButtons, event.x, event.y);
        DrawButtons();
        return;
    }
    if (event.type != 212) return;
    if (runMode_ == 0) {
        // A touch cancels the aging run.
        KillTimer(kTimerRun);
        // A cancelled camera cycle may have stopped at 3, 7 or 2, so the type is put back to 4.
        if (testState_ == 5) PipTypeChange(true, 4);
        if (testState_ == 6) ClearArea();
        BackToMenu();
    } else if (runMode_ == 1) {
        // The automatic run cannot be cancelled by touch; it ends through its own timer.
        return;
    } else if (testState_ == 6) {
        if (++colourStep_ <= 6) ShowColour(colourStep_);
        else testState_ = -1;
    } else if (menu) {
        Released(pressed_);
    }
}

void CMenuFactory::onTimerEvent(int32_t id) {
    // enable_ is not asked here, because the tick that sets it arrives while it is still 0.
    if (Exited("onTimerEvent")) return;
    if (id == kTimerEnable) {
        Log(4, "TIMER event : GUI_TIMER_ID_MENU_FACTORY_ENABLE\n");
        KillTimer(kTimerEnable);
        enable_ = 1;
    } else if (id == kTimerUpdate) {
        if (testState_ == -1) DrawMenu();
        else Log(-1, "TIMER event : factory contents update type error(%d)\n", testState_);
    } else if (id == kTimerRun) {
        // In state 2 both runs wait for the microphone test's end.
        const bool waiting = (runMode_ == 0 || runMode_ == 1) && testState_ == 2;
        if (waiting) return;
        if (runMode_ == 1 && testState_ == 3) {
            BackToMenu();
        } else if (runMode_ == 0 && testState_ == 5) {
            // Only a return to 4 ends the camera part; until then each tick shows the next type.
            if (PipTypeChange(false, 0) == 4) {
                testState_ = 6;
                colourStep_ = 1;
                ShowColour(colourStep_);
            }
        } else if (runMode_ == 0 && testState_ == 6) {
            // Step 1 is already showing, so five ticks show 2 to 6 and the sixth, at 7, starts the
            // cycle over with the microphone test.
            if (++colourStep_ <= 6) {
                ShowColour(colourStep_);
            } else {
                Log(0, "TIMER event : FACTORY_STATUS_COLOR:%d\n", colourStep_);
                ClearArea();
                testState_ = 2;
                GuiIpcSendController(IPC_MSG_ID_MAINCTL_FACTORY_MIC_TEST_START);
            }
        } else {
            Log(-1, "TIMER event : factory aging_auto type error(%d)\n", runMode_);
        }
    } else {
        LogTimer(id);
    }
}

void CMenuFactory::onUserEvent(GuiUserEvent event) {
    if (Refused("onUserEvent", enable_, event.id)) return;
    if (event.id == kMicTestEnd) {
        Log(2, "USER event : GUI_MSG_ID_UI_FACTORY_MIC_TEST_END\n");
        if (runMode_ == 0) {
            testState_ = 5;
            StartTimer(kTimerRun, 2000);
        } else if (runMode_ == 1) {
            // The LED stays lit for the two seconds of state 3, until BackToMenu switches it off.
            SetLed(1);
            testState_ = 3;
            StartTimer(kTimerRun, 2000);
        } else {
            // The microphone button alone belongs to no run, so its end leads straight back to the
            // menu.
            pressed_ = runMode_ = testState_ = -1;
        }
    } else if (event.id == 424) {
        // Needs no redraw, since DrawMenu reads the GPS status afresh on each refresh.
        Log(2, "USER event : GUI_MSG_ID_UI_GPS_SENSE_UPDATE\n");
    } else {
        LogUser(event.id);
    }
}
