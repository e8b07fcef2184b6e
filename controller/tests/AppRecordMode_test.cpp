// The drive and parking state machine through the event loop, with a peer
// that plays the recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "AppUiThread.h"
#include "RecorderPeer.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

using Ids = std::vector<int>;

// A prompt at the speaker's volume of the default settings.
std::string Prompt(int id) { return "Play(" + std::to_string(id) + ",-1,-1,60)"; }

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class RecordMode : public ::testing::Test {
protected:
    void SetUp() override {
        // A supply that holds the board up: a power-off returns to the test.
        s_.Board().Write("/run/dc_in", "1");
        AppRecordSettingLoad(1);
        s_.TakeDriverCalls();
        s_.TakeLog();
    }
    // Drive recording, started and confirmed.
    void Drive() {
        s_.Post(APP_MSG_ID_UI_DRIVE_START, 0);
        ASSERT_FALSE(peer_.Run());
        ASSERT_EQ(peer_.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_START});
        s_.TakePrompts();
        s_.TakeLog();
    }
    int Armed(int id) const {
        const std::map<int, int> t = s_.ArmedTimers();
        return t.count(id) != 0 ? t.at(id) : 0;
    }

    bbtest::AppScenario s_;
    bbtest::RecorderPeer peer_{s_};
};

TEST_F(RecordMode, IgnitionOffStopsDriveAndTheStopReportStartsParkingThenIgnitionOnDrivesAgain) {
    Drive();
    MAINCTL_INFO info = s_.Info();
    EXPECT_EQ(info.recordMode, 0);
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(Armed(16), 0);  // confirmed
    EXPECT_EQ(Armed(17), 70000);

    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY);  // no park delay
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START}));
    info = s_.Info();
    EXPECT_EQ(info.recordMode, 1);
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(info.realParkMode, 1);
    EXPECT_EQ(AppState().pendingStopType, -1);
    EXPECT_EQ(AppState().parkStartDelay, 1);
    EXPECT_EQ(Armed(46), 90000);
    EXPECT_EQ(Armed(19), 12 * 3600000);
    EXPECT_EQ(s_.RecordInfo().recordMode, 1);
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(5)});
    const std::vector<std::string> calls = s_.TakeDriverCalls();
    EXPECT_TRUE(Has(calls, "Log Driver.BootLogPush(0,3,0)"));
    EXPECT_TRUE(Has(calls, "Battery Driver.SetLowVoltageEvent(1)"));
    EXPECT_TRUE(Has(calls, "Led Driver.SetStatusMode(6)"));
    EXPECT_TRUE(Has(s_.TakeLog(), "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(7)\n"));

    ASSERT_FALSE(peer_.Advance(90000));  // the parking events count from now on
    EXPECT_EQ(AppState().parkStartDelay, 0);

    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_IN);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START}));
    info = s_.Info();
    EXPECT_EQ(info.recordMode, 0);
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(info.realParkMode, 0);
    EXPECT_EQ(Armed(19), 0);
    // Wi-Fi went off with parking and comes back on with driving.
    EXPECT_EQ(s_.TakePrompts(), (std::vector<std::string>{Prompt(4), Prompt(41)}));
}

TEST_F(RecordMode, IgnitionOnWithinTheParkDelayKeepsDriving) {
    SaveSettingValue(SETTING_ID_PARK_DELAY, 1);  // 30 s
    Drive();
    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(Armed(45), 30000);
    s_.Advance(10000);
    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_IN);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(Armed(45), 0);
    s_.Advance(30000);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(peer_.TakeCommands().empty());
    const MAINCTL_INFO info = s_.Info();
    EXPECT_EQ(info.recordMode, 0);
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(info.realParkMode, 0);
    // A cancel that comes after the delay ended does not send the car into parking.
    s_.Post(APP_MSG_ID_UI_PARK_DELAY_CANCEL);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(peer_.TakeCommands().empty());
    EXPECT_EQ(s_.Info().recordMode, 0);
}

