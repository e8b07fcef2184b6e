// Record makers of the layout builders: each starts from an all-zero record,
// leaves the selected look 0 and the fills -1 unless given.
#pragma once

#include <cstdint>

#include "CWindowBase.h"
#include "GuiComponent.h"

namespace guilayout {

// Filled by position at the call sites, so the field order matters: Text{26, 24, 43, 43, 1, 1} is
// string 26 in size 24, colour 43 with or without focus, aligned 1 both ways.
struct Text {
    int32_t stringId;  // -1: no string
    int32_t fontSize;
    int32_t colourNormal, colourFocus;
    int32_t valign, halign;
};

inline void AddImage(CWindowBase* w, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t normal,
                     int32_t focus, int32_t event, GuiDrawCallback cb = nullptr) {
    ImageInfo r{};
    r.id = id, r.x = x, r.y = y, r.w = width, r.h = height;
    // The zeroed record would name colour index 0, so having no fill needs an explicit -1.
    r.fillNormal = r.fillSelected = r.fillFocus = -1;
    r.imageX = x, r.imageY = y;
    r.imageNormal = normal, r.imageFocus = focus;
    r.eventId = event;
    r.callback = cb;
    // The record is a local, so its address is good only until AddComponent returns.
    w->AddComponent(COMPONENT_TYPE_IMAGE, &r);
}

// fill covers the normal and focus looks but not the selected one. The event is fixed at -1; text
// that must answer a touch goes through AddButton.
inline void AddString(CWindowBase* w, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, const Text& t,
                      int32_t fill = -1, GuiDrawCallback cb = nullptr) {
    StringInfo r{};
    r.id = id, r.x = x, r.y = y, r.w = width, r.h = height;
    r.fillNormal = r.fillFocus = fill;
    r.fillSelected = -1;
    r.valign = t.valign, r.halign = t.halign, r.fontSize = t.fontSize;
    r.textNormal = t.colourNormal, r.textFocus = t.colourFocus;
    r.stringNormal = r.stringFocus = t.stringId;
    r.eventId = -1;
    r.callback = cb;
    w->AddComponent(COMPONENT_TYPE_STRING, &r);
}

struct Button {
    int32_t id;
    int32_t x, y, w, h;
    int32_t imageX, imageY;  // the rect's origin when both are -1
    int32_t normal, focus;
    int32_t textX, textY, textW, textH;
    Text text;
    int32_t event;
    GuiDrawCallback cb;
    // Kept last with a default, so a positional initialiser may stop at cb and get no fill.
    int32_t fill = -1;
};

inline void AddButton(CWindowBase* w, const Button& b) {
    ButtonInfo r{};
    r.id = b.id, r.x = b.x, r.y = b.y, r.w = b.w, r.h = b.h;
    r.fillNormal = r.fillFocus = b.fill;
    r.fillSelected = -1;
    // Both tests are the same, so the origin is replaced as a pair or not at all: (-1, -1) becomes
    // (b.x, b.y), while (-1, 5) stays as given.
    r.imageX = b.imageX < 0 && b.imageY < 0 ? b.x : b.imageX;
    r.imageY = b.imageX < 0 && b.imageY < 0 ? b.y : b.imageY;
    r.imageNormal = b.normal, r.imageFocus = b.focus;
    r.textX = b.textX, r.textY = b.textY, r.textW = b.textW, r.textH = b.textH;
    r.valign = b.text.valign, r.halign = b.text.halign, r.fontSize = b.text.fontSize;
    r.textNormal = b.text.colourNormal, r.textFocus = b.text.colourFocus;
    r.stringNormal = r.stringFocus = b.text.stringId;
    r.eventId = b.event;
    r.callback = b.cb;
    w->AddComponent(COMPONENT_TYPE_BUTTON, &r);
}

}  // namespace guilayout
