/*
 * Keeps a table of screens and the id of the active one, and moves between them. A full switch
 * calls Exit on the old screen, stores the new id and then calls Reload on the new screen; an id
 * without a screen still becomes active and is logged. Most routes that run such a switch first
 * record where to return to, so the entering screen can already read it. Other routes only store
 * an id or issue a command, with no Exit or Reload. The table owns its screens, while the status
 * blocks beside it are plain memory handed out by pointer.
 */
#include "GuiApp.h"

#include <atomic>
#include <cstring>

#include "GuiIpcSend.h"
#include "GuiLog.h"
#include "GuiProcess.h"
#include "GuiStatusInfo.h"
#include "GuiUiThread.h"
#include "IpcMessage.h"

namespace {

// Atomic, unlike the other state here, so a single load or store of the id needs no lock.
std::atomic<int32_t> gActiveId{-1};
CApplicationBase* gTable[GUI_APP_SLOTS] = {};
MAINCTL_INFO gAppInfo;
PlayerInfo gPlayerInfo;
// The calibration screen's return: 0 until a route sets it, so a calibration
// entered by the start mode alone goes back nowhere.
int32_t gCalibrationReturn = 0;
// Starts at 1, the recording screen's id, which is the answer until an integrity route sets it.
int32_t gKSReturn = 1;
int32_t gSleepStart = 0;

struct ParkEvent {
    int32_t present = 0, gsensor = 0, motion = 0;
    GuiParkTime start{}, end{};
} gPark;

struct ScreenDef {
    int32_t id;
    const char* name;
    const char* debug;
};
// Creation order; the integrity screen sits in slot 9.
const ScreenDef kScreens[] = {
    {0, "Notification App", "BB_DEBUG_NOTIFICATION"},   {1, "Recording App", "BB_DEBUG_RECORDING"},
    {2, "Calibration App", "BB_DEBUG_CALIBRATION"},     {3, "PlayFolderMenuApp", "BB_DEBUG_PLAYFOLDERMENU"},
    {4, "PlaylistApp", "BB_DEBUG_PLAYLIST"},            {5, "PlayVideo App", "BB_DEBUG_PLAYVIDEO"},
    {6, "ListSetting App", "BB_DEBUG_SETTING"},         {9, "KS Integrity App", "BB_DEBUG_KSINTEGRITY"},
    {7, "SimpleFactory App", "BB_DEBUG_FACTORY"},       {8, "ImageViewer App", "BB_DEBUG_IMAGEVIEWER"},
    {10, "GPSSense App", "BB_DEBUG_GPSSENSE"},
};

GuiScreenFactory gFactory = nullptr;
void (*gPlayListScan)() = nullptr;

// Any id outside the table, including the -1 for no active screen, yields null, so callers need
// only a null test.
CApplicationBase* At(int32_t id) { return id >= 0 && id < GUI_APP_SLOTS ? gTable[id] : nullptr; }

// The old screen leaves before the id changes, so what the new one posts or
// draws while it enters already counts as the active screen's.
int32_t Leave() {
    const int32_t old = gActiveId.load();
    if (CApplicationBase* s = At(old)) s->Exit();
    return old;
}

void Enter(int32_t id) {
    gActiveId.store(id);
    if (CApplicationBase* s = At(id)) s->Reload();
    else GuiLog(-1, "GuiApp - no screen %d\n", id);
}

void EnterLoad(int32_t id, int32_t loadType, int32_t param) {
    gActiveId.store(id);
    if (CApplicationBase* s = At(id)) s->Reload(loadType, param);
    else GuiLog(-1, "GuiApp - no screen %d\n", id);
}

// Stores an id without Exit or Reload. The logged id and the stored one are separate because a
// record start logs 1 while its own screen stays active.
void SetActiveOnly(int32_t logged, int32_t active) {
    GuiLog(0, "Active App ID Changed. %d -> %d\n", gActiveId.load(), logged);
    gActiveId.store(active);
}

}  // namespace

void GuiAppSetFactory(GuiScreenFactory factory) { gFactory = factory; }

void GuiAppCreate() {
    // Frees the screens of an earlier call first, so creating twice does not leak them.
    GuiAppDestroy();
    for (const ScreenDef& d : kScreens) {
        // The plain screen in slot 9 is built with id 6, while the factory is still asked for id
        // 9.
        const int32_t id = d.id == 9 ? 6 : d.id;
        CApplicationBase* s =
            gFactory != nullptr ? gFactory(d.id, d.name, d.debug, GuiGetDrawSurface(), GuiGetFontTable()) : nullptr;
        // Slots 11 to 13 have no entry in kScreens and stay null unless GuiAppSetScreen fills
        // them.
        gTable[d.id] = s != nullptr ? s : new CPlainScreen(id, d.name, d.debug, GuiGetDrawSurface(), GuiGetFontTable());
    }
    gCalibrationReturn = 0;
    gActiveId.store(-1);
}

void GuiAppDestroy() {
    for (CApplicationBase*& s : gTable) {
        delete s;
        s = nullptr;
    }
    gActiveId.store(-1);
}

void GuiAppReset() {
    for (CApplicationBase* s : gTable)
        if (s) s->Reset(GuiGetDrawSurface(), GuiGetFontTable());
}

CApplicationBase* GuiAppSetScreen(int32_t id, CApplicationBase* screen) {
    // A rejected screen is handed straight back, so the caller still owns it and nothing leaks.
    if (id < 0 || id >= GUI_APP_SLOTS) return screen;
    CApplicationBase* old = gTable[id];
    gTable[id] = screen;
    return old;
}

