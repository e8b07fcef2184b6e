// The card's control and trigger files, read by the card-ready start of a
// real board root: each file's effect on the controller's state, timers,
// drivers, settings and messages, and which files the check removes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "AppTimer.h"
#include "AppUiThread.h"
#include "IpcMessage.h"
#include "RecordTestList.h"
#include "setting.h"

namespace {

// Both folders end in a slash, because the file names are appended to them directly.
constexpr char kConfig[] = "/mnt/mmc/CONFIG/";
constexpr char kRoot[] = "/mnt/mmc/";

struct File {
    std::string path;  // board path
    std::string text;
};

using bbtest::AnyHas;

// a immediately followed by b somewhere in calls.
bool Pair(const std::vector<std::string>& calls, const std::string& a, const std::string& b) {
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // list.
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i] == a && calls[i + 1] == b) return true;
    }
    return false;
}

// A card file byte for byte (binary, empty, without a line end).
void WriteRaw(bbtest::TestBoard& b, const std::string& boardPath, const std::string& text) {
    std::ofstream out(b.Path(boardPath), std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << boardPath;
}

// What one card-ready start with these files did.
struct Result {
    std::map<int, int> timers;
    std::vector<std::string> log;
    std::vector<std::string> calls;
    std::vector<IPCMessage> ipc;
    MAINCTL_INFO info;
    AppLoopState state;
    std::vector<std::string> left;  // the files still on the card
};

Result Start(const std::vector<File>& files, const std::function<void(bbtest::AppScenario&)>& after = nullptr) {
    // The scenario's set-up writes the files, so they are on the card before the ready report
    // posted below makes the controller look for them.
    bbtest::AppScenario s([&](bbtest::TestBoard& b) {
        for (const File& f : files) WriteRaw(b, f.path, f.text);
    });
    s.PostData(APP_MSG_ID_UI_SD_STATUS, &s.CardReport(), sizeof(SD_STATUS_INFO));
    s.Pump();
    Result r;
    r.timers = s.ArmedTimers();
    r.log = s.TakeLog();
    r.calls = s.TakeDriverCalls();
    r.ipc = s.TakeIpc();
    r.info = s.Info();
    // A copy of the state at this moment; the next scenario works on the controller's state again.
    r.state = AppState();
    for (const File& f : files) {
        if (access(s.Board().Path(f.path).c_str(), F_OK) == 0) r.left.push_back(f.path);
    }
    // Runs while the board still exists, for checks that read its files or its journal. Log,
    // driver calls and messages have already been taken by then.
    if (after) after(s);
    return r;
}

// Returns 0 for a timer that is not armed, so expecting 0 means that it is off.
int Timer(const Result& r, int id) {
    auto it = r.timers.find(id);
    return it == r.timers.end() ? 0 : it->second;
}

struct Row {
    const char* name;
    std::vector<File> files;
    // Looks only at the effects. Whether the files are still there is checked by the test itself,
    // through removed.
    std::function<void(const Result&)> check;
    bool removed;  // the check deletes its files
};

// Builds the table anew at each call. The tests refer to a row by its position, so that position
// has to be the same from call to call.
std::vector<Row> Rows() {
    const std::string c = kConfig;
    const std::string root = kRoot;
    std::vector<Row> rows = {
        {"AutoEventDefault", {{c + "autoevent.txt", ""}},
         [](const Result& r) {
             // An empty file leaves the period at its default of 50 seconds, held by the timer in
             // milliseconds.
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_EVENT), 50000);
             EXPECT_EQ(r.state.test.autoEventKind, 0);
             EXPECT_FALSE(AnyHas(r.log, "Auto Event duration changed"));
             EXPECT_TRUE(AnyHas(r.log, "Auto Event Generate. /mnt/mmc/CONFIG/autoevent.txt, Type:0, Duration:50\n"));
         },
         false},
        {"AutoEventPeriod", {{c + "autoevent.txt", "7\n"}},
         [](const Result& r) {
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_EVENT), 7000);
             EXPECT_TRUE(AnyHas(r.log, "Auto Event duration changed:7 sec\n"));
         },
         false},
        {"AutoEventZeroLeavesTheTimerOff", {{c + "autoevent.txt", "0\n"}},
         [](const Result& r) { EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_EVENT), 0); }, false},
        {"AutoEventHugeNumberIsHeldAtTheLongestPeriod", {{c + "autoevent.txt", std::string(300, '9') + "\n"}},
         [](const Result& r) { EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_EVENT), 2147483647); }, false},
        {"AutoEventBinaryReadsAsZero", {{c + "autoevent.txt", std::string("\0\xff\x01garbage", 10)}},
         [](const Result& r) { EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_EVENT), 0); }, false},
        {"AutoGsensor", {{c + "autogsensor.txt", "12\n"}},
         [](const Result& r) {
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_EVENT), 12000);
             // autogsensor.txt uses the same timer as autoevent.txt; this value tells the two
             // apart, being 0 for the other.
             EXPECT_EQ(r.state.test.autoEventKind, 0x1000);
         },
         false},
        {"RandomEventWithinItsLimits", {{c + "randomevent.txt", "20\n30\n"}},
         [](const Result& r) {
             const int ms = Timer(r, APP_TIMER_ID_RANDOM_EVENT);
             // The lower limit can be drawn and the upper one cannot: 20 and 30 give 20000 to
             // 29000 ms, in whole seconds.
             EXPECT_GE(ms, 20000);
             EXPECT_LT(ms, 30000);
             EXPECT_EQ(ms % 1000, 0);
         },
         false},
        {"RandomEventInvertedLimitsFallBack", {{c + "randomevent.txt", "30\n20\n"}},
         [](const Result& r) {
             // With the first limit above the second, neither is used: both fall back, to 10 and
             // 50 seconds, and the timer is drawn from that range.
             const int ms = Timer(r, APP_TIMER_ID_RANDOM_EVENT);
             EXPECT_GE(ms, 10000);
             EXPECT_LT(ms, 50000);
             EXPECT_EQ(r.state.test.randomEventMinSec, 10);
             EXPECT_EQ(r.state.test.randomEventMaxSec, 50);
         },
         false},
        {"AutoTouch", {{c + "autotouch.txt", "5\n100\n200\n"}},
         [](const Result& r) {
             // The first number is the period in seconds, the other two are the position of the
             // touch.
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_TOUCH), 5000);
             EXPECT_TRUE(AnyHas(r.log, "Auto Touch Generate. /mnt/mmc/CONFIG/autotouch.txt, 100 X 200, Duration:5\n"));
         },
         false},
        {"AutoPark", {{c + "autopark.txt", ""}},
         [](const Result& r) {
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_DRIVE_PARK_CHANGE), 300000);
             EXPECT_EQ(r.state.test.autoChangeState, 0);
         },
         false},
        {"AutoStartStop", {{c + "autostartstop.txt", "10\n20\n"}},
         [](const Result& r) {
             // The timer begins with the second number, 20 seconds, while the first is kept in
             // startStopSec[0].
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_START_STOP), 20000);
             EXPECT_EQ(r.state.test.startStopSec[0], 10);
             EXPECT_EQ(r.state.encoderTestMode, 1);
         },
         false},
        {"AutoRestartChannelReset",
         {{c + "autorestart.txt", ""}, {c + "autoch.txt", "33\n"}, {c + "autoreset.txt", ""}},
         [](const Result& r) {
             // The two empty files take default periods of 90 and 120 seconds; only autoch.txt
             // gives its own, 33 seconds.
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_RESTART), 90000);
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_CHANNEL_CHANGE), 33000);
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_RESET), 120000);
             EXPECT_EQ(r.state.encoderTestMode, 1);
             // The banner of the encoder test closes the check.
             EXPECT_TRUE(AnyHas(r.log, " Encoder Test Mode(1). Ignore encoder error. \n"));
         },
         false},
        {"ParkTimeOut", {{c + "parktimeout.txt", "45\n"}},
         [](const Result& r) { EXPECT_EQ(r.state.parkTimeOutOverride, 45000); }, false},
        {"EncoderTest", {{c + "encoder_test.txt", ""}},
         [](const Result& r) { EXPECT_EQ(r.state.encoderTestMode, 1); }, false},
        {"SpeakerTest", {{c + "speaker_test.txt", ""}},
         [](const Result& r) { EXPECT_EQ(Timer(r, APP_TIMER_ID_SPEAKER_TEST), 1000); }, false},
        {"AutoAdas", {{c + "autoadas.txt", "3\n0\n"}},
         [](const Result& r) {
             // The first line sets the period of the lane warning. The 0 in the second keeps its
             // timer off, just as a 0 does in autoevent.txt.
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_LDWS), 3000);
             EXPECT_EQ(Timer(r, APP_TIMER_ID_AUTO_STOP_GO), 0);
         },
         false},
        {"AutoLcdShort", {{c + "autolcd.txt", "5\n"}}, [](const Result& r) { EXPECT_EQ(Timer(r, 43), 20000); }, false},
        {"AutoLcdLong", {{c + "autolcd.txt", "5000\n"}},
         [](const Result& r) { EXPECT_EQ(Timer(r, 43), 1000000); }, false},
        {"Park", {{c + "park.txt", ""}},
         [](const Result& r) {
             // The file's presence is enough: the recording that the ready card starts is a
             // parking one, with recordMode 1 instead of 0.
             EXPECT_EQ(r.state.forcedParkRecord, 1);
             EXPECT_EQ(r.info.recordMode, 1);
         },
         false},
        {"NightVision", {{c + "nightvision.txt", ""}},
         [](const Result& r) { EXPECT_EQ(r.state.forcedNightVision, 1); }, false},
        {"HdrAbsent", {}, [](const Result& r) { EXPECT_EQ(r.state.hdrOverride, -1); }, false},
        {"HdrOne", {{c + "hdr_on.txt", "1\n"}}, [](const Result& r) { EXPECT_EQ(r.state.hdrOverride, 1); }, false},
        {"HdrOther", {{c + "hdr_on.txt", "2\n"}}, [](const Result& r) { EXPECT_EQ(r.state.hdrOverride, 0); }, false},
        {"HdrEmptyStaysAsItWas", {{c + "hdr_on.txt", ""}},
         [](const Result& r) { EXPECT_EQ(r.state.hdrOverride, -1); }, false},
        {"Displays",
         {{c + "tempon.txt", ""}, {c + "voltageon.txt", ""}, {c + "lcdon.txt", ""}, {c + "sys_info.txt", ""}},
         [](const Result& r) {
             EXPECT_EQ(r.info.tempOn, 1);
             EXPECT_EQ(r.info.voltageOn, 1);
             EXPECT_EQ(r.info.lcdAlwaysOn, 1);
             // This switch is held twice, in the controller's record and in the loop's state, and
             // both have to be set.
             EXPECT_EQ(r.state.lcdAlwaysOn, 1);
             EXPECT_EQ(r.info.systemInfoOn, 1);
         },
         false},
        {"VolumeAboveTheTop", {{c + "volume.txt", "150\n"}},
         [](const Result& r) {
             // 150 is held at the top of the range, 100, before it reaches the driver.
             EXPECT_EQ(r.state.testVolume, 100);
             // The unmute has to come directly before the new volume; for volume 0 the next row
             // expects a mute in its place.
             EXPECT_TRUE(Pair(r.calls, "Speaker Driver.Unmute()", "Speaker Driver.SetVolume(100)"));
         },
         false},
        {"VolumeZeroMutes", {{c + "volume.txt", "0\n"}},
         [](const Result& r) {
             EXPECT_EQ(r.state.testVolume, 0);
             EXPECT_TRUE(Pair(r.calls, "Speaker Driver.Mute()", "Speaker Driver.SetVolume(0)"));
         },
         false},
        {"VolumeNegativeMutes", {{c + "volume.txt", "-40\n"}},
         [](const Result& r) {
             // -40 is raised to 0, and the number as written must not get through to the driver.
             EXPECT_EQ(r.state.testVolume, 0);
             EXPECT_FALSE(AnyHas(r.calls, "SetVolume(-40)"));
         },
         false},
        {"VolumeEmptyChangesNothing", {{c + "volume.txt", ""}},
         [](const Result& r) {
             // -1 stands for no volume given. An empty file holds no number, so the value stays
             // there and is not read as 0, which would mute the speaker.
             EXPECT_EQ(r.state.testVolume, -1);
             EXPECT_FALSE(AnyHas(r.log, "Speaker Volume Set"));
         },
         false},
        {"Brightness", {{c + "brightness.txt", "300\n"}},
         [](const Result& r) {
             EXPECT_EQ(r.state.testBrightness, 100);
             EXPECT_TRUE(AnyHas(r.calls, "Lcd Driver.SetBrightness(100)"));
         },
         false},
        {"Wifi", {{root + "wifion.txt", ""}, {root + "wifipwron.txt", ""}, {root + "open.txt", ""}},
         [](const Result& r) {
             EXPECT_EQ(r.state.wifiTimeoutDisable, 1);
             EXPECT_TRUE(AnyHas(r.log, "WIFI Power ON(1)\n"));
             EXPECT_TRUE(AnyHas(r.log, "OPEN LOG Enable(1)\n"));
         },
         false},
        {"TempSet", {{c + "tempset.txt", "50\n100\n"}},
         [](const Result& r) {
             EXPECT_TRUE(AnyHas(r.log, "Temp Set - powerOnTemp:50\n"));
             EXPECT_TRUE(AnyHas(r.log, "Temp Set - powerOffTemp:100\n"));
             // The file has only two lines, so the third limit is left as it is. The second one,
             // 100, also goes to the temperature driver.
             EXPECT_FALSE(AnyHas(r.log, "Temp Set - clockDownTemp"));
             EXPECT_TRUE(AnyHas(r.calls, "Temp Driver.SetTemperatureLimit(100)"));
         },
         false},
        {"Protections", {{c + "lowvol_disable.txt", ""}, {c + "hightemp_disable.txt", ""}, {c + "event_disable.txt", ""}},
         [](const Result& r) {
             EXPECT_EQ(r.state.lowVoltageProtected, 1);
             EXPECT_EQ(r.state.highTempProtected, 1);
             EXPECT_EQ(r.state.eventDisable, 1);
             // Besides setting the flags, the first two files switch the events off in the drivers
             // themselves.
             EXPECT_TRUE(AnyHas(r.calls, "Battery Driver.SetLowVoltageEvent(0)"));
             EXPECT_TRUE(AnyHas(r.calls, "Temp Driver.SetHighTempEvent(0)"));
         },
         false},
        {"FormatAndDeleteList", {{c + "format.txt", ""}, {root + "delete_list.txt", ""}},
         [](const Result& r) {
             EXPECT_TRUE(AnyHas(r.log, "PC Viewer delete all files.(/mnt/mmc/CONFIG/format.txt)\n"));
             EXPECT_TRUE(AnyHas(r.log, "/mnt/mmc/delete_list.txt file delete success.\n"));
         },
         true},
        {"TimesetInWindow", {{c + "timeset.txt", "2026-03-01 10:00:00\n"}},
         [](const Result& r) {
             EXPECT_TRUE(AnyHas(r.log, "Timeset Update. 2026/03/01-10:00:00\n"));
             // An accepted time is written on to the clock chip. The next two rows are refused,
             // one for its date and one for its form, yet their files are removed too, so a bad
             // time is not tried again at every start.
             EXPECT_TRUE(AnyHas(r.calls, "RTC Driver.SetSystemRtcTime(1)"));
         },
         true},
        {"TimesetOutsideTheWindow", {{c + "timeset.txt", "2024-03-01 10:00:00\n"}},
         [](const Result& r) {
             EXPECT_TRUE(AnyHas(r.log, "Timeset invalid time. 2024/03/01-10:00:00\n"));
             EXPECT_FALSE(AnyHas(r.calls, "SetSystemRtcTime"));
         },
         true},
        {"TimesetUnparsable", {{c + "timeset.txt", "yesterday\n"}},
         [](const Result& r) { EXPECT_TRUE(AnyHas(r.log, "Timeset parsing error. time:yesterday\n")); }, true},
        {"BootCount", {{c + "bootcount.txt", ""}},
         [](const Result& r) {
             EXPECT_EQ(r.info.bootCountOn, 1);
             EXPECT_EQ(r.info.firmBootCountOn, 0);
         },
         false},
        {"RecordIsOnlyLookedFor", {{c + "record.txt", "anything\n"}},
         [](const Result& r) { EXPECT_FALSE(AnyHas(r.log, "record.txt")); }, false},
        {"AutoRecordChangeOnePairSendsNothing", {{c + "autorecchange.txt", "INF\n30\n"}},
         [](const Result& r) {
             // A single pair of kind and seconds is not enough to change between, so no list goes
             // to the recorder, although the log says that the change has started.
             for (const IPCMessage& m : r.ipc) EXPECT_NE(m.id, IPC_MSG_ID_CAMWRITER_TEST_REC_CHANGE);
             EXPECT_TRUE(AnyHas(r.log, "AUTO-REC-CHANGE : Auto Record Change Started."));
         },
         false},
    };
    return rows;
}

