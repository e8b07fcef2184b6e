// Supply, temperature, rear-camera, GPS and clock events through the event
// loop, with a peer that plays the recorder.
#include "AppSensorEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "GpsRmcInfo.h"
#include "RecorderPeer.h"
#include "setting.h"
#include "timer.h"

namespace {

using Ids = std::vector<int>;

// The exact text TakePrompts gives for a plain Play call: Prompt(20) is "Play(20,-1,-1,60)". A
// prompt played with high priority, other arguments or another volume does not match it.
std::string Prompt(int id) { return "Play(" + std::to_string(id) + ",-1,-1,60)"; }

// Keeps the order of the ids, so comparing with TakePrompts checks which prompts played, how often
// and in what order. An empty list gives an empty vector, which means no prompt at all.
std::vector<std::string> Prompts(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(Prompt(id));
    return out;
}

// Counts the lines that hold text, not its occurrences within a line. The match is a substring, so
// a prefix such as "Lcd Driver." counts the calls of that driver whatever the operation.
int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// One scenario with its recorder peer; a fresh one is a unit just started.
struct World {
    World() {
        // A supply that holds the board up: a power-off returns to the test.
        s.Board().Write("/run/dc_in", "1");
        // The sleep state outlives a scenario, so it is cleared here; otherwise a row run in the
        // sleep cycle would change how the next one behaves.
        AppSetSleepState(0, 0);
        AppRecordSettingLoad(1);
    }
    // Must be declared before peer: members are built in this order and destroyed in reverse, so
    // the scenario that peer is built on exists for the peer's whole life.
    bbtest::AppScenario s;
    bbtest::RecorderPeer peer{s};
};

// Gives each test a started unit with emptied records. Fresh starts another one within the same
// test, which a table row or a second half needs once the loop has ended.
class SensorEvent : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // The world goes first, so its loop run is over before the shared sleep state is cleared and
    // the settings that tests saved go back to their defaults.
    void TearDown() override {
        w_.reset();
        AppSetSleepState(0, 0);
        MakeDefaultSetting();
    }
    // The old world is destroyed in a statement of its own. With the assignment alone, the new
    // scenario would be built while the old one still lived, and both would work on the same
    // global state.
    void Fresh() {
        w_.reset();
        w_ = std::make_unique<World>();
        Take();
    }
    // Throws away what has been collected so far, so that the expectations after it see only the
    // results of the next event.
    void Take() {
        peer_().TakeCommands();
        s_().TakePrompts();
        s_().TakeDriverCalls();
        s_().TakeLog();
    }
    // Brings the unit to driving recording and requires exactly one start command on the way. An
    // ASSERT that fails here leaves only this helper, not the calling test, so later failures in
    // the test may just follow from this one.
    void Drive() {
        s_().Post(APP_MSG_ID_UI_DRIVE_START, 0);
        ASSERT_FALSE(peer_().Run());
        ASSERT_EQ(peer_().TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_START});
        Take();
    }
    // Parking is reached through driving, as on the road: the delayed ignition-off event makes the
    // loop change the recording to mode 1. The peer has to run here too, because the change needs
    // the recorder's answers.
    void Park() {
        Drive();
        s_().Post(APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY);
        ASSERT_FALSE(peer_().Run());
        ASSERT_EQ(s_().Info().recordMode, 1);
        Take();
    }
    // Both accessors dereference w_, so they may be used only between Fresh and TearDown.
    bbtest::AppScenario& s_() { return w_->s; }
    bbtest::RecorderPeer& peer_() { return w_->peer; }

    std::unique_ptr<World> w_;
};

