// A board, the message queues, SDL's dummy display and the resource fonts
// for a screen under test, which the test drives as the screens' thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiResource.h"
#include "BoardScreen.h"
#include "GuiTestSurface.h"
#include "SystemMessage.h"
#include "TestBoard.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "systemmessage.h"
#include "timer.h"

namespace guitest {

struct Request {
    int id, p1;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        SdlScreen();
        GuiSetBlitSurface(SdlScreen());
        surface_ = Argb(480, 320);
        // As the program's drawing surface: copied as it is, colour 14 left out.
        SDL_SetAlpha(surface_, 0, 255);
        GuiSetColorKey(surface_, GuiGetIndexColor(surface_, GUI_COLOR_KEY_INDEX));
        ASSERT_GT(IPCMessageInit(0, "Panelview"), 0);
        SystemMessageInit(GUI_MSG_KEY, "Panelview");
        TimerInit("Gui", 55, [](int) {});
        GuiAppDestroy();
        GuiAppClearStatus();
        GuiFontOpen(fonts_);
    }
    void TearDown() override {
        GuiAppDestroy();
        GuiFontClose(fonts_);
        TimerDestroy();
        SDL_FreeSurface(surface_);
        SystemMessageRemove();
        IPCMessageDeinit();
    }
    // The screens' requests since the last call.
    std::vector<Request> Requests() {
        std::vector<Request> out;
        SystemMessage m{};
        while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 0) == 1) {
            out.push_back({m.id, m.param1});
            bbMemFree(m.data);
        }
        return out;
    }
    std::vector<int> RequestIds() {
        std::vector<int> ids;
        for (const Request& r : Requests()) ids.push_back(r.id);
        return ids;
    }
    // Journal lines holding text.
    int Journaled(const std::string& text) const {
        int n = 0;
        for (const std::string& line : board_.Journal()) n += line.find(text) != std::string::npos;
        return n;
    }
    // What the display shows: the board's frame buffer as a PNG.
    void Save(const std::string& name) {
        std::string why;
        EXPECT_TRUE(BoardScreenDump(board_.Root(), PictureDir() + "/" + name + ".png", &why)) << why;
    }
    uint32_t Colour(int index) { return GuiGetIndexColor(surface_, index); }
    static GuiMouseEvent Mouse(int type, int x, int y) {
        GuiMouseEvent e{};
        e.type = type;
        e.x = x;
        e.y = y;
        return e;
    }
    static GuiUserEvent User(int id) {
        GuiUserEvent e{};
        e.id = id;
        return e;
    }

    bbtest::TestBoard board_;
    SDL_Surface* surface_ = nullptr;
    TTF_Font* fonts_[GUI_FONT_SLOTS] = {};
};

}  // namespace guitest
