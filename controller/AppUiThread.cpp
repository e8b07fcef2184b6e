/*
 * Runs the controller's event loop: one thread takes UI messages off the system queue and hands
 * them to the handler registered for their id. AppUiThreadRun goes through reset, start, loop and
 * end in that order, and one AppExitCommand travels from its caller through the handlers and back.
 * A handler ends the loop by filling in that command and returning 1. The loop's own state is a
 * single object that handlers reach through AppState, while the controller and recorder info
 * structs are written under their own locks. A message's payload is released here after its
 * handler has returned.
 */
#include "AppUiThread.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "AppAdasEvent.h"
#include "AppCardEvent.h"
#include "AppDebug.h"
#include "AppIpcThread.h"
#include "AppEventRecord.h"
#include "AppNetEvent.h"
#include "AppPlay.h"
#include "AppPower.h"
#include "AppRecordMode.h"
#include "AppSensorEvent.h"
#include "AppShared.h"
#include "AppShell.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "AppUserEvent.h"
#include "DeviceDrv.h"
#include "TransferQueue.h"
#include "appprocess.h"
#include "history.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

// These bounds size the handler table, 1013 - 101 + 1 = 913 slots, and also gate the lookup in
// AppUiDispatch. An event with an id outside them needs the bounds moved first.
constexpr int kFirstId = 101;
constexpr int kLastId = 1013;
constexpr int kIdleMs = 10;

// Taken and dropped without a word.
constexpr int kDropped[] = {247, 307, 317, 328, 329, 330, 363, 405, 415, 416, 417, 418, 430};

// Ends the loop: the returned 1 makes AppUiThread hand exit back to its caller, so both fields
// have to be set before that. The voice is requested while the run is still up, ahead of the
// teardown in AppUiThreadEnd.
int AppUiSystemReset(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    AppPlayVoice(2, 0);
    APP_LOG(0, "stop App Ui Thread\n");
    exit->command = 0;
    exit->subtype = 0;
    return 1;
}

// Ends the loop in the same way as a reset and leaves the same 0 and 0 in exit, but requests no
// voice.
int AppUiSystemPowerOff(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    APP_LOG(0, "stop App Ui Thread\n");
    exit->command = 0;
    exit->subtype = 0;
    return 1;
}

// Pairs a message id with the function that handles it. Several ids may share a handler, as the
// three drive-start ids do; it receives the whole message and can still tell them apart by msg.id.
// If an id were listed twice, the later entry would win, since the table is filled in order. An
// entry for an id in kDropped would have no effect, because that list is checked first.
struct Entry {
    int id;
    AppUiHandler handler;
};

