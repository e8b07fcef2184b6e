#include "GuiPlaceholder.h"

#include <cstring>

#include "GuiResourceTable.h"

namespace {

struct SizeRow {
    int first, last, w, h;
};

// The light images: those the layouts draw dark texts over (colours 1, 25,
// 36: the play list's and the settings values' plain rows, the speed saver's
// label band), and the calibration's three crosses, which must stand out of
// its dark background.
const int kLight[] = {1, 2, 3, 56, 176, 244, 245};
// The images under both white and dark texts: the settings list rows (title
// dark, value white), the integrity rows (name dark, "OK" white), the
// information page and its buttons (which its long lines run over), the
// popup background (white title, dark lines), the event box (white labels,
// dark values) and the upgrade background.
const int kUnderBothTexts[] = {173, 179, 211, 221, 223, 311, 339, 346};

bool In(const int* ids, size_t n, int id) {
    for (size_t i = 0; i < n; ++i)
        if (ids[i] == id) return true;
    return false;
}

// Sizes of the components that show each run of image ids.
const SizeRow kSizes[] = {
    {0, 0, 480, 320},     {1, 3, 60, 60},       {4, 5, 240, 25},      {6, 7, 30, 20},       {8, 10, 20, 20},
    {11, 12, 21, 20},     {13, 19, 28, 20},     {20, 25, 22, 20},     {26, 37, 85, 85},     {38, 38, 480, 320},
    {39, 54, 140, 140},   {55, 55, 408, 33},    {56, 58, 397, 49},    {59, 62, 128, 101},   {63, 63, 6, 20},
    {64, 64, 6, 206},     {65, 78, 60, 43},     {79, 90, 70, 73},     {91, 94, 60, 43},     {95, 95, 480, 4},
    {96, 141, 51, 51},    {142, 145, 113, 98},  {146, 147, 114, 197}, {148, 149, 113, 98},  {150, 151, 113, 298},
    {152, 155, 113, 98},  {156, 157, 226, 100}, {158, 159, 114, 100}, {160, 171, 112, 112}, {172, 172, 408, 33},
    {173, 179, 408, 52},  {180, 189, 60, 48},   {190, 190, 413, 71},  {191, 210, 80, 45},   {211, 211, 480, 320},
    {212, 212, 37, 37},   {213, 224, 121, 142}, {225, 236, 60, 30},   {237, 240, 480, 21},  {241, 246, 480, 320},
    {247, 256, 41, 66},   {257, 258, 7, 26},    {259, 268, 15, 21},   {269, 278, 20, 27},   {279, 289, 15, 21},
    {290, 296, 58, 21},   {297, 310, 60, 60},   {311, 311, 480, 320}, {312, 315, 225, 77},  {316, 317, 450, 77},
    {318, 325, 112, 77},  {326, 328, 92, 83},   {329, 330, 145, 139}, {331, 338, 68, 68},   {339, 339, 408, 140},
    {340, 340, 428, 60},  {341, 341, 50, 50},   {342, 342, 480, 320}, {343, 344, 145, 139}, {345, 345, 60, 60},
    {346, 346, 480, 320}, {347, 354, 68, 68},
};

}  // namespace

uint32_t GuiPlaceholderColor(int id) {
    // Steps per channel from the id, so every id has its own colour within
    // its band: dark at most 120 a channel (white text keeps a contrast of at
    // least 4.4 to 1), light from 170, the middle tone from 132 to 150.
    uint32_t base = 30, step = 15, blue = 13;
    if (In(kLight, sizeof kLight / sizeof *kLight, id)) base = 170, step = 12, blue = 10;
    else if (In(kUnderBothTexts, sizeof kUnderBothTexts / sizeof *kUnderBothTexts, id)) base = 132, step = 3, blue = 2;
    const uint32_t r = base + static_cast<uint32_t>(id % 7) * step;
    const uint32_t g = base + static_cast<uint32_t>((id / 7) % 7) * step;
    const uint32_t b = base + static_cast<uint32_t>((id / 49) % 8) * blue;
    return r | (g << 8) | (b << 16);
}

GuiPlaceholderSize GuiPlaceholderSizeOf(int id) {
    const int first = GuiPlaceholderFirstId(id);
    for (const SizeRow& r : kSizes) {
        if (first >= r.first && first <= r.last) return GuiPlaceholderSize{r.w, r.h};
    }
    return GuiPlaceholderSize{32, 32};
}

int GuiPlaceholderFirstId(int id) {
    if (id < 0 || id >= GUI_IMAGE_COUNT) return id;
    for (int i = 0; i < id; ++i) {
        if (strcmp(kGuiImagePath[i], kGuiImagePath[id]) == 0) return i;
    }
    return id;
}
