// The live view (screen 1): active while the recorder runs. It draws over
// the camera picture (status bar, recording line, live and main menus,
// popups, warnings, screen saver) and turns every wish of the user into a
// request to the controller; the controller's answers come back as events.
// Everything it does depends on the ui step.
#pragma once

#include <ctime>

#include "MainctlInfo.h"
#include "ScreenKit.h"

class CRecording : public CScreenKit {
public:
    enum Step : int32_t {
        kLcdOff = 0,
        kLive = 1,
        kLiveMenu = 2,
        kMainMenu = 3,
        kSaver = 4,
        kWarningSetting = 5,
        kFormatConfirm = 6,
        kFormatWait = 7,
        kPlayStop = 8,
        kSettingStop = 9,
        kIntegrityStop = 10,
        kTouchStop = 11,
        kWarning = 15,
        kParkEvent = 20,
        kSystemError = 21,
        kSysInfo = 28,
        kLiveOffMenu = 35,
    };

    CRecording(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CRecording() override;

    void Init() override;
    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Update() override;
    void Reload() override;
    void Reload(int32_t menuOn, int32_t param) override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void SetSleepStart(int32_t flag) { sleepStart_ = flag; }
    void MainMenuOn();
    // The action of a menu id in the current step, as a release on it.
    void OnMenuEvent(int32_t id);
    // Ids of the warning quick-setting window and the saver menu, which no
    // window of this model carries.
    void WarningSettingEvent(int32_t id);
    void SaverMenuEvent(int32_t id);
    int32_t ChangePipType(int32_t set);
    int32_t PipTouchCheck(int32_t x, int32_t y);

    int32_t UiStatus() const { return ui_; }
    int32_t RecordIcon() const { return icon_; }
    int32_t PipType() const { return pipType_; }
    int32_t WarningCount() const { return warnCount_; }
    int32_t FormatCard() const { return formatCard_; }
    int32_t LcdOffTime() const { return lcdOffMs_; }
    // Tests: the wall clock of the screen saver.
    static void SetClock(time_t (*clock)());

private:
    void Start(int32_t menuOn);
    void PreviewOn(int32_t update);
    void LiveMenuOn(int32_t level, int32_t start);
    void LiveMenuOff(int32_t restart);
    void LcdOffTimerRestart();
    void LcdOffRequest(int32_t send);
    void LcdOnRequest(int32_t kind);
    void UpdateStatusBar(int32_t update);
    void UpdateOsd(int32_t step, int32_t update);
    void DrawRecordIcon();
    void onInputEvent(bool key, int32_t type, int32_t x, int32_t y, int32_t word);
    int32_t WindowInput(CWindowBase* w, bool key, int32_t type, int32_t x, int32_t y, int32_t word);
    void LiveMenuInput(bool key, bool press, int32_t type, int32_t x, int32_t y, int32_t word);
    void MainMenuInput(bool key, bool press, int32_t type, int32_t x, int32_t y, int32_t word);
    void LiveMenuEvent(int32_t id);
    void MainMenuEvent(int32_t id);
    void FormatEvent(int32_t id);
    void BackToLive();
    void LiveOffMenuOn();
    void SystemInfoOn();
    void WarningSettingOn();
    void WarningChange(int32_t id);
    void FormatConfirm();
    void SdSelect();
    void FormatRequest();
    void LiveViewSetting();
    void VoiceRecordChange(int32_t on);
    void ParkOffChange(int32_t value);
    void SpeakerVolumeChange(int32_t status);
    void SpeakerVolumeStep(int32_t redraw);
    void WifiOnRequest(int32_t on);
    void ScreenSaverOnRequest(int32_t on);
    void EventRequest(int32_t type);
    void EventStart(int32_t type);
    void EventStop(int32_t type);
    void ChangeRecordMode(int32_t mode);
    void GotoStop(int32_t step, int32_t playKind);
    void RecordStopped(int32_t park);
    void DisplayRearGearStatus();
    void DisapearRearGearStatus(int32_t restart);
    void SystemNotificationStart(int32_t type);
    void SystemNotificationStop(int32_t type);
    void ParkEventInfoStart();
    void ParkEventInfoStop(int32_t type);
    void AdasWarningStart(int32_t id);
    void AdasWarningBlink();
    void AdasWarningStop(int32_t type);
    void ChangePipPosition(int32_t position);
    void NextPipPosition();
    void ScreenSaver(int32_t mode);
    void DeleteWindows();
    void Popup(CWindowBase* w);
    const char* Mode() const { return recordMode_ ? "PARK" : "DRIVE"; }

    CWindowBase* liveMain_ = nullptr;
    CWindowBase* mainMenu_ = nullptr;
    CWindowBase* warnSetting_ = nullptr;
    CWindowBase* popup_ = nullptr;  // record end, format, wait or preparation popup
    CWindowBase* sysInfo_ = nullptr;
    int32_t menuLevel_ = 0;
    int32_t liveMenuMs_ = 10000;
    int32_t menuAlwaysOn_ = 0;
    int32_t ui_ = kLive;
    int32_t modeChanging_ = 0;
    int32_t recordMode_ = 0;
    int32_t eventStatus_ = 0;
    int32_t warnCount_ = 0;
    int32_t warnId_ = 0;
    int32_t snapshot_ = 0;
    int32_t parkNotified_ = 0;
    int32_t adasOn_ = 0;
    int32_t gps_ = 0;
    int32_t rearConnected_ = 0;
    int32_t rearCount_ = 0;
    int32_t rearCountGear_ = 0;
    int32_t mic_ = 0;
    int32_t icon_ = 0;
    int32_t pipType_ = 0;
    int32_t pipPos_ = 0;
    int32_t formatCard_ = 0;
    int32_t lcdOn_ = 0;
    int32_t lcdOffMs_ = 0;
    int32_t lcdOffCopy_ = 0;
    int32_t saverType_ = 0;
    int32_t wallpaper_ = 1;
    struct tm saverTime_ {};
    int32_t configuredSaver_ = 0;
    int32_t playKind_ = 0;
    int32_t adasPending_ = 0;
    MAINCTL_INFO* info_ = nullptr;
    int32_t speedUnit_ = 0;
    int32_t bpp_ = 4;
    int32_t sleepStart_ = 0;
};
