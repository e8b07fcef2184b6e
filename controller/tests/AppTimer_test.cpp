// The expiry of every App timer through the event loop, on the scenario board
// with the timers on the virtual clock.
#include "AppTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppRecordState.h"
#include "AppScenario.h"
#include "LoopEventTest.h"
#include "AppUiThread.h"
#include "IpcMessage.h"
#include "appprocess.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

using Ids = std::vector<int>;

// No row expects this period after an expiry, so finding 1234 again proves that the handler
// neither killed the timer nor re-armed it.
constexpr int kArmed = 1234;  // the period each timer has before its expiry
// Negative, so that it cannot be mistaken for a real period or for the 0 of a killed timer.
constexpr int kUntouched = -1;

// Matches any part of a line, so a row can give just the telling piece of a log line without its
// prefix.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

Ids Posted() { return bbtest::PostedIds(); }

// Reduces each message to "type:id", which leaves payloads out of the comparison and keeps a
// failure readable. The messages are taken from the scenario, so a second call sees only newer
// ones.
std::vector<std::string> Sent(bbtest::AppScenario& s) {
    std::vector<std::string> out;
    for (const IPCMessage& m : s.TakeIpc()) out.push_back(std::to_string(m.type) + ":" + std::to_string(m.id));
    return out;
}

// One row holds the state before an expiry and everything expected after it. The same id may have
// several rows when the outcome depends on recording or parking.
struct Expiry {
    int id;
    bool recording;
    bool parking;
    Ids posted;
    std::vector<std::string> sent;  // "type:id"
    int periodAfter;                // 0 killed, kUntouched, else re-armed with it
    const char* logged;             // a line the expiry logs, or null
};

// googletest finds this by argument-dependent lookup and prints it for a failing row; without it
// the row would show as raw bytes.
void PrintTo(const Expiry& e, std::ostream* os) {
    *os << "timer " << e.id << (e.recording ? " recording" : " stopped") << (e.parking ? " parking" : " drive");
}

class TimerExpiry : public ::testing::TestWithParam<Expiry> {};

// The expiry is posted as an event and not produced by the clock, so the timer is still armed with
// kArmed when the handler runs. What the handler then does to the period is visible in
// ArmedTimers().
TEST_P(TimerExpiry, PostsSendsAndRearmsAsItsRowSays) {
    const Expiry& e = GetParam();
    bbtest::AppScenario s;
    AppTestState& test = AppState().test;
    // The intervals from here on all differ, so a re-armed period tells which setting it came
    // from: 7 seconds shows as 7000 and startStopSec[1] as 17000, while the fields in milliseconds
    // are used as they are.
    test.autoEventSec = 7;
    test.randomEventMinSec = 3;
    test.randomEventMaxSec = 5;
    test.autoTouchSec = 9;
    test.autoChangeSec = 11;
    test.startStopSec[0] = 13;
    test.startStopSec[1] = 17;
    test.ldwsMs = 300;
    test.stopGoMs = 310;
    test.rcwsMs = 320;
    test.fcwsMs = 330;
    test.signalMs = 340;
    test.autoEventKind = 1;
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        i.recordStatus = e.recording ? 1 : 0;
        i.recordMode = e.parking ? 1 : 0;
        i.networkConnected = 1;
        i.serverConnected = 1;
    });
    // Setting up may leave events, messages and log lines behind. They are thrown away here so
    // that the checks below see only what the expiry caused.
    Posted();
    s.TakeIpc();
    s.TakeLog();
    // Ids outside the timer table are not armed, yet their expiry is still posted below, since the
    // handler must cope with any number.
    if (e.id >= 0 && e.id < APP_TIMER_COUNT) StartTimer(e.id, kArmed);

    s.Post(APP_MSG_ID_UI_TIMER, e.id);
    // Just one event is handled, so events posted by the handler are still queued for the next
    // check and do not run themselves. False means that the loop goes on.
    ASSERT_FALSE(s.Pump(1));
    EXPECT_EQ(Posted(), e.posted);
    EXPECT_EQ(Sent(s), e.sent);
    const std::map<int, int> armed = s.ArmedTimers();
    // A timer that is not armed has no entry in the map; it counts as period 0, which is how a
    // killed timer is expressed in periodAfter.
    const int period = armed.count(e.id) != 0 ? armed.at(e.id) : 0;
    if (e.periodAfter == kUntouched) {
        // An id that could not be armed above has no period to compare.
        if (e.id >= 0 && e.id < APP_TIMER_COUNT) {
            EXPECT_EQ(period, kArmed);
        }
    } else {
        EXPECT_EQ(period, e.periodAfter);
    }
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(Has(log, "app Ui msg : APP_MSG_ID_UI_TIMER - " + std::to_string(e.id) + "\n"));
    if (e.logged != nullptr) {
        EXPECT_TRUE(Has(log, e.logged)) << e.logged;
    }
}

