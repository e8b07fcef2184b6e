// Image loading, the compositors with their pixel rules, the image drawing
// family and the raw buffer copies of the drawing layer.
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

#include "BoardPath.h"
#include "GuiApi.h"

namespace {

// kRaw differs from kCopy in that it also writes transparent pixels and pixels equal to the key.
enum class Rule { kCopy, kBlendKeep, kBlendTake, kRaw };

bool Is32(const SDL_Surface* s) { return s->format->BytesPerPixel == 4; }

// Right and bottom edges are exclusive: on a 480 wide surface x 400 with w 80 fits and w 81 does
// not. An empty rectangle passes if its corner is within or on the edge.
bool Inside(const SDL_Surface* s, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= s->w && y + h <= s->h;
}

// Physical place of the logical target place (X, Y) at a rotation.
void Place(int rotation, int W, int H, int X, int Y, int* px, int* py) {
    // On a 480 x 320 target the logical place (10, 20) lands at (459, 10) for 90, at (469, 299)
    // for 180 and at (20, 309) for 270. At 90 and 270 the logical area is therefore 320 wide and
    // 480 high. Results may lie outside the target, and Compose tests for that.
    switch (rotation) {
        case 0: *px = X, *py = Y; break;
        case 90: *px = W - 1 - Y, *py = X; break;
        case 180: *px = W - 1 - X, *py = H - 1 - Y; break;
        default: *px = Y, *py = H - 1 - X; break;
    }
}

inline Uint32 Blend(Uint32 oldPx, Uint32 newPx, bool takeAlpha) {
    const int a = static_cast<int>(newPx >> 24);
    Uint32 out = takeAlpha ? (newPx & 0xFF000000u) : (oldPx & 0xFF000000u);
    for (int shift = 0; shift < 24; shift += 8) {
        const int o = static_cast<int>((oldPx >> shift) & 0xFF);
        const int n = static_cast<int>((newPx >> shift) & 0xFF);
        // Adding 255 before the shift rounds the step up, so alpha 255 takes 0 all the way to 255.
        // With alpha 128, going from 100 to 200 gives (12800 + 255) >> 8 = 50 and so 150. The step
        // is negative when the new value is lower, which relies on an arithmetic right shift.
        const int v = o + ((a * (n - o) + 255) >> 8);
        out |= (static_cast<Uint32>(v) & 0xFF) << shift;
    }
    return out;
}

// The one loop behind every compositor: plain loops over pixel memory, the
// target locked while it is written, places outside the target skipped.
void Compose(SDL_Surface* src, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point, Rule rule, int rotation) {
    // Surfaces that are not 32-bit are left alone without a message, because the loop reads and
    // writes whole Uint32 pixels.
    if (src == nullptr || dst == nullptr || !Is32(src) || !Is32(dst)) return;
    SDL_Rect r =
        srcRect != nullptr ? *srcRect : SDL_Rect{0, 0, static_cast<Uint16>(src->w), static_cast<Uint16>(src->h)};
    // Only the part of the source rectangle that lies in the source is read.
    int sx0 = r.x, sy0 = r.y, sx1 = r.x + r.w, sy1 = r.y + r.h;
    // Clipping moves only the loop bounds, not the offsets below, so the remaining pixels keep
    // their places. With r.x -5 and a target x of 100, tx is 105 and source column 0 lands at 105.
    if (sx0 < 0) sx0 = 0;
    if (sy0 < 0) sy0 = 0;
    if (sx1 > src->w) sx1 = src->w;
    if (sy1 > src->h) sy1 = src->h;
    if (sx0 >= sx1 || sy0 >= sy1) return;
    const int tx = GuiPointX(point) - r.x, ty = GuiPointY(point) - r.y;
    // Read once, so one draw uses the same key throughout.
    const Uint32 key = GuiGetColorKey();
    const int W = dst->w, H = dst->h;
    // The pixel pointers are read only after both locks, since SDL may not provide valid ones
    // before that.
    SDL_LockSurface(src);
    SDL_LockSurface(dst);
    for (int sy = sy0; sy < sy1; ++sy) {
        const Uint32* srow = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + sy * src->pitch);
        for (int sx = sx0; sx < sx1; ++sx) {
            int px, py;
            Place(rotation, W, H, tx + sx, ty + sy, &px, &py);
            // The test comes after the rotation because only the physical place can be compared
            // with the target's size. Skipping single pixels is what lets an image hang over an
            // edge.
            if (px < 0 || py < 0 || px >= W || py >= H) continue;
            const Uint32 s = srow[sx];
            Uint32* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + py * dst->pitch) + px;
            if (rule == Rule::kRaw) {
                *d = s;
                continue;
            }
            // The key is compared with all 32 bits, alpha included. Skipping alpha 0 also matters
            // for kBlendTake, which would otherwise set the target's alpha to 0.
            if ((s >> 24) == 0 || s == key) continue;
            *d = rule == Rule::kCopy ? s : Blend(*d, s, rule == Rule::kBlendTake);
        }
    }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
}

