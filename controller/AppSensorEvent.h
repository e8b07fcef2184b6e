// The event loop's handlers of supply, temperature, GPS, clock and rear-camera events.
// Each takes one event (the loop frees its payload afterwards) and returns 1
// when the loop ends with the exit command it wrote, else 0.
#pragma once

#include "AppUiThread.h"

// APP_MSG_ID_UI_TEMP_CLEAR
int AppUiTempClear(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TEMP_LCD_OFF
int AppUiTempLcdOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP
int AppUiTempLcdOffLcdOnSkip(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TEMP_LCD_OFF_NOTI
int AppUiTempLcdOffNoti(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TEMP_POWER_OFF
int AppUiTempPowerOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TEMP_POWER_ON
int AppUiTempPowerOn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_ENABLE
int AppUiTempAutoLcdOffEnable(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_DISABLE
int AppUiTempAutoLcdOffDisable(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE
int AppUiBatteryLowVoltage(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT
int AppUiBatteryParkTimeout(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_BATTERY_DC_OUT
int AppUiBatteryDcOut(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_BATTERY_DC_IN
int AppUiBatteryDcIn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GPS_CONNECT
int AppUiGpsConnect(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GPS_DISCONNECT
int AppUiGpsDisconnect(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GPS_POWEROFF
int AppUiGpsPoweroff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GPS_RECEIVE_OK
int AppUiGpsReceiveOk(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GPS_TIME_SYNC
int AppUiGpsTimeSync(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_REAR_GEAR_ON
int AppUiRearGearOn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_REAR_GEAR_OFF
int AppUiRearGearOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_REAR_IN
int AppUiRearIn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_REAR_OUT
int AppUiRearOut(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_REAR_DIFFERENT
int AppUiRearDifferent(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_TIME_CHANGE
int AppUiTimeChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GPS_COLD_START
int AppUiGpsColdStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI
int AppUiBatCutVoltUnlimitNoti(const SystemMessage& msg, AppExitCommand* exit);

// Whether the clock was set from a GPS fix since the last change of time
// (written by the IPC App thread as well).
void AppSetGpsTimeSynced(int synced);
int AppGetGpsTimeSynced();
