// The event loop's handlers of network and phone-application events.
// Each takes one event (the loop frees its payload afterwards) and returns 1
// when the loop ends with the exit command it wrote, else 0.
#pragma once

#include "AppUiThread.h"

// APP_MSG_ID_UI_WIFI_ON
int AppUiWifiOn(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_WIFI_OFF
int AppUiWifiOff(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_CONNECT_SUCCESS
int AppUiNetworkConnectSuccess(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_CONNECT_STOP
int AppUiNetworkConnectStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_SUCCESS
int AppUiNetworkServerConnectSuccess(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_FAIL
int AppUiNetworkServerConnectFail(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE
int AppUiNetworkWifiConfigUpdate(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_WIFI_MODULE_INSERT
int AppUiNetworkWifiModuleInsert(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_WIFI_MODULE_REMOVE
int AppUiNetworkWifiModuleRemove(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_WIFI_MODULE_DETECT
int AppUiNetworkWifiModuleDetect(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_WIFI_MODULE_NONE
int AppUiNetworkWifiModuleNone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_FILE_SEND_START
int AppUiNetworkFileSendStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_FILE_SEND_SUCCESS
int AppUiNetworkFileSendSuccess(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_FILE_SEND_FAIL
int AppUiNetworkFileSendFail(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_LIVE_START
int AppUiNetworkLiveStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_LIVE_CHANGE
int AppUiNetworkLiveChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_LIVE_STOP
int AppUiNetworkLiveStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_LIVE_STOP_CH_CHANGE
int AppUiNetworkLiveStopChChange(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_REC_START
int AppUiNetworkRemoteRecStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP
int AppUiNetworkRemoteRecStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET
int AppUiNetworkRemoteSystemReset(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_VOD_START
int AppUiNetworkVodStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_VOD_STOP
int AppUiNetworkVodStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_START
int AppUiNetworkRemoteSettingStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP
int AppUiNetworkRemoteSettingStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE
int AppUiNetworkRemoteNewFirmwareDownDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE
int AppUiNetworkRemoteNewBinaryDownDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_INNITIALIZATION
int AppUiNetworkRemoteSettingInnitialization(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_SD_FORMAT
int AppUiNetworkRemoteSdFormat(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_REMOTE_NETWORK_CONFIG_DONE
int AppUiNetworkRemoteNetworkConfigDone(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_START
int AppUiNetworkFiledownloadStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_STOP
int AppUiNetworkFiledownloadStop(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT
int AppUiNetworkAliveTimeout(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_SESSION_START
int AppUiNetworkSessionStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_SESSION_END
int AppUiNetworkSessionEnd(const SystemMessage& msg, AppExitCommand* exit);
