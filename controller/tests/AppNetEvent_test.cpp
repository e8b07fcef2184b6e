// The Wi-Fi manager's reports and the phone's requests through the event
// loop, on the scenario board; a peer plays the recorder where a request
// starts or stops recording.
#include "AppNetEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "LoopEventTest.h"
#include "AppTimer.h"
#include "AppUiThread.h"
#include "DeviceDrv.h"
#include "IpcMessage.h"
#include "RecorderPeer.h"
#include "appprocess.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

using Ids = std::vector<int>;

// Builds the text of a played prompt as the board records it; Prompt(75) is "Play(75,-1,-1,60)".
std::string Prompt(int id) { return "Play(" + std::to_string(id) + ",-1,-1,60)"; }

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

Ids Posted() { return bbtest::PostedIds(); }

// The phone's waiting request answered with a failure (7009 with 0).
int ReadyZeros(const std::vector<IPCMessage>& sent) {
    int n = 0;
    for (const IPCMessage& m : sent) {
        // Starting at -1 keeps records with another id or size from counting, since only a payload
        // that really holds 0 may add to the sum.
        int32_t v = -1;
        if (m.id == IPC_MSG_ID_HTTPD_POSTSTATUS && m.size == 4) memcpy(&v, m.data, 4);
        n += v == 0 ? 1 : 0;
    }
    return n;
}

using NetEvents = bbtest::LoopEventTest;

struct StartCase {
    const char* name;
    bool recording, parking, realPark, player;
    // -1 means that no stop is on its way; 0 is a real stop type.
    int pendingStop;
    // Events the handler queues for the loop itself. Empty when the start is refused or has to
    // wait for a stop.
    Ids posted;
    bool refused;  // answered with a failure at once
    int pendingAfter;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Only the parameter interface is added, because the loop fixture already brings the test base
// class; TestWithParam would bring it in a second time.
class RemoteStart : public NetEvents, public ::testing::WithParamInterface<StartCase> {};

TEST_P(RemoteStart, StartsRedirectsOrRefusesAtOnce) {
    const StartCase& c = GetParam();
    State(c.recording, c.parking);
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        i.realParkMode = c.realPark ? 1 : 0;
        i.playEnter = c.player ? 1 : 0;
    });
    AppState().pendingStopType = c.pendingStop;
    // Handle returns false while the loop is to go on and true when it has to end, as the reset
    // tests below show.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_REMOTE_REC_START));
    EXPECT_EQ(Posted(), c.posted);
    // A start that was accepted or is waiting sends no failure, so the count is 0 there.
    EXPECT_EQ(ReadyZeros(s_.TakeIpc()), c.refused ? 1 : 0);
    EXPECT_EQ(AppState().pendingStopType, c.pendingAfter);
}

