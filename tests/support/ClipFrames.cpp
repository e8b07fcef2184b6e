/*
 * Decodes a clip into raw RGB pictures through an ffmpeg pipe and reads burnt-in text back by
 * comparing cells with known glyphs. ReadText steps along a band, turns each character place into
 * 35 lit or dark cells with Lit, and takes the closest template from Font. Font makes its
 * templates by drawing with QenOsdDraw, so both sides share one font. OverlayLine picks the place
 * to read, and TextTime turns the resulting string into a time.
 */
#include "ClipFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "ClipProbe.h"
#include "qenbb_osd.h"

namespace bbtest {

namespace {

// Only these characters and the blank can be read back. Another character in the picture comes out
// as whichever template lies nearest.
constexpr const char* kGlyphs = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[]/:.-'_(),=+%#!?<>;*&";
constexpr int kPad = 2;  // the band's margin before the first glyph

// A quote inside the path closes the string, adds an escaped quote and opens it again: a'b becomes
// 'a'\''b'.
std::string Quoted(const std::string& path) {
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The glyph of c at a scale as the engine draws it: 5 x 7 cells of
// scale x scale pixels, lit or not.
std::vector<bool> Glyph(char c, int scale) {
    const int w = 6 * scale + 2 * kPad, h = QenOsdBandHeight(scale);
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3), 0);
    const char text[2] = {c, '\0'};
    QenOsdDraw(rgb.data(), w, h, 0, 0, text, scale);
    std::vector<bool> lit(35, false);
    for (int r = 0; r < 7; ++r) {
        for (int col = 0; col < 5; ++col) {
            // The first pixel of a cell stands for the whole cell, as this drawing has no JPEG
            // blur. At scale 2 the width is 16, so row 1, column 2 reads pixel (6, 4), byte 210.
            const size_t at = (static_cast<size_t>(kPad + r * scale) * w + kPad + col * scale) * 3;
            lit[static_cast<size_t>(r * 5 + col)] = rgb[at] > 128;
        }
    }
    return lit;
}

// Templates are drawn once per scale and kept. Map entries stay in place, so a returned reference
// survives the adding of another scale.
const std::map<char, std::vector<bool>>& Font(int scale) {
    static std::map<int, std::map<char, std::vector<bool>>> fonts;
    auto& font = fonts[scale];
    if (font.empty()) {
        for (const char* g = kGlyphs; *g != '\0'; ++g) font[*g] = Glyph(*g, scale);
        font[' '] = std::vector<bool>(35, false);
    }
    return font;
}

// A cell of the picture is lit when most of its pixels are bright: JPEG
// blurs the glyphs' edges, not their middles.
bool Lit(const Picture& p, int x, int y, int scale) {
    int bright = 0, all = 0;
    for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
            const uint8_t* v = &p.rgb[(static_cast<size_t>(py) * p.width + px) * 3];
            ++all;
            if (v[0] + v[1] + v[2] > 3 * 128) ++bright;
        }
    }
    // A strict majority: at scale 2, two bright pixels of four are not enough. A cell wholly
    // outside the picture counts as dark.
    return all > 0 && 2 * bright > all;
}

// The band's top row is dark where a line is drawn: past its end the
// picture shows.
bool BandAbove(const Picture& p, int x, int y, int width) {
    if (y < 0 || y >= p.height) return false;
    for (int px = std::max(x, 0); px < x + width && px < p.width; ++px) {
        const uint8_t* v = &p.rgb[(static_cast<size_t>(y) * p.width + px) * 3];
        if (v[0] + v[1] + v[2] > 3 * 64) return false;
    }
    return true;
}

}  // namespace

std::vector<Picture> ClipPictures(const std::string& hostPath) {
    std::vector<Picture> out;
    // Raw video carries no header or frame borders, so the size must be known beforehand to cut
    // the stream.
    const ClipProbe probe = ProbeClip(hostPath);
    if (probe.width <= 0 || probe.height <= 0) return out;
    FILE* f = popen(("ffmpeg -nostdin -v error -i " + Quoted(hostPath) + " -map 0:v:0 -f rawvideo -pix_fmt rgb24 -")
                        .c_str(),
                    "r");
    if (f == nullptr) return out;
    const size_t bytes = static_cast<size_t>(probe.width) * probe.height * 3;
    for (;;) {
        Picture p;
        p.width = probe.width;
        p.height = probe.height;
        p.rgb.resize(bytes);
        // A short read is the end of the stream; a partial last frame is dropped.
        if (fread(p.rgb.data(), 1, bytes, f) != bytes) break;
        out.push_back(std::move(p));
    }
    pclose(f);
    return out;
}

std::string ReadText(const Picture& p, int x, int y, int scale, int maxChars) {
    const auto& font = Font(scale);
    std::string text;
    for (int i = 0; i < maxChars; ++i) {
        // Places are six cells apart, five for the glyph and one for the gap: at scale 2 and x =
        // 0, the fourth character starts at 2 + 3 * 12 = 38.
        const int gx = x + kPad + i * 6 * scale, gy = y + kPad;
        if (gx + 5 * scale > p.width || !BandAbove(p, gx, y, 6 * scale)) break;
        std::vector<bool> cell(35);
        for (int r = 0; r < 7; ++r) {
            for (int col = 0; col < 5; ++col) cell[static_cast<size_t>(r * 5 + col)] = Lit(p, gx + col * scale, gy + r * scale, scale);
        }
        char best = ' ';
        // One more than the 35 possible misses, so the first template is always taken. Ties keep
        // the lower character code, with the blank first.
        int bestMiss = 36;
        for (const auto& [c, lit] : font) {
            int miss = 0;
            for (size_t k = 0; k < 35; ++k) miss += cell[k] != lit[k] ? 1 : 0;
            if (miss < bestMiss) {
                bestMiss = miss;
                best = c;
            }
        }
        text += best;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string OverlayLine(const Picture& p) {
    // Pictures wider than 1024 have the line start 512 left of the centre: a width of 1920 gives
    // 448.
    const int x = p.width / 2 - 512 > 0 ? p.width / 2 - 512 : 0;
    return ReadText(p, x, p.height - 32 > 0 ? p.height - 32 : 0, kQenOsdScale);
}

time_t TextTime(const std::string& text) {
    for (size_t at = 0; at + 19 <= text.size(); ++at) {
        struct tm t {};
        char tail = 0;
        // Six fields suffice, as the tail is optional. The two fixed positions are checked because
        // sscanf skips leading blanks: with a blank before the year, offset 0 parses too, but its
        // fifth character is a digit, so offset 1 is used.
        if (sscanf(text.c_str() + at, "%4d/%2d/%2d %2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                   &t.tm_min, &t.tm_sec, &tail) < 6 ||
            text[at + 4] != '/' || text[at + 13] != ':') {
            continue;
        }
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        t.tm_isdst = -1;
        return mktime(&t);
    }
    return -1;
}

}  // namespace bbtest
