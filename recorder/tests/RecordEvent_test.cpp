// Events, snapshots and file-close reports of the record layer, in-process
// with the host engine recording on a test board's card.
#include "RecordEvent.h"

#include <gtest/gtest.h>

#include "BoardClock.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ControllerPeer.h"
#include "RecordKxr.h"
#include "RecordNet.h"
#include "RecordShared.h"
#include "RecordThread.h"
#include "TestBoard.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace {

using namespace std::chrono_literals;
using rectest::IdsOf;
using rectest::NameOf;
using rectest::TakeReports;

// Event clips long enough that none closes while a case looks at it.
CAMWRITER_INFO EventInfo() {
    CAMWRITER_INFO r = rectest::SmallInfo();
    // Ten minutes in milliseconds, in place of the one second SmallInfo sets.
    r.durationDrive = r.durationEvent[1] = r.durationUser[1] = r.durationPark[1] = 600000;
    // SmallInfo leaves both picture kinds off with room for none; the snapshot cases need them.
    r.sdRatio[0].ejpegEnable = r.sdRatio[0].ujpegEnable = 1;
    r.sdRatio[0].numEventJpeg = r.sdRatio[0].numUserJpeg = 5;
    return r;
}

// Runs the record layer on the test's own thread: Execute calls RecordExecute directly, so a
// request's effect on the record can be checked as soon as it returns. The engine's writer works
// beside it and has to be waited for. The services and the board are shared by the whole suite,
// while the information record is reset and the log begun anew for each case.
class RecordEventTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before the services and their board are built, so that they start with the speed
        // already in the environment.
        setenv("BB_SIM_SPEED", "20", 1);
        services_ = new rectest::RecorderServices;
    }
    static void TearDownTestSuite() {
        // The order matters: the network threads end first, then the engine, and the message
        // services they report through go last.
        RECORD_NET_HttpStop();
        RECORD_NET_StreamStop();
        RecordDeinit();
        delete services_;
    }
    void SetUp() override {
        RecordSharedReset();
        // The stop in the previous TearDown reports too; those reports are dropped here, or this
        // case would count them as its own.
        TakeReports();
    }
    void TearDown() override { Execute(RECORD_MSG_ID_CAMWRITER_ENCODING_STOP); }
    static void Execute(int id) {
        // These requests carry no payload, so RecordExecute has nothing to free.
        SystemMessage m{RECORD_MSG_TYPE_RECORD, id, 0, 0, nullptr};
        RecordExecute(m);
    }
    // A drive (or park) recording under way, with its start reports taken.
    void Start(const CAMWRITER_INFO& info = EventInfo()) {
        {
            // The start takes its settings from the staging record. The inner braces give the lock
            // back before the start runs.
            std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
            RecordStaging() = info;
        }
        Execute(RECORD_MSG_ID_CAMWRITER_ENCODING_START);
        // A failed ASSERT leaves only Start(), not the case that called it, so the case goes on
        // and shows further failures.
        ASSERT_EQ(RecordGetInfo().recordStatus, 1);
        TakeReports();
    }
    static int EngineStatus() {
        QENBB_HOST_STATE st{};
        QENBB_HostState(RECORD_KXR_Handle(), &st);
        return st.status;
    }
    // Waits until the engine's writer took the status it was told.
    static bool EngineAt(int status) {
        return bbtest::WaitFor([&] { return EngineStatus() == status; }, 3000ms);
    }

    static rectest::RecorderServices* services_;
    rectest::LogCapture log_;
};

rectest::RecorderServices* RecordEventTest::services_ = nullptr;

