// The fixed resource data of panelview: texts by string id in English (8-bit)
// and Korean (UTF-16), and the PNG file of every image id (board paths).
#pragma once

constexpr int GUI_COLOR_COUNT = 44;
constexpr int GUI_STRING_COUNT = 285;
constexpr int GUI_IMAGE_COUNT = 355;
constexpr int GUI_FONT_SLOTS = 4;

extern const char kGuiStringEnglish[GUI_STRING_COUNT][64];
extern const char16_t kGuiStringKorean[GUI_STRING_COUNT][64];
extern const char* const kGuiImagePath[GUI_IMAGE_COUNT];
