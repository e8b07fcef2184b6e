/*
 * Runs the live recording screen as a state machine: ui_ holds the step on display, and input,
 * user events and timers choose their action by it. Start copies the recorder's state and the
 * settings into members and draws the first picture, so it has to run before anything that reads
 * info_. A release is offered to the window of the current step, and the component id that comes
 * back goes to that step's event method, which changes a setting, sends a numbered command or
 * opens another step. Leaving for another screen takes two stages: GotoStop asks for the recording
 * to stop and leaves the target in ui_, and RecordStopped changes screen once the stop is
 * reported. Timers hide menus, blink warnings and turn the display off, so a step that opens has
 * to kill those of the step it replaces.
 */
#include "CRecording.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "BoardPath.h"
#include "GuiApp.h"
#include "GuiDirectDraw.h"
#include "GuiPopup.h"
#include "GuiProcess.h"
#include "GuiUiThread.h"
#include "GuiWindows.h"
#include "setting.h"
#include "timer.h"

namespace {

// The KillTimers lists further down write these same ids as plain numbers, for example 3, 9, 11
// and 10, so a value changed here has to be changed there as well.
enum : int32_t {
    kTimerDateTime = 3,
    kTimerEventOff = 4,
    kTimerWarning = 5,
    kTimerParkEvent = 6,
    kTimerSystemNoti = 7,
    kTimerLiveMenuOff = 9,
    kTimerLcdOff = 10,
    kTimerMainMenuExit = 11,
    kTimerSysInfoExit = 26,
    kTimerEventPopup = 47,
};

// ScreenSaver appends a two-digit number and ".png", so picture 7 is looked for as 07.png in this
// directory.
const char* const kWallpaperDir = "/mnt/blackbox/res/ardeno_wifi_no_lcd/wallpaper/";

time_t HostTime() { return time(nullptr); }
// Shared by all instances of the screen. ScreenSaver reads the time through this pointer, so a
// replaced clock also decides when the saver redraws.
time_t (*gClock)() = HostTime;

// The display-off interval of the settings screen's "Off interval" row.
int32_t LcdOffTimeMs(int32_t) {
    // Milliseconds, where 0 means no display-off timer at all: LcdOffTimerRestart kills the timer
    // instead of starting it. Any setting other than 1, 2 or 3 ends there. The argument is
    // ignored, so parking and driving share one interval.
    switch (GetSettingValue(SETTING_ID_LCD_OFF_INTERVAL)) {
        case 1: return 10000;
        case 2: return 30000;
        case 3: return 60000;
        default: return 0;
    }
}
// Zero means no saver, and a negative setting is folded into it so that callers can test for 0
// alone.
int32_t ScreenSaverType() {
    const int v = GetSettingValue(SETTING_ID_SCREEN_SAVER);
    return v > 0 ? v : 0;
}
// This model has no "menu always on" choice: the live menu hides itself.
int32_t MenuAlwaysOn() { return 0; }

void KillTimers(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) KillTimer(id);
}

struct Named {
    int32_t id;
    const char* name;
};
// A linear search that gives null for an unknown id. The callers use that in two ways: the live
// and main menus merely skip the log line, while the format and saver menus reject the id as an
// error.
const char* NameOf(const Named* table, size_t n, int32_t id) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].id == id) return table[i].name;
    return nullptr;
}
// Used for logging alone, so a missing id still works. 108 is left out because its case writes its
// own line with the record mode in it.
const Named kLiveNames[] = {
    {100, "LIVEMENU_ID_NONE"},        {101, "LIVEMENU_ID_MANUAL"},       {102, "LIVEMENU_ID_SNAPSHOT"},
    {103, "LIVEMENU_ID_CHANNEL"},     {104, "LIVEMENU_ID_MENU"},         {105, "LIVEMENU_ID_WARNING"},
    {106, "LIVEMENU_ID_VOICE_OFF"},   {107, "LIVEMENU_ID_VOICE_ON"},     {109, "LIVEMENU_ID_PLAY"},
    {110, "LIVEMENU_ID_SETTING"},     {112, "LIVEMENU_ID_PARKOFF_OFF"},  {113, "LIVEMENU_ID_PARKOFF_ON"},
    {114, "LIVEMENU_ID_PIP"},         {115, "LIVEMENU_ID_SPEAKER"},      {116, "LIVEMENU_ID_SPEAKER2"},
    {117, "LIVEMENU_ID_SPEAKER_OFF"}, {118, "LIVEMENU_ID_SPEAKER_ON"},   {119, "LIVEMENU_ID_WIFI_OFF"},
    {120, "LIVEMENU_ID_WIFI_ON"},     {121, "LIVEMENU_ID_VOLTAGE"},      {122, "LIVEMENU_ID_360_MODE"},
    {123, "LIVEMENU_ID_360_MODE_MENU"}, {129, "LIVEMENU_ID_SD_FORMAT"},  {130, "LIVEMENU_ID_DRIVE"},
    {131, "LIVEMENU_ID_PARK"},        {132, "LIVEMENU_ID_REC_START"},    {133, "LIVEMENU_ID_REC_STOP"},
};
// 203 is absent because MainMenuEvent logs it separately, together with the card number.
const Named kMainNames[] = {
    {200, "MAINMENU_ID_PLAY"},       {201, "MAINMENU_ID_VOICE_OFF"},  {202, "MAINMENU_ID_VOICE_ON"},
    {204, "MAINMENU_ID_DISPLAY"},    {205, "MAINMENU_ID_SETTING"},    {206, "MAINMENU_ID_RETURN"},
    {207, "MAINMENU_ID_WARNING"},    {208, "MAINMENU_ID_OBD"},        {209, "MAINMENU_ID_MANUAL"},
    {210, "MAINMENU_ID_SYSINFO"},    {211, "MAINMENU_ID_TOUCH"},      {212, "MAINMENU_ID_KS_INTEGRITY"},
    {213, "MAINMENU_ID_FRONT_REAR"}, {214, "MAINMENU_ID_FRONT"},      {215, "MAINMENU_ID_REAR"},
    {216, "MAINMENU_ID_ADAS"},       {217, "MAINMENU_ID_REAR2"},      {218, "MAINMENU_ID_SPEAKER"},
};
// This table is also a filter: FormatEvent refuses an id that is not listed, so a new popup button
// needs an entry here besides its case. The lookup there passes the length 6 as a literal.
const Named kPopupNames[] = {
    {400, "FORMAT_POPUP_ID_YES"},  {401, "FORMAT_POPUP_ID_NO"},   {406, "SD_SELECT_POPUP_ID_0"},
    {407, "SD_SELECT_POPUP_ID_1"}, {408, "SD_SELECT_POPUP_ID_2"}, {409, "SD_SELECT_POPUP_ID_CANCEL"},
};
// The ids are values of ui_, for the steps in which the screen waits for a format or a stop and a
// release is merely logged. onInputEvent passes the length 5 as a literal, so it has to grow with
// the table.
const Named kStepNames[] = {
    {7, "LIVE_GUI_STEP_FORMAT_WAIT"},          {8, "LIVE_GUI_STEP_PLAY_RECORD_STOP"},
    {9, "LIVE_GUI_STEP_SETTING_RECORD_STOP"},  {10, "LIVE_GUI_STEP_KS_INTEGRITY_RECORD_STOP"},
    {11, "LIVE_GUI_STEP_TOUCH_RECORD_STOP"},
};

// Writes 19 characters plus the terminator for ordinary values, for example 2024/03/09 07:05:00. A
// smaller buffer gets a cut but terminated text.
void ToTime(const MAINCTL_TIME& t, char* out, size_t n) {
    std::snprintf(out, n, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Fields are copied in tm's own terms, so the month counts from 0 and the year from 1900. The
// initialiser is positional and depends on the field order of GuiTimeValue.
GuiTimeValue TimeValue(const struct tm& t) {
    return GuiTimeValue{t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday,
                        t.tm_isdst, 0, 0};
}

}  // namespace

// Null puts the host clock back, so gClock can be called without a check.
void CRecording::SetClock(time_t (*clock)()) { gClock = clock != nullptr ? clock : HostTime; }

CRecording::CRecording(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                       TTF_Font** fonts)
    : CScreenKit(id, name, debugVariable, surface, fonts) {}

// The call is qualified because virtual dispatch no longer reaches a derived class inside a
// destructor. It kills the timers and frees the windows even if the screen was not left through
// Exit.
CRecording::~CRecording() { CRecording::Exit(); }

void CRecording::DeleteWindows() {
    DeleteWindow(liveMain_);
    DeleteWindow(mainMenu_);
    DeleteWindow(warnSetting_);
    DeleteWindow(popup_);
    DeleteWindow(sysInfo_);
}

// Creates just the windows that do not exist yet, so Start can call it each time. Without a
// surface the pixel size falls back to 4 bytes.
void CRecording::Init() {
    Log(0, "Init\n");
    bpp_ = surface_ != nullptr ? GuiGetBpp(surface_) : 4;
    if (liveMain_ == nullptr) liveMain_ = GuiCreateLiveMainWindow(surface_, fonts_);
    if (mainMenu_ == nullptr) mainMenu_ = GuiCreateMainMenuWindow(surface_, fonts_, 0, 0, 480, 320);
}

// The windows were built with the former surface and fonts, so they are dropped here. Init makes
// the live and main menus again at the next Start, and the others are made when they are opened.
void CRecording::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    CPlainScreen::Reset(surface, fonts);
    DeleteWindows();
}

