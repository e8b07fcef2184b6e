// The event loop's handlers of card events and the card-ready start sequence.
// Each takes one event (the loop frees its payload afterwards) and returns 1
// when the loop ends with the exit command it wrote, else 0.
#pragma once

#include "AppUiThread.h"

// APP_MSG_ID_SYSTEM_SD_INSERT
int AppUiSystemSdInsert(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_REMOVE
int AppUiSdRemove(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_EMPTY
int AppUiSdEmpty(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_ERROR
int AppUiSdError(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_MOUNT_ERROR
int AppUiSdMountError(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_STATUS
int AppUiSdStatus(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_NOT_SUPPORT
int AppUiSdNotSupport(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_NEED_FORMAT
int AppUiSdNeedFormat(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_FORMAT_NOTI_BY_GUI
int AppUiSdFormatNotiByGui(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_FORMAT_BY_GUI
int AppUiSdFormatByGui(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_FORMAT_CANCEL
int AppUiSdFormatCancel(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI
int AppUiFolderEmptyByGui(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_REVERSE_INSERT
int AppUiSdReverseInsert(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_EXFAT
int AppUiSdExfat(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK
int AppUiSdNeedFormatUpgradeCheck(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_RE_INSERT
int AppUiSdReInsert(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR
int AppUiSdWriteProtectError(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SD_WAIT_FORMAT
int AppUiSdWaitFormat(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FIRMWARE_UPGRADE
int AppUiFirmwareUpgrade(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FORMAT_ALARM
int AppUiFormatAlarm(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT
int AppUiEncodingSd1NeedFormat(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_SD2_NEED_FORMAT
int AppUiEncodingSd2NeedFormat(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_SD_ALL_NEED_FORMAT
int AppUiEncodingSdAllNeedFormat(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP
int AppUi1chRecordCheckPopup(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP
int AppUiFirmwareupgradeCheckPopup(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP
int AppUiNonformatfreeFormatCheckPopup(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP
int AppUiFormatSuccessCheckPopup(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP
int AppUiFormatFailCheckPopup(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_CALIBRATION_DONE
int AppUiCalibrationDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_CALIBRATION_DONE_RECORD_START
int AppUiCalibrationDoneRecordStart(const SystemMessage& msg, AppExitCommand* exit);
