// Event recordings through the event loop: who may start when another event
// runs, the parking counts, snapshots and the end of an event.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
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

namespace {

using Ids = std::vector<int>;

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class EventRecord : public ::testing::Test {
protected:
    void SetUp() override {
        AppRecordSettingLoad(1);
        SaveSettingValue(SETTING_ID_CUTOFF_TIME, 4);  // no parking time-out
    }
    // Recording in mode with every event kind enabled.
    void Recording(int mode) {
        s_.Post(mode == 0 ? APP_MSG_ID_UI_DRIVE_START : APP_MSG_ID_UI_PARK_START);
        ASSERT_FALSE(peer_.Run());
        Enable(1);
        // Starting the recording leaves commands, prompts and log lines behind. They are drained
        // so that a test sees only what its own requests cause.
        peer_.TakeCommands();
        s_.TakePrompts();
        s_.TakeLog();
    }
    // Works on entry 0 of the ratio table and clears the parking time-lapse whether on is 0 or 1.
    // A test that wants the time-lapse refusal must therefore set the flag after this call, and
    // another Enable(1) takes it back.
    static void Enable(int on) {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        CAMWRITER_SD_RATIO& r = camwriterInfo.sdRatio[0];
        r.evtEnable = r.parkEnable = r.userEnable = r.ujpegEnable = static_cast<uint8_t>(on);
        camwriterInfo.timelapse.timelapsePark = 0;
    }
    // Posts an event request and runs it; a motion request waits out its 2 s.
    void Request(int id) {
        s_.Post(id);
        // A fatal assertion leaves just this helper; the test body that called it carries on.
        ASSERT_FALSE(peer_.Run());
        if (id == APP_MSG_ID_UI_MOTION) {
            s_.Advance(2000);
            ASSERT_FALSE(peer_.Run());
        }
    }

    // The scenario is declared before the peer because the peer is built from it; members are
    // destroyed in reverse, so the peer goes first.
    bbtest::AppScenario s_;
    bbtest::RecorderPeer peer_{s_};
};

TEST_F(EventRecord, ARunningEventDecidesWhoMayStart) {
    struct Row {
        int running;  // event status before
        int request;
        int command;  // 0 refused
        int after;
    };
    const int G = APP_MSG_ID_UI_GSENSOR, M = APP_MSG_ID_UI_MANUAL, Mo = APP_MSG_ID_UI_MOTION;
    // Reading the row for status 2: a G-sensor request sends 4032 where an idle unit would send
    // 4028, and the status becomes 1; a manual request sends 4033 and gives 3; another motion
    // request sends nothing and leaves 2. Nothing displaces a manual event.
    const Row rows[] = {
        {0, G, 4028, 1}, {0, M, 4029, 3}, {0, Mo, 4030, 2},  // nothing runs
        {1, G, 0, 1},    {1, M, 4033, 3}, {1, Mo, 0, 1},     // G-sensor event
        {2, G, 4032, 1}, {2, M, 4033, 3}, {2, Mo, 0, 2},     // motion event
        {3, G, 0, 3},    {3, M, 0, 3},    {3, Mo, 0, 3},     // manual event
    };
    Recording(1);
    for (const Row& r : rows) {
        // The status is forced for each row, so a row does not depend on what the one before it
        // left behind.
        AppRecordStateEdit([&](MAINCTL_INFO& i) { i.eventStatus = r.running; });
        Request(r.request);
        // A refused row is compared with an empty list, so a stray command fails it too.
        EXPECT_EQ(peer_.TakeCommands(), r.command != 0 ? Ids{r.command} : Ids{}) << r.running << "/" << r.request;
        EXPECT_EQ(s_.Info().eventStatus, r.after) << r.running << "/" << r.request;
    }
}

TEST_F(EventRecord, EveryStartNeedsRecordingAndItsEnable) {
    for (int id : {APP_MSG_ID_UI_GSENSOR, APP_MSG_ID_UI_MANUAL, APP_MSG_ID_UI_MOTION, APP_MSG_ID_UI_SNAPSHOT}) {
        // No recording has been started yet, so all four requests must be turned down for that
        // reason.
        Request(id);
    }
    EXPECT_TRUE(peer_.TakeCommands().empty());
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{"Play(54,-1,-1,60)"});  // the manual key
    Recording(1);
    Enable(0);
    for (int id : {APP_MSG_ID_UI_GSENSOR, APP_MSG_ID_UI_MANUAL, APP_MSG_ID_UI_MOTION, APP_MSG_ID_UI_SNAPSHOT}) {
        // Now a recording runs and the enables alone stand in the way; each kind logs its own
        // refusal.
        Request(id);
    }
    EXPECT_TRUE(peer_.TakeCommands().empty());
    EXPECT_EQ(s_.Info().eventStatus, 0);
    const std::vector<std::string> log = s_.TakeLog();
    for (const char* line : {"[ERROR] Event is disable. gsensor event is cancel.\n",
                             "[ERROR] Manual is disable. manual event is cancel.\n",
                             "[ERROR] Park is disable. motion event is cancel.\n",
                             "[ERROR] Snapshot is disable. snapshot is cancel.\n"}) {
        EXPECT_TRUE(Has(log, line)) << line;
    }
}

