/*
 * Paints fixed-layout screens, status icons and screen savers onto a surface the caller owns,
 * using image ids, string ids and colour indexes, then pushes the touched rectangles to the
 * screen. Status icons go through Icon and GuiDrawIdImage, and the status bar paints its parts
 * unpushed and pushes them once together. GuiDrawScreenSaver and GuiDrawSaverSpeed both let
 * GuiDrawSaverClock paint what changed between two times, then use the shift it returns to push
 * the matching areas. Their first frame must be drawn with first non-zero, because later frames
 * repaint only the parts that differ and rely on the rest still being there.
 */
#include "GuiDirectDraw.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "GuiApi.h"
#include "GuiDrawKit.h"
#include "setting.h"

using guikit::FillIndex;
using guikit::FillPixel;
using guikit::Picture;
using guikit::Push;
using guikit::StringId;
using guikit::Text8;

namespace {

// The position places the image; w and h only bound the area that is pushed and do not scale the
// picture.
struct IconPlace {
    int x, y, w, h;
};
// Three icons use this one place, so each is painted over whichever was drawn there before.
constexpr IconPlace kShared{332, 297, 22, 20};  // Wi-Fi, caution and OBD
constexpr IconPlace kGps{360, 297, 20, 20};
constexpr IconPlace kChannel{386, 297, 30, 20};
constexpr IconPlace kSound{420, 297, 21, 20};
constexpr IconPlace kRecord{443, 297, 28, 20};

// The icon of state in a table of images by state; a state outside it
// leaves the place as it was.
void Icon(SDL_Surface* s, int32_t bpp, const IconPlace& p, const int32_t* images, int count, int32_t state,
          int32_t update) {
    if (state < 0 || state >= count) return;
    GuiDrawIdImage(s, bpp, GuiPoint(p.x, p.y), GuiSize(p.w, p.h), images[state], update);
}

// The weekday is compared because it is drawn as a picture of its own; the day of the year is
// never shown and so is left out.
bool SameDate(const GuiTimeValue& a, const GuiTimeValue& b) {
    return a.year == b.year && a.mon == b.mon && a.mday == b.mday && a.wday == b.wday;
}

// Digits of value as images first + digit from x, each after the previous
// one's drawn width.
int DrawDigits(SDL_Surface* s, int32_t first, int value, int digits, int x, int y) {
    // A negative value is drawn as 0. Shorter numbers are padded with zeros, so 7 with digits 2
    // gives "07", but longer ones are not cut: 1234 with digits 2 still draws four images. Returns
    // the x behind the last digit.
    std::string text = std::to_string(value < 0 ? 0 : value);
    if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    for (const char* c = text.c_str(); *c != '\0'; ++c) {
        int w = 0;
        // x moves on only when Picture succeeds, so a digit without an image leaves no gap.
        if (Picture(s, first + (*c - '0'), x, y, &w)) x += w;
    }
    return x;
}

// Y of a text that sits 4 pixels higher for languages other than 0 and 1.
int LangY(int language, int y) { return language == 0 || language == 1 || y < 4 ? y : y - 4; }

}  // namespace

// The bar is the bottom band of the 480x320 screen, 295 + 25 = 320. Callers may pass null for
// values they do not want.
void GuiGetStatusBarRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (x) *x = 0;
    if (y) *y = 295;
    if (w) *w = 480;
    if (h) *h = 25;
}

void GuiGetFullScreenRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (x) *x = 0;
    if (y) *y = 0;
    if (w) *w = 480;
    if (h) *h = 320;
}

void GuiDrawIdImage(SDL_Surface* surface, int32_t, GuiPacked point, GuiPacked size, int32_t imageId, int32_t update) {
    // An image larger than size is still painted whole, while the push covers no more than point
    // and size.
    Picture(surface, imageId, GuiPointX(point), GuiPointY(point));
    if (update) GuiUpdateRectToScreen(surface, point, size);
}

