// The controller's own answers to the phone (information, status, the
// driver-assistance lines) and its clock corrections, through the IPC App
// thread's handling, read back byte by byte from the message queue.
#include "AppPhone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "AppShared.h"
#include "AppTimer.h"
#include "CalendarTime.h"
#include "PhoneRecords.h"
#include "setting.h"
#include "timer.h"

namespace {

// The length is bounded by the field, since a text that fills it may have no terminator.
std::string TextAt(const IPCMessage& m, size_t off, size_t n) {
    const char* p = reinterpret_cast<const char*>(m.data) + off;
    return std::string(p, strnlen(p, n));
}

// Copying avoids reading an int32_t through a byte pointer that may not be aligned for it.
int32_t IntAt(const IPCMessage& m, size_t off) {
    int32_t v;
    memcpy(&v, m.data + off, sizeof v);
    return v;
}

// Taking the messages empties the queue, and those of another type or id are dropped. Two kinds of
// answer to one request cannot be fetched with two calls.
std::vector<IPCMessage> Answers(bbtest::AppScenario& s, int id) {
    std::vector<IPCMessage> out;
    for (const IPCMessage& m : s.TakeIpc()) {
        if (m.type == IPC_MSG_TYPE_HTTPD && m.id == id) out.push_back(m);
    }
    return out;
}

bool LogHas(const std::vector<std::string>& log, const std::string& text) {
    for (const std::string& l : log) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

// Tells the controller its network data the way the real message does. Whatever is sent in reply
// is discarded, so a test sees only the answers to its own request.
void NetworkInfo(bbtest::AppScenario& s, const char* iface, const char* ssid, const char* pass) {
    STREAM_INFO info{};
    strcpy(info.iface, iface);
    strcpy(info.ssid, ssid);
    strcpy(info.passwd, pass);
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_INFO, &info, sizeof info);
    s.TakeIpc();
}

// The capture size is shared with recording and must be changed under this lock. Only the first
// channel is set.
void CaptureSize(int width, int height) {
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    camwriterInfo.resolution.captureWidth[0] = width;
    camwriterInfo.resolution.captureHeight[0] = height;
}

class AppPhone : public ::testing::Test {
protected:
    void SetUp() override { SettingTestReset(); }
};

TEST_F(AppPhone, DeviceInformationIsFilledFieldByFieldAndKeepsThePassPhraseOutOfTheLog) {
    bbtest::AppScenario s;
    NetworkInfo(s, "ra0", "BB-AP-01", "secret-pass-9876");
    s.TakeLog();
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_GET_INFORMATION);
    const std::vector<IPCMessage> a = Answers(s, IPC_MSG_ID_HTTPD_GETINFORESP);
    ASSERT_EQ(a.size(), 1u);
    const IPCMessage& m = a[0];
    EXPECT_EQ(m.size, 376);
    std::string release;
    bbtest::RunCapture("uname -r", &release);
    // The text ends at the line end and at 31 characters, which leaves room for the terminator in
    // a field of 32 bytes. With "Linux " in front the result is cut to 31 once more below.
    release = release.substr(0, release.find('\n')).substr(0, 31);
    EXPECT_EQ(TextAt(m, 0, 32), "mainctl");
    EXPECT_EQ(TextAt(m, 32, 32), "QX&");
    EXPECT_EQ(TextAt(m, 64, 32), "TALO_FHD");
    EXPECT_EQ(TextAt(m, 96, 32), "1.03");
    EXPECT_EQ(TextAt(m, 128, 32), ("Linux " + release).substr(0, 31));
    EXPECT_EQ(TextAt(m, 160, 32), "RTP/RTSP");
    EXPECT_EQ(TextAt(m, 192, 4), "1");
    EXPECT_EQ(TextAt(m, 196, 48), "00:e0:4c:a1:b2:c3");
    EXPECT_EQ(TextAt(m, 244, 48), "BB-AP-01");
    EXPECT_EQ(TextAt(m, 292, 48), "secret-pass-9876");
    EXPECT_EQ(TextAt(m, 340, 16), "");
    EXPECT_EQ(IntAt(m, 356), GetLanguageTypeValue());
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(LogHas(log, "Get Information name:mainctl"));
    // The phone does get the pass phrase in its answer, at offset 292, but no log line may contain
    // it.
    for (const std::string& l : log) EXPECT_EQ(l.find("secret-pass-9876"), std::string::npos) << l;