// Each row posts one protection event to a new unit. The exit command follows the event: 230 gives
// 10, 234 gives 8 and 235 gives 9. While recording outside the sleep cycle, 4030 goes out ahead of
// the stop command; in the cycle the stop goes out alone. A stopped unit sends the recorder
// nothing and ends at once, unless a power-off is already pending.
TEST_F(SensorEvent, ProtectionsStopRecordingThenEndTheLoopWithTheirCommand) {
    enum State { kDrive, kPark, kStopped, kStoppedPowerOffPending };
    struct Row {
        const char* what;
        int event;
        State state;
        int sleepCycle;    // the unit is in the parking sleep cycle
        int sleepSetting;  // sleep instead of power off
        Ids commands;
        std::vector<std::string> prompts;
        int exitCommand;  // -1: the loop goes on
    } rows[] = {
        {"hot while driving", 230, kDrive, 0, 0, {4030, 4003}, Prompts({20}), 10},
        {"hot while parked in the sleep cycle", 230, kPark, 1, 0, {4003}, Prompts({20}), 10},
        {"low voltage while parked", 234, kPark, 0, 0, {4030, 4002}, Prompts({21}), 8},
        {"low voltage in the sleep cycle", 234, kPark, 1, 0, {4002}, Prompts({21}), 8},
        {"parking time-out", 235, kPark, 0, 0, {4030, 4002}, Prompts({21}), 9},
        {"parking time-out, sleep on", 235, kPark, 0, 1, {4030, 4003}, Prompts({21}), 9},
        {"parking time-out back into sleep", 235, kPark, 1, 1, {4003}, {}, 9},
        {"hot while stopped", 230, kStopped, 0, 0, {}, Prompts({20}), 10},
        {"low voltage while stopped", 234, kStopped, 0, 0, {}, Prompts({21}), 8},
        {"time-out with a power-off pending", 235, kStoppedPowerOffPending, 0, 0, {}, Prompts({21}), -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A unit whose loop has ended cannot take the next row's event, so each row starts its
        // own.
        Fresh();
        // Written for each row, 0 included, so that no row depends on the value an earlier one
        // saved.
        SaveSettingValue(141, r.sleepSetting);
        if (r.state == kDrive) Drive();
        if (r.state == kPark) Park();
        // With a stop already pending the time-out still plays prompt 21, but it must not end the
        // loop; the wait line in the log is checked instead of an exit command.
        if (r.state == kStoppedPowerOffPending) AppState().pendingStopType = 8;
        // Set only after Drive or Park, so that those helpers run outside the sleep cycle and just
        // the event under test sees it.
        AppSetSleepState(r.sleepCycle, 0);
        Take();
        s_().Post(r.event);
        // The peer answers the recorder commands while the loop is pumped; true means that a
        // handler ended the loop, and only then does Exit() hold this row's command.
        const bool ended = peer_().Run();
        EXPECT_EQ(peer_().TakeCommands(), r.commands);
        EXPECT_EQ(s_().TakePrompts(), r.prompts);
        EXPECT_EQ(ended, r.exitCommand >= 0);
        if (ended) {
            EXPECT_EQ(s_().Exit().command, r.exitCommand);
            EXPECT_EQ(s_().Exit().subtype, 0);
        } else {
            EXPECT_EQ(Count(s_().TakeLog(), ">>>>> wait for stopping(APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT) <<<<<"), 1);
        }
    }
}

// With setting 141 on and no event being recorded, the same time-out in the sleep cycle ends the
// loop with command 9. An event being recorded must not be cut off, so here the time-out is
// dropped: no command goes out and the recording status stays 1.
TEST_F(SensorEvent, AParkingTimeOutDuringAnEventInTheSleepCycleIsSkipped) {
    Park();
    AppSetSleepState(1, 0);
    // Sets the event status directly in the state record, which spares the test from triggering
    // and timing a real event recording.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.eventStatus = 1; });
    s_().Post(APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT);
    EXPECT_FALSE(peer_().Run());
    EXPECT_TRUE(peer_().TakeCommands().empty());
    EXPECT_EQ(Count(s_().TakeLog(), ">>>>> skip (APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT) <<<<<"), 1);
    EXPECT_EQ(s_().Info().recordStatus, 1);
}

// While driving, the recorder first gets the power-off stop and the loop ends with command 4 only
// after its answer; the off reason 1 is left in the recorder's record. A stopped unit has nothing
// to wait for and ends without a command.
TEST_F(SensorEvent, ALostSupplyPowersOffQuicklyAfterTheRecorderStops) {
    Drive();
    s_().Post(APP_MSG_ID_UI_BATTERY_DC_OUT);
    // An ASSERT, because the exit command checked below means something only when the loop has
    // ended.
    ASSERT_TRUE(peer_().Run());
    EXPECT_EQ(peer_().TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP});
    EXPECT_EQ(s_().Exit().command, 4);
    EXPECT_EQ(s_().RecordInfo().offReason, 1);
    const std::vector<std::string> log = s_().TakeLog();
    EXPECT_EQ(Count(log, "app Ui msg : APP_MSG_ID_UI_BATTERY_DC_OUT(quick:1)"), 1);

    Fresh();
    s_().Post(APP_MSG_ID_UI_BATTERY_DC_OUT);
    ASSERT_TRUE(peer_().Run()) << "stopped: at once";
    EXPECT_TRUE(peer_().TakeCommands().empty());
    EXPECT_EQ(s_().Exit().command, 4);
}