void CRecording::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
    // The event popup and 54 go too: a timer left running would reach the
    // next screen.
    KillTimers({4, 3, 9, 11, 10, 5, 6, 7, 25, 26, 28, 29, 32, 33, 37, 39, 40, 46, 47, 54});
    DeleteWindows();
}

void CRecording::Update() { Push(0, 0, 480, 320); }

// exit_ goes back to 0 after Start has filled the members and drawn the first picture. The
// overload below differs in passing on the menu choice; its second argument is ignored.
void CRecording::Reload() {
    Start(0);
    exit_ = 0;
}

void CRecording::Reload(int32_t menuOn, int32_t) {
    Start(menuOn);
    exit_ = 0;
}

// Begins a recording session from scratch. Init comes first for the pixel size and windows, then
// info_, which the drawing methods dereference. After the state is loaded, one first picture is
// chosen: display off, main menu, live menu or park-event summary.
void CRecording::Start(int32_t menuOn) {
    Log(0, "Start. menuOn:%d\n", menuOn);
    Init();
    info_ = GuiGetAppInfo();
    // The application's sleep flag is consumed here: it is copied to sleepStart_ and cleared, so
    // it affects this one start. In parking mode it sends the screen straight to display off
    // unless a menu was asked for.
    if (GuiAppSleepStart() > 0) sleepStart_ = 1;
    GuiAppClearSleepStart();
    const MAINCTL_INFO& in = *info_;
    modeChanging_ = 0;
    recordMode_ = in.recordMode != 0 ? 1 : 0;
    ui_ = kLive;
    adasOn_ = GetAdasTypeValue(70) > 0 || GetAdasTypeValue(71) > 0 || GetAdasTypeValue(72) > 0 ? 1 : 0;
    gps_ = in.gpsStatus;
    rearConnected_ = in.rearConnect;
    // Two copies are kept: rearCount_ steers the picture-in-picture choices and rearCountGear_
    // decides whether the reverse-gear view is possible.
    rearCount_ = rearCountGear_ = in.rearNum;
    mic_ = GetVoiceRecordValue();
    lcdOn_ = in.lcdAlwaysOn;
    // The idle icon is 2 in parking and 0 in driving. EventStop goes back to the same pair when an
    // event ends.
    icon_ = recordMode_ ? 2 : 0;
    // Has to follow the assignment of rearCount_, since the stored type is looked up by the number
    // of rear cameras.
    pipType_ = GetPIPTypeValue(rearCount_);
    pipPos_ = GetPIPPosValue();
    speedUnit_ = GetGpsSpeedTypeValue();
    KillTimers({4, 5, 7, 26, 28, 29, 32, 33, 39, 40, 46});
    eventStatus_ = warnCount_ = warnId_ = snapshot_ = playKind_ = adasPending_ = 0;
    // A display set to stay on gets interval 0, which switches off both the display-off timer and
    // the saver that depends on it.
    lcdOffMs_ = lcdOn_ != 0 ? 0 : LcdOffTimeMs(recordMode_);
    configuredSaver_ = ScreenSaverType();
    // The reverse-gear view sets lcdOffMs_ to 0 while it is shown, and this copy is what
    // DisapearRearGearStatus restores.
    lcdOffCopy_ = lcdOffMs_;
    menuAlwaysOn_ = MenuAlwaysOn();
    // With MenuAlwaysOn giving 0, the live menu hides after 10000 ms whatever the display-off
    // interval is.
    liveMenuMs_ = menuAlwaysOn_ > 0 ? lcdOffMs_ : 10000;
    Log(0, "Start - %s(Gps:%d,Ch:%d,Saver:%d,LcdOff:%d,PIP:%d,PIPPos:%d,MIC:%d,lcdOn:%d,rearChanged:%d)\n", Mode(),
        gps_, rearConnected_, configuredSaver_, lcdOffMs_, pipType_, pipPos_, mic_, lcdOn_, in.rearChanged);
    Log(0, "When recording app is staterd, Request lcd on. ------> LCD On Request.\n");
    // The display is asked to come on unless the unit is leaving sleep in parking mode. The flag
    // is cleared right after, so the next start in parking mode does ask.
    if (!(GuiGetExitSleep() && recordMode_)) GuiUiCommand(356);
    GuiSetExitSleep(0);
    if (recordMode_) {
        // Parking re-arms the summary, so the next start in driving mode can report what happened
        // while parked.
        parkNotified_ = 0;
        if (menuOn > 0) MainMenuOn();
        else if (sleepStart_ > 0) LcdOffRequest(1);
        else LiveMenuOn(0, 1);
    } else {
        bool summary = false;
        // The summary is considered once per parking period. The mark is set even if there were no
        // events, so a later Reload in driving mode does not bring it up, and it stays unset while
        // the notification setting is off.
        if (parkNotified_ == 0 && GetParkEventNotiTypeValue() > 0) {
            parkNotified_ = 1;
            summary = in.parkGsensorEventNum > 0;
        }
        // The summary wins over a requested main menu. With menuOn 1 and three G-sensor events the
        // summary appears, and closing it leads to the live menu.
        if (summary) {
            ParkEventInfoStart();
            Log(0, "%s ------> Park Event Notification Request(G:%d, M:%d).\n", name_, in.parkGsensorEventNum,
                in.parkMotionEventNum);
            GuiUiParam2Command(247, in.parkGsensorEventNum, in.parkMotionEventNum);
        } else if (menuOn > 0) {
            MainMenuOn();
        } else {
            LiveMenuOn(0, 1);
        }
    }
    KillTimer(25);
    sleepStart_ = 0;
}

// ---- overlay and display ----

void CRecording::PreviewOn(int32_t update) {
    GuiUiCommand(269);
    GuiClearScreenRect(surface_, 1, bpp_, 0, 0, 480, 320, update);
}

// Draws clear, status bar, overlay text and buttons with update 0 and then pushes once, which
// keeps half-drawn states off the display. menuLevel_ becomes level + 1, because 0 stands for a
// hidden menu. With start 0 the timers are left as they are.
void CRecording::LiveMenuOn(int32_t level, int32_t start) {
    PreviewOn(0);
    UpdateStatusBar(0);
    UpdateOsd(2, 0);
    DeleteWindow(liveMain_);
    liveMain_ = GuiCreateLiveMainWindow(surface_, fonts_);
    liveMain_->Draw(0);
    Update();
    menuLevel_ = level + 1;
    if (start > 0) {
        StartTimer(kTimerDateTime, 500);
        // Parking has a fixed 10000 ms, while driving uses the value worked out in Start.
        const int32_t ms = recordMode_ ? 10000 : liveMenuMs_;
        if (ms > 0) StartTimer(kTimerLiveMenuOff, ms);
        else KillTimer(kTimerLiveMenuOff);
        // These belong to the steps the menu may have replaced. Timer 11 or 26 left running would
        // later open the live menu anew, and timer 10 would switch the display off under it.
        KillTimers({11, 10, 26, 29, 32, 33});
    }
    ui_ = kLiveMenu;
}

// Goes back to the bare preview. The display-off countdown begins here, when the menu disappears,
// not when it was opened.
void CRecording::LiveMenuOff(int32_t restart) {
    PreviewOn(1);
    menuLevel_ = 0;
    if (restart > 0) {
        KillTimers({3, 9, 11});
        LcdOffTimerRestart();
    }
    ui_ = kLive;
    // The clear above covers the status bar too, so the record icon has to be drawn again.
    DrawRecordIcon();
}

void CRecording::DrawRecordIcon() { GuiDrawStatusRecord(surface_, bpp_, icon_, 0, 1); }

// Starts the countdown and settles what happens at its end. A saver is possible in driving mode
// with an interval set: configured type 4 and 30000 ms give the wallpaper saver after 30 seconds,
// while in parking the same settings give saverType_ 0 and a dark display.
void CRecording::LcdOffTimerRestart() {
    if (lcdOffMs_ > 0) StartTimer(kTimerLcdOff, lcdOffMs_);
    else KillTimer(kTimerLcdOff);
    saverType_ = !recordMode_ && lcdOffMs_ > 0 ? configuredSaver_ : 0;
    wallpaper_ = 1;
    Log(0, "mode:%d, saver:%d, index:%d, offtime:%d\n", recordMode_, saverType_, 1, lcdOffMs_);
}

// A second request is dropped by the ui_ check, so the commands are not sent twice. With send 0
// the screen goes through the same change but leaves out command 355; 270 follows in both cases.
void CRecording::LcdOffRequest(int32_t send) {
    if (ui_ == kLcdOff) return Log(0, "%s ~~~~~~> Already LCD Off. Request(%d) is cancel.\n", name_, send);
    GuiClearScreenRect(surface_, 0, bpp_, 0, 0, 480, 320, 1);
    // Without this the menu timers would draw over the dark screen, and the display-off timer
    // would ask again.
    KillTimers({3, 9, 11, 10, 29, 32, 33});
    ui_ = kLcdOff;
    if (send > 0) {
        Log(0, "%s ------> LCD Off Request(%d).\n", name_, send);
        GuiUiCommand(355);
    } else {
        Log(0, "%s ======> LCD Off Request skip(%d).\n", name_, send);
    }
    GuiUiCommand(270);
}

