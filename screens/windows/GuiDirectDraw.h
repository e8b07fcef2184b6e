// What the screens paint straight onto the drawing surface, outside any
// window: the status bar and its icons, the recording line, the screen
// savers, the calibration background and cross, the driver-assistance
// caution box, the parking-event summary and the card error notice. No state
// is kept between calls; "update" non-zero pushes what was painted.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "GuiApi.h"
#include "GuiDrawCallback.h"
#include "GuiResource.h"

// The live view's recording-line record, one int32 slot per value (the
// voltage as its float bits); only the voltage, the temperature, the counter
// mode, the three counters and the update flag are read here.
struct GuiRecordOsdInfo {
    int32_t bpp;
    float voltage;
    int32_t speed;
    int32_t temperature;
    int32_t gpsStatus;
    int32_t mic;
    int32_t rearCount;
    int32_t recordMode;
    int32_t recordIcon;
    int32_t eventStatus;
    int32_t adasOn;
    int32_t pipType;
    int32_t step;
    int32_t info143, info144;
    int32_t lcdOn;
    int32_t counterMode;
    int32_t counterB, counterF, counterE;
    int32_t update;
    int32_t reserved;
};

// What GuiDrawScreenSaver takes behind its first-frame flag and saver type;
// the speed saver also reads the tail.
struct GuiScreenSaverInfo {
    char path[128];  // a wallpaper picture; empty for the clock
    GuiTimeValue now;
    GuiTimeValue before;
    int32_t x, y, w, h;
    int32_t unused[8];
    int32_t speed, maxSpeed, distance;
    uint8_t miles;
};

// Saver types.
constexpr int32_t GUI_SAVER_CLOCK = 1;
constexpr int32_t GUI_SAVER_WALLPAPER = 4;

void GuiGetStatusBarRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
void GuiGetFullScreenRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// Loads image id, draws it at point in its own size, frees it; pushes point
// and size when update is non-zero.
void GuiDrawIdImage(SDL_Surface* surface, int32_t bpp, GuiPacked point, GuiPacked size, int32_t imageId,
                    int32_t update);
void GuiDrawStatusWifi(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update);
void GuiDrawStatusCaution(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update);
void GuiDrawStatusObd(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update);
void GuiDrawStatusGps(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update);
void GuiDrawStatusChannel(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update);
void GuiDrawStatusSound(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update);
void GuiDrawStatusRecord(SDL_Surface* surface, int32_t bpp, int32_t iconType, int32_t ignored, int32_t update);
void GuiDrawStatusBar(SDL_Surface* surface, int32_t bpp, int32_t iconType, int32_t sound, int32_t channel,
                      int32_t gps, int32_t update);
void GuiDrawStatusTemperature(SDL_Surface* surface, GuiFontTable fonts, int32_t bpp, int32_t temperature);
void GuiClearScreenRect(SDL_Surface* surface, int32_t mode, int32_t bpp, int32_t x, int32_t y, int32_t w, int32_t h,
                        int32_t update);
void GuiDrawRecordOsd(SDL_Surface* surface, GuiFontTable fonts, GuiRecordOsdInfo info);
void GuiDrawScreenSaver(SDL_Surface* surface, GuiFontTable fonts, int32_t first, int32_t saverType,
                        const GuiScreenSaverInfo* info);
// Returns the layout's vertical shift (0, 30 or 34).
int32_t GuiDrawSaverClock(SDL_Surface* surface, GuiFontTable fonts, int32_t first, int32_t layoutType,
                          const GuiTimeValue* now, const GuiTimeValue* before, int32_t x, int32_t y, int32_t w,
                          int32_t h);
void GuiDrawSaverSpeed(SDL_Surface* surface, GuiFontTable fonts, int32_t first, const GuiScreenSaverInfo* info);
int32_t GuiSaverMenuInput(int32_t a, int32_t b, int32_t c, int32_t d);
void GuiSaverMenuUpdate(void* liveView);
void GuiDrawCalibrationBg(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w, int32_t h);
// look 0, 1 or 2: the cross images 1-3 centred on x, y; others draw nothing.
void GuiDrawCalibrationCross(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t look);
// The caution box of a lane-departure (271, 272) or any other warning event;
// the caller pushes it.
void GuiDrawAdasCaution(SDL_Surface* surface, GuiFontTable fonts, int32_t event);
void GuiDrawParkEventInfo(SDL_Surface* surface, GuiFontTable fonts, int32_t eventCount, int32_t motionCount,
                          const char* startText, const char* endText);
void GuiDrawSdErrorNotice(SDL_Surface* surface, GuiFontTable fonts);
void GuiDrawBlankScreen(SDL_Surface* surface, int32_t mark);
void GuiDrawEmptyNotice1(SDL_Surface* surface, GuiFontTable fonts, int32_t value);
void GuiDrawEmptyNotice2(SDL_Surface* surface, GuiFontTable fonts, int32_t value);
