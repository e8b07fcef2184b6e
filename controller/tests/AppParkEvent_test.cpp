/*
 * Checks how parking events are counted, kept over a power cycle and announced to the driver.
 * While parked, the counts live in AppState(), and AppParkEventSave() writes them with the park
 * start into a 128-byte text record on the card. AppParkEventLoad() either restores them for more
 * parking or, in drive mode, hands them to the shared MAINCTL_INFO and clears the record.
 * AppParkEventCount() makes the same hand-over at a return without a restart, and
 * AppParkEventNotiWithoutGUI() then announces and clears the figures, so it has to come after one
 * of those two.
 */
#include "AppParkEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "AppShared.h"
#include "AppUiThread.h"
#include "BoardPath.h"
#include "TimestampQueue.h"
#include "appprocess.h"
#include "setting.h"

namespace {

constexpr const char* kRecord = "/mnt/mmc/CONFIG/parkevent.txt";

class ParkEvent : public ::testing::Test {
protected:
    void SetUp() override { SettingTestReset(); }
    void TearDown() override { SettingTestReset(); }

    // Puts the unit into parking, record mode 1, with the given counts. The shared info needs its
    // lock, which the inner block releases before the counts in AppState() are written.
    void Parked(int g, int m, MAINCTL_TIME start = {2026, 12, 24, 22, 5, 9}) {
        {
            std::lock_guard<std::mutex> lock(AppInfoLock());
            AppGetInfo()->recordMode = 1;
            AppGetInfo()->parkStartTime = start;
        }
        AppState().parkGsensorCount = g;
        AppState().parkMotionCount = m;
    }
    std::string Record() { return s_.Board().Read(kRecord); }
    // The bytes as they are, without the line end a board value gets.
    void WriteRecord(const std::string& bytes) {
        std::ofstream(s_.Board().Path(kRecord), std::ios::binary | std::ios::trunc) << bytes;
    }
    MAINCTL_INFO Info() {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        return *AppGetInfo();
    }

    // Built before SetUp() and destroyed after TearDown(), so both resets run while the board
    // exists.
    bbtest::AppScenario s_;
};

TEST_F(ParkEvent, TheRecordSurvivesAPowerCycleAndKeepsItsParkStart) {
    Parked(2, 1);
    EXPECT_EQ(AppParkEventSave(), 1);
    std::string rec = Record();
    ASSERT_EQ(rec.size(), 128u);
    // The time line takes 20 bytes with its line end and each one-digit count 2, so the fourth
    // line starts at 24. It is another 20-byte time, which puts the first padding byte at 44.
    ASSERT_EQ(rec.compare(0, 24, "2026/12/24 22:05:09\n2\n1\n"), 0) << rec;
    int y, mo, d, h, mi, sec;
    EXPECT_EQ(sscanf(rec.c_str() + 24, "%4d/%2d/%2d %2d:%2d:%2d\n", &y, &mo, &d, &h, &mi, &sec), 6);
    EXPECT_EQ(rec.find('\0'), 44u);
    EXPECT_EQ(rec.find_first_not_of('\0', 44), std::string::npos) << "zero-padded";

    // A later save of the same parking period (after a sleep) keeps line 1.
    Parked(3, 4, MAINCTL_TIME{2027, 1, 1, 0, 0, 0});
    // The state now says 2027, so a first line that still says 2026 must have been taken over from
    // the record on the card.
    AppParkEventSave();
    EXPECT_EQ(Record().compare(0, 24, "2026/12/24 22:05:09\n3\n4\n"), 0);

    // The next start in parking goes on counting from the record.
    EXPECT_EQ(AppParkEventLoad(1), 1);
    EXPECT_EQ(AppState().parkGsensorCount, 3);
    EXPECT_EQ(AppState().parkMotionCount, 4);
    // Parked() left 2027 here, so 2026 shows that the load restored the start.
    EXPECT_EQ(Info().parkStartTime.year, 2026);
    EXPECT_EQ(Info().parkStartTime.second, 9);
    EXPECT_EQ(Record().size(), 128u) << "kept";

    // A start in drive mode reports the counts and clears the record.
    EXPECT_EQ(AppParkEventLoad(0), 1);
    EXPECT_EQ(Info().parkGsensorEventNum, 3);
    EXPECT_EQ(Info().parkMotionEventNum, 4);
    EXPECT_EQ(AppState().parkGsensorCount, 0);
    // Clearing overwrites the record with 128 zero bytes; the file itself stays.
    EXPECT_EQ(Record(), std::string(128, '\0'));
    EXPECT_EQ(AppParkEventLoad(1), 0) << "a cleared record holds nothing";
}

TEST_F(ParkEvent, ASaveWithoutEventsWritesOnlyForTheSleepAndDrivingClearsTheRecord) {
    Parked(0, 0);
    EXPECT_EQ(AppParkEventSave(), 0);
    EXPECT_FALSE(BoardAccess(kRecord, 0) == 0);
    SetSleepMode(1);
    // Nothing but sleep mode has changed since the save that returned 0, so it alone makes the
    // zero counts worth writing.
    EXPECT_EQ(AppParkEventSave(), 1);
    EXPECT_EQ(Record().compare(0, 24, "2026/12/24 22:05:09\n0\n0\n"), 0);
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->recordMode = 0;
    }
    AppParkEventSave();
    EXPECT_EQ(Record(), std::string(128, '\0'));
}

