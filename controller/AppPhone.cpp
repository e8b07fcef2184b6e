/*
 * Answers phone requests that arrive as IPC messages: it collects device information, status and
 * camera guide lines from shared records and settings, and stores what the phone sends. Shared
 * records are read under their locks, and replies go out after the lock is released. The clock has
 * two sources, the phone in AppIpcSetInformation and the latest recording in AppIpcRtcUpdate, and
 * the recording counts only while the clock reports a reset. The ADAS lines are stored in LCD
 * pixels but exchanged in capture pixels, so both ADAS handlers depend on the recorder's capture
 * size.
 */
#include "AppPhone.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "AppDebug.h"
#include "AppVoicePack.h"
#include "AppIpcSend.h"
#include "AppIpcThread.h"
#include "AppShared.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "CalendarTime.h"
#include "DeviceDrv.h"
#include "PhoneRecords.h"
#include "setting.h"
#include "timer.h"

namespace {

// Four hours; both ways of setting the clock start this timer.
constexpr int kTimeAdjustMs = 14400000;
constexpr int kLcdWidth = 480;
constexpr int kLcdHeight = 320;

// An interface name of the stream record becomes part of a sysfs path: it
// must be a plain name, as the kernel's names are.
bool PlainIface(const char* iface) {
    // strnlen stops at 16, so a name of 16 or more characters gives 16 and is refused, like the
    // empty name.
    const size_t n = strnlen(iface, 16);
    if (n == 0 || n > 15 || strcmp(iface, ".") == 0 || strcmp(iface, "..") == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(iface[i]);
        if (c <= 0x20 || c == '/' || c >= 0x7f) return false;
    }
    return true;
}

// The first line of a text, without its line feed, into a cleared buffer.
void FirstLine(const char* text, char* out, size_t size) {
    memset(out, 0, size);
    // The bound n + 1 < size keeps the last byte for the terminator: 32 bytes hold at most 31
    // characters.
    size_t n = 0;
    while (text[n] != '\0' && text[n] != '\n' && text[n] != '\r' && n + 1 < size) ++n;
    memcpy(out, text, n);
}

// Asks uname first and falls back to /proc when the pipe fails or gives an empty line; out stays
// empty when both fail.
void KernelRelease(char (&out)[32]) {
    memset(out, 0, sizeof out);
    if (FILE* p = BoardPopen("uname -r", "r")) {
        char line[128] = "";
        if (fgets(line, sizeof line, p) != nullptr) FirstLine(line, out, sizeof out);
        BoardPclose(p);
    }
    if (out[0] != '\0') return;
    std::string text;
    if (BoardReadText("/proc/sys/kernel/osrelease", &text, 256)) FirstLine(text.c_str(), out, sizeof out);
}

// The front camera's capture size from the recorder information record.
void CaptureSize(int* width, int* height) {
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    *width = camwriterInfo.resolution.captureWidth[0];
    *height = camwriterInfo.resolution.captureHeight[0];
}

// Cuts the text to N - 1 characters and zeroes the rest, so no old bytes go out with the record.
template <size_t N>
void CopyText(char (&dst)[N], const char* src) {
    memset(dst, 0, N);
    memcpy(dst, src, strnlen(src, N - 1));
}

// Also clears the reset status, which AppIpcRtcUpdate tests before it moves the clock. Without a
// clock driver nothing happens.
void SetClock(struct tm* t) {
    if (CRtc* rtc = rtcDrv) {
        rtc->SetSystemRtcTime(t, 1);
        rtc->ClearResetStatus();
    }
}

}  // namespace

// Returns buf in every case; for a usable buffer it holds an empty string when the name is
// refused, the file cannot be opened or nothing is read. A null iface counts as an empty name.
char* AppWifiGetMacAddress(char* buf, int size, const char* iface) {
    if (buf == nullptr || size <= 0) return buf;
    buf[0] = '\0';
    const char* name = iface != nullptr ? iface : "";
    char path[256];
    snprintf(path, sizeof path, "/sys/class/net/%s/address", name);
    printf("%s : path(%s)\n", "AppWifiGetMacAddress", path);
    FILE* f = PlainIface(name) ? BoardFopen(path, "r") : nullptr;
    if (f == nullptr) {
        printf("/sys/class/net/... == NULL, %s MAC ADDRESS: %s\n", name, buf);
        return buf;
    }
    char line[128] = "";
    if (fgets(line, sizeof line, f) != nullptr) FirstLine(line, buf, static_cast<size_t>(size));
    fclose(f);
    printf("GET MAC ADDRESS : %s\n", buf);
    return buf;
}

