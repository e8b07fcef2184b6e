/*
 * Gives tests a 480 x 320 display without real hardware, 32-bit surfaces to draw on, and ways to
 * judge the result by pixels, bounds or PNG files. A test fills a surface through Argb, draws on
 * it and passes the same fill value to Changed. Px and SetPx assume four bytes per pixel and do
 * not check coordinates. Callers free what Argb returns, but not the shared screen.
 */
#include "GuiTestSurface.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "BoardPng.h"

namespace guitest {

SDL_Surface* SdlScreen() {
    static SDL_Surface* screen = [] {
        // Must come before SDL_Init, which picks the video driver from this variable.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        return SDL_SetVideoMode(480, 320, 32, SDL_FULLSCREEN | SDL_NOFRAME | SDL_HWSURFACE);
    }();
    return screen;
}

SDL_Surface* Argb(int w, int h, uint32_t fill) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    SDL_FillRect(s, nullptr, fill);
    return s;
}

uint32_t Px(SDL_Surface* s, int x, int y) {
    uint32_t v;
    memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    return v;
}

void SetPx(SDL_Surface* s, int x, int y, uint32_t v) {
    memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
}

Box Changed(SDL_Surface* s, uint32_t background) {
    // Starts inside out, so an untouched surface gives an empty box. One changed pixel at (5, 7)
    // gives 5, 7, 6, 8.
    Box b{s->w, s->h, 0, 0};
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (Px(s, x, y) == background) continue;
            if (x < b.x0) b.x0 = x;
            if (y < b.y0) b.y0 = y;
            if (x + 1 > b.x1) b.x1 = x + 1;
            if (y + 1 > b.y1) b.y1 = y + 1;
        }
    }
    return b;
}

bool SavePng(SDL_Surface* s, const std::string& path) {
    return BoardWritePng(path, static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch, true, nullptr);
}

bool SamePng(const std::string& a, const std::string& b, std::string* why) {
    SDL_Surface* sa = IMG_Load(a.c_str());
    SDL_Surface* sb = IMG_Load(b.c_str());
    bool same = sa != nullptr && sb != nullptr && sa->w == sb->w && sa->h == sb->h &&
                sa->format->BytesPerPixel == sb->format->BytesPerPixel;
    if (!same && why != nullptr) *why = "cannot read both or sizes differ";
    for (int y = 0; same && y < sa->h; ++y) {
        const void* ra = static_cast<uint8_t*>(sa->pixels) + y * sa->pitch;
        const void* rb = static_cast<uint8_t*>(sb->pixels) + y * sb->pitch;
        // Compares only the visible bytes of a row; padding up to the pitch may differ.
        if (memcmp(ra, rb, static_cast<size_t>(sa->w) * sa->format->BytesPerPixel) != 0) {
            same = false;
            if (why != nullptr) *why = "row " + std::to_string(y) + " differs";
        }
    }
    if (sa != nullptr) SDL_FreeSurface(sa);
    if (sb != nullptr) SDL_FreeSurface(sb);
    return same;
}

std::string PictureDir() {
    const char* b = getenv("BB_BUILD_DIR");
    const std::string dir = std::string(b != nullptr ? b : ".") + "/test-pictures";
    // The result is ignored because the folder may already exist.
    mkdir(dir.c_str(), 0755);
    return dir;
}

}  // namespace guitest
