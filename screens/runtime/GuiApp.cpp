#include "GuiApp.h"

#include <atomic>
#include <cstring>

#include "GuiLog.h"
#include "GuiStatusInfo.h"

namespace {
std::atomic<int32_t> gActiveId{-1};
MAINCTL_INFO gAppInfo;
PlayerInfo gPlayerInfo;

bool HasScreen(int32_t id) {
    // No screen objects are registered in this build.
    GuiLog(-1, "GuiApp - no screen %d\n", id);
    return false;
}
}  // namespace

void GuiAppCreate() { gActiveId.store(-1); }

void GuiAppDestroy() { gActiveId.store(-1); }

int32_t GuiAppGetActiveId() { return gActiveId.load(); }

void GuiAppChange(int32_t id) {
    if (HasScreen(id)) gActiveId.store(id);
}

void GuiAppChangeLoad(int32_t id, int32_t loadType) {
    GuiLog(0, "GuiAppChangeLoad %d, %d\n", id, loadType);
    GuiAppChange(id);
}

void GuiAppChangeLoadParam(int32_t id, int32_t loadType, int32_t param) {
    GuiLog(0, "GuiAppChangeLoadParam %d, %d, %d\n", id, loadType, param);
    GuiAppChange(id);
}

void GuiAppSetPlayList(int32_t type) {
    PlayListInfo* info = GuiGetPlayListInfo();
    info->totalNum = 0;
    info->currNum = 0;
    info->fileListType = type;
}

void GuiAppClearStatus() {
    memset(&gAppInfo, 0, sizeof gAppInfo);
    memset(&gPlayerInfo, 0, sizeof gPlayerInfo);
}

MAINCTL_INFO* GuiGetAppInfo() { return &gAppInfo; }

PlayerInfo* GuiGetPlayerInfo() { return &gPlayerInfo; }
