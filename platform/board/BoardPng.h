// PNG files of 32-bit pictures held as B, G, R, A bytes per pixel (the frame
// buffer's and the drawing surfaces' layout), written with libpng.
#pragma once

#include <cstdint>
#include <string>

// Writes w x h pixels, rows stride bytes apart; with alpha false the fourth
// byte is dropped and the picture is opaque. False with a reason.
bool BoardWritePng(const std::string& path, const uint8_t* bgra, int w, int h, int stride, bool alpha,
                   std::string* error);