void GuiDrawStatusWifi(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update) {
    static const int32_t kImages[] = {24, 25};
    Icon(surface, bpp, kShared, kImages, 2, state, update);
}

void GuiDrawStatusCaution(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update) {
    static const int32_t kImages[] = {20, 21};
    Icon(surface, bpp, kShared, kImages, 2, state, update);
}

void GuiDrawStatusObd(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update) {
    static const int32_t kImages[] = {22, 23};
    Icon(surface, bpp, kShared, kImages, 2, state, update);
}

void GuiDrawStatusGps(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update) {
    // The images are not in state order: state 0 shows 10, state 1 shows 8 and state 2 shows 9.
    static const int32_t kImages[] = {10, 8, 9};
    Icon(surface, bpp, kGps, kImages, 3, state, update);
}

void GuiDrawStatusChannel(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update) {
    static const int32_t kImages[] = {6, 7};
    Icon(surface, bpp, kChannel, kImages, 2, state, update);
}

void GuiDrawStatusSound(SDL_Surface* surface, int32_t bpp, int32_t state, int32_t update) {
    static const int32_t kImages[] = {11, 12};
    Icon(surface, bpp, kSound, kImages, 2, state, update);
}

void GuiDrawStatusRecord(SDL_Surface* surface, int32_t bpp, int32_t iconType, int32_t, int32_t update) {
    // Types 1 to 6 map to images 14 to 19. Any other type shows image 13, whereas the icons drawn
    // through Icon leave their place untouched for an unknown state.
    const int32_t image = iconType >= 1 && iconType <= 6 ? 13 + iconType : 13;
    GuiDrawIdImage(surface, bpp, GuiPoint(kRecord.x, kRecord.y), GuiSize(kRecord.w, kRecord.h), image, update);
}

void GuiDrawStatusBar(SDL_Surface* surface, int32_t bpp, int32_t iconType, int32_t sound, int32_t channel,
                      int32_t gps, int32_t update) {
    // Two halves of 240 pixels make up the background, which must come first as it paints over the
    // icons' places. That includes kShared, whose icons are not redrawn here and have to be drawn
    // after the bar.
    GuiDrawIdImage(surface, bpp, GuiPoint(0, 295), GuiSize(240, 25), 4, 0);
    GuiDrawIdImage(surface, bpp, GuiPoint(240, 295), GuiSize(240, 25), 5, 0);
    GuiDrawStatusGps(surface, bpp, gps, 0);
    GuiDrawStatusChannel(surface, bpp, channel, 0);
    GuiDrawStatusSound(surface, bpp, sound, 0);
    GuiDrawStatusRecord(surface, bpp, iconType, 0, 0);
    if (update) Push(surface, 0, 295, 480, 25);
}

void GuiDrawStatusTemperature(SDL_Surface*, GuiFontTable, int32_t, int32_t) {}

void GuiClearScreenRect(SDL_Surface* surface, int32_t mode, int32_t bpp, int32_t x, int32_t y, int32_t w, int32_t h,
                        int32_t update) {
    // A mode of zero or less fills with colour index 1 and ignores bpp; a positive mode fills with
    // index 13 when bpp is 3 and with raw pixel 0 otherwise.
    if (mode <= 0) {
        FillIndex(surface, x, y, w, h, 1);
    } else if (bpp == 3) {
        FillIndex(surface, x, y, w, h, 13);
        // This branch pushes whatever update says; the other two leave it to the test below, where
        // a negative update counts as no push.
        Push(surface, x, y, w, h);
    } else {
        FillPixel(surface, x, y, w, h, 0);
    }
    if (update > 0) Push(surface, x, y, w, h);
}