// Kind 1 opens the live menu and sends the command, and kind 0 opens the menu without it. Any
// other kind, such as 16, just sends the command and leaves ui_ at kLcdOff, so the caller has to
// set the next step itself, as SystemNotificationStart does.
void CRecording::LcdOnRequest(int32_t kind) {
    if (ui_ != kLcdOff) return Log(0, "%s ~~~~~~> Already LCD On. Request(%d) is cancel.\n", name_, kind);
    if (kind == 1) {
        LiveMenuOn(0, 1);
        Log(0, "%s ------> LCD On Request(%d).\n", name_, kind);
        GuiUiCommand(356);
    } else if (kind == 0) {
        LiveMenuOn(0, 1);
        Log(0, "%s ======> LCD On Request skip(%d).\n", name_, kind);
    } else {
        Log(0, "%s ------> Only LCD On Request(%d).\n", name_, kind);
        GuiUiCommand(356);
    }
}

// The GPS state is read afresh, while icon, microphone and rear camera come from the members kept
// up to date by events and menus.
void CRecording::UpdateStatusBar(int32_t update) {
    gps_ = info_->gpsStatus;
    GuiDrawStatusBar(surface_, bpp_, icon_, mic_, rearConnected_, gps_, update);
}

void CRecording::UpdateOsd(int32_t step, int32_t update) {
    const MAINCTL_INFO& in = *info_;
    // Zeroed first, so a field not filled below is 0. Sensor values and counters come straight
    // from info_, the rest from this screen's members.
    GuiRecordOsdInfo r{};
    r.bpp = bpp_;
    r.voltage = in.voltageLevel;
    // The fraction is cut off, not rounded: 57.9 is shown as 57.
    r.speed = static_cast<int32_t>(in.gpsSpeed);
    r.temperature = in.temperature;
    r.gpsStatus = gps_;
    r.mic = mic_;
    r.rearCount = rearCount_;
    r.recordMode = recordMode_;
    r.recordIcon = icon_;
    r.eventStatus = eventStatus_;
    r.adasOn = adasOn_;
    r.pipType = pipType_;
    r.step = step;
    r.info143 = in.tempOn;
    r.info144 = in.voltageOn;
    r.lcdOn = lcdOn_;
    r.counterMode = in.bootCountOn;
    r.counterB = in.bootCount;
    r.counterF = in.offCount;
    r.counterE = in.sleepCount;
    r.update = update;
    GuiDrawRecordOsd(surface_, fonts_, r);
}

// ---- input ----

void CRecording::onKeyEvent(int32_t type, int32_t key) {
    if (Inactive("onKeyEvent")) return;
    onInputEvent(true, type, 0, 0, key);
}

void CRecording::onMouseEvent(GuiMouseEvent event) {
    if (Inactive("onMouseEvent")) return;
    onInputEvent(false, event.type, event.x, event.y, 0);
}

// Returns the id of the component hit, with 0 also standing for a step whose window does not
// exist. Callers therefore test for an id above 0 and need no null check of their own.
int32_t CRecording::WindowInput(CWindowBase* w, bool key, int32_t type, int32_t x, int32_t y, int32_t word) {
    if (w == nullptr) return 0;
    if (key) return w->onKeyEvent(type, word);
    GuiMouseEvent e{};
    e.type = type;
    e.x = x;
    e.y = y;
    return w->onMouseEvent(e, 1);
}

// Keys and touches share this path. A press is passed to the window but its result starts no
// action; menus act on the release. The type is checked first, so that just 211, 212, 223 and 224
// get through.
void CRecording::onInputEvent(bool key, int32_t type, int32_t x, int32_t y, int32_t word) {
    if (Inactive("onInputEvent")) return;
    // Set by user event 267 when the record mode is about to change, and cleared by the next user
    // event. Until then input is dropped, as the mode it would act on is going away.
    if (modeChanging_ > 0) return Log(-1, "System mode changing... onMouseEvent. Skip\n");
    bool press;
    if (key) {
        if (type == 223) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d). status:%d\n", word, ui_);
        else if (type == 224) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d). status:%d\n", word, ui_);
        else return Log(-1, "KEY event : Invalid KEY event - %ld\n", static_cast<long>(type));
        press = type == 223;
    } else {
        if (type == 211) Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d). status:%d\n", x, y, ui_);
        else if (type == 212) Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d). status:%d\n", x, y, ui_);
        else return Log(-1, "MOUSE event : Invalid MOUSE event - %ld\n", static_cast<long>(type));
        press = type == 211;
    }
    // The strip from y 295 to 320, edges included. In the live menu a touch there, say at (100,
    // 300), neither presses a button nor hides the menu. Keys have no position and are not
    // affected.
    const bool inBar = !key && x >= 0 && x <= 480 && y >= 295 && y <= 320;
    if (press) {
        switch (ui_) {
            case kLiveMenu:
                if (!inBar) LiveMenuInput(key, true, type, x, y, word);
                break;
            case kMainMenu:
            case kLiveOffMenu: MainMenuInput(key, true, type, x, y, word); break;
            case kSaver: GuiSaverMenuInput(key ? 1 : 0, type, x, y); break;
            case kWarningSetting: WindowInput(warnSetting_, key, type, x, y, word); break;
            case kFormatConfirm: WindowInput(popup_, key, type, x, y, word); break;
            case kSysInfo: {
                const int32_t id = WindowInput(sysInfo_, key, type, x, y, word);
                if (key && id > 0) Log(-1, "Ui step ID Error - %d event\n", ui_);
                break;
            }
            default: break;
        }
        return;
    }
    std::printf(" uimode (%d) \n", ui_);
    std::fflush(stdout);
    switch (ui_) {
        case kLcdOff:
            Log(1, "Event : LIVE_GUI_STEP_LCD_OFF\n");
            // A touch on a dark display just wakes it and shows the live menu; it is not passed on
            // to a button the user could not see.
            LcdOnRequest(1);
            break;
        case kLive:
            // A running snapshot holds back the menu until EventStop clears the flag.
            if (snapshot_ > 0) {
                Log(1, "Event : LIVE_GUI_STEP_LIVE\n");
                Log(-1, "snapshot is not finished. wait...\n");
            } else if (key) {
                LcdOffTimerRestart();
            } else if (PipTouchCheck(x, y) > 0) {
                LcdOffTimerRestart();
            } else {
                Log(1, "Event : LIVE_GUI_STEP_LIVE\n");
                LiveMenuOn(0, 1);
            }
            break;
        case kLiveMenu:
            if (!inBar) LiveMenuInput(key, false, type, x, y, word);
            break;
        case kMainMenu:
        case kLiveOffMenu: MainMenuInput(key, false, type, x, y, word); break;
        case kSaver: {
            Log(1, "Event : LIVE_GUI_STEP_SCREEN_SAVER\n");
            const int32_t id = GuiSaverMenuInput(key ? 1 : 0, type, x, y);
            if (id > 0) {
                SaverMenuEvent(id);
            } else {
                // A touch that hits no saver button ends the saver. LiveMenuOn then replaces ui_
                // and kills the timers that belong to the former steps.
                ScreenSaverOnRequest(0);
                LiveMenuOn(0, 1);
            }
            break;
        }
        case kWarningSetting:
            // A release gives the user another 60 seconds before the live menu returns. The start
            // comes before the event method, because that method may kill the timer again on its
            // way to another step.
            StartTimer(kTimerMainMenuExit, 60000);
            WarningSettingEvent(WindowInput(warnSetting_, key, type, x, y, word));
            break;
        case kFormatConfirm:
            StartTimer(kTimerMainMenuExit, 60000);
            FormatEvent(WindowInput(popup_, key, type, x, y, word));
            break;
        // ui_ is also the target that RecordStopped reads, so a touch must not alter it while the
        // answer is pending.
        case kFormatWait:
        case kPlayStop:
        case kSettingStop:
        case kIntegrityStop:
        case kTouchStop:
            Log(1, "Event : %s\n", NameOf(kStepNames, 5, ui_));
            break;
        case kWarning:
            Log(1, "Event : LIVE_GUI_STEP_WARNING_NOTI\n");
            AdasWarningStop(1);
            break;
        case kParkEvent:
            Log(0, "Event : LIVE_GUI_STEP_PARK_EVENT_NOTI\n");
            ParkEventInfoStop(1);
            break;
        case kSystemError:
            Log(1, "Event : LIVE_GUI_STEP_SYSTEM_ERROR_NOTI\n");
            SystemNotificationStop(1);
            break;
        case kSysInfo: {
            Log(1, "Event : LIVE_GUI_STEP_SYSINFO\n");
            StartTimer(kTimerSysInfoExit, 60000);
            const int32_t id = WindowInput(sysInfo_, key, type, x, y, word);
            if (id == 1403) {
                Log(1, "Event : SETTING_SYS_INFO_ID_BACK\n");
                MainMenuOn();
            } else if (id > 0) {
                Log(-1, "Ui step ID Error - %d event\n", ui_);
            }
            break;
        }
        default: Log(-1, "Ui step ID Error - %d event\n", ui_);
    }
}

void CRecording::LiveMenuInput(bool key, bool press, int32_t type, int32_t x, int32_t y, int32_t word) {
    if (press) {
        if (menuLevel_ > 0) WindowInput(liveMain_, key, type, x, y, word);
        return;
    }
    // With the menu hidden there are no buttons to hit, although the step may still be kLiveMenu.
    if (menuLevel_ <= 0) return;
    // Has to come before the event is handled. A button such as 104 opens the main menu, which
    // kills timer 9; started afterwards, it would run out over the open menu.
    if (liveMenuMs_ > 0) StartTimer(kTimerLiveMenuOff, liveMenuMs_);
    else KillTimer(kTimerLiveMenuOff);
    const int32_t id = WindowInput(liveMain_, key, type, x, y, word);
    if (id > 0) return LiveMenuEvent(id);
    // A touch beside the buttons first counts as a switch of the inset picture, and the menu then
    // stays open. If it is not on an inset, the menu is hidden.
    if (key || PipTouchCheck(x, y) > 0) return;
    LiveMenuOff(1);
    if (menuAlwaysOn_ > 0) LcdOffRequest(1);
}