// The first half of a "type:id" text as Sent() builds it; the rows append the message id.
const std::string kCam = std::to_string(IPC_MSG_TYPE_CAMWRITER) + ":";
const std::string kHttpd = std::to_string(IPC_MSG_TYPE_HTTPD) + ":";
// Wi-Fi off: the manager is told and the phone's session ends.
const std::vector<std::string> kWifiOff = {kHttpd + std::to_string(IPC_MSG_ID_HTTPD_SESSION_FINISH),
                                           std::to_string(IPC_MSG_TYPE_CONNECT) + ":" +
                                               std::to_string(IPC_MSG_ID_WLANLINK_CONNECT_STOP)};

// Timer 20 shows how to read a row: while recording it posts a stop and re-arms with
// startStopSec[0], 13 seconds or 13000; while stopped it posts a start and re-arms with
// startStopSec[1], 17000. Timers 24 and 25 post nothing while stopped but still re-arm, so they
// carry on once a recording runs. Timers 51 and 52 post and send the same, but only 52 is killed.
INSTANTIATE_TEST_SUITE_P(
    EveryId, TimerExpiry,
    ::testing::Values(
        Expiry{0, false, false, {}, {}, kUntouched, "Not used TIMER event - 0\n"},
        Expiry{1, false, false, {}, {}, kUntouched, "Not used TIMER event - 1\n"},
        Expiry{2, true, true, {APP_MSG_ID_UI_MOTION_START}, {}, 0, "APP_TIMER_ID_MOTION_WAIT_TIMEOUT end"},
        Expiry{3, false, false, {}, {}, kUntouched, "Not used TIMER event - 3\n"},
        Expiry{4, true, false, {APP_MSG_ID_UI_FCWS_END}, {}, 0, nullptr},
        Expiry{5, true, false, {APP_MSG_ID_UI_LDWS_END}, {}, 0, nullptr},
        Expiry{6, true, false, {APP_MSG_ID_UI_STOP_GO_END}, {}, 0, nullptr},
        Expiry{7, true, false, {APP_MSG_ID_UI_SIGNAL_END}, {}, 0, nullptr},
        Expiry{8, true, false, {APP_MSG_ID_UI_RCWS_END}, {}, 0, nullptr},
        Expiry{9, true, false, {APP_MSG_ID_UI_PCWS_END}, {}, 0, nullptr},
        Expiry{10, true, false, {APP_MSG_ID_UI_PCWS_REAR_END}, {}, 0, nullptr},
        Expiry{11, false, false, {}, {}, kUntouched, "Not used TIMER event - 11\n"},
        Expiry{13, false, false, {}, {}, kUntouched, "Not used TIMER event - 13\n"},
        Expiry{19, true, true, {APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT}, {}, 0, " Park Timeout \n"},
        Expiry{20, true, false, {APP_MSG_ID_UI_DRIVE_STOP}, {}, 13000, " Auto StartStop:Start -> Stop \n"},
        Expiry{20, true, true, {APP_MSG_ID_UI_PARK_STOP}, {}, 13000, nullptr},
        Expiry{20, false, false, {APP_MSG_ID_UI_DRIVE_START}, {}, 17000, " Auto StartStop:Stop -> Start \n"},
        Expiry{20, false, true, {APP_MSG_ID_UI_PARK_START}, {}, 17000, nullptr},
        Expiry{21, true, false, {}, {kCam + std::to_string(IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART)}, kUntouched,
               " Auto Re-start \n"},
        // The parking restart gives way to the drive/park change test.
        Expiry{21, true, true, {}, {}, kUntouched, nullptr},
        Expiry{23, true, false, {APP_MSG_ID_UI_BATTERY_DC_OUT}, {}, 0, " Auto Reset:Send DC-OUT \n"},
        Expiry{24, true, false, {APP_MSG_ID_UI_MANUAL}, {}, 7000, " Auto Event(recordStatus:0, type:1)\n"},
        Expiry{24, false, false, {}, {}, 7000, nullptr},
        Expiry{25, true, false, {APP_MSG_ID_UI_BATTERY_ACC_OUT}, {}, 11000, " Auto Change:Drive -> Park \n"},
        Expiry{25, false, false, {}, {}, 11000, nullptr},
        Expiry{26, false, false, {}, {}, kUntouched, nullptr},
        Expiry{29, false, false, {}, {}, kUntouched, "Not used TIMER event - 29\n"},
        Expiry{30, true, false, {APP_MSG_ID_UI_LDWS}, {}, 300, " Auto LDWS \n"},
        Expiry{31, true, false, {APP_MSG_ID_UI_STOP_GO}, {}, 310, " Auto Stop&Go \n"},
        Expiry{32, true, false, {APP_MSG_ID_UI_RCWS}, {}, 320, " Auto RCWS \n"},
        Expiry{33, true, false, {APP_MSG_ID_UI_FCWS}, {}, 330, " Auto FCWS \n"},
        Expiry{34, true, false, {APP_MSG_ID_UI_SIGNAL}, {}, 340, nullptr},
        Expiry{35, true, false, {APP_MSG_ID_UI_PCWS}, {}, 0, " Auto PCWS \n"},
        Expiry{36, true, false, {APP_MSG_ID_UI_PCWS_REAR}, {}, 0, " Auto PCWS REAR\n"},
        Expiry{38, true, false, {}, {}, 9000, " Auto Touch(recordStatus:0, 0 X 0)\n"},
        Expiry{40, true, false, {}, {}, 0, ">>>>> APP_TIMER_ID_WIFI_TRANSFER_RETRY <<<<<\n"},
        Expiry{41, true, false, {}, {kHttpd + std::to_string(IPC_MSG_ID_HTTPD_SESSION_EXTEND)}, kUntouched, nullptr},
        Expiry{43, false, false, {}, {}, kUntouched, nullptr},
        Expiry{44, true, true, {}, {}, 0, "APP_TIMER_ID_MOTION_SKIP\n"},
        Expiry{45, false, false, {APP_MSG_ID_UI_BATTERY_ACC_OUT}, {}, 0, "APP_TIMER_ID_PARK_DELAY\n"},
        Expiry{46, true, true, {}, {}, 0, "APP_TIMER_ID_PARK_EVET_COUNT_DELAY\n"},
        Expiry{47, false, false, {APP_MSG_ID_UI_SD_FORMAT_BY_GUI}, {}, 0, "APP_TIMER_NEW_SPY_SD_FORMAT\n"},
        Expiry{48, false, false, {APP_MSG_ID_UI_SETTING_RESET}, {}, 0, "APP_TIMER_NEW_SPY_REBOOT\n"},
        Expiry{49, false, false, {APP_MSG_ID_UI_SD_FORMAT_BY_GUI}, {}, 0, "APP_TIMER_NEW_SPY_SETTING_INIT\n"},
        Expiry{50, false, false, {}, {}, 60000, "APP_TIMER_OTG_MODE_CHANGE_TEST\n"},
        Expiry{51, true, true,
               {APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, APP_MSG_ID_UI_NETWORK_LIVE_STOP, APP_MSG_ID_UI_NETWORK_VOD_STOP,
                APP_MSG_ID_UI_NETWORK_REMOTE_REC_START},
               kWifiOff, kUntouched, "APP_TIMER_ID_WIFI_PARK_MODE_TIMEOUT\n"},
        Expiry{52, true, true,
               {APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, APP_MSG_ID_UI_NETWORK_LIVE_STOP, APP_MSG_ID_UI_NETWORK_VOD_STOP,
                APP_MSG_ID_UI_NETWORK_REMOTE_REC_START},
               kWifiOff, 0, nullptr},
        Expiry{55, false, false, {}, {}, kUntouched, nullptr},
        Expiry{56, false, false, {}, {}, kUntouched, "Not used TIMER event - 56\n"}));