void GuiDrawRecordOsd(SDL_Surface* surface, GuiFontTable fonts, GuiRecordOsdInfo info) {
    char text[128];
    const time_t now = time(nullptr);
    struct tm t {};
    // The time is broken down as UTC, with no local time zone applied.
    gmtime_r(&now, &t);
    // The counter mode swaps the date and hours for the three counters and keeps minutes and
    // seconds. A voltage of 12.34 and a temperature of 32 end either line with "12.3V 32'C".
    if (info.counterMode <= 0) {
        snprintf(text, sizeof text, "%04d.%02d.%02d-%02d:%02d:%02d %02.1fV %d'C", t.tm_year + 1900, t.tm_mon + 1,
                 t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<double>(info.voltage), info.temperature);
    } else {
        snprintf(text, sizeof text, "B%03d:F%03d:E%03d-%02d:%02d %02.1fV %d'C", info.counterB, info.counterF,
                 info.counterE, t.tm_min, t.tm_sec, static_cast<double>(info.voltage), info.temperature);
    }
    // Image 4 is the bar's left half; drawing it again wipes the previous text, which would
    // otherwise show through the new one. The push stays within those 240 pixels and leaves the
    // icons on the right alone.
    Picture(surface, 4, 0, 295);
    Text8(surface, fonts, 11, 300, 229, 14, 14, 15, text, 0, 0);
    if (info.update) Push(surface, 0, 295, 240, 25);
}

// Paints the parts that differ between now and before, or everything when first is set, and pushes
// nothing itself. The caller does that with the returned shift.
int32_t GuiDrawSaverClock(SDL_Surface* surface, GuiFontTable, int32_t first, int32_t layoutType,
                          const GuiTimeValue* now, const GuiTimeValue* before, int32_t x, int32_t y, int32_t w,
                          int32_t h) {
    (void)w, (void)h;
    // Each layout is layout 1 moved up by shift: for layout 2, 66, 104, 123 and 200 less 30 give
    // 36, 74, 93 and 170. The savers compute their push areas as 104 - s, 123 - s and 200 - s, so
    // a row changed here must keep that relation.
    int face = 66, digits = 104, colon = 123, date = 200, shift = 0;
    if (layoutType == 2) face = 36, digits = 74, colon = 93, date = 170, shift = 30;
    if (layoutType == 3) face = 32, digits = 70, colon = 89, date = 166, shift = 34;
    // A null time is read as all zeros, so with before null every non-zero field counts as
    // changed.
    static const GuiTimeValue kNone{};
    const GuiTimeValue& n = now != nullptr ? *now : kNone;
    const GuiTimeValue& b = before != nullptr ? *before : kNone;
    if (first) {
        // The background follows x and y, while the face, digits and date below sit at fixed
        // screen positions.
        Picture(surface, 242, x, y);
        const char* path = GuiGetIndexImagePath(243);
        if (SDL_Surface* img = path != nullptr ? GuiLoadImage(path) : nullptr) {
            GuiIndirectDrawImage(surface, GuiPoint(94, face), GuiSize(img->w, img->h), img);
            GuiFreeSurface(img);
        }
    }
    const bool hourChanged = n.hour != b.hour;
    if (first || hourChanged) {
        // Images 247 to 256 are the digits 0 to 9, so hour 23 draws 249 and 250. The % 10 keeps
        // the tens digit within that run for larger values too.
        Picture(surface, 247 + n.hour / 10 % 10, 133, digits);
        Picture(surface, 247 + n.hour % 10, 182, digits);
    }
    // A changed hour repaints the minutes as well.
    if (first || hourChanged || n.min != b.min) {
        Picture(surface, 247 + n.min / 10 % 10, 252, digits);
        Picture(surface, 247 + n.min % 10, 301, digits);
    }
    // Even and odd seconds use different images, which makes the colon alternate once a second.
    if (first || n.sec != b.sec) Picture(surface, n.sec % 2 == 0 ? 257 : 258, 233, colon);
    if (first || !SameDate(n, b)) {
        // Year and month are stored as in struct tm: year 124 is drawn as 2024 and month 0 as 01.
        DrawDigits(surface, 259, n.year + 1900, 4, 122, date);
        DrawDigits(surface, 259, n.mon + 1, 2, 205, date);
        DrawDigits(surface, 259, n.mday, 2, 258, date);
        // Seven weekday images start at 290; a weekday outside 0-6 draws none.
        if (n.wday >= 0 && n.wday <= 6) Picture(surface, 290 + n.wday, 299, date);
    }
    return shift;
}

