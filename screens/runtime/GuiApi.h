// The drawing layer of panelview: plain functions over SDL 1.2, SDL_image and
// SDL_ttf. Every function draws into the surface its caller passes; the
// update functions copy a rectangle of the drawing surface to the screen
// surface (the copy target) and pan the frame buffer. Empty handles and
// rectangles that leave a surface print their message and draw nothing.
//
// "Direct" copies pixels as they are, the plain and "Indirect" forms blend by
// the source's alpha, "Overrap" blends and takes the source's alpha. The pixel
// rules work on 32-bit pixels whose top byte (the fourth in memory) is alpha.
//
// Packed coordinates: a point is x in the low 16 bits and y in the high 16
// (both signed), a size w low and h high (both unsigned).
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

using GuiPacked = uint32_t;

inline GuiPacked GuiPoint(int x, int y) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(x))) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}
inline GuiPacked GuiSize(int w, int h) { return GuiPoint(w, h); }
inline int GuiPointX(GuiPacked p) { return static_cast<int16_t>(p & 0xFFFF); }
inline int GuiPointY(GuiPacked p) { return static_cast<int16_t>(p >> 16); }
inline int GuiSizeW(GuiPacked s) { return static_cast<int>(s & 0xFFFF); }
inline int GuiSizeH(GuiPacked s) { return static_cast<int>(s >> 16); }

// ---- surfaces ----
// Pixel value of red | green << 8 | blue << 16; 4-byte pixels get alpha 255.
Uint32 GuiGetColor(SDL_Surface* s, Uint32 rgb);
int GuiGetBpp(SDL_Surface* s);  // 3 for an empty surface
void GuiSetAlpha(SDL_Surface* s, Uint8 alpha);
// Stores the key the compositors never copy and sets it as the surface's key.
void GuiSetColorKey(SDL_Surface* s, Uint32 key);
Uint32 GuiGetColorKey();
void GuiFreeSurface(SDL_Surface* s);
void GuiLockSurface(SDL_Surface* s, int lock);
// The surface the update functions copy to (the screen surface).
void GuiSetBlitSurface(SDL_Surface* s);
SDL_Surface* GuiGetBlitSurface();
void GuiBlitToScreen(SDL_Surface* s, GuiPacked point, GuiPacked size);
void* GuiGetPixels(SDL_Surface* s);

// ---- primitives ----
void GuiPutPixel(SDL_Surface* s, int x, int y, Uint32 colour);
void GuiLinePixels(SDL_Surface* s, int x0, int y0, int x1, int y1, Uint32 colour);
void GuiDrawLine(SDL_Surface* s, int x0, int y0, int x1, int y1, Uint32 colour);
// rotation 0, 90, 180, anything else 270.
void GuiDrawRotateFillRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 colour, int rotation);
void GuiDrawFillRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 colour);
void GuiDrawRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 outline, Uint32 fillColour, int fill);
void GuiDirectDrawFillRect(SDL_Surface* s, GuiPacked point, GuiPacked size, Uint32 colour, int lock);
void GuiDirectDrawClear(SDL_Surface* s, GuiPacked point, GuiPacked size, int lock);
void GuiDrawCircle(SDL_Surface* s, int cx, int cy, int radius, Uint32 colour, Uint32 fillColour, int fill);

// ---- images ----
// Board path of a PNG; the result is in the display format with alpha, or
// null after "IMG_Load: ..." (free it with GuiFreeSurface).
SDL_Surface* GuiLoadImage(const char* path);
SDL_Surface* GuiLoadImageRect(const char* path, SDL_Rect* rect);

// Compositors: copy flag 1 or more (or blend mode 0) copies, otherwise blends;
// blend mode below 0 takes the source's alpha, above 0 keeps the target's.
void GuiComposeImage(SDL_Surface* src, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point, int copy, int blend,
                     int rotation);
void GuiComposeText(SDL_Surface* text, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point, int copy,
                    int rotation);
void GuiComposeWholeImage(SDL_Surface* src, SDL_Surface* dst, GuiPacked point, int rotation);
void GuiComposeImageDefault(SDL_Surface* src, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point);
void GuiComposeTextDefault(SDL_Surface* text, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point);

