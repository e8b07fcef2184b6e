/*
 * Turns network and phone events into changes of the shared record state, IPC messages, timers,
 * voice prompts and further UI events. A handler works on a copy of MAINCTL_INFO and writes
 * through AppRecordStateEdit, so it must take a new copy to see its own edit. Nothing here waits
 * for recording to end: a handler that needs the unit reset asks for a stop and returns 0, and
 * writes the exit command only when recording is already off. File transfers depend on two flags,
 * network and server, that separate events set. The settings handlers leave comparing and storing
 * the record to AppNetSupport.
 */
#include "AppNetEvent.h"

#include "AppVoicePack.h"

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
#include "AppRecordState.h"
#include "AppShared.h"
#include "AppTimer.h"
#include "DeviceDrv.h"
#include "TransferQueue.h"
#include "timer.h"
#include <mutex>
#include "IpcMessage.h"
#include "setting.h"

namespace {

// Zero and negative values both count as not recording.
bool Recording(const MAINCTL_INFO& info) { return info.recordStatus > 0; }
bool Parking(const MAINCTL_INFO& info) { return info.recordMode == 1; }
// Both flags must be exactly 1 before the transfer queue is sent or its retry timer is armed; the
// network and server success handlers set one each.
bool BothConnected(const MAINCTL_INFO& info) { return info.networkConnected == 1 && info.serverConnected == 1; }

// Stops of an ignition change: on while parking (3), off while driving (7),
// and a write-protected card found at either (34). The power-off stop of an
// ignition off without parking (19) is kept by the type change itself.
bool IgnitionStop(int type) { return type == 3 || type == 7 || type == 34; }

// Returns a copy made under the stream lock, so its fields belong to one moment and the caller can
// send it over IPC without holding the lock.
STREAM_INFO StreamInfo() {
    std::lock_guard<std::mutex> lock(AppStreamInfoLock());
    return *AppGetStreamInfo();
}

// Sets both Wi-Fi flags together. WifiOff tests wifiPowerFlag, so after SetModule(0) the session
// and alive-timeout events are dropped. The driver and LED are told only when they exist.
void SetModule(int on) {
    AppRecordStateEdit([on](MAINCTL_INFO& i) {
        i.wifiPower = static_cast<uint8_t>(on);
        i.wifiPowerFlag = static_cast<uint8_t>(on);
    });
    if (CWifi* wifi = wifiDrv) wifi->SetPowerFlag(on);
    if (CLed* led = ledDrv) led->SetWifiStatus(on);
}

// The boot log may not be open yet: the card-ready start writes it then.
void BootLogRecord(int type) {
    CLog* log = logDrv;
    if (log != nullptr && log->IsBootLogReady() > 0) {
        log->BootLogPush(0, type, 0);
    } else {
        // Only one type can wait: 29 followed by 30 before the log is ready leaves 30.
        AppState().bootLogPending = type;
    }
}

// The reset that a phone request ends in, once no other stop is pending.
int ResetAfterStop(int id, const char* what, AppExitCommand* exit) {
    // While recording, this only requests the stop with type 9 and returns 0, so the loop goes on
    // and exit stays unwritten. With recording off, the exit command is written when the duplicate
    // check for this id returns 1; otherwise the wait is just logged.
    if (AppRecordStateGet().recordStatus > 0) {
        AppRecordStop(1, 1, 1, 9);
        return 0;
    }
    if (AppStopDuplicateCheck(id) == 1) return AppExitWith(exit, 7, 12);
    APP_LOG(-1, ">>>>> wait for stopping(%s) <<<<<\n", what);
    return 0;
}

// True means the caller must drop the event. The test is on wifiPowerFlag rather than wifiPower
// because AppWifiOnOff switches on with power 0 and flag 1, and events in that phase still count.
bool WifiOff(const char* event) {
    if (AppRecordStateGet().wifiPowerFlag != 0) return false;
    APP_LOG(-1, "app Ui msg : %s. But WIFI is already OFF. What???\n", event);
    return true;
}

// The callers log before they edit, so the line shows the flags as they were before the event: a
// first network connection prints network:0.
void LogFlags(const char* event) {
    const MAINCTL_INFO info = AppRecordStateGet();
    APP_LOG(1, "app Ui msg : %s(network:%d,server:%d)\n", event, info.networkConnected, info.serverConnected);
}

// A file name from the phone: at most 128 bytes with its end.
bool FileName(const SystemMessage& msg, char (&name)[129], const char* event) {
    // When a payload size is given, the terminator must lie inside those bytes. AppPostFileEvent
    // posts the length plus one, so a name of 5 characters arrives with param2 6 and its NUL at
    // index 5. The array reference keeps sizeof name at 129; a plain pointer would give the
    // pointer's size.
    if (AppMsgText(msg, name, sizeof name) && (msg.param2 <= 0 || memchr(msg.data, 0, msg.param2) != nullptr)) {
        return true;
    }
    APP_LOG(-1, "app Ui msg : %s refused: the file name is cut or unterminated\n", event);
    return false;
}

}  // namespace

