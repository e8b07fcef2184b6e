// Text drawing of the drawing layer: 8-bit and UTF-16 texts rendered by
// SDL_ttf to 32-bit surfaces with alpha, placed in their box and composed.
#include <cstdio>
#include <mutex>

#include "GuiApi.h"

namespace {

// Chooses the compositor at the end of DrawText: kBlend and kRaw use GuiComposeText, differing in
// one argument, while kWhole uses GuiComposeImage.
enum class TextRule { kBlend, kRaw, kWhole };

// A null font marks a free slot. The pointers are borrowed: nothing here opens or closes a font.
struct FallbackPair {
    TTF_Font* font;
    TTF_Font* hangul;
};

std::mutex gFallbackLock;
// Guarded by gFallbackLock. When all eight slots are taken, a further font gets no companion and
// its texts are drawn with the font itself.
FallbackPair gFallback[8] = {};

// Needs a text that is not null and ends in 0. One unit within the Hangul blocks is enough: 0xAC00
// gives true, while a text of Latin letters gives false.
bool HasHangul(const Uint16* t) {
    for (; *t != 0; ++t) {
        const Uint16 c = *t;
        if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
            (c >= 0xAC00 && c <= 0xD7FF)) {
            return true;
        }
    }
    return false;
}

// The font that has the glyphs of a UTF-16 text.
TTF_Font* FontFor(TTF_Font* font, const Uint16* text) {
    // The choice is made for the whole text, so Latin letters beside Hangul come from the
    // companion font too. A text without Hangul does not touch the lock.
    if (!HasHangul(text)) return font;
    std::lock_guard<std::mutex> lock(gFallbackLock);
    for (const FallbackPair& p : gFallback) {
        if (p.font == font && p.hangul != nullptr) return p.hangul;
    }
    return font;
}

// 0 is the start, 2 the end, any other value the centre. In a box of 100, a size of 40 gives 0, 60
// or 30; a size of 120 gives 0 whatever the alignment.
int Offset(int align, int box, int size) {
    if (align == 0 || size >= box) return 0;
    return align == 2 ? box - size : (box - size) / 2;
}

// The common path of the drawing calls: one of text8 and text16 is given, the other is null.
// Returns the rendered width in pixels, or 0 when nothing was drawn; name serves only the
// messages.
int DrawText(const char* name, SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text8,
             const Uint16* text16, const SDL_Color* colour, int valign, int halign, TextRule rule) {
    // Tested before the surface and the font, so an empty text returns without a message even when
    // those are null.
    if ((text8 == nullptr && text16 == nullptr) || (text8 != nullptr && *text8 == '\0') ||
        (text16 != nullptr && *text16 == 0)) {
        return 0;
    }
    if (dst == nullptr) {
        printf("[GuiApi] %s - Null surface\n", name);
        return 0;
    }
    if (font == nullptr) {
        printf("[GuiApi] %s - Null font\n", name);
        return 0;
    }
    const SDL_Color c = colour != nullptr ? *colour : SDL_Color{255, 255, 255, 0};
    SDL_Surface* rendered = text8 != nullptr ? TTF_RenderText_Blended(font, text8, c)
                                             : TTF_RenderUNICODE_Blended(FontFor(font, text16), text16, c);
    if (rendered == nullptr) return 0;
    const int tw = rendered->w, th = rendered->h;
    const int w = GuiSizeW(size), h = GuiSizeH(size);
    const int x = GuiPointX(point) + Offset(halign, w, tw);
    int y = GuiPointY(point) + Offset(valign, h, th);
    // Lifts a text that would cross the bottom edge: on a surface 320 high, a text 24 high at y
    // 310 moves to 296.
    if (y + th > dst->h) y = dst->h - th;
    // The width is narrowed to 16 bits for src below; a larger one would wrap round to a small
    // number.
    if (tw > 65535) {
        printf("[GuiApi] %s - Text error. w:%d,h:%d\n", name, tw, th);
        SDL_FreeSurface(rendered);
        return 0;
    }
    // Drawn whole: a text wider than its box starts at the box's left edge
    // and runs past it; only the surface's edge cuts it (the compositors skip
    // what falls outside).
    const SDL_Rect src{0, 0, static_cast<Uint16>(tw), static_cast<Uint16>(th)};
    switch (rule) {
        case TextRule::kBlend: GuiComposeText(rendered, &src, dst, GuiPoint(x, y), 0, 0); break;
        case TextRule::kRaw: GuiComposeText(rendered, &src, dst, GuiPoint(x, y), 1, 0); break;
        case TextRule::kWhole: GuiComposeImage(rendered, &src, dst, GuiPoint(x, y), 1, 0, 0); break;
    }
    SDL_FreeSurface(rendered);
    // The full width, even where the surface's edge cut the text.
    return tw;
}

// Any nonzero flag becomes 1; passed through unchanged, a 2 would mean the far end to Offset.
int Centre(int centre) { return centre != 0 ? 1 : 0; }

}  // namespace