    // An interface name that is no plain name reads no file.
    for (const char* iface : {"../../../mnt/userdata", "..", ""}) {
        // A path that climbs out of its directory, the parent alone, and no name at all. The
        // answer is still sent, only with an empty hardware address.
        NetworkInfo(s, iface, "BB-AP-01", "secret-pass-9876");
        s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_GET_INFORMATION);
        const std::vector<IPCMessage> b = Answers(s, IPC_MSG_ID_HTTPD_GETINFORESP);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(TextAt(b[0], 196, 48), "") << iface;
    }
}

TEST_F(AppPhone, StatusScalesTheSensorFiguresTowardZero) {
    bbtest::AppScenario s;
    NetworkInfo(s, "ra0", "BB-AP-01", "secret-pass-9876");
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* i = AppGetInfo();
        i->bootCount = 17;
        i->recordStatus = 1;
        i->gpsStatus = 2;
        i->voltageLevel = 12.345f;
        i->temperature = 51;
        i->gsensorX = -0.129f;
        i->gsensorY = 0.999f;
        i->gsensorZ = 1.0f;
        i->recordMode = 1;
    }
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_GET_STATUS);
    const std::vector<IPCMessage> a = Answers(s, IPC_MSG_ID_HTTPD_GETSTATUSRESP);
    ASSERT_EQ(a.size(), 1u);
    const IPCMessage& m = a[0];
    EXPECT_EQ(m.size, 104);
    // Fractions are cut, not rounded: 12.345 gives 1234, -0.129 gives -12 rather than -13, and
    // 0.999 gives 99.
    const int32_t want[] = {17, 1, 2, 1234, 51, -12, 99, 100, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(IntAt(m, 4 * i), want[i]) << "word " << i;
    EXPECT_EQ(TextAt(m, 36, 16), "");
    EXPECT_EQ(TextAt(m, 52, 48), "BB-AP-01");
    EXPECT_EQ(IntAt(m, 100), 1);
}

TEST_F(AppPhone, ThePhonesClockIsSetOnlyFromAGivenTime) {
    bbtest::AppScenario s;
    struct Case {
        const char* time;
        bool set;
        bool timer;
    };
    // An empty time or a first byte of 0xff means that none was given, and neither the clock nor
    // the timer is touched. A given but unusable time, such as all zeros or the year alone, leaves
    // the clock but still arms the timer.
    const Case cases[] = {{"", false, false},
                          {"\xff", false, false},
                          {"20260301100000", true, true},
                          {"00000000000000", false, true},
                          {"2026", false, true}};
    for (const Case& c : cases) {
        // Disarms the timer and drops old driver calls, so that each row sees only its own effect.
        StartTimer(APP_TIMER_ID_TIME_ADJUST, 0);
        s.TakeDriverCalls();
        NETWORK_INFORMATION info{};
        memcpy(info.time, c.time, strlen(c.time));
        s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_SET_INFORMATION, &info, sizeof info);
        bool set = false;
        for (const std::string& call : s.TakeDriverCalls()) set = set || call.find("SetSystemRtcTime(1)") != std::string::npos;
        EXPECT_EQ(set, c.set) << c.time;
        const auto timers = s.ArmedTimers();
        EXPECT_EQ(timers.count(APP_TIMER_ID_TIME_ADJUST) != 0, c.timer) << c.time;
        if (c.timer) {
            EXPECT_EQ(timers.at(APP_TIMER_ID_TIME_ADJUST), 14400000);
        }
    }
    EXPECT_TRUE(LogHas(s.TakeLog(), "No time info!"));

    // A time of sixteen digits fills the field without a terminator.
    NETWORK_INFORMATION info{};
    // Only the first 14 digits make up the time. The closing 99 has to be ignored, and reading
    // must not run past the field.
    memcpy(info.time, "2026030110000099", 16);
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_SET_INFORMATION, &info, sizeof info);
    EXPECT_TRUE(LogHas(s.TakeLog(), "time from phone : 2026-03-01 10:00:00"));
}

TEST_F(AppPhone, TheNewestRecordingsTimeLeavesAClockThatKeptItsTime) {
    bbtest::AppScenario s;
    StartTimer(APP_TIMER_ID_TIME_ADJUST, 0);
    s.TakeDriverCalls();
    struct tm t {};
    // Years count from 1900 and months from 0, so 126 and 2 are March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = 10;
    CalendarTime ct = CalendarTimeFromTm(t);
    s.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_RTC_UPDATE, &ct, sizeof ct);
    // An all-zero time stands for a card without recordings and is logged as such.
    ct = CalendarTime{};
    s.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_RTC_UPDATE, &ct, sizeof ct);
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(LogHas(log, "RTC_UPDATE(RTC reset:0)"));
    EXPECT_TRUE(LogHas(log, "Last File Time : 2026/03/01 - 10:00:00"));
    EXPECT_TRUE(LogHas(log, "Last File Time : NONE. Empty SD"));
    // The clock was not reset, so the newest recording's time is only logged: no driver call sets
    // the clock, and the adjust timer stays unarmed.
    for (const std::string& call : s.TakeDriverCalls()) EXPECT_EQ(call.find("SetSystemRtcTime"), std::string::npos);
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_TIME_ADJUST), 0u);
}