void CRecording::MainMenuInput(bool key, bool press, int32_t type, int32_t x, int32_t y, int32_t word) {
    if (press) {
        WindowInput(mainMenu_, key, type, x, y, word);
        return;
    }
    // The 60 seconds start over before the button is handled, so that GotoStop or SystemInfoOn can
    // still kill the timer.
    StartTimer(kTimerMainMenuExit, 60000);
    const int32_t id = WindowInput(mainMenu_, key, type, x, y, word);
    if (id > 0) MainMenuEvent(id);
}

// Takes a component id directly and routes it by step as a release would, but without a hit test
// and without extending the menu timers.
void CRecording::OnMenuEvent(int32_t id) {
    switch (ui_) {
        case kLiveMenu: LiveMenuEvent(id); break;
        case kMainMenu:
        case kLiveOffMenu: MainMenuEvent(id); break;
        case kWarningSetting: WarningSettingEvent(id); break;
        case kFormatConfirm: FormatEvent(id); break;
        case kSaver: SaverMenuEvent(id); break;
        default: Log(-1, "Ui step ID Error - %d event\n", ui_);
    }
}

// Most cases make a request and then hide the menu. Those that open another step must not call
// LiveMenuOff afterwards, since it would set ui_ back to kLive.
void CRecording::LiveMenuEvent(int32_t id) {
    if (const char* n = NameOf(kLiveNames, sizeof kLiveNames / sizeof kLiveNames[0], id)) Log(1, "Event : %s\n", n);
    switch (id) {
        case 100: case 121: case 122: case 123: break;
        case 101: EventRequest(3); LiveMenuOff(1); break;
        case 102: EventRequest(4); LiveMenuOff(1); break;
        case 103:
            // The argument -1 asks ChangePipType for the next view in its cycle. The menu stays
            // open, so the user can step on.
            if (rearConnected_ == 1) ChangePipType(-1);
            else Log(-1, "Can't change pip.(%d)\n", rearConnected_);
            break;
        case 104: MainMenuOn(); break;
        case 105: WarningSettingOn(); break;
        case 106: VoiceRecordChange(0); LiveMenuOff(1); break;
        case 107: VoiceRecordChange(1); LiveMenuOff(1); break;
        case 108:
            Log(1, "Event : LIVEMENU_ID_SCREENSAVER. mode:%d\n", recordMode_);
            // Parking has no saver, so the button merely restarts the countdown there. In driving
            // it forces type 1, whatever type is configured.
            if (recordMode_) {
                LcdOffTimerRestart();
            } else {
                saverType_ = 1;
                ScreenSaver(1);
            }
            break;
        case 109: GotoStop(kPlayStop, 0); break;
        case 110: GotoStop(kSettingStop, 0); break;
        case 112: ParkOffChange(1); LiveMenuOff(1); break;
        case 113: ParkOffChange(0); LiveMenuOff(1); break;
        case 114: NextPipPosition(); LiveMenuOff(1); break;
        // Leaves the menu open for repeated steps, unlike 116, which hides it after one.
        case 115: SpeakerVolumeStep(1); break;
        case 116: SpeakerVolumeStep(1); LiveMenuOff(1); break;
        case 117: SpeakerVolumeChange(0); LiveMenuOff(1); break;
        case 118: SpeakerVolumeChange(1); LiveMenuOff(1); break;
        case 119: WifiOnRequest(0); LiveMenuOff(1); break;
        case 120: WifiOnRequest(1); LiveMenuOff(1); break;
        case 124: case 125: case 126: case 127: case 128:
            Log(0, "Event : LIVEMENU_ID_360_MODE\n");
            LiveMenuOff(1);
            break;
        case 129: FormatConfirm(); break;
        case 130: ChangeRecordMode(0); LiveMenuOff(1); break;
        case 131: ChangeRecordMode(1); LiveMenuOff(1); break;
        case 132: LiveMenuOff(1); ui_ = kLiveMenu; break;
        case 133: Log(0, "Event : LIVEMENU_ID_REC_STOP\n"); LiveMenuOff(1); break;
        case 134: GotoStop(kPlayStop, 3); break;
        case 135: Log(1, "Event : LIVEMEMU_ID_LIVEVIEW_SETTING\n"); LiveViewSetting(); break;
        case 136: Log(1, "Event : LIVEMEMU_ID_LIVEOFF_SETTING\n"); LiveOffMenuOn(); break;
        case 137: break;
        default: Log(-1, "Event ID Error - %d event\n", id);
    }
}

void CRecording::BackToLive() { LiveMenuOn(0, 1); }

void CRecording::MainMenuEvent(int32_t id) {
    if (id == 203) Log(1, "Event : MAINMENU_ID_FORMAT. sdNum:%d\n", info_->memoryAssignArg);
    else if (const char* n = NameOf(kMainNames, sizeof kMainNames / sizeof kMainNames[0], id))
        Log(1, "Event : %s\n", n);
    switch (id) {
        case 200: GotoStop(kPlayStop, 0); break;
        case 201: VoiceRecordChange(0); BackToLive(); break;
        case 202: VoiceRecordChange(1); BackToLive(); break;
        case 203:
            // With fewer than two cards there is nothing to choose and the confirmation comes at
            // once. Otherwise the card is picked first, and FormatEvent leads on to the
            // confirmation.
            if (info_->memoryAssignArg < 2) FormatConfirm();
            else SdSelect();
            break;
        case 204: LcdOffRequest(1); break;
        case 205: GotoStop(kSettingStop, 0); break;
        case 206: BackToLive(); break;
        case 207: WarningSettingOn(); break;
        case 208: break;
        case 209:
            EventRequest(3);
            if (menuAlwaysOn_ > 0) BackToLive();
            else LiveMenuOff(1);
            break;
        case 210: SystemInfoOn(); break;
        case 211: GotoStop(kTouchStop, 0); break;
        case 212: GotoStop(kIntegrityStop, 0); break;
        case 213:
            if (rearConnected_ < 1) ChangePipType(2);
            else ChangePipType(rearCount_ > 3 ? 12 : rearCount_ == 3 ? 9 : rearCount_ == 2 ? 4 : 0);
            BackToLive();
            break;
        case 214: ChangePipType(2); BackToLive(); break;
        case 215:
            // Without a rear camera the button has no effect and the main menu stays. Case 217
            // works alike but needs at least two.
            if (rearConnected_ >= 1) {
                ChangePipType(3);
                BackToLive();
            }
            break;
        // Remembered until the stop is reported, when RecordStopped takes the extra settings route
        // because of it. Start clears it.
        case 216: adasPending_ = 1; GotoStop(kSettingStop, 0); break;
        case 217:
            if (rearConnected_ >= 1 && rearCount_ >= 2) {
                ChangePipType(7);
                BackToLive();
            }
            break;
        case 218: SpeakerVolumeStep(1); BackToLive(); break;
        default: Log(-1, "Event ID Error - %d event\n", id);
    }
}

void CRecording::MainMenuOn() {
    // The handler of timer 9 does not look at ui_, so left running it would clear the screen under
    // the open menu.
    KillTimers({3, 9, 10});
    StartTimer(kTimerMainMenuExit, 60000);
    DeleteWindow(mainMenu_);
    mainMenu_ = GuiCreateMainMenuWindow(surface_, fonts_, 0, 0, 480, 320);
    mainMenu_->Draw(1);
    ui_ = kMainMenu;
}

// Shows the same window as the main menu but starts no exit timer, so it stays until it is
// touched. The first release then goes through MainMenuInput, which starts the 60 seconds.
void CRecording::LiveOffMenuOn() {
    KillTimers({3, 9});
    DeleteWindow(mainMenu_);
    mainMenu_ = GuiCreateMainMenuWindow(surface_, fonts_, 0, 0, 480, 320);
    mainMenu_->Draw(1);
    ui_ = kLiveOffMenu;
}

void CRecording::SystemInfoOn() {
    // Timer 11 is in the list because MainMenuInput started it for the very release that led here.
    // This step has its own exit timer, 26.
    KillTimers({3, 9, 10, 11});
    StartTimer(kTimerSysInfoExit, 60000);
    DeleteWindow(sysInfo_);
    sysInfo_ = GuiCreateSystemInfoWindow(surface_, fonts_, 0, 0, 480, 320);
    sysInfo_->Draw(1);
    ui_ = kSysInfo;
}

void CRecording::WarningSettingOn() {
    KillTimers({3, 9, 10});
    StartTimer(kTimerMainMenuExit, 60000);
    DeleteWindow(warnSetting_);
    warnSetting_ = GuiCreateWarningQuickSetting(surface_, fonts_, 0, 0, 480, 320);
    warnSetting_->Draw(1);
    ui_ = kWarningSetting;
}

