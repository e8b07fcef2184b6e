// What the settings, integrity and main menu screens do alike: the user
// events they only log, the window they show and the touch they pass to it.
#pragma once

#include <cstdint>

#include "CApplicationBase.h"
#include "CWindowBase.h"

// Replaces the shown window (the old one deleted first), draws the new one
// and pushes its area; null leaves none.
inline void ScreenShowWindow(CWindowBase** shown, CWindowBase* window) {
    delete *shown;
    *shown = window;
    if (window == nullptr) return;
    window->Draw(0);
    window->UpdateArea();
}

// Logs a touch and passes it to the window (pressed look). Returns the event
// id of a release on a component, else 0; released says a release came.
inline int32_t ScreenTouch(CApplicationBase* screen, CWindowBase* window, const GuiMouseEvent& event,
                           bool* released) {
    *released = false;
    if (event.type == GUI_MOUSE_DOWN) {
        screen->Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d)\n", event.x, event.y);
        if (window != nullptr) window->onMouseEvent(event, 1);
        return 0;
    }
    if (event.type != GUI_MOUSE_UP) {
        screen->Log(-1, "MOUSE event : Invalid MOUSE event - %ld\n", static_cast<long>(event.type));
        return 0;
    }
    screen->Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d)\n", event.x, event.y);
    *released = true;
    if (window == nullptr) return 0;
    const int32_t id = window->onMouseEvent(event, 1);
    return id > 0 ? id : 0;
}

// The event's name, or null for an id outside that list.
inline const char* ScreenLoggedUserEventName(int32_t id) {
    switch (id) {
        case 203: return "GUI_MSG_ID_UI_SD_INSERT";
        case 204: return "GUI_MSG_ID_UI_SD_REMOVE";
        case 227: return "GUI_MSG_ID_UI_TEMP_CLEAR";
        case 228: return "GUI_MSG_ID_UI_TEMP_LCD_OFF";
        case 229: return "GUI_MSG_ID_UI_TEMP_POWER_OFF";
        case 232: return "GUI_MSG_ID_UI_BATTERY_LOW_VOLTAGE";
        case 233: return "GUI_MSG_ID_UI_GPS_CONNECT";
        case 234: return "GUI_MSG_ID_UI_GPS_DISCONNECT";
        case 235: return "GUI_MSG_ID_UI_GPS_RECEIVE_OK";
        case 236: return "GUI_MSG_ID_UI_GPS_TIME_SYNC";
        case 253: return "GUI_MSG_ID_UI_RECORD_DRIVE_START";
        case 256: return "GUI_MSG_ID_UI_RECORD_DRIVE_STOP";
        case 259: return "GUI_MSG_ID_UI_RECORD_PARK_START";
        case 262: return "GUI_MSG_ID_UI_RECORD_PARK_STOP";
        case 271: return "GUI_MSG_ID_UI_EVENT_LDWS_LEFT";
        case 272: return "GUI_MSG_ID_UI_EVENT_LDWS_RIGHT";
        case 273: return "GUI_MSG_ID_UI_EVENT_LDWS_END";
        case 274: return "GUI_MSG_ID_UI_EVENT_FCWS";
        case 275: return "GUI_MSG_ID_UI_EVENT_FCWS_END";
        case 276: return "GUI_MSG_ID_UI_EVENT_STOP_GO";
        case 277: return "GUI_MSG_ID_UI_EVENT_STOP_GO_END";
        case 291: return "GUI_MSG_ID_UI_EVENT_GSENSOR_START";
        case 293: return "GUI_MSG_ID_UI_EVENT_GSENSOR_END";
        case 294: return "GUI_MSG_ID_UI_EVENT_MOTION_START";
        case 296: return "GUI_MSG_ID_UI_EVENT_MOTION_END";
        case 297: return "GUI_MSG_ID_UI_EVENT_MANUAL_START";
        case 299: return "GUI_MSG_ID_UI_EVENT_MANUAL_END";
        case 300: return "GUI_MSG_ID_UI_EVENT_SNAPSHOT_START";
        case 302: return "GUI_MSG_ID_UI_EVENT_SNAPSHOT_END";
        default: return nullptr;
    }
}
