// Draw callbacks of the windows' components: each replaces the framework's
// drawing of one component and draws its live content from the component's
// record and the shared state the screens keep (the play list and integrity
// blocks, the settings list state, the time being set, the settings store).
// Signature of GuiDrawCallback: (surface, fonts, record, state, update);
// every state from 10 up is the focus look; update non-zero pushes the
// component's rect to the screen. Used on the screens' thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "GuiComponent.h"
#include "GuiResource.h"
#include "GuiStatusInfo.h"

// A broken-down time as eleven int32: seconds, minutes, hours, day of month,
// month 0-11, years since 1900, weekday 0-6 (0 Sunday), day of year,
// daylight flag and two further words.
struct GuiTimeValue {
    int32_t sec, min, hour, mday, mon, year, wday, yday, isdst, extra1, extra2;
};
static_assert(sizeof(GuiTimeValue) == 44, "eleven words");

// ---- stores ----
void GuiSetTimeSetValue(int32_t sec, int32_t min, int32_t hour, int32_t mday, int32_t mon, int32_t year, int32_t wday,
                        int32_t yday, int32_t isdst, int32_t extra1, int32_t extra2);
void GuiGetTimeSetValue(int32_t* sec, int32_t* min, int32_t* hour, int32_t* mday, int32_t* mon, int32_t* year,
                        int32_t* wday, int32_t* yday, int32_t* isdst, int32_t* extra1, int32_t* extra2);
// Driver-assistance line positions (screen pixels): previous and current.
void GuiSetAdasHorizonLine(int32_t previous, int32_t current);
void GuiSetAdasBonnetLine(int32_t previous, int32_t current);
void GuiSetAdasCenterLine(int32_t previous, int32_t current);
void GuiGetAdasLines(int32_t* horizon, int32_t* bonnet, int32_t* centre);
// The settings list state the list callbacks read (null: none).
void GuiSetSettingListState(SettingListInfo* state);
SettingListInfo* GuiGetSettingListState();
// The count the integrity result popup's line prints.
void GuiSetPopupCount(int32_t count);
int32_t GuiGetPopupCount();

// ---- callbacks ----
#define GUI_CALLBACK_ARGS SDL_Surface *surface, GuiFontTable fonts, void *record, int32_t state, int32_t update
int32_t GuiDrawLoadingCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawUpgradeModeCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawStartButtonCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawListArrowCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawItemArrowCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayListImageCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawKSImageCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawAdasGuideCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawAdasLineCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawAdasHorizonCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayBarCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayProgressCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawTimeFieldCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayListHeaderCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawLiveButtonCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayListCategoryCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayInfoCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawKSRowCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawLiveMicCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawSystemInfoCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawSettingListRowCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawSettingItemRowCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayListRowCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayListThumbCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayListScrollCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPlayPauseCallback(GUI_CALLBACK_ARGS);
int32_t GuiDrawPopupCountCallback(GUI_CALLBACK_ARGS);
#undef GUI_CALLBACK_ARGS

// "%c%02d:%02d" of a UTC offset in seconds (-12600 gives "-03:30").
void GuiFormatTimeZone(int32_t offsetSeconds, char* out, int size);