// With no stop pending, an accepted start posts DRIVE_START or PARK_START. With one pending
// nothing is posted; an ordinary stop's type is changed so that its follow-up records again, to 1
// in drive mode and 4 in parking mode: 2 becomes 1, 5 becomes 4, 35 becomes 1. Types 3, 7, 8, 19
// and 34 stay as they are, since their follow-up belongs to the ignition or to power-off. Of
// these, 34 and a 7 met in drive mode also give the phone a failure.
INSTANTIATE_TEST_SUITE_P(
    Phone, RemoteStart,
    ::testing::Values(StartCase{"StoppedDrive", false, false, false, false, -1, {APP_MSG_ID_UI_DRIVE_START}, false, -1},
                      StartCase{"StoppedParking", false, true, false, false, -1, {APP_MSG_ID_UI_PARK_START}, false, -1},
                      StartCase{"RecordingParking", true, true, true, false, -1, {}, true, -1},
                      StartCase{"DriveDuringIgnitionOff", false, false, true, false, -1, {}, true, -1},
                      StartCase{"AlreadyRecording", true, false, false, false, -1, {}, true, -1},
                      StartCase{"UnderThePlayer", false, false, false, true, -1, {}, true, -1},
                      StartCase{"StopPendingInDrive", false, false, false, false, 2, {}, false, 1},
                      StartCase{"StopPendingInParking", false, true, false, false, 5, {}, false, 4},
                      // A stop of type 0 is a stop: the start waits for it.
                      StartCase{"StopTypeZeroPendingInDrive", false, false, false, false, 0, {}, false, 1},
                      StartCase{"StopTypeZeroPendingInParking", false, true, false, false, 0, {}, false, 4},
                      StartCase{"PhoneStopPending", false, false, false, false, 35, {}, false, 1},
                      // The ignition's own stops keep their follow-ups.
                      StartCase{"IgnitionOnStopPending", false, true, false, false, 3, {}, false, 3},
                      StartCase{"IgnitionOffStopPendingInParking", false, true, true, false, 7, {}, false, 7},
                      StartCase{"IgnitionOffStopPendingInDrive", false, false, true, false, 7, {}, true, 7},
                      StartCase{"WriteProtectedAtIgnitionPending", false, true, false, false, 34, {}, true, 34},
                      StartCase{"IgnitionOffWithoutParkingPending", false, false, false, false, 19, {}, false, 19},
                      // A power-off stop keeps its follow-up.
                      StartCase{"PowerOffStopPending", false, false, false, false, 8, {}, false, 8}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

// A phone start while each kind of stop is on its way, through the whole
// loop: the stop, the phone's start, the recorder's stop report and what its
// follow-up starts.
struct StopThenStart {
    const char* name;
    bool parking;
    int event, param;  // what stops the recording
    // The type after the phone's start has had its chance to change it, so not always the one the
    // stop began with.
    int stopType;      // as the stop report logs it
    Ids commands;      // to the recorder from the stop on
    // 0 is driving and 1 is parking.
    int modeAfter;
    bool refused;      // the phone is told at once that nothing starts
};

void PrintTo(const StopThenStart& c, std::ostream* os) { *os << c.name; }

class PhoneStartDuringStop : public NetEvents, public ::testing::WithParamInterface<StopThenStart> {
protected:
    // Recording confirmed, then the stop's event and the phone's start both
    // queued before the recorder can answer the stop; the loop not yet run.
    void StopAndPhoneStart(bbtest::RecorderPeer& peer, bool parking, int event, int param) {
        s_.Post(parking ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START, 0);
        // Run gives false while the loop is still alive. A failed ASSERT leaves only this helper,
        // not the test that called it, and needs the helper to return void.
        ASSERT_FALSE(peer.Run());
        // The commands, other records and log lines of the first start are thrown away, so the
        // caller sees only what happens from the stop on.
        peer.TakeCommands();
        peer.TakeOther();
        s_.TakeLog();
        // The stop has to be queued first: the case under test is a start that finds a stop
        // already pending.
        s_.Post(event, param);
        s_.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_RECORD_START_REQUEST);
    }
};

TEST_P(PhoneStartDuringStop, TheStopsFollowUpStartsTheRightMode) {
    const StopThenStart& c = GetParam();
    bbtest::RecorderPeer peer(s_);
    StopAndPhoneStart(peer, c.parking, c.event, c.param);
    ASSERT_FALSE(peer.Run());
    EXPECT_EQ(peer.TakeCommands(), c.commands);
    // For the phone stop with reason 1 the pending type begins as 35, the phone's start turns it
    // into 1, and so the report must log ENCODING_STOPPED(1) before the drive start goes out.
    EXPECT_TRUE(Has(s_.TakeLog(), "APP_MSG_ID_UI_ENCODING_STOPPED(" + std::to_string(c.stopType) + ")"));
    const MAINCTL_INFO info = s_.Info();
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(info.recordMode, c.modeAfter);
    EXPECT_EQ(AppState().recorderRecording, 1) << "controller and recorder agree";
    // The follow-up has used up the pending type; a leftover would make the next start wait for a
    // stop that never comes.
    EXPECT_EQ(AppState().pendingStopType, -1);
    EXPECT_EQ(ReadyZeros(peer.TakeOther()), c.refused ? 1 : 0);
}

// The recording that follows a stop is asked for with DRIVE_START or PARK_START, whereas the tests
// further down, which start from a stopped unit, see ENCODING_START.
constexpr int kStop = IPC_MSG_ID_CAMWRITER_ENCODING_STOP;
constexpr int kDrive = IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START;
constexpr int kPark = IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START;

// Each row sends exactly one stop and one start. The ignition rows change the mode: type 3 leads
// from parking to driving, type 7 from driving to parking. In the type 7 row the phone also gets a
// failure, because its request met the ignition-off stop in drive mode, although parking recording
// does start afterwards.
INSTANTIATE_TEST_SUITE_P(
    Phone, PhoneStartDuringStop,
    ::testing::Values(
        StopThenStart{"PhoneStopWithoutReason", false, APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, 0, 1, {kStop, kDrive}, 0,
                      false},
        StopThenStart{"PhoneStopWithReason", false, APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, 1, 1, {kStop, kDrive}, 0,
                      false},
        StopThenStart{"PhoneStopWhileParking", true, APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, 0, 4, {kStop, kPark}, 1,
                      false},
        StopThenStart{"DriveStop", false, APP_MSG_ID_UI_DRIVE_STOP, 0, 1, {kStop, kDrive}, 0, false},
        StopThenStart{"ParkStop", true, APP_MSG_ID_UI_PARK_STOP, 0, 4, {kStop, kPark}, 1, false},
        StopThenStart{"IgnitionOnWhileParking", true, APP_MSG_ID_UI_BATTERY_ACC_IN, 0, 3, {kStop, kDrive}, 0, false},
        StopThenStart{"IgnitionOffWhileDriving", false, APP_MSG_ID_UI_BATTERY_ACC_OUT, 0, 7, {kStop, kPark}, 1,
                      true}),
    [](const ::testing::TestParamInfo<StopThenStart>& i) { return std::string(i.param.name); });

// The settings update stops the recording for a reset, and the phone's start must not turn that
// stop into one that records again. Run therefore returns true, the loop ends, and the recorder
// has seen the stop alone.
TEST_F(PhoneStartDuringStop, AResetStopKeepsTheReset) {
    bbtest::RecorderPeer peer(s_);
    StopAndPhoneStart(peer, false, APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE, 0);
    ASSERT_TRUE(peer.Run());
    EXPECT_EQ(peer.TakeCommands(), Ids{kStop});
    EXPECT_EQ(s_.Exit().command, 7);
    // The subtype is 0 on this way through the recorder's stop; the direct reset of a unit that
    // isn't recording, tested below, gives 12.
    EXPECT_EQ(s_.Exit().subtype, 0);
}

TEST_F(NetEvents, ARemoteStopUsesItsReasonsStopTypeAndAStoppedUnitFailsAtOnce) {
    struct Row {
        // The reason the phone sends and the stop type it becomes. A reason without a type of its
        // own, such as 9, gives type 0, and prompt 75 is played for reason 1 only.
        int reason, type;
        bool prompt;
    };
    for (const Row& r : {Row{1, 35, true}, Row{2, 36, false}, Row{3, 37, false}, Row{9, 0, false}}) {
        State(true, false);
        // Without this the second row would meet the first row's stop and be answered as failed.
        AppState().pendingStopType = -1;
        EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, r.reason));
        EXPECT_EQ(AppState().pendingStopType, r.type) << r.reason;
        EXPECT_EQ(Has(s_.TakePrompts(), Prompt(75)), r.prompt) << r.reason;
        // An accepted stop sends no failure yet, as the recorder still has to report.
        EXPECT_EQ(ReadyZeros(s_.TakeIpc()), 0);
    }
    // A second stop while the first is pending is answered as failed.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, 2));
    // The last row left type 0 pending. It counts as a stop, so reason 2 doesn't replace it with
    // 36.
    EXPECT_EQ(AppState().pendingStopType, 0);
    EXPECT_EQ(ReadyZeros(s_.TakeIpc()), 1);
    // Stopped under the player: the player is told to stop, the phone fails.
    State(false, false);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.playEnter = 1; });
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, 1));
    // Taking the records empties the board's list, so one copy serves both the failure count and
    // the player check.
    const std::vector<IPCMessage> sent = s_.TakeIpc();
    EXPECT_EQ(ReadyZeros(sent), 1);
    Ids player;
    for (const IPCMessage& m : sent) {
        if (m.type == IPC_MSG_TYPE_CLIPVIEW) player.push_back(m.id);
    }
    // The order matters in this comparison: playback is stopped first, then the player is left.
    EXPECT_EQ(player, (Ids{IPC_MSG_ID_CLIPVIEW_STOP, IPC_MSG_ID_CLIPVIEW_EXIT_PLAY}));
    EXPECT_EQ(s_.Info().playEnter, 0);
    EXPECT_TRUE(Has(s_.TakeDriverCalls(), "Led Driver.SetStatusMode(21)"));
}

