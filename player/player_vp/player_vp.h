// The player's engine layer: owns the player engine's handle, turns each
// play-control step into engine calls, lays the channels out on the 480x320
// display and turns the engine's events into records on the player's own
// queue. Called on the player's IPC thread only (start-up and exit on the
// main thread); the event callback runs on the engine's thread and only posts.
#pragma once

#include <cstdint>

#include "qenplayer.h"

using PlayerDisplayDev = QENPLAYER_DISPLAY_DEV;

// One channel's place in a layout (9 int32).
struct PlayerDisplayLayout {
    int32_t startx;
    int32_t starty;
    int32_t width;
    int32_t height;
    int32_t enable;
    int32_t flip;
    int32_t top;
    int32_t lr;
    int32_t zoom;
};
static_assert(sizeof(PlayerDisplayLayout) == 36, "layout entry is 9 int32");

constexpr int PLAYER_VP_LAYOUTS = 5;
constexpr int PLAYER_VP_THUMB_SIZE = 184;

// 1 with an engine, 0 without (every later call then fails).
int PLAYER_VP_Init();
int PLAYER_VP_DeInit();
// Empty or null paths count as none. 0, or -1 without an engine.
int PLAYER_VP_SetMedia(const char* p0, const char* p1, const char* p2, const char* p3, int count, int still);
// width and height hold 4 entries. 1, or 0 without an engine or when a file
// cannot be read.
int PLAYER_VP_GetMediaInfo(int count, int32_t* chNum, int32_t* width, int32_t* height, int32_t* totalTime);
int PLAYER_VP_SetDisplay(int chNum, int pipType);
// The five entries of the layout of (chNum, pipType).
void PlayerGetDisplayLayout(int chNum, int pipType, PlayerDisplayLayout out[PLAYER_VP_LAYOUTS]);
// Engine results: 0 success.
int PLAYER_VP_Play(int chNum, int pipType, int display);
int PLAYER_VP_Stop();
int PLAYER_VP_Pause();
int PLAYER_VP_Resume();
void PLAYER_VP_Reset();
int PLAYER_VP_Seek(int position);
int PLAYER_VP_FF(int type, int64_t duration, int sync);
int PLAYER_VP_Rewind(int type, int64_t duration, int sync);
int PLAYER_VP_GetLen(int32_t* length);
int PLAYER_VP_GetPos(int32_t* position);
// zoom: the ten words from zoomStep to lh. Returns 1, 0 without an engine.
int PLAYER_VP_Zoom(const int32_t* zoom);
int PLAYER_VP_Capture(const char* path);
// 1 when the engine extracted the frame, else 0.
int PLAYER_VP_GetThumbnail(const void* request, int size);
void PLAYER_VP_EventCallback(void* handle, void* user, int64_t param, int event);
// The engine handle (tests), null without one.
void* PLAYER_VP_Handle();
