// The host engine's overlay painter: one line of text burnt into an RGB
// picture before it is encoded, in a 5x7 pixel font of its own drawn at twice
// that size, white on a black band. Characters the font lacks show as blanks.
#pragma once

#include <cstdint>

// The font's pixels are drawn scale x scale; the overlay line uses 2.
constexpr int kQenOsdScale = 2;
// Height of the band a line takes at a scale, in pixels.
constexpr int QenOsdBandHeight(int scale) { return 7 * scale + 4; }
constexpr int kQenOsdBandHeight = QenOsdBandHeight(kQenOsdScale);
// Width the line takes, in pixels.
int QenOsdTextWidth(const char* text, int scale = kQenOsdScale);
// Draws text with its band's top-left corner at (x, y), clipped to the
// picture. rgb holds width x height pixels of 3 bytes, row after row.
void QenOsdDraw(uint8_t* rgb, int width, int height, int x, int y, const char* text, int scale = kQenOsdScale);