// Every event the loop handles, with the handler in the file of its group.
constexpr Entry kEntries[] = {
    {APP_MSG_ID_SYSTEM_RESET, AppUiSystemReset},
    {APP_MSG_ID_SYSTEM_POWER_OFF, AppUiSystemPowerOff},
    {APP_MSG_ID_UI_TIMER, AppUiTimer},
    {APP_MSG_ID_SYSTEM_SD_INSERT, AppUiSystemSdInsert},
    {APP_MSG_ID_UI_SD_REMOVE, AppUiSdRemove},
    {APP_MSG_ID_UI_SD_EMPTY, AppUiSdEmpty},
    {APP_MSG_ID_UI_SD_ERROR, AppUiSdError},
    {APP_MSG_ID_UI_SD_MOUNT_ERROR, AppUiSdMountError},
    {APP_MSG_ID_UI_SD_STATUS, AppUiSdStatus},
    {APP_MSG_ID_UI_SD_NOT_SUPPORT, AppUiSdNotSupport},
    {APP_MSG_ID_UI_SD_NEED_FORMAT, AppUiSdNeedFormat},
    {APP_MSG_ID_UI_SD_FORMAT_NOTI_BY_GUI, AppUiSdFormatNotiByGui},
    {APP_MSG_ID_UI_SD_FORMAT_BY_GUI, AppUiSdFormatByGui},
    {APP_MSG_ID_UI_SD_FORMAT_CANCEL, AppUiSdFormatCancel},
    {APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, AppUiFolderEmptyByGui},
    {APP_MSG_ID_UI_SD_REVERSE_INSERT, AppUiSdReverseInsert},
    {APP_MSG_ID_UI_SD_EXFAT, AppUiSdExfat},
    {APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK, AppUiSdNeedFormatUpgradeCheck},
    {APP_MSG_ID_UI_SD_RE_INSERT, AppUiSdReInsert},
    {APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, AppUiSdWriteProtectError},
    {APP_MSG_ID_UI_SD_WAIT_FORMAT, AppUiSdWaitFormat},
    {APP_MSG_ID_UI_FIRMWARE_UPGRADE, AppUiFirmwareUpgrade},
    {APP_MSG_ID_UI_KEY_DOWN, AppUiKeyDown},
    {APP_MSG_ID_UI_KEY_UP, AppUiKeyUp},
    {APP_MSG_ID_UI_TEMP_CLEAR, AppUiTempClear},
    {APP_MSG_ID_UI_TEMP_LCD_OFF, AppUiTempLcdOff},
    {APP_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP, AppUiTempLcdOffLcdOnSkip},
    {APP_MSG_ID_UI_TEMP_LCD_OFF_NOTI, AppUiTempLcdOffNoti},
    {APP_MSG_ID_UI_TEMP_POWER_OFF, AppUiTempPowerOff},
    {APP_MSG_ID_UI_TEMP_POWER_ON, AppUiTempPowerOn},
    {APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_ENABLE, AppUiTempAutoLcdOffEnable},
    {APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_DISABLE, AppUiTempAutoLcdOffDisable},
    {APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE, AppUiBatteryLowVoltage},
    {APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT, AppUiBatteryParkTimeout},
    {APP_MSG_ID_UI_BATTERY_ACC_IN, AppUiBatteryAccIn},
    {APP_MSG_ID_UI_BATTERY_ACC_OUT, AppUiBatteryAccOut},
    {APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY, AppUiBatteryAccOutDelay},
    {APP_MSG_ID_UI_PARK_DELAY_CANCEL, AppUiParkDelayCancel},
    {APP_MSG_ID_UI_BATTERY_DC_OUT, AppUiBatteryDcOut},
    {APP_MSG_ID_UI_BATTERY_DC_IN, AppUiBatteryDcIn},
    {APP_MSG_ID_UI_GPS_CONNECT, AppUiGpsConnect},
    {APP_MSG_ID_UI_GPS_DISCONNECT, AppUiGpsDisconnect},
    {APP_MSG_ID_UI_GPS_POWEROFF, AppUiGpsPoweroff},
    {APP_MSG_ID_UI_GPS_RECEIVE_OK, AppUiGpsReceiveOk},
    {APP_MSG_ID_UI_GPS_TIME_SYNC, AppUiGpsTimeSync},
    {APP_MSG_ID_UI_REAR_GEAR_ON, AppUiRearGearOn},
    {APP_MSG_ID_UI_REAR_GEAR_OFF, AppUiRearGearOff},
    {APP_MSG_ID_UI_LCD_OFF, AppUiLcdOff},
    {APP_MSG_ID_UI_LCD_ON, AppUiLcdOn},
    {APP_MSG_ID_UI_SCREENSAVER_OFF, AppUiScreensaverOff},
    {APP_MSG_ID_UI_SCREENSAVER_ON, AppUiScreensaverOn},
    {APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION, AppUiParkEventNotification},
    {APP_MSG_ID_UI_REAR_IN, AppUiRearIn},
    {APP_MSG_ID_UI_REAR_OUT, AppUiRearOut},
    {APP_MSG_ID_UI_REAR_DIFFERENT, AppUiRearDifferent},
    {APP_MSG_ID_UI_RECORD_START_BY_GUI, AppUiRecordStartByGui},
    {APP_MSG_ID_UI_RECORD_STOP_BY_GUI, AppUiRecordStopByGui},
    {APP_MSG_ID_UI_RECORD_ERROR_RESTART, AppUiRecordErrorRestart},
    {APP_MSG_ID_UI_DRIVE_START, AppUiDriveStart},
    {APP_MSG_ID_UI_DRIVE_START_2, AppUiDriveStart},
    {APP_MSG_ID_UI_DRIVE_START_3, AppUiDriveStart},
    {APP_MSG_ID_UI_GOTO_DRIVE_BY_GUI, AppUiGotoDriveByGui},
    {APP_MSG_ID_UI_DRIVE_STOP, AppUiDriveStop},
    {APP_MSG_ID_UI_DRIVE_STOP_2, AppUiDriveStop},
    {APP_MSG_ID_UI_PARK_START, AppUiParkStart},
    {APP_MSG_ID_UI_PARK_START_2, AppUiParkStart},
    {APP_MSG_ID_UI_PARK_START_3, AppUiParkStart},
    {APP_MSG_ID_UI_GOTO_PARK_BY_GUI, AppUiGotoParkByGui},
    {APP_MSG_ID_UI_PARK_START_NOTI, AppUiParkStartNoti},
    {APP_MSG_ID_UI_PARK_SAVE_START, AppUiParkSaveStart},
    {APP_MSG_ID_UI_PARK_STOP, AppUiParkStop},
    {APP_MSG_ID_UI_PARK_STOP_2, AppUiParkStop},
    {APP_MSG_ID_UI_MANUAL, AppUiManual},
    {APP_MSG_ID_UI_MANUAL_2, AppUiManual},
    {APP_MSG_ID_UI_MANUAL_END, AppUiManualEnd},
    {APP_MSG_ID_UI_SNAPSHOT, AppUiSnapshot},
    {APP_MSG_ID_UI_SNAPSHOT_2, AppUiSnapshot},
    {APP_MSG_ID_UI_SNAPSHOT_END, AppUiSnapshotEnd},
    {APP_MSG_ID_UI_GSENSOR, AppUiGsensor},
    {APP_MSG_ID_UI_GSENSOR_2, AppUiGsensor},
    {APP_MSG_ID_UI_GSENSOR_END, AppUiGsensorEnd},
    {APP_MSG_ID_UI_MOTION, AppUiMotion},
    {APP_MSG_ID_UI_MOTION_2, AppUiMotion},
    {APP_MSG_ID_UI_MOTION_START, AppUiMotionStart},
    {APP_MSG_ID_UI_MOTION_END, AppUiMotionEnd},
    {APP_MSG_ID_UI_LDWS, AppUiLdws},
    {APP_MSG_ID_UI_LDWS_2, AppUiLdws},
    {APP_MSG_ID_UI_LDWS_END, AppUiLdwsEnd},
    {APP_MSG_ID_UI_FCWS, AppUiFcws},
    {APP_MSG_ID_UI_FCWS_END, AppUiFcwsEnd},
    {APP_MSG_ID_UI_STOP_GO, AppUiStopGo},
    {APP_MSG_ID_UI_STOP_GO_END, AppUiStopGoEnd},
    {APP_MSG_ID_UI_RCWS, AppUiRcws},
    {APP_MSG_ID_UI_RCWS_END, AppUiRcwsEnd},
    {APP_MSG_ID_UI_PCWS, AppUiPcws},
    {APP_MSG_ID_UI_PCWS_END, AppUiPcwsEnd},
    {APP_MSG_ID_UI_PCWS_REAR, AppUiPcwsRear},
    {APP_MSG_ID_UI_PCWS_REAR_END, AppUiPcwsRearEnd},
    {APP_MSG_ID_UI_SIGNAL_END, AppUiSignalEnd},
    {APP_MSG_ID_UI_SIGNAL, AppUiSignal},
    {APP_MSG_ID_UI_VOICE_SETTING_CHANGE, AppUiVoiceSettingChange},
    {APP_MSG_ID_UI_VOICE_MENT_CHANGE, AppUiVoiceMentChange},
    {APP_MSG_ID_UI_EVENT_SOUND_CHANGE, AppUiEventSoundChange},
    {APP_MSG_ID_UI_EFFECT_SOUND_CHANGE, AppUiEffectSoundChange},
    {APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, AppUiSpeakerSettingChange},
    {APP_MSG_ID_UI_PIP_TYPE_CHANGE, AppUiPipTypeChange},
    {APP_MSG_ID_UI_PIP_TYPE_CHANGE_TEST, AppUiPipTypeChangeTest},
    {APP_MSG_ID_UI_PIP_POSITION_CHANGE, AppUiPipPositionChange},
    {APP_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE, AppUiPlayListTypeChange},
    {APP_MSG_ID_UI_TIME_CHANGE, AppUiTimeChange},
    {APP_MSG_ID_UI_PARKTYPE_CHANGE, AppUiParktypeChange},
    {APP_MSG_ID_UI_PARKOFF_CHANGE, AppUiParkoffChange},
    {APP_MSG_ID_UI_START_SCREEN_CHANGE, AppUiStartScreenChange},
    {APP_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE, AppUiVoltageDisplayChange},
    {APP_MSG_ID_UI_FORMAT_ALARM, AppUiFormatAlarm},
    {APP_MSG_ID_UI_MICOM_UPGRADE_DONE, AppUiMicomUpgradeDone},
    {APP_MSG_ID_UI_AP_UPGRADE_DONE, AppUiApUpgradeDone},
    {APP_MSG_ID_UI_LOADSETTING, AppUiLoadsetting},
    {APP_MSG_ID_UI_SETTING_INIT, AppUiSettingInit},
    {APP_MSG_ID_UI_SETTING_RESET, AppUiSettingReset},
    {APP_MSG_ID_UI_SETTING_FACTORY_RESET, AppUiSettingFactoryReset},
    {APP_MSG_ID_UI_WIFI_ON, AppUiWifiOn},
    {APP_MSG_ID_UI_WIFI_OFF, AppUiWifiOff},
    {APP_MSG_ID_UI_ENTER_PLAY, AppUiEnterPlay},
    {APP_MSG_ID_UI_ENTER_PLAY_VOLUME_SET, AppUiEnterPlayVolumeSet},
    {APP_MSG_ID_UI_EXIT_PLAY, AppUiExitPlay},
    {APP_MSG_ID_UI_ENTER_PLAY_IN_SETTING, AppUiEnterPlayInSetting},
    {APP_MSG_ID_UI_ENTER_SETTING, AppUiEnterSetting},
    {APP_MSG_ID_UI_EXIT_SETTING, AppUiExitSetting},
    {APP_MSG_ID_UI_EXIT_SETTING_2, AppUiExitSetting},
    {APP_MSG_ID_UI_ENTER_MENU, AppUiEnterMenu},
    {APP_MSG_ID_UI_ENTER_MENU_UPDATE, AppUiEnterMenuUpdate},
    {APP_MSG_ID_UI_EXIT_MENU, AppUiExitMenu},
    {APP_MSG_ID_UI_PLAY_DECODER_START, AppUiPlayDecoderStart},
    {APP_MSG_ID_UI_PLAY_DECODER_STOP, AppUiPlayDecoderStop},
    {APP_MSG_ID_UI_SPEAKER_TEST, AppUiSpeakerTest},
    {APP_MSG_ID_UI_SPEAKER_VOLUME_TEST, AppUiSpeakerVolumeTest},
    {APP_MSG_ID_UI_SPEAKER_VOLUME, AppUiSpeakerVolume},
    {APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST, AppUiSpeakerVolumeSetTest},
    {APP_MSG_ID_UI_NETWORK_VOLUME_TEST, AppUiNetworkVolumeTest},
    {APP_MSG_ID_UI_LIVE_ON_TEST, AppUiLiveOnTest},
    {APP_MSG_ID_UI_LIVE_OFF_TEST, AppUiLiveOffTest},
    {APP_MSG_ID_UI_LIVE_BRIGHTNESS_TEST, AppUiLiveBrightnessTest},
    {APP_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST, AppUiLiveBrightnessStepTest},
    {APP_MSG_ID_UI_LDWS_ANGLE_TEST, AppUiLdwsAngleTest},
    {APP_MSG_ID_UI_LANGUAGE_SAVE, AppUiLanguageSave},
    {APP_MSG_ID_UI_FRONT_LIVE_ON, AppUiFrontLiveOn},
    {APP_MSG_ID_UI_FRONT_LIVE_OFF, AppUiFrontLiveOff},
    {APP_MSG_ID_UI_PREVIEW_ON, AppUiPreviewOn},
    {APP_MSG_ID_UI_PREVIEW_OFF, AppUiPreviewOff},
    {APP_MSG_ID_UI_ENCODING_STARTED, AppUiEncodingStarted},
    {APP_MSG_ID_UI_ENCODING_STOPPED, AppUiEncodingStopped},
    {APP_MSG_ID_UI_ENCODING_DRIVE_STARTED, AppUiEncodingDriveStarted},
    {APP_MSG_ID_UI_ENCODING_PARK_STARTED, AppUiEncodingParkStarted},
    {APP_MSG_ID_UI_ENCODING_RESTARTED, AppUiEncodingRestarted},
    {APP_MSG_ID_UI_ENCODING_PARK_TO_DRIVE_DONE, AppUiEncodingParkToDriveDone},
    {APP_MSG_ID_UI_ENCODING_DRIVE_TO_PARK_DONE, AppUiEncodingDriveToParkDone},
    {APP_MSG_ID_UI_ENCODING_DRIVE_RESTARTED, AppUiEncodingDriveRestarted},
    {APP_MSG_ID_UI_ENCODING_PARK_RESTARTED, AppUiEncodingParkRestarted},
    {APP_MSG_ID_UI_ENCODING_LIVE_STARTED, AppUiEncodingLiveStarted},
    {APP_MSG_ID_UI_ENCODING_LIVE_STOPPED, AppUiEncodingLiveStopped},
    {APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED, AppUiEncodingGsensorStarted},
    {APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED, AppUiEncodingGsensorStopped},
    {APP_MSG_ID_UI_ENCODING_MANUAL_STARTED, AppUiEncodingManualStarted},
    {APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED, AppUiEncodingManualStopped},
    {APP_MSG_ID_UI_ENCODING_MOTION_REQUEST, AppUiEncodingMotionRequest},
    {APP_MSG_ID_UI_ENCODING_MOTION_STARTED, AppUiEncodingMotionStarted},
    {APP_MSG_ID_UI_ENCODING_MOTION_STOPPED, AppUiEncodingMotionStopped},
    {APP_MSG_ID_UI_ENCODING_SNAPSHOT_STARTED, AppUiEncodingSnapshotStarted},
    {APP_MSG_ID_UI_ENCODING_SNAPSHOT_STOPPED, AppUiEncodingSnapshotStopped},
    {APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED, AppUiEncodingParkTimelapseStopped},
    {APP_MSG_ID_UI_ENCODING_RTC_UPDATE, AppUiEncodingRtcUpdate},
    {APP_MSG_ID_UI_ENCODING_ERROR, AppUiEncodingError},
    {APP_MSG_ID_UI_ENCODING_ERROR_2, AppUiEncodingError},
    {APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT, AppUiEncodingSd1NeedFormat},
    {APP_MSG_ID_UI_ENCODING_SD2_NEED_FORMAT, AppUiEncodingSd2NeedFormat},
    {APP_MSG_ID_UI_ENCODING_SD_ALL_NEED_FORMAT, AppUiEncodingSdAllNeedFormat},
    {APP_MSG_ID_UI_ENCODING_ALIVE, AppUiEncodingAlive},
    {APP_MSG_ID_UI_ENCODING_FILECOUNT, AppUiEncodingFilecount},
    {APP_MSG_ID_UI_ENCODING_ERROR_RESTARTED, AppUiEncodingErrorRestarted},
    {APP_MSG_ID_UI_ENCODING_INF_REC_DONE, AppUiEncodingInfRecDone},
    {APP_MSG_ID_UI_ENCODING_ERROR_REPORT, AppUiEncodingErrorReport},
    {APP_MSG_ID_UI_ENCODING_RUN_UPDATE, AppUiEncodingRunUpdate},
    {APP_MSG_ID_UI_ENCODING_ISP_SET, AppUiEncodingIspSet},
    {APP_MSG_ID_UI_ENCODING_FILE_OPEN, AppUiEncodingFileOpen},
    {APP_MSG_ID_UI_FILEMAN_FIXED_FILE_PRODUCE_DONE, AppUiFilemanFixedFileProduceDone},
    {APP_MSG_ID_UI_FRONT_SENSOR_ERROR, AppUiFrontSensorError},
    {APP_MSG_ID_UI_REAR_SENSOR_ERROR, AppUiRearSensorError},
    {APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, AppUi1chRecordCheckPopup},
    {APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP, AppUiFirmwareupgradeCheckPopup},
    {APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, AppUiNonformatfreeFormatCheckPopup},
    {APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP, AppUiFormatSuccessCheckPopup},
    {APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP, AppUiFormatFailCheckPopup},
    {APP_MSG_ID_UI_CALIBRATION_DONE, AppUiCalibrationDone},
    {APP_MSG_ID_UI_CALIBRATION_DONE_RECORD_START, AppUiCalibrationDoneRecordStart},
    {APP_MSG_ID_UI_NETWORK_CONNECT_SUCCESS, AppUiNetworkConnectSuccess},
    {APP_MSG_ID_UI_NETWORK_CONNECT_STOP, AppUiNetworkConnectStop},
    {APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_SUCCESS, AppUiNetworkServerConnectSuccess},
    {APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_FAIL, AppUiNetworkServerConnectFail},
    {APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE, AppUiNetworkWifiConfigUpdate},
    {APP_MSG_ID_UI_NETWORK_WIFI_MODULE_INSERT, AppUiNetworkWifiModuleInsert},
    {APP_MSG_ID_UI_NETWORK_WIFI_MODULE_REMOVE, AppUiNetworkWifiModuleRemove},
    {APP_MSG_ID_UI_NETWORK_WIFI_MODULE_DETECT, AppUiNetworkWifiModuleDetect},
    {APP_MSG_ID_UI_NETWORK_WIFI_MODULE_NONE, AppUiNetworkWifiModuleNone},
    {APP_MSG_ID_UI_NETWORK_FILE_SEND_START, AppUiNetworkFileSendStart},
    {APP_MSG_ID_UI_NETWORK_FILE_SEND_SUCCESS, AppUiNetworkFileSendSuccess},
    {APP_MSG_ID_UI_NETWORK_FILE_SEND_FAIL, AppUiNetworkFileSendFail},
    {APP_MSG_ID_UI_NETWORK_LIVE_START, AppUiNetworkLiveStart},
    {APP_MSG_ID_UI_NETWORK_LIVE_CHANGE, AppUiNetworkLiveChange},
    {APP_MSG_ID_UI_NETWORK_LIVE_STOP, AppUiNetworkLiveStop},
    {APP_MSG_ID_UI_NETWORK_LIVE_STOP_CH_CHANGE, AppUiNetworkLiveStopChChange},
    {APP_MSG_ID_UI_NETWORK_REMOTE_REC_START, AppUiNetworkRemoteRecStart},
    {APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, AppUiNetworkRemoteRecStop},
    {APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET, AppUiNetworkRemoteSystemReset},
    {APP_MSG_ID_UI_NETWORK_VOD_START, AppUiNetworkVodStart},
    {APP_MSG_ID_UI_NETWORK_VOD_STOP, AppUiNetworkVodStop},
    {APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_START, AppUiNetworkRemoteSettingStart},
    {APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP, AppUiNetworkRemoteSettingStop},
    {APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, AppUiNetworkRemoteNewFirmwareDownDone},
    {APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE, AppUiNetworkRemoteNewBinaryDownDone},
    {APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_INNITIALIZATION, AppUiNetworkRemoteSettingInnitialization},
    {APP_MSG_ID_UI_NETWORK_REMOTE_SD_FORMAT, AppUiNetworkRemoteSdFormat},
    {APP_MSG_ID_UI_NETWORK_REMOTE_NETWORK_CONFIG_DONE, AppUiNetworkRemoteNetworkConfigDone},
    {APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_START, AppUiNetworkFiledownloadStart},
    {APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_STOP, AppUiNetworkFiledownloadStop},
    {APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, AppUiNetworkAliveTimeout},
    {APP_MSG_ID_UI_NETWORK_SESSION_START, AppUiNetworkSessionStart},
    {APP_MSG_ID_UI_NETWORK_SESSION_END, AppUiNetworkSessionEnd},
    {APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE, AppUiNetworkAdasSetUpdate},
    {APP_MSG_ID_UI_GPS_COLD_START, AppUiGpsColdStart},
    {APP_MSG_ID_UI_CLOCK_AUDIO_NOTI, AppUiClockAudioNoti},
    {APP_MSG_ID_UI_AI_EVENT_TEST_NOTI, AppUiAiEventTestNoti},
    {APP_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI, AppUiDriveTimeAudioNoti},
    {APP_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI, AppUiBatCutVoltUnlimitNoti},
    {APP_MSG_ID_UI_KEY_ENABLE, AppUiKeyEnable},
    {APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL, AppUiAdasFrontRegionVertical},
    {APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON, AppUiAdasFrontRegionHorizon},
    {APP_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL, AppUiAdasRearRegionVertical},
    {APP_MSG_ID_UI_ADAS_REAR_REGION_HORIZON, AppUiAdasRearRegionHorizon},
    {APP_MSG_ID_UI_ADAS_REGION_SAVE, AppUiAdasRegionSave},
};

