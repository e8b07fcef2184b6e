// The event loop's handlers of the recording-mode state machine: ignition, drive and parking starts and stops, and the recorder's reports.
// Each takes one event (the loop frees its payload afterwards) and returns 1
// when the loop ends with the exit command it wrote, else 0.
#pragma once

#include "AppUiThread.h"

// APP_MSG_ID_UI_BATTERY_ACC_IN
int AppUiBatteryAccIn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_BATTERY_ACC_OUT
int AppUiBatteryAccOut(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY
int AppUiBatteryAccOutDelay(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARK_DELAY_CANCEL
int AppUiParkDelayCancel(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_RECORD_START_BY_GUI
int AppUiRecordStartByGui(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_RECORD_STOP_BY_GUI
int AppUiRecordStopByGui(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_RECORD_ERROR_RESTART
int AppUiRecordErrorRestart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_DRIVE_START, APP_MSG_ID_UI_DRIVE_START_2, APP_MSG_ID_UI_DRIVE_START_3
int AppUiDriveStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GOTO_DRIVE_BY_GUI
int AppUiGotoDriveByGui(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_DRIVE_STOP, APP_MSG_ID_UI_DRIVE_STOP_2
int AppUiDriveStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARK_START, APP_MSG_ID_UI_PARK_START_2, APP_MSG_ID_UI_PARK_START_3
int AppUiParkStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GOTO_PARK_BY_GUI
int AppUiGotoParkByGui(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARK_START_NOTI
int AppUiParkStartNoti(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARK_SAVE_START
int AppUiParkSaveStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PARK_STOP, APP_MSG_ID_UI_PARK_STOP_2
int AppUiParkStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_STARTED
int AppUiEncodingStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_DRIVE_STARTED
int AppUiEncodingDriveStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_PARK_STARTED
int AppUiEncodingParkStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_STOPPED
int AppUiEncodingStopped(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_RESTARTED
int AppUiEncodingRestarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_PARK_TO_DRIVE_DONE
int AppUiEncodingParkToDriveDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_DRIVE_TO_PARK_DONE
int AppUiEncodingDriveToParkDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_DRIVE_RESTARTED
int AppUiEncodingDriveRestarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_PARK_RESTARTED
int AppUiEncodingParkRestarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_LIVE_STARTED
int AppUiEncodingLiveStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_LIVE_STOPPED
int AppUiEncodingLiveStopped(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_RTC_UPDATE
int AppUiEncodingRtcUpdate(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_ERROR, APP_MSG_ID_UI_ENCODING_ERROR_2
int AppUiEncodingError(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_ALIVE
int AppUiEncodingAlive(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_FILECOUNT
int AppUiEncodingFilecount(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_ERROR_RESTARTED
int AppUiEncodingErrorRestarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_ERROR_REPORT
int AppUiEncodingErrorReport(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_RUN_UPDATE
int AppUiEncodingRunUpdate(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_FILE_OPEN
int AppUiEncodingFileOpen(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FILEMAN_FIXED_FILE_PRODUCE_DONE
int AppUiFilemanFixedFileProduceDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FRONT_SENSOR_ERROR
int AppUiFrontSensorError(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_REAR_SENSOR_ERROR
int AppUiRearSensorError(const SystemMessage& msg, AppExitCommand* exit);
