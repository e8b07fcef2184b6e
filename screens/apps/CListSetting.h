// The settings screen: the category page, a list page per category and a
// value page per item over the settings menu tables, the date and time
// editor, format, folder emptying, system information and initialisation.
// A chosen value goes to the settings store at once; leaving after a change
// saves the settings file and asks the controller to reload it. Runs on the
// screens' thread only.
#pragma once

#include <cstdint>
#include <ctime>

#include "CApplicationBase.h"
#include "CWindowBase.h"
#include "GuiStatusInfo.h"
#include "MainctlInfo.h"

class CListSetting : public CPlainScreen {
public:
    CListSetting(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CListSetting() override;

    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // Re-entries by the registry: after touch calibration (the "Screen" list
    // on the page of its calibration row) and after the integrity check (the
    // system information page).
    void GotoCalibrationList();
    void GotoInformationList();
    // Leaves towards live view: applies an edited time, saves and asks for
    // the reload when changed, then asks the controller to leave settings.
    void GotoLive();

    SettingListInfo* GetListInfo() const { return list_; }
    CWindowBase* Window() const { return window_; }
    const struct tm& EditTime() const { return edit_; }
    bool SettingsChanged() const { return settingsChanged_ != 0; }

private:
    void Show(CWindowBase* window);
    void Redraw();
    void Page(int32_t* index, int32_t page, int32_t total, int32_t step);
    void GotoMain(int32_t changed);
    void GotoList(int32_t enter, int32_t changed, int32_t category, int32_t row);
    void GotoItem(int32_t row);
    void ShowSystemInfo();
    void ChooseValue(int32_t row);
    void OpenConfirm(int32_t setting, int32_t value);
    void ConfirmFormat(int32_t setting);
    void FormatQuestion();
    void FormatRequest();
    void SettingLoadRequest();
    void SystemInit();
    void TimeSetInit();
    void TimeStep(int32_t id);
    void TimeApply();
    void SaveAdas();
    void SaveOnLeave(bool withStoreUpdate);
    void BackToList(int32_t changed);
    bool HandleMainPage(int32_t id);
    bool HandleListPages(int32_t id);
    bool HandlePopups(int32_t id);
    bool HandleTimeAndInfo(int32_t id);
    void LogEvent(int32_t id);
    int32_t CardOfFormat() const;

    CWindowBase* window_ = nullptr;
    SettingListInfo* list_ = nullptr;
    int32_t pending_ = 0;
    int32_t formatCard_ = 0;
    int32_t adas_[3] = {0, 0, 0};  // horizon, bonnet, centre
    struct tm edit_ {};
    uint8_t timeChanged_ = 0;
    uint8_t settingsChanged_ = 0;
    int32_t folder_ = 0;
    MAINCTL_INFO* appInfo_ = nullptr;
};
