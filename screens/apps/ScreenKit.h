// What the notification, live view and playback screens share: the exit-flag
// test, the standard logging of events they do not handle, their windows
// and the fills and pushes of their area.
#pragma once

#include "CApplicationBase.h"
#include "CWindowBase.h"

class CScreenKit : public CPlainScreen {
public:
    using CPlainScreen::CPlainScreen;

protected:
    // True (after the "Already exit. Skip" line of op) while inactive.
    bool Inactive(const char* op);
    // Logs one of the user events every screen only logs (level 2); false
    // for any other id.
    bool LogStandardUser(int32_t id);
    // The standard key and mouse lines; false for a type that is neither a
    // press nor a release (after its error line).
    bool LogKey(int32_t type, int32_t key);
    bool LogMouse(const GuiMouseEvent& e);
    static void DeleteWindow(CWindowBase*& w);
    // Fills a rectangle with a pixel value, or with a colour of the table.
    void FillPixel(int x, int y, int w, int h, uint32_t pixel);
    void FillColour(int x, int y, int w, int h, int colourIndex);
    void Push(int x, int y, int w, int h);
    void PushAll() { Push(area_[0], area_[1], area_[2], area_[3]); }
    // Centred text in a box, in a colour of the table and a point size.
    void Text(int x, int y, int w, int h, int pointSize, int colourIndex, const char* text);
};
