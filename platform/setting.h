// Settings store: one store of numbered settings shared by the programs
// through two files, persistent across power cycles.
// Host: the files live below the board root: the card copy
// "/mnt/mmc/CONFIG/setting.cfg" (written by SettingSave(1)) and the backup
// "/mnt/userdata/setting.cfg" (written by every save). Each is written
// atomically (temporary file, fsync, rename) with mode 0600 and ends in a
// checksum line, so a torn or damaged copy is never taken for settings.
// Without a board root a host build neither reads nor writes them.
//
// Every function is safe to call from several threads at once. Values are
// held in the process; another process sees a change after it was saved and
// loaded there. Setters refuse a value outside the setting's range and keep
// the old one (result 0; 1 when stored). Only the secret setters mark the
// store changed; for the others the caller does, as the callers always have.
// Ids, defaults, ranges and model values: SettingTable.h.
#pragma once

#include <cstdint>

#include "CamwriterInfo.h"
#include "SettingTable.h"

enum SettingId {
#define BB_SETTING_ID(id, name, def, lo, hi) SETTING_ID_##name = (id),
    BB_SETTING_TABLE(BB_SETTING_ID)
#undef BB_SETTING_ID
};

// ---- Set-up and persistence -------------------------------------------------

// Attaches the caller: owner 1 (the controller) or 0 (a user program), the
// model name and the tag its log lines carry ("APP-Config"). Returns 1.
int SettingSetDebeg(int owner, const char* modelName, const char* tag);
// card > 0: the card copy, else the backup, else the defaults; card 0: the
// backup, else the defaults. Returns 2 (card copy read), 1 (backup) or 0
// (defaults). Clears the changed flag.
int SettingLoad(int card);
// Loads the backup copy. Greater than 0 when stored settings were found, 0
// when the defaults apply. The arguments select nothing here; the controller
// passes (0, 0), the other programs none.
int SettingBackupLoad(int a = 0, int b = 0);
// card > 0: writes the card copy and the backup, else the backup only.
// Returns 1 and clears the changed flag when every copy was written, else 0.
int SettingSave(int card);
// Every setting back to its default (the secrets too). Returns 1.
int MakeDefaultSetting();
// At exit: saves as SettingSave(card) when the store is marked changed.
// Returns 1, or 0 when that save failed. The values stay readable.
int CloseSetting(int card);
int IsSettingUpdate();
int SetSettingUpdate();
int ClearSettingUpdate();
// 1 once settings were loaded (the defaults count), else 0.
int IsSystemSettingLoad();

// ---- Numbered access --------------------------------------------------------

// The value, or -1 for an id that is no setting.
int GetSettingValue(int id);
int SaveSettingValue(int id, int value);
int GetSettingDefaultValue(int id);

// ---- Secrets: never logged ----------------------------------------------------

// Stores the access-point pass phrase (8 to 63 printable characters, no
// double quote) and marks the store changed. Without one, takes the pass
// phrase that the Wi-Fi manager saved in its user configuration
// "/mnt/userdata/network_ap.cfg". Returns 1, or 0 when refused or missing.
int SettingSetWifiPassword(const char* passphrase = nullptr);
// Copies the pass phrase (zero-terminated) into out; returns its length, or
// -1 when it does not fit.
int SettingGetWifiPassword(char* out, int size);
// Sets the phone API password (1 to 31 printable characters); only a salted
// hash of it is kept. Marks the store changed. Returns 1, 0 when refused.
int SettingSetApiPassword(const char* password);
// 1 when candidate is the phone API password (compared in constant time),
// else 0; a null candidate is 0.
int SettingCheckApiPassword(const char* candidate);

// ---- Recording --------------------------------------------------------------

// The four bit rates (bit/s) of the recording definition.
int GetRecordVideoBitrateValue(CAMWRITER_BITRATE* bitrate);
// Per-channel file sizes (bytes) for the first `channels` channels (0 for the
// others) and the eleven clip lengths (ms) into durations. mode (the record's
// fixed-size mode) selects nothing on this model. Returns 1, 0 for null.
int GetRecordFixedSize(int mode, int channels, CAMWRITER_FIXED_SIZE* sizes, int32_t* durations);
// Space ratios of the memory assignment into ratio[0] and ratio[1]: the same
// in both, except that with cardReady > 0 (the controller's record for a
// ready card 1) the second block stays empty: this model has one card slot,
// and a recorder given kinds for card 2 would wait for a card that is never
// there. Returns 1, 0 for null.
int GetMemorySpaceAssignRatio(int cardReady, CAMWRITER_SD_RATIO* ratio);
// Capture, drive and park encode sizes of a channel (0 for a channel the
// model lacks). Returns 1, 0 for a bad channel or null.
int GetCameraResolution(int channel, int* captureWidth, int* captureHeight, int* driveWidth, int* driveHeight,
                        int* parkWidth, int* parkHeight);