void GuiDrawScreenSaver(SDL_Surface* surface, GuiFontTable fonts, int32_t first, int32_t saverType,
                        const GuiScreenSaverInfo* info) {
    if (info == nullptr) return;
    if (saverType == GUI_SAVER_CLOCK) {
        const int32_t s = GuiDrawSaverClock(surface, fonts, first, 1, &info->now, &info->before, info->x, info->y,
                                            info->w, info->h);
        if (first) {
            Push(surface, info->x, info->y, info->w, info->h);
            return;
        }
        // One rectangle, x 133-341, spans the hour and minute digits together with the colon
        // between them.
        if (info->now.hour != info->before.hour || info->now.min != info->before.min) Push(surface, 133, 104 - s, 209, 66);
        if (!SameDate(info->now, info->before)) Push(surface, 122, 200 - s, 235, 21);
        // The colon is pushed on every frame after the first, with no check whether the second
        // changed.
        Push(surface, 233, 123 - s, 7, 26);
    } else if (saverType == GUI_SAVER_WALLPAPER) {
        if (info->path[0] == '\0') return;
        char path[129];
        // The path field may fill all 128 bytes without a terminator. The precision stops the read
        // there, and the extra byte of the local array holds the final zero.
        snprintf(path, sizeof path, "%.128s", info->path);
        SDL_Surface* img = GuiLoadImage(path);
        if (img == nullptr) return;
        GuiDrawImage(surface, GuiPoint(info->x, info->y), GuiSize(img->w, img->h), img);
        GuiFreeSurface(img);
        Push(surface, info->x, info->y, info->w, info->h);
    }
}

void GuiDrawSaverSpeed(SDL_Surface* surface, GuiFontTable fonts, int32_t first, const GuiScreenSaverInfo* info) {
    if (info == nullptr) return;
    const int32_t s =
        GuiDrawSaverClock(surface, fonts, first, 2, &info->now, &info->before, info->x, info->y, info->w, info->h);
    // The unit picture and the three captions do not change between frames, so they are painted on
    // the first one only. Switching miles later therefore converts the numbers without changing
    // the picture.
    if (first) {
        Picture(surface, info->miles ? 245 : 244, 0, 253);
        StringId(surface, fonts, 0, 293, 160, 14, 14, 1, 211, 1, 1);
        StringId(surface, fonts, 160, 293, 160, 14, 14, 1, 212, 1, 1);
        StringId(surface, fonts, 320, 293, 160, 14, 14, 1, 213, 1, 1);
    }
    const int32_t values[3] = {info->speed, info->maxSpeed, info->distance};
    const int boxX[3] = {18, 179, 337};
    for (int i = 0; i < 3; ++i) {
        // Conversion to miles drops the fraction: 100 becomes 62.
        int v = info->miles ? static_cast<int>(values[i] * 0.621) : values[i];
        if (v < 0) v = 0;
        // The old number is wiped first, since a shorter new one would leave some of its digits
        // standing.
        FillIndex(surface, boxX[i], 264, 80, 27, 16);
        // Each digit missing from four adds 20 pixels, which lines numbers up on the right of the
        // 80-pixel box: 57 is padded by 40 and starts at x 58 in the first box.
        const int pad = v >= 1000 ? 0 : (v >= 100 ? 20 : (v >= 10 ? 40 : 60));
        DrawDigits(surface, 269, v, 1, boxX[i] + pad, 264);
    }
    if (first) {
        Push(surface, info->x, info->y, info->w, info->h);
        return;
    }
    Push(surface, 133, 104 - s, 209, 66);
    if (!SameDate(info->now, info->before)) Push(surface, 122, 200 - s, 235, 21);
    Push(surface, 233, 123 - s, 7, 26);
    // x 18-417 takes in all three boxes, the last of which ends at 337 + 80.
    Push(surface, 18, 264, 400, 27);
}