// An id of 0 is a touch beside the buttons and is ignored. 1231 leaves for the live menu, 1232
// goes one step back to the main menu.
void CRecording::WarningSettingEvent(int32_t id) {
    static const Named kNames[] = {{1225, "SETTING_WARNING_VALUE_ID_OFF"},
                                   {1226, "SETTING_WARNING_VALUE_ID_LDWS"},
                                   {1227, "SETTING_WARNING_VALUE_ID_FCWS"},
                                   {1230, "SETTING_WARNING_VALUE_ID_ALL"}};
    if (const char* n = NameOf(kNames, 4, id)) {
        Log(1, "Event : %s\n", n);
        WarningChange(id);
    } else if (id == 1231) {
        LiveMenuOn(0, 1);
    } else if (id == 1232) {
        MainMenuOn();
    } else if (id > 0) {
        Log(-1, "Event ID Error - %d event\n", id);
    }
}

// 1226 switches on type 70, 1227 type 72, 1228 type 71 and 1230 all three, while 1225 switches all
// three off. adasOn_ is set before LiveMenuOn, because the overlay drawn there shows it.
void CRecording::WarningChange(int32_t id) {
    if (id == 1225) {
        SetAdasTypeValue(70, 0);
        SetAdasTypeValue(72, 0);
        SetAdasTypeValue(71, 0);
        adasOn_ = 0;
    } else if (id >= 1226 && id <= 1230) {
        if (id == 1226 || id == 1230) SetAdasTypeValue(70, 1);
        if (id == 1227 || id == 1230) SetAdasTypeValue(72, 1);
        if (id == 1228 || id == 1230) SetAdasTypeValue(71, 1);
        adasOn_ = 1;
    }
    if (id >= 1225 && id <= 1230) LiveMenuOn(0, 1);
    SetSettingUpdate();
    Log(0, "%s ------> Warning Change Request. : %d\n", name_, id);
    GuiUiCommand(311);
}

// Takes ownership of the window: the previous popup is deleted, and this one is freed by the next
// call or by DeleteWindows. A null window just removes the old popup.
void CRecording::Popup(CWindowBase* w) {
    DeleteWindow(popup_);
    popup_ = w;
    if (popup_ != nullptr) popup_->Draw(1);
}

void CRecording::FormatConfirm() {
    KillTimers({3, 9, 10});
    StartTimer(kTimerMainMenuExit, 60000);
    // 400 and 401 are the ids the two buttons will report, and FormatEvent expects exactly these.
    Popup(GuiCreateFormatPopup(surface_, fonts_, 0, 0, 480, 320, 400, 401));
    ui_ = kFormatConfirm;
    Log(0, "%s ------> SD%d Format Confirm.\n", name_, formatCard_);
}

void CRecording::SdSelect() {
    KillTimers({3, 9, 10});
    StartTimer(kTimerMainMenuExit, 60000);
    Popup(GuiCreateSdSelectPopup(surface_, fonts_, 0, 0, 480, 320, 406, 407, 408, 409));
    // The card choice shares the confirmation's step, since both feed popup_ and FormatEvent. The
    // differing ids keep them apart.
    ui_ = kFormatConfirm;
}

void CRecording::FormatEvent(int32_t id) {
    if (id <= 0) return;
    const char* n = NameOf(kPopupNames, 6, id);
    if (n == nullptr) return Log(-1, "Event ID Error - %d event\n", id);
    Log(1, "Event : %s\n", n);
    switch (id) {
        case 400: FormatRequest(); break;
        case 401:
        case 409: LiveMenuOn(0, 1); break;
        // Picking a card leads to the confirmation, not to the format itself. A touch on 408
        // stores card 2, and a following 400 sends command 206 with 2.
        case 406: formatCard_ = 0; FormatConfirm(); break;
        case 408: formatCard_ = 2; FormatConfirm(); break;
        default: break;  // card 1 has no slot on this unit
    }
}

// With all menu timers killed and input ignored in kFormatWait, nothing on the user's side takes
// the wait popup away while the card is being formatted.
void CRecording::FormatRequest() {
    KillTimers({3, 9, 11, 10});
    Popup(GuiCreateFormatWaitPopup(surface_, fonts_, 0, 0, 480, 320));
    ui_ = kFormatWait;
    Log(0, "%s ------> SD%d Format Request.\n", name_, formatCard_);
    GuiUiParamCommand(206, formatCard_);
}

// Reaches the settings step without GotoStop: no popup and no stop command of its own, just 346.
// If a stop is then reported, RecordStopped opens the settings from this value of ui_.
void CRecording::LiveViewSetting() {
    KillTimers({3, 9, 11, 10});
    ui_ = kSettingStop;
    GuiUiCommand(346);
}

// Handles the saver's own buttons while the saver stays on, apart from 148 and 149, which go
// through GotoStop. The first three redraw the saver menu themselves. An id that is not in the
// table is logged and refused.
void CRecording::SaverMenuEvent(int32_t id) {
    static const Named kNames[] = {
        {143, "SAVERMENU_ID_MANUAL"},      {144, "SAVERMENU_ID_VOICE_OFF"},  {145, "SAVERMENU_ID_VOICE_ON"},
        {146, "SAVERMENU_ID_PARKOFF_OFF"}, {147, "SAVERMENU_ID_PARKOFF_ON"}, {148, "SAVERMENU_ID_PLAY"},
        {149, "SAVERMENU_ID_SETTING"},     {150, "SAVERMENU_ID_REAR_VIEW"},  {151, "SAVERMENU_ID_SPEAKER"},
        {152, "SAVERMENU_ID_WIFI_OFF"},    {153, "SAVERMENU_ID_WIFI_ON"}};
    const char* n = NameOf(kNames, 11, id);
    if (n == nullptr) return Log(-1, "Event ID Error - %d event\n", id);
    Log(1, "Event : %s\n", n);
    switch (id) {
        case 143: EventRequest(3); GuiSaverMenuUpdate(this); break;
        case 144: VoiceRecordChange(0); GuiSaverMenuUpdate(this); break;
        case 145: VoiceRecordChange(1); GuiSaverMenuUpdate(this); break;
        case 146: ParkOffChange(1); break;
        case 147: ParkOffChange(0); break;
        case 148: GotoStop(kPlayStop, 0); break;
        case 149: GotoStop(kSettingStop, 0); break;
        case 151: SpeakerVolumeStep(1); break;
        case 152: WifiOnRequest(0); break;
        case 153: WifiOnRequest(1); break;
        default: break;
    }
}

// ---- settings changed from the menus ----

void CRecording::VoiceRecordChange(int32_t on) {
    // Reduced to 0 or 1 before it is stored. The status bar drawn by a following LiveMenuOn takes
    // its microphone state from this member.
    mic_ = on != 0 ? 1 : 0;
    SetSettingUpdate();
    SetVoiceRecordValue(mic_);
    Log(0, "%s ------> Voice Record Change Request. : %d\n", name_, GetVoiceRecordValue());
    GuiUiCommand(307);
}

void CRecording::ParkOffChange(int32_t value) {
    SetSettingUpdate();
    SaveSettingValue(SETTING_ID_PARK_OFF, value);
    Log(0, "%s ------> ParkOff Change Request. : %d\n", name_, GetParkOffValue());
    GuiUiCommand(317);
}

// One step up the speaker volume setting, round to the lowest after the
// highest.
static void SpeakerStep() {
    const int v = GetSpeakerVolumeSettingValue();
    SetSpeakerVolumeSettingValue(v >= 2 ? 0 : v + 1);
}

void CRecording::SpeakerVolumeChange(int32_t status) {
    SpeakerStep();
    SetSettingUpdate();
    if (status > 0) status = GetSettingDefaultValue(SETTING_ID_SPEAKER_VOLUME);
    Log(0, "%s ------> Speaker Volume Change Request(status:%d)\n", name_, status);
    GuiUiParamCommand(334, status);
}

// Reads the setting back after the step and sends that value, so the command matches what was
// stored: 1 becomes 2 and is sent as 2, and the next step sends 0.
void CRecording::SpeakerVolumeStep(int32_t redraw) {
    SpeakerStep();
    SetSettingUpdate();
    const int32_t volume = GetSpeakerVolumeSettingValue();
    Log(0, "%s ------> Speaker Volume Change Request(volume:%d)\n", name_, volume);
    GuiUiParamCommand(334, volume);
    if (redraw == 0) return;
    if (liveMain_ != nullptr) liveMain_->Draw(1);
    else GuiSaverMenuUpdate(this);
}

void CRecording::WifiOnRequest(int32_t on) {
    if (on > 0) {
        Log(0, "%s ------> Wifi On Request.\n", name_);
        GuiUiCommand(239);
    } else {
        Log(0, "%s ------> Wifi Off Request.\n", name_);
        GuiUiCommand(240);
    }
}

void CRecording::ScreenSaverOnRequest(int32_t on) {
    if (on > 0) {
        Log(0, "%s ------> Screensaver On Request(%d).\n", name_, on);
        GuiUiCommand(360);
    } else {
        Log(0, "%s ------> Screensaver Off Request(%d).\n", name_, on);
        GuiUiCommand(359);
    }
}

// ---- events of recording ----

void CRecording::EventRequest(int32_t type) {
    switch (type) {
        case 1: Log(0, "%s ------> %s GSENSOR Start Request.\n", name_, Mode()); GuiUiCommand(292); break;
        case 2: Log(0, "%s ------> MOTION Start Request.\n", name_); GuiUiCommand(295); break;
        case 3: Log(0, "%s ------> MANUAL Start Request.\n", name_); GuiUiCommand(298); break;
        case 4: Log(0, "%s ------> SNAPSHOT Start Request.\n", name_); GuiUiCommand(301); break;
        default: break;
    }
}

