// Screen update of the drawing layer: changed rectangles of the drawing
// surface go to the screen surface, then the frame buffer is panned so the
// display shows them. On a host the frame buffer is the board root's file
// /dev/fb0 and the pan writes the screen surface's pixels into it.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "BoardPath.h"
#include "GuiApi.h"

namespace {

// Size the pan covers and the most WriteHostFrame writes; a larger screen surface is cut to it.
constexpr int kPanWidth = 480;
constexpr int kPanHeight = 320;
constexpr int kFbStride = kPanWidth * 4;

// Held for the whole of GuiPanDisplay and GuiCloseFrameBuffer, so the descriptor cannot be closed
// while a pan uses it. It also covers gVar and the file and report flags.
std::mutex gFbLock;
int gFb = -1;
bool gFbIsFile = false;
bool gFbOpenReported = false;
bool gFbWriteReported = false;
// Filled when the frame buffer is opened and reused by later pans until it is closed and opened
// again.
fb_var_screeninfo gVar{};
int gDisp = -1;

// Host frame buffer: the copy target's rows at offset 0, stride 1920.
int WriteHostFrame() {
    // The caller holds gFbLock and has gFb open. With no copy target, or one that is not 4 bytes
    // per pixel, nothing is written and the result is still 0.
    SDL_Surface* screen = GuiGetBlitSurface();
    if (screen == nullptr || screen->format->BytesPerPixel != 4) return 0;
    const int w = screen->w < kPanWidth ? screen->w : kPanWidth;
    const int h = screen->h < kPanHeight ? screen->h : kPanHeight;
    SDL_LockSurface(screen);
    bool ok = true;
    // Rows without padding lie in memory just as in the file, so one write does: 1920 * 320 =
    // 614400 bytes at full height.
    if (w == kPanWidth && screen->pitch == kFbStride) {
        const size_t n = static_cast<size_t>(kFbStride) * static_cast<size_t>(h);
        ok = pwrite(gFb, screen->pixels, n, 0) == static_cast<ssize_t>(n);
    } else {
        // A narrower or padded surface goes row by row: row 2 lands at offset 3840 whatever the
        // pitch. Bytes right of a narrow row keep their old content, and a short write ends the
        // loop as a failure.
        for (int y = 0; y < h && ok; ++y) {
            const size_t n = static_cast<size_t>(w) * 4;
            ok = pwrite(gFb, static_cast<Uint8*>(screen->pixels) + y * screen->pitch, n,
                        static_cast<off_t>(y) * kFbStride) == static_cast<ssize_t>(n);
        }
    }
    SDL_UnlockSurface(screen);
    if (!ok) {
        if (!gFbWriteReported) printf("[GuiApi] /dev/fb0 write failed(%s)\n", strerror(errno));
        gFbWriteReported = true;
        return -1;
    }
    return 0;
}

}  // namespace

