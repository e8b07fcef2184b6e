// Surface helpers and the drawing primitives of the drawing layer.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GuiApi.h"

namespace {

// Holds the key last given to GuiSetColorKey, whichever surface it was for. There is one value for
// the whole layer, not one for each surface.
std::atomic<Uint32> gColorKey{0};
std::atomic<SDL_Surface*> gBlitSurface{nullptr};

// Whether x, y, w, h lies wholly inside the surface.
bool Inside(const SDL_Surface* s, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= s->w && y + h <= s->h;
}

// Writes one pixel without locking; the caller holds the lock.
void Plot(SDL_Surface* s, int x, int y, Uint32 c) {
    // Clipping here, pixel by pixel, is what lets Line and GuiDrawCircle run past the surface
    // edges without writing outside the pixel buffer.
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return;
    // Rows are stepped by pitch rather than by width times pixel size, because SDL may pad the end
    // of a row.
    Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
        case 4: memcpy(p, &c, 4); break;
        case 3:
            // Three-byte pixels are stored low byte first, so 0x112233 becomes the bytes 33, 22,
            // 11.
            p[0] = static_cast<Uint8>(c);
            p[1] = static_cast<Uint8>(c >> 8);
            p[2] = static_cast<Uint8>(c >> 16);
            break;
        case 2: {
            const Uint16 v = static_cast<Uint16>(c);
            memcpy(p, &v, 2);
            break;
        }
        default: *p = static_cast<Uint8>(c); break;
    }
}

// Integer line walk that steps one pixel along the longer axis each time and lets err decide when
// the shorter axis moves. Both end points are drawn. From (0,0) to (4,2), err starts at 2 and the
// pixels are (0,0), (1,0), (2,1), (3,1), (4,2). Equal end points give dx and dy of 0 and plot a
// single pixel. The caller holds the lock, as for Plot.
void Line(SDL_Surface* s, int x0, int y0, int x1, int y1, Uint32 c) {
    const int dx = abs(x1 - x0), dy = abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int x = x0, y = y0;
    if (dx >= dy) {
        int err = dx / 2;
        for (int i = 0; i <= dx; ++i) {
            Plot(s, x, y, c);
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
            x += sx;
        }
    } else {
        int err = dy / 2;
        for (int i = 0; i <= dy; ++i) {
            Plot(s, x, y, c);
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
            y += sy;
        }
    }
}

}  // namespace