// eventStatus_ holds the event in progress, while a snapshot has its own flag, so one taken during
// an event does not erase it.
void CRecording::EventStart(int32_t type) {
    switch (type) {
        case 1:
            Log(0, "%s(ui:%d, menu:%d) ------> %s GSENSOR Started.\n", name_, ui_, menuLevel_, Mode());
            eventStatus_ = 1;
            icon_ = recordMode_ ? 3 : 1;
            break;
        case 2:
            Log(0, "%s(ui:%d, menu:%d) ------> MOTION Started.\n", name_, ui_, menuLevel_);
            eventStatus_ = 2;
            icon_ = 4;
            break;
        case 3:
            Log(0, "%s(ui:%d, menu:%d) ------> MANUAL Started.\n", name_, ui_, menuLevel_);
            eventStatus_ = 3;
            icon_ = 5;
            break;
        case 4:
            Log(0, "%s(ui:%d, menu:%d) ------> SNAPSHOT Started.\n", name_, ui_, menuLevel_);
            snapshot_ = 1;
            icon_ = 6;
            break;
        default: return Log(-1, "EventStart type error:%d\n", type);
    }
    // On other steps the icon is merely remembered, and it appears when LiveMenuOn or LiveMenuOff
    // draws the live view again.
    if (ui_ == kLive || ui_ == kLiveMenu) DrawRecordIcon();
}

void CRecording::EventStop(int32_t type) {
    const int32_t base = recordMode_ ? 2 : 0;
    switch (type) {
        case 1:
            Log(0, "%s(ui:%d, menu:%d) ------> %s GSENSOR Stopped.\n", name_, ui_, menuLevel_, Mode());
            eventStatus_ = 0;
            icon_ = base;
            break;
        case 2:
        case 3:
            Log(0, type == 2 ? "%s(ui:%d, menu:%d) ------> MOTION Stopped.\n"
                             : "%s(ui:%d, menu:%d) ------> MANUAL Stopped.\n",
                name_, ui_, menuLevel_);
            eventStatus_ = 0;
            icon_ = base;
            break;
        case 4:
            Log(0, "%s(ui:%d, menu:%d) ------> SNAPSHOT Stopped.\n", name_, ui_, menuLevel_);
            snapshot_ = 0;
            // A snapshot may end in the middle of an event, so the icon is worked out from
            // eventStatus_. During a manual event it goes from 5 to 6 and back to 5; with no event
            // it falls back to the idle icon.
            icon_ = eventStatus_ == 1 ? (recordMode_ ? 3 : 1) : eventStatus_ == 2 ? 4 : eventStatus_ == 3 ? 5 : base;
            break;
        default: return;
    }
    if (ui_ == kLive || ui_ == kLiveMenu) DrawRecordIcon();
}

// Merely sends the request. recordMode_ keeps its value until Start reads the new mode, so a
// repeated request for the current mode is refused here.
void CRecording::ChangeRecordMode(int32_t mode) {
    if (mode == recordMode_) return Log(-1, "ChangeRecordMode Error:%d\n", mode);
    if (mode == 1) {
        Log(0, "%s ------> goto Park\n", name_);
        GuiUiCommand(261);
    } else {
        Log(0, "%s ------> goto Drive\n", name_);
        GuiUiCommand(255);
    }
}

// ---- leaving for playback, settings, integrity check or calibration ----

void CRecording::GotoStop(int32_t step, int32_t playKind) {
    // A menu timer running out now would call LiveMenuOn and overwrite ui_. The stop report would
    // then match no target and the screen would not change.
    KillTimers({3, 9, 11, 10});
    Popup(GuiCreateRecordEndPopup(surface_, fonts_, 0, 0, 480, 320));
    if (step == kPlayStop) playKind_ = playKind;
    ui_ = step;
    Log(0, "%s ------> %s Stop Request.(stopType:%d)\n", name_, Mode(), step);
    // Parking is stopped by 263 and answered by event 262, driving by 257 and answered by 256.
    GuiUiCommand(recordMode_ ? 263 : 257);
}

// Second stage of leaving, driven by the target in ui_. A stop that this screen did not ask for
// finds another step there and changes nothing.
void CRecording::RecordStopped(int32_t park) {
    Log(0, "%s ------> %s Stopped. (status:%d)\n", name_, park ? "PARK" : "DRIVE", ui_);
    switch (ui_) {
        case kPlayStop: {
            Popup(GuiCreatePreparePopup(surface_, fonts_, 0, 0, 480, 320));
            // Turns the play kind into a play list type: kind 0 gives type 0 and kind 3, from live
            // button 134, gives type 1. Kinds outside 0 to 4 give 0. The list is set before the
            // change, so the playback screen finds it.
            static const int32_t kType[5] = {0, 2, 3, 1, 7};
            GuiAppSetPlayList(playKind_ >= 0 && playKind_ < 5 ? kType[playKind_] : 0);
            GuiAppChange(4);
            break;
        }
        case kSettingStop:
            // The settings route from the warning button would only log and
            // leave the screen waiting: it opens the settings as the other does.
            if (adasPending_) GuiAppGotoSettingFromLive();
            GuiAppChange(6);
            break;
        case kIntegrityStop: GuiAppGotoKSIntegrityFromLive(3); break;
        case kTouchStop: GuiAppGotoCalibration(); break;
        default: break;
    }
}

// ---- reverse gear ----

void CRecording::DisplayRearGearStatus() {
    if (rearCountGear_ == 0) return Log(-1, "DisplayRearGearStatus. there is no rear camera.\n");
    // Sends view 3 without touching pipType_, so the user's own choice can be sent again when the
    // gear is released.
    GuiUiParamCommand(312, 3);
    // Kind 16 wakes the display without the menu. ui_ still says off at this point, and
    // LiveMenuOff at the end puts it right.
    if (ui_ == kLcdOff) LcdOnRequest(16);
    // The value 0 stops each notice without drawing anything, which leaves the picture to the
    // LiveMenuOff below.
    SystemNotificationStop(0);
    AdasWarningStop(0);
    ParkEventInfoStop(0);
    KillTimers({4, 9, 11, 10, 5, 6, 7, 26, 28, 29, 32, 33});
    // Has to precede LiveMenuOff, which would otherwise start the display-off countdown and darken
    // the screen while reversing.
    lcdOffMs_ = 0;
    LiveMenuOff(1);
}

void CRecording::DisapearRearGearStatus(int32_t restart) {
    if (rearCountGear_ == 0) return Log(-1, "DisapearRearGearStatus. there is no rear camera.\n");
    if (ui_ == kLcdOff) LcdOnRequest(16);
    // Brings the interval back before either branch below starts the countdown with it.
    lcdOffMs_ = lcdOffCopy_;
    if (restart > 0) LiveMenuOff(1);
    else LcdOffTimerRestart();
    GuiUiParamCommand(312, pipType_);
}

// ---- camera errors and the park-event summary ----

void CRecording::SystemNotificationStart(int32_t type) {
    Log(0, "System Notification Start. type:%d, uiStatus:%d\n", type, ui_);
    if (ui_ == kLcdOff) LcdOnRequest(16);
    if (ui_ == kLiveMenu) LiveMenuOff(1);
    AdasWarningStop(0);
    ParkEventInfoStop(0);
    ParkEventInfoStop(0);
    // These are user event ids. The numbers 407 to 409 in FormatEvent are popup buttons and have
    // nothing to do with them.
    switch (type) {
        case 407: GuiCreateFrontCameraErrorPopup(surface_, fonts_, 0, 0, 480, 320); break;
        case 408: GuiCreateRearCameraErrorPopup(surface_, fonts_, 0, 0, 480, 320); break;
        case 409: GuiCreateRearCameraCheckPopup(surface_, fonts_, 0, 0, 480, 320); break;
        default: return Log(-1, "System Notification Error. Unknown type\n");
    }
    StartTimer(kTimerSystemNoti, 60000);
    ui_ = kSystemError;
}

// Type 0 just kills the timer, 1 opens the live menu and 2 returns to the bare preview. The other
// two stop methods use the same codes. Nothing checks that a notice was on display, so types 1 and
// 2 redraw in any case.
void CRecording::SystemNotificationStop(int32_t type) {
    Log(0, "System Notification Stop. type:%d\n", type);
    KillTimer(kTimerSystemNoti);
    if (type == 1 || (type == 2 && menuAlwaysOn_ > 0)) LiveMenuOn(0, 1);
    else if (type == 2) LiveMenuOff(1);
}

void CRecording::ParkEventInfoStart() {
    const MAINCTL_INFO& in = *info_;
    // Without G-sensor events nothing is drawn and ui_ stays as it was, even if there were motion
    // events.
    if (in.parkGsensorEventNum <= 0) return;
    // Copies the recorder's time field by field, with the rest of the target zeroed. The numbers
    // go to GuiSetParkEventInfo, while the drawing below takes the times as text.
    auto park = [](const MAINCTL_TIME& t) {
        return GuiParkTime{t.year, t.month, t.day, t.hour, t.minute, t.second, {}};
    };
    GuiSetParkEventInfo(in.parkGsensorEventNum, in.parkMotionEventNum, park(in.parkStartTime), park(in.parkEndTime));
    char start[40], end[40];
    ToTime(in.parkStartTime, start, sizeof start);
    ToTime(in.parkEndTime, end, sizeof end);
    SystemNotificationStop(0);
    AdasWarningStop(0);
    PreviewOn(1);
    StartTimer(kTimerParkEvent, 10000);
    GuiDrawParkEventInfo(surface_, fonts_, in.parkGsensorEventNum, in.parkMotionEventNum, start, end);
    ui_ = kParkEvent;
}

