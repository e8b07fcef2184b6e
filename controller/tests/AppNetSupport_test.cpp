// The device configuration the phone reads and writes, the phone's factory
// reset, Wi-Fi on and off, and the event loop's use of them, on the scenario
// board with the real settings store.
#include "AppNetSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "AppSensorEvent.h"
#include "AppTimer.h"
#include "DeviceDrv.h"
#include "PhoneRecords.h"
#include "setting.h"
#include "timer.h"

namespace {

// The 0xff fill makes every int32_t field read as -1, which verifying and applying both take as
// "not given". The time is text, so it is zeroed into an empty string instead. A test then writes
// only the fields it is about, and whatever else changes afterwards is a fault.
NetDevice Unset() {
    NetDevice d;
    memset(&d, 0xff, sizeof d);
    memset(d.time, 0, sizeof d.time);
    memset(d.reserved148, 0, sizeof d.reserved148);
    return d;
}

// Searches for a part of a line, so the expected text need not repeat what the log puts before or
// after it.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

// Each case starts from the default settings (the store lives as long as the process).
class AppNetSupport : public ::testing::Test {
protected:
    void SetUp() override { SettingTestReset(); }
};

// Asking consumes the recorded driver calls, so the answer covers only the time since the calls
// were last taken. Two questions in a row about the same step would disagree.
bool ClockSet(bbtest::AppScenario& s) {
    bool set = false;
    for (const std::string& c : s.TakeDriverCalls()) set = set || c.find("SetSystemRtcTime(1)") != std::string::npos;
    return set;
}

// Stores a value for each field through the settings' own setters and reads them back in one
// record. Settings 133 and 22 are stored by number and come back as alertevent and nightvision.
TEST_F(AppNetSupport, TheConfigurationReadCarriesEverySetting) {
    bbtest::AppScenario s;
    SetNetRecordVideoBitrateSettingValue(2);
    SetVoiceRecordValue(0);
    SetNetMemorySpaceAssignRatioSettingValue(3);
    SetSpeakerVolumeSettingValue(0);
    SaveSettingValue(133, 0);
    SetNetGSesorSensitivitySettingValue(1, 3);
    SetNetTimeZoneSettingValue(29);
    SetFrontWDRValue(0);
    SaveSettingValue(22, 1);
    SetParkRecordValue(4);
    SetSunsetTIme(19);
    NetDevice d{};
    EXPECT_EQ(AppGetNetDeviceConfig(&d), 1);
    EXPECT_EQ(d.videoBitrate, 2);
    EXPECT_EQ(d.audiorec, 0);
    EXPECT_EQ(d.memoryAssign, 3);
    EXPECT_EQ(d.speakerVolume, 0);
    EXPECT_EQ(d.alertevent, 0);
    EXPECT_EQ(d.parksensorsen, 3);
    EXPECT_EQ(d.timeregion, 29);
    EXPECT_EQ(d.hdr, 0);
    EXPECT_EQ(d.nightvision, 1);
    EXPECT_EQ(d.park_delay, 4);
    EXPECT_EQ(d.hdrSunSetTime, 19);
    // The record starts zeroed, so the -1 words must have been written by the read itself.
    for (int32_t w : d.reserved148) EXPECT_EQ(w, -1);
    int y = 0, mo = 0, da = 0, h = 0, mi = 0, se = 0;
    char end = 0;
    // The closing %c must find nothing: a result of 7 would mean text after the seconds. The
    // widths in the format also accept shorter numbers such as "3" for a month, so the length of
    // 19 is what proves the zero padding.
    EXPECT_EQ(sscanf(d.time, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &da, &h, &mi, &se, &end), 6) << d.time;
    EXPECT_EQ(strlen(d.time), 19u) << d.time;
    EXPECT_TRUE(Has(s.TakeLog(), "Get park start delay time value :4"));

    // The sleep setting as the phone sees it: off, a time choice, or 1.
    struct Sleep {
        int on, time, view;
    };
    // The view joins two settings. Switched off with time 3 reads as 0, switched on with time 3
    // reads as 3, so the stored time is hidden while sleep is off.
    for (const Sleep& c : {Sleep{0, 3, 0}, Sleep{1, 3, 3}, Sleep{1, 5, 5}, Sleep{1, 1, 1}}) {
        SetSleepMode(c.on);
        SetSleepModeTime(c.time);
        AppGetNetDeviceConfig(&d);
        EXPECT_EQ(d.sleepmode, c.view) << c.on << "," << c.time;
    }
}

// The result names one class even when several fields differ: 0 no change, 1 an ordinary one, 2
// HDR, 3 the bit rate, 4 the memory split. The event loop chooses between applying, formatting and
// resetting by this number, so a changed class changes what the unit does.
TEST_F(AppNetSupport, TheFirstDifferenceDecidesTheClass) {
    bbtest::AppScenario s;
    NetDevice now{};
    AppGetNetDeviceConfig(&now);
    struct Case {
        const char* what;
        // The second argument is the configuration in force, from which a case picks a value that
        // surely differs whatever the defaults are. The lambdas capture nothing and so convert to
        // this plain function pointer.
        void (*change)(NetDevice&, const NetDevice&);
        int cls;
    };
    const Case cases[] = {
        {"nothing given", [](NetDevice&, const NetDevice&) {}, 0},
        {"the same values", [](NetDevice& d, const NetDevice& n) {
             // These fields are given, not -1, yet equal to what is stored, so they count as no
             // change.
             d.videoBitrate = n.videoBitrate;
             d.speakerVolume = n.speakerVolume;
             d.hdr = n.hdr;
         }, 0},
        {"bit rate", [](NetDevice& d, const NetDevice& n) { d.videoBitrate = n.videoBitrate == 2 ? 1 : 2; }, 3},
        {"memory", [](NetDevice& d, const NetDevice& n) { d.memoryAssign = n.memoryAssign == 1 ? 2 : 1; }, 4},
        {"bit rate before memory", [](NetDevice& d, const NetDevice& n) {
             // Memory alone would give 4. With both changed the bit rate decides, and the answer
             // is 3.
             d.memoryAssign = n.memoryAssign == 1 ? 2 : 1;
             d.videoBitrate = n.videoBitrate == 2 ? 1 : 2;
         }, 3},
        {"hdr", [](NetDevice& d, const NetDevice& n) { d.hdr = 1 - n.hdr; }, 2},
        {"drive time-lapse before hdr", [](NetDevice& d, const NetDevice& n) {
             // HDR alone would give 2, but the time-lapse field decides here and gives 1.
             d.hdr = 1 - n.hdr;
             d.drvtimelapse = 1 - n.drvtimelapse;
         }, 1},
        {"volume", [](NetDevice& d, const NetDevice& n) { d.speakerVolume = n.speakerVolume == 0 ? 1 : 0; }, 1},
        {"a time", [](NetDevice& d, const NetDevice&) { strcpy(d.time, "2026-01-01 00:00:00"); }, 1},
        {"a time slot of 0xFF", [](NetDevice& d, const NetDevice&) { d.time[0] = static_cast<char>(0xff); }, 0},
    };
    // The configuration in now is read once and stays valid for all cases, because they only
    // verify and never apply.
    for (const Case& c : cases) {
        NetDevice d = Unset();
        c.change(d, now);
        EXPECT_EQ(AppVerifyNetDeviceConfig(&d), c.cls) << c.what;
    }
    // A changed time zone restarts the GPS time sync.
    AppSetGpsTimeSynced(1);
    // Verifying has a side effect: it clears the synced flag by itself, before anything is
    // applied. The flag is set to 1 first, since otherwise the 0 expected below would prove
    // nothing.
    NetDevice d = Unset();
    d.timeregion = now.timeregion == 29 ? 28 : 29;
    EXPECT_EQ(AppVerifyNetDeviceConfig(&d), 1);
    EXPECT_EQ(AppGetGpsTimeSynced(), 0);
    EXPECT_TRUE(Has(s.TakeLog(), "GMT Time Zone is changed"));
}

// The phone's view of the settings, without the clock's time.
NetDevice Stored() {
    NetDevice d{};
    AppGetNetDeviceConfig(&d);
    // The clock runs on between two reads. Left in place, the time could make two equal
    // configurations differ in the memcmp of the test below.
    memset(d.time, 0, sizeof d.time);
    return d;
}

// A value is a change exactly when applying it changes what the phone reads
// back: values the settings refuse (out of range, or a field the phone
// cannot set) are no change, whatever their class.
TEST_F(AppNetSupport, OnlyAValueTheSettingsTakeIsAChange) {
    bbtest::AppScenario s;
    // Pairs a name for the failure message with a pointer to the member, so one loop can drive
    // each field. The time is text and has its own rows further down. A new integer field in
    // NetDevice is covered only once it is added here.
    static const std::pair<const char*, int32_t NetDevice::*> kFields[] = {
        {"videoBitrate", &NetDevice::videoBitrate}, {"audiorec", &NetDevice::audiorec},
        {"audioguide", &NetDevice::audioguide}, {"memoryAssign", &NetDevice::memoryAssign},
        {"speakerVolume", &NetDevice::speakerVolume}, {"alertevent", &NetDevice::alertevent},
        {"voltagelimit", &NetDevice::voltagelimit}, {"infsensorsen", &NetDevice::infsensorsen},
        {"parksensorsen", &NetDevice::parksensorsen}, {"language", &NetDevice::language},
        {"parkrectime", &NetDevice::parkrectime}, {"parkeventnoti", &NetDevice::parkeventnoti},
        {"parkmode", &NetDevice::parkmode}, {"frontmotionsensoren", &NetDevice::frontmotionsensoren},
        {"rearmotionsensoren", &NetDevice::rearmotionsensoren}, {"timelapse", &NetDevice::timelapse},
        {"drvtimelapse", &NetDevice::drvtimelapse}, {"ldws", &NetDevice::ldws}, {"stopngo", &NetDevice::stopngo},
        {"secureled", &NetDevice::secureled}, {"speedunit", &NetDevice::speedunit},
        {"timeregion", &NetDevice::timeregion}, {"wifionauto", &NetDevice::wifionauto},
        {"summertime", &NetDevice::summertime}, {"hdr", &NetDevice::hdr}, {"nightvision", &NetDevice::nightvision},
        {"speedcam", &NetDevice::speedcam}, {"sleepmode", &NetDevice::sleepmode}, {"rearuse", &NetDevice::rearuse},
        {"park_delay", &NetDevice::park_delay}, {"hdrAlwaysTime", &NetDevice::hdrAlwaysTime},
        {"hdrSunriseTime", &NetDevice::hdrSunriseTime}, {"hdrSunSetTime", &NetDevice::hdrSunSetTime},
    };
    // The list leaves out -1 because that value means "not given" and would test nothing.
    const int32_t values[] = {0, 1, 2, 3, 4, 5, 6, 15, 16, 23, 24, 38, 39, 320, 999, 0x7fffffff};
    // Sleep needs both starting states, as the stored time of 3 shows only while it is on. Giving
    // sleepmode 3 with sleep off moves the view from 0 to 3, a change; with sleep on the view is 3
    // already, so the same value is none.
    for (bool sleepOn : {false, true}) {
        for (const auto& f : kFields) {
            for (int32_t v : values) {
                // Resetting for each value keeps an applied setting from leaking into the next
                // round, where it would turn a change into an equal value.
                SettingTestReset();
                SetSleepMode(sleepOn ? 1 : 0);
                SetSleepModeTime(3);
                const NetDevice before = Stored();
                NetDevice d = Unset();
                d.*f.second = v;
                // Verify has to run before the apply. Afterwards the given value would equal the
                // stored one and the class would be 0 for a value that was taken.
                const int cls = AppVerifyNetDeviceConfig(&d);
                AppSetNetDeviceConfig(&d);
                const NetDevice after = Stored();
                const bool changed = memcmp(&before, &after, sizeof before) != 0;
                EXPECT_EQ(cls != 0, changed) << f.first << "=" << v << (sleepOn ? " (sleep on)" : "");
            }
        }
    }
    // The clock takes a time of 2025 to 2037 that it can read.
    struct Time {
        const char* text;
        int cls;
    };
    // The second row is the last second before the accepted years and the third the first second
    // after them. The fourth cannot be read at all, and the fifth has the right shape but a month,
    // day and hour that do not exist.
    for (const Time& t : {Time{"2026-03-01 10:00:00", 1}, Time{"2024-12-31 23:59:59", 0}, Time{"2038-01-01 00:00:00", 0},
                          Time{"yesterday", 0}, Time{"2026-13-45 99:99:99", 0}}) {
        NetDevice d = Unset();
        strcpy(d.time, t.text);
        EXPECT_EQ(AppVerifyNetDeviceConfig(&d), t.cls) << t.text;
    }
    // Every field refused at once, and a refused format beside a real change.
    SettingTestReset();
    NetDevice all = Unset();
    for (const auto& f : kFields) {
        // Sleepmode stays out because a value outside its choices is not simply refused: as the
        // test of applying shows, 7 switches sleep off, which can be a real change.
        if (strcmp(f.first, "sleepmode") != 0) all.*f.second = 999;
    }
    strcpy(all.time, "2024-01-01 00:00:00");
    EXPECT_EQ(AppVerifyNetDeviceConfig(&all), 0);
    NetDevice some = Unset();
    // If either were taken, the memory split or the bit rate would be the class, 4 or 3. Both are
    // refused, so the volume below decides and the answer is 1.
    some.memoryAssign = 999;
    some.videoBitrate = 7;
    some.speakerVolume = GetSpeakerVolumeSettingValue() == 0 ? 2 : 0;
    EXPECT_EQ(AppVerifyNetDeviceConfig(&some), 1);
    EXPECT_TRUE(Has(s.TakeLog(), "Verify NetDevice memoryAssign :999 is refused by the settings. no change"));
}

TEST_F(AppNetSupport, ApplyingTakesGivenFieldsAndSavesTheCard) {
    bbtest::AppScenario s;
    SetSleepMode(1);
    SetSleepModeTime(2);
    const int volume = GetSpeakerVolumeSettingValue();
    struct Sleep {
        int given, on, time;
    };
    // The rows build on each other, so their order matters. -1 leaves both settings alone, 3
    // switches on with time 3, and 0 switches off but keeps that 3. After 5 has set time 5, the
    // unknown 7 switches off and again keeps the time.
    for (const Sleep& c : {Sleep{-1, 1, 2}, Sleep{3, 1, 3}, Sleep{0, 0, 3}, Sleep{5, 1, 5}, Sleep{7, 0, 5}}) {
        NetDevice d = Unset();
        d.sleepmode = c.given;
        AppSetNetDeviceConfig(&d);
        EXPECT_EQ(GetSleepMode(), c.on) << c.given;
        EXPECT_EQ(GetSleepModeTime(), c.time) << c.given;
    }
    // The volume was never given in the rows above, so it must still be what it was at the start.
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), volume);

    struct Hdr {
        int hdr, always, timer;
    };
    // The timer is on only when HDR is on and the always time is 0; an always time of 5 turns it
    // off.
    for (const Hdr& c : {Hdr{1, 0, 1}, Hdr{1, 5, 0}, Hdr{0, 0, 0}}) {
        NetDevice d = Unset();
        d.hdr = c.hdr;
        d.hdrAlwaysTime = c.always;
        AppSetNetDeviceConfig(&d);
        EXPECT_EQ(GetHdrTimer(), c.timer) << c.hdr << "," << c.always;
    }

    // A value out of the setting's range keeps the old one; the rest is applied.
    const std::string card = s.Board().Path("/mnt/mmc/CONFIG/setting.cfg");
    // The applies above may already have written this file. Removing it makes the stat below prove
    // that this very apply saved to the card.
    unlink(card.c_str());
    NetDevice d = Unset();
    d.speakerVolume = 99;
    d.parkeventnoti = 1;
    AppSetNetDeviceConfig(&d);
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), volume);
    EXPECT_EQ(GetParkEventNotiTypeValue(), 1);
    // With the card ready the settings reach the card's copy.
    struct stat st {};
    EXPECT_EQ(stat(card.c_str(), &st), 0);

    s.TakeDriverCalls();
    // A period of 0 leaves the timer unarmed, so an entry found later must come from applying a
    // time.
    StartTimer(APP_TIMER_ID_TIME_ADJUST, 0);
    d = Unset();
    strcpy(d.time, "2024-06-01 12:00:00");
    AppSetNetDeviceConfig(&d);
    EXPECT_FALSE(ClockSet(s));
    EXPECT_TRUE(Has(s.TakeLog(), "Timeset invalid time. 2024/06/01-12:00:00"));
    strcpy(d.time, "not a time");
    AppSetNetDeviceConfig(&d);
    EXPECT_FALSE(ClockSet(s));
    EXPECT_TRUE(Has(s.TakeLog(), "Timeset parsing error. time:not a time"));
    AppSetGpsTimeSynced(1);
    // All 32 bytes are used and no terminator follows, so the reader must stop at the field's end.
    // The first 19 characters are a good time and the rest must not spoil it.
    memcpy(d.time, "2026-03-01 10:00:00_and_no_end__", 32);  // fills the field
    AppSetNetDeviceConfig(&d);
    EXPECT_TRUE(ClockSet(s));
    // 14400000 ms is 4 h. Only an accepted time gets here; it also clears the GPS synced flag set
    // above.
    EXPECT_EQ(s.ArmedTimers().at(APP_TIMER_ID_TIME_ADJUST), 14400000);
    EXPECT_EQ(AppGetGpsTimeSynced(), 0);
}