// Moves the clock only when it reports a reset and the recording's year lies from 2025 to 2037;
// otherwise it just logs.
void AppIpcRtcUpdate(const IPCMessage& msg) {
    CalendarTime wire{};
    IpcMsgCopy(&wire, sizeof wire, msg);
    struct tm t = CalendarTimeToTm(wire);
    CRtc* rtc = rtcDrv;
    const int reset = rtc != nullptr ? rtc->GetResetStatus() : 0;
    APP_LOG(0, "app ipc msg : IPC_MSG_ID_MAINCTL_ENCODING_RTC_UPDATE(RTC reset:%d)\n", reset);
    if (wire.tm_year == 0) {
        APP_LOG(0, "Last File Time : NONE. Empty SD\n");
    } else {
        APP_LOG(0, "Last File Time : %04d/%02d/%02d - %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
    }
    // A clock that kept its time is never moved by a recording's time.
    if (rtc == nullptr || reset <= 0) return;
    const int year = t.tm_year + 1900;
    if (year < 2025 || year > 2037) {
        const std::string line(76, '@');
        APP_LOG(0, "%s\n", line.c_str());
        APP_LOG(0, "Encoder detect latest time. but mainctl skip it.\n");
        APP_LOG(0, "Year(%d) is out of range(%d~%d)\n", year, 2025, 2037);
        APP_LOG(0, "%s\n", line.c_str());
        return;
    }
    t.tm_isdst = -1;
    // The clock is set one minute past the recording's time, and localtime_r carries the overflow:
    // 2025/12/31 23:59:30 becomes 2026/01/01 00:00:30.
    const time_t next = mktime(&t) + 60;
    struct tm adjusted {};
    localtime_r(&next, &adjusted);
    APP_LOG(0, "New Adjust Time : %04d/%02d/%02d - %02d:%02d:%02d\n", adjusted.tm_year + 1900, adjusted.tm_mon + 1,
            adjusted.tm_mday, adjusted.tm_hour, adjusted.tm_min, adjusted.tm_sec);
    SetClock(&adjusted);
    StartTimer(APP_TIMER_ID_TIME_ADJUST, kTimeAdjustMs);
}

void AppIpcGetInformation(const IPCMessage& msg) {
    (void)msg;
    char release[32];
    KernelRelease(release);
    NETWORK_INFORMATION info;
    // The whole struct is sent as bytes, so unused fields must be zero as well; the two memcpy
    // calls for ssid and netpasswd also rely on this for their final NUL.
    memset(&info, 0, sizeof info);
    CopyText(info.name, "mainctl");
    CopyText(info.company, "QX&");
    CopyText(info.model, "TALO_FHD");
    snprintf(info.version, sizeof info.version, "%d.%d%d", 1, 0, 3);
    const std::string os = std::string("Linux ") + release;
    CopyText(info.osversion, os.c_str());
    CopyText(info.protocol, "RTP/RTSP");
    // One byte more than the field, so the copy ends in NUL even when the field is full.
    char iface[sizeof(STREAM_INFO::iface) + 1] = {};
    {
        std::lock_guard<std::mutex> lock(AppStreamInfoLock());
        memcpy(iface, AppGetStreamInfo()->iface, sizeof AppGetStreamInfo()->iface);
    }
    char mac[32];
    AppWifiGetMacAddress(mac, sizeof mac, iface);
    CopyText(info.macaddress, mac);
    int recordMode;
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        recordMode = AppGetInfo()->recordMode;
    }
    // The front camera plus the rear ones, so one rear camera gives 2. In record mode 1 with the
    // rear camera setting at 0, only the front one counts, which gives 1.
    const int channels = recordMode == 1 && GetParkRearCameraUseValue() == 0 ? 1 : DeviceDrvRearCamCount() + 1;
    char count[16];
    snprintf(count, sizeof count, "%d", channels);
    CopyText(info.vchannels, count);
    info.userlanguage = GetLanguageTypeValue();
    AppGetVoicePackVersion(info.userlanguagever, info.userlanguage);
    const NET_CONFIGURATION net = AppIpcNetConfiguration();
    memcpy(info.ssid, net.ssid, sizeof net.ssid - 1);
    memcpy(info.netpasswd, net.password, sizeof net.password - 1);
    // The pass phrase is never logged.
    APP_LOG(-1,
            "Get Information name:%s, company:%s, model:%s, version:%s, osversion:%s, protocol:%s, vchannels:%s, "
            "macaddress:%s, ssid:%s\n",
            info.name, info.company, info.model, info.version, info.osversion, info.protocol, info.vchannels,
            info.macaddress, info.ssid);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_GETINFORESP, sizeof info, &info);
    memset(&info, 0, sizeof info);
}