TEST_F(AppPhone, DriverAssistanceLinesConvertBetweenScreenAndCapturePixels) {
    bbtest::AppScenario s;
    CaptureSize(1920, 1080);
    SaveSettingValue(66, 160);
    SaveSettingValue(68, 240);
    SaveSettingValue(69, 240);
    SaveSettingValue(73, 2);
    SaveSettingValue(74, 0);
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_ADAS_SETTING_GET);
    std::vector<IPCMessage> a = Answers(s, IPC_MSG_ID_HTTPD_GETADASRESP);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].size, 88);
    // Words 8 and 9 are settings 73 and 74 plus one, so the stored 2 and 0 are sent as 3 and 1.
    const int32_t want[] = {1, 0, 1920, 1080, 0, 0, 0, 0, 3, 1, 540, 810, 960};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(IntAt(a[0], 4 * i), want[i]) << "word " << i;
    for (int off = 52; off < 88; off += 4) EXPECT_EQ(IntAt(a[0], off), 0);

    ADAS_LINE_INFO set{};
    set.version = 2;  // a mismatch is only logged
    set.width = 1920;
    set.height = 1080;
    set.setting73 = 0;  // counts as 1
    set.setting74 = 3;
    set.horizonY = 1215;  // out of the picture: logged, and the store keeps its line
    set.bonnetY = 540;
    set.centerX = 1440;
    // The way back divides by the same factors: 540 is stored as 160 and 1440 as 360. Settings 73
    // and 74 lose the one again, so 3 is stored as 2, and a 0 counts as 1 and is stored as 0.
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_ADAS_SETTING_SET, &set, sizeof set);
    a = Answers(s, IPC_MSG_ID_HTTPD_SETADASRESP);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].size, 0);
    EXPECT_EQ(GetSettingValue(73), 0);
    EXPECT_EQ(GetSettingValue(74), 2);
    EXPECT_EQ(GetSettingValue(66), 160);
    EXPECT_EQ(GetSettingValue(68), 160);
    EXPECT_EQ(GetSettingValue(69), 360);
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(LogHas(log, "ADAS Version mismatch! (app:2 != bb:1)"));
    EXPECT_TRUE(LogHas(log, "Set ADAS : Invalid 'horizon-y' (1215)"));

    // Another size, or no capture size yet: answered, nothing stored.
    for (int capture : {1280, 0}) {
        // 1280 gives a capture of 1280x720, which does not match the 1920x1080 sent. With 0 both
        // sides are 0x0 and do match, so that request has to be turned down for having no size.
        CaptureSize(capture, capture * 9 / 16);
        set.width = capture == 0 ? 0 : 1920;
        set.height = capture == 0 ? 0 : 1080;
        set.bonnetY = 100;
        s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_ADAS_SETTING_SET, &set, sizeof set);
        EXPECT_EQ(Answers(s, IPC_MSG_ID_HTTPD_SETADASRESP).size(), 1u);
        // A bonnet line of 100 would have been stored as a smaller number, so 160 shows that
        // nothing was written.
        EXPECT_EQ(GetSettingValue(68), 160) << capture;
    }

    CaptureSize(1920, 1080);
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_LDWS_LINE_GET);
    a = Answers(s, IPC_MSG_ID_HTTPD_GETLDWSRESP);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].size, 20);
    // Unlike the lines above, these three go out as stored, without scaling, although the size
    // beside them is the capture's.
    const int32_t lines[] = {1920, 1080, 160, 160, 360};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(IntAt(a[0], 4 * i), lines[i]);
    // A line below the picture is not stored; the others are.
    LDWS_LINE_INFO ldws{1920, 1080, 1081, 200, 300};
    // 1081 is one more than the height of 1080, so the horizon keeps its 160. The other two are
    // stored exactly as given, again without scaling.
    s.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_LDWS_LINE_SET, &ldws, sizeof ldws);
    EXPECT_EQ(Answers(s, IPC_MSG_ID_HTTPD_SETLDWSRESP).size(), 1u);
    EXPECT_EQ(GetAdasHorizonValue(), 160);
    EXPECT_EQ(GetAdasBonnetValue(), 200);
    EXPECT_EQ(GetAdasCenterValue(), 300);
}

}  // namespace