// The result tells the caller whether the card's layout changes: 0 when the bit rate was already
// the default, 1 when the reset had to change it.
TEST_F(AppNetSupport, FactoryResetKeepsZoneAndLanguageAndTellsWhetherTheCardChanges) {
    bbtest::AppScenario s;
    s.Board().Write("/mnt/userdata/network_ap.cfg", "ssid=x\n");
    SetNetTimeZoneSettingValue(29);
    SetLanguageTypeValue(3);
    SetSpeakerVolumeSettingValue(0);
    const int bitrate = GetSettingDefaultValue(SETTING_ID_VIDEO_BITRATE);
    // The bit rate is put at its default explicitly, so the changed volume, zone and language are
    // the only differences and the first reset must return 0.
    SaveSettingValue(SETTING_ID_VIDEO_BITRATE, bitrate);
    EXPECT_EQ(AppFactoryReset(), 0);
    EXPECT_EQ(GetNetTimeZoneSettingValue(), 29);
    EXPECT_EQ(GetLanguageTypeValue(), 3);
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), GetSettingDefaultValue(SETTING_ID_SPEAKER_VOLUME));
    struct stat st {};
    EXPECT_NE(stat(s.Board().Path("/mnt/userdata/network_ap.cfg").c_str(), &st), 0);
    // The reset has already removed the file, so this shows that deleting a missing one still
    // returns 0.
    EXPECT_EQ(AppNetConfigDelete(), 0);
    SaveSettingValue(SETTING_ID_VIDEO_BITRATE, bitrate == 2 ? 1 : 2);
    EXPECT_EQ(AppFactoryReset(), 1);
}