// Spreads kEntries over an array indexed by id, so that finding a handler takes one subtraction
// instead of a scan of the list. Slots without an entry stay null, which AppUiDispatch treats as
// an unknown message.
struct Table {
    AppUiHandler handlers[kLastId - kFirstId + 1] = {};
    Table() {
        // Id 101 lands in slot 0 and id 1013 in slot 912. The index is not checked, so every id in
        // kEntries must lie between kFirstId and kLastId; one outside would write beyond the
        // array.
        for (const Entry& e : kEntries) handlers[e.id - kFirstId] = e.handler;
    }
};

// Builds the table on the first call and returns the same one afterwards. C++ initializes a local
// static once even if several threads arrive together, and the table is const from then on, so
// reading it needs no lock.
const Table& Handlers() {
    static const Table table;
    return table;
}

// The single instance of the loop's state. AppUiThreadReset clears it as raw bytes, so its members
// must stay plain data; a std::string or a container added to it would be corrupted by that
// memset.
AppLoopState gState;

// Splits the elapsed milliseconds into seconds and a three-digit rest: 12007 ms prints as
// 12.007sec. Without the zero padding the same value would read 12.7.
void PrintElapse(const char* what) {
    const uint64_t ms = Clock_GetSystemElapseMSEC();
    APP_LOG(0, "[Elapse %s] time: %d.%03dsec\n", what, static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
}

}  // namespace