// Both a touch and the 10-second timer pass 1, so the summary is followed by the live menu.
void CRecording::ParkEventInfoStop(int32_t type) {
    KillTimer(kTimerParkEvent);
    if (type == 1 || (type == 2 && menuAlwaysOn_ > 0)) LiveMenuOn(0, 1);
    else if (type == 2) LiveMenuOff(1);
}

// ---- driver-assistance warnings ----

void CRecording::AdasWarningStart(int32_t id) {
    int32_t setting = -1;
    switch (id) {
        case 271: case 272: setting = 70; break;
        case 274: setting = 72; break;
        case 276: setting = 71; break;
        case 278: setting = 90; break;
        case 289: setting = 93; break;
        default: return;
    }
    // 70 to 72 are driver-assistance types and 90 upwards are general setting ids, so they are
    // read through different functions. Event 274 asks for type 72, event 278 for setting 90.
    const int32_t allowed = setting >= 90 ? GetSettingValue(setting) : GetAdasTypeValue(setting);
    if (allowed <= 0) return;
    if (ui_ == kLiveMenu && menuAlwaysOn_ > 0) LiveMenuOff(1);
    else if (ui_ != kLive && ui_ != kWarning)
        return Log(-1, "ADAS Warning display is skip. display mode is live.(%d)\n", ui_);
    else if (menuAlwaysOn_ > 0) LiveMenuOff(1);
    SystemNotificationStop(0);
    ParkEventInfoStop(0);
    StartTimer(kTimerWarning, 500);
    warnId_ = id;
    warnCount_ = 0;
    // Set before the first blink, as the timer handler goes on blinking just while this step is
    // shown. The direct call puts the caution up at once instead of half a second later.
    ui_ = kWarning;
    AdasWarningBlink();
}

void CRecording::AdasWarningBlink() {
    warnCount_ += 1;
    PreviewOn(0);
    // A limit in case no end event comes. The nineteenth call gives 9500 and goes on, the
    // twentieth gives 10000 and stops.
    if (warnCount_ * 500 > 9999) {
        Log(-1, "ADAS Warning is too long.(What?) GUI stop.\n");
        AdasWarningStop(0);
        // AdasWarningStop(0) leaves ui_ alone, so the step is put back by hand. Otherwise the
        // screen would stay in the warning step.
        ui_ = kLive;
    } else if (warnCount_ % 2 == 1) {
        switch (warnId_) {
            case 271: case 272: case 274: case 276: case 278: case 286: case 287: case 289:
                GuiDrawAdasCaution(surface_, fonts_, warnId_);
                break;
            default: Log(-1, "ADAS type error:%d\n", warnId_);
        }
    }
    Update();
}

void CRecording::AdasWarningStop(int32_t type) {
    Log(0, "ADAS Warning stop. Mode:%d, Step:%d, uiStatus:%d, type:%d\n", warnId_, warnCount_, ui_, type);
    KillTimer(kTimerWarning);
    if (warnId_ == 0) Log(0, "ADAS Warning is already stopped.type:%d\n", type);
    warnCount_ = warnId_ = 0;
    if (type == 1) {
        LiveMenuOn(0, 1);
    } else if (type == 2 && ui_ != kLcdOff && ui_ != kSaver) {
        if (menuAlwaysOn_ > 0) LiveMenuOn(0, 0);
        else LiveMenuOff(1);
    }
}

// ---- picture in picture ----

int32_t CRecording::ChangePipType(int32_t set) {
    if (set >= 0) {
        pipType_ = set;
    } else {
        switch (pipType_) {
            case 0: pipType_ = 1; break;
            case 1: case 4: case 6: case 8: case 9: case 13: pipType_ = 2; break;
            case 2: pipType_ = 3; break;
            case 3: pipType_ = rearCount_ > 1 ? 7 : 0; break;
            case 5: pipType_ = 6; break;
            case 7: pipType_ = rearCount_ > 2 ? 10 : 4; break;
            case 10: pipType_ = rearCount_ > 3 ? 11 : 9; break;
            case 11: pipType_ = 12; break;
            case 12: pipType_ = 13; break;
            default: break;
        }
    }
    SetPIPTypeValue(pipType_);
    SetSettingUpdate();
    Log(0, "%s ------> PIP Type Change Request(setType:%d, rearNum:%d) : %d/%d\n", name_, set, rearCount_, pipType_,
        GetPIPTypeValue(rearCount_));
    // The value sent is read back for the current camera count, as in Start, while the return
    // value is this screen's own pipType_.
    GuiUiParamCommand(312, GetPIPTypeValue(rearCount_));
    return pipType_;
}

void CRecording::ChangePipPosition(int32_t position) {
    pipPos_ = position;
    SetPIPPosValue(position);
    SetSettingUpdate();
    Log(0, "%s ------> PIP Position Change Request(position:%d) : %d\n", name_, position, GetPIPPosValue());
    GuiUiCommand(314);
}

void CRecording::NextPipPosition() {
    // The positions run 0, 1, 3, 2 and back to 0. A value outside 0 to 3 goes to 1.
    ChangePipPosition(pipPos_ == 1 ? 3 : pipPos_ == 2 ? 0 : pipPos_ == 3 ? 2 : 1);
}

// Returns 1 if the touch hit an inset and the view was changed, so the caller knows the touch is
// used up. Types not listed in the switch take no touches of this kind.
int32_t CRecording::PipTouchCheck(int32_t x, int32_t y) {
    if (rearConnected_ != 1) return 0;
    switch (pipType_) {
        case 0: case 1: case 4: case 5: case 6: case 12: case 13: break;
        default: return 0;
    }
    CAMWRITER_PIP_RECT rect[4] = {};
    if (GetPipPositionValue(rearCount_, &rect[0], &rect[1], recordMode_) == 0) return 0;
    for (int i = 0; i < 2; ++i) {
        const CAMWRITER_PIP_RECT& r = rect[i];
        // A zeroed rectangle would otherwise count as hit by a touch at (0, 0), because the
        // comparison below includes the edges.
        if (r.width <= 0 || r.height <= 0) continue;
        // With startx 300 and width 160, x from 300 to 460 is a hit.
        if (x < r.startx || x > r.startx + r.width || y < r.starty || y > r.starty + r.height) continue;
        int32_t next = pipType_;
        switch (pipType_) {
            case 0: next = 1; break;
            case 1: next = 0; break;
            // Type 4 has two insets, and the one touched decides the next view: the first leads to
            // 3, the second to 7.
            case 4: next = i == 0 ? 3 : 7; break;
            case 5: next = 7; break;
            case 6: next = 4; break;
            case 12: next = 13; break;
            case 13: next = 12; break;
            default: break;
        }
        ChangePipType(next);
        return 1;
    }
    return 0;
}

// ---- screen saver ----

void CRecording::ScreenSaver(int32_t mode) {
    const time_t now = gClock();
    struct tm cur;
    gmtime_r(&now, &cur);
    bool draw = false;
    if (mode == 1) {
        // Half a second is finer than the clock, so a change of second is noticed with little
        // delay.
        StartTimer(kTimerDateTime, 500);
        KillTimers({9, 11, 10, 32, 33});
        saverTime_ = cur;
        wallpaper_ = 1;
        ui_ = kSaver;
        srandom(static_cast<unsigned>(now % 1000));
        draw = true;
    } else if (saverType_ == 1 || saverType_ == 2) {
        draw = cur.tm_sec != saverTime_.tm_sec;
    } else if (saverType_ == 4 && cur.tm_sec != saverTime_.tm_sec) {
        // Stored on a change of second even if nothing is drawn. Two ticks fall within second 0,
        // and the later one finds the same second and does not change the wallpaper again.
        saverTime_ = cur;
        draw = cur.tm_sec == 0;
    }
    if (!draw) return;
    GuiScreenSaverInfo s{};
    s.now = TimeValue(cur);
    s.before = TimeValue(saverTime_);
    s.w = 480;
    s.h = 320;
    s.speed = static_cast<int32_t>(info_->gpsSpeed);
    s.maxSpeed = info_->gpsMaxSpeed;
    s.distance = info_->gpsDistance;
    s.miles = static_cast<uint8_t>(speedUnit_);
    bool drawn = false;
    if (saverType_ == 1) {
        GuiDrawScreenSaver(surface_, fonts_, mode, saverType_, &s);
        // Moved on after drawing, because s.before hands the previously drawn time to the drawing
        // function.
        saverTime_ = cur;
        drawn = true;
    } else if (saverType_ == 4) {
        for (int tries = 0; tries < 20;) {
            const int32_t n = static_cast<int32_t>(random() % 20) + 1;
            // The picture tried last is skipped without counting as a try. A missing file still
            // goes into wallpaper_, so the next draw picks another number. After 20 lookups
            // without success the search is given up.
            if (n == wallpaper_) continue;
            wallpaper_ = n;
            std::snprintf(s.path, sizeof s.path, "%s%02d.png", kWallpaperDir, n);
            ++tries;
            if (access(BoardPath(s.path).c_str(), F_OK) == 0) {
                Log(0, "Wallpaper Image is %s\n", s.path);
                GuiDrawScreenSaver(surface_, fonts_, mode, saverType_, &s);
                drawn = true;
                break;
            }
            Log(-1, "Wallpaper Image open error. retry:%d, path:%s\n", tries, s.path);
        }
        if (!drawn) Log(-1, "Wallpaper Image is not found\n");
    }
    if (mode == 1) {
        // The saver is reported as on if something was drawn, whereas 270 goes out at any start of
        // the saver.
        if (drawn) ScreenSaverOnRequest(1);
        GuiUiCommand(270);
    }
}