// The test timers that keep a state between expiries.
TEST(TimerSequences, EventKindsLdwsSidesAndDriveParkChangesAlternate) {
    // One scenario serves the whole sequence, because the point is what the handlers remember from
    // one expiry to the next. Recording is on and the mode is parking throughout.
    bbtest::AppScenario s;
    AppTestState& test = AppState().test;
    test.autoEventSec = 1;
    test.ldwsMs = 100;
    test.autoChangeSec = 1;
    AppRecordStateEdit([](MAINCTL_INFO& i) {
        i.recordStatus = 1;
        i.recordMode = 1;
    });
    Posted();
    // Handles one expiry and takes what it posted, so each call starts with an empty queue and the
    // posted events are never handled themselves.
    auto expire = [&](int id) {
        s.Post(APP_MSG_ID_UI_TIMER, id);
        EXPECT_FALSE(s.Pump(1));
        return Posted();
    };
    // Parking: manual, motion, G-sensor, manual again.
    test.autoEventKind = 1;
    // The kind is advanced by the handler after each event, so the fourth expiry is back at the
    // manual event.
    EXPECT_EQ(expire(24), Ids{APP_MSG_ID_UI_MANUAL});
    EXPECT_EQ(expire(24), Ids{APP_MSG_ID_UI_MOTION});
    EXPECT_EQ(expire(24), Ids{APP_MSG_ID_UI_GSENSOR});
    EXPECT_EQ(expire(24), Ids{APP_MSG_ID_UI_MANUAL});
    // G-sensor only never moves on.
    test.autoEventKind = 4096;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(expire(24), Ids{APP_MSG_ID_UI_GSENSOR});
    EXPECT_EQ(test.autoEventKind, 4096);
    // LDWS starts on the left.
    EXPECT_EQ(expire(30), Ids{APP_MSG_ID_UI_LDWS});
    EXPECT_EQ(expire(30), Ids{APP_MSG_ID_UI_LDWS_2});
    EXPECT_EQ(expire(30), Ids{APP_MSG_ID_UI_LDWS});
    // recordMode stays 1 for both expiries, because the posted events are taken and not handled.
    // The change from ACC out to ACC in therefore comes from a state kept between expiries, not
    // from the current mode.
    EXPECT_EQ(expire(25), Ids{APP_MSG_ID_UI_BATTERY_ACC_OUT});
    EXPECT_EQ(expire(25), Ids{APP_MSG_ID_UI_BATTERY_ACC_IN});
    // The random event waits between the minimum and the maximum.
    test.randomEventMinSec = 3;
    test.randomEventMaxSec = 6;
    // The period is drawn at random, so one draw would prove little; twenty are checked against
    // both limits.
    for (int i = 0; i < 20; ++i) {
        expire(37);
        // at() throws when timer 37 is not armed, so an expiry that fails to re-arm also fails the
        // test.
        const int period = s.ArmedTimers().at(37);
        EXPECT_GE(period, 3000);
        // The maximum itself is excluded: 3 and 6 seconds allow 3000 up to 5999 ms.
        EXPECT_LT(period, 6000);
    }
    // The channel test flips nothing without a rear camera and stops with its type.
    s.TakeLog();
    expire(22);
    EXPECT_TRUE(Has(s.TakeLog(), " Auto Channel Change: 1:0, 2:0 \n"));
    EXPECT_EQ(AppState().pendingStopType, 24);
}

