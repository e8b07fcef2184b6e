// Layout builders of the screens' windows. Each returns a new CWindowBase
// (id 0) with its components; the caller owns it: draws, updates, feeds
// touches and deletes it. Coordinates of the components are screen
// coordinates of the 480 x 320 display whatever the area; only background
// pictures follow the area's size. The component and event ids are in
// GuiWindowIds.h.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "CWindowBase.h"
#include "GuiResource.h"
#include "GuiStatusInfo.h"
#include "GuiWindowIds.h"

// "Live Main" at 25, 194, 430, 85; its texts sit higher for languages other
// than 0 and 1 (read from the settings store when built).
CWindowBase* GuiCreateLiveMainWindow(SDL_Surface* surface, GuiFontTable fonts);
// "Main Main": the six menu buttons over the menu background.
CWindowBase* GuiCreateMainMenuWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                     int32_t h);
// "Play List": thumbnailView 0 the text list (rows 2002-2005), any other
// value the thumbnail grid (cells 2009-2014).
CWindowBase* GuiCreatePlayListWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                     int32_t h, int32_t thumbnailView);
// "Play Video": view bit 0 the zoom controls, bit 1 the snapshot controls.
CWindowBase* GuiCreatePlayVideoWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                      int32_t h, int32_t view);
// "KS Integrity": the integrity check's list; checkType 1 the deleted-file
// check, any other the tamper check.
CWindowBase* GuiCreateKSIntegrityWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h, int32_t checkType);
// Menus this model shows empty: the "dummy ui" window in the area.
CWindowBase* GuiCreatePlayFolderMenuWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                           int32_t h);
CWindowBase* GuiCreatePlayMoreMenu(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                   int32_t h);
CWindowBase* GuiCreateWarningQuickSetting(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                          int32_t h);

// ---- settings pages (static layouts; the rows are drawn by callbacks that
// read the settings list state at every redraw) ----
// "Setting Main": the eight category buttons.
CWindowBase* GuiCreateSettingMainWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h);
// "ListSetting List Value": stores state for the row and arrow callbacks and
// takes its title from state's current category.
CWindowBase* GuiCreateSettingListWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h, SettingListInfo* state);
// "ListSetting Item Value": title of item row listIndex of the category.
CWindowBase* GuiCreateSettingItemWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h, SettingListInfo* state);
// "Timeset Value": the fields show the time of GuiSetTimeSetValue.
CWindowBase* GuiCreateTimeSetWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                    int32_t h);
// "warning live": the driver-assistance line adjustment.
CWindowBase* GuiCreateWarningLiveWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                        int32_t h);
// "System Info": background at the area, the rest at fixed places.
CWindowBase* GuiCreateSystemInfoWindow(SDL_Surface* surface, GuiFontTable fonts, int32_t x, int32_t y, int32_t w,
                                       int32_t h);