void AppIpcSetInformation(const IPCMessage& msg) {
    NETWORK_INFORMATION info{};
    IpcMsgCopy(&info, sizeof info, msg);
    // The field need not end in NUL, so the copy adds one before sscanf runs on it.
    char text[sizeof info.time + 1] = {};
    memcpy(text, info.time, sizeof info.time);
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first == 0 || first == 0xff) {
        APP_LOG(-1, "No time info!\n");
        return;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Fixed-width digits without separators: "20250314092653" is read as 2025-03-14 09:26:53.
    sscanf(text, "%04d%02d%02d%02d%02d%02d", &year, &month, &day, &hour, &minute, &second);
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    APP_LOG(0, "time from phone : %04d-%02d-%02d %02d:%02d:%02d\n", year, month, day, hour, minute, second);
    // Fields that sscanf cannot read stay 0, so unreadable text gives tm_year -1900 and month 0
    // gives tm_mon -1; neither reaches the clock.
    if (t.tm_year >= 0 && t.tm_mon >= 0) SetClock(&t);
    StartTimer(APP_TIMER_ID_TIME_ADJUST, kTimeAdjustMs);
}

void AppIpcGetStatus(const IPCMessage& msg) {
    (void)msg;
    NETWORK_STATUS s;
    memset(&s, 0, sizeof s);
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        const MAINCTL_INFO* i = AppGetInfo();
        s.bootCount = i->bootCount;
        s.recmode = i->recordStatus;
        s.gpsstatus = i->gpsStatus;
        // Hundredths in an integer, cut toward zero: 12.5 becomes 1250. The G-sensor axes below
        // are sent in the same way.
        s.voltage = static_cast<int32_t>(i->voltageLevel * 100);
        s.temperature = i->temperature;
        s.g_sensor_x = static_cast<int32_t>(i->gsensorX * 100);
        s.g_sensor_y = static_cast<int32_t>(i->gsensorY * 100);
        s.g_sensor_z = static_cast<int32_t>(i->gsensorZ * 100);
        // Any mode but 0 is reported as 1, so the phone does not see which one it is.
        s.drivemode = i->recordMode != 0 ? 1 : 0;
    }
    s.rearcam = DeviceDrvRearCamCount();
    const NET_CONFIGURATION net = AppIpcNetConfiguration();
    memcpy(s.ssid, net.ssid, sizeof net.ssid - 1);
    APP_LOG(-1, "Get Status gps(%d) volt(%d) temp(%d) rear(%d) ongps(%s) ssid(%s) drivemode(%d)\n", s.gpsstatus,
            s.voltage, s.temperature, s.rearcam, s.ongps, s.ssid, s.drivemode);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_GETSTATUSRESP, sizeof s, &s);
}

// Sends the three lines as the settings give them, without the scaling that AppIpcAdasGet applies.
void AppIpcLdwsGet(const IPCMessage& msg) {
    (void)msg;
    LDWS_LINE_INFO r{};
    CaptureSize(&r.width, &r.height);
    r.horizon = GetAdasHorizonValue();
    r.bonnet = GetAdasBonnetValue();
    r.center = GetAdasCenterValue();
    APP_LOG(-1, "Get LDWS %d x %d:  %d, %d, %d\n", r.width, r.height, r.horizon, r.bonnet, r.center);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_GETLDWSRESP, sizeof r, &r);
}

// Each line is checked by itself against the current capture size, so one that lies beyond it
// keeps its old setting while the others are stored. The size in the message is only logged, and
// the empty reply is the same either way.
void AppIpcLdwsSet(const IPCMessage& msg) {
    LDWS_LINE_INFO r{};
    IpcMsgCopy(&r, sizeof r, msg);
    int width = 0, height = 0;
    CaptureSize(&width, &height);
    if (r.horizon <= height) SetAdasHorizonValue(r.horizon);
    if (r.bonnet <= height) SetAdasBonnetValue(r.bonnet);
    if (r.center <= width) SetAdasCenterValue(r.center);
    APP_LOG(-1, "Set LDWS %d x %d:  %d, %d, %d\n", r.width, r.height, r.horizon, r.bonnet, r.center);
    AppUiMsgSend(APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_SETLDWSRESP, 0, nullptr);
}

