// The platform's YUV text painters (AppFontDraw_YUV): one line of text drawn
// into a video frame. Host: the frames are the recording engine's RGB
// pictures (3 bytes a pixel, row after row) and the text its own 5x7 font,
// white on a black band, whatever colour is asked.
#pragma once

#include <cstdint>

// Where and how a line goes.
struct APP_FONT_POS {
    int32_t x;
    int32_t y;
    int32_t colour;  // 0xffff white
    int32_t flag;    // 0, or 128 for the double-size debug text
    int32_t width;   // the frame's size
    int32_t height;
};

// The normal size: the font's pixels drawn two by two; the double size three
// by three. Both clip to the frame. 0, or -1 without frame, text or position.
int AppFontDraw_YUV(void* frame, const char* text, const APP_FONT_POS* pos);
int AppFontDraw_YUV_Double(void* frame, const char* text, const APP_FONT_POS* pos);
