/*
 * Receives panelview's IPC records and turns them into screen events, screen changes and updates
 * of shared state. GuiIpcThread applies the start mode, then loops, handing each record to
 * GuiIpcDispatch, which tries the route tables first and the ids with special handling after them.
 * Payloads are copied into the shared status or player block before the screen is called, so
 * handlers see the new values. The run flag must be nonzero before the thread reaches its loop, or
 * it ends without reading a record.
 */
#include "GuiIpcThread.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "GuiIpcSend.h"
#include "GuiProcess.h"
#include "GuiScreenShot.h"
#include "GuiWindowHooks.h"
#include "setting.h"

#include "GuiApp.h"
#include "GuiLog.h"
#include "ipcmessage.h"

namespace {
// Starts at zero and is not changed in this code. GuiIpcThreadRunFlag returns a reference, so
// whoever starts or stops the thread sets the very flag the loop tests.
std::atomic<int32_t> gRun{0};
}  // namespace

std::atomic<int32_t>& GuiIpcThreadRunFlag() { return gRun; }

// Maps the start mode to the first screen. A mode with no case of its own, negative ones included,
// ends in the default load.
void GuiIpcApplyStartMode(int32_t mode) {
    MAINCTL_INFO* info = GuiGetAppInfo();
    switch (mode) {
        case 0: GuiAppChangeLoadParam(0, 1, 0); break;
        case 1: GuiAppChangeLoadParam(0, 1, 1); break;
        case 2: GuiAppChangeLoad(0, 2); break;
        case 3: GuiAppChangeLoad(0, 3); break;
        case 4: GuiAppChange(2); break;
        case 5:
        case 6:
            // Mode 5 gives recordMode 0 and mode 6 gives 1. Both fields are set before
            // GuiAppChange, so they are in place when the change runs.
            info->recordMode = mode == 5 ? 0 : 1;
            info->recordStatus = 1;
            GuiAppChange(1);
            break;
        case 7:
            // The play list is chosen before the change, in the same order as for message 2094.
            GuiAppSetPlayList(0);
            GuiAppChange(4);
            break;
        case 8: GuiAppChange(6); break;
        case 9: GuiAppChangeLoad(0, 4); break;
        case 10: GuiAppChangeLoad(0, 7); break;
        case 11: GuiAppChangeLoad(0, 5); break;
        case 12: GuiAppChangeLoadParam(0, 8, 0); break;
        case 13: GuiAppChangeLoad(0, 12); break;
        case 14: GuiAppChangeLoad(0, 9); break;
        case 15: GuiAppChangeLoad(0, 21); break;
        case 16: GuiAppChangeLoad(0, 23); break;
        case 18: GuiAppChangeLoad(0, 25); break;
        case 21: GuiAppChange(8); break;
        case 19: GuiPopupTour(0); break;
        case 20: GuiPopupTour(1); break;
        case 22:
            GuiImageTour();
            GuiAppChangeLoad(0, 1);
            break;
        case 17:
        // The mode is passed on because two modes share this call.
        case 23: GuiStartTestWindow(mode); break;
        case 24:
        case 25:
        // These modes open nothing. They are listed so that they don't fall into the default load.
        case 26: break;
        default: GuiAppChangeLoad(0, 1); break;
    }
}

