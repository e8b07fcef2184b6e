// Placeholder bodies until the drawing lands.
#include "GuiDrawCallback.h"

namespace {
SettingListInfo* gListState = nullptr;
int32_t gPopupCount = 0;
GuiTimeValue gTime{};
int32_t gAdas[6] = {};
}  // namespace

int32_t GuiDrawLoadingCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawUpgradeModeCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawStartButtonCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawListArrowCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawItemArrowCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayListImageCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawKSImageCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawAdasGuideCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawAdasLineCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawAdasHorizonCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayBarCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayProgressCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawTimeFieldCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayListHeaderCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawLiveButtonCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayListCategoryCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayInfoCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawKSRowCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawLiveMicCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawSystemInfoCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawSettingListRowCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawSettingItemRowCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayListRowCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayListThumbCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayListScrollCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPlayPauseCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }
int32_t GuiDrawPopupCountCallback(SDL_Surface*, GuiFontTable, void*, int32_t, int32_t) { return 0; }

void GuiSetTimeSetValue(int32_t sec, int32_t min, int32_t hour, int32_t mday, int32_t mon, int32_t year, int32_t wday,
                        int32_t yday, int32_t isdst, int32_t extra1, int32_t extra2) {
    gTime = GuiTimeValue{sec, min, hour, mday, mon, year, wday, yday, isdst, extra1, extra2};
}
void GuiGetTimeSetValue(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                        int32_t*, int32_t*) {}
void GuiSetAdasHorizonLine(int32_t p, int32_t c) { gAdas[0] = p, gAdas[1] = c; }
void GuiSetAdasBonnetLine(int32_t p, int32_t c) { gAdas[2] = p, gAdas[3] = c; }
void GuiSetAdasCenterLine(int32_t p, int32_t c) { gAdas[4] = p, gAdas[5] = c; }
void GuiGetAdasLines(int32_t*, int32_t*, int32_t*) {}
void GuiSetSettingListState(SettingListInfo* state) { gListState = state; }
SettingListInfo* GuiGetSettingListState() { return gListState; }
void GuiSetPopupCount(int32_t count) { gPopupCount = count; }
int32_t GuiGetPopupCount() { return gPopupCount; }
void GuiFormatTimeZone(int32_t, char* out, int size) { if (size > 0) out[0] = 0; }
