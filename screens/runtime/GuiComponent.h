// The component records of a window. Colours are colour indexes, texts
// string ids and images image ids of the resource tables; -1 in a colour or
// string field means none. Coordinates are screen pixels. A component takes
// part in hit testing only with an event id of 1 or more.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "GuiResource.h"

enum GuiComponentType : int32_t {
    COMPONENT_TYPE_RECT = 0,
    COMPONENT_TYPE_STRING = 1,
    COMPONENT_TYPE_IMAGE = 2,
    COMPONENT_TYPE_BUTTON = 3,
    COMPONENT_TYPE_BGBUTTON = 4,
};
constexpr int GUI_COMPONENT_KINDS = 5;
constexpr int GUI_COMPONENT_MAX = 50;

// Draw states: below 10 the normal look, 10 and 11 the focus look (11 while
// touched, 10 on a key enter), 12 and above the selected look (key cursor).
constexpr int GUI_STATE_UP = 1;
constexpr int GUI_STATE_OUT_OF_FOCUS = 2;
constexpr int GUI_STATE_NORMAL = 3;
constexpr int GUI_STATE_ENTER = 10;
constexpr int GUI_STATE_TOUCH = 11;
constexpr int GUI_STATE_SELECT = 12;

// Replaces the default drawing of a component when not null; its result is
// the draw's result.
using GuiDrawCallback = int32_t (*)(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t state,
                                    int32_t update);

struct RectInfo {
    int32_t id, x, y, w, h, unused;
    int32_t fillNormal, fillSelected, fillFocus;
    int32_t eventId;
    GuiDrawCallback callback;
};

struct StringInfo {
    int32_t id, x, y, w, h, unused;
    int32_t fillNormal, fillSelected, fillFocus;
    int32_t valign, halign, fontSize;
    int32_t textNormal, textSelected, textFocus;
    int32_t stringNormal, stringSelected, stringFocus;
    int32_t eventId;
    GuiDrawCallback callback;
};

struct ImageInfo {
    int32_t id, x, y, w, h, unused;
    int32_t fillNormal, fillSelected, fillFocus;
    int32_t imageX, imageY;  // for callbacks; the default drawing uses x, y
    int32_t imageNormal, imageSelected, imageFocus;
    int32_t eventId;
    GuiDrawCallback callback;
};

struct ButtonInfo {
    int32_t id, x, y, w, h, unused;
    int32_t fillNormal, fillSelected, fillFocus;
    int32_t imageX, imageY;
    int32_t imageNormal, imageSelected, imageFocus;
    int32_t textX, textY, textW, textH;
    int32_t valign, halign, fontSize;
    int32_t textNormal, textSelected, textFocus;
    int32_t stringNormal, stringSelected, stringFocus;
    int32_t eventId;
    GuiDrawCallback callback;
};

// A button whose three fill words are background image ids, drawn over its
// rectangle.
struct BGButtonInfo {
    int32_t id, x, y, w, h, unused;
    int32_t bgNormal, bgSelected, bgFocus;
    int32_t imageX, imageY;
    int32_t imageNormal, imageSelected, imageFocus;
    int32_t textX, textY, textW, textH;
    int32_t valign, halign, fontSize;
    int32_t textNormal, textSelected, textFocus;
    int32_t stringNormal, stringSelected, stringFocus;
    int32_t eventId;
    GuiDrawCallback callback;
};

struct KeyArrayCell {
    int32_t kind;  // component kind, -1 for an empty cell
    int32_t index;
};

constexpr int GUI_KEY_ARRAY_MAX = 50;

enum GuiKeyArrayType : int32_t {
    KEY_ARRAY_NONE = 0,
    KEY_ARRAY_VERTICAL = 1,
    KEY_ARRAY_HORIZONTAL = 2,
    KEY_ARRAY_MATRIX = 3,
    KEY_ARRAY_MATRIX_SKIP = 4,
};

using GuiKeyHandler = int32_t (*)(int32_t value, int32_t key);

struct KeyArrayInfo {
    int32_t arrayType;
    int32_t arrayVSize;  // rows
    int32_t arrayHSize;  // columns
    KeyArrayCell cell[GUI_KEY_ARRAY_MAX][GUI_KEY_ARRAY_MAX];
    int32_t enableKeys, upKeys, downKeys, leftKeys, rightKeys, enterKeys;
    int32_t currentVComponent;  // row from 1; 0 none
    int32_t currentHComponent;  // column from 1; 0 none
    GuiKeyHandler keyHandler;
};