// The whole round trip: the phone's request arrives as an IPC record, the loop sends the recorder
// its command, and recordStatus changes to 0 or 1 with the peer's answer. The first start's
// commands are dropped so that each later check sees one command.
TEST_F(NetEvents, ThePhoneStopsAndStartsRecordingThroughTheRecorder) {
    bbtest::RecorderPeer peer(s_);
    s_.Post(APP_MSG_ID_UI_DRIVE_START, 0);
    ASSERT_FALSE(peer.Run());
    peer.TakeCommands();
    s_.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_RECORD_STOP_REQUEST);
    ASSERT_FALSE(peer.Run());
    EXPECT_EQ(peer.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_STOP});
    EXPECT_EQ(s_.Info().recordStatus, 0);
    s_.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_RECORD_START_REQUEST);
    ASSERT_FALSE(peer.Run());
    EXPECT_EQ(peer.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_START});
    EXPECT_EQ(s_.Info().recordStatus, 1);
}

TEST_F(NetEvents, IgnitionOffWhileStoppedStartsParkingRecording) {
    bbtest::RecorderPeer peer(s_);
    s_.Post(APP_MSG_ID_UI_BATTERY_ACC_OUT);
    ASSERT_FALSE(peer.Run());
    EXPECT_EQ(peer.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_START});
    // The mode is checked twice, in the record meant for the recorder and in the controller's own
    // state, since both must say parking.
    EXPECT_EQ(s_.RecordInfo().recordMode, 1);
    const MAINCTL_INFO info = s_.Info();
    EXPECT_EQ(info.recordMode, 1);
    EXPECT_EQ(info.recordStatus, 1);
}

