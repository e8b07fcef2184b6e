// The screen registry: the eleven screens created once, the active one (-1
// none), the switches between them by Exit and Reload, the fixed routes, and
// the status blocks the screens' thread keeps for them (the controller's
// state, the player's, the park-event summary).
#pragma once

#include <cstdint>

#include "CApplicationBase.h"
#include "MainctlInfo.h"
#include "PlayerInfo.h"

constexpr int GUI_APP_SLOTS = 14;

// Makes the real screen of an id, or null where only the least screen exists;
// the program sets it before the registry is created.
using GuiScreenFactory = CApplicationBase* (*)(int32_t id, const char* name, const char* debugVariable,
                                               SDL_Surface* surface, TTF_Font** fonts);
void GuiAppSetFactory(GuiScreenFactory factory);
void GuiAppCreate();
void GuiAppDestroy();
void GuiAppReset();
// Puts a screen into a slot (the registry owns it from then on) and returns
// the one it replaces, which the caller then owns.
CApplicationBase* GuiAppSetScreen(int32_t id, CApplicationBase* screen);
CApplicationBase* GuiAppGetScreen(int32_t id);
int32_t GuiAppGetActiveId();

void GuiAppChange(int32_t id);
void GuiAppChangeLoad(int32_t id, int32_t loadType);
void GuiAppChangeLoadParam(int32_t id, int32_t loadType, int32_t param);
void GuiAppChangeSleep(int32_t id);

// Fixed routes.
void GuiAppGotoCalibration();
void GuiAppGotoCalibrationFirst();
void GuiAppGotoCalibrationFromSetting();
void GuiAppGotoCalibrationFromFactory();
void GuiAppCalibrationDone();
void GuiAppCalibrationRecordStart();
void GuiAppCalibrationToSetting();
void GuiAppGotoSimpleFactory();
void GuiAppGotoKSIntegrityFromSetting(int32_t loadType);
void GuiAppGotoKSIntegrityFromLive(int32_t loadType);
void GuiAppKSIntegrityToSetting();
void GuiAppKSIntegrityToLive();
void GuiAppKSIntegrityRecordStart();
void GuiAppGotoSetting();
void GuiAppGotoSettingFromLive();
void GuiAppGotoMainMenu();
void GuiAppSetPlayList(int32_t type);
// What GuiAppSetPlayList runs after it set the folder kind: the play list's
// card scan (null: none).
void GuiAppSetPlayListScan(void (*scan)());
// Where the calibration and integrity screens go back to when they end.
int32_t GuiAppCalibrationReturn();
int32_t GuiAppKSIntegrityReturn();
int32_t GuiAppSleepStart();
// The live view takes the sleep start for its next start only.
void GuiAppClearSleepStart();
int GuiAppAlive();

// Clears both status blocks.
void GuiAppClearStatus();
MAINCTL_INFO* GuiGetAppInfo();
PlayerInfo* GuiGetPlayerInfo();

struct GuiParkTime {
    int32_t year;
    uint8_t month, day, hour, minute, second;
    uint8_t pad[3];
};
void GuiSetParkEventInfo(int32_t gsensor, int32_t motion, const GuiParkTime& start, const GuiParkTime& end);
int GuiGetParkEventInfo(int32_t* gsensor, int32_t* motion, GuiParkTime* start, GuiParkTime* end);
int GuiHasParkEventInfo();