TEST_F(RecordMode, ParkDelayEndsWithItsTimerOrItsCancel) {
    SaveSettingValue(SETTING_ID_PARK_DELAY, 1);
    for (bool cancel : {false, true}) {
        Drive();
        s_.Post(APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY);
        ASSERT_FALSE(peer_.Run());
        EXPECT_TRUE(peer_.TakeCommands().empty());
        if (cancel) {
            s_.Post(APP_MSG_ID_UI_PARK_DELAY_CANCEL);
        } else {
            s_.Advance(30000);
        }
        ASSERT_FALSE(peer_.Run());
        EXPECT_EQ(peer_.TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START}))
            << cancel;
        EXPECT_EQ(Armed(45), 0);
        // With a park delay the first parking events count at once.
        EXPECT_EQ(AppState().parkStartDelay, 0);
        s_.Post(APP_MSG_ID_UI_BATTERY_ACC_IN);
        ASSERT_FALSE(peer_.Run());
        peer_.TakeCommands();
        s_.Post(APP_MSG_ID_UI_DRIVE_STOP);
        ASSERT_FALSE(peer_.Run());
        peer_.TakeCommands();
    }
}

TEST_F(RecordMode, IgnitionChangesWhileAStopIsPendingRedirectItsFollowUp) {
    Drive();
    peer_.SetSilent(true);
    s_.Post(APP_MSG_ID_UI_DRIVE_STOP_2);  // type 2, without the stop prompt
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(AppState().pendingStopType, 2);
    EXPECT_TRUE(s_.TakePrompts().empty());
    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_OUT);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(AppState().pendingStopType, 7);
    EXPECT_EQ(s_.Info().recordMode, 1);
    // The stop report now starts parking recording.
    peer_.SetSilent(false);
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START}));
    EXPECT_EQ(s_.Info().recordStatus, 1);
}

TEST_F(RecordMode, IgnitionOffWhileStoppedStartsParkingTheWayThePhoneDoes) {
    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_OUT);
    ASSERT_FALSE(s_.Pump(1));
    EXPECT_EQ(s_.Info().recordMode, 1);
    Ids posted;
    SystemMessage m{};
    while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1) posted.push_back(m.id * 10 + m.param1);
    EXPECT_EQ(posted, (Ids{APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT * 10, APP_MSG_ID_UI_NETWORK_LIVE_STOP * 10,
                           APP_MSG_ID_UI_NETWORK_VOD_STOP * 10, APP_MSG_ID_UI_NETWORK_REMOTE_REC_START * 10}));
}

TEST_F(RecordMode, IgnitionOffWithoutParkingPowersOffQuickly) {
    SaveSettingValue(SETTING_ID_AUTO_PARK, 0);  // park mode 2
    Drive();
    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_OUT);
    ASSERT_TRUE(peer_.Run());
    // A power-off stop first; its report ends the loop with the follow-up of type 19.
    EXPECT_EQ(peer_.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP});
    EXPECT_EQ(s_.Exit().command, 6);
    EXPECT_EQ(s_.Exit().subtype, 0);
    EXPECT_EQ(s_.RecordInfo().offReason, 3);
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(52)});
    const std::vector<std::string> calls = s_.TakeDriverCalls();
    EXPECT_TRUE(Has(calls, "Log Driver.BootLogPush(1,9,0)"));
    EXPECT_TRUE(Has(calls, "PowerCtrl Driver.TurnOff()"));
}

TEST_F(RecordMode, StartAndStopRequestsThatChangeNothingAreRefused) {
    s_.Post(APP_MSG_ID_UI_DRIVE_STOP);
    s_.Post(APP_MSG_ID_UI_PARK_STOP);
    ASSERT_FALSE(peer_.Run());
    Drive();
    s_.Post(APP_MSG_ID_UI_DRIVE_START);
    s_.Post(APP_MSG_ID_UI_RECORD_START_BY_GUI);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(peer_.TakeCommands().empty());
    EXPECT_EQ(s_.TakePrompts(), (std::vector<std::string>{Prompt(4), Prompt(4)}));
    const std::vector<std::string> log = s_.TakeLog();
    EXPECT_TRUE(Has(log, "[ERROR] Already drive record is started. drive record start reqeust is cancel.\n"));
    // A second stop while the first waits for its report sends nothing.
    peer_.SetSilent(true);
    s_.Post(APP_MSG_ID_UI_RECORD_STOP_BY_GUI);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP});
    EXPECT_EQ(AppRecordStop(0, 0, 0, 9), 0);
    EXPECT_EQ(AppState().pendingStopType, 2);
    EXPECT_TRUE(s_.TakeIpc().empty());
}

