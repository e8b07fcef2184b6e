// The status blocks that screens write and their windows' draw callbacks read
// at every redraw: the play list, the settings list and the integrity check.
// Each is one zeroed record of the process, used on the screens' thread only.
#pragma once

#include <cstdint>
#include <ctime>

struct PlayListInfo {
    int32_t listType;         // 0 text list, 1 thumbnails
    int32_t fileListType;     // folder kind given to the file catalogue
    int32_t sortType;         // 0 or 1; 1 opens the list on its last page
    int32_t totalNum;         // files in the play list
    int32_t currNum;          // 1-based number of the page's first row (playing: the file)
    int32_t listSelectIndex;  // selected row of the page, from 0
    int32_t pageMax;          // rows per page: 4 text, 6 thumbnails
    char rowName[6][256];
    struct tm rowTime[6];
    int32_t rowType[6];
    int32_t thumbStatus[6];  // 0 not loaded, 1 loaded, 2 failed
    int32_t thumbCursor;
    char currPath[256];
    struct tm currTime;
    int32_t playStatus;  // 0 stopped, 1 playing, 2 paused
    int32_t totalTime;   // ms
    int32_t playTime;    // ms
    int32_t currType;    // 5: a snapshot
    int32_t zoomStep;
    int32_t zoomPip;
    int32_t zoomX, zoomY, zoomSw, zoomSh, zoomDw, zoomDh;
    int32_t outputW, outputH;
    int32_t playSpeed;  // 1, 10 fast forward, -10 rewind
    int32_t pipPos;
    int32_t pipType;
    int32_t playerReady;
    int32_t chNum;
    int32_t width[4];
    int32_t height[4];
};

// A row of the settings category table as the settings list keeps its copy.
struct SettingMenuInfo {
    int32_t index;
    int32_t kind;
    int32_t itemCount;
    int32_t titleId;
    const void* items;
};

// One value row of a settings item: the settings store id it edits (-1
// none), the value it stands for and its text (0 for the time-zone rows).
struct SettingValueInfo {
    int32_t settingId;
    int32_t value;
    int32_t stringId;
};

struct SettingListInfo {
    int32_t mainIndex;  // current category, 0-7
    int32_t listIndex;
    int32_t listPage;  // 5
    int32_t listTotal;
    int32_t itemIndex;
    int32_t itemPage;  // 5
    int32_t itemTotal;
    SettingMenuInfo currentMenu;
};

struct KSIntegrityRow {
    char name[128];  // file name without its folder
    int32_t status;  // 0 OK, 1 deleted, 2 changed
};

struct KSIntegrityInfo {
    KSIntegrityRow row[5];
};

PlayListInfo* GuiGetPlayListInfo();
void GuiClearPlayListInfo();
SettingListInfo* GuiGetSettingListInfo();
KSIntegrityInfo* GuiGetKSIntegrityInfo();