// Gives out the live object, not a copy, so a handler that binds the result to a reference changes
// what the next handler sees. The reference stays valid across a reset, which clears the object in
// place, but the values behind it do not.
AppLoopState& AppState() { return gState; }

// An id without a name is logged as "?", because passing a null pointer for %s is undefined
// behaviour.
void AppUiLogMsg(const SystemMessage& msg, int level) {
    const char* name = AppMsgName(msg.id);
    APP_LOG(level, "app Ui msg : %s\n", name != nullptr ? name : "?");
}

// Takes an event by logging it and doing nothing else. It has the signature of a handler, so it
// can stand in kEntries, and its 0 keeps the loop running.
int AppUiPending(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    // The recorder's reports log at level 0, the rest at level 1.
    const bool recorder = msg.id >= APP_MSG_ID_UI_ENCODING_STARTED && msg.id <= APP_MSG_ID_UI_REAR_SENSOR_ERROR;
    // The range test above compares numeric ids, so it fits only while the recorder's ids form one
    // block between those two ends. Any id given a number inside the block is logged at level 0 as
    // well.
    AppUiLogMsg(msg, recorder ? 0 : 1);
    return 0;
}

// Puts the info structs and the loop state back to their starting values before a run. The locks
// are taken in short, separate scopes, so this function never holds the info lock and the recorder
// lock together and sets no order between them. The info lock is a plain std::mutex, which the
// same thread may not lock twice, so each scope has to close before the next one takes it again.
void AppUiThreadReset() {
    PrintElapse("Init");
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        memset(AppGetInfo(), 0, sizeof(MAINCTL_INFO));
    }
    APP_LOG(0, ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> MAINCTL_INFO size is OK(%d/%d).\n", static_cast<int>(sizeof(MAINCTL_INFO)),
            IPC_MSG_DATA_MAX);
    // The recorder's info is cleared only when AppGetFastWakeup gives 0 or less. After a positive
    // value it keeps what it held, the record status included, so code that runs later cannot
    // count on -1 there.
    if (AppGetFastWakeup() <= 0) {
        {
            std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
            memset(&camwriterInfo, 0, sizeof camwriterInfo);
            camwriterInfo.recordStatus = -1;
        }
        APP_LOG(0, ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> CAMWRITER_INFO size is OK(%d/%d).\n",
                static_cast<int>(sizeof(CAMWRITER_INFO)), IPC_MSG_DATA_MAX);
    }
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* info = AppGetInfo();
        // Gives "0.20": the format has a point after the first number only and runs the other two
        // together.
        snprintf(info->version, sizeof info->version, "%d.%d%d", 0, 2, 0);
        // strncpy writes no terminator when the name fills the space it is given. Copying at most
        // size - 1 characters leaves the last byte at the 0 from the memset above, so a long model
        // name is cut short but still ends properly.
        strncpy(info->model, AppGetModelName(), sizeof info->model - 1);
        info->sdStatus = -1;
    }
    // The sleep state survives the reset: a run after a wake-up reads it.
    memset(&gState, 0, sizeof gState);
    // These fields start at -1 instead of the 0 that the memset leaves, so they can only be set
    // after it. A new field that needs a non-zero start belongs in this group; otherwise it begins
    // each run at 0.
    gState.pendingStopType = -1;
    gState.bootLogPending = -1;
    gState.startErrorCode = -1;
    gState.recorderErrorCode = -1;
    gState.hdrOverride = -1;
    gState.testVolume = -1;
    gState.testBrightness = -1;
    // This too has to follow the memset, since the queue is a member of gState and whatever its
    // init sets up would be wiped.
    TimestampQueueInit(&gState.parkGsensorTimes);
    AppSetQuickPowerOff(0);
    // Paired with TransferQueueDeInit in AppUiThreadEnd, so one pass through AppUiThreadRun sets
    // the queue up once and takes it down once.
    TransferQueueInit();
    DeviceDrvSensorDisable();
    // This guard lives until the function returns. Code added below it runs with the info lock
    // held and must not call anything that takes that lock, or the thread would block on itself.
    std::lock_guard<std::mutex> lock(AppInfoLock());
    MAINCTL_INFO* info = AppGetInfo();
    info->menuOn = 0;
    info->playEnter = 0;
    info->settingEnter = 0;
}

