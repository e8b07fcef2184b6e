// The frames of a recording as ffmpeg decodes them, and the text the host
// recording engine burnt into them, read back glyph by glyph in its own font.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace bbtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3
};

// Every frame of the clip's first video stream, in order; empty on failure.
std::vector<Picture> ClipPictures(const std::string& hostPath);
// The text drawn with its band's top-left corner at (x, y) at a scale (2 for
// the overlay line, 3 for the double size); blanks where no glyph shows,
// letters in upper case. At most maxChars characters.
std::string ReadText(const Picture& p, int x, int y, int scale, int maxChars = 120);
// The overlay line where the engine burns it (32 rows above the bottom).
std::string OverlayLine(const Picture& p);
// The "YYYY/MM/DD HH:MM:SS" a text holds, in the board's local time; -1 when
// it holds none.
time_t TextTime(const std::string& text);
// Whether two pictures are the same to the pixel.
inline bool SamePicture(const Picture& a, const Picture& b) { return a.width == b.width && a.rgb == b.rgb; }

}  // namespace bbtest