// Raw rows: row k of the source rectangle to row y + k of the target from x;
// no key, no alpha. Full-width rectangles go in one block copy.
void RawRows(const Uint8* src, int srcPitch, int bpp, SDL_Surface* dst, int x, int y, int w, int h, int lock) {
    // With a lock of 0 or less the caller must make sure the target's pixels are accessible.
    // Bounds are not checked here either; the callers do that with Inside.
    if (lock > 0) SDL_LockSurface(dst);
    Uint8* d = static_cast<Uint8*>(dst->pixels) + y * dst->pitch + x * bpp;
    const size_t row = static_cast<size_t>(w * bpp);
    // One block is possible only when neither side has padding between rows. A full 480 x 320
    // picture at 4 bytes has rows of 1920 bytes and goes as 614400 bytes at once; a differing
    // pitch would shear the picture, so it goes row by row.
    if (x == 0 && w == dst->w && srcPitch == dst->pitch && static_cast<size_t>(dst->pitch) == row) {
        memcpy(d, src, row * static_cast<size_t>(h));
    } else {
        for (int k = 0; k < h; ++k) memcpy(d + k * dst->pitch, src + k * srcPitch, row);
    }
    if (lock > 0) SDL_UnlockSurface(dst);
}

// Tests the image before the target, so when both are null only the image message appears. The
// optional name replaces the first one in the target message alone.
bool CheckHandles(const char* name, SDL_Surface* img, SDL_Surface* dst, const char* nullTargetName = nullptr) {
    if (img == nullptr) {
        printf("[GuiApi] %s - Null image surfae\n", name);
        return false;
    }
    if (dst == nullptr) {
        printf("[GuiApi] %s - Null surface\n", nullTargetName != nullptr ? nullTargetName : name);
        return false;
    }
    return true;
}

// The three checks of the region members, with their messages.
bool CheckRegion(const char* name, SDL_Surface* img, SDL_Surface* dst, int x, int y, int dw, int dh, int sx, int sy,
                 int sw, int sh) {
    // Nothing here scales, so both sizes must match exactly. The first failed test ends the check,
    // and both handles must already be known to be non-null.
    if (sw != dw || sh != dh) {
        printf("[GuiApi] %s - Source/Dest Rect error. sw:%d,sh:%d,dw:%d,dh:%d\n", name, sw, sh, dw, dh);
        return false;
    }
    if (!Inside(img, sx, sy, sw, sh)) {
        printf("[GuiApi] %s - Source Rect error. x:%d,y:%d,w:%d,h:%d\n", name, sx, sy, sw, sh);
        return false;
    }
    if (!Inside(dst, x, y, dw, dh)) {
        printf("[GuiApi] %s - Dest Rect error. x:%d,y:%d,w:%d,h:%d\n", name, x, y, dw, dh);
        return false;
    }
    return true;
}

SDL_Rect MakeRect(int x, int y, int w, int h) {
    // SDL 1.2 rectangles hold 16-bit fields: positions from -32768 to 32767 and sizes from 0 to
    // 65535 survive, larger values wrap.
    return SDL_Rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
}

int BlitRegion(SDL_Surface* img, SDL_Rect* src, SDL_Surface* dst, int x, int y) {
    // SDL writes the clipped rectangle back into its target argument, so a local one is passed and
    // the returned width comes from the source. SDL's own alpha and key settings on the image
    // decide the blending, not the rules of Compose.
    SDL_Rect d = MakeRect(x, y, src != nullptr ? src->w : img->w, src != nullptr ? src->h : img->h);
    SDL_UpperBlit(img, src, dst, &d);
    return src != nullptr ? src->w : img->w;
}

}  // namespace