class ControlFileTable : public ::testing::TestWithParam<size_t> {};

TEST_P(ControlFileTable, EffectAndRemoval) {
    // Must be a copy: Rows() returns a temporary vector, and a reference to one of its elements
    // would dangle after this line.
    const Row row = Rows()[GetParam()];
    SCOPED_TRACE(row.name);
    const Result r = Start(row.files);
    row.check(r);
    // A row's files either all go or all stay. The HdrAbsent row has no files, so it expects 0 in
    // any case.
    EXPECT_EQ(r.left.size(), row.removed ? 0u : row.files.size());
}

// The parameter is the row number and the test's name comes from the row. GoogleTest accepts only
// unique names of letters, digits and underscores, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Files, ControlFileTable, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(Rows()[i.param].name); });

TEST(ControlFiles, NoFileChangesNothingAndAllSwitchesStayOff) {
    const Result r = Start({});
    EXPECT_EQ(r.state.encoderTestMode, 0);
    EXPECT_EQ(r.state.forcedParkRecord, 0);
    EXPECT_EQ(r.state.factoryMode, 0);
    // Here -1 means not set, since 0 is a real volume; the switches above and the parking time-out
    // use 0 for that.
    EXPECT_EQ(r.state.testVolume, -1);
    EXPECT_EQ(r.state.parkTimeOutOverride, 0);
    for (int id : {20, 21, 22, 23, 24, 25, 30, 31, 37, 38, 43, 53}) EXPECT_EQ(Timer(r, id), 0) << id;
}

