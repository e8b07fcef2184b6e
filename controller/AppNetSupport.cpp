/*
 * Carries settings between the phone's NetDevice record and the settings store, switches Wi-Fi,
 * and posts network events with their payloads. The table kFields ties each int32 field of the
 * record to its getter, setter, range and class of change, and reading, comparing and logging go
 * through it. A caller verifies a record first and stores it afterwards, because storing removes
 * the differences. A negative field means the phone gave no value. The Wi-Fi flags live in the
 * shared MAINCTL_INFO and are written under its lock.
 */
#include "AppNetSupport.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppPlay.h"
#include "AppSensorEvent.h"
#include "AppShared.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "AppUiThread.h"
#include "BoardClock.h"
#include "BoardPath.h"
#include "DeviceDrv.h"
#include "IpcMessage.h"
#include "setting.h"
#include "timer.h"

namespace {

constexpr const char* kNetConfig = "/mnt/userdata/network_ap.cfg";
constexpr const char* kNetChannel = "/mnt/userdata/network_ap_channel.cfg";
constexpr const char* kSeparator = "----------------------------------------\n";
// 14400000 ms is 4 hours.
constexpr int kTimeAdjustMs = 14400000;
constexpr int kPromptWifiOn = 41;
constexpr int kPromptWifiOff = 42;

// One int32 field of NetDevice: where it is, how the settings store reads
// and writes it, the setting its setter writes (-1: none it could refuse a
// value for), and the class of a difference.
struct Field {
    // Byte offset inside NetDevice, used by ValueOf and SetValue.
    size_t offset;
    const char* name;
    int (*get)();
    // Null for speedcam and sleepmode; code that walks rows must not call it for those two.
    int (*set)(int);
    int setting;
    // 1 reloads the settings, 2 resets the unit, 3 and 4 format the card. AppVerifyNetDeviceConfig
    // returns this number unchanged.
    int cls;
};

// The store's own range of a setting: its setters refuse any other value
// and keep the old one.
bool StoreTakes(int id, int value) {
// Expands to one test per row of the settings table. Both limits are inclusive: with a range of 0
// to 5, 5 passes and 6 does not. An id without a row falls through to false.
#define BB_SETTING_RANGE(sid, name, def, lo, hi) \
    if (id == (sid)) return value >= (lo) && value <= (hi);
    BB_SETTING_TABLE(BB_SETTING_RANGE)
#undef BB_SETTING_RANGE
    return false;
}

// The value is the fourth of the sensor bytes. The array starts at zero, so bytes the call leaves
// alone read as 0.
int NightVision() {
    uint8_t s[4] = {};
    GetSensorSettingValue(0, s);
    return s[3];
}

// The sleep setting as the phone sees it.
int SleepView() {
    if (GetSleepMode() == 0) return 0;
    const int t = GetSleepModeTime();
    // With sleep on, the phone must not see 0, which means off: a stored time outside 2 to 5 is
    // shown as 1.
    return t >= 2 && t <= 5 ? t : 1;
}

// The sleep setting as the comparison sees it.
int SleepStored() {
    if (GetSleepMode() == 0) return 0;
    const int t = GetSleepModeTime();
    // Differs from SleepView for a time outside 1 to 5. With sleep on and a time of 7, the phone
    // is shown 1 but this gives 0, so a 1 sent back counts as a change and stores a valid time.
    return t >= 1 && t <= 5 ? t : 0;
}

// Supplies the first two members of a row, so the name is the member's own spelling, which FieldOf
// searches for.
#define NET_FIELD(f) offsetof(NetDevice, f), #f
// The row order sets the order of reading and logging only; verifying and storing have their own
// lists. The setter for secureled joins its two calls with & and not &&, so the second LED is
// written even if the first call returns 0.
const Field kFields[] = {
    {NET_FIELD(videoBitrate), GetNetRecordVideoBitrateSettingValue, SetNetRecordVideoBitrateSettingValue,
     SETTING_ID_VIDEO_BITRATE, 3},
    {NET_FIELD(audiorec), GetVoiceRecordValue, SetVoiceRecordValue, SETTING_ID_VOICE_RECORD, 1},
    {NET_FIELD(audioguide), GetVoiceMentValue, SetVoiceMentValue, SETTING_ID_VOICE_GUIDE, 1},
    {NET_FIELD(memoryAssign), GetNetMemorySpaceAssignRatioSettingValue, SetNetMemorySpaceAssignRatioSettingValue,
     SETTING_ID_MEMORY_ASSIGN, 4},
    {NET_FIELD(speakerVolume), GetSpeakerVolumeSettingValue, SetSpeakerVolumeSettingValue, SETTING_ID_SPEAKER_VOLUME,
     1},
    {NET_FIELD(alertevent), [] { return GetSettingValue(133); }, SetEventSoundValue, SETTING_ID_EVENT_SOUND, 1},
    {NET_FIELD(voltagelimit), [] { return GetNetLowBatteryVoltageSettingValue(12); },
     SetNetLowBatteryVoltageSettingValue, SETTING_ID_CUTOFF_VOLT, 1},
    {NET_FIELD(infsensorsen), [] { return GetNetGSesorSensitivitySettingValue(0); },
     [](int v) { return SetNetGSesorSensitivitySettingValue(0, v); }, SETTING_ID_GSENSOR_DRIVE, 1},
    {NET_FIELD(parksensorsen), [] { return GetNetGSesorSensitivitySettingValue(1); },
     [](int v) { return SetNetGSesorSensitivitySettingValue(1, v); }, SETTING_ID_GSENSOR_PARK, 1},
    {NET_FIELD(language), GetLanguageTypeValue, SetLanguageTypeValue, SETTING_ID_LANGUAGE, 1},
    {NET_FIELD(parkrectime), GetNetParkOffTimeSettingValue, SetNetParkOffTimeSettingValue, SETTING_ID_CUTOFF_TIME, 1},
    {NET_FIELD(parkeventnoti), GetParkEventNotiTypeValue, SetParkEventNotiTypeValue, SETTING_ID_PARK_EVENT_NOTICE, 1},
    {NET_FIELD(parkmode), GetNetAutoParkValue, SetAutoParkValue, SETTING_ID_AUTO_PARK, 1},
    {NET_FIELD(frontmotionsensoren), [] { return GetNetMotionThresoldSettingValue(0); },
     [](int v) { return SetNetMotionThresoldSettingValue(0, v); }, SETTING_ID_MOTION_FRONT, 1},
    {NET_FIELD(rearmotionsensoren), [] { return GetNetMotionThresoldSettingValue(1); },
     [](int v) { return SetNetMotionThresoldSettingValue(1, v); }, SETTING_ID_MOTION_REAR, 1},
    {NET_FIELD(timelapse), GetParkTypeValueNoLcdModel, SetParkTypeValue, SETTING_ID_PARK_TYPE, 1},
    {NET_FIELD(drvtimelapse), GetDriveTypeValue, SetDriveTypeValue, SETTING_ID_DRIVE_TIMELAPSE, 1},
    {NET_FIELD(ldws), [] { return GetAdasTypeValue(70); }, [](int v) { return SetAdasTypeValue(70, v); },
     SETTING_ID_ADAS_LDWS, 1},
    {NET_FIELD(stopngo), [] { return GetAdasTypeValue(71); }, [](int v) { return SetAdasTypeValue(71, v); },
     SETTING_ID_ADAS_STOP_GO, 1},
    // Both security LEDs share one range.
    {NET_FIELD(secureled), [] { return GetSecurityLedValue(0); },
     [](int v) { return SetSecurityLedValue(0, v) & SetSecurityLedValue(1, v); }, SETTING_ID_LED_DRIVE, 1},
    {NET_FIELD(speedunit), GetGpsSpeedTypeValue, SetGpsSpeedTypeValue, SETTING_ID_SPEED_UNIT, 1},
    {NET_FIELD(timeregion), GetNetTimeZoneSettingValue, SetNetTimeZoneSettingValue, SETTING_ID_TIME_ZONE, 1},
    {NET_FIELD(wifionauto), GetWifiOnOffValue, SetWifiOnOffValue, SETTING_ID_WIFI_AUTO_ON, 1},
    {NET_FIELD(summertime), GetSummerTimeValue, SetSummerTimeValue, SETTING_ID_SUMMER_TIME, 1},
    {NET_FIELD(hdr), GetFrontWDRValue, SetFrontWDRValue, SETTING_ID_FRONT_WDR, 2},
    {NET_FIELD(nightvision), NightVision, [](int v) { return SaveSettingValue(SETTING_ID_NIGHT_VISION, v); },
     SETTING_ID_NIGHT_VISION, 1},
    {NET_FIELD(speedcam), GetSpeedcamSettingValue, nullptr, -1, 1},
    {NET_FIELD(sleepmode), SleepView, nullptr, -1, 1},
    {NET_FIELD(rearuse), GetParkRearCameraUseValue, setParkRearCameraUseValue, SETTING_ID_REAR_CAM_PARK, 1},
    {NET_FIELD(park_delay), GetParkRecordValue, SetParkRecordValue, SETTING_ID_PARK_DELAY, 1},
    {NET_FIELD(hdrAlwaysTime), GetHdrAlwaysTime, SetHdrAlwaysTime, SETTING_ID_HDR_ALWAYS, 1},
    {NET_FIELD(hdrSunriseTime), GetSunriseTIme, SetSunriseTIme, SETTING_ID_HDR_SUNRISE, 1},
    {NET_FIELD(hdrSunSetTime), GetSunsetTIme, SetSunsetTIme, SETTING_ID_HDR_SUNSET, 1},
};
#undef NET_FIELD

// Names passed here must exist in the table. An unknown one yields the first row, the bit rate, so
// a misspelt entry in an order list would act on that setting.
const Field& FieldOf(const char* name) {
    for (const Field& f : kFields) {
        if (strcmp(f.name, name) == 0) return f;
    }
    return kFields[0];
}

// memcpy reads the field at its offset without casting to an int32 pointer, which keeps clear of
// alignment and aliasing rules. SetValue is its counterpart.
int32_t ValueOf(const NetDevice* r, const Field& f) {
    int32_t v;
    memcpy(&v, reinterpret_cast<const char*>(r) + f.offset, sizeof v);
    return v;
}

void SetValue(NetDevice* r, const Field& f, int32_t v) { memcpy(reinterpret_cast<char*>(r) + f.offset, &v, sizeof v); }

// True when the record's value of the field would change the stored one:
// given (0 or more), taken by the store, and different. Sleep mode is taken
// in every value: 1 to 5 choose the time, the others switch it off.
bool Changes(const NetDevice* r, const Field& f) {
    const int32_t v = ValueOf(r, f);
    if (v < 0) return false;
    // Tested before the setter check, because sleepmode has no setter and would be refused there.
    // A value of 7 compares as 0, which is how AppSetNetDeviceConfig stores it.
    if (strcmp(f.name, "sleepmode") == 0) return (v <= 5 ? v : 0) != SleepStored();
    // speedcam has no setter, so it never counts as a change, whatever the phone sends.
    if (f.set == nullptr || !StoreTakes(f.setting, v)) {
        APP_LOG(0, "Verify NetDevice %s :%d is refused by the settings. no change\n", f.name, v);
        return false;
    }
    return v != f.get();
}

// The record's time text, terminated, and whether it counts as given.
struct TimeText {
    // One byte longer than the record's field and zeroed, so a time that fills the field without a
    // NUL still ends.
    char text[sizeof(NetDevice::time) + 1] = {};
    bool given = false;
    explicit TimeText(const NetDevice* r) {
        memcpy(text, r->time, sizeof r->time);
        const unsigned char first = static_cast<unsigned char>(text[0]);
        // A first byte of 0 or 0xff means no time was given; 0xff is what a field filled with -1
        // holds.
        given = first != 0 && first != 0xff;
    }
};

void LogFields(const char* verb, const NetDevice* r) {
    APP_LOG(3, "%s", kSeparator);
    const TimeText t(r);
    for (const Field& f : kFields) {
        // The verb selects the wording of this line as well, so callers must pass exactly Get, Set
        // or Verify. The time is text and has no row in the table; it is logged after speedcam.
        if (strcmp(verb, "Get") == 0 && strcmp(f.name, "park_delay") == 0) {
            APP_LOG(3, "Get park start delay time value :%d\n", ValueOf(r, f));
        } else if (strcmp(verb, "Set") == 0 && strcmp(f.name, "park_delay") == 0) {
            APP_LOG(3, "Set NetDevice parkdely :%d\n", ValueOf(r, f));
        } else {
            APP_LOG(3, "%s NetDevice %s :%d\n", verb, f.name, ValueOf(r, f));
        }
        if (strcmp(f.name, "speedcam") == 0) APP_LOG(3, "%s NetDevice time :%s\n", verb, t.text);
    }
}

bool CardReady() {
    CSDcard* sd = sdcardDrv;
    return sd != nullptr && sd->SDReady(0) > 0;
}

// Clears the application's flag and, when there is a GPS driver, the driver's own, so both allow a
// new synchronisation.
void GpsTimeSyncRetry() {
    AppSetGpsTimeSynced(0);
    if (CGps* gps = gpsDrv) gps->ClearTimeSync();
}

// Returns 0 when the path cannot be found and 1 when it was there; the result of the deletion
// itself goes only to the log.
int DeleteFile(const char* path) {
    struct stat st {};
    if (BoardStat(path, &st) != 0) return 0;
    if (BoardUnlink(path) == 0) {
        APP_LOG(0, "%s clear file delete success.\n", path);
    } else {
        // Saved at once, since later calls may overwrite errno.
        const int e = errno;
        APP_LOG(-1, "%s clear file delete error:%d(%s)\n", path, e, strerror(e));
    }
    BoardSync(path);
    return 1;
}

// Removes every queued Wi-Fi prompt while one of them plays, else plays id.
void WifiPrompt(int id) {
    CAudio* audio = audioDrv;
    // The comparison is with id itself. While 41 plays, another request for 41 removes the queued
    // 42 and 41 prompts; a request for 42 at that moment is passed on to be played.
    if (audio != nullptr && audio->GetStatus() > 0 && audio->GetCurrentID() == id) {
        AppPlayDeleteAll(kPromptWifiOff);
        AppPlayDeleteAll(kPromptWifiOn);
    } else {
        AppPlayVoice(id, 0);
    }
}

// Both flags change under one lock, so a reader that takes it cannot see one new and one old.
void SetWifiState(int power, int flag) {
    std::lock_guard<std::mutex> lock(AppInfoLock());
    AppGetInfo()->wifiPower = static_cast<uint8_t>(power);
    AppGetInfo()->wifiPowerFlag = static_cast<uint8_t>(flag);
}

enum class TimeCheck { kNone, kUnparsed, kOutOfRange, kTaken };

// What the clock setting makes of the record's time.
TimeCheck CheckTime(const TimeText& t, struct tm* tm) {
    if (!t.given) return TimeCheck::kNone;
    *tm = {};
    // strptime fills only the fields it parses, so the structure is cleared above.
    if (strptime(t.text, "%Y-%m-%d %H:%M:%S", tm) == nullptr) return TimeCheck::kUnparsed;
    const int year = tm->tm_year + 1900;
    // tm_year counts from 1900, so 2025 is stored as 125. The years 2025 and 2037 are themselves
    // accepted; 2024-12-31 is out of range.
    return year < 2025 || year > 2037 ? TimeCheck::kOutOfRange : TimeCheck::kTaken;
}

void ApplyTime(const NetDevice* r) {
    const TimeText t(r);
    struct tm tm {};
    const TimeCheck check = CheckTime(t, &tm);
    // A record without a time is normal and leaves no log line, unlike the two failures below.
    if (check == TimeCheck::kNone) return;
    APP_LOG(0, "Timeset found. time:%s\n", t.text);
    if (check == TimeCheck::kUnparsed) {
        APP_LOG(-1, "Timeset parsing error. time:%s\n", t.text);
        return;
    }
    const int year = tm.tm_year + 1900;
    if (check == TimeCheck::kOutOfRange) {
        APP_LOG(-1, "Timeset invalid time. %04d/%02d/%02d-%02d:%02d:%02d\n", year, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
        return;
    }
    APP_LOG(0, "Timeset Update. %04d/%02d/%02d-%02d:%02d:%02d\n", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min, tm.tm_sec);
    if (CRtc* rtc = rtcDrv) {
        rtc->SetSystemRtcTime(&tm, 1);
        rtc->ClearResetStatus();
    }
    // Runs even without a clock driver, as does the GPS retry: the 4-hour adjustment period starts
    // anew with each accepted time.
    StartTimer(APP_TIMER_ID_TIME_ADJUST, kTimeAdjustMs);
    APP_LOG(-1, "AppSetNetDeviceConfig GPS Time Sync Retry. System Time is changed\n");
    GpsTimeSyncRetry();
}

}  // namespace

int AppPostFileEvent(int id, const char* path) {
    APP_LOG(3, "APP_MSG_TYPE_UI Firm Up:%d, filename:%s\n", id, path != nullptr ? path : "");
    // The event is still posted without a path, with no payload.
    if (path == nullptr) return AppUiMsgSendData(id, nullptr, 0);
    // The size counts the NUL: the handler takes only a name that ends
    // within what was posted.
    return AppUiMsgSendData(id, path, static_cast<int>(strlen(path) + 1));
}

int AppPostNetConfigEvent(int id, const void* record) {
    APP_LOG(3, "APP_MSG_TYPE_UI Net Config:%d\n", id);
    if (record == nullptr) return AppUiMsgSendData(id, nullptr, 0);
    // The extra byte stays zero, so the payload ends in a NUL even if the record does not. The
    // caller must supply at least sizeof(NetDevice) readable bytes.
    uint8_t copy[sizeof(NetDevice) + 1] = {};
    memcpy(copy, record, sizeof(NetDevice));
    return AppUiMsgSendData(id, copy, static_cast<int>(sizeof copy));
}

int AppNetConfigDelete() { return DeleteFile(kNetConfig); }

int AppNetChannelDelete() { return DeleteFile(kNetChannel); }

int AppFactoryReset() {
    // These two are read before the defaults overwrite them, because the result depends on whether
    // they changed.
    const int bitrate = GetSettingValue(SETTING_ID_VIDEO_BITRATE);
    const int memory = GetSettingValue(SETTING_ID_MEMORY_ASSIGN);
    APP_LOG(0, "FACTORY RESET(videoBitrate:%d, memoryAssign:%d)\n", bitrate, memory);
    AppNetConfigDelete();
    AppNetChannelDelete();
    // Time zone and language survive the reset: they are read here and written back after
    // MakeDefaultSetting.
    const int zone = GetNetTimeZoneSettingValue();
    const int language = GetLanguageTypeValue();
    MakeDefaultSetting();
    SetNetTimeZoneSettingValue(zone);
    SetLanguageTypeValue(language);
    AppSettingSaveWhenReady();
    // 1 tells the caller that the card must be formatted. If the bit rate was 2 and its default is
    // 0, the result is 1 whatever the memory assignment does.
    return GetSettingValue(SETTING_ID_VIDEO_BITRATE) != bitrate || GetSettingValue(SETTING_ID_MEMORY_ASSIGN) != memory
               ? 1
               : 0;
}

int AppGetNetDeviceConfig(NetDevice* record) {
    if (record == nullptr) return 0;
    memset(record, 0, sizeof *record);
    for (const Field& f : kFields) SetValue(record, f, f.get());
    // Marks the reserved words with -1, the value that stands for absent elsewhere in the record.
    for (int32_t& w : record->reserved148) w = -1;
    const time_t now = BoardWallTime();
    struct tm t {};
    localtime_r(&now, &t);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
    // Copies at most one byte less than the field holds; the memset above has already put the NUL
    // in place.
    memcpy(record->time, text, strnlen(text, sizeof record->time - 1));
    LogFields("Get", record);
    return 1;
}

int AppVerifyNetDeviceConfig(const NetDevice* record) {
    if (record == nullptr) return 0;
    LogFields("Verify", record);
    // These two checks stand apart from the loop because it returns at the first difference. A
    // record that changes bit rate and time zone returns 3 below, yet the GPS synchronisation must
    // still start again.
    if (Changes(record, FieldOf("timeregion"))) {
        APP_LOG(-1, "AppVerifyNetDeviceConfig GPS Time Sync Retry. GMT Time Zone is changed(%d)\n", record->timeregion);
        GpsTimeSyncRetry();
    }
    if (Changes(record, FieldOf("summertime"))) {
        APP_LOG(-1, "AppVerifyNetDeviceConfig GPS Time Sync Retry. Summer Time is changed(%d)\n", record->summertime);
        GpsTimeSyncRetry();
    }
    // The order decides the result when several fields differ. With a new bit rate and a new HDR
    // value, 3 is returned because videoBitrate comes first.
    static const char* const kOrder[] = {
        "videoBitrate", "memoryAssign", "drvtimelapse", "hdr", "nightvision", "speakerVolume", "audiorec",
        "audioguide", "voltagelimit", "infsensorsen", "parksensorsen", "language", "parkrectime", "parkeventnoti",
        "parkmode", "frontmotionsensoren", "rearmotionsensoren", "timelapse", "alertevent", "ldws", "stopngo",
        "timeregion", "summertime", "time", "secureled", "speedunit", "wifionauto", "speedcam", "sleepmode",
        "rearuse", "park_delay", "hdrAlwaysTime", "hdrSunriseTime", "hdrSunSetTime"};
    // Only what the settings would take is a change: a refused value, like
    // an absent one, changes nothing and so never formats or resets.
    for (const char* name : kOrder) {
        // The time has no table row. One that parses and lies in range counts as class 1 without
        // being compared with the clock.
        if (strcmp(name, "time") == 0) {
            struct tm tm {};
            if (CheckTime(TimeText(record), &tm) == TimeCheck::kTaken) return 1;
            continue;
        }
        const Field& f = FieldOf(name);
        if (Changes(record, f)) return f.cls;
    }
    return 0;
}

int AppSetNetDeviceConfig(const NetDevice* record) {
    if (record == nullptr) return 0;
    LogFields("Set", record);
    // The loop calls the setter without a null test, so this list must hold only fields that have
    // one; sleepmode is handled separately below.
    static const char* const kOrder[] = {
        "videoBitrate", "memoryAssign", "speakerVolume", "audiorec", "audioguide", "infsensorsen", "parksensorsen",
        "language", "parkrectime", "voltagelimit", "parkeventnoti", "parkmode", "frontmotionsensoren",
        "rearmotionsensoren", "timelapse", "drvtimelapse", "alertevent", "ldws", "stopngo", "secureled",
        "speedunit", "wifionauto", "timeregion", "summertime"};
    // The settings store refuses a value out of its range and keeps the old one.
    for (const char* name : kOrder) {
        const Field& f = FieldOf(name);
        const int32_t v = ValueOf(record, f);
        if (v >= 0) f.set(v);
    }
    // 3 switches sleep on with time 3, while 0 and 6 switch it off. A negative value matches
    // neither branch and leaves the setting alone.
    if (record->sleepmode >= 1 && record->sleepmode <= 5) {
        SetSleepMode(1);
        SetSleepModeTime(record->sleepmode);
    } else if (record->sleepmode == 0 || record->sleepmode > 5) {
        SetSleepMode(0);
    }
    for (const char* name : {"rearuse", "hdr", "nightvision"}) {
        const Field& f = FieldOf(name);
        const int32_t v = ValueOf(record, f);
        if (v >= 0) f.set(v);
    }
    // Applied after the time zone and summer time above have been stored.
    ApplyTime(record);
    if (record->park_delay >= 0) SetParkRecordValue(record->park_delay);
    if (record->hdrAlwaysTime >= 0) {
        SetHdrAlwaysTime(record->hdrAlwaysTime);
        // The timer is on only for hdr 1 with an always-time of 0. It follows the hdr value in
        // this record, not the stored one, and is left alone when hdrAlwaysTime is absent.
        SetHdrTimer(record->hdr == 1 && record->hdrAlwaysTime == 0 ? 1 : 0);
    }
    if (record->hdrSunriseTime >= 0) SetSunriseTIme(record->hdrSunriseTime);
    if (record->hdrSunSetTime >= 0) SetSunsetTIme(record->hdrSunSetTime);
    SetSettingUpdate();
    AppSettingSaveWhenReady();
    return 1;
}

// Returns 0 without saving while the card is missing or not ready.
int AppSettingSaveWhenReady() { return CardReady() ? SettingSave(1) : 0; }

void AppNetReadyStatus(int status) {
    APP_LOG(0, "NET ready status (%d)\n", status);
    // A fixed 32-bit copy, so the message is 4 bytes long as sent.
    const int32_t v = status;
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_POSTSTATUS, sizeof v, &v);
}

