/*
 * Draws a hardware check page and refreshes it on a timer. Reload clears the area, fetches the
 * controller's data, draws once and starts the timer; each expiry runs Refresh, which formats the
 * rows from that data and repaints. A touch release goes to TouchTest, which sets marks and opens
 * the microphone path, so its result shows at the next refresh. Exit stops the page's timers and
 * closes the path if the microphone timer still runs.
 */
#include "CSimpleFactory.h"

#include <unistd.h>

#include <cstdio>

#include "BoardPath.h"
#include "BoardRunner.h"
#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiResource.h"
#include "GuiUiThread.h"
#include "timer.h"

namespace {

constexpr int kTimerUpdate = 23;   // GUI_TIMER_ID_FACTORY_UPDATE
constexpr int kTimerMicTest = 24;  // GUI_TIMER_ID_FACTORY_MIC_TEST
constexpr int kTimerPowerOnUpdate = 1, kTimerUpgradeUpdate = 2;
constexpr int kSpeakerTest = 331;  // GUI_MSG_ID_UI_SPEAKER_TEST
const char* const kMicOn = "amixer -c 0 sset 'SPXMIX Mixer Mic1',0 on";
const char* const kMicOff = "amixer -c 0 sset 'SPXMIX Mixer Mic1',0 off";
const char* const kLabels[CSimpleFactory::kRows] = {" F/W Version", " RTC",         " SD",  " TOUCH", " GSensor",
                                                    " GPS",         " Voltage",     " Temperature", " ACC", " Rear"};

// Either the disk node or its first partition is enough, so the SD row tells that the device
// exists, not that the card is mounted or readable.
bool CardPresent() {
    char path[64];
    std::snprintf(path, sizeof path, "/dev/%s", "mmcblk0");
    if (BoardAccess(path, F_OK) == 0) return true;
    std::snprintf(path, sizeof path, "/dev/%sp1", "mmcblk0");
    return BoardAccess(path, F_OK) == 0;
}

const char* Mark(int32_t flag) { return flag ? "O" : "X"; }

}  // namespace

CSimpleFactory::CSimpleFactory(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                               TTF_Font** fonts)
    : CScreenPage(id, name, debugVariable, surface, fonts) {
    Log(0, "Init\n");
}

CSimpleFactory::~CSimpleFactory() {
    Log(0, "~%s\n", name_ ? name_ : "");
    CSimpleFactory::Exit();
}

void CSimpleFactory::Exit() {
    Log(0, "Exit\n");
    // Set before the timers are stopped, so an expiry that still arrives is dropped by Exited.
    exit_ = 1;
    // Expiries reach whichever screen is active, so the page's timers end
    // with it, and a microphone path it opened is closed again.
    KillTimer(kTimerUpdate);
    if (IsTimerStart(kTimerMicTest) > 0) {
        KillTimer(kTimerMicTest);
        BoardShell(kMicOff);
    }
}

void CSimpleFactory::Reload() {
    if (surface_ != nullptr) {
        GuiDirectDrawFillRect(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]), 0, 0);
        GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
    }
    // Refresh reads through info_ without a test, so this must come before it. Taking the current
    // G-sensor values as the last ones lets the row start at "--" until a reading differs.
    info_ = GuiGetAppInfo();
    lastX_ = info_->gsensorX;
    lastY_ = info_->gsensorY;
    lastZ_ = info_->gsensorZ;
    gsensorMoved_ = 0;
    speakerCount_ = 0;
    Refresh();
    StartTimer(kTimerUpdate, 1000);
    KillTimer(kTimerMicTest);
    KillTimer(kTimerPowerOnUpdate);
    KillTimer(kTimerUpgradeUpdate);
    exit_ = 0;
}

