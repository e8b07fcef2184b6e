/*
 * Gives a window test two 480 by 320 surfaces and opened fonts before it runs, and releases them
 * afterwards. SetUp makes the screen surface the blit target, and Tap feeds a window a mouse down
 * and then an up, returning the result of the up.
 */
#include "WindowsFixture.h"

#include "GuiEvent.h"
#include "GuiLog.h"
#include "setting.h"

namespace wintest {

void Fixture::SetUp() {
    guitest::SdlScreen();
    GuiDebugInit();
    SettingSetDebeg(0, "TALO_FHD", "Gui-Config");
    MakeDefaultSetting();
    SetLanguageTypeValue(1);
    GuiCloseFrameBuffer();
    draw_ = guitest::Argb(480, 320, kBlack);
    screen_ = guitest::Argb(480, 320, kBlack);
    SDL_SetAlpha(draw_, 0, 255);  // as panelview sets its drawing surface
    GuiSetBlitSurface(screen_);
    ASSERT_EQ(GuiFontOpen(fonts_), GUI_FONT_SLOTS);
}

void Fixture::TearDown() {
    GuiFontClose(fonts_);
    // Detached before screen_ is freed, or the target would dangle.
    GuiSetBlitSurface(nullptr);
    GuiCloseFrameBuffer();
    SDL_FreeSurface(draw_);
    SDL_FreeSurface(screen_);
}

void Fixture::Clear() {
    SDL_FillRect(draw_, nullptr, kBlack);
    SDL_FillRect(screen_, nullptr, kBlack);
}

void Fixture::Save(const std::string& name) const { guitest::SavePng(draw_, guitest::PictureDir() + "/" + name + ".png"); }

int32_t Tap(CWindowBase* w, int x, int y) {
    GuiMouseEvent down{GUI_MOUSE_DOWN, x, y, 0, {}};
    GuiMouseEvent up{GUI_MOUSE_UP, x, y, 0, {}};
    w->onMouseEvent(down, 0);
    return w->onMouseEvent(up, 0);
}

}  // namespace wintest