int AppUiWifiOn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // Switching Wi-Fi by this event is allowed only while recording; otherwise prompt 54 is the
    // whole answer. The off handler has the same rule.
    if (!Recording(AppRecordStateGet())) {
        AppPlayVoice(54, 0);
        return 0;
    }
    // AppWifiOnOff returns 0 when Wi-Fi already has power, so wifiByUser is set only when this
    // request did the switching.
    if (AppWifiOnOff(1, 1, 0) > 0) AppRecordStateEdit([](MAINCTL_INFO& i) { i.wifiByUser = 1; });
    return 0;
}

int AppUiWifiOff(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    if (!Recording(AppRecordStateGet())) {
        AppPlayVoice(54, 0);
        return 0;
    }
    // The last argument makes AppWifiOnOff clear the Wi-Fi state before the prompt and the
    // disconnect as well as after them. wifiByUser is cleared only if Wi-Fi was really on.
    if (AppWifiOnOff(0, 1, 1) > 0) AppRecordStateEdit([](MAINCTL_INFO& i) { i.wifiByUser = 0; });
    return 0;
}

int AppUiNetworkConnectSuccess(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_SESSION_EXTEND, 0, nullptr);
    // Runs for 41 s unless a session start, an alive timeout or switching Wi-Fi off kills it
    // first.
    StartTimer(APP_TIMER_ID_SESSION_KEEP_ALIVE, 41000);
    LogFlags("APP_MSG_ID_UI_NETWORK_CONNECT_SUCCESS");
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.networkConnected = 1; });
    // A retry left from an earlier connection is dropped; the server-connected event sends the
    // queue again.
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    if (Recording(AppRecordStateGet())) AppPlayVoice(99, 0);
    return 0;
}

int AppUiNetworkConnectStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    return 0;
}

int AppUiNetworkServerConnectSuccess(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    LogFlags("APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_SUCCESS");
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.serverConnected = 1; });
    // The copy is taken after the edit. One taken before it would still hold the old
    // serverConnected, and the first connection would not send the queue.
    const MAINCTL_INFO info = AppRecordStateGet();
    if (Recording(info) && BothConnected(info)) TransferQueueSend();
    return 0;
}

int AppUiNetworkServerConnectFail(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    LogFlags("APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_FAIL");
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.serverConnected = 0; });
    // Without a server a retry has no use. The next server connection sends the queue itself if
    // recording is on.
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    return 0;
}

// The Wi-Fi manager wrote a new name or pass phrase: the unit resets so the
// access point starts with it.
int AppUiNetworkWifiConfigUpdate(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    // The settings work comes before the stop or exit below, because a return of 1 ends the loop
    // and nothing after it in this handler would run.
    SettingSetWifiPassword();
    CloseSetting(1);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.networkConnected = 0; });
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    // Same stop-first rule as ResetAfterStop: during recording this call only requests the stop.
    if (Recording(AppRecordStateGet())) {
        AppRecordStop(1, 1, 1, 9);
        return 0;
    }
    if (AppStopDuplicateCheck(msg.id) == 1) return AppExitWith(exit, 7, 12);
    APP_LOG(-1, ">>>>> wait for stopping(APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE) <<<<<\n");
    return 0;
}

