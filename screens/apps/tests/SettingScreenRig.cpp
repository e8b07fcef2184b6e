/*
 * Gives each screen test a fresh settings store, drawing surfaces, fonts, request queue and
 * virtual timers, and takes them down again. A test builds its screen, sets timerTarget_ to it if
 * it needs expiries, and then acts through Touch or TouchAt, which call the screen's handlers
 * directly. The results are read back from Requests, fired_ or the picture.
 */
#include "SettingScreenRig.h"

#include <ostream>

#include "CApplicationBase.h"
#include "GuiApp.h"
#include "GuiComponent.h"
#include "GuiTestSurface.h"
#include "setting.h"
#include "systemmessage.h"
#include "appprocess.h"
#include "timer.h"

namespace settingtest {

// Static because OnTimer is a plain function with no Rig at hand. SetUp resets both, so nothing
// carries over from one test to the next.
std::vector<int> Rig::fired_;
CApplicationBase* Rig::timerTarget_ = nullptr;

std::ostream& operator<<(std::ostream& os, const Request& r) { return os << "{" << r.id << ", " << r.param << "}"; }

namespace {
// The timer service's expiries go straight to the screen under test, as the
// screens' thread would hand them over.
void OnTimer(int id) {
    // Noted before delivery, so expiries count even when no target is set.
    Rig::fired_.push_back(id);
    if (Rig::timerTarget_ != nullptr) Rig::timerTarget_->onTimerEvent(id);
}
}  // namespace

void Rig::SetUp() {
    guitest::SdlScreen();
    SettingSetDebeg(0, "TALO_FHD", "Gui-Config");
    SettingTestReset();
    MakeDefaultSetting();
    ClearSettingUpdate();
    SetLanguageTypeValue(1);
    GuiCloseFrameBuffer();
    draw_ = guitest::Argb(480, 320, 0xFF000000);
    screen_ = guitest::Argb(480, 320, 0xFF000000);
    // Turns blending off, so a blit copies the pixels as they are.
    SDL_SetAlpha(draw_, 0, 255);
    GuiSetBlitSurface(screen_);
    GuiFontOpen(fonts_);
    SystemMessageInit(GUI_MSG_KEY, "Panelview");
    TimerUseVirtualClock(true);
    TimerInit("Gui", 55, OnTimer);
    fired_.clear();
    timerTarget_ = nullptr;
    GuiAppDestroy();
    GuiAppClearStatus();
}

void Rig::TearDown() {
    // Cleared first, so that a late expiry cannot reach a screen that is being destroyed.
    timerTarget_ = nullptr;
    GuiAppDestroy();
    TimerDestroy();
    TimerUseVirtualClock(false);
    SystemMessageRemove();
    GuiFontClose(fonts_);
    // The blit surface is let go before screen_ is freed, or it would point to freed memory.
    GuiSetBlitSurface(nullptr);
    GuiCloseFrameBuffer();
    SDL_FreeSurface(draw_);
    SDL_FreeSurface(screen_);
}

std::vector<Request> Rig::Requests() {
    std::vector<Request> out;
    SystemMessage m{};
    while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 0) > 0) {
        out.push_back({m.id, m.param1});
        bbMemFree(m.data);
    }
    return out;
}

std::vector<int32_t> Rig::RequestIds() {
    std::vector<int32_t> ids;
    for (const Request& r : Requests()) ids.push_back(r.id);
    return ids;
}

bool Rig::Touch(CApplicationBase* screen, CWindowBase* window, int32_t componentId) {
    if (window == nullptr) return false;
    for (int kind = 0; kind < GUI_COMPONENT_KINDS; ++kind) {
        for (int i = 0; i < window->ComponentCount(kind); ++i) {
            const auto* words = static_cast<const int32_t*>(window->Component(kind, i));
            // A component is read as plain words: id, x, y, width, height. Ones without a size are
            // skipped, as they have no middle to touch; x 100 and width 60 give a touch at 130.
            // The first match wins, in order of kind and index.
            if (words == nullptr || words[0] != componentId || words[3] <= 0 || words[4] <= 0) continue;
            TouchAt(screen, words[1] + words[3] / 2, words[2] + words[4] / 2);
            return true;
        }
    }
    return false;
}

void Rig::TouchAt(CApplicationBase* screen, int32_t x, int32_t y) {
    GuiMouseEvent e{};
    e.type = GUI_MOUSE_DOWN;
    e.x = x;
    e.y = y;
    screen->onMouseEvent(e);
    e.type = GUI_MOUSE_UP;
    screen->onMouseEvent(e);
}

std::string Rig::Picture(const std::string& name) const {
    const std::string path = guitest::PictureDir() + "/" + name + ".png";
    // Shows draw_, the surface the screens paint on, and not screen_.
    guitest::SavePng(draw_, path);
    return path;
}

}  // namespace settingtest
