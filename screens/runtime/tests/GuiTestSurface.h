// Helpers of the screen runtime's tests: SDL on its dummy driver, small ARGB
// surfaces, pixel access and the bounding box of drawn pixels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace guitest {

// SDL video on the dummy driver with a 480 x 320 x 32 mode, once per process.
SDL_Surface* SdlScreen();

// A w x h surface with alpha in the top byte, filled with pixel fill.
SDL_Surface* Argb(int w, int h, uint32_t fill = 0);
uint32_t Px(SDL_Surface* s, int x, int y);
void SetPx(SDL_Surface* s, int x, int y, uint32_t v);

struct Box {
    int x0, y0, x1, y1;  // x1, y1 exclusive; empty when x1 <= x0
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
// Pixels that differ from background.
Box Changed(SDL_Surface* s, uint32_t background);

// Writes an ARGB surface as a PNG (for a person to look at, or to compare).
bool SavePng(SDL_Surface* s, const std::string& path);
// The pixels of two PNG files are the same, read back by SDL_image.
bool SamePng(const std::string& a, const std::string& b, std::string* why);

// Where a test may leave pictures for review: $BB_BUILD_DIR/test-pictures.
std::string PictureDir();

}  // namespace guitest