namespace {

// The last touch sent by Mouse. Gesture records are built on top of it, which gives them a
// position. It has no lock, so GuiIpcDispatch is to be called from one thread at a time.
GuiMouseEvent gLastMouse{};

// One table row, tying an IPC id to its log line and to the event sent to the screen. The table a
// row sits in decides what else happens, such as a payload copy. In kLogOnly the event value is
// not used.
struct Route {
    int ipc;
    const char* name;  // log text after "gui ipc msg : "
    int level;         // 99: no log line
    int event;
};

// clang-format off
// Controller events: copy the status block, then the user event.
const Route kCopyEvents[] = {
    {2031, "IPC_MSG_ID_PANELVIEW_DRIVE_STOP", 2, 256}, {2034, "IPC_MSG_ID_PANELVIEW_PARK_STOP", 2, 262},
    {2035, "IPC_MSG_ID_PANELVIEW_LIVE_START", 2, 265}, {2036, "IPC_MSG_ID_PANELVIEW_LIVE_STOP", 2, 266},
    {2037, "IPC_MSG_ID_PANELVIEW_GSENSOR_START", 2, 291}, {2038, "IPC_MSG_ID_PANELVIEW_GSENSOR_STOP", 2, 293},
    {2039, "IPC_MSG_ID_PANELVIEW_MOTION_START", 2, 294}, {2040, "IPC_MSG_ID_PANELVIEW_MOTION_STOP", 2, 296},
    {2041, "IPC_MSG_ID_PANELVIEW_MANUAL_START", 2, 297}, {2042, "IPC_MSG_ID_PANELVIEW_MANUAL_STOP", 2, 299},
    {2043, "IPC_MSG_ID_PANELVIEW_SNAPSHOT_START", 2, 300}, {2044, "IPC_MSG_ID_PANELVIEW_SNAPSHOT_STOP", 2, 302},
    {2045, "IPC_MSG_ID_PANELVIEW_LDWS_LEFT", 2, 271}, {2046, "IPC_MSG_ID_PANELVIEW_LDWS_RIGHT", 2, 272},
    {2047, "IPC_MSG_ID_PANELVIEW_LDWS_END", 2, 273}, {2048, "IPC_MSG_ID_PANELVIEW_FCWS", 2, 274},
    {2049, "IPC_MSG_ID_PANELVIEW_FCWS_END", 2, 275}, {2050, "IPC_MSG_ID_PANELVIEW_STOP_GO", 2, 276},
    {2051, "IPC_MSG_ID_PANELVIEW_STOP_GO_END", 2, 277}, {2053, "IPC_MSG_ID_PANELVIEW_MODE_CHANGE", 2, 267},
    {2054, "IPC_MSG_ID_PANELVIEW_RCWS", 2, 278}, {2055, "IPC_MSG_ID_PANELVIEW_RCWS_END", 2, 281},
    {2056, "IPC_MSG_ID_PANELVIEW_PCWS", 2, 282}, {2057, "IPC_MSG_ID_PANELVIEW_PCWS_END", 2, 283},
    {2058, "IPC_MSG_ID_PANELVIEW_PCWS_REAR", 2, 284}, {2059, "IPC_MSG_ID_PANELVIEW_PCWS_REAR_END", 2, 285},
    {2071, "IPC_MSG_ID_PANELVIEW_GPS_CONNECT", 2, 233}, {2072, "IPC_MSG_ID_PANELVIEW_GPS_DISCONNECT", 2, 234},
    {2073, "IPC_MSG_ID_PANELVIEW_GPS_RECEIVE_OK", 2, 235}, {2074, "IPC_MSG_ID_PANELVIEW_GPS_TIME_SYNC", 2, 236},
    {2075, "IPC_MSG_ID_PANELVIEW_GPS_ACTIVATE", 2, 237}, {2076, "IPC_MSG_ID_PANELVIEW_GPS_ACTIVATE", 2, 238},
    {2080, "IPC_MSG_ID_PANELVIEW_PARK_EVENT_GSENSOR_POPUP", 2, 244},
    {2081, "IPC_MSG_ID_PANELVIEW_PARK_EVENT_MOTION_POPUP", 2, 243},
    {2082, "IPC_MSG_ID_PANELVIEW_PARK_EVENT_GSENSOR_POPUP", 2, 245},
    {2083, "IPC_MSG_ID_PANELVIEW_PARK_EVENT_MENUAL_POPUP", 2, 246},
};
// Events without a copy.
const Route kEvents[] = {
    {2012, "IPC_MSG_ID_PANELVIEW_RE_CALIBRATION", 2, 216},
    {2014, "IPC_MSG_ID_PANELVIEW_MOUSE_TOUCH_TIME_UPDATE", 3, 430},
    {2066, "IPC_MSG_ID_PANELVIEW_EXIT_PLAY", 2, 387}, {2069, "IPC_MSG_ID_PANELVIEW_EXIT_SETTING", 2, 320},
    {2070, "IPC_MSG_ID_PANELVIEW_EXIT_SETTING_REQUEST_LIVE", 0, 324},
    {2084, "IPC_MSG_ID_PANELVIEW_REAR_GEAR_ON", 3, 241}, {2085, "IPC_MSG_ID_PANELVIEW_REAR_GEAR_OFF", 3, 242},
    {2086, "IPC_MSG_ID_PANELVIEW_TEMP_CLEAR", 2, 227}, {2087, "IPC_MSG_ID_PANELVIEW_TEMP_LCD_OFF", 2, 228},
    {2088, "IPC_MSG_ID_PANELVIEW_TEMP_POWER_OFF", 2, 229},
    {2091, "IPC_MSG_ID_PANELVIEW_BATTERY_LOW_VOLTAGE", 2, 232},
    {2111, "", 99, 407}, {2112, "", 99, 408}, {2113, "", 99, 409},
    {4067, "IPC_MSG_ID_PANELVIEW_LCD_ON_OFF_TEST", 2, 431},
};
// Player reports: copy into the player block, then the event.
const Route kPlayer[] = {
    {2098, "IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START", 2, 395}, {2099, "IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_PAUSED", 2, 396},
    {2100, "IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_RESUME", 2, 397}, {2101, "IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_STOP", 2, 398},
    {2102, "IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE", 2, 399},
    {2103, "IPC_MSG_ID_PANELVIEW_PLAYER_BEGINING_OF_FILE", 2, 400},
    {2104, "IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR", 2, 401}, {2105, "IPC_MSG_ID_PANELVIEW_PLAYER_THUMB_OK", 2, 402},
    {2106, "IPC_MSG_ID_PANELVIEW_PLAYER_THUMB_ERROR", 2, 403}, {2107, "IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE", 4, 382},
    {2108, "IPC_MSG_ID_PANELVIEW_PLAYER_CH_CHANGE", 2, 404},
    {2109, "IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_SUCCESS", 2, 405},
    {2110, "IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_FAIL", 2, 406},
};
// Only logged.
const Route kLogOnly[] = {
    {2001, "IPC_MSG_ID_PANELVIEW_END", 2, 0}, {2020, "IPC_MSG_ID_PANELVIEW_RESET", 2, 0},
    {2021, "IPC_MSG_ID_PANELVIEW_POWER_ON", 2, 0}, {2022, "IPC_MSG_ID_PANELVIEW_POWER_OFF", 2, 0},
    {2023, "IPC_MSG_ID_PANELVIEW_SD_INSERT", 2, 0}, {2024, "IPC_MSG_ID_PANELVIEW_SD_REMOVE", 2, 0},
    {2025, "IPC_MSG_ID_PANELVIEW_SD_EMPTY", 2, 0}, {2026, "IPC_MSG_ID_PANELVIEW_SD_ERROR", 2, 0},
    {2027, "IPC_MSG_ID_PANELVIEW_SD_NOTSUPPORT", 2, 0}, {2028, "IPC_MSG_ID_PANELVIEW_SD_FORMAT_START", 2, 0},
    {2029, "IPC_MSG_ID_PANELVIEW_SD_FORMAT_END", 2, 0}, {2068, "IPC_MSG_ID_PANELVIEW_SAVE_SETTING", 2, 0},
    {2089, "IPC_MSG_ID_PANELVIEW_TEMP_AUTO_LCD_OFF_ENABLE", 2, 0},
    {2090, "IPC_MSG_ID_PANELVIEW_TEMP_AUTO_LCD_OFF_DISABLE", 2, 0},
    {2096, "IPC_MSG_ID_PANELVIEW_SCREENSHOT_SAVE", 2, 0}, {2077, "IPC_MSG_ID_PANELVIEW_WIFI_ON", 3, 0},
    {2078, "IPC_MSG_ID_PANELVIEW_WIFI_OFF", 3, 0}, {2079, "IPC_MSG_ID_PANELVIEW_WIFI_OFF", 3, 0},
    {2114, "", 99, 0},
};
// clang-format on

template <size_t N>
const Route* Find(const Route (&table)[N], int id) {
    // Linear search that returns the first match, or null so that GuiIpcDispatch goes on to the
    // next table. The tables are tried in a fixed order, so an id listed in two would only ever
    // use the earlier one.
    for (const Route& r : table)
        if (r.ipc == id) return &r;
    return nullptr;
}

void LogRoute(const Route& r) {
    if (r.level != 99) GuiLog(r.level, "gui ipc msg : %s\n", r.name);
}

// At most the record's size (and 800) bytes, never more than the block.
void CopyInto(void* block, size_t size, const IPCMessage& msg) {
    // Tested before the cast, because a negative size turned into size_t would be huge and would
    // then be cut down to a full copy.
    if (msg.size <= 0) return;
    size_t n = static_cast<size_t>(msg.size);
    if (n > sizeof msg.data) n = sizeof msg.data;
    // A record shorter than the block overwrites only its front; the remaining fields keep their
    // earlier values.
    if (n > size) n = size;
    std::memcpy(block, msg.data, n);
}

void CopyApp(const IPCMessage& msg) { CopyInto(GuiGetAppInfo(), sizeof(MAINCTL_INFO), msg); }

// Reads the i-th 32-bit word of the payload, or 0 when the record is too short to hold it. Word 1
// needs a size of at least 8, so a 4-byte record yields word 0 and then 0.
int32_t Word(const IPCMessage& msg, int i) {
    if (msg.size < 4 * (i + 1)) return 0;
    int32_t w;
    std::memcpy(&w, msg.data + 4 * i, 4);
    return w;
}

// The event carries only its id, and its data words stay zero. A screen that needs details reads
// them from the shared blocks, which the caller has filled beforehand where the route asks for it.
void User(CApplicationBase* screen, int event) {
    GuiUserEvent e{};
    e.id = event;
    screen->onUserEvent(e);
}

void Mouse(CApplicationBase* screen, int type, int32_t x, int32_t y, int32_t interval) {
    GuiMouseEvent e{};
    e.type = type;
    e.x = x;
    e.y = y;
    e.interval = interval;
    // Remembered before the screen is called, so the stored touch is already current while the
    // handler runs.
    gLastMouse = e;
    screen->onMouseEvent(e);
}

void DumpPlayer() {
    // Logs the shared block rather than the record, so after a short record the output mixes new
    // fields with ones kept from before.
    const PlayerInfo* p = GuiGetPlayerInfo();
    // The precision limits how much of each text field is read, even if it has no terminator.
    GuiLog(4, "player version    - %.10s\n", p->version);
    GuiLog(4, "player filePath   - %.64s\n", p->filePath[0]);
    GuiLog(4, "player playFileType-%d\n", p->playFileType);
    GuiLog(4, "player playStatus - %d\n", p->playStatus);
    GuiLog(4, "player playTime   - %d\n", p->playTime);
    GuiLog(4, "player totalTime  - %d\n", p->totalTime);
    GuiLog(4, "player playSpeed  - %d\n", p->playSpeed);
    GuiLog(4, "player chNum      - %d\n", p->chNum);
    GuiLog(4, "player pipPos     - %d\n", p->pipPos);
    GuiLog(4, "player pipType    - %d\n", p->pipType);
    GuiLog(4, "player zoomStep   - %d\n", p->zoomStep);
    GuiLog(4, "player errorStatus- %d\n", p->errorStatus);
}

// Works like DumpPlayer, but on the status block as it stands after CopyApp.
void DumpApp() {
    const MAINCTL_INFO* a = GuiGetAppInfo();
    GuiLog(4, "app version      - %.20s\n", a->version);
    GuiLog(4, "app powerStatus  - %d\n", a->powerStatus);
    GuiLog(4, "app recordMode   - %d\n", a->recordMode);
    GuiLog(4, "app recordStatus - %d\n", a->recordStatus);
    GuiLog(4, "app eventStatus  - %d\n", a->eventStatus);
    GuiLog(4, "app playEnter    - %d\n", a->playEnter);
    GuiLog(4, "app settingEnter - %d\n", a->settingEnter);
    GuiLog(4, "app snapshotStatus-%d\n", a->snapshotStatus);
    GuiLog(4, "app parkGsensorEventNum- %d\n", a->parkGsensorEventNum);
    GuiLog(4, "app parkMotionEventNum - %d\n", a->parkMotionEventNum);
    GuiLog(4, "app rearConnect  - %d\n", a->rearConnect);
    GuiLog(4, "app rearNum      - %d\n", a->rearNum);
    GuiLog(4, "app gpsStatus    - %d\n", a->gpsStatus);
    GuiLog(4, "app gpsLatitude  - %3.4f\n", static_cast<double>(a->gpsLatitude));
    GuiLog(4, "app gpsLongitude - %3.4f\n", static_cast<double>(a->gpsLongitude));
    GuiLog(4, "app gpsSpeed     - %3.4f\n", static_cast<double>(a->gpsSpeed));
    GuiLog(4, "app accStatus    - %d\n", a->accStatus);
    GuiLog(4, "app voltageType  - %d\n", a->voltageType);
    GuiLog(4, "app voltageLevel - %2.1f\n", static_cast<double>(a->voltageLevel));
    GuiLog(4, "app sdStatus     - %d\n", a->sdStatus);
    GuiLog(4, "app gsensorX     - %3.4f\n", static_cast<double>(a->gsensorX));
    GuiLog(4, "app gsensorY     - %3.4f\n", static_cast<double>(a->gsensorY));
    GuiLog(4, "app gsensorZ     - %3.4f\n", static_cast<double>(a->gsensorZ));
    for (int i = 0; i < 3; ++i) GuiLog(4, "app rawRearStatus[%d]- %d\n", i, a->rawRearStatus[i]);
    GuiLog(4, "app rawAccStatus - %d\n", a->rawAccStatus);
    GuiLog(4, "app rawDcStatus  - %d\n", a->rawDcStatus);
}

void Switch(const IPCMessage& msg) {
    // Points at the live shared block, not a snapshot, so values read after CopyApp are the ones
    // that have just arrived.
    const MAINCTL_INFO* a = GuiGetAppInfo();
    switch (msg.id) {
    case 2002: GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_CALIBRATION\n"); CopyApp(msg); GuiAppGotoCalibration(); break;
    case 2003:
        GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_CALIBRATION_FIRST\n");
        CopyApp(msg);
        GuiAppGotoCalibrationFirst();
        break;
    case 2004:
        GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_FACTORY\n");
        CopyApp(msg);
        GuiAppGotoCalibrationFromFactory();
        break;
    case 2005:
        GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_SIMPLE_FACTORY\n");
        CopyApp(msg);
        // tslib takes its calibration file from this variable, so it is set before the factory
        // screen is opened. The last argument replaces an existing value, and the setting lasts
        // for the rest of the process.
        setenv("TSLIB_CALIBFILE", "/mnt/blackbox/bin/default_pointercal", 1);
        GuiAppGotoSimpleFactory();
        break;
    case 2006: {
        const int32_t kind = Word(msg, 0), param = Word(msg, 1);
        GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_NOTIFICATION. type:%d, param:%d\n", kind, param);
        // Only these kinds pass the second word on. A payload of {34, 2} loads 34 with parameter
        // 2, while {5, 2} loads 5 and the 2 appears only in the log.
        if (kind == 8 || kind == 34 || kind == 36 || kind == 37 || kind == 38 || kind == 39)
            GuiAppChangeLoadParam(0, kind, param);
        else
            GuiAppChangeLoad(0, kind);
        break;
    }
    case 2030:
    case 2032:
    case 2033:
        // Has to come before the log line, which prints realParkMode and recordMode from the block
        // being updated.
        CopyApp(msg);
        GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_%s(realParkMode:%d,recordMode:%d)\n",
               msg.id == 2030 ? "DRIVE_START" : msg.id == 2032 ? "PARK_START" : "PARK_START_SLEEP", a->realParkMode,
               a->recordMode);
        // Of the three ids, only 2033 takes the sleep path; 2030 and 2032 lead to the same change
        // and differ just in their log text.
        if (msg.id == 2033) GuiAppChangeSleep(1);
        else GuiAppChange(1);
        break;
    case 2052: GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_RECORD_MENU_ON\n"); CopyApp(msg); GuiAppChangeLoad(1, 1); break;
    case 2094: GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_GOTO_PLAY\n"); GuiAppSetPlayList(0); GuiAppChange(4); break;
    case 2095: GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_GOTO_SETTING\n"); GuiAppChange(6); break;
    case 2097: GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_GOTO_IMAGE\n"); GuiAppChange(8); break;
    }
}