// Prepares the run on top of the state that AppUiThreadReset has cleared. The history and the
// timestamp queue are set up before the timers start, so they are ready by the time the first
// expiry is handled.
void AppUiThreadStart() {
    PrintElapse("AppThread");
    AppPromptThread();
    const HISTORY_INIT_INFO history = {{1, 4, 180, 1, 0}};
    const HISTORY_DATA_INIT_INFO data = {{0, 14, 0}};
    history_init(&history);
    history_data_init(&data);
    TimestampQueueInit(&gState.parkGsensorTimes);
    gState.firmwareUpgradeType = 0;
    APP_LOG(0, "run App Ui Thread\n");
    // An expiry does not run its handler directly. It arrives as an APP_MSG_ID_UI_TIMER message,
    // which AppUiTimer passes on by the id given here, so nothing is handled before AppUiThread
    // begins to receive. A slow handler therefore also delays the expiries queued behind it.
    StartTimer(APP_TIMER_ID_INFO_UPDATE, 1000);
    StartTimer(APP_TIMER_ID_TIME_ADJUST, 14400000);
    StartTimer(APP_TIMER_ID_SYSTEM_STATUS, 5000);
    StartTimer(APP_TIMER_ID_HDR_CHECK, 60000);
}

// Runs the handler of one message, frees the payload and returns the handler's result, or 0 for an
// id that is dropped or unknown. The payload is freed whichever branch was taken, so a handler
// must neither free msg.data nor keep a pointer into it; what it needs later it has to copy.
int AppUiDispatch(const SystemMessage& msg, AppExitCommand* exit) {
    int ended = 0;
    const int id = msg.id;
    if (std::find(std::begin(kDropped), std::end(kDropped), id) != std::end(kDropped)) {
        // nothing
    } else if (id >= kFirstId && id <= kLastId && Handlers().handlers[id - kFirstId] != nullptr) {
        // The order of the tests above matters. Id 100 would give index -1 and id 1014 index 913,
        // both outside the array, so the range is checked before the slot is read. The null test
        // then catches the gaps between 101 and 1013.
        ended = Handlers().handlers[id - kFirstId](msg, exit);
    } else {
        // An unknown id costs a log line and nothing more: ended stays 0 and the loop goes on.
        APP_LOG(-1, "app Ui msg : Unknown msg - %d\n", id);
    }
    if (msg.data != nullptr) bbMemFree(msg.data);
    return ended;
}