TEST_F(AppNetSupport, WifiSwitchesOnceEachWayAndOffEndsThePhonesSession) {
    bbtest::AppScenario s;
    // The driver's flag decides whether a switch is needed. Starting from 0 makes the first call a
    // real switch and the second one, which returns 0, a repeat.
    wifiDrv->SetPowerFlag(0);
    s.TakeIpc();
    EXPECT_EQ(AppWifiOnOff(1, 1, 0), 1);
    EXPECT_EQ(AppWifiOnOff(1, 1, 0), 0);
    std::vector<int> ids;
    for (const IPCMessage& m : s.TakeIpc()) ids.push_back(m.id);
    // Two calls, but a single message: the repeat must not start the link again.
    EXPECT_EQ(ids, std::vector<int>{IPC_MSG_ID_WLANLINK_CONNECT_START});
    EXPECT_EQ(s.Info().wifiPowerFlag, 1);
    std::vector<std::string> prompts = s.TakePrompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("Play(41", 0), 0u) << prompts[0];

    // Armed here so that its absence after switching off shows that the session was ended.
    StartTimer(APP_TIMER_ID_SESSION_KEEP_ALIVE, 41000);
    EXPECT_EQ(AppWifiOnOff(0, 0, 1), 1);
    EXPECT_EQ(AppWifiOnOff(0, 0, 1), 0);
    ids.clear();
    for (const IPCMessage& m : s.TakeIpc()) ids.push_back(m.id);
    // The order in which the two messages are sent is not part of the check. Sorting needs the
    // expected list below to be in rising order of the ids as well.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{IPC_MSG_ID_HTTPD_SESSION_FINISH, IPC_MSG_ID_WLANLINK_CONNECT_STOP}));
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_SESSION_KEEP_ALIVE), 0u);
    EXPECT_EQ(s.Info().wifiPowerFlag, 0);
    EXPECT_TRUE(s.TakePrompts().empty());
}

