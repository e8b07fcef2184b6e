#include "fontyuv.h"

#include "qenbb_osd.h"

namespace {

// At four times the font's pixels a bench statistics line would not fit a
// 1920-pixel frame; three times keeps it whole.
constexpr int kDoubleScale = 3;

int Draw(void* frame, const char* text, const APP_FONT_POS* pos, int scale) {
    if (frame == nullptr || text == nullptr || pos == nullptr || pos->width <= 0 || pos->height <= 0) return -1;
    QenOsdDraw(static_cast<uint8_t*>(frame), pos->width, pos->height, pos->x, pos->y, text, scale);
    return 0;
}

}  // namespace

int AppFontDraw_YUV(void* frame, const char* text, const APP_FONT_POS* pos) {
    return Draw(frame, text, pos, kQenOsdScale);
}

int AppFontDraw_YUV_Double(void* frame, const char* text, const APP_FONT_POS* pos) {
    return Draw(frame, text, pos, kDoubleScale);
}