// Here the clock produces the expiries, so this also covers the way from the timer to the event
// queue, which the rows above skip.
TEST(TimerSequences, APeriodicTimerFiresEveryPeriodOnTheVirtualClock) {
    bbtest::AppScenario s;
    // Events and messages from the start are dealt with first, so that they are not counted in the
    // first round.
    s.Pump();
    s.TakeIpc();
    StartTimer(APP_TIMER_ID_SESSION_KEEP_ALIVE, 41000);
    // Each round moves the clock by 40999 + 1 = 41000 ms. Nothing may be sent one millisecond
    // early and exactly one message on time. The later rounds, at 82000 and 123000 ms, show that
    // the timer goes on without being started again.
    for (int round = 0; round < 3; ++round) {
        s.Advance(40999);
        s.Pump();
        int extends = 0;
        for (const IPCMessage& m : s.TakeIpc()) extends += m.id == IPC_MSG_ID_HTTPD_SESSION_EXTEND ? 1 : 0;
        EXPECT_EQ(extends, 0);
        s.Advance(1);
        s.Pump();
        // The count is carried on from the first half of the round, so a total of 1 means a single
        // message over the whole period.
        for (const IPCMessage& m : s.TakeIpc()) extends += m.id == IPC_MSG_ID_HTTPD_SESSION_EXTEND ? 1 : 0;
        EXPECT_EQ(extends, 1) << round;
    }
    // A single-shot display timer ends with its one expiry.
    StartTimer(APP_TIMER_ID_FCWS_DISPLAY, 3000);
    // The expiry is only an event until Pump() handles it; the handler is what takes the timer out
    // of the armed ones.
    s.Advance(3000);
    s.Pump();
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_FCWS_DISPLAY), 0u);
}

}  // namespace