Uint32 GuiGetColor(SDL_Surface* s, Uint32 rgb) {
    if (s == nullptr) {
        printf("[GuiApi] GuiGetColor - Null surface\n");
        return 0;
    }
    // The input keeps red in its lowest byte, then green, then blue, so 0x0000FF is pure red
    // whatever the channel order of the surface.
    Uint32 c = SDL_MapRGB(s->format, rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    // Forces a 32-bit pixel to full alpha. Where the format declares no alpha mask, the top byte
    // is filled instead of being left at zero.
    if (s->format->BytesPerPixel == 4) c |= s->format->Amask != 0 ? s->format->Amask : 0xFF000000u;
    return c;
}

int GuiGetBpp(SDL_Surface* s) {
    if (s == nullptr) {
        printf("[GuiApi] GuiGetBpp - Null surface\n");
        // The result counts bytes, not bits, and a null surface gives the same answer as a 24-bit
        // one.
        return 3;
    }
    return s->format->BytesPerPixel;
}

// Run-length acceleration is not asked for: it would re-encode the whole
// surface at every unlock of the layer's direct pixel writes.
void GuiSetAlpha(SDL_Surface* s, Uint8 alpha) {
    if (s == nullptr) {
        printf("[GuiApi] GuiSetAlpha - Null surface\n");
        return;
    }
    // Surface-wide alpha: 0 is fully transparent and 255 opaque. SDL ignores it when blitting a
    // surface whose pixels carry their own alpha.
    SDL_SetAlpha(s, SDL_SRCALPHA, alpha);
}

void GuiSetColorKey(SDL_Surface* s, Uint32 key) {
    // Stored before the null test, so a call with a null surface still changes what GuiGetColorKey
    // returns.
    gColorKey.store(key);
    if (s != nullptr) SDL_SetColorKey(s, SDL_SRCCOLORKEY, key);
}

Uint32 GuiGetColorKey() { return gColorKey.load(); }

void GuiFreeSurface(SDL_Surface* s) {
    if (s == nullptr) {
        printf("[GuiApi] GuiFreeSurface - Null surface\n");
        return;
    }
    SDL_FreeSurface(s);
}

// A positive value locks; zero or a negative one unlocks. Each lock needs its matching unlock.
void GuiLockSurface(SDL_Surface* s, int lock) {
    if (s == nullptr) return;
    if (lock > 0) {
        SDL_LockSurface(s);
    } else {
        SDL_UnlockSurface(s);
    }
}

// Only the pointer is kept, with no ownership taken. Replace it or set it to null before the
// surface is freed, since GuiBlitToScreen draws into whatever is stored here.
void GuiSetBlitSurface(SDL_Surface* s) { gBlitSurface.store(s); }

SDL_Surface* GuiGetBlitSurface() { return gBlitSurface.load(); }

void GuiBlitToScreen(SDL_Surface* s, GuiPacked point, GuiPacked size) {
    // Loaded once, so the null test and the blit use the same pointer even if another thread
    // changes the target in between.
    SDL_Surface* target = gBlitSurface.load();
    if (s == nullptr || target == nullptr) return;
    SDL_Rect r{static_cast<Sint16>(GuiPointX(point)), static_cast<Sint16>(GuiPointY(point)),
               static_cast<Uint16>(GuiSizeW(size)), static_cast<Uint16>(GuiSizeH(size))};
    // The area is copied to the same position on the target. SDL writes the clipped rectangle back
    // into its destination argument, so that gets a separate copy.
    SDL_Rect d = r;
    SDL_UpperBlit(s, &r, target, &d);
}

void* GuiGetPixels(SDL_Surface* s) { return s == nullptr ? nullptr : s->pixels; }

void GuiPutPixel(SDL_Surface* s, int x, int y, Uint32 colour) {
    if (s == nullptr) return;
    SDL_LockSurface(s);
    Plot(s, x, y, colour);
    SDL_UnlockSurface(s);
}

void GuiLinePixels(SDL_Surface* s, int x0, int y0, int x1, int y1, Uint32 colour) {
    if (s == nullptr) return;
    SDL_LockSurface(s);
    Line(s, x0, y0, x1, y1, colour);
    SDL_UnlockSurface(s);
}

void GuiDrawLine(SDL_Surface* s, int x0, int y0, int x1, int y1, Uint32 colour) {
    if (s == nullptr) {
        printf("[GuiApi] GuiDrawLine - Null surface\n");
        return;
    }
    const int x = x0 < x1 ? x0 : x1, y = y0 < y1 ? y0 : y1;
    GuiLinePixels(s, x, y, x + abs(x1 - x0) - 1, y + abs(y1 - y0) - 1, colour);
}

// Takes a rectangle in the coordinates of the turned picture and maps it to the surface's own. On
// a 480x320 surface, point (10,20) with size 100x30 at rotation 90 gives px = 480-20-30 = 430, py
// = 10, and a 30x100 area. Quarter turns swap width and height.
void GuiDrawRotateFillRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 colour, int rotation) {
    if (s == nullptr) return;
    const int x = GuiPointX(point), y = GuiPointY(point), w = GuiSizeW(size), h = GuiSizeH(size);
    const int W = s->w, H = s->h;
    int px, py, pw, ph;
    switch (rotation) {
        case 0: px = x, py = y, pw = w, ph = h; break;
        case 90: px = W - y - h, py = x, pw = h, ph = w; break;
        case 180: px = W - x - w, py = H - y - h, pw = w, ph = h; break;
        // Handles 270 and also every value not listed above. The example rectangle would land at
        // px = 20, py = 320-10-100 = 210.
        default: px = y, py = H - x - w, pw = h, ph = w; break;
    }
    // A rectangle that reaches past the right or bottom edge is refused; one
    // that starts left of or above the surface is clipped by SDL.
    if (px + pw > W || py + ph > H) {
        printf("[GuiApi] GuiDrawRotateFillRect - Rect error. x:%d,y:%d,w:%d,h:%d\n", px, py, pw, ph);
        return;
    }
    SDL_Rect r{static_cast<Sint16>(px), static_cast<Sint16>(py), static_cast<Uint16>(pw), static_cast<Uint16>(ph)};
    SDL_FillRect(s, &r, colour);
}

void GuiDrawFillRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 colour) {
    if (s == nullptr) {
        printf("[GuiApi] GuiDrawFillRect - Null surface\n");
        return;
    }
    GuiDrawRotateFillRect(s, point, size, colour, 0);
}

void GuiDrawRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 outline, Uint32 fillColour, int fill) {
    if (s == nullptr) {
        printf("[GuiApi] GuiDrawRect - Null surface\n");
        return;
    }
    const int x = GuiPointX(point), y = GuiPointY(point), w = GuiSizeW(size), h = GuiSizeH(size);
    // Stricter than GuiDrawFillRect: a negative position is refused here as well, not clipped.
    if (!Inside(s, x, y, w, h)) {
        printf("[GuiApi] GuiDrawRect - Rect error. x:%d,y:%d,w:%d,h:%d\n", x, y, w, h);
        return;
    }
    // The fill covers the whole rectangle, edges included, so it has to come before the outline.
    // It also runs before the lock because it goes through SDL_FillRect.
    if (fill != 0) GuiDrawFillRect(s, point, size, fillColour);
    // An empty rectangle passes Inside, but its far edge would lie before its near one: y = 5 with
    // h = 0 would draw row 4.
    if (w == 0 || h == 0) return;
    SDL_LockSurface(s);
    for (int i = x; i < x + w; ++i) {
        Plot(s, i, y, outline);
        Plot(s, i, y + h - 1, outline);
    }
    for (int j = y; j < y + h; ++j) {
        Plot(s, x, j, outline);
        Plot(s, x + w - 1, j, outline);
    }
    SDL_UnlockSurface(s);
}