TEST(ControlFiles, AutoRecordChangeSendsAtMostTenEntries) {
    std::string text;
    // Writes twelve pairs, two more than the list takes. Pair 0 is EVT with 1 second, pair 1 is
    // LONGKINDWORD with 2, and the seconds go on up to 12, so each entry can be told by its
    // number.
    for (int i = 0; i < 12; ++i) text += std::string(i % 2 == 0 ? "EVT" : "LONGKINDWORD") + "\n" + std::to_string(i + 1) + "\n";
    const Result r = Start({{std::string(kConfig) + "autorecchange.txt", text}});
    const auto it = std::find_if(r.ipc.begin(), r.ipc.end(),
                                 [](const IPCMessage& m) { return m.id == IPC_MSG_ID_CAMWRITER_TEST_REC_CHANGE; });
    // The iterator is read in the next lines, so a missing message has to end the test here.
    ASSERT_NE(it, r.ipc.end());
    EXPECT_EQ(it->type, IPC_MSG_TYPE_CAMWRITER);
    ASSERT_EQ(it->size, 128);
    RECORD_TEST_LIST list{};
    memcpy(&list, it->data, sizeof list);
    EXPECT_EQ(list.count, 10);
    EXPECT_EQ(list.current, 0);
    for (int i = 0; i < 10; ++i) {
        // A longer word keeps 7 bytes and its terminator, inside its field.
        EXPECT_STREQ(list.step[i].name, i % 2 == 0 ? "EVT" : "LONGKIN") << i;
        EXPECT_EQ(list.step[i].seconds, i + 1) << i;
    }
    // The tenth and last entry that is kept: index 9 is odd, so it has the long word cut to 7
    // bytes, and its time is 9 + 1 seconds.
    EXPECT_TRUE(AnyHas(r.log, "AUTO-REC-CHANGE [9] LONGKIN : 10 sec\n"));
}