struct Watch {
    const char* name;
    int testMode;
    int command;  // 0: the loop goes on
    int subtype;
};

class WatchTimers : public RecordMode, public ::testing::WithParamInterface<Watch> {};

TEST_P(WatchTimers, ASilentRecorderResetsUnlessInTestMode) {
    const Watch& w = GetParam();
    AppState().encoderTestMode = w.testMode;
    const std::string name = w.name;
    if (name == "start") {
        peer_.SetSilent(true);
        s_.Post(APP_MSG_ID_UI_DRIVE_START);
        ASSERT_FALSE(peer_.Run());
        s_.Advance(59999);
        ASSERT_FALSE(peer_.Run());
        s_.Advance(1);
    } else if (name == "alive") {
        Drive();
        s_.Advance(60000);
        peer_.Alive();  // renews the watch
        ASSERT_FALSE(peer_.Run());
        s_.Advance(69999);
        ASSERT_FALSE(peer_.Run());
        s_.Advance(1);
    } else {
        Drive();
        peer_.SetSilent(true);
        s_.Post(APP_MSG_ID_UI_DRIVE_STOP);
        ASSERT_FALSE(peer_.Run());
        s_.Advance(60000);
    }
    const bool ended = peer_.Run();
    ASSERT_EQ(ended, w.command != 0);
    if (ended) {
        EXPECT_EQ(s_.Exit().command, w.command);
        EXPECT_EQ(s_.Exit().subtype, w.subtype);
    }
    if (name == "start") {
        EXPECT_EQ(AppState().startErrorCode, 0xF000);
    }
    if (name == "alive" && ended) {
        const std::vector<std::string> journal = s_.Board().Journal();
        EXPECT_TRUE(Has(journal, "sh dmesg | tail"));
    }
    EXPECT_TRUE(Has(s_.TakeLog(), w.testMode > 0 ? "Ignore encoder error." : "Encoder"));
}

INSTANTIATE_TEST_SUITE_P(Watches, WatchTimers,
                         ::testing::Values(Watch{"start", 0, 7, 5}, Watch{"alive", 0, 7, 9}, Watch{"stop", 0, 7, 6},
                                           Watch{"start", 1, 0, 0}, Watch{"alive", 1, 0, 0},
                                           Watch{"stop", 1, 0, 0}),
                         [](const ::testing::TestParamInfo<Watch>& i) {
                             return std::string(i.param.name) + (i.param.testMode > 0 ? "InTestMode" : "");
                         });

TEST_F(RecordMode, AliveWhileStoppedAndRunUpdatesKeepTheirWatches) {
    peer_.Alive();
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(Armed(17), 0);
    peer_.SetSilent(true);
    s_.Post(APP_MSG_ID_UI_DRIVE_START);
    ASSERT_FALSE(peer_.Run());
    s_.Advance(50000);
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_RUN_UPDATE);  // a slow start that is still running
    peer_.Alive();
    ASSERT_FALSE(peer_.Run());
    s_.Advance(59999);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(Armed(16), 60000);
    // A run update with no start waiting only logs.
    KillTimer(16);
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_RUN_UPDATE);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(Armed(16), 0);
    EXPECT_TRUE(Has(s_.TakeLog(), "Record start-timeout timer don't run now. What???\n"));
}

struct ErrorCase {
    int ipc;
    int code;
    bool recording;
    int testMode;
    std::vector<int> commands;
    int command;  // exit, 0 none
    int subtype;
};