TEST_F(RecordEventTest, EventsStartByStateAndPriority) {
    // Each row sets up a state, sends one message and says what must follow. The state is written
    // to the record alone: eventStatus 3 claims a manual event while the engine still writes a
    // drive clip. In the second row message 228 then meets that 3, so nothing is reported, the
    // status stays 3 and the engine stays at 1. In the third row 232 has priority, so 1108 is
    // reported, the status becomes 1 and the engine goes to 2.
    struct Case {
        const char* what;
        std::function<void(CAMWRITER_INFO&)> state;
        int message;
        std::vector<int> reports;
        int eventStatus;
        int engineStatus;  // 0: unchanged drive
        const char* log;
    } cases[] = {
        {"a G-sensor event while driving", [](CAMWRITER_INFO&) {}, 228, {1108}, 1, 2, "Event Start - Gsensor"},
        {"a G-sensor event during a manual one is refused", [](CAMWRITER_INFO& r) { r.eventStatus = 3; }, 228, {}, 3, 0,
         "Event Gsensor Start Error.(status:3)"},
        {"a priority G-sensor event stops the manual one", [](CAMWRITER_INFO& r) { r.eventStatus = 3; }, 232, {1108},
         1, 2, "Stop - Manual Event is not finished. Manual Event is Stopped."},
        {"a priority G-sensor event during a G-sensor one is skipped", [](CAMWRITER_INFO& r) { r.eventStatus = 1; },
         232, {}, 1, 0, "Gsensor Event Skip. Event status is Gsensor."},
        {"a priority manual event stops the G-sensor one", [](CAMWRITER_INFO& r) { r.eventStatus = 1; }, 233, {1110}, 3,
         8, "Stop - Gsensor Event is not finished. Gsensor Event is Stopped."},
        {"a manual event while driving", [](CAMWRITER_INFO&) {}, 229, {1110}, 3, 8, "Event Start - Manual"},
        {"a motion event while driving is refused", [](CAMWRITER_INFO&) {}, 230, {}, 0, 0,
         "Event Motion Start Error. Recording status is not park. (mode:0)"},
        {"a motion event in time-lapse parking is refused",
         [](CAMWRITER_INFO& r) {
             r.recordMode = 1;
             r.timelapse.timelapsePark = 1;
         },
         230, {}, 0, 0, "Event Motion Start Error. Timelapse don't support motion(1)."},
        {"a motion event while parking", [](CAMWRITER_INFO& r) { r.recordMode = 1; }, 230, {1113}, 2, 4,
         "Event Start - Motion"},
        {"no event while not recording", [](CAMWRITER_INFO& r) { r.recordStatus = 0; }, 228, {}, 0, 0,
         "Event 1 Start Error. Recording status is not record.(status:0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        // The engine must have reached drive, status 1, before the event: rows with engineStatus 0
        // expect to find exactly that 1 afterwards.
        ASSERT_TRUE(EngineAt(1));
        RecordEditInfo(c.state);
        Execute(c.message);
        if (c.engineStatus != 0) {
            EXPECT_TRUE(EngineAt(c.engineStatus)) << EngineStatus();
        } else {
            std::this_thread::sleep_for(bbtest::Deadline(20ms));  // room for a change that must not come
            EXPECT_EQ(EngineStatus(), 1);
        }
        // What the event reports; the drive clip it ends reports its own close.
        std::vector<int> ids = IdsOf(TakeReports());
        // 1128 is the closing drive clip's report and 1131 the update that follows it. The writer
        // sends them in its own time, so they may or may not be here yet and are left out of the
        // comparison.
        ids.erase(std::remove_if(ids.begin(), ids.end(), [](int id) { return id == 1128 || id == 1131; }), ids.end());
        EXPECT_EQ(ids, c.reports);
        EXPECT_EQ(RecordGetInfo().eventStatus, c.eventStatus);
        EXPECT_TRUE(log_.Has(c.log)) << c.log;
        // One row set this to 0. It is put back so that the stop finds a recording to end and the
        // next row can start afresh.
        RecordEditInfo([](CAMWRITER_INFO& r) { r.recordStatus = 1; });
        Execute(RECORD_MSG_ID_CAMWRITER_ENCODING_STOP);
    }
}

TEST_F(RecordEventTest, AnEventTheEngineRefusesIsReportedStoppedWithoutAName) {
    Start();
    // Stops the engine past the record layer, so recordStatus stays 1: the event passes the state
    // check and fails only when the engine is asked to start it.
    RECORD_KXR_Stop();  // the engine is gone while the record layer still records
    TakeReports();
    Execute(RECORD_MSG_ID_CAMWRITER_ENCODING_GSENSOR);
    const std::vector<IPCMessage> r = TakeReports();
    // 1109, the stop, comes alone: no start was reported before it. A size of 0 means that it
    // names no file.
    ASSERT_EQ(IdsOf(r), std::vector<int>{1109});
    EXPECT_EQ(r[0].size, 0);
    EXPECT_EQ(RecordGetInfo().eventStatus, 0);
    EXPECT_TRUE(log_.Has("Event End - (GSENSOR) Fail"));
}

// A snapshot request and what it reports: its start, its own stop report,
// the front picture's stop report with the picture's name and an update.
// Returns that name.
std::string Snapshot(const rectest::LogCapture& log) {
    SystemMessage m{RECORD_MSG_TYPE_RECORD, RECORD_MSG_ID_CAMWRITER_ENCODING_SNAPSHOT, 0, 0, nullptr};
    RecordExecute(m);
    std::vector<IPCMessage> r;
    // The picture is written on another thread, and TakeReports empties the queue each time, so
    // the reports are gathered in r until all four are there.
    EXPECT_TRUE(bbtest::WaitFor(
        [&] {
            for (const IPCMessage& x : TakeReports()) r.push_back(x);
            return r.size() >= 4;
        },
        3000ms))
        << log.Text();
    // The picture may be done before the request's own report is sent.
    std::vector<int> ids = IdsOf(r);
    EXPECT_EQ(ids.size(), 4u);
    // Only the start has a fixed place. The reports after it are counted, not compared in order.
    // The empty check is needed because a failed EXPECT does not leave the function.
    EXPECT_EQ(ids.empty() ? 0 : ids[0], 1115);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1116), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1131), 1);
    std::string name;
    for (const IPCMessage& x : r) {
        if (x.id == 1116 && x.data[0] == '/') name = NameOf(x);  // the other one carries the record
    }
    return name;
}