void AppIpcAdasGet(const IPCMessage& msg) {
    (void)msg;
    ADAS_LINE_INFO r{};
    r.version = 1;
    CaptureSize(&r.width, &r.height);
    // Sent one higher than stored; AppIpcAdasSet takes the 1 off again.
    r.setting73 = GetSettingValue(73) + 1;
    r.setting74 = GetSettingValue(74) + 1;
    // Converts LCD pixels to capture pixels: row 160 of 320 at a capture height of 1080 gives 160
    // * 3.375 = 540. The center scales by width, so 240 of 480 becomes 960 of 1920.
    r.horizonY = static_cast<int32_t>(static_cast<float>(GetSettingValue(66)) *
                                      (static_cast<float>(r.height) / static_cast<float>(kLcdHeight)));
    r.bonnetY = static_cast<int32_t>(static_cast<float>(GetSettingValue(68)) *
                                     (static_cast<float>(r.height) / static_cast<float>(kLcdHeight)));
    r.centerX = static_cast<int32_t>(static_cast<float>(GetSettingValue(69)) *
                                     (static_cast<float>(r.width) / static_cast<float>(kLcdWidth)));
    APP_LOG(-1, "Convert resol (lcd:%dx%d --> cap:%dx%d)\n", kLcdWidth, kLcdHeight, r.width, r.height);
    APP_LOG(-1, "Get ADAS v%d %dx%d, Horizon-y:%d, Bonnet-y:%d, Center-x:%d\n", r.version, r.width, r.height,
            r.horizonY, r.bonnetY, r.centerX);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_GETADASRESP, sizeof r, &r);
}

// A different version is only logged, but a different capture size ends the request with an empty
// reply and nothing stored, since the lines refer to another picture size.
void AppIpcAdasSet(const IPCMessage& msg) {
    ADAS_LINE_INFO r{};
    IpcMsgCopy(&r, sizeof r, msg);
    if (r.version != 1) APP_LOG(-1, "ADAS Version mismatch! (app:%d != bb:%d)\n", r.version, 1);
    int width = 0, height = 0;
    CaptureSize(&width, &height);
    // Without a capture size (the recorder record not filled yet) nothing can
    // be converted: nothing is stored.
    if (r.width != width || r.height != height || width <= 0 || height <= 0) {
        APP_LOG(-1, "\033[33mSet ADAS[%d] : Different resolution! (%dx%d?)\033[0m\n", r.channel, r.width, r.height);
        AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_SETADASRESP, 0, nullptr);
        return;
    }
    // Undoes the 1 added in AppIpcAdasGet, so 3 is stored as 2. Values below 1 are stored as 0
    // rather than as a negative setting.
    SaveSettingValue(73, (r.setting73 < 1 ? 1 : r.setting73) - 1);
    SaveSettingValue(74, (r.setting74 < 1 ? 1 : r.setting74) - 1);
    if (r.horizonY < 0 || r.horizonY > height) APP_LOG(-1, "Set ADAS : Invalid 'horizon-y' (%d)\n", r.horizonY);
    if (r.bonnetY < 0 || r.bonnetY > height) APP_LOG(-1, "Set ADAS : Invalid 'bonnet-y' (%d)\n", r.bonnetY);
    if (r.centerX < 0 || r.centerX > width) APP_LOG(-1, "Set ADAS : Invalid 'center-x' (%d)\n", r.centerX);
    // The reverse scaling cuts off fractions, so a position may come back changed: 541 at height
    // 1080 gives about 160.3, is stored as 160 and is read back as 540.
    const int horizon = static_cast<int>(static_cast<float>(r.horizonY) *
                                         (static_cast<float>(kLcdHeight) / static_cast<float>(height)));
    const int bonnet = static_cast<int>(static_cast<float>(r.bonnetY) *
                                        (static_cast<float>(kLcdHeight) / static_cast<float>(height)));
    const int center = static_cast<int>(static_cast<float>(r.centerX) *
                                        (static_cast<float>(kLcdWidth) / static_cast<float>(width)));
    APP_LOG(-1, "Convert resol (cap:%dx%d --> lcd:%dx%d)\n", width, height, kLcdWidth, kLcdHeight);
    SaveSettingValue(66, horizon);
    SaveSettingValue(68, bonnet);
    SaveSettingValue(69, center);
    APP_LOG(-1, "Set ADAS v%d %dx%d, Horizon-y:%d, Bonnet-y:%d, Center-x:%d\n", 1, width, height, horizon, bonnet,
            center);
    AppUiMsgSend(APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_SETADASRESP, 0, nullptr);
    if (CSDcard* sd = sdcardDrv) {
        // The reply has been sent by now, so the card write does not delay it. Without a ready
        // card this save is skipped.
        if (sd->SDReady(0) > 0) SettingSave(1);
    }
}
