// The display of a host board root: the frame buffer /dev/fb0 as a regular
// file of 480 x 320 pixels of 32 bits (B, G, R, A bytes, stride 1920, the
// visible page at offset 0), the screen program's images and fonts, and the
// picture the screen shows written as a PNG.
#pragma once

#include <string>

constexpr int kBoardFbWidth = 480;
constexpr int kBoardFbHeight = 320;
constexpr int kBoardFbStride = kBoardFbWidth * 4;
constexpr int kBoardFbBytes = kBoardFbStride * kBoardFbHeight;

// Makes the frame buffer (black, when absent) and the display device, and
// links the built placeholder images (programDir/../share/panelview) and the
// host's DejaVu and Nanum fonts into the resource folders. Missing images or
// fonts are left out; false only when the root cannot be written.
bool BoardScreenMake(const std::string& root, const std::string& programDir, std::string* error);

// Writes the frame buffer of the board root as an opaque PNG.
bool BoardScreenDump(const std::string& root, const std::string& png, std::string* error);