// Must list the same ids as the cases in Switch. An id missing here never reaches its case, and
// one listed only here would be swallowed without an "Unknown msg" line.
bool IsSwitch(int id) {
    switch (id) {
    case 2002: case 2003: case 2004: case 2005: case 2006: case 2030: case 2032: case 2033:
    case 2052: case 2094: case 2095: case 2097: return true;
    default: return false;
    }
}

}  // namespace

void GuiIpcDispatch(const IPCMessage& msg) {
    // With no active app the record is dropped whole: its payload isn't copied into the shared
    // blocks either.
    if (GuiAppGetActiveId() == -1) {
        GuiLog(-1, "[ERROR] gui ipc msg : App ID is None. Skip msg - %ld\n", static_cast<long>(msg.id));
        return;
    }
    // Looked up again for each record, as an earlier one may have changed the active screen.
    CApplicationBase* screen = GuiAppGetScreen(GuiAppGetActiveId());
    if (!screen) {
        GuiLog(-1, "gui ipc msg : no screen %d. Skip msg - %ld\n", GuiAppGetActiveId(), static_cast<long>(msg.id));
        return;
    }
    const int id = msg.id;
    if (const Route* r = Find(kCopyEvents, id)) {
        LogRoute(*r);
        // Copied before the event goes out, so onUserEvent reads the new status. For id 2035 the
        // steps are a level 2 log line, this copy, then event 265.
        CopyApp(msg);
        User(screen, r->event);
    } else if (const Route* r = Find(kEvents, id)) {
        LogRoute(*r);
        User(screen, r->event);
    } else if (const Route* r = Find(kPlayer, id)) {
        // Id 2107 is logged after the screen has handled it, together with a dump of the player
        // block; the other player reports are logged first.
        if (id != 2107) LogRoute(*r);
        CopyInto(GuiGetPlayerInfo(), sizeof(PlayerInfo), msg);
        User(screen, r->event);
        if (id == 2107) {
            LogRoute(*r);
            DumpPlayer();
        }
    } else if (const Route* r = Find(kLogOnly, id)) {
        // Neither copies the payload nor tells the screen.
        LogRoute(*r);
    } else if (IsSwitch(id)) {
        Switch(msg);
    } else if (id == 2007 || id == 2008) {
        // The payload is x, y and interval as three words; any that the record doesn't hold read
        // as 0.
        const int32_t x = Word(msg, 0), y = Word(msg, 1), interval = Word(msg, 2);
        GuiLog(0, "gui ipc msg : IPC_MSG_ID_PANELVIEW_MOUSE_%s x:%d, y:%d, interval:%d\n", id == 2007 ? "DOWN" : "UP",
               x, y, interval);
        // On release the controller is told first, then the screen gets its event. The result of
        // the send is not checked, so the touch is delivered either way.
        if (id == 2008) GuiIpcSendController(IPC_MSG_ID_MAINCTL_ENTER_MENU_UPDATE);
        Mouse(screen, id == 2007 ? 211 : 212, x, y, interval);
    } else if (id == 2010 || id == 2011) {
        // A gesture record brings no position of its own, so x, y and interval come from the last
        // touch and only the type and payload are replaced. The stored touch itself stays as it
        // was.
        GuiMouseEvent e = gLastMouse;
        e.type = id == 2010 ? 214 : 215;
        std::memset(e.data, 0, sizeof e.data);
        // At most six words, 24 bytes, are taken. The clearing just above leaves zeros where a
        // shorter record ends.
        CopyInto(e.data, sizeof e.data, msg);
        GuiLog(3, "gui ipc msg : IPC_MSG_ID_PANELVIEW_GESTURE type-%d\n", e.data[0]);
        screen->onMouseEvent(e);
    } else if (id == 2115) {
        const int32_t x = Word(msg, 0), y = Word(msg, 1);
        // One record stands for a whole tap: down and up at the same point with interval 0. Unlike
        // 2008, it sends nothing to the controller.
        Mouse(screen, 211, x, y, 0);
        Mouse(screen, 212, x, y, 0);
    } else if (id == 2092 || id == 2093) {
        GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_KEY_%s\n", id == 2092 ? "DOWN" : "UP");
        // The screen gets 223 for a press and 224 for a release, with the first payload word as
        // the second argument.
        screen->onKeyEvent(id == 2092 ? 223 : 224, Word(msg, 0));
    } else if (id == 2019) {
        GuiLog(4, "gui ipc msg : IPC_MSG_ID_PANELVIEW_TIMER - %ld\n", static_cast<long>(Word(msg, 0)));
        screen->onTimerEvent(Word(msg, 0));
    } else if (id == 2067) {
        GuiLog(2, "gui ipc msg : IPC_MSG_ID_PANELVIEW_LOADSETTING\n");
        SettingLoad(0);
    } else if (id == 2116) {
        // Refreshes the status block without raising an event, so a screen sees the new values
        // only when it next reads the block.
        CopyApp(msg);
        GuiLog(4, "gui ipc msg : IPC_MSG_ID_PANELVIEW_APPUPDATE - %d\n", msg.size);
        DumpApp();
    } else if (id == 2118) {
        GuiLog(-1, "gui ipc msg : IPC_MSG_ID_PANELVIEW_EXIT_SLEEP\n");
        GuiSetExitSleep(1);
    } else if (id == 2117) {
        GuiLog(-1, "gui ipc msg : IPC_MSG_ID_PANELVIEW_ENTER_SLEEP\n");
    } else {
        // Reached only when no table and no branch above knows the id; the payload is ignored.
        GuiLog(-1, "gui ipc msg : Unknown msg - %ld\n", static_cast<long>(id));
    }
}

void* GuiIpcThread(void* arg) {
    // The thread argument is the start mode itself stored in a pointer, not an address, so there
    // is nothing to dereference or free. Going through intptr_t first keeps the narrowing to 32
    // bits explicit.
    const int32_t mode = static_cast<int32_t>(reinterpret_cast<intptr_t>(arg));
    GuiLog(0, "run IPC Gui Thread : %d\n", mode);
    // Runs before the first receive, since GuiIpcDispatch discards records as long as no app is
    // active.
    GuiIpcApplyStartMode(mode);
    // Tested only between records, so a record already being dispatched is finished before the
    // thread stops.
    while (gRun.load() != 0) {
        IPCMessage msg;
        // Waits for a record; a stop wakes it.
        if (IPCMessageReceiveBlocked(&msg, IPC_MSG_TYPE_PANELVIEW) < 1) {
            // After a failed or empty receive, the 10 ms pause keeps a repeating failure from
            // spinning the CPU. The flag is then tested again, which is how a woken thread gets to
            // stop. The unfilled msg is never dispatched.
            usleep(10000);
            continue;
        }
        GuiIpcDispatch(msg);
    }
    GuiLog(0, "stop IPC Gui Thread\n");
    return nullptr;
}