class RecorderErrors : public RecordMode, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RecorderErrors, ResetOrStopFirst) {
    const ErrorCase& c = GetParam();
    AppState().encoderTestMode = c.testMode;
    if (c.recording) Drive();
    peer_.SetSilent(true);
    s_.Ipc(c.ipc, &c.code, sizeof c.code);
    const bool ended = peer_.Run();
    EXPECT_EQ(peer_.TakeCommands(), c.commands);
    ASSERT_EQ(ended, c.command != 0);
    if (ended) {
        EXPECT_EQ(s_.Exit().command, c.command);
        EXPECT_EQ(s_.Exit().subtype, c.subtype);
    }
    // Every error report ends the start and alive watches.
    EXPECT_EQ(Armed(16) + Armed(17), 0);
    const int kept = c.ipc == IPC_MSG_ID_MAINCTL_ENCODING_ERROR_REPORT ? c.code + 8192 : c.code;
    EXPECT_EQ(AppState().recorderErrorCode, kept);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, RecorderErrors,
    ::testing::Values(
        // A recorder error while recording asks for a power-off stop of type 29 first.
        ErrorCase{IPC_MSG_ID_MAINCTL_ENCODING_CALLBACK_ERROR, 5, true, 0, {IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP}, 0,
                  0},
        ErrorCase{IPC_MSG_ID_MAINCTL_ENCODING_CALLBACK_ERROR, 5, false, 0, {}, 7, 8},
        // A signal in the recorder resets at once, without a stop.
        ErrorCase{IPC_MSG_ID_MAINCTL_ENCODING_SIGNAL_ERROR, 11, true, 0, {}, 7, 7},
        ErrorCase{IPC_MSG_ID_MAINCTL_ENCODING_ERROR_REPORT, 3, true, 0, {}, 7, 8},
        ErrorCase{IPC_MSG_ID_MAINCTL_ENCODING_CALLBACK_ERROR, 5, true, 1, {}, 0, 0},
        ErrorCase{IPC_MSG_ID_MAINCTL_ENCODING_SIGNAL_ERROR, 11, true, 1, {}, 0, 0},
        ErrorCase{IPC_MSG_ID_MAINCTL_ENCODING_ERROR_REPORT, 3, true, 1, {}, 0, 0}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) {
        const char* kind = i.param.ipc == IPC_MSG_ID_MAINCTL_ENCODING_CALLBACK_ERROR ? "Error"
                           : i.param.ipc == IPC_MSG_ID_MAINCTL_ENCODING_SIGNAL_ERROR ? "Signal"
                                                                                     : "ErrorReport";
        return std::string(kind) + (i.param.recording ? "WhileRecording" : "WhileStopped") +
               (i.param.testMode > 0 ? "InTestMode" : "");
    });

TEST_F(RecordMode, TheErrorStopsReportResetsWithTheRecorderError) {
    Drive();
    const int code = 5;
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_CALLBACK_ERROR, &code, sizeof code);
    ASSERT_TRUE(peer_.Run());
    EXPECT_EQ(s_.Exit().command, 7);
    EXPECT_EQ(s_.Exit().subtype, 8);
    EXPECT_EQ(s_.RecordInfo().offReason, 11);
}

TEST_F(RecordMode, AStartedReportBeforeTheSettingsComesRoundAgain) {
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.settingLoaded = 0; });
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_STARTED);
    EXPECT_FALSE(s_.Pump(1));
    EXPECT_EQ(SystemMessageCount(), 1);
    EXPECT_TRUE(Has(s_.TakeLog(), "[Wake-up Error] Encoder inited too fast. resend it.\n"));
    // Once the settings are there and a start waits, it is taken.
    AppRecordStateEdit([](MAINCTL_INFO& i) {
        i.settingLoaded = 1;
        i.recordStatus = 1;
    });
    StartTimer(16, 60000);
    ASSERT_FALSE(s_.Pump());
    EXPECT_EQ(Armed(16), 0);
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(4)});
}