// A change of the rear camera needs a new recording, so the recorder gets a stop and then a start
// of the same mode. Parked before the change, the unit must get the parking start and still be in
// mode 1 after it.
TEST_F(SensorEvent, ARearCameraChangeRestartsTheModeItRecords) {
    Park();
    s_().Post(APP_MSG_ID_UI_REAR_IN, 0);
    EXPECT_FALSE(peer_().Run());
    EXPECT_EQ(peer_().TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START}));
    EXPECT_EQ(s_().TakePrompts(), Prompts({24}));
    const std::vector<std::string> calls = s_().TakeDriverCalls();
    EXPECT_EQ(Count(calls, "Log Driver.BootLogPush(0,5,0)"), 1);
    EXPECT_EQ(s_().Info().recordMode, 1);
    EXPECT_EQ(AppState().wifiStartSkip, 0) << "only a change while driving skips the Wi-Fi start";

    Take();
    // The loop did not end, so the removal is tested on the same unit. It gives the same two
    // commands as the connection, but prompt 25 in place of 24.
    s_().Post(APP_MSG_ID_UI_REAR_OUT, 0);
    EXPECT_FALSE(peer_().Run());
    EXPECT_EQ(s_().TakePrompts(), Prompts({25}));
    EXPECT_EQ(peer_().TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP, IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START}));
}

// The loop ends with command 7 whether or not the unit records. The subtype tells the two cases
// apart: 4 when stopped, and 3 after a driving recording, which is stopped first.
TEST_F(SensorEvent, ARearCameraResolutionChangeResets) {
    s_().Post(APP_MSG_ID_UI_REAR_DIFFERENT);
    ASSERT_TRUE(peer_().Run());
    EXPECT_EQ(s_().Exit().command, 7);
    EXPECT_EQ(s_().Exit().subtype, 4);
    EXPECT_EQ(s_().TakePrompts(), Prompts({24}));

    Fresh();
    Drive();
    s_().Post(APP_MSG_ID_UI_REAR_DIFFERENT);
    ASSERT_TRUE(peer_().Run());
    EXPECT_EQ(peer_().TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP});
    EXPECT_EQ(s_().Exit().command, 7);
    EXPECT_EQ(s_().Exit().subtype, 3);
}

