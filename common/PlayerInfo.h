// PlayerInfo: the play request from the screens to the player and the
// player's status in every report (380 bytes, little-endian). Texts are
// NUL-terminated and NUL-padded. The ten words from zoomStep to lh are also
// the zoom record of the zoom requests.
#pragma once

#include <cstdint>

#include "RecordLayout.h"

struct PlayerInfo {
    char version[10];  // "0.20" in reports
    char filePath[4][64];  // requests only; empty in every report
    uint8_t reserved266[2];
    int32_t playFileType;  // 0 video, 1 still picture
    int32_t playStatus;  // 0 stopped, 1 playing, 2 paused
    int32_t playTime;  // ms
    int32_t totalTime;  // ms
    int32_t playSpeed;
    int32_t chNum;
    int32_t width[4];
    int32_t height[4];
    int32_t pipPos;
    int32_t pipType;
    int32_t errorStatus;  // 0 none, 1 a named file does not exist, 2 the engine failed
    int32_t reserved336;
    int32_t zoomStep;
    int32_t pip;
    int32_t x;
    int32_t y;
    int32_t sw;
    int32_t sh;
    int32_t dw;
    int32_t dh;
    int32_t lw;
    int32_t lh;
};
BB_RECORD_SIZE(PlayerInfo, 380);
constexpr int PLAYER_ZOOM_WORDS = 10;
static_assert(offsetof(PlayerInfo, lh) + sizeof(int32_t) - offsetof(PlayerInfo, zoomStep) ==
                  PLAYER_ZOOM_WORDS * sizeof(int32_t),
              "the zoom words are one block");
BB_RECORD_OFFSET(PlayerInfo, version, 0);
BB_RECORD_OFFSET(PlayerInfo, filePath, 10);
BB_RECORD_OFFSET(PlayerInfo, reserved266, 266);
BB_RECORD_OFFSET(PlayerInfo, playFileType, 268);
BB_RECORD_OFFSET(PlayerInfo, playStatus, 272);
BB_RECORD_OFFSET(PlayerInfo, playTime, 276);
BB_RECORD_OFFSET(PlayerInfo, totalTime, 280);
BB_RECORD_OFFSET(PlayerInfo, playSpeed, 284);
BB_RECORD_OFFSET(PlayerInfo, chNum, 288);
BB_RECORD_OFFSET(PlayerInfo, width, 292);
BB_RECORD_OFFSET(PlayerInfo, height, 308);
BB_RECORD_OFFSET(PlayerInfo, pipPos, 324);
BB_RECORD_OFFSET(PlayerInfo, pipType, 328);
BB_RECORD_OFFSET(PlayerInfo, errorStatus, 332);
BB_RECORD_OFFSET(PlayerInfo, reserved336, 336);
BB_RECORD_OFFSET(PlayerInfo, zoomStep, 340);
BB_RECORD_OFFSET(PlayerInfo, pip, 344);
BB_RECORD_OFFSET(PlayerInfo, x, 348);
BB_RECORD_OFFSET(PlayerInfo, y, 352);
BB_RECORD_OFFSET(PlayerInfo, sw, 356);
BB_RECORD_OFFSET(PlayerInfo, sh, 360);
BB_RECORD_OFFSET(PlayerInfo, dw, 364);
BB_RECORD_OFFSET(PlayerInfo, dh, 368);
BB_RECORD_OFFSET(PlayerInfo, lw, 372);
BB_RECORD_OFFSET(PlayerInfo, lh, 376);