// Returns 1 only when it really switched, which callers use to decide whether the change was
// theirs. A value of on other than 1 means off.
int AppWifiOnOff(int on, int audio, int gui) {
    CWifi* wifi = wifiDrv;
    // Asks the driver and not the shared flags, which can already say on while power is still
    // missing. Without a driver, Wi-Fi counts as off.
    const bool powered = wifi != nullptr && wifi->GetPower() > 0;
    if (on == 1) {
        if (powered) {
            APP_LOG(0, "[WIFI ON] ON skip. already ON\n");
            return 0;
        }
        // Power 0 with flag 1 means requested but not yet up; WifiOff looks at the flag and lets
        // events through from here on.
        SetWifiState(0, 1);
        if (audio > 0) WifiPrompt(kPromptWifiOn);
        if (wifi != nullptr) wifi->SetPowerFlag(1);
        if (CLed* led = ledDrv) led->SetWifiStatus(1);
        AppIpcSendConnect(IPC_MSG_ID_WLANLINK_CONNECT_START, 0, nullptr);
        AppState().wifiOnStart = 0;  // the card's power-on request is served
        APP_LOG(0, "[WIFI ON] ON. audio:%d, gui:%d\n", audio, gui);
        return 1;
    }
    if (!powered) return 0;
    // With gui set, the flags drop before the prompt and the disconnect; otherwise they stay up
    // until both have been requested.
    if (gui > 0) SetWifiState(0, 0);
    if (audio > 0) WifiPrompt(kPromptWifiOff);
    AppIpcSendConnect(IPC_MSG_ID_WLANLINK_CONNECT_STOP, 0, nullptr);
    SetWifiState(0, 0);
    if (wifi != nullptr) wifi->SetPowerFlag(0);
    if (CLed* led = ledDrv) led->SetWifiStatus(0);
    KillTimer(APP_TIMER_ID_SESSION_KEEP_ALIVE);
    AppState().wifiOnStart = 0;
    // The phone's session ends with the network.
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_SESSION_FINISH, 0, nullptr);
    APP_LOG(0, "[WIFI OFF] OFF. audio:%d, gui:%d\n", audio, gui);
    return 1;
}

void* AppNetStub(void* p) { return p; }