void CSimpleFactory::Refresh() {
    const MAINCTL_INFO& a = *info_;
    const int w = area_[2], h = area_[3];
    char* v[kRows];
    for (int i = 0; i < kRows; ++i) v[i] = values_[i];
    const size_t n = sizeof values_[0];
    std::snprintf(v[0], n, ": %d.%d%d", 1, 0, 3);
    if (a.rtcType)
        std::snprintf(v[1], n, ": %04d/%02d/%02d %02d:%02d:%02d", a.rtcTime.year, a.rtcTime.month, a.rtcTime.day,
                      a.rtcTime.hour, a.rtcTime.minute, a.rtcTime.second);
    else
        std::snprintf(v[1], n, ": ----/--/-- --:--:--(Ext RTC Error)");
    std::snprintf(v[2], n, "%s", CardPresent() ? ": IN" : ": OUT");
    std::snprintf(v[3], n, ": %s(L:%s, R:%s, C:%s)", touchSeen_ ? "OK" : "--", Mark(touchLeft_), Mark(touchRight_),
                  Mark(touchCentre_));
    // A change on one axis since the previous refresh is enough, and gsensorMoved_ then keeps the
    // row at OK even when the sensor comes to rest.
    if (!gsensorMoved_ && a.gsensorX == lastX_ && a.gsensorY == lastY_ && a.gsensorZ == lastZ_) {
        std::snprintf(v[4], n, ": --");
    } else {
        gsensorMoved_ = 1;
        std::snprintf(v[4], n, ": OK(X:%+1.2fG,Y:%+1.2fG,Z:%+1.2fG)", static_cast<double>(lastX_),
                      static_cast<double>(lastY_), static_cast<double>(lastZ_));
    }
    lastX_ = a.gsensorX;
    lastY_ = a.gsensorY;
    lastZ_ = a.gsensorZ;
    std::snprintf(v[5], n, ": %s", a.gpsStatus > 0 ? "OK" : "--");
    // The limit itself does not pass: 10.0 gives "--(10.0V)", while 12.3 gives "OK(12.3V)".
    std::snprintf(v[6], n, ": %s(%2.1fV)", a.voltageLevel > 10.0f ? "OK" : "--", static_cast<double>(a.voltageLevel));
    std::snprintf(v[7], n, ": %s(%d'C)", a.temperature > 0 ? "OK" : "--", a.temperature);
    std::snprintf(v[8], n, ": %s", a.rawAccStatus > 0 ? "IN" : "OUT");
    std::snprintf(v[9], n, ": %s", a.rawRearStatus[0] > 0 ? "IN" : "OUT");

    if (surface_ != nullptr) {
        GuiDrawFillRect(surface_, GuiPoint(0, h / 2), GuiSize(w, h - h / 2), GuiGetIndexColor(surface_, 1));
        const int bars[5] = {0, 2, 3, 4, 5};
        for (int i = 0; i < 5; ++i)
            GuiDrawFillRect(surface_, GuiPoint(w - 150 + 30 * i, h / 2), GuiSize(30, h - h / 2),
                            GuiGetIndexColor(surface_, bars[i]));
        // With the default 480 by 320 area the squares start at (47,47), (427,47) and (237,157).
        // Being 6 wide, they centre on (50,50), (430,50) and (240,160), the middles of the ranges
        // in TouchTest, so the two places must change together.
        const int markers[3][2] = {{47, 47}, {w - 53, 47}, {w / 2 - 3, h / 2 - 3}};
        for (const auto& m : markers)
            GuiDrawFillRect(surface_, GuiPoint(m[0], m[1]), GuiSize(6, 6), GuiGetIndexColor(surface_, 2));
        SDL_Color white;
        GuiGetIndexRGB(&white, 0);
        TTF_Font* font = fonts_ != nullptr ? fonts_[0] : nullptr;
        for (int i = 0; i < kRows; ++i) {
            // With h = 320 the ten rows start at 165 and the last one ends at 305. The value
            // column stops where the bars begin, 150 from the right edge.
            const int y = h / 2 + 5 + 14 * i;
            GuiDrawStringAlign(surface_, GuiPoint(0, y), GuiSize(100, 14), font, kLabels[i], &white, 0, 0);
            GuiDrawStringAlign(surface_, GuiPoint(100, y), GuiSize(w - 150 - 100, 14), font, values_[i], &white, 0,
                               0);
        }
        GuiUpdateArea(surface_, 0, h / 2, w, h - h / 2, 1);
        for (const auto& m : markers) GuiUpdateArea(surface_, m[0], m[1], 6, 6, 1);
    }
    // Reload sets the count to 0, so its own refresh sends the first test; the next goes out five
    // refreshes later, when the count has wrapped from 4 to 0.
    if (speakerCount_ == 0) GuiUiCommand(kSpeakerTest);
    speakerCount_ = (speakerCount_ + 1) % 5;
}

// Marks are set here and not cleared, so a target once hit stays marked. A release outside all
// three targets still sets touchSeen_ and opens the microphone path.
void CSimpleFactory::TouchTest(int32_t x, int32_t y) {
    const int w = area_[2], h = area_[3];
    if (x >= 30 && x <= 70 && y >= 30 && y <= 70) touchLeft_ = 1;
    else if (x >= w - 70 && x <= w - 30 && y >= 30 && y <= 70) touchRight_ = 1;
    else if (x >= w / 2 - 20 && x <= w / 2 + 20 && y >= h / 2 - 20 && y <= h / 2 + 20) touchCentre_ = 1;
    BoardShell(kMicOn);
    StartTimer(kTimerMicTest, 1000);
    touchSeen_ = 1;
}

void CSimpleFactory::onKeyEvent(int32_t type, int32_t key) {
    if (Exited("onKeyEvent")) return;
    LogKey(type, key);
}

void CSimpleFactory::onTimerEvent(int32_t id) {
    if (Exited("onTimerEvent")) return;
    if (id == kTimerUpdate) {
        Log(4, "TIMER event : GUI_TIMER_ID_FACTORY_UPDATE\n");
        Refresh();
    } else if (id == kTimerMicTest) {
        Log(4, "TIMER event : GUI_TIMER_ID_FACTORY_MIC_TEST\n");
        // Stopped at its first expiry, so the timer acts as a one-shot and Exit does not close the
        // path a second time.
        KillTimer(kTimerMicTest);
        BoardShell(kMicOff);
    } else {
        LogTimer(id);
    }
}

void CSimpleFactory::onMouseEvent(GuiMouseEvent event) {
    if (Exited("onMouseEvent")) return;
    LogMouse(event, 0);
    if (event.type == 212) TouchTest(event.x, event.y);
}

void CSimpleFactory::onUserEvent(GuiUserEvent event) {
    if (Exited("onUserEvent")) return;
    LogUser(event.id);
}