TEST_F(EventRecord, MotionIsForParkingWithoutTimeLapseAndWaitsTwoSeconds) {
    Recording(0);
    Request(APP_MSG_ID_UI_MOTION);
    EXPECT_TRUE(Has(s_.TakeLog(), "[ERROR] Record mode is Drive. drive record did not support motion event.(1)\n"));
    // The drive recording is stopped before the parking one starts, so that the next refusal comes
    // from the time-lapse flag and not from the record mode.
    s_.Post(APP_MSG_ID_UI_DRIVE_STOP);
    ASSERT_FALSE(peer_.Run());
    Recording(1);
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        camwriterInfo.timelapse.timelapsePark = 1;
    }
    Request(APP_MSG_ID_UI_MOTION);
    EXPECT_TRUE(Has(s_.TakeLog(), "[ERROR] Motion event start error. Timelapse don't support motion(1).\n"));
    // Clears the time-lapse flag again, otherwise the motion request below would be refused before
    // its wait begins.
    Enable(1);
    // An impact during the wait takes the place of the motion event.
    s_.Post(APP_MSG_ID_UI_MOTION);
    ASSERT_FALSE(peer_.Run());
    // The motion request has been accepted but has sent no command yet: timer 2 holds it for 2000
    // ms.
    EXPECT_EQ(s_.ArmedTimers().at(2), 2000);
    // This request does not advance the clock, so it lands inside the wait. After the 2000 ms
    // below, the G-sensor command is still the only one sent and the motion count is still 0.
    Request(APP_MSG_ID_UI_GSENSOR);
    s_.Advance(2000);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(peer_.TakeCommands(), Ids{IPC_MSG_ID_CAMWRITER_ENCODING_GSENSOR});
    EXPECT_EQ(AppState().parkMotionCount, 0);
}

TEST_F(EventRecord, ParkingImpactsAreCountedOnceTheCarIsLeft) {
    Recording(1);
    // With the start delay set, the impact is recorded as usual but left out of parkGsensorCount.
    AppState().parkStartDelay = 1;
    Request(APP_MSG_ID_UI_GSENSOR);
    EXPECT_EQ(AppState().parkGsensorCount, 0);
    EXPECT_EQ(AppState().parkGsensorTimes.count, 1);  // the time counts anyway
    // The first event has to end before the next impact: with status 1 still set, a second
    // G-sensor request would be refused and nothing would be counted.
    peer_.FinishEvents();
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(s_.Info().eventStatus, 0);
    AppState().parkStartDelay = 0;
    Request(APP_MSG_ID_UI_GSENSOR);
    peer_.FinishEvents();
    ASSERT_FALSE(peer_.Run());
    Request(APP_MSG_ID_UI_MOTION);
    EXPECT_EQ(AppState().parkGsensorCount, 1);
    EXPECT_EQ(AppState().parkMotionCount, 1);
    // Two impacts were timed, but the first came during the start delay, so the count above is 1
    // while this one is 2.
    EXPECT_EQ(AppState().parkGsensorTimes.count, 2);
    // A parked unit plays no event prompt.
    EXPECT_TRUE(s_.TakePrompts().empty());
    peer_.FinishEvents();
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(Has(s_.TakeDriverCalls(), "Led Driver.SetStatusMode(6)"));
}