// The pair of events must switch the display off once and on once, with a single live-display stop
// for the recorder. The second half repeats the pair with the always-on flag set and expects
// neither driver calls nor commands.
TEST_F(SensorEvent, TheDisplayFollowsTheTemperatureUnlessItIsKeptOn) {
    Drive();
    s_().Post(APP_MSG_ID_UI_TEMP_LCD_OFF);
    s_().Post(APP_MSG_ID_UI_TEMP_CLEAR);
    EXPECT_FALSE(peer_().Run());
    EXPECT_EQ(peer_().TakeCommands(true), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP});
    std::vector<std::string> calls = s_().TakeDriverCalls();
    EXPECT_EQ(Count(calls, "Lcd Driver.LcdOff()"), 1);
    EXPECT_EQ(Count(calls, "Lcd Driver.LcdOn()"), 1);

    AppRecordStateEdit([](MAINCTL_INFO& i) { i.lcdAlwaysOn = 1; });
    s_().Post(APP_MSG_ID_UI_TEMP_LCD_OFF);
    s_().Post(APP_MSG_ID_UI_TEMP_CLEAR);
    EXPECT_FALSE(peer_().Run());
    EXPECT_TRUE(peer_().TakeCommands(true).empty());
    calls = s_().TakeDriverCalls();
    // The bare driver prefix catches every display call, not just LcdOn and LcdOff.
    EXPECT_EQ(Count(calls, "Lcd Driver."), 0);
}

// Builds a valid fix at the given hour, always 20 minutes and 30 seconds past. The year is kept as
// one byte counted from 2000, so 2037 becomes 37 and years before 2000 cannot be given. In the RMC
// sentence the status 'A' marks a valid fix.
GPS_RMC_INFO Rmc(int year, int month, int day, int hour = 10) {
    GPS_RMC_INFO r{};
    r.hour = static_cast<uint8_t>(hour);
    r.minute = 20;
    r.second = 30;
    r.valid = 'A';
    r.day = static_cast<uint8_t>(day);
    r.month = static_cast<uint8_t>(month);
    r.year = static_cast<uint8_t>(year - 2000);
    return r;
}

// The accepted years are 2025 to 2037, judged on local time and not on the fix. 2024-12-31
// 20:20:30 at +12:00 is 2025-01-01 08:20:30 and sets the clock; 2025-01-01 10:20:30 at -12:00 is
// 2024-12-31 22:20:30 and is skipped.
TEST_F(SensorEvent, TheGpsSetsTheClockOncePerDriveAndOnlyWithinTheYearsItTrusts) {
    struct Row {
        int year, month, day, hour;
        int zoneRow;  // of the time-zone table: 14 UTC, 34 +12:00, 0 -12:00
        bool set;
    } rows[] = {{2024, 12, 31, 10, 14, false}, {2025, 1, 1, 10, 14, true}, {2037, 12, 31, 10, 14, true},
                {2038, 1, 1, 10, 14, false},   {2024, 12, 31, 20, 34, true}, {2025, 1, 1, 10, 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.year) + " zone row " + std::to_string(r.zoneRow));
        SaveSettingValue(139, r.zoneRow);
        // A skipped fix sets this flag as well, so without the reset the next row would be turned
        // away as already synced.
        AppSetGpsTimeSynced(0);
        // Removes the timer that an accepted row armed; otherwise it would still be counted in a
        // row that must not arm it.
        KillTimer(APP_TIMER_ID_TIME_ADJUST);
        const GPS_RMC_INFO rmc = Rmc(r.year, r.month, r.day, r.hour);
        s_().PostData(APP_MSG_ID_UI_GPS_TIME_SYNC, &rmc, sizeof rmc);
        EXPECT_FALSE(s_().Pump());
        const std::vector<std::string> calls = s_().TakeDriverCalls();
        const std::vector<std::string> log = s_().TakeLog();
        EXPECT_EQ(Count(calls, "RTC Driver.SetSystemRtcTime(1)"), r.set ? 1 : 0);
        EXPECT_EQ(Count(log, "GPS Time Sync. but mainctl skip it."), r.set ? 0 : 1);
        EXPECT_EQ(s_().ArmedTimers().count(APP_TIMER_ID_TIME_ADJUST), r.set ? 1u : 0u);
        // Holds for the refused rows too: a fix outside the years also uses up the chance, until a
        // change of time clears the flag.
        EXPECT_EQ(AppGetGpsTimeSynced(), 1);
    }
    // In UTC the local time is the fix itself.
    SaveSettingValue(139, 14);
    AppSetGpsTimeSynced(0);
    const GPS_RMC_INFO rmc = Rmc(2026, 6, 15);
    s_().PostData(APP_MSG_ID_UI_GPS_TIME_SYNC, &rmc, sizeof rmc);
    // Both fixes wait in the queue together. The first sets the clock, so the second must find the
    // flag set and do no more than log it.
    s_().PostData(APP_MSG_ID_UI_GPS_TIME_SYNC, &rmc, sizeof rmc);
    EXPECT_FALSE(s_().Pump());
    std::vector<std::string> log = s_().TakeLog();
    EXPECT_EQ(Count(log, "GPS Time Update. GMT:2026/06/15-10:20:30 -> LocalTime:2026/06/15-10:20:30"), 1);
    EXPECT_EQ(Count(log, "Already GPS time is synched."), 1);

    // A change of time lets the next fix set the clock again; the option off never does.
    s_().Post(APP_MSG_ID_UI_TIME_CHANGE);
    EXPECT_FALSE(s_().Pump());
    EXPECT_EQ(AppGetGpsTimeSynced(), 0);
    EXPECT_EQ(Count(s_().TakeDriverCalls(), "GPS Driver.ClearTimeSync()"), 1);
    SaveSettingValue(138, 0);
    s_().PostData(APP_MSG_ID_UI_GPS_TIME_SYNC, &rmc, sizeof rmc);
    // Posted without a payload. The option is off here too, yet this event is logged as invalid
    // data and not as cancelled, so the data is checked before the option.
    s_().Post(APP_MSG_ID_UI_GPS_TIME_SYNC);
    EXPECT_FALSE(s_().Pump());
    log = s_().TakeLog();
    EXPECT_EQ(Count(log, "GPS Time Sync is cancel because option is disable.(0)"), 1);
    EXPECT_EQ(Count(log, "app Ui msg : APP_MSG_ID_UI_GPS_TIME_SYNC - data is invalid."), 1);
    EXPECT_EQ(Count(s_().TakeDriverCalls(), "SetSystemRtcTime"), 0);
}

