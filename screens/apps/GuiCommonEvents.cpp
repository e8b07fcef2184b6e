#include "GuiCommonEvents.h"

#include <cstdio>

namespace {

struct Named {
    int32_t id;
    const char* name;
};

// clang-format off
const Named kCommon[] = {
    {203, "GUI_MSG_ID_UI_SD_INSERT"}, {204, "GUI_MSG_ID_UI_SD_REMOVE"}, {227, "GUI_MSG_ID_UI_TEMP_CLEAR"},
    {228, "GUI_MSG_ID_UI_TEMP_LCD_OFF"}, {229, "GUI_MSG_ID_UI_TEMP_POWER_OFF"},
    {232, "GUI_MSG_ID_UI_BATTERY_LOW_VOLTAGE"}, {233, "GUI_MSG_ID_UI_GPS_CONNECT"},
    {234, "GUI_MSG_ID_UI_GPS_DISCONNECT"}, {235, "GUI_MSG_ID_UI_GPS_RECEIVE_OK"}, {236, "GUI_MSG_ID_UI_GPS_TIME_SYNC"},
    {253, "GUI_MSG_ID_UI_RECORD_DRIVE_START"}, {256, "GUI_MSG_ID_UI_RECORD_DRIVE_STOP"},
    {259, "GUI_MSG_ID_UI_RECORD_PARK_START"}, {262, "GUI_MSG_ID_UI_RECORD_PARK_STOP"},
    {271, "GUI_MSG_ID_UI_EVENT_LDWS_LEFT"}, {272, "GUI_MSG_ID_UI_EVENT_LDWS_RIGHT"},
    {273, "GUI_MSG_ID_UI_EVENT_LDWS_END"}, {274, "GUI_MSG_ID_UI_EVENT_FCWS"}, {275, "GUI_MSG_ID_UI_EVENT_FCWS_END"},
    {276, "GUI_MSG_ID_UI_EVENT_STOP_GO"}, {277, "GUI_MSG_ID_UI_EVENT_STOP_GO_END"},
    {291, "GUI_MSG_ID_UI_EVENT_GSENSOR_START"}, {293, "GUI_MSG_ID_UI_EVENT_GSENSOR_END"},
    {294, "GUI_MSG_ID_UI_EVENT_MOTION_START"}, {296, "GUI_MSG_ID_UI_EVENT_MOTION_END"},
    {297, "GUI_MSG_ID_UI_EVENT_MANUAL_START"}, {299, "GUI_MSG_ID_UI_EVENT_MANUAL_END"},
    {300, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_START"}, {302, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_END"},
};
// clang-format on

}  // namespace

const char* GuiCommonUserEventName(int32_t id) {
    for (const Named& n : kCommon)
        if (n.id == id) return n.name;
    return nullptr;
}

void GuiPrintLine(const char* prefix, const char* name, const char* format, va_list ap) {
    char line[1024];
    const int n = name ? std::snprintf(line, sizeof line, prefix, name) : 0;
    std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n), format, ap);
    std::fputs(line, stdout);
    std::fflush(stdout);
}