// Capture and encode frame rates, then the time-lapse capture and encode
// rates (frames per second, 0-255). Returns 1, 0 for a bad channel or null.
int GetDriveFPSValue(int channel, int* capFps, int* encFps, int* timelapseCapFps, int* timelapseEncFps);
int GetParkFPSValue(int channel, int* capFps, int* encFps, int* timelapseCapFps, int* timelapseEncFps);
// Frame rate a time-lapse clip plays at; 0 for a bad channel.
int GetDriveTimelapsePlayFPSValue(int channel);
int GetParkTimelapsePlayFPSValue(int channel);
// GOP length and P-frame count of time-lapse clips. Returns 1, 0 for a bad
// channel or null.
int GetDriveTimelapseGOP_P_Value(int channel, int* gop, int* pCount);
int GetParkTimelapseGOP_P_Value(int channel, int* gop, int* pCount);
// Time-lapse clip length in seconds, read from the eleven duration words that
// GetRecordFixedSize filled; 0 for null.
int GetDriveTimelapseDurationValue(const int32_t* durations);
int GetParkTimelapseDurationValue(const int32_t* durations);
// Time-lapse recording while driving (1) or not.
int GetDriveTypeValue();
int SetDriveTypeValue(int value);
// Parking type: 0 motion detection, 1 time-lapse (> 0 means time-lapse).
int GetParkTypeValue();
int GetParkTypeValueNoLcdModel();
int SetParkTypeValue(int value);

// ---- Driving and parking ----------------------------------------------------

// 0 when driving impacts record no events (the drive-only assignment), else 1.
int GetDriveModeValue();
// 0 motion-detection parking, 1 time-lapse parking, 2 no parking (auto-park off).
int GetParkModeValue();
int GetAutoParkValue();
int GetNetAutoParkValue();
int SetAutoParkValue(int value);
// Above 0 when the user switched parking off.
int GetParkOffValue();
// Parking power-off time in ms; 0 never.
int GetParkOffTimeValue();
int GetNetParkOffTimeSettingValue();
int SetNetParkOffTimeSettingValue(int value);
// Parking start delay: the choice (0-4) and its length in seconds.
int GetParkRecordValue();
int SetParkRecordValue(int value);
int GetParkRecordTimeValue();
int GetParkRearCameraUseValue();
int setParkRearCameraUseValue(int value);
int GetNetRecordVideoBitrateSettingValue();
int SetNetRecordVideoBitrateSettingValue(int value);
int GetNetMemorySpaceAssignRatioSettingValue();
int SetNetMemorySpaceAssignRatioSettingValue(int value);

// ---- Events and sensors -----------------------------------------------------

// Returns the impact sensitivity (0-3) of driving (park 0) or parking and
// fills the three trigger levels in raw counts of 1/256 g, 0 when off.
int GetGSesorSensitivityValue(int park, int* triggerX, int* triggerY, int* triggerZ);
int GetNetGSesorSensitivitySettingValue(int park);
int SetNetGSesorSensitivitySettingValue(int park, int value);
// Fills the motion part of the recorder record from the front and rear
// motion settings. Returns 1, 0 for null.
int GetMotionThresoldValue(CAMWRITER_MOTION* motion);
int GetNetMotionThresoldSettingValue(int rear);
int SetNetMotionThresoldSettingValue(int rear, int value);
// Above 0 when an event of that kind (1 impact, 2 motion, 3 manual,
// 4 snapshot) is to sound: the event-sound setting while driving; a parked
// unit stays silent.
int GetEventSoundValue(int drive, int kind);
int SetEventSoundValue(int value);
int SetEffectSoundValue(int value);
int GetParkEventNotiTypeValue();
int SetParkEventNotiTypeValue(int value);
// The four bytes of a channel's sensor settings; byte 3 is night vision,
// bytes 0-2 are 0. Returns 1, 0 for a bad channel or null.
int GetSensorSettingValue(int channel, uint8_t* setting);

// ---- Power and temperature --------------------------------------------------

// Cut-off voltage in volts for a 12 V supply (volType 12) or a 24 V one (any
// other type).
float GetLowBatteryVoltageValue(int volType);
int GetNetLowBatteryVoltageSettingValue(int volType);
int SetNetLowBatteryVoltageSettingValue(int value);
// The nine temperature limits in the temperature driver's order (limits
// holds SettingModel::kHighTempCount words). Returns 1, 0 for null.
int GetHighTempValue(int32_t* limits);
int GetHighTempStatus();
int SetHighTempStatus(int value);
int GetSleepMode();
int SetSleepMode(int value);
int GetSleepModeTime();
int SetSleepModeTime(int value);

// ---- Picture ----------------------------------------------------------------