// Sets, replaces or, with a null hangul, removes the companion of a font.
void GuiSetFontFallback(TTF_Font* font, TTF_Font* hangul) {
    if (font == nullptr) return;
    std::lock_guard<std::mutex> lock(gFallbackLock);
    FallbackPair* slot = nullptr;
    // The font's own slot is looked for before a free one, so a font never holds two slots and
    // FontFor cannot find an outdated pair.
    for (FallbackPair& p : gFallback) {
        if (p.font == font) slot = &p;
    }
    for (FallbackPair& p : gFallback) {
        if (slot == nullptr && p.font == nullptr) slot = &p;
    }
    if (slot != nullptr) *slot = hangul != nullptr ? FallbackPair{font, hangul} : FallbackPair{nullptr, nullptr};
}

TTF_Font* GuiGetFontFallback(TTF_Font* font) {
    std::lock_guard<std::mutex> lock(gFallbackLock);
    for (const FallbackPair& p : gFallback) {
        // The null test keeps a null font from matching a free slot.
        if (font != nullptr && p.font == font) return p.hangul;
    }
    return nullptr;
}

// One flag serves both axes: the text is centred in the box both ways, or starts at its top left
// corner.
int GuiDrawString(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                  const SDL_Color* colour, int centre) {
    const int a = Centre(centre);
    return DrawText("GuiDrawString", dst, point, size, font, text, nullptr, colour, a, a, TextRule::kBlend);
}

int GuiDrawUnicodeString(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const Uint16* text,
                         const SDL_Color* colour, int centre) {
    const int a = Centre(centre);
    if (text == nullptr) return 0;
    return DrawText("GuiDrawUnicodeString", dst, point, size, font, nullptr, text, colour, a, a, TextRule::kBlend);
}

int GuiDrawStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                       const SDL_Color* colour, int valign, int halign) {
    return DrawText("GuiDrawStringAlign", dst, point, size, font, text, nullptr, colour, valign, halign,
                    TextRule::kBlend);
}

int GuiDrawUnicodeStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const Uint16* text,
                              const SDL_Color* colour, int valign, int halign) {
    if (text == nullptr) return 0;
    return DrawText("GuiDrawUnicodeStringAlign", dst, point, size, font, nullptr, text, colour, valign, halign,
                    TextRule::kBlend);
}

int GuiDirectDrawStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                             const SDL_Color* colour, int valign, int halign) {
    return DrawText("GuiDirectDrawStringAlign", dst, point, size, font, text, nullptr, colour, valign, halign,
                    TextRule::kRaw);
}

int GuiDirectDrawUnicodeStringAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font,
                                    const Uint16* text, const SDL_Color* colour, int valign, int halign) {
    if (text == nullptr) return 0;
    return DrawText("GuiDirectDrawUnicodeStringAlign", dst, point, size, font, nullptr, text, colour, valign, halign,
                    TextRule::kRaw);
}

int GuiDrawTextOnlyAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const char* text,
                         const SDL_Color* colour, int valign, int halign) {
    return DrawText("GuiDrawTextOnlyAlign", dst, point, size, font, text, nullptr, colour, valign, halign,
                    TextRule::kWhole);
}

int GuiDrawUnicodeTextOnlyAlign(SDL_Surface* dst, GuiPacked point, GuiPacked size, TTF_Font* font, const Uint16* text,
                                const SDL_Color* colour, int valign, int halign) {
    if (text == nullptr) return 0;
    return DrawText("GuiDrawUnicodeTextOnlyAlign", dst, point, size, font, nullptr, text, colour, valign, halign,
                    TextRule::kWhole);
}

// Measures by rendering and discarding the surface, so outline and style count and the result
// equals what drawing the same text returns. It costs a full render each time.
int GuiGetStringWidth(TTF_Font* font, const char* text) {
    if (font == nullptr) {
        printf("[GuiApi] GuiGetStringWidth - Null font\n");
        return 0;
    }
    if (text == nullptr || *text == '\0') return 0;
    SDL_Surface* r = TTF_RenderText_Blended(font, text, SDL_Color{255, 255, 255, 0});
    if (r == nullptr) return 0;
    const int w = r->w;
    SDL_FreeSurface(r);
    return w;
}

int GuiGetUnicodeStringWidth(TTF_Font* font, const Uint16* text) {
    if (font == nullptr) {
        printf("[GuiApi] GuiGetUnicodeStringWidth - Null font\n");
        return 0;
    }
    if (text == nullptr || *text == 0) return 0;
    // Goes through FontFor as the drawing does; measured with the plain font, a Hangul text could
    // come out at another width than it is drawn.
    SDL_Surface* r = TTF_RenderUNICODE_Blended(FontFor(font, text), text, SDL_Color{255, 255, 255, 0});
    if (r == nullptr) return 0;
    const int w = r->w;
    SDL_FreeSurface(r);
    return w;
}

// The outline stays on the font until it is set again. A Hangul companion is a font of its own and
// needs its own call.
void GuiSetFontOutline(TTF_Font* font, int outline) {
    if (font != nullptr) TTF_SetFontOutline(font, outline);
}

void GuiSetFontStyle(TTF_Font* font, int bold) {
    // Replaces the whole style, so any other style bits on the font are cleared; 0 and negative
    // values give normal.
    if (font != nullptr) TTF_SetFontStyle(font, bold > 0 ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
}