TEST_F(RecordEventTest, ASnapshotIsAPictureOfEachChannelReportedOnceWithOrWithoutAnEvent) {
    // The picture takes its kind from the clip under way: during a G-sensor event, engine status
    // 2, it ends in _EVT_1.jpg, during a manual one, status 8, in _USR_1.jpg.
    struct Case {
        int event;  // running before, 0 none
        int engine;
        const char* ending;
    } cases[] = {
        {0, 1, "_USR_1.jpg"},  // a snapshot of its own is a manual picture
        {RECORD_MSG_ID_CAMWRITER_ENCODING_GSENSOR, 2, "_EVT_1.jpg"},
        {RECORD_MSG_ID_CAMWRITER_ENCODING_MANUAL, 8, "_USR_1.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        Start();
        if (c.event != 0) Execute(c.event);
        // Waits until the writer is in the event's clip; a snapshot asked for earlier could still
        // be named after the drive clip.
        ASSERT_TRUE(EngineAt(c.engine));
        const int eventStatus = RecordGetInfo().eventStatus;
        TakeReports();
        const std::string name = Snapshot(log_);
        // rfind with position 0 tries the start of the name only, so 0 means that it begins with
        // the folder.
        EXPECT_EQ(name.rfind("/mnt/mmc/JPEG/", 0), 0u) << name;
        // Leaves the case on a short or empty name, since size() - 10 below would wrap. Each
        // ending in the table is ten characters long.
        ASSERT_GT(name.size(), 10u);
        EXPECT_EQ(name.substr(name.size() - 10), c.ending);
        // FF D8 are the two bytes every JPEG begins with, so a picture was written and not merely
        // named.
        EXPECT_EQ(services_->Board().Read(name).substr(0, 2), "\xff\xd8");
        EXPECT_EQ(RecordGetInfo().snapshotStatus, 0);
        // The picture reported under its clip's kind ends no event: the clip
        // goes on and its own close ends it.
        EXPECT_EQ(RecordGetInfo().eventStatus, eventStatus);
        EXPECT_TRUE(EngineAt(c.engine));
        Execute(RECORD_MSG_ID_CAMWRITER_ENCODING_STOP);
        TakeReports();
    }
    EXPECT_TRUE(log_.Has("RECORD_KXR_FileMan_UserRecDone."));
    EXPECT_TRUE(log_.Has("RECORD_KXR_FileMan_ParkRecDone."));
}

TEST_F(RecordEventTest, FileClosesReportByKindAndOnlyWhenTheStateMatches) {
    // Kind 2 ends event 1, kind 4 event 2 and kind 8 event 3, each only while that event is the
    // current one. Kind 2 with eventStatus 1 reports 1109 and then 1131 and leaves 0; with
    // eventStatus 3 it reports nothing and leaves the 3. A drive clip, kind 1, is reported but
    // ends no event. For kind 4 the park time-lapse flag changes the report from 1114 to 1117 and
    // no event is needed.
    struct Case {
        int kind, channel, eventStatus, snapshotStatus;
        uint8_t timelapsePark;
        std::vector<int> reports;
        int eventAfter, snapshotAfter;
        // Last and with a default, so that just the rows about pictures have to give a name.
        const char* name = "/mnt/mmc/x.avi";
    } cases[] = {
        {0, 1, 0, 0, 0, {}, 0, 0},
        {1, 1, 1, 0, 0, {1128, 1131}, 1, 0},
        {2, 1, 1, 0, 0, {1109, 1131}, 0, 0},
        {2, 1, 3, 0, 0, {}, 3, 0},  // a late close cannot end a newer event
        {4, 1, 0, 0, 1, {1117, 1131}, 0, 0},
        {4, 2, 2, 0, 0, {1114, 1131}, 0, 0},
        {4, 1, 0, 0, 0, {}, 0, 0},
        {8, 1, 3, 0, 0, {1111, 1131}, 0, 0},
        {8, 1, 2, 0, 0, {}, 2, 0},
        {8, 1, 3, 0, 0, {}, 3, 0, "/mnt/mmc/JPEG/y.jpg"},  // a picture ends no event
        {4, 1, 0, 0, 1, {}, 0, 0, "/mnt/mmc/JPEG/y.JPG"},
        {16, 2, 0, 4, 0, {}, 0, 4},  // the rear picture leaves the snapshot pending
        {16, 1, 0, 4, 0, {1116, 1131}, 0, 0},
        {16, 1, 0, 0, 0, {}, 0, 0},
        {32, 1, 1, 0, 0, {1109, 1131}, 0, 0},
        {64, 1, 1, 0, 0, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " channel " << c.channel << " event "
                                          << c.eventStatus);
        // Each row writes all the state its result depends on, so nothing carries over from the
        // row before. No recording is needed, as the close is called directly.
        RecordEditInfo([&](CAMWRITER_INFO& r) {
            r.eventStatus = c.eventStatus;
            r.snapshotStatus = c.snapshotStatus;
            r.timelapse.timelapsePark = c.timelapsePark;
        });
        // The result is 1 for each row, also where the close is ignored, so only the reports and
        // the record tell the two apart.
        EXPECT_EQ(RecordFileClose(c.kind, c.channel, c.name), 1);
        const std::vector<IPCMessage> r = TakeReports();
        EXPECT_EQ(IdsOf(r), c.reports);
        if (!r.empty()) {
            // The report for the kind comes first and carries the file name; the update behind it
            // is checked by its id alone.
            EXPECT_EQ(NameOf(r[0]), c.name);
        }
        EXPECT_EQ(RecordGetInfo().eventStatus, c.eventAfter);
        EXPECT_EQ(RecordGetInfo().snapshotStatus, c.snapshotAfter);
    }
    EXPECT_TRUE(log_.Has(">>>>> GSensor Event is finished. but event status is not gsensor. What?(status:3) <<<<<"));
    EXPECT_TRUE(log_.Has(">>>>> Rear Cam[2] User Jpeg is finished"));
}

TEST_F(RecordEventTest, MotionIsReportedAtMostOnceASecondAndAClockSetBackResetsTheCount) {
    // Motion is reported for a recording in park mode. Both are written into the record, with no
    // engine running.
    RecordEditInfo([](CAMWRITER_INFO& r) {
        r.recordStatus = 1;
        r.recordMode = 1;
    });
    // Motion times are the board clock's, which this test runs faster.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const time_t before = BoardWallTime();
        // With the clock at 100 the last report is put at 99: the first motion is one second later
        // and is reported, the second comes zero seconds after it and is dropped. Both come from
        // the same clock second only if the check below still reads 100.
        RecordSetLastMotionTime(before - 1);
        RecordMotionDetected(0, 1);
        RecordMotionDetected(1, 1);
        if (BoardWallTime() != before) continue;  // the second turned over in between
        EXPECT_EQ(IdsOf(TakeReports()), std::vector<int>{1112});
        break;
    }
    // A last report 100 seconds ahead is what a clock set back leaves behind. This motion is not
    // reported, but the stored time is brought back to now; otherwise motion would stay silent
    // until the clock had caught up.
    RecordSetLastMotionTime(BoardWallTime() + 100);
    RecordMotionDetected(0, 1);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_LE(RecordLastMotionTime(), BoardWallTime());
    EXPECT_TRUE(log_.Has("Motion detect interval time is reversed. reset detect time."));
    // No report for a state of 0 or while an event runs.
    RecordSetLastMotionTime(0);
    RecordMotionDetected(0, 0);
    RecordEditInfo([](CAMWRITER_INFO& r) { r.eventStatus = 2; });
    RecordMotionDetected(0, 1);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(RecordEventTest, EngineEventTypesAndPictureKinds) {
    Start();
    // The event type and the status the engine then shows are different numbers: type 3 leads to
    // status 8 and type 2 to status 4, while types 1 and 8 both lead to 2. A status of 0 in a row
    // means that it is not checked.
    struct Case {
        int type, result, status;
    } events[] = {{1, 0, 2}, {8, 0, 2}, {3, 0, 8}, {2, 0, 4}, {5, 1, 0}};
    for (const Case& c : events) {
        SCOPED_TRACE(c.type);
        // 0 is success here and 1 the refusal of an unknown type, whereas the picture call below
        // refuses with -1.
        EXPECT_EQ(RECORD_KXR_EventStart(c.type), c.result);
        if (c.status != 0) {
            EXPECT_TRUE(EngineAt(c.status)) << EngineStatus();
        }
    }
    EXPECT_TRUE(log_.Has("Event Start - invalid type:5"));
    for (int type : {5, 6, 0}) EXPECT_EQ(RECORD_KXR_Jpeg_Capture(type), -1) << type;
    EXPECT_TRUE(log_.Has("RECORD_KXR_Jpeg_Capture (type: 6) - type 6 is not supported!"));
}

}  // namespace