SDL_Surface* GuiLoadImage(const char* path) {
    if (path == nullptr || *path == '\0') {
        printf("IMG_Load path NULL\n");
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(BoardPath(path).c_str());
    if (loaded == nullptr) {
        printf("IMG_Load: %s(%s)\n", IMG_GetError(), path);
        return nullptr;
    }
    // SDL needs a video mode for this conversion. It yields the 32-bit pixels with alpha that
    // Compose insists on.
    SDL_Surface* img = SDL_DisplayFormatAlpha(loaded);
    // Freed before the result is tested, so a failed conversion does not leak the loaded image.
    SDL_FreeSurface(loaded);
    if (img == nullptr) printf("IMG_Load: %s(%s)\n", SDL_GetError(), path);
    return img;
}

SDL_Surface* GuiLoadImageRect(const char* path, SDL_Rect* rect) {
    SDL_Surface* img = GuiLoadImage(path);
    // On a failed load the caller's rectangle keeps its old contents.
    if (img != nullptr && rect != nullptr) *rect = MakeRect(0, 0, img->w, img->h);
    return img;
}

void GuiComposeImage(SDL_Surface* src, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point, int copy, int blend,
                     int rotation) {
    Rule rule = Rule::kCopy;
    // The copy flag wins over the blend mode: copy 1 with blend -1 still copies, while copy 0 with
    // blend -1 blends and takes the source's alpha.
    if (copy < 1 && blend != 0) rule = blend < 0 ? Rule::kBlendTake : Rule::kBlendKeep;
    Compose(src, srcRect, dst, point, rule, rotation);
}

void GuiComposeText(SDL_Surface* text, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point, int copy,
                    int rotation) {
    // Copying text is raw, so its transparent pixels overwrite the background too; a copied image
    // would leave those places untouched.
    Compose(text, srcRect, dst, point, copy >= 1 ? Rule::kRaw : Rule::kBlendKeep, rotation);
}

void GuiComposeWholeImage(SDL_Surface* src, SDL_Surface* dst, GuiPacked point, int rotation) {
    Compose(src, nullptr, dst, point, Rule::kCopy, rotation);
}

void GuiComposeImageDefault(SDL_Surface* src, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point) {
    // Blend mode 0 means copying, so this default does not blend, whereas the text default below
    // does.
    GuiComposeImage(src, srcRect, dst, point, 0, 0, 0);
}

void GuiComposeTextDefault(SDL_Surface* text, const SDL_Rect* srcRect, SDL_Surface* dst, GuiPacked point) {
    GuiComposeText(text, srcRect, dst, point, 0, 0);
}

int GuiDirectDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img) {
    if (!CheckHandles("GuiDirectDrawImage", img, dst)) return 0;
    // The size argument plays no part: the image is drawn at its own size, and the full image
    // width is returned even if an edge cut part of it off.
    GuiComposeImage(img, nullptr, dst, point, 1, 0, 0);
    return img->w;
}

int GuiDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img) {
    // Checked here as well so that the message carries this function's name. The drawing itself is
    // the copy of GuiDirectDrawImage, without blending.
    if (!CheckHandles("GuiDrawImage", img, dst)) return 0;
    return GuiDirectDrawImage(dst, point, size, img);
}

int GuiIndirectDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img) {
    if (!CheckHandles("GuiIndirectDrawImage", img, dst)) return 0;
    // Blend mode 1 keeps the target's alpha, so a translucent image does not change the opacity of
    // what lies beneath.
    GuiComposeImage(img, nullptr, dst, point, 0, 1, 0);
    return img->w;
}

int GuiIndirectOverrapDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img) {
    if (!CheckHandles("GuiIndirectOverrapDrawImage", img, dst)) return 0;
    // Blend mode -1 replaces the target's alpha with the image's wherever a pixel is drawn.
    GuiComposeImage(img, nullptr, dst, point, 0, -1, 0);
    return img->w;
}

int GuiDirectDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img, const SDL_Rect* src) {
    if (!CheckHandles("GuiDirectDrawRegionImage", img, dst) || src == nullptr) return 0;
    // A region must fit completely on both sides, unlike a whole image, which Compose cuts at the
    // edges. A misfit returns 0 without a message.
    if (!Inside(img, src->x, src->y, src->w, src->h) ||
        !Inside(dst, GuiPointX(point), GuiPointY(point), src->w, src->h)) {
        return 0;
    }
    GuiComposeImage(img, src, dst, point, 1, 0, 0);
    return src->w;
}

int GuiDirectDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img, int sx, int sy,
                             int sw, int sh) {
    // The values are narrowed before they are checked: a width of -1 becomes 65535 and then fails
    // the bounds test on any surface narrower than that.
    const SDL_Rect r = MakeRect(sx, sy, sw, sh);
    return GuiDirectDrawRegionImage(dst, point, size, img, &r);
}

int GuiIndirectDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                               const SDL_Rect* src) {
    if (!CheckHandles("GuiIndirectDrawRegionImage", img, dst, "GuiDrawImage") || src == nullptr) return 0;
    // Here the size argument counts: it must equal the source rectangle's size, or nothing is
    // drawn.
    if (!CheckRegion("GuiIndirectDrawRegionImage", img, dst, GuiPointX(point), GuiPointY(point), GuiSizeW(size),
                     GuiSizeH(size), src->x, src->y, src->w, src->h)) {
        return 0;
    }
    GuiComposeImage(img, src, dst, point, 0, 1, 0);
    return src->w;
}

int GuiIndirectOverrapDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                                      const SDL_Rect* src) {
    if (!CheckHandles("GuiIndirectOverrapDrawRegionImage", img, dst) || src == nullptr) return 0;
    if (!Inside(img, src->x, src->y, src->w, src->h) ||
        !Inside(dst, GuiPointX(point), GuiPointY(point), src->w, src->h)) {
        return 0;
    }
    GuiComposeImage(img, src, dst, point, 0, -1, 0);
    return src->w;
}

int GuiDirectRotateDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img, int lock) {
    if (!CheckHandles("GuiDirectRotateDrawImage", img, dst)) return 0;
    const int x = GuiPointX(point), y = GuiPointY(point);
    // Bytes are copied without conversion, so both surfaces need the same pixel size. No rotation
    // takes place in this path.
    if (!Inside(dst, x, y, img->w, img->h) || img->format->BytesPerPixel != dst->format->BytesPerPixel) {
        printf("[GuiApi] GuiDirectRotateDrawImage - Rect error. x:%d,y:%d,w:%d,h:%d\n", x, y, img->w, img->h);
        return 0;
    }
    // The image is locked in any case; the lock argument governs only the target.
    SDL_LockSurface(img);
    RawRows(static_cast<const Uint8*>(img->pixels), img->pitch, img->format->BytesPerPixel, dst, x, y, img->w, img->h,
            lock);
    SDL_UnlockSurface(img);
    return img->w;
}

int GuiIndirectRotateDrawImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img) {
    if (!CheckHandles("GuiIndirectRotateDrawImage", img, dst)) return 0;
    const int x = GuiPointX(point), y = GuiPointY(point);
    if (!Inside(dst, x, y, img->w, img->h)) {
        printf("[GuiApi] GuiIndirectRotateDrawImage - Rect error. x:%d,y:%d,w:%d,h:%d\n", x, y, img->w, img->h);
        return 0;
    }
    return BlitRegion(img, nullptr, dst, x, y);
}

int GuiDirectRotateDrawDump(SDL_Surface* dst, GuiPacked point, GuiPacked size, const void* pixels, int lock) {
    if (pixels == nullptr) {
        printf("[GuiApi] GuiDirectRotateDrawDump - Null image surfae\n");
        return 0;
    }
    if (dst == nullptr) {
        printf("[GuiApi] GuiDirectRotateDrawDump - Null surface\n");
        return 0;
    }
    const int x = GuiPointX(point), y = GuiPointY(point), w = GuiSizeW(size), h = GuiSizeH(size);
    if (!Inside(dst, x, y, w, h)) {
        printf("[GuiApi] GuiDirectRotateDrawDump - Rect error. x:%d,y:%d,w:%d,h:%d\n", x, y, w, h);
        return 0;
    }
    const int bpp = dst->format->BytesPerPixel;
    // The buffer must be tightly packed in the target's pixel size, with no padding between rows.
    // For 480 x 320 at 4 bytes it has to hold 614400 bytes, which cannot be checked here.
    RawRows(static_cast<const Uint8*>(pixels), w * bpp, bpp, dst, x, y, w, h, lock);
    return w;
}

int GuiDirectRotateDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                                   GuiPacked srcPoint, GuiPacked srcSize) {
    if (!CheckHandles("GuiDirectRotateDrawRegionImage", img, dst)) return 0;
    const int sx = GuiPointX(srcPoint), sy = GuiPointY(srcPoint);
    // A negative source point ends quietly, before CheckRegion could print its message.
    if (sx < 0 || sy < 0) return 0;
    const int x = GuiPointX(point), y = GuiPointY(point);
    const int sw = GuiSizeW(srcSize), sh = GuiSizeH(srcSize);
    if (!CheckRegion("GuiDirectRotateDrawRegionImage", img, dst, x, y, GuiSizeW(size), GuiSizeH(size), sx, sy, sw,
                     sh)) {
        return 0;
    }
    if (img->format->BytesPerPixel != dst->format->BytesPerPixel) return 0;
    const int bpp = img->format->BytesPerPixel;
    SDL_LockSurface(img);
    // The start address already includes the source offset, so RawRows counts its rows from the
    // region's top left corner.
    RawRows(static_cast<const Uint8*>(img->pixels) + sy * img->pitch + sx * bpp, img->pitch, bpp, dst, x, y, sw, sh, 1);
    SDL_UnlockSurface(img);
    return sw;
}

int GuiIndirectRotateDrawRegionImage(SDL_Surface* dst, GuiPacked point, GuiPacked size, SDL_Surface* img,
                                     GuiPacked srcPoint, GuiPacked srcSize) {
    if (!CheckHandles("GuiIndirectRotateDrawRegionImage", img, dst)) return 0;
    const int x = GuiPointX(point), y = GuiPointY(point);
    const int sx = GuiPointX(srcPoint), sy = GuiPointY(srcPoint);
    const int sw = GuiSizeW(srcSize), sh = GuiSizeH(srcSize);
    if (!CheckRegion("GuiDirectRotateDrawRegionImage", img, dst, x, y, GuiSizeW(size), GuiSizeH(size), sx, sy, sw,
                     sh)) {
        return 0;
    }
    // The packed values come from 16-bit halves, so they fit the rectangle's fields without loss.
    SDL_Rect src = MakeRect(sx, sy, sw, sh);
    return BlitRegion(img, &src, dst, x, y);
}

int GuiCopyBuffer(const void* src, const SDL_Rect* srcRect, int srcPitch, void* dst, const SDL_Rect* dstRect,
                  int dstPitch) {
    // A target rectangle larger than the source is accepted, and the surplus stays untouched. The
    // rectangles are not compared with the buffers, so the caller must know that they fit.
    if (src == nullptr || dst == nullptr || srcRect == nullptr || dstRect == nullptr || dstRect->w < srcRect->w ||
        dstRect->h < srcRect->h) {
        printf("[%s][%d] Parameter is wrong!\n", "GuiCopyBuffer", 3697);
        return 0;
    }
    const size_t row = static_cast<size_t>(srcRect->w) * 4;
    for (int k = 0; k < srcRect->h; ++k) {
        // Pitches count bytes while x counts 4-byte pixels. Source and target rows must not
        // overlap, as memcpy does not allow it.
        const Uint8* s = static_cast<const Uint8*>(src) + (srcRect->y + k) * srcPitch + srcRect->x * 4;
        Uint8* d = static_cast<Uint8*>(dst) + (dstRect->y + k) * dstPitch + dstRect->x * 4;
        memcpy(d, s, row);
    }
    return 1;
}

int GuiDrawDirectImage(SDL_Surface* s, const SDL_Rect* dstRect, const void* src, const SDL_Rect* srcRect, int srcPitch,
                       int lock) {
    if (s == nullptr || src == nullptr) {
        printf("[%s][%d] surface(0x%lX), src(0x%lX)\n", "GuiDrawDirectImage", 3721,
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s)),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(src)));
        return 0;
    }
    // The target rectangle must lie in the surface: the copy writes its pixels.
    if (dstRect == nullptr || srcRect == nullptr || !Inside(s, dstRect->x, dstRect->y, srcRect->w, srcRect->h)) {
        printf("[%s][%d] Parameter is wrong!\n", "GuiCopyBuffer", 3697);
        return 0;
    }
    // Only the low byte of the flag counts, so 256 does not lock but -1 does, unlike the lock > 0
    // test in RawRows.
    if ((lock & 0xFF) != 0) SDL_LockSurface(s);
    // The surface must hold 32-bit pixels, since the copy steps 4 bytes per pixel whatever the
    // format. Its pixel pointer is read after the lock.
    const int r = GuiCopyBuffer(src, srcRect, srcPitch, s->pixels, dstRect, s->pitch);
    if ((lock & 0xFF) != 0) SDL_UnlockSurface(s);
    return r;
}
