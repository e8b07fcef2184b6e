// Component and event ids of the windows and popups of panelview. A window
// redraws one component by its record id (CWindowBase::Update); a touch
// released on a component returns its event id (CWindowBase::onMouseEvent).
// Where a name says only one id, the record id and the event id are equal.
#pragma once

#include <cstdint>

// ---- "Live Main": the live view's button bar ----
enum GuiLiveMenuId : int32_t {
    LIVEMENU_ID_MANUAL = 101,
    LIVEMENU_ID_CHANNEL = 103,
    LIVEMENU_ID_MENU = 104,
    LIVEMENU_ID_VOICE_OFF = 106,
    LIVEMENU_ID_VOICE_ON = 107,  // the mic button's event while audio recording is off
};

// ---- "Main Main": the main menu ----
enum GuiMainMenuId : int32_t {
    MAINMENU_ID_PLAY = 200,
    MAINMENU_ID_FORMAT = 203,
    MAINMENU_ID_DISPLAY = 204,
    MAINMENU_ID_SETTING = 205,
    MAINMENU_ID_RETURN = 206,
    MAINMENU_ID_MANUAL = 209,
};

// ---- "Setting Main": the settings categories ----
enum GuiSettingMainId : int32_t {
    SETTINGMAIN_ID_RECORD = 300,
    SETTINGMAIN_ID_WARNING = 301,  // carried by no button
    SETTINGMAIN_ID_DISPLAY = 302,
    SETTINGMAIN_ID_MEMORY = 303,
    SETTINGMAIN_ID_SOUND = 304,
    SETTINGMAIN_ID_TIME = 305,
    SETTINGMAIN_ID_INFO = 306,
    SETTINGMAIN_ID_RETURN = 307,
    SETTINGMAIN_ID_EVENT = 309,
};

// ---- popup buttons ----
enum GuiPopupId : int32_t {
    FORMAT_POPUP_ID_YES = 400,
    FORMAT_POPUP_ID_NO = 401,
    DELETE_POPUP_ID_YES = 402,
    DELETE_POPUP_ID_NO = 403,
    FOLDER_EMPTY_POPUP_ID_YES = 404,
    FOLDER_EMPTY_POPUP_ID_NO = 405,
    SD_SELECT_POPUP_ID_0 = 406,
    SD_SELECT_POPUP_ID_1 = 407,
    SD_SELECT_POPUP_ID_2 = 408,
    SD_SELECT_POPUP_ID_CANCEL = 409,
    SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_YES = 563,
    SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_NO = 564,
    SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_YES = 912,
    SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_NO = 913,
    SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_YES = 951,
    SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_NO = 952,
    SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_YES = 953,
    SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_NO = 954,
    SETTING_SYS_INFO_ID_YES = 1406,
    SETTING_SYS_INFO_ID_NO = 1407,
    SETTING_SYS_INFO_ID_FORMAT_POPUP_YES = 1412,
    SETTING_SYS_INFO_ID_FORMAT_POPUP_NO = 1413,
    KS_INTEGRITY_CHANGE_ENTER = 3008,  // OK of the tamper result popup
    KS_INTEGRITY_DELETE_ENTER = 3010,  // OK of the deletion result popup
};

// ---- "Timeset Value": the date and time editor ----
enum GuiTimeSetId : int32_t {
    SETTING_TIME_VALUE_ID_YEAR = 1117,  // field buttons 1117-1121 (never hit)
    SETTING_TIME_VALUE_ID_MONTH = 1118,
    SETTING_TIME_VALUE_ID_DAY = 1119,
    SETTING_TIME_VALUE_ID_HOUR = 1120,
    SETTING_TIME_VALUE_ID_MINUTE = 1121,
    SETTING_TIME_VALUE_ID_TIME_YEAR_DOWN = 1126,  // odd ids raise, even ids lower their field
    SETTING_TIME_VALUE_ID_TIME_YEAR_UP = 1127,
    SETTING_TIME_VALUE_ID_TIME_MONTH_DOWN = 1128,
    SETTING_TIME_VALUE_ID_TIME_MONTH_UP = 1129,
    SETTING_TIME_VALUE_ID_TIME_DAY_DOWN = 1130,
    SETTING_TIME_VALUE_ID_TIME_DAY_UP = 1131,
    SETTING_TIME_VALUE_ID_TIME_HOUR_DOWN = 1132,
    SETTING_TIME_VALUE_ID_TIME_HOUR_UP = 1133,
    SETTING_TIME_VALUE_ID_TIME_MINUTE_DOWN = 1134,
    SETTING_TIME_VALUE_ID_TIME_MINUTE_UP = 1135,
    SETTING_TIME_VALUE_ID_TIME_LIVE = 1144,
    SETTING_TIME_VALUE_ID_TIME_BACK = 1145,
};

