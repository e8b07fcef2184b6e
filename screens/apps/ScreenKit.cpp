#include "ScreenKit.h"

#include "GuiApi.h"
#include "GuiResource.h"

namespace {

struct Named {
    int32_t id;
    const char* name;
};
const Named kStandardUser[] = {
    {203, "GUI_MSG_ID_UI_SD_INSERT"},           {204, "GUI_MSG_ID_UI_SD_REMOVE"},
    {227, "GUI_MSG_ID_UI_TEMP_CLEAR"},          {228, "GUI_MSG_ID_UI_TEMP_LCD_OFF"},
    {229, "GUI_MSG_ID_UI_TEMP_POWER_OFF"},      {232, "GUI_MSG_ID_UI_BATTERY_LOW_VOLTAGE"},
    {233, "GUI_MSG_ID_UI_GPS_CONNECT"},         {234, "GUI_MSG_ID_UI_GPS_DISCONNECT"},
    {235, "GUI_MSG_ID_UI_GPS_RECEIVE_OK"},      {236, "GUI_MSG_ID_UI_GPS_TIME_SYNC"},
    {253, "GUI_MSG_ID_UI_RECORD_DRIVE_START"},  {256, "GUI_MSG_ID_UI_RECORD_DRIVE_STOP"},
    {259, "GUI_MSG_ID_UI_RECORD_PARK_START"},   {262, "GUI_MSG_ID_UI_RECORD_PARK_STOP"},
    {271, "GUI_MSG_ID_UI_EVENT_LDWS_LEFT"},     {272, "GUI_MSG_ID_UI_EVENT_LDWS_RIGHT"},
    {273, "GUI_MSG_ID_UI_EVENT_LDWS_END"},      {274, "GUI_MSG_ID_UI_EVENT_FCWS"},
    {275, "GUI_MSG_ID_UI_EVENT_FCWS_END"},      {276, "GUI_MSG_ID_UI_EVENT_STOP_GO"},
    {277, "GUI_MSG_ID_UI_EVENT_STOP_GO_END"},   {291, "GUI_MSG_ID_UI_EVENT_GSENSOR_START"},
    {293, "GUI_MSG_ID_UI_EVENT_GSENSOR_END"},   {294, "GUI_MSG_ID_UI_EVENT_MOTION_START"},
    {296, "GUI_MSG_ID_UI_EVENT_MOTION_END"},    {297, "GUI_MSG_ID_UI_EVENT_MANUAL_START"},
    {299, "GUI_MSG_ID_UI_EVENT_MANUAL_END"},    {300, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_START"},
    {302, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_END"},
};

}  // namespace

bool CScreenKit::Inactive(const char* op) {
    if (exit_ <= 0) return false;
    Log(-1, "%s. Already exit. Skip\n", op);
    return true;
}

bool CScreenKit::LogStandardUser(int32_t id) {
    for (const Named& n : kStandardUser)
        if (n.id == id) {
            Log(2, "USER event : %s\n", n.name);
            return true;
        }
    return false;
}

bool CScreenKit::LogKey(int32_t type, int32_t key) {
    if (type == 223) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)\n", key);
    else if (type == 224) Log(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d)\n", key);
    else {
        Log(-1, "KEY event : Invalid KEY event - %ld\n", static_cast<long>(type));
        return false;
    }
    return true;
}

bool CScreenKit::LogMouse(const GuiMouseEvent& e) {
    if (e.type == 211) Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d)\n", e.x, e.y);
    else if (e.type == 212) Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d)\n", e.x, e.y);
    else {
        Log(-1, "MOUSE event : Invalid MOUSE event - %ld\n", static_cast<long>(e.type));
        return false;
    }
    return true;
}

void CScreenKit::DeleteWindow(CWindowBase*& w) {
    if (w == nullptr) return;
    w->Exit();
    delete w;
    w = nullptr;
}

void CScreenKit::FillPixel(int x, int y, int w, int h, uint32_t pixel) {
    if (surface_ == nullptr) return;
    SDL_Rect r{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(surface_, &r, pixel);
}

void CScreenKit::FillColour(int x, int y, int w, int h, int colourIndex) {
    if (surface_ == nullptr) return;
    GuiDrawFillRect(surface_, GuiPoint(x, y), GuiSize(w, h), GuiGetIndexColor(surface_, colourIndex));
}

void CScreenKit::Push(int x, int y, int w, int h) {
    if (surface_ != nullptr) GuiUpdateAreaToScreen(surface_, x, y, w, h);
}

void CScreenKit::Text(int x, int y, int w, int h, int pointSize, int colourIndex, const char* text) {
    if (surface_ == nullptr || fonts_ == nullptr) return;
    SDL_Color c;
    GuiGetIndexRGB(&c, colourIndex);
    GuiDrawStringAlign(surface_, GuiPoint(x, y), GuiSize(w, h), fonts_[GuiGetFontIndex(pointSize)], text, &c, 1, 1);
}