TEST_F(ParkEvent, ADamagedRecordReadsAsNoEvents) {
    // Serves as the first and the fourth line, so that a row built on it fails for its one flaw
    // only.
    const std::string ok4 = "2026/12/24 22:05:09\n";
    const std::string rows[] = {
        "",
        std::string(128, '\0'),
        ok4 + "5\n",                                      // cut after two lines
        ok4 + "5\n6\n2026/12/24 23:00",                   // the last line without its end
        "garbage\n5\n6\n" + ok4,                          // no time
        ok4 + "-3\n1\n" + ok4,                            // a negative count
        ok4 + "99999999999\n1\n" + ok4,                   // a count no int holds
        ok4 + "5x\n1\n" + ok4,                            // trailing junk
        "2026/13/24 22:05:09\n5\n6\n" + ok4,              // month 13
        std::string("\xff\xfe\x01\n\x02\n\x03\n\x04\n"),  // binary junk
    };
    for (const std::string& r : rows) {
        WriteRecord(r);
        // A stale count that the load has to overwrite; without it a load that did nothing would
        // pass.
        AppState().parkGsensorCount = 77;
        EXPECT_EQ(AppParkEventLoad(1), 0) << r;
        EXPECT_EQ(AppState().parkGsensorCount, 0) << r;
        EXPECT_EQ(AppState().parkMotionCount, 0) << r;
        EXPECT_EQ(Info().parkGsensorEventNum, 0) << r;
        EXPECT_EQ(Info().parkMotionEventNum, 0) << r;
        EXPECT_EQ(Record(), r) << "kept as it was";
    }
}

TEST_F(ParkEvent, EventsOfTheLastNinetySecondsAreTakenBackAtTheReturn) {
    struct Row {
        std::vector<int> agoSeconds;  // pushed oldest first
        int count, left;
    };
    // Of {200, 30} only the event 30 s ago is younger than 90 s, so 2 becomes 1. Of the five
    // pushes the queue still holds 30, 20 and 10, so 5 becomes 2. In the last row the count is 0
    // already and must not fall to -1.
    const Row rows[] = {
        {{200, 30}, 2, 1},
        {{50, 40, 30, 20, 10}, 5, 2},  // only the three newest are in the queue
        {{95, 91}, 2, 2},
        {{30}, 0, 0},
    };
    for (const Row& r : rows) {
        Parked(r.count, 3);
        // Any content will do: the file only has to exist for its deletion to show.
        WriteRecord("x");
        TimestampQueueInit(&AppState().parkGsensorTimes);
        const int32_t now = static_cast<int32_t>(Clock_GetSystemTime());
        for (int ago : r.agoSeconds) TimestampQueuePush(&AppState().parkGsensorTimes, now - ago);
        AppParkEventCount();
        EXPECT_EQ(Info().parkGsensorEventNum, r.left) << r.count;
        // Only the G-sensor count is reduced; the motion count is handed over whole.
        EXPECT_EQ(Info().parkMotionEventNum, 3);
        EXPECT_EQ(AppState().parkGsensorCount, 0);
        EXPECT_NE(BoardAccess(kRecord, 0), 0) << "deleted";
    }
}

TEST_F(ParkEvent, TheCountsAreAnnouncedOnceUnlessTheSettingSaysOtherwise) {
    SettingLoad(0);
    Parked(2, 1);
    AppParkEventCount();
    EXPECT_EQ(AppParkEventNotiWithoutGUI(), 1);
    EXPECT_EQ(Info().parkGsensorEventNum, 0);
    EXPECT_EQ(Info().parkStartTime.year, 0);
    // Prompts so far are dropped, so the one expected below is played by the pumped loop.
    s_.TakePrompts();
    s_.Pump();
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{"Play(7,-1,-1,50)"});
    EXPECT_EQ(AppParkEventNotiWithoutGUI(), 0) << "nothing left to announce";

    SetParkEventNotiTypeValue(1);
    Parked(2, 1);
    AppParkEventCount();
    // With this setting at 1 nothing is announced, yet the counts are used up.
    EXPECT_EQ(AppParkEventNotiWithoutGUI(), 0);
    EXPECT_EQ(Info().parkGsensorEventNum, 0) << "cleared all the same";
    s_.Pump();
    EXPECT_TRUE(s_.TakePrompts().empty());
}

}  // namespace