// ---- events and timers ----

void CRecording::onUserEvent(GuiUserEvent event) {
    if (Inactive("onUserEvent")) return;
    // Any user event ends the wait for a mode change. Case 267 sets the flag again, so it holds
    // until the event after that one.
    modeChanging_ = 0;
    const int32_t id = event.id;
    switch (id) {
        case 203: case 204: case 230: case 231: case 232: case 236:
            if (!LogStandardUser(id)) Log(2, "USER event : %d\n", id);
            break;
        case 216: Log(2, "USER event : GUI_MSG_ID_UI_RE_CALIBRATION\n"); GotoStop(kTouchStop, 0); break;
        case 227: Log(2, "USER event : GUI_MSG_ID_UI_TEMP_CLEAR\n"); LcdOnRequest(0); break;
        case 228:
            Log(2, "USER event : GUI_MSG_ID_UI_TEMP_LCD_OFF\n");
            // A display set to stay on ignores this event. The 0 leaves out command 355.
            if (lcdOn_ == 0) LcdOffRequest(0);
            break;
        case 229: Log(2, "USER event : GUI_MSG_ID_UI_TEMP_POWER_OFF\n"); break;
        case 233: case 234: case 235: {
            static const char* const kName[] = {"CONNECT", "DISCONNECT", "RECEIVE_OK"};
            Log(0, "USER event : GUI_MSG_ID_UI_GPS_%s. status:%d, on:%d\n", kName[id - 233], ui_, menuLevel_);
            // Connected gives 1, disconnected 0 and a valid reception 2. The icon is drawn at once
            // just while the menu is visible; otherwise the value waits for the next status bar,
            // which reads info_.
            gps_ = id == 233 ? 1 : id == 234 ? 0 : 2;
            if (ui_ == kLiveMenu && menuLevel_ > 0) GuiDrawStatusGps(surface_, bpp_, gps_, 1);
            break;
        }
        case 237: case 238: case 410: break;
        case 241: Log(2, "USER event : GUI_MSG_ID_UI_REAR_GEAR_ON\n"); DisplayRearGearStatus(); break;
        case 242: Log(2, "USER event : GUI_MSG_ID_UI_REAR_GEAR_OFF\n"); DisapearRearGearStatus(1); break;
        // These events lead to the live menu one second later, through the popup timer.
        case 243: case 244: case 245: case 246: StartTimer(kTimerEventPopup, 1000); break;
        case 253: case 259:
            Log(0, "USER event : GUI_MSG_ID_UI_RECORD_%s_START(%d)\n", id == 253 ? "DRIVE" : "PARK", ui_);
            Log(0, "%s ------> %s Started.\n", name_, id == 253 ? "DRIVE" : "PARK");
            break;
        case 256: case 262:
            Log(0, "USER event : GUI_MSG_ID_UI_RECORD_%s_STOP(%d)\n", id == 256 ? "DRIVE" : "PARK", ui_);
            RecordStopped(id == 262 ? 1 : 0);
            break;
        case 267:
            Log(0, "USER event : GUI_MSG_ID_UI_RECORD_MODE_CHANGE(%d)\n", ui_);
            modeChanging_ = 1;
            SystemNotificationStop(2);
            ParkEventInfoStop(2);
            break;
        case 271: case 272: case 274: case 276: case 278: case 289:
            Log(2, "USER event : GUI_MSG_ID_UI_EVENT_ADAS(%d)\n", id);
            AdasWarningStart(id);
            break;
        case 273: case 275: case 277: case 281: case 290:
            Log(2, "USER event : GUI_MSG_ID_UI_EVENT_ADAS END(%d)\n", id);
            AdasWarningStop(2);
            break;
        case 291: case 294: case 297: case 300:
            LogStandardUser(id);
            EventStart(id == 291 ? 1 : id == 294 ? 2 : id == 297 ? 3 : 4);
            break;
        case 293: case 296: case 299: case 302:
            LogStandardUser(id);
            EventStop(id == 293 ? 1 : id == 296 ? 2 : id == 299 ? 3 : 4);
            break;
        case 361:
            // Starts the display-off countdown afresh. With interval 0 there is none to start, as
            // with a display that stays on or during the reverse-gear view.
            if (lcdOffMs_ > 0) StartTimer(kTimerLcdOff, lcdOffMs_);
            break;
        case 367: Log(2, "USER event : GUI_MSG_ID_UI_MENU_ON\n"); MainMenuOn(); break;
        case 407: case 408: case 409:
            Log(2, "USER event : GUI_MSG_ID_UI_%s\n", id == 407   ? "FRONT_SENSOR_ERROR"
                                                       : id == 408 ? "REAR_SENSOR_ERROR"
                                                                   : "NO_REAR_CAMERA");
            SystemNotificationStart(id);
            break;
        case 430:
            Log(2, "USER event : GUI_MSG_ID_UI_TOUCH_TIME_UPDATE\n");
            if (lcdOffMs_ > 0) StartTimer(kTimerLcdOff, lcdOffMs_);
            break;
        case 431:
            if (ui_ == kLcdOff) LcdOnRequest(1);
            break;
        default: Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(id));
    }
}

void CRecording::onTimerEvent(int32_t id) {
    if (Inactive("onTimerEvent")) return;
    switch (id) {
        case kTimerDateTime:
            // One timer serves two steps: it refreshes the overlay of a visible live menu and
            // drives the saver. In other steps a tick does nothing.
            if (ui_ == kLiveMenu && menuLevel_ > 0) {
                Log(4, "TIMER event : GUI_TIMER_ID_DATETIME (%d)\n", ui_);
                UpdateOsd(ui_, 1);
                GuiDrawStatusTemperature(surface_, fonts_, bpp_, info_->temperature);
            } else if (ui_ == kSaver) {
                Log(1, "TIMER event : GUI_TIMER_ID_DATETIME - Update Screen Saver\n");
                ScreenSaver(0);
            }
            break;
        case kTimerEventOff: Log(1, "TIMER event : GUI_TIMER_ID_EVENT_OFF\n"); break;
        case kTimerWarning:
            Log(3, "TIMER event : GUI_TIMER_ID_WARNING_NOTI\n");
            // A tick that arrives after the step has changed must not draw a caution over the new
            // one.
            if (ui_ == kWarning) AdasWarningBlink();
            break;
        case kTimerParkEvent:
            Log(0, "TIMER event : GUI_TIMER_ID_PARK_EVENT_NOTI\n");
            ParkEventInfoStop(1);
            break;
        case kTimerSystemNoti:
            Log(1, "TIMER event : GUI_TIMER_ID_SYSTEM_NOTI\n");
            // Passes 2, so an error left untouched for 60 seconds gives way to the bare preview,
            // while a touch passes 1 and opens the menu.
            SystemNotificationStop(2);
            break;
        case kTimerLiveMenuOff:
            Log(1, "TIMER event : GUI_TIMER_ID_LIVEMENU_OFF\n");
            // In driving the menu hides and the display-off countdown follows. In parking the
            // display goes dark straight away, unless it is set to stay on.
            if (!recordMode_) {
                LiveMenuOff(1);
            } else if (lcdOn_ == 0) {
                LcdOffRequest(1);
                break;
            } else {
                LcdOffTimerRestart();
            }
            if (menuAlwaysOn_ > 0) {
                if (configuredSaver_ > 0) {
                    saverType_ = configuredSaver_;
                    ScreenSaver(1);
                } else {
                    LcdOffRequest(1);
                }
            }
            break;
        case kTimerLcdOff:
            // LcdOffTimerRestart settled saverType_ when the countdown began, so a saver changed
            // in the settings counts from the next countdown after a Start.
            if (!recordMode_ && saverType_ != 0) {
                Log(1, "TIMER event : GUI_TIMER_ID_LCD_OFF - Start Screen Saver\n");
                ScreenSaver(1);
            } else {
                Log(1, "TIMER event : GUI_TIMER_ID_LCD_OFF\n");
                LcdOffRequest(1);
            }
            break;
        case kTimerMainMenuExit:
            Log(1, "TIMER event : GUI_TIMER_ID_MAINMENU_EXIT\n");
            LiveMenuOn(0, 1);
            break;
        case kTimerSysInfoExit:
            Log(1, "TIMER event : GUI_TIMER_ID_SYSINFO_EXIT\n");
            LiveMenuOn(0, 1);
            break;
        case 28: Log(1, "TIMER event : GUI_TIMER_ID_PARK_ON_OFF_NOTI\n"); break;
        case 46: Log(1, "TIMER event : GUI_TIMER_ID_AUTO_LCD_OFF_TIMEOUT\n"); break;
        case 39: Log(1, "TIMER event : \nGUI_TIMER_ID_SECRET_ERROR\n"); KillTimer(id); break;
        case 40: Log(1, "TIMER event : GUI_TIMER_ID_SECRET_TIMEOUT\n"); KillTimer(id); break;
        case kTimerEventPopup:
            Log(1, "TIMER event : GUI_TIMER_ID_EVENT_POPUP\n");
            // Killed by hand so that it acts once and does not keep opening the live menu.
            KillTimer(id);
            LiveMenuOn(0, 1);
            break;
        case 54: KillTimer(id); break;
        case 25: case 27: break;
        default: Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
    }
}