TEST_F(NetEvents, TheSessionPromptPlaysOncePerSessionAndTheAliveTimeOutSwitchesWifiOff) {
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.wifiPowerFlag = 0; });
    // With Wi-Fi marked as off, a session start is only logged and no prompt is played.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_SESSION_START));
    EXPECT_TRUE(Has(s_.TakeLog(), "APP_MSG_ID_UI_NETWORK_SESSION_START. But WIFI is already OFF. What???\n"));
    EXPECT_TRUE(s_.TakePrompts().empty());

    AppRecordStateEdit([](MAINCTL_INFO& i) { i.wifiPowerFlag = 1; });
    // Armed by hand, so that the check below can tell that a session start disarms it.
    StartTimer(APP_TIMER_ID_SESSION_KEEP_ALIVE, 41000);
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_SESSION_START));
    // The second start within the same session must stay silent, so the list holds prompt 73 once.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_SESSION_START));
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(73)});
    EXPECT_EQ(s_.ArmedTimers().count(APP_TIMER_ID_SESSION_KEEP_ALIVE), 0u);
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_SESSION_END));
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(74)});

    // The card's time-out disable keeps Wi-Fi on.
    AppState().wifiTimeoutDisable = 1;
    // Clears earlier records, so that the empty list below speaks for the skipped time-out alone.
    s_.TakeIpc();
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT));
    EXPECT_TRUE(Has(s_.TakeLog(), "APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT. skip. timeout disable\n"));
    EXPECT_TRUE(s_.TakeIpc().empty());
    AppState().wifiTimeoutDisable = 0;
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT));
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(76)});
    Ids connect;
    // Only records for the connection manager are compared; others may be sent along with the
    // stop.
    for (const IPCMessage& m : s_.TakeIpc()) {
        if (m.type == IPC_MSG_TYPE_CONNECT) connect.push_back(m.id);
    }
    EXPECT_EQ(connect, Ids{IPC_MSG_ID_WLANLINK_CONNECT_STOP});
}

TEST_F(NetEvents, TheWifiManagersReportsSetTheModuleFlagsLedAndBootLog) {
    struct Row {
        int report;  // the record wlanlink sends
        int flag;
        const char* led;
    };
    // Removed and none both clear the two flags, inserted and detected set them. The rows
    // alternate between 0 and 1, so each report has to change what the one before it left.
    for (const Row& r : {Row{IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_REMOVE, 0, "SetWifiStatus(0)"},
                         Row{IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_INSERT, 1, "SetWifiStatus(1)"},
                         Row{IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_NONE, 0, "SetWifiStatus(0)"},
                         Row{IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_DETECT, 1, "SetWifiStatus(1)"}}) {
        // The report enters as an IPC record and not through Handle, so its translation into an
        // event is covered too.
        s_.Ipc(r.report);
        s_.Pump();
        EXPECT_EQ(s_.Info().wifiPower, r.flag) << r.report;
        EXPECT_EQ(s_.Info().wifiPowerFlag, r.flag) << r.report;
        EXPECT_TRUE(Has(s_.TakeDriverCalls(), r.led)) << r.report;
    }
    // The boot log is not open on this board: the record waits for it.
    EXPECT_EQ(AppState().bootLogPending, 29);

    // Connected: the session is kept alive every 41 s.
    State(true, false);
    s_.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_SUCCESS);
    s_.Pump();
    EXPECT_EQ(s_.Info().networkConnected, 1);
    // at() throws if the timer isn't armed, so a missing timer fails the test as well as a wrong
    // period does.
    EXPECT_EQ(s_.ArmedTimers().at(APP_TIMER_ID_SESSION_KEEP_ALIVE), 41000);
    EXPECT_TRUE(Has(s_.TakePrompts(), Prompt(99)));
    bool extended = false;
    for (const IPCMessage& m : s_.TakeIpc()) extended = extended || m.id == IPC_MSG_ID_HTTPD_SESSION_EXTEND;
    EXPECT_TRUE(extended);
}