TEST_F(AppNetSupport, TheLoopAnswersTheReadAndActsOnTheWriteByItsClass) {
    bbtest::AppScenario s;
    // The start message asks for the configuration and the stop message brings a changed one back.
    // Both go through the loop, so each needs a Pump() before its effect can be seen.
    s.Post(APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_START);
    s.Pump();
    std::vector<IPCMessage> out = s.TakeIpc();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, IPC_MSG_TYPE_HTTPD);
    EXPECT_EQ(out[0].id, IPC_MSG_ID_HTTPD_GETCONFIGRESP);
    EXPECT_EQ(out[0].size, 184);
    NetDevice now{};
    memcpy(&now, out[0].data, sizeof now);
    EXPECT_EQ(now.speakerVolume, GetSpeakerVolumeSettingValue());

    // An ordinary change is applied and the settings loaded again.
    NetDevice d = Unset();
    d.speakerVolume = now.speakerVolume == 0 ? 2 : 0;
    s.PostData(APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP, &d, sizeof d);
    // False means that the loop goes on. A change of class 1 needs neither a format nor a reset.
    EXPECT_FALSE(s.Pump());
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), d.speakerVolume);
    EXPECT_TRUE(Has(s.TakeLog(), "APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP(1)"));

    // A new bit rate changes the card's layout: the card is formatted.
    d = Unset();
    // Picks 1 or 2, whichever is not in force, so that the record verifies as class 3.
    d.videoBitrate = now.videoBitrate == 2 ? 1 : 2;
    s.PostData(APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP, &d, sizeof d);
    s.Pump();
    EXPECT_EQ(GetNetRecordVideoBitrateSettingValue(), d.videoBitrate);
    EXPECT_TRUE(Has(s.TakeLog(), "APP_MSG_ID_UI_SD_FORMAT_BY_GUI"));

    // HDR resets the unit.
    d = Unset();
    d.hdr = 1 - GetFrontWDRValue();
    s.PostData(APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP, &d, sizeof d);
    // True means that the loop ended. The exit values 7 and 12 are the same as those after the
    // factory reset in the last test.
    EXPECT_TRUE(s.Pump());
    EXPECT_EQ(s.Exit().command, 7);
    EXPECT_EQ(s.Exit().subtype, 12);
    EXPECT_EQ(GetFrontWDRValue(), d.hdr);
}

}  // namespace