TEST(ControlFiles, GmtOffsetSetsTheNetworkTimeZone) {
    const Result r = Start({{std::string(kRoot) + "gmt.txt", "-03:30\n"}});
    // The minutes take the sign of the hours: 3 * 3600 + 30 * 60 = 12600, made negative.
    EXPECT_TRUE(AnyHas(r.log, "Read GMT Time:-03:30, -12600(3:30)\n"));
    // The line end is one of the skipped characters.
    EXPECT_TRUE(AnyHas(r.log, "Read GMT Time Error:\n"));
    // The setting does not hold seconds but the value that CompareTimeZoneValue finds for them, so
    // the expected offset goes through the same function.
    EXPECT_EQ(GetNetTimeZoneSettingValue(), CompareTimeZoneValue(-12600));
}

TEST(ControlFiles, LanguageIsSetFromTheCardRoot) {
    // This file is looked for in the root of the card, not in CONFIG.
    const Result r = Start({{std::string(kRoot) + "language.txt", "0\n"}});
    EXPECT_TRUE(AnyHas(r.log, "Set language - 0\n"));
    EXPECT_EQ(GetLanguageTypeValue(), 0);
}

TEST(ControlFiles, KernelDebugLevelGoesToTheBoardsPrintkFile) {
    // The checks run in the callback because they need the board, which no longer exists after
    // Start.
    Start({{std::string(kConfig) + "kernel_debug.txt", "3\n"}}, [](bbtest::AppScenario& s) {
        EXPECT_EQ(s.Board().Read("/proc/sys/kernel/printk"), "3\n");
        // The level is written by a shell command, so the journal has to show it as well as the
        // file.
        EXPECT_TRUE(AnyHas(s.Board().Journal(), " sh echo 3 > /proc/sys/kernel/printk"));
        EXPECT_EQ(access(s.Board().Path("/mnt/mmc/CONFIG/kernel_debug.txt").c_str(), F_OK), 0);
    });
}

TEST(ControlFiles, TouchDeletesItselfAndTheCalibrationFile) {
    // Set before the start, which looks up the calibration file's path here. The path is a board
    // path, so the file deleted is the one under the test's root.
    setenv("TSLIB_CALIBFILE", "/mnt/userdata/pointercal", 1);
    const Result r = Start({{std::string(kConfig) + "touch.txt", ""}, {"/mnt/userdata/pointercal", "1 2 3\n"}});
    // Cleared before the assertions, so that later tests in this process do not see the variable.
    unsetenv("TSLIB_CALIBFILE");
    // The calibration file was passed to Start along with touch.txt, so an empty list proves that
    // both are gone.
    EXPECT_TRUE(r.left.empty());
    EXPECT_TRUE(AnyHas(r.log, "/mnt/userdata/pointercal calibration file delete success.\n"));
}

}  // namespace