namespace {

void Update(const char* name, SDL_Surface* s, int x, int y, int w, int h, int copy) {
    if (s == nullptr) {
        printf("[GuiApi] %s - Null surface\n", name);
        return;
    }
    // A rectangle may touch the edge but not pass it: on a 480 wide surface x 400 with w 80 is
    // taken, w 81 is refused. A refusal neither copies nor pans.
    if (x + w > s->w || y + h > s->h) {
        printf("[GuiApi] __%s - Rect error. x:%d,y:%d,w:%d,h:%d\n", name, x, y, w, h);
        return;
    }
    SDL_UpdateRect(s, x, y, static_cast<Uint32>(w), static_cast<Uint32>(h));
    SDL_Surface* target = GuiGetBlitSurface();
    if (copy > 0 && target != nullptr) {
        SDL_Rect src{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
        // SDL writes the clipped rectangle back into the destination argument, so it gets a copy
        // of its own.
        SDL_Rect dst = src;
        SDL_UpperBlit(s, &src, target, &dst);
    }
    GuiPanDisplay();
}

}  // namespace

void GuiUpdateArea(SDL_Surface* s, int x, int y, int w, int h, int copy) {
    Update("GuiUpdateArea", s, x, y, w, h, copy);
}

void GuiUpdateRect(SDL_Surface* s, GuiPacked point, GuiPacked size, int copy) {
    Update("GuiUpdateRect", s, GuiPointX(point), GuiPointY(point), GuiSizeW(size), GuiSizeH(size), copy);
}

// The ToScreen forms copy the rectangle to the screen surface before the pan; the InPlace forms
// skip the copy and still pan.
void GuiUpdateAreaToScreen(SDL_Surface* s, int x, int y, int w, int h) { GuiUpdateArea(s, x, y, w, h, 1); }
void GuiUpdateRectToScreen(SDL_Surface* s, GuiPacked point, GuiPacked size) { GuiUpdateRect(s, point, size, 1); }
void GuiUpdateAreaInPlace(SDL_Surface* s, int x, int y, int w, int h) { GuiUpdateArea(s, x, y, w, h, 0); }
void GuiUpdateRectInPlace(SDL_Surface* s, GuiPacked point, GuiPacked size) { GuiUpdateRect(s, point, size, 0); }

void GuiUpdateSurface(SDL_Surface* s) {
    if (s == nullptr) {
        printf("[GuiApi] GuiUpdateSurface - Null surface\n");
        return;
    }
    SDL_Flip(s);
    SDL_Surface* target = GuiGetBlitSurface();
    // The copy is left out when s is itself the screen surface.
    if (target != nullptr && target != s) SDL_UpperBlit(s, nullptr, target, nullptr);
    GuiPanDisplay();
}

void GuiUpdateSurface(SDL_Surface* s, int flip) {
    if (s == nullptr) {
        printf("[GuiApi] GuiUpdateSurface - Null surface\n");
        return;
    }
    // Unlike the form without flip, this one never copies s to the screen surface.
    if (flip != 0) SDL_Flip(s);
    GuiPanDisplay();
}

void GuiUpdateSurface() { GuiPanDisplay(); }

int GuiPanDisplay() {
    std::lock_guard<std::mutex> lock(gFbLock);
    if (gFb < 0) {
        char name[32];
        snprintf(name, sizeof name, "/dev/fb%d", 0);
        gFb = BoardOpen(name, O_RDWR | O_CLOEXEC);
        if (gFb < 0) {
            // Said once: a board root without a display would repeat it at
            // every update. The next pan tries again.
            if (!gFbOpenReported) printf("/dev/fb0 open failed\n");
            gFbOpenReported = true;
            return -1;
        }
        struct stat st;
        // A regular file means a host: no ioctl is made on it, and gVar is filled by hand.
        gFbIsFile = fstat(gFb, &st) == 0 && S_ISREG(st.st_mode);
        if (gFbIsFile) {
            gVar = fb_var_screeninfo{};
            gVar.xres = gVar.xres_virtual = kPanWidth;
            gVar.yres = gVar.yres_virtual = kPanHeight;
            gVar.bits_per_pixel = 32;
        } else if (ioctl(gFb, FBIOGET_VSCREENINFO, &gVar) != 0) {
            printf("Failed FBIOGET_VSCREENINFO\n");
            close(gFb);
            // Marks the buffer as not open, so the next pan starts over with the open.
            gFb = -1;
            return -1;
        }
        // The display driver takes the update rectangle from these words.
        gVar.reserved[0] = 0;
        gVar.reserved[1] = 0;
        // The words read 0, 0, 480, 320: the whole pan area, whichever rectangle was updated.
        gVar.reserved[2] = kPanWidth;
        gVar.reserved[3] = kPanHeight;
    }
    if (gFbIsFile) return WriteHostFrame();
    if (ioctl(gFb, FBIOPAN_DISPLAY, &gVar) != 0) {
        // ESHUTDOWN is left out of the log but is still a failed pan for the caller.
        if (errno != ESHUTDOWN) printf("Failed FBIOPAN_DISPLAY\n");
        return -1;
    }
    return 0;
}

// The next pan opens the buffer afresh and reads gVar again. Clearing the report flags lets a
// failure after that be printed once more.
void GuiCloseFrameBuffer() {
    std::lock_guard<std::mutex> lock(gFbLock);
    if (gFb >= 0) close(gFb);
    gFb = -1;
    gFbOpenReported = false;
    gFbWriteReported = false;
}

int GuiOpenDisplay() {
    gDisp = BoardOpen("/dev/disp", O_RDWR | O_CLOEXEC);
    if (gDisp < 0) {
        fprintf(stderr, "Can't open /dev/disp(%s)\n", strerror(errno));
        return -1;
    }
    return 0;
}

void GuiCloseDisplay() {
    if (gDisp >= 0) close(gDisp);
    gDisp = -1;
}