namespace {

TEST_F(AppNetSupport, ThePhonesFactoryResetFormatsForANewLayoutElseResets) {
    bbtest::AppScenario s;
    // Moves the bit rate off its default, so that the factory reset changes the layout and returns
    // 1, which leads to the format.
    SaveSettingValue(SETTING_ID_VIDEO_BITRATE, GetSettingDefaultValue(SETTING_ID_VIDEO_BITRATE) == 2 ? 1 : 2);
    s.Post(APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_INNITIALIZATION);
    s.Pump();  // the format that follows ends the loop itself
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(Has(log, "FACTORY RESET("));
    EXPECT_TRUE(Has(log, "APP_MSG_ID_UI_SD_FORMAT_BY_GUI"));
    // The comma after 3 keeps prompts such as 30 from matching.
    EXPECT_EQ(s.TakePrompts().at(0).rfind("Play(3,", 0), 0u);
    // Settings already at their defaults: the unit resets.
    s.Post(APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_INNITIALIZATION);
    // The first reset put the bit rate back to its default, so this one finds no new layout and
    // takes the other branch. The two halves therefore depend on their order.
    EXPECT_TRUE(s.Pump());
    EXPECT_EQ(s.Exit().command, 7);
    EXPECT_EQ(s.Exit().subtype, 12);
}

}  // namespace