TEST_F(EventRecord, ASnapshotAsksTheRecorderAndEndsWithItsStopReport) {
    Recording(0);
    Request(APP_MSG_ID_UI_SNAPSHOT);
    EXPECT_EQ(peer_.TakeCommands(), Ids{4031});
    // A snapshot has its own status field, which goes to 4 while the picture is pending and back
    // to 0 with the stop report.
    EXPECT_EQ(s_.Info().snapshotStatus, 4);
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{"Play(51,-1,-1,60)"});
    // One picture at a time.
    Request(APP_MSG_ID_UI_SNAPSHOT);
    EXPECT_TRUE(peer_.TakeCommands().empty());
    EXPECT_TRUE(Has(s_.TakeLog(),
                    "[ERROR] Already snapshot event record is started. snapshot event record reqeust is cancel.\n"));
    const char name[] = "/mnt/mmc/JPEG/20250101_000000_USR_1.jpg";
    // sizeof includes the terminating zero, so the path arrives as a complete text.
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_SNAPSHOT_STOPPED, name, sizeof name);
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(s_.Info().snapshotStatus, 0);
    // The recorder's report of the front picture follows its own: nothing more ends.
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_SNAPSHOT_STOPPED, name, sizeof name);
    ASSERT_FALSE(peer_.Run());
    EXPECT_TRUE(Has(s_.TakeLog(),
                    "[ERROR] Already snapshot event record is stopped. snapshot event record stop is cancel.\n"));
}

TEST_F(EventRecord, ManualClipsGoToTheTransferQueueUnlessTheNameWasCut) {
    Recording(0);
    Request(APP_MSG_ID_UI_MANUAL);
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{"Play(60,-1,-1,60)"});
    peer_.FinishEvents();
    ASSERT_FALSE(peer_.Run());
    EXPECT_EQ(s_.Info().eventStatus, 0);
    std::vector<std::string> log = s_.TakeLog();
    EXPECT_TRUE(Has(log, "fileType:8, path:/mnt/mmc/USER/20250101_000000_USR_1.avi\n"));
    // 14 + 150 + 4 = 168 characters, 169 bytes with the terminator. A cut path would name no
    // existing file, so such a clip is logged and left out of the queue.
    const std::string longName = "/mnt/mmc/USER/" + std::string(150, 'x') + ".avi";
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_MANUAL_STOPPED, longName.c_str(), static_cast<int>(longName.size() + 1));
    ASSERT_FALSE(peer_.Run());
    log = s_.TakeLog();
    EXPECT_TRUE(Has(log, "File name is too long. not queued.\n"));
    EXPECT_FALSE(Has(log, "fileType:8"));
}

TEST_F(EventRecord, AnEventInTheParkingSleepCycleSendsTheUnitBackToSleep) {
    Recording(1);
    AppSetSleepState(1, 3);
    Request(APP_MSG_ID_UI_GSENSOR);
    peer_.SetSilent(true);
    peer_.FinishEvents();
    ASSERT_FALSE(peer_.Run());
    // The sleep stop must come after the G-sensor command, once the event has finished; the stop
    // is then still pending as type 16.
    EXPECT_EQ(peer_.TakeCommands(), (Ids{IPC_MSG_ID_CAMWRITER_ENCODING_GSENSOR, IPC_MSG_ID_CAMWRITER_ENCODING_SLEEP_STOP}));
    EXPECT_EQ(AppState().pendingStopType, 16);
    // Puts the sleep state back so that the following tests do not start inside a sleep cycle.
    AppSetSleepState(0, 0);
}

}  // namespace