// Plots the top row pixel by pixel and then copies it as bytes to the rows below. A caller that
// already holds the lock passes 0 for lock.
void GuiDirectDrawFillRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 colour, int lock) {
    if (s == nullptr) {
        printf("[GuiApi] GuiDirectDrawFillRect - Null surface\n");
        return;
    }
    const int x = GuiPointX(point), y = GuiPointY(point), w = GuiSizeW(size), h = GuiSizeH(size);
    // The row copies below do no clipping of their own, so the whole rectangle must fit before any
    // of them runs.
    if (!Inside(s, x, y, w, h)) {
        printf("[GuiApi] GuiDirectDrawFillRect - Rect error. x:%d,y:%d,w:%d,h:%d\n", x, y, w, h);
        return;
    }
    if (w == 0 || h == 0) return;
    if (lock > 0) SDL_LockSurface(s);
    const int bpp = s->format->BytesPerPixel;
    // Read after locking, because pixels is only certain to be valid while a surface that needs
    // locking is locked.
    Uint8* first = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * bpp;
    for (int i = 0; i < w; ++i) Plot(s, x + i, y, colour);
    for (int j = 1; j < h; ++j) memcpy(first + j * s->pitch, first, static_cast<size_t>(w * bpp));
    if (lock > 0) SDL_UnlockSurface(s);
}

void GuiDirectDrawClear(SDL_Surface* s, GuiPacked point, GuiPacked size, int lock) {
    if (s == nullptr) {
        printf("[GuiApi] GuiDirectDrawClear - Null surface\n");
        return;
    }
    const int x = GuiPointX(point), y = GuiPointY(point), w = GuiSizeW(size), h = GuiSizeH(size);
    if (!Inside(s, x, y, w, h)) {
        printf("[GuiApi] GuiDirectDrawClear - Rect error. x:%d,y:%d,w:%d,h:%d\n", x, y, w, h);
        return;
    }
    if (lock > 0) SDL_LockSurface(s);
    // Each row is cleared in place rather than copied from a fixed zero row,
    // so a surface wider than 480 pixels is cleared as well.
    const int bpp = s->format->BytesPerPixel;
    for (int j = 0; j < h; ++j) {
        // Writes zero bytes, so any alpha channel becomes 0 too. An empty size needs no early
        // return, since nothing is then written.
        memset(static_cast<Uint8*>(s->pixels) + (y + j) * s->pitch + x * bpp, 0, static_cast<size_t>(w * bpp));
    }
    if (lock > 0) SDL_UnlockSurface(s);
}

// Integer circle walk over one eighth of the outline, mirrored into the other seven. With radius
// 3, d starts at -3 and the offsets visited are (0,3), (1,3) and (2,2), after which i passes r. A
// circle partly off the surface is clipped by Plot.
void GuiDrawCircle(SDL_Surface* s, int cx, int cy, int radius, Uint32 colour, Uint32 fillColour, int fill) {
    if (s == nullptr || radius < 0) return;
    SDL_LockSurface(s);
    int i = 0, r = radius;
    int d = 3 - 2 * radius;
    while (i <= r) {
        if (fill != 0) {
            // Fill spans use offsets one less than the current outline point, so they never cover
            // outline pixels drawn in earlier passes.
            Line(s, cx + (i - 1), cy - (r - 1), cx + (i - 1), cy + (r - 1), fillColour);
            Line(s, cx - (i - 1), cy - (r - 1), cx - (i - 1), cy + (r - 1), fillColour);
            Line(s, cx + (r - 1), cy - (i - 1), cx + (r - 1), cy + (i - 1), fillColour);
            Line(s, cx - (r - 1), cy - (i - 1), cx - (r - 1), cy + (i - 1), fillColour);
        }
        Plot(s, cx + i, cy + r, colour);
        Plot(s, cx - i, cy + r, colour);
        Plot(s, cx + i, cy - r, colour);
        Plot(s, cx - i, cy - r, colour);
        Plot(s, cx + r, cy + i, colour);
        Plot(s, cx - r, cy + i, colour);
        Plot(s, cx + r, cy - i, colour);
        Plot(s, cx - r, cy - i, colour);
        // A negative d keeps the radius offset for the next column; otherwise the curve has bent
        // far enough for r to shrink by one.
        if (d < 0) {
            d += 4 * i + 6;
        } else {
            d += 4 * (i - r) + 10;
            --r;
        }
        ++i;
    }
    SDL_UnlockSurface(s);
}
