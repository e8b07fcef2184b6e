#include "AppNetEvent.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppNetSupport.h"
#include "AppPlay.h"
#include "AppPower.h"
#include "AppRecord.h"
#include "AppRecordInfo.h"
#include "AppRecordState.h"
#include "AppStopRequest.h"
#include "AppUiMsg.h"
#include "IpcMessage.h"
#include "setting.h"

// Until the other events are built each of their handlers logs its event and
// goes on.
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

int AppUiNetworkRemoteNewFirmwareDownDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteNewBinaryDownDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteSdFormat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteNetworkConfigDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkFiledownloadStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkFiledownloadStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkAliveTimeout(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkSessionStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkSessionEnd(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNetworkRemoteSettingStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    NetDevice record;
    AppGetNetDeviceConfig(&record);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_GETCONFIGRESP, sizeof record, &record);
    return 0;
}

// The class of the first difference decides: a bit rate or a memory
// assignment changes the card's layout (format), HDR needs a reset, anything
// else a reload of the settings.
int AppUiNetworkRemoteSettingStop(const SystemMessage& msg, AppExitCommand* exit) {
    NetDevice record;
    memset(&record, 0, sizeof record);
    if (msg.data != nullptr && msg.param2 > 0) {
        memcpy(&record, msg.data, std::min(static_cast<size_t>(msg.param2), sizeof record));
    }
    const int verify = AppVerifyNetDeviceConfig(&record);
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP(%d)\n", verify);
    switch (verify) {
        case 1: {
            AppSetNetDeviceConfig(&record);
            AppRecordSettingLoad(0);
            const MAINCTL_INFO info = AppRecordStateGet();
            if (info.recordMode == 1 && (GetAutoParkValue() <= 0 || GetParkModeValue() > 1)) {
                SetRecordOffReason(3);
                return AppQuickPowerOff(1, info.recordStatus, 19, exit) == 1 ? 1 : 0;
            }
            return 0;
        }
        case 2:
            AppSetNetDeviceConfig(&record);
            return AppExitWith(exit, 7, 12);
        case 3:
        case 4:
            AppSetNetDeviceConfig(&record);
            AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
            return 0;
        default:
            return 0;
    }
}

int AppUiNetworkRemoteSettingInnitialization(const SystemMessage& msg, AppExitCommand* exit) {
    APP_LOG(-1, "REBOOT!\n");
    AppPlayVoice(3, 0);
    sleep(1);
    if (AppFactoryReset() == 1) {
        AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
        return 0;
    }
    if (AppRecordStateGet().recordStatus > 0) {
        AppRecordStop(1, 1, 1, 9);
        return 0;
    }
    sleep(1);
    if (AppStopDuplicateCheck(msg.id) == 1) return AppExitWith(exit, 7, 12);
    APP_LOG(-1, ">>>>> wait for stopping(APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET) <<<<<\n");
    return 0;
}
