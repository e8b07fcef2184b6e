/*
 * Copies the visible frame buffer page into a 24-bit BMP file, and runs two tours over the shared
 * drawing surface. ScreenShot asks the driver for the geometry, maps the buffer, converts it row
 * by row into an allocated image and writes two headers and the pixels. The popup tour calls it
 * between two pauses of a step, after that step has been drawn and updated. Both tours clear the
 * surface at each step, so a step shows nothing of the one before.
 */
#include "GuiScreenShot.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "BoardPath.h"
#include "BoardScreen.h"
#include "GuiApi.h"
#include "GuiLog.h"
#include "GuiProcess.h"
#include "GuiResource.h"
#include "GuiWindowHooks.h"
#include "appprocess.h"

namespace {

#pragma pack(push, 1)
// Written to the file straight from memory, so the layout must be exact. Without the packing,
// bfSize would move from byte 2 to byte 4 and the header would grow from 14 to 16 bytes.
struct BmpFileHeader {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1, bfReserved2;
    uint32_t bfOffBits;
};
// A positive biHeight tells readers that the bottom row comes first, which is the order ScreenShot
// fills its buffer in.
struct BmpInfoHeader {
    uint32_t biSize;
    int32_t biWidth, biHeight;
    uint16_t biPlanes, biBitCount;
    uint32_t biCompression, biSizeImage;
    int32_t biXPelsPerMeter, biYPelsPerMeter;
    uint32_t biClrUsed, biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14 && sizeof(BmpInfoHeader) == 40, "BMP headers");

const char* const kShotDir = "/mnt/mmc/SCREENSHOT";

// The tours wait a second per step on the board; BB_SIM_SPEED shortens it.
void Pause() {
    // Unset gives one second. A value of 4 gives 250000 microseconds; text that is no number reads
    // as 0 and, like a negative value, falls back to one second.
    const char* s = std::getenv("BB_SIM_SPEED");
    const double speed = s ? std::atof(s) : 1.0;
    usleep(static_cast<useconds_t>(1e6 / (speed > 0 ? speed : 1.0)));
}

// write may accept fewer bytes than it was asked for, so the loop moves on by what was taken until
// nothing is left. A result of 0 or less ends it with false.
bool WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

void ScreenShot() {
    // The folder is not created here. GuiPopupTour makes it in capture mode; elsewhere a card
    // without the folder gets only this line.
    if (BoardAccess(kShotDir, F_OK) != 0) {
        std::printf("[ScreenShot] %s folder is not found.\n", kShotDir);
        return;
    }
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    struct tm tm;
    localtime_r(&now, &tm);
    char name[128];
    // Milliseconds keep two shots of one second apart: tv_usec 45678 gives 045. The month counts
    // from 0 and the year from 1900, hence the additions.
    std::snprintf(name, sizeof name, "%s/%s/%04d%02d%02d-%02d%02d%02d-%03d.bmp", "/mnt/mmc", "SCREENSHOT",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(tv.tv_usec / 1000));

    // Read-write, because the shared mapping below asks for PROT_WRITE and mmap refuses that on a
    // descriptor opened for reading only.
    const int fb = BoardOpen("/dev/fb0", O_RDWR);
    if (fb < 0) {
        std::printf("[ScreenShot] /dev/qx_gfb0 Open error:%d(%s)\n", errno, std::strerror(errno));
        return;
    }
    // The geometry and the visible page come from the driver; the host's
    // frame buffer is a plain file of the board's fixed layout.
    int width = kBoardFbWidth, height = kBoardFbHeight, bpp = 4, stride = kBoardFbStride;
    off_t offset = 0;
    // The host file is fed from the screen surface, which has no alpha: its
    // fourth byte is padding, so every pixel there is shown as it is.
    bool alpha = false;
    struct fb_var_screeninfo var;
    struct fb_fix_screeninfo fix;
    // Both queries must succeed before anything is replaced, so the geometry is either wholly the
    // driver's or wholly the fixed layout.
    if (ioctl(fb, FBIOGET_VSCREENINFO, &var) == 0 && ioctl(fb, FBIOGET_FSCREENINFO, &fix) == 0) {
        width = static_cast<int>(var.xres);
        height = static_cast<int>(var.yres);
        bpp = static_cast<int>(var.bits_per_pixel / 8);
        stride = static_cast<int>(fix.line_length);
        // The visible page may start further down the buffer. With a stride of 1920 and yoffset
        // 320 it starts at byte 614400.
        offset = static_cast<off_t>(var.yoffset) * stride;
        alpha = var.transp.length > 0;
    }
    // BMP rows end on a multiple of four bytes. Width 480 gives 1440 bytes and no padding; width
    // 481 gives 1443 bytes and one.
    const int padding = (3 * width) % 4 == 0 ? 0 : 4 - (3 * width) % 4;
    std::printf("[ScreenShot] Screen Info - width:%d, height:%d, bpp:%d bytes, padding:%d\n", width, height, bpp,
                padding);
    // mmap takes only page-aligned file offsets, which the visible page need not have. The map
    // therefore starts at 0, covers the lines before the page too, and the offset is added to the
    // pointer.
    const size_t mapLen = static_cast<size_t>(offset) + static_cast<size_t>(stride) * static_cast<size_t>(height);
    void* map = mmap(nullptr, mapLen, PROT_READ | PROT_WRITE, MAP_SHARED, fb, 0);
    if (map == MAP_FAILED) {
        GuiLog(-1, "[ScreenShot] Surface buffer is NULL. Can't save.\n");
        close(fb);
        return;
    }
    const uint32_t rowBytes = static_cast<uint32_t>(3 * width + padding);
    const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
    // One buffer for the whole image, 460800 bytes at 480 by 320. When it cannot be had, the code
    // still reaches the unmap and close at the end.
    uint8_t* pixels = static_cast<uint8_t*>(bbMemAlloc(imageSize));
    if (!pixels) {
        GuiLog(-1, "[ScreenShot] Buffer allocate error.\n");
    } else {
        const uint8_t* src = static_cast<const uint8_t*>(map) + offset;
        for (int y = 0; y < height; ++y) {
            // Rows are found by the stride, not by width times bpp, since a driver may leave
            // unused bytes at the end of a line.
            const uint8_t* in = src + static_cast<size_t>(y) * static_cast<size_t>(stride);
            // Upside down: with height 320, screen row 0 goes to image row 319.
            uint8_t* out = pixels + static_cast<size_t>(height - 1 - y) * rowBytes;
            for (int x = 0; x < width; ++x, in += bpp, out += 3) {
                // Only an alpha of exactly 0 is replaced; a partly transparent pixel keeps its
                // colour bytes as they are.
                if (alpha && bpp == 4 && in[3] == 0) {
                    out[0] = 255, out[1] = 0, out[2] = 255;  // transparent shows as magenta
                } else {
                    // Copied without a swap: a BMP pixel is blue, green, red, and the first three
                    // bytes of the buffer's pixel are taken in that order.
                    out[0] = in[0], out[1] = in[1], out[2] = in[2];
                }
            }
            // The inner loop has left out just behind the row's last pixel, where the padding
            // begins.
            std::memset(out, 0, static_cast<size_t>(padding));
        }
        // 0x4D42 is stored low byte first and so reads "BM". The pixels start at 54, the 14 and 40
        // bytes of the two headers; at 480 by 320 the file has 460854 bytes.
        BmpFileHeader fh{0x4D42, 54 + imageSize, 0, 0, 54};
        BmpInfoHeader ih{40, width, height, 1, 24, 0, imageSize, 0, 0, 0, 0};
        GuiLog(3, "sizeof BITMAPFILEHEADER- %d\n", static_cast<int>(sizeof fh));
        GuiLog(3, "bmpFileHdr.bfType\t   - %x\n", fh.bfType);
        GuiLog(3, "bmpFileHdr.bfSize\t   - %d\n", static_cast<int>(fh.bfSize));
        GuiLog(3, "bmpFileHdr.bfReserved1 - %d\n", fh.bfReserved1);
        GuiLog(3, "bmpFileHdr.bfReserved2 - %d\n", fh.bfReserved2);
        GuiLog(3, "bmpFileHdr.bfOffBits   - %d\n", static_cast<int>(fh.bfOffBits));
        GuiLog(3, "sizeof(BITMAPINFOHEADER)   - %d\n", static_cast<int>(sizeof ih));
        GuiLog(3, "bmpInfoHdr.biSize\t\t   - %d\n", static_cast<int>(ih.biSize));
        GuiLog(3, "bmpInfoHdr.biWidth\t\t   - %d\n", ih.biWidth);
        GuiLog(3, "bmpInfoHdr.biHeight \t   - %d\n", ih.biHeight);
        GuiLog(3, "bmpInfoHdr.biPlanes \t   - %d\n", ih.biPlanes);
        GuiLog(3, "bmpInfoHdr.biBitCount\t   - %d\n", ih.biBitCount);
        GuiLog(3, "bmpInfoHdr.biCompression   - %d\n", static_cast<int>(ih.biCompression));
        GuiLog(3, "bmpInfoHdr.biSizeImage\t   - %d\n", static_cast<int>(ih.biSizeImage));
        GuiLog(3, "bmpInfoHdr.biXPelsPerMeter - %d\n", ih.biXPelsPerMeter);
        GuiLog(3, "bmpInfoHdr.biYPelsPerMeter - %d\n", ih.biYPelsPerMeter);
        GuiLog(3, "bmpInfoHdr.biClrUsed\t   - %d\n", static_cast<int>(ih.biClrUsed));
        GuiLog(3, "bmpInfoHdr.biClrImportant  - %d\n", static_cast<int>(ih.biClrImportant));
        // O_SYNC makes each write return only once the data has been handed to the device, so the
        // success line is not printed for data still in the cache.
        const int fd = BoardOpen(name, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC, 0666);
        if (fd < 0) {
            GuiLog(-1, "[ScreenShot] Can't create bmp file - %s. Error:%d(%s)\n", name, errno, std::strerror(errno));
        } else {
            if (!WriteAll(fd, &fh, sizeof fh)) {
                GuiLog(-1, "[ScreenShot] BITMAPFILEHEADER write error:%d(%s)\n", errno, std::strerror(errno));
            } else if (!WriteAll(fd, &ih, sizeof ih)) {
                GuiLog(-1, "[ScreenShot] BITMAPINFOHEADER write error:%d(%s)\n", errno, std::strerror(errno));
            } else if (!WriteAll(fd, pixels, imageSize)) {
                GuiLog(-1, "[ScreenShot] image data write error:%d(%s)\n", errno, std::strerror(errno));
            } else {
                GuiLog(0, "[ScreenShot] Screenshot save ok. filename - %s\n", name);
            }
            close(fd);
        }
        bbMemFree(pixels);
    }
    munmap(map, mapLen);
    close(fb);
}

void GuiImageTour() {
    SDL_Surface* s = GuiGetDrawSurface();
    std::printf("Img Test Start\n");
    // The bound equals GUI_IMAGE_COUNT and has to follow it when images are added.
    for (int id = 0; id < 355; ++id) {
        GuiDrawFillRect(s, GuiPoint(0, 0), GuiSize(480, 320), GuiGetIndexColor(s, 1));
        GuiUpdateSurface(s);
        const char* path = GuiGetIndexImagePath(id);
        std::printf("Img path:%s\n", path ? path : "");
        // A picture that does not load leaves the cleared screen and the tour goes on. A loaded
        // one belongs to this loop, which frees it once it is drawn.
        if (SDL_Surface* img = GuiLoadImage(path)) {
            GuiDrawImage(s, GuiPoint(0, 0), GuiSize(480, 320), img);
            SDL_FreeSurface(img);
        }
        GuiUpdateSurface(s);
    }
    std::printf("Img Test End\n");
    std::fflush(stdout);
}

// Eight steps of two pauses each, about 16 seconds at normal speed, with one more pause after the
// folder is made in capture mode.
void GuiPopupTour(int capture) {
    SDL_Surface* s = GuiGetDrawSurface();
    std::printf("Popup Display Start\n");
    std::fflush(stdout);
    if (capture) {
        BoardMkdir(kShotDir, 0777);
        Pause();
    }
    // The hook table may be null, and so may each entry in it, so every use below is tested. A
    // step without its hook still runs its pauses and its capture.
    const GuiWindowHooks* hooks = GuiGetWindowHooks();
    GuiFontTable fonts = GuiGetFontTable();
    // Window steps: the notices of kinds 40 and 41.
    const GuiWindowBuilder windows[2] = {hooks ? hooks->notification40 : nullptr,
                                         hooks ? hooks->notification41 : nullptr};
    for (int i = 0; i < 2; ++i) {
        GuiLog(0, "Popup step - notification %d\n", 40 + i);
        CWindowBase* w = windows[i] != nullptr ? windows[i](s, fonts, 0, 0, 480, 320) : nullptr;
        if (w != nullptr) {
            w->Draw(0);
            w->UpdateArea();
        } else {
            GuiDrawFillRect(s, GuiPoint(0, 0), GuiSize(480, 320), GuiGetIndexColor(s, 1));
            GuiUpdateSurface(s);
        }
        Pause();
        if (capture) ScreenShot();
        Pause();
        // The window lives until its capture and second pause are over; deleting null does
        // nothing, which covers the cleared step.
        delete w;
    }
    // Direct steps: drawn straight over a cleared, transparent screen.
    static const char* const kSteps[] = {"front camera error", "rear camera error", "rear camera check",
                                         "card error",         "notice 1",          "notice 2"};
    for (int i = 0; i < 6; ++i) {
        GuiLog(0, "Popup step - %s\n", kSteps[i]);
        GuiDrawFillRect(s, GuiPoint(0, 0), GuiSize(480, 320), 0);
        GuiPanDisplay();
        GuiDrawFillRect(s, GuiPoint(0, 0), GuiSize(480, 320), GuiGetIndexColor(s, 14));
        GuiUpdateSurface(s);
        if (hooks != nullptr) {
            // The case numbers follow the order of kSteps; a change to one needs the same change
            // in the other, or the log names the wrong notice.
            switch (i) {
                case 0: if (hooks->frontCameraError) hooks->frontCameraError(s, fonts, 0, 0, 480, 320); break;
                case 1: if (hooks->rearCameraError) hooks->rearCameraError(s, fonts, 0, 0, 480, 320); break;
                case 2: if (hooks->rearCameraCheck) hooks->rearCameraCheck(s, fonts, 0, 0, 480, 320); break;
                case 3: if (hooks->sdErrorNotice) hooks->sdErrorNotice(s, fonts); break;
                case 4: if (hooks->emptyNotice1) hooks->emptyNotice1(s, fonts, 0); break;
                default: if (hooks->emptyNotice2) hooks->emptyNotice2(s, fonts, 0); break;
            }
        }
        GuiUpdateSurface(s);
        Pause();
        if (capture) ScreenShot();
        Pause();
    }
    std::printf("Popup Display End\n");
    std::fflush(stdout);
}