TEST_F(RecordMode, ModeChangesTheRecorderMadeItselfAreFollowed) {
    struct Row {
        int ipc;
        int mode;
        const char* led;
    };
    const Row rows[] = {
        {IPC_MSG_ID_MAINCTL_ENCODING_DRIVE_TO_PARK_DONE, 1, "Led Driver.SetStatusMode(6)"},
        {IPC_MSG_ID_MAINCTL_ENCODING_PARK_TO_DRIVE_DONE, 0, "Led Driver.SetStatusMode(5)"},
        {IPC_MSG_ID_MAINCTL_ENCODING_PARK_RESTARTED, 1, "Led Driver.SetStatusMode(6)"},
        {IPC_MSG_ID_MAINCTL_ENCODING_DRIVE_RESTARTED, 0, "Led Driver.SetStatusMode(5)"},
    };
    for (const Row& r : rows) {
        s_.Ipc(r.ipc);
        ASSERT_FALSE(peer_.Run());
        const MAINCTL_INFO info = s_.Info();
        EXPECT_EQ(info.recordMode, r.mode) << r.ipc;
        EXPECT_EQ(info.recordStatus, 1) << r.ipc;
        EXPECT_TRUE(Has(s_.TakeDriverCalls(), r.led)) << r.ipc;
    }
    EXPECT_TRUE(peer_.TakeCommands().empty());
}

TEST_F(RecordMode, FrontSensorErrorIsActedOnOnce) {
    Drive();
    s_.Post(APP_MSG_ID_UI_FRONT_SENSOR_ERROR, 1);
    s_.Post(APP_MSG_ID_UI_FRONT_SENSOR_ERROR, 1);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(35)});
    EXPECT_EQ(s_.Info().recordStatus, 0);
    EXPECT_EQ(Armed(17), 0);
    EXPECT_TRUE(Has(s_.TakeLog(), "already FRONT-SENSOR ERROR is occurred.\n"));
}

// A recorder that stops by itself (a short stopped report for no stop the
// controller asked): the controller no longer records, and starts nothing.
TEST_F(RecordMode, AStopTheRecorderMadeByItselfClearsTheRecordingStates) {
    Drive();
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_STARTED);
    s_.Post(APP_MSG_ID_UI_GSENSOR);
    ASSERT_FALSE(peer_.Run());
    ASSERT_EQ(s_.Info().eventStatus, 1);
    peer_.TakeCommands();
    s_.TakeDriverCalls();
    s_.TakeLog();
    const uint8_t four[4] = {0, 0, 0, 0};
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED, four, sizeof four);
    ASSERT_FALSE(peer_.Run());
    const MAINCTL_INFO after = s_.Info();
    EXPECT_EQ(after.recordStatus, 0);
    EXPECT_EQ(after.eventStatus, 0);
    EXPECT_EQ(after.snapshotStatus, 0);
    EXPECT_EQ(after.recordMode, 0);
    EXPECT_TRUE(Has(s_.TakeDriverCalls(), "UserData Driver.Disable()"));
    EXPECT_TRUE(peer_.TakeCommands().empty());
    EXPECT_EQ(Armed(16) + Armed(17) + Armed(15), 0);
    EXPECT_EQ(AppState().pendingStopType, -1);
    EXPECT_TRUE(Has(s_.TakeLog(), "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(-1)\n"));
    // The next start is taken as a start, not refused as running.
    s_.Post(APP_MSG_ID_UI_DRIVE_START, 0);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_START});
}