// Closes a run once the loop has returned and this thread handles no more events. A timer left
// running would go on posting expiries with no loop to take them, so all are stopped, not just the
// four from AppUiThreadStart.
void AppUiThreadEnd() {
    AppExitPlayAndSetting(1);
    KillAllTimer();
    TransferQueueDeInit();
}

// Starts the run, then receives and dispatches until a handler returns 1, which is the only way
// out of the loop. The result is the caller's own pointer with what that handler wrote, so exit
// must stay valid for the whole run.
AppExitCommand* AppUiThread(AppExitCommand* exit) {
    AppUiThreadStart();
    for (;;) {
        // A new zeroed message each round means that the data pointer of the previous one, already
        // freed in AppUiDispatch, is not carried over and freed a second time.
        SystemMessage msg{};
        if (SystemMessageReceiveBlocked(&msg, APP_MSG_TYPE_UI) < 1) {
            // usleep counts microseconds, so 10 * 1000 is a pause of 10 ms. Without it, a receive
            // that keeps failing at once would have the thread spin at full load.
            usleep(kIdleMs * 1000);
            continue;
        }
        // The comparison is with exactly 1, so a handler that returns any other value, negative
        // ones included, keeps the loop alive.
        if (AppUiDispatch(msg, exit) == 1) return exit;
    }
}

// Carries out one complete run and returns the same exit pointer it was given. The reset has to
// come first, because its memset would wipe state that the start or a handler has set. The end
// comes after the loop, since handlers may need the timers and the transfer queue until the last
// event. Each further call starts over from the reset.
AppExitCommand* AppUiThreadRun(AppExitCommand* exit) {
    AppUiThreadReset();
    AppUiThread(exit);
    AppUiThreadEnd();
    return exit;
}