int32_t GuiSaverMenuInput(int32_t, int32_t, int32_t, int32_t) { return 0; }
void GuiSaverMenuUpdate(void*) {}

void GuiDrawCalibrationBg(SDL_Surface* surface, GuiFontTable, int32_t x, int32_t y, int32_t w, int32_t h) {
    Picture(surface, 0, x, y);
    Push(surface, x, y, w, h);
}

void GuiDrawCalibrationCross(SDL_Surface* surface, GuiFontTable, int32_t x, int32_t y, int32_t look) {
    if (look < 0 || look > 2) return;
    Picture(surface, 1 + look, x - 20, y - 20);
    Push(surface, x - 20, y - 20, 40, 40);
}

void GuiDrawAdasCaution(SDL_Surface* surface, GuiFontTable fonts, int32_t event) {
    Picture(surface, 340, 26, 130);
    Picture(surface, 341, 34, 135);
    // Events 271 and 272 have strings of their own, 282 and 283; every other event shows 284.
    const int32_t text = event == 271 ? 282 : (event == 272 ? 283 : 284);
    StringId(surface, fonts, 90, 130, 362, 60, 24, 0, text, 1, 1);
}

void GuiDrawParkEventInfo(SDL_Surface* surface, GuiFontTable fonts, int32_t eventCount, int32_t motionCount,
                          const char* startText, const char* endText) {
    const int lang = GetLanguageTypeValue();
    Picture(surface, 311, 0, 0);
    Picture(surface, 339, 36, 69);
    StringId(surface, fonts, 32, LangY(lang, 20), 400, 20, 20, 41, 33, 1, 0);
    const int32_t labels[4] = {207, 208, 209, 210};
    const int rows[4] = {86, 112, 137, 163};
    for (int i = 0; i < 4; ++i) StringId(surface, fonts, 55, LangY(lang, rows[i]), 146, 16, 16, 41, labels[i], 1, 1);
    const int32_t notes[3] = {234, 235, 236};
    const int noteY[3] = {215, 239, 263};
    for (int i = 0; i < 3; ++i) StringId(surface, fonts, 0, LangY(lang, noteY[i]), 480, 20, 20, 42, notes[i], 1, 1);
    char events[16], motions[16];
    snprintf(events, sizeof events, "%d", eventCount);
    snprintf(motions, sizeof motions, "%d", motionCount);
    // The order must match labels above, because entry i of both is drawn at rows[i].
    const char* values[4] = {startText, endText, events, motions};
    for (int i = 0; i < 4; ++i) Text8(surface, fonts, 207, LangY(lang, rows[i]), 380, 16, 16, 42, values[i], 1, 0);
    Push(surface, 0, 0, 480, 320);
}

void GuiDrawSdErrorNotice(SDL_Surface* surface, GuiFontTable fonts) {
    FillPixel(surface, 0, 0, 480, 320, 0);
    Picture(surface, 340, 26, 130);
    Picture(surface, 341, 34, 135);
    StringId(surface, fonts, 98, 135, 328, 20, 16, 0, 221, 0, 1);
    StringId(surface, fonts, 98, 160, 328, 20, 16, 0, 271, 0, 1);
    Push(surface, 0, 0, 480, 320);
}

void GuiDrawBlankScreen(SDL_Surface* surface, int32_t mark) {
    FillPixel(surface, 0, 0, 480, 320, 0);
    // The mark is optional; zero or a negative value leaves the screen blank.
    if (mark > 0) Picture(surface, 345, 170, 180);
    Push(surface, 0, 0, 480, 320);
}

void GuiDrawEmptyNotice1(SDL_Surface*, GuiFontTable, int32_t) {}
void GuiDrawEmptyNotice2(SDL_Surface*, GuiFontTable, int32_t) {}