int AppUiNetworkWifiModuleInsert(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    SetModule(1);
    return 0;
}

int AppUiNetworkWifiModuleRemove(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    SetModule(0);
    return 0;
}

int AppUiNetworkWifiModuleDetect(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    SetModule(1);
    // Detect and none leave a boot-log entry, 29 or 30; insert and remove change the module state
    // without one.
    BootLogRecord(29);
    return 0;
}

int AppUiNetworkWifiModuleNone(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    SetModule(0);
    BootLogRecord(30);
    return 0;
}

int AppUiNetworkFileSendStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppPlayVoice(101, 0);
    // A transfer is now under way, so a waiting retry must not start another.
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    return 0;
}

int AppUiNetworkFileSendSuccess(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // The queue gets the result of the finished file before the next send is requested, in this
    // order so that it can settle that entry first.
    TransferQueueSendResult(1);
    const MAINCTL_INFO info = AppRecordStateGet();
    if (Recording(info)) {
        AppPlayVoice(102, 0);
        if (BothConnected(info)) TransferQueueSend();
    } else {
        KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    }
    return 0;
}

int AppUiNetworkFileSendFail(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    TransferQueueSendResult(0);
    const MAINCTL_INFO info = AppRecordStateGet();
    if (Recording(info)) {
        AppPlayVoice(103, 0);
        // A failure waits 10 s before a retry, while a success sends the next file at once. Both
        // need recording and both connections; without recording the timer is killed.
        if (BothConnected(info)) StartTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY, 10000);
    } else {
        KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    }
    return 0;
}

int AppUiNetworkLiveStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    // Live view needs recording. When it is off, the status 0 sent below tells the HTTP daemon
    // that no stream will come.
    if (Recording(AppRecordStateGet())) {
        const STREAM_INFO stream = StreamInfo();
        AppIpcSend(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STARTLIVE, sizeof stream, &stream);
        return 0;
    }
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_LIVE_START cancel. recording is stopped.\n");
    AppNetReadyStatus(0);
    return 0;
}

int AppUiNetworkLiveChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    if (Recording(AppRecordStateGet())) {
        const STREAM_INFO stream = StreamInfo();
        // The change goes to the recorder, not to the streamer as start and stop do.
        AppIpcSendRecordData(IPC_MSG_ID_CAMWRITER_ENCODING_STRM_TYPE_CHANGE, &stream, sizeof stream);
        return 0;
    }
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_LIVE_CHANGE cancel. recording is stopped.\n");
    return 0;
}

int AppUiNetworkLiveStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    if (Recording(AppRecordStateGet())) {
        AppIpcSend(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPLIVE, 0, nullptr);
        return 0;
    }
    // The name comes from the message id because the channel-change event shares this handler.
    APP_LOG(1, "app Ui msg : %s cancel. recording is stopped.\n", AppMsgName(msg.id));
    AppNetReadyStatus(0);
    return 0;
}

int AppUiNetworkLiveStopChChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiNetworkLiveStop(msg, exit); }

int AppUiNetworkRemoteRecStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    const MAINCTL_INFO info = AppRecordStateGet();
    AppLoopState& st = AppState();
    // The order of these tests matters. Recording in parking mode is refused first, then a change
    // from driving to parking still in progress, then recording already on. Whatever passes is not
    // recording, so only a pending stop, the player or the settings can still hold the start back.
    if (Parking(info) && Recording(info)) {
        APP_LOG(0, "APP_MSG_ID_UI_NETWORK_REMOTE_REC_START is ignored. (parking record mode)\n");
        AppNetReadyStatus(0);
        return 0;
    }
    // recordMode is not yet 1 but realParkMode is already set: the unit is between the two modes,
    // and a start now would use the mode it is leaving.
    if (!Parking(info) && info.realParkMode != 0) {
        APP_LOG(0, "APP_MSG_ID_UI_NETWORK_REMOTE_REC_START is ignored. (between drive to park mode change)\n");
        AppNetReadyStatus(0);
        return 0;
    }
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_START:%d\n", msg.param1);
    if (Recording(info)) {
        APP_LOG(-1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_START cancel. Recording is already started.\n");
        AppNetReadyStatus(0);
        return 0;
    }
    // -1 means no stop is pending. The start is then posted as an ordinary UI event and not run
    // from here.
    if (st.pendingStopType == -1) {
        if (info.playEnter > 0 || info.settingEnter > 0) {
            // Nothing starts under the player or the settings: the phone
            // hears so at once instead of after its wait.
            AppNetReadyStatus(0);
            return 0;
        }
        AppUiMsgSendParam(Parking(info) ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START, 0);
        return 0;
    }
    // A stop the ignition asked for keeps its own follow-up: the car's state
    // decides the mode, and the start that follows answers the phone.
    if (IgnitionStop(st.pendingStopType)) {
        APP_LOG(0, "APP_MSG_ID_UI_NETWORK_REMOTE_REC_START: the ignition's stop(%d) keeps its follow-up\n",
                st.pendingStopType);
        // The write-protected card's follow-up starts nothing.
        if (st.pendingStopType == 34) AppNetReadyStatus(0);
        return 0;
    }
    // The stop in progress turns into a restart of the current mode.
    AppStopRequestTypeChange(Parking(info) ? 4 : 1);
    return 0;
}

int AppUiNetworkRemoteRecStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    const MAINCTL_INFO info = AppRecordStateGet();
    if (Recording(info)) {
        AppRecordLedMode();
        int type = 0;
        // param1 chooses the stop type: 1, 2 and 3 give 35, 36 and 37, and any other value keeps
        // 0. Only 1 has a voice prompt.
        switch (msg.param1) {
            case 1:
                AppPlayVoice(75, 0);
                type = 35;
                break;
            case 2: type = 36; break;
            case 3: type = 37; break;
            default: break;
        }
        // Another stop is under way: the phone's stop fails at once.
        if (AppRecordStop(1, 1, 1, type) == 0) AppNetReadyStatus(0);
        return 0;
    }
    APP_LOG(-1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP cancel. recording is stopped.\n");
    // Recording is off, so the screen functions are closed instead. info is the copy from entry,
    // so clearing playEnter here does not affect the settingEnter test below.
    if (info.playEnter > 0) {
        APP_LOG(0, "Player Run.\n");
        AppRecordStateEdit([](MAINCTL_INFO& i) { i.playEnter = 0; });
        AppIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_STOP);
        AppIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_EXIT_PLAY);
        if (CAudio* audio = audioDrv) audio->SetPlayStatusEnable(1);
        if (CBattery* battery = batteryDrv) battery->MonitorEnable();
    }
    if (info.settingEnter > 0) {
        APP_LOG(0, "Setting Run.\n");
        AppRecordStateEdit([](MAINCTL_INFO& i) { i.settingEnter = 0; });
        if (CBattery* battery = batteryDrv) battery->MonitorEnable();
        // An update flag still set is cleared on leaving the settings this way.
        if (IsSettingUpdate()) ClearSettingUpdate();
    }
    if (CLed* led = ledDrv) led->SetStatusMode(21);
    AppNetReadyStatus(0);
    return 0;
}

int AppUiNetworkRemoteSystemReset(const SystemMessage& msg, AppExitCommand* exit) {
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET:%d\n", msg.param1);
    return ResetAfterStop(msg.id, "APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET", exit);
}

int AppUiNetworkRemoteNetworkConfigDone(const SystemMessage& msg, AppExitCommand* exit) {
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_NETWORK_CONFIG_DONE:%d\n", msg.param1);
    return ResetAfterStop(msg.id, "APP_MSG_ID_UI_NETWORK_REMOTE_NETWORK_CONFIG_DONE", exit);
}

int AppUiNetworkVodStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // Start sends the stream data to the recorder, whereas stop goes to the streamer. Neither asks
    // whether recording is on.
    const STREAM_INFO stream = StreamInfo();
    AppIpcSendRecordData(IPC_MSG_ID_CAMWRITER_NETWORK_VOD_START, &stream, sizeof stream);
    return 0;
}

int AppUiNetworkVodStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppIpcSend(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPVOD, 0, nullptr);
    return 0;
}

int AppUiNetworkRemoteNewFirmwareDownDone(const SystemMessage& msg, AppExitCommand* exit) {
    char name[129];
    if (!FileName(msg, name, "APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE")) return 0;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE:%s\n", name);
    // The name is checked and logged but not passed on: the exit command carries only 7 and 12.
    return AppExitWith(exit, 7, 12);
}

int AppUiNetworkRemoteNewBinaryDownDone(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    char name[129];
    if (!FileName(msg, name, "APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE")) return 0;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE:%s\n", name);
    // A case-sensitive match anywhere in the name, directories included. A name without it is only
    // logged.
    if (strstr(name, "voice") != nullptr) AppVoicePackUpdate(name);
    return 0;
}

int AppUiNetworkRemoteSdFormat(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    return 0;
}

int AppUiNetworkFiledownloadStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    return 0;
}

int AppUiNetworkFiledownloadStop(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    return 0;
}

int AppUiNetworkAliveTimeout(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    if (WifiOff("APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT")) return 0;
    if (AppState().wifiTimeoutDisable != 0) {
        APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT. skip. timeout disable\n");
        return 0;
    }
    AppPlayVoice(76, 0);
    // Audio is 0 because prompt 76 has already been requested, so the usual Wi-Fi-off prompt is
    // left out.
    AppWifiOnOff(0, 0, 0);
    // AppWifiOnOff kills this timer too, but it returns early when the driver has no power; this
    // call covers that case.
    KillTimer(APP_TIMER_ID_SESSION_KEEP_ALIVE);
    return 0;
}

int AppUiNetworkSessionStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    if (WifiOff("APP_MSG_ID_UI_NETWORK_SESSION_START")) return 0;
    AppLoopState& st = AppState();
    // A repeated start stays silent; the prompt comes again only after a session end has cleared
    // sessionOn.
    if (st.sessionOn != 1) AppPlayVoice(73, 0);
    st.sessionOn = 1;
    KillTimer(APP_TIMER_ID_SESSION_KEEP_ALIVE);
    return 0;
}

int AppUiNetworkSessionEnd(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    if (WifiOff("APP_MSG_ID_UI_NETWORK_SESSION_END")) return 0;
    AppState().sessionOn = 0;
    AppPlayVoice(74, 0);
    return 0;
}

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
    // Cleared first, since the payload may be shorter than the record. AppPostNetConfigEvent posts
    // one byte more than the record, and the minimum below cuts it off.
    memset(&record, 0, sizeof record);
    if (msg.data != nullptr && msg.param2 > 0) {
        memcpy(&record, msg.data, std::min(static_cast<size_t>(msg.param2), sizeof record));
    }
    // Must run before AppSetNetDeviceConfig: it compares the record with the stored settings, and
    // once they are written the differences are gone.
    const int verify = AppVerifyNetDeviceConfig(&record);
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP(%d)\n", verify);
    switch (verify) {
        case 1: {
            AppSetNetDeviceConfig(&record);
            AppRecordSettingLoad(0);
            const MAINCTL_INFO info = AppRecordStateGet();
            // The getters are read after the new settings are stored. If the phone switches
            // automatic parking off while the unit is in parking mode, GetAutoParkValue gives 0
            // and the unit powers off with type 19.
            if (info.recordMode == 1 && (GetAutoParkValue() <= 0 || GetParkModeValue() > 1)) {
                SetRecordOffReason(3);
                return AppQuickPowerOff(1, info.recordStatus, 19, exit) == 1 ? 1 : 0;
            }
            return 0;
        }
        case 2:
            // Stored before the exit command, which ends the loop.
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
    // A result of 1 means the defaults changed the bit rate or the memory assignment, so the card
    // is formatted and no reset is requested here. Otherwise the stop-first rule of ResetAfterStop
    // applies.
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