// Image family: each returns the drawn width, 0 when it drew nothing.
int GuiDirectDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img);
int GuiDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img);
int GuiIndirectDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img);
int GuiIndirectOverrapDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img);
int GuiDirectDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img, const SDL_Rect* src);
int GuiDirectDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img, int sx, int sy,
                             int sw, int sh);
int GuiIndirectDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                               const SDL_Rect* src);
int GuiIndirectOverrapDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                                      const SDL_Rect* src);
int GuiDirectRotateDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img, int lock);
int GuiIndirectRotateDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img);
int GuiDirectRotateDrawDump(SDL_Surface* dst, GuiPacked point, GuiPacked size, const void* pixels, int lock);
int GuiDirectRotateDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                                   GuiPacked srcPoint, GuiPacked srcSize);
int GuiIndirectRotateDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                                     GuiPacked srcPoint, GuiPacked srcSize);

// ---- raw buffers (32-bit pixels) ----
int GuiCopyBuffer(const void* src, const SDL_Rect* srcRect, int srcPitch, void* dst, const SDL_Rect* dstRect,
                  int dstPitch);
int GuiDrawDirectImage(SDL_Surface* s, const SDL_Rect* dstRect, const void* src, const SDL_Rect* srcRect, int srcPitch,
                       int lock);

// ---- text ----
// Each returns the rendered width, 0 when nothing was drawn. Alignment 0 keeps
// the box's left or top, 2 right or bottom, any other value centres.
int GuiDrawString(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                  const SDL_Color* colour, int centre);
int GuiDrawUnicodeString(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const Uint16* text,
                         const SDL_Color* colour, int centre);
int GuiDrawStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                       const SDL_Color* colour, int valign, int halign);
int GuiDrawUnicodeStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const Uint16* text,
                              const SDL_Color* colour, int valign, int halign);
int GuiDirectDrawStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                             const SDL_Color* colour, int valign, int halign);
int GuiDirectDrawUnicodeStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font,
                                    const Uint16* text, const SDL_Color* colour, int valign, int halign);
int GuiDrawTextOnlyAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                         const SDL_Color* colour, int valign, int halign);
int GuiDrawUnicodeTextOnlyAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const Uint16* text,
                                const SDL_Color* colour, int valign, int halign);
int GuiGetStringWidth(TTF_Font* font, const char* text);
int GuiGetUnicodeStringWidth(TTF_Font* font, const Uint16* text);
void GuiSetFontOutline(TTF_Font* font, int outline);
void GuiSetFontStyle(TTF_Font* font, int bold);
// A second font used for UTF-16 texts with Hangul in them, drawn where the
// first has no such glyphs (null: none).
void GuiSetFontFallback(TTF_Font* font, TTF_Font* hangul);
TTF_Font* GuiGetFontFallback(TTF_Font* font);

// ---- screen update ----
void GuiUpdateArea(SDL_Surface* s, int x, int y, int w, int h, int copy);
void GuiUpdateRect(SDL_Surface* s, GuiPacked point, GuiPacked size, int copy);
void GuiUpdateAreaToScreen(SDL_Surface* s, int x, int y, int w, int h);
void GuiUpdateRectToScreen(SDL_Surface* s, GuiPacked point, GuiPacked size);
void GuiUpdateAreaInPlace(SDL_Surface* s, int x, int y, int w, int h);
void GuiUpdateRectInPlace(SDL_Surface* s, GuiPacked point, GuiPacked size);
void GuiUpdateSurface(SDL_Surface* s);            // flip, copy the whole surface, pan
void GuiUpdateSurface(SDL_Surface* s, int flip);  // flip, pan
void GuiUpdateSurface();                          // pan only
// Announces the whole 480 x 320 display to the frame buffer: 0 or -1. On a
// host /dev/fb0 is a file of the board root and the pan writes the copy
// target's pixels into it (B, G, R, A bytes, stride 1920, offset 0).
int GuiPanDisplay();
void GuiCloseFrameBuffer();
int GuiOpenDisplay();
void GuiCloseDisplay();
