/*
 * Drawing helpers that turn image, string, font and colour ids into calls on the Gui drawing
 * functions. The text helpers get their font through Font and draw or measure nothing when it
 * yields null. No helper here keeps state or calls Push, so a caller draws first and then pushes
 * the finished rect.
 */
#include "GuiDrawKit.h"

namespace guikit {

// Loads the image on each call and frees it after drawing, at its own size. On false, w and h are
// left unwritten, so callers that read them must check the result or preset them.
bool Picture(SDL_Surface* s, int32_t imageId, int x, int y, int* w, int* h) {
    const char* path = GuiGetIndexImagePath(imageId);
    if (path == nullptr) return false;
    SDL_Surface* img = GuiLoadImage(path);
    if (img == nullptr) return false;
    if (w != nullptr) *w = img->w;
    if (h != nullptr) *h = img->h;
    GuiDrawImage(s, GuiPoint(x, y), GuiSize(img->w, img->h), img);
    GuiFreeSurface(img);
    return true;
}

// Takes a point size, not a slot number; a null table gives null.
TTF_Font* Font(GuiFontTable fonts, int32_t pointSize) {
    return fonts != nullptr ? fonts[GuiGetFontIndex(pointSize)] : nullptr;
}

int StringId(SDL_Surface* s, GuiFontTable fonts, int x, int y, int w, int h, int32_t pointSize, int32_t colour,
             int32_t stringId, int valign, int halign) {
    TTF_Font* font = Font(fonts, pointSize);
    if (font == nullptr || stringId < 0 || w <= 0 || h <= 0) return 0;
    SDL_Color c;
    GuiGetIndexRGB(&c, colour);
    return GuiDrawUnicodeStringAlign(s, GuiPoint(x, y), GuiSize(w, h), font, GuiGetIndexString(stringId), &c, valign,
                                     halign);
}

// Returns 0 without drawing for null or empty text or a box with no area.
int Text8(SDL_Surface* s, GuiFontTable fonts, int x, int y, int w, int h, int32_t pointSize, int32_t colour,
          const char* text, int valign, int halign) {
    TTF_Font* font = Font(fonts, pointSize);
    if (font == nullptr || text == nullptr || text[0] == '\0' || w <= 0 || h <= 0) return 0;
    SDL_Color c;
    GuiGetIndexRGB(&c, colour);
    return GuiDrawStringAlign(s, GuiPoint(x, y), GuiSize(w, h), font, text, &c, valign, halign);
}

int StringIdWidth(GuiFontTable fonts, int32_t pointSize, int32_t stringId) {
    TTF_Font* font = Font(fonts, pointSize);
    return font != nullptr ? GuiGetUnicodeStringWidth(font, GuiGetIndexString(stringId)) : 0;
}

int Text8Width(GuiFontTable fonts, int32_t pointSize, const char* text) {
    TTF_Font* font = Font(fonts, pointSize);
    return font != nullptr && text != nullptr ? GuiGetStringWidth(font, text) : 0;
}

// A negative index means no fill: the pixels already there stay.
void FillIndex(SDL_Surface* s, int x, int y, int w, int h, int32_t colourIndex) {
    if (colourIndex < 0) return;
    GuiDrawFillRect(s, GuiPoint(x, y), GuiSize(w, h), GuiGetIndexColor(s, colourIndex));
}

// The pixel must already be in the surface's format, as no conversion happens here.
void FillPixel(SDL_Surface* s, int x, int y, int w, int h, Uint32 pixel) {
    GuiDrawFillRect(s, GuiPoint(x, y), GuiSize(w, h), pixel);
}

void Push(SDL_Surface* s, int x, int y, int w, int h) { GuiUpdateRectToScreen(s, GuiPoint(x, y), GuiSize(w, h)); }

}  // namespace guikit