// Settings left after a change while recording: their reload clears the
// record status while the recorder still records. The start that follows
// stops the recorder and starts it again, rather than sending a second
// start that the recorder fails (and the unit resets for).
TEST_F(RecordMode, AStartWhileTheRecorderStillRecordsRestartsIt) {
    Drive();
    s_.Ipc(IPC_MSG_ID_MAINCTL_LOADSETTING);
    s_.Ipc(IPC_MSG_ID_MAINCTL_EXIT_SETTING);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START}));
    MAINCTL_INFO info = s_.Info();
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(info.recordMode, 0);
    EXPECT_EQ(AppState().pendingStopType, -1);
    EXPECT_TRUE(Has(s_.TakeLog(), "[ERROR] Record start(mode:0) while the recorder records. Stop, then start again.\n"));

    // A start of the other mode while the record status is lost the same way.
    s_.Ipc(IPC_MSG_ID_MAINCTL_LOADSETTING);
    s_.Post(APP_MSG_ID_UI_PARK_START, 0);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START}));
    info = s_.Info();
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(info.recordMode, 1);

    // While a stop is on its way the start leaves the rest to that stop.
    s_.Post(APP_MSG_ID_UI_PARK_STOP);
    s_.Ipc(IPC_MSG_ID_MAINCTL_EXIT_SETTING);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP});
    EXPECT_EQ(s_.Info().recordStatus, 0);
    EXPECT_EQ(AppState().recorderRecording, 0);
    EXPECT_TRUE(Has(s_.TakeLog(), "[ERROR] Record start(mode:1) while the recorder stops(5). The stop's follow-up decides.\n"));
    // Stopped, a start is a plain start.
    s_.Post(APP_MSG_ID_UI_DRIVE_START, 0);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_START});
}

// After a wake-up the start goes to the recorder before the loop runs: a
// started report that comes before the loop asks for that recording is
// kept for it, so the start watch ends and the unit is not reset.
TEST_F(RecordMode, AWakeUpStartAnsweredEarlyIsTakenWhenTheLoopStarts) {
    AppSetFastWakeup(1);
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_STARTED);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(Has(s_.TakeLog(), "[Wake-up Error] Encoder started before the wake-up start. keep it.\n"));
    EXPECT_EQ(s_.Info().recordStatus, 0);
    s_.Post(APP_MSG_ID_UI_DRIVE_START, 0);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(peer_.TakeCommands().empty());  // the wake-up sent it already
    EXPECT_EQ(AppGetFastWakeup(), 0);
    EXPECT_EQ(Armed(16), 0);
    EXPECT_EQ(s_.Info().recordStatus, 1);
    EXPECT_TRUE(Has(s_.TakeLog(), "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)\n"));
}

// Reports that no request of the controller explains change nothing.
TEST_F(RecordMode, UnaskedShortAndMisplacedReportsChangeNothing) {
    Drive();
    const MAINCTL_INFO before = s_.Info();
    const std::map<int, int> timers = s_.ArmedTimers();
    // Clip reports for events that do not run, one with a name cut short.
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STOPPED, "/mnt/mmc/EV", 11);
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_MOTION_STOPPED);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(peer_.TakeCommands().empty());
    const MAINCTL_INFO after = s_.Info();
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(s_.ArmedTimers(), timers);
    EXPECT_EQ(AppState().pendingStopType, -1);
    std::vector<std::string> log = s_.TakeLog();
    EXPECT_TRUE(Has(log, "app Ui msg : APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EV)\n"));
    EXPECT_TRUE(Has(log, "[ERROR] Already event record is stopped. gsensor event record stop is cancel.\n"));
    EXPECT_TRUE(Has(log, "[ERROR] Already event record is stopped. motion event record stop is cancel.\n"));

    // A started report with no start waiting (a stop was asked since).
    peer_.SetSilent(true);
    s_.Post(APP_MSG_ID_UI_DRIVE_STOP_2);
    ASSERT_FALSE(peer_.Run());
    peer_.TakeCommands();
    s_.TakeDriverCalls();
    const MAINCTL_INFO stopping = s_.Info();
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_STARTED);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(s_.TakeDriverCalls().empty());
    const MAINCTL_INFO later = s_.Info();
    EXPECT_EQ(memcmp(&stopping, &later, sizeof stopping), 0);
    EXPECT_EQ(Armed(15), 60000);
    EXPECT_TRUE(Has(s_.TakeLog(), "APP_MSG_ID_UI_ENCODING_STARTED while no start is requested. ignore it.\n"));
}

}  // namespace