int GetFrontWDRValue();
int SetFrontWDRValue(int value);
int GetHdrTimer();
int SetHdrTimer(int value);
int GetHdrAlwaysTime();
int SetHdrAlwaysTime(int value);
// Hours (0-23) between which the HDR timer records linear.
int GetSunriseTIme();
int SetSunriseTIme(int value);
int GetSunsetTIme();
int SetSunsetTIme(int value);

// ---- Picture in picture (480x320 live picture) ------------------------------

// The layout for that many rear cameras: 2 (front only) without one, 0 when
// the stored layout needs more rear cameras than there are.
int GetPIPTypeValue(int rearTotal);
int SetPIPTypeValue(int value);
int GetPIPPosValue();
int SetPIPPosValue(int value);
// Rectangles of the front picture and the three rear pictures (rear holds
// three) for the stored layout and corner; rear pictures beyond rearTotal are
// zero. The record mode does not change the layout. Returns 1, 0 for null.
int GetPipPositionValue(int rearTotal, CAMWRITER_PIP_RECT* front, CAMWRITER_PIP_RECT* rear, int recordMode);
// The same for the default layout and corner.
int GetPipDefaultPositionValue(int rearTotal, CAMWRITER_PIP_RECT* front, CAMWRITER_PIP_RECT* rear);
// Live view of one camera on the whole picture: the front one for liveOnly
// above 0, else the rear one.
int GetPipLiveOnlyPositionValue(int liveOnly, CAMWRITER_PIP_RECT* front, CAMWRITER_PIP_RECT* rear);

// ---- Sound and display ------------------------------------------------------

// Speaker mixer level (0-100) of the volume setting; the setting itself
// (0-2); its default and the default's level; the highest level; the level
// of a volume test step 0-5 (0 silent; 0 for other steps).
int GetSpeakerVolumeValue();
int GetSpeakerVolumeSettingValue();
int SetSpeakerVolumeSettingValue(int value);
int GetSpeakerDefaultVolume();
int GetSpeakerDefaultVolumeValue();
int GetSpeakerMaxVolume();
int GetSpeakerVolumeValueParam(int step);
// Microphone capture level (0-100).
int GetMicVolumeValue();
int GetVoiceRecordValue();
int SetVoiceRecordValue(int value);
int GetVoiceMentValue();
int SetVoiceMentValue(int value);
// Display level (0-100) of the brightness setting, of its default and of a
// brightness choice (-1 for a choice that does not exist).
int GetLCDBrightnessValue();
int GetLCDBrightnessDefaultValue();
int GetLCDBrightnessValueParam(int choice);
// Security LED of driving (park 0) or parking: 0 off, 1 on, 2 flickering.
int GetSecurityLedValue(int park);
int GetSecurityLedDefaultValue(int park);
int SetSecurityLedValue(int park, int value);
int SetPlayListTypeValue(int value);

// ---- Driver assistance ------------------------------------------------------

// On (1) or off of the warning setting id 70 (lane), 71 (stop and go) or
// 72 (forward collision); 0 for any other id, which the setter refuses.
int GetAdasTypeValue(int id);
int SetAdasTypeValue(int id, int value);
// The three lines on a 480x320 picture.
int GetAdasHorizonValue();
int SetAdasHorizonValue(int value);
int GetAdasBonnetValue();
int SetAdasBonnetValue(int value);
int GetAdasCenterValue();
int SetAdasCenterValue(int value);
// Alarms of a warning by its feature index 1-7 (0 for other indexes):
// audio 0 none, 1 voice, 2 beep, 3 beep then voice; display and LED above 0 on.
int GetAdasAudioAlarm(int index);
int GetAdasDisplayAlarm(int index);
int GetAdasLEDAlarm(int index);
int GetAdasCarType();
int GetAdasRatio();
int GetAdasXroi();
int GetAdasYroi();

// ---- Clock, GPS, network, language ------------------------------------------

int GetGPSTimeSyncValue();
int GetGpsSpeedTypeValue();
int SetGpsSpeedTypeValue(int value);
// UTC offset in seconds of the time zone, one hour more with summer time.
int GetTimeZoneValue();
// UTC offset in seconds of a time-zone row 0-38 (0 for other rows).
int GetTimeZoneListValue(int index);
// The time-zone row of a UTC offset in seconds, -1 when there is none.
int CompareTimeZoneValue(int offsetSeconds);
int GetNetTimeZoneSettingValue();
int SetNetTimeZoneSettingValue(int value);
int GetSummerTimeValue();
int SetSummerTimeValue(int value);
int GetWifiOnOffValue();
int SetWifiOnOffValue(int value);
int GetSpeedcamSettingValue();
// 1 selects the built-in English prompts, any other value a voice pack.
int GetLanguageTypeValue();
int SetLanguageTypeValue(int value);

// ---- Tests ------------------------------------------------------------------

// The store as a fresh process has it: defaults, nothing loaded, not
// changed; the log level is read again. Files are not touched.
void SettingTestReset();
// Board path of the card copy (card 1) or of the backup (card 0).
const char* SettingStorePath(int card);