CApplicationBase* GuiAppGetScreen(int32_t id) { return At(id); }

int32_t GuiAppGetActiveId() { return gActiveId.load(); }

void GuiAppChange(int32_t id) {
    GuiLog(0, "Active App ID Changed. %d -> %d\n", gActiveId.load(), id);
    Leave();
    Enter(id);
}

void GuiAppChangeLoad(int32_t id, int32_t loadType) {
    GuiLog(0, "Active App ID Changed. %d -> %d. loadType:%d\n", gActiveId.load(), id, loadType);
    Leave();
    // Only these screens receive the load type; for any other id it is logged and then dropped.
    if (id == 0 || id == 1 || id == 9) EnterLoad(id, loadType, 0);
    else Enter(id);
}

void GuiAppChangeLoadParam(int32_t id, int32_t loadType, int32_t param) {
    GuiLog(0, "Active App ID Changed. %d -> %d. loadType:%d, param:%d\n", gActiveId.load(), id, loadType, param);
    Leave();
    if (id == 0) EnterLoad(id, loadType, param);
    else Enter(id);
}

void GuiAppChangeSleep(int32_t id) {
    // Set before the switch, so that screen 1 can already see the flag during its Reload.
    if (id == 1) gSleepStart = 1;
    GuiAppChange(id);
}

void GuiAppGotoCalibration() {
    gCalibrationReturn = 1;
    GuiAppChange(2);
}
void GuiAppGotoCalibrationFirst() {
    gCalibrationReturn = -1;
    GuiAppChange(2);
}
void GuiAppGotoCalibrationFromSetting() {
    gCalibrationReturn = 6;
    GuiAppChange(2);
}
void GuiAppGotoCalibrationFromFactory() {
    gCalibrationReturn = 7;
    GuiAppChange(2);
}

void GuiAppCalibrationDone() {
    // Screen 0 becomes the active id without its Reload being called here, and the command follows
    // once the id is in place.
    gActiveId.store(0);
    GuiUiCommand(420);
}

void GuiAppCalibrationRecordStart() {
    // Logs a change to 1 but keeps 2 active, so the calibration screen stays current when the
    // command is issued.
    SetActiveOnly(1, 2);
    GuiLog(0, "Calibration ------> Record Start Request.\n");
    GuiUiCommand(251);
}

void GuiAppCalibrationToSetting() { SetActiveOnly(6, 6); }

void GuiAppGotoSimpleFactory() {
    SetActiveOnly(7, 7);
    GuiAppChange(7);
}

void GuiAppGotoKSIntegrityFromSetting(int32_t loadType) {
    gKSReturn = 6;
    GuiAppChangeLoad(9, loadType);
}
void GuiAppGotoKSIntegrityFromLive(int32_t loadType) {
    gKSReturn = 1;
    GuiAppChangeLoad(9, loadType);
}
void GuiAppKSIntegrityToSetting() { SetActiveOnly(6, 6); }
void GuiAppKSIntegrityToLive() { SetActiveOnly(6, 6); }

void GuiAppKSIntegrityRecordStart() {
    GuiLog(0, "Active App ID Changed. %d -> %d\n", 9, 1);
    gActiveId.store(9);
    GuiLog(0, "KSIntegrity ------> Record Start Request.\n");
    GuiUiCommand(251);
}

void GuiAppGotoSetting() { GuiLog(0, "Active App ID Changed. %d -> %d\n", gActiveId.load(), 6); }
void GuiAppGotoSettingFromLive() { GuiAppGotoSetting(); }
void GuiAppGotoMainMenu() { SetActiveOnly(1, 1); }

void GuiAppSetPlayList(int32_t type) {
    PlayListInfo* info = GuiGetPlayListInfo();
    info->fileListType = type;
    info->totalNum = 0;
    info->currNum = 0;
    // Runs last, so the scan sees the new folder kind and starts from zeroed counts.
    if (gPlayListScan != nullptr) gPlayListScan();
}

void GuiAppSetPlayListScan(void (*scan)()) { gPlayListScan = scan; }

int32_t GuiAppCalibrationReturn() { return gCalibrationReturn; }
int32_t GuiAppKSIntegrityReturn() { return gKSReturn; }
int32_t GuiAppSleepStart() { return gSleepStart; }
void GuiAppClearSleepStart() { gSleepStart = 0; }
int GuiAppAlive() { return GuiIpcSendController(IPC_MSG_ID_MAINCTL_GUI_ALIVE); }

void GuiAppClearStatus() {
    memset(&gAppInfo, 0, sizeof gAppInfo);
    memset(&gPlayerInfo, 0, sizeof gPlayerInfo);
}

MAINCTL_INFO* GuiGetAppInfo() { return &gAppInfo; }
PlayerInfo* GuiGetPlayerInfo() { return &gPlayerInfo; }

void GuiSetParkEventInfo(int32_t gsensor, int32_t motion, const GuiParkTime& start, const GuiParkTime& end) {
    gPark.gsensor = gsensor;
    gPark.motion = motion;
    gPark.start = start;
    gPark.end = end;
    gPark.present = 1;
}

// Null pointers skip their value. The others are written even when the result is 0, and hold zeros
// if no event was ever stored.
int GuiGetParkEventInfo(int32_t* gsensor, int32_t* motion, GuiParkTime* start, GuiParkTime* end) {
    if (gsensor) *gsensor = gPark.gsensor;
    if (motion) *motion = gPark.motion;
    if (start) *start = gPark.start;
    if (end) *end = gPark.end;
    return gPark.present;
}

int GuiHasParkEventInfo() { return gPark.present > 0 ? 1 : 0; }