// A new network name needs a reset, which has to wait for two things: a running recording is first
// stopped with type 9, and a stop still pending holds the reset back even when nothing records any
// more. Only with both out of the way does Handle return true with command 7.
TEST_F(NetEvents, ANewNetworkNameResetsTheUnitOnceNothingRecords) {
    State(true, false);
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE));
    EXPECT_EQ(AppState().pendingStopType, 9);
    // The recording state is changed by hand while pendingStopType keeps its 9, the moment before
    // the stop report has been dealt with.
    State(false, false);
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE));  // the stop is still pending
    EXPECT_TRUE(Has(s_.TakeLog(), "wait for stopping(APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE)"));
    AppState().pendingStopType = -1;
    ASSERT_TRUE(Handle(APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE));
    EXPECT_EQ(s_.Exit().command, 7);
    EXPECT_EQ(s_.Exit().subtype, 12);
}

TEST_F(NetEvents, FileNamesThatAreCutOrUnterminatedAreRefused) {
    char name[200];
    memset(name, 'a', sizeof name);
    // All 200 bytes are 'a', so a reader looking for a NUL would run past the payload; the name
    // must be refused and the loop must go on.
    s_.PostData(APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, name, sizeof name);  // no end
    EXPECT_FALSE(s_.Pump(1));
    s_.PostData(APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, name, 16);  // short, no end
    EXPECT_FALSE(s_.Pump(1));
    EXPECT_TRUE(Has(s_.TakeLog(), "NEW_FIRMWARE_DOWN_DONE refused"));
    // The recorder's report of an upload, as the IPC App thread passes it
    // on: its size is the name's length, without the NUL.
    const char ok[] = "/mnt/mmc/TALO_FHD_firmware_v1.23.dat";
    // 36 bytes are sent, one less than sizeof ok. Unlike the two payloads above, this name is
    // accepted without a NUL in its size and leads to the reset.
    s_.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, ok, static_cast<int>(strlen(ok)));
    ASSERT_TRUE(s_.Pump());
    EXPECT_EQ(s_.Exit().command, 7);
    EXPECT_EQ(s_.Exit().subtype, 12);
    EXPECT_TRUE(Has(s_.TakeLog(), std::string("APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE:") + ok));
}

// Live requests need a running recording, and without one the phone gets a failure at once. The
// VOD requests pass while stopped. The receiver differs too: a live change and a VOD start go to
// the recorder, the other accepted requests to the streamer.
TEST_F(NetEvents, StreamRequestsGoToTheStreamerOnlyWhileRecording) {
    struct Row {
        int id;
        bool recording;
        int sentType, sentId;  // 0: none
        bool refused;
    };
    for (const Row& r : {Row{APP_MSG_ID_UI_NETWORK_LIVE_START, true, IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STARTLIVE, false},
                         Row{APP_MSG_ID_UI_NETWORK_LIVE_START, false, 0, 0, true},
                         Row{APP_MSG_ID_UI_NETWORK_LIVE_STOP, true, IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPLIVE, false},
                         Row{APP_MSG_ID_UI_NETWORK_LIVE_STOP_CH_CHANGE, false, 0, 0, true},
                         Row{APP_MSG_ID_UI_NETWORK_LIVE_CHANGE, true, IPC_MSG_TYPE_CAMWRITER,
                             IPC_MSG_ID_CAMWRITER_ENCODING_STRM_TYPE_CHANGE, false},
                         Row{APP_MSG_ID_UI_NETWORK_VOD_START, false, IPC_MSG_TYPE_CAMWRITER,
                             IPC_MSG_ID_CAMWRITER_NETWORK_VOD_START, false},
                         Row{APP_MSG_ID_UI_NETWORK_VOD_STOP, false, IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPVOD, false}}) {
        State(r.recording, false);
        EXPECT_FALSE(Handle(r.id));
        const std::vector<IPCMessage> sent = s_.TakeIpc();
        // One capture answers both questions: whether the phone was refused and whether the
        // expected record was sent.
        EXPECT_EQ(ReadyZeros(sent), r.refused ? 1 : 0) << r.id;
        const bool found = std::any_of(sent.begin(), sent.end(), [&](const IPCMessage& m) {
            return static_cast<int>(m.type) == r.sentType && m.id == r.sentId;
        });
        // Refused rows carry 0 for type and id, and for them no such record may be found.
        EXPECT_EQ(found, r.sentType != 0) << r.id;
    }
}

}  // namespace