// ---- "warning live": the driver-assistance line adjustment ----
enum GuiWarningLiveId : int32_t {
    SETTING_WARNING_VALUE_ID_SAVE = 1233,
    SETTING_WARNING_VALUE_ID_CANCEL = 1236,
    SETTING_WARNING_VALUE_ID_HORIZON_UP = 1238,    // carried by no component
    SETTING_WARNING_VALUE_ID_HORIZON_DOWN = 1239,  // carried by no component
    SETTING_WARNING_VALUE_ID_BONNET_LINE = 1240,   // the bonnet line picture (no event)
    SETTING_WARNING_VALUE_ID_BONNET_UP = 1241,
    SETTING_WARNING_VALUE_ID_BONNET_DOWN = 1242,
    SETTING_WARNING_VALUE_ID_CENTER_LEFT = 1244,
    SETTING_WARNING_VALUE_ID_CENTER_RIGHT = 1245,
};

// ---- "System Info" ----
enum GuiSystemInfoId : int32_t {
    SETTING_SYS_INFO_ID_INIT = 1400,
    SETTING_SYS_INFO_ID_TEXT = 1401,  // the information text (no event)
    SETTING_SYS_INFO_ID_BACK = 1403,
    SETTING_SYS_INFO_ID_KS_CHANGE = 1410,  // carried by no component
    SETTING_SYS_INFO_ID_KS_DELETE = 1411,  // carried by no component
};

// ---- "ListSetting List Value" and "ListSetting Item Value" ----
enum GuiListSettingId : int32_t {
    LIST_SETTING_LIST_ID_TITLE = 1433,  // also the title of "Timeset Value"
    LIST_SETTING_LIST_ID_LIVE = 1434,
    LIST_SETTING_LIST_ID_BACK = 1435,
    LIST_SETTING_LIST_ID_LIST1 = 1436,  // rows 1436-1440
    LIST_SETTING_LIST_ID_LIST5 = 1440,
    LIST_SETTING_LIST_ID_UP = 1446,
    LIST_SETTING_LIST_ID_DOWN = 1447,
    LIST_SETTING_ITEM_ID_LIVE = 1450,
    LIST_SETTING_ITEM_ID_BACK = 1451,
    LIST_SETTING_ITEM_ID_LIST1 = 1452,  // rows 1452-1456
    LIST_SETTING_ITEM_ID_LIST5 = 1456,
    LIST_SETTING_ITEM_ID_UP = 1457,
    LIST_SETTING_ITEM_ID_DOWN = 1458,
};
constexpr int32_t LIST_SETTING_ROWS = 5;

// ---- "Play List" ----
enum GuiPlayListId : int32_t {
    PLAY_LIST_ID_HEADER = 2000,
    PLAY_LIST_ID_LIST_0 = 2002,  // text rows 2002-2005
    PLAY_LIST_ID_LIST_3 = 2005,
    PLAY_LIST_ID_THUMB_0 = 2009,  // thumbnail cells 2009-2014
    PLAY_LIST_ID_THUMB_5 = 2014,
    PLAY_LIST_ID_SCROLL = 2015,
    PLAY_LIST_ID_LIST_RETURN = 2016,
    PLAY_LIST_ID_LIST_TOP = 2018,
    PLAY_LIST_ID_LIST_UP = 2019,
    PLAY_LIST_ID_LIST_DOWN = 2022,
    PLAY_LIST_ID_LIST_BOTTOM = 2023,
    PLAY_LIST_ID_LIST_ALL = 2026,
    PLAY_LIST_ID_LIST_DRIVE = 2027,
    PLAY_LIST_ID_LIST_EVENT = 2028,
    PLAY_LIST_ID_LIST_PARK = 2029,
    PLAY_LIST_ID_LIST_MANUAL = 2030,
};
constexpr int32_t PLAY_LIST_TEXT_ROWS = 4;
constexpr int32_t PLAY_LIST_THUMB_CELLS = 6;

