// What the tests of the settings, integrity and main menu screens share: a
// board root of their own, the settings store on it, a drawing surface with
// the board's fonts, a virtual clock for the "Gui" timers, the screens'
// request queue, and touches on a component by its id.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplicationBase.h"
#include "CWindowBase.h"
#include "GuiApi.h"
#include "GuiResource.h"
#include "SystemMessage.h"
#include "TestBoard.h"

namespace settingtest {

struct Request {
    int32_t id, param;
    bool operator==(const Request& o) const { return id == o.id && param == o.param; }
};
std::ostream& operator<<(std::ostream& os, const Request& r);

class Rig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every request the screens posted since the last call, in order.
    std::vector<Request> Requests();
    // Ids of the requests only.
    std::vector<int32_t> RequestIds();
    // A press and release at the middle of the component with that record id
    // (any kind); false when the window holds none.
    static bool Touch(CApplicationBase* screen, CWindowBase* window, int32_t componentId);
    static void TouchAt(CApplicationBase* screen, int32_t x, int32_t y);
    // Writes the drawing surface as PNG for a person to look at.
    std::string Picture(const std::string& name) const;

public:
    static std::vector<int> fired_;
    static CApplicationBase* timerTarget_;

protected:
    bbtest::TestBoard board_;
    SDL_Surface* draw_ = nullptr;
    SDL_Surface* screen_ = nullptr;
    TTF_Font* fonts_[GUI_FONT_SLOTS] = {};
};

}  // namespace settingtest