// Two reception events in a row set the LED twice but play prompt 22 once. A disconnect plays 23
// and makes 22 due again, so the next reception announces itself a second time.
TEST_F(SensorEvent, GpsStatusAndItsPromptsOncePerDrive) {
    Drive();
    {
        // The recorder reports that it records.
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        // The record is shared and is written under its lock; the block releases that before the
        // loop is pumped.
        camwriterInfo.recordStatus = 1;
    }
    s_().Post(APP_MSG_ID_UI_GPS_CONNECT);
    s_().Post(APP_MSG_ID_UI_GPS_RECEIVE_OK);
    s_().Post(APP_MSG_ID_UI_GPS_RECEIVE_OK);
    EXPECT_FALSE(s_().Pump());
    EXPECT_EQ(s_().Info().gpsStatus, 2);
    EXPECT_EQ(s_().TakePrompts(), Prompts({22}));
    std::vector<std::string> calls = s_().TakeDriverCalls();
    EXPECT_EQ(Count(calls, "Led Driver.SetGpsStatus(1)"), 1);
    EXPECT_EQ(Count(calls, "Led Driver.SetGpsStatus(2)"), 2);

    s_().Post(APP_MSG_ID_UI_GPS_DISCONNECT);
    s_().Post(APP_MSG_ID_UI_GPS_RECEIVE_OK);
    s_().Post(APP_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI);
    EXPECT_FALSE(s_().Pump());
    // The order follows the three events: 23 for the disconnect, 22 for the renewed reception and
    // 19 for the voltage notice.
    EXPECT_EQ(s_().TakePrompts(), Prompts({23, 22, 19}));
    EXPECT_EQ(s_().Info().gpsStatus, 2);

    s_().Post(APP_MSG_ID_UI_REAR_GEAR_ON);
    EXPECT_FALSE(s_().Pump());
    // The picture change fails in this state; the failure is only logged and the loop goes on.
    EXPECT_EQ(Count(s_().TakeLog(), "[ERROR] Can't change front pip.(1, 0)"), 1);
}

}  // namespace