// ---- "Play Video" ----
enum GuiPlayVideoId : int32_t {
    PLAY_VIDEO_ID_INFO = 2100,
    PLAY_VIDEO_ID_BG = 2101,
    PLAY_VIDEO_ID_PROGRESS = 2102,
    PLAY_VIDEO_ID_BACK = 2103,
    PLAY_VIDEO_ID_PREV = 2104,
    PLAY_VIDEO_ID_REW = 2105,
    PLAY_VIDEO_ID_PLAY = 2106,
    PLAY_VIDEO_ID_PAUSE = 2107,  // the play button's event while playing
    PLAY_VIDEO_ID_FF = 2109,
    PLAY_VIDEO_ID_NEXT = 2110,
    PLAY_VIDEO_ID_CH = 2111,
    PLAY_VIDEO_ID_ZOOM_BG = 2117,
    PLAY_VIDEO_ID_ZOOM = 2118,
    PLAY_VIDEO_ID_ZOOM_DOWN = 2122,
    PLAY_VIDEO_ID_ZOOM_UP = 2123,
    PLAY_VIDEO_ID_ZOOM_LEFT = 2124,
    PLAY_VIDEO_ID_ZOOM_RIGHT = 2125,
    PLAY_SNAPSHOT_ID_BACK = 2201,
    PLAY_SNAPSHOT_ID_PREV = 2202,
    PLAY_SNAPSHOT_ID_NEXT = 2203,
    PLAY_SNAPSHOT_ID_ZOOM = 2206,
    PLAY_SNAPSHOT_ID_ZOOM_DOWN = 2210,
    PLAY_SNAPSHOT_ID_ZOOM_UP = 2211,
    PLAY_SNAPSHOT_ID_ZOOM_LEFT = 2212,
    PLAY_SNAPSHOT_ID_ZOOM_RIGHT = 2213,
};
// View bits of GuiCreatePlayVideoWindow.
constexpr int32_t PLAY_VIDEO_VIEW_ZOOM = 1;
constexpr int32_t PLAY_VIDEO_VIEW_SNAPSHOT = 2;

// ---- "Play Folder Menu" (an empty window: these never arrive) ----
enum GuiPlayFolderMenuId : int32_t {
    PLAY_FOLDER_MENU_ID_FIRST = 2300,
    PLAY_FOLDER_MENU_ID_LAST = 2308,
};

// ---- notification windows ----
enum GuiNotificationId : int32_t {
    POWER_ON_ID_BG = 3002,
    POWER_ON_ID_START = 3003,
    UPGRADE_ID_LOADING = 3004,
};

// ---- "KS Integrity" ----
enum GuiKSIntegrityId : int32_t {
    KS_INTEGRITY_LIST_ID_LIVE = 3011,
    KS_INTEGRITY_LIST_ID_BACK = 3012,
    KS_INTEGRITY_LIST_ID_UP = 3013,
    KS_INTEGRITY_LIST_ID_DOWN = 3014,
    KS_INTEGRITY_LIST_ID_ROW_0 = 3015,  // rows 3015-3019 (no event)
    KS_INTEGRITY_LIST_ID_ROW_4 = 3019,
};
constexpr int32_t KS_INTEGRITY_ROWS = 5;
// Check types: 1 deleted-file check, any other value the tamper check.
constexpr int32_t KS_CHECK_DELETE = 1;
constexpr int32_t KS_CHECK_TAMPER = 2;
