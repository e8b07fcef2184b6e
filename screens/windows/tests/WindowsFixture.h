// The fixture of the windows' tests: a board root with the placeholder
// images and fonts, default settings in English, a drawing surface and a
// screen surface that the pushes copy to.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>

#include "CWindowBase.h"
#include "GuiApi.h"
#include "GuiPlaceholder.h"
#include "GuiResource.h"
#include "GuiTestSurface.h"
#include "TestBoard.h"

namespace wintest {

constexpr uint32_t kBlack = 0xFF000000u;

// The pixel a placeholder image id draws on the drawing surface.
inline uint32_t ImagePx(int id) {
    const uint32_t rgb = GuiPlaceholderColor(GuiPlaceholderFirstId(id));
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    uint32_t Px(int x, int y) const { return guitest::Px(draw_, x, y); }
    uint32_t ScreenPx(int x, int y) const { return guitest::Px(screen_, x, y); }
    uint32_t Colour(int index) const { return GuiGetIndexColor(draw_, index); }
    void Clear();  // both surfaces black
    // Writes the drawing surface for review under the test pictures folder.
    void Save(const std::string& name) const;

    bbtest::TestBoard board_;
    SDL_Surface* draw_ = nullptr;
    SDL_Surface* screen_ = nullptr;
    TTF_Font* fonts_[GUI_FONT_SLOTS] = {};
};

// The event a touch (down and up) at x, y returns.
int32_t Tap(CWindowBase* w, int x, int y);

}  // namespace wintest
