#include "AppNetEvent.h"

// Until these events are built each handler logs its event and goes on.
int AppUiWifiOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiWifiOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkConnectSuccess(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkConnectStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkServerConnectSuccess(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkServerConnectFail(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkWifiConfigUpdate(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkWifiModuleInsert(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkWifiModuleRemove(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkWifiModuleDetect(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkWifiModuleNone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkFileSendStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkFileSendSuccess(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkFileSendFail(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkLiveStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkLiveChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkLiveStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkLiveStopChChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteRecStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteRecStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteSystemReset(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkVodStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkVodStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteSettingStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteSettingStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteNewFirmwareDownDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteNewBinaryDownDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteSettingInnitialization(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteSdFormat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteNetworkConfigDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkFiledownloadStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkFiledownloadStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkAliveTimeout(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkSessionStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkSessionEnd(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }
