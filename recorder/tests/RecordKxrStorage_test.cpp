// Card set-up in-process on a test board: which kinds get folders, quotas
// and reserves, what the controller is told, and the storage error check.
#include <gtest/gtest.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "BoardVolume.h"
#include "CalendarTime.h"
#include "ControllerPeer.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "TestBoard.h"

namespace {

using rectest::FilesIn;

// The board services and the log capture are members, so each test gets its own. What outlives a
// test is the shared information record, the queued reports and the open card, and SetUp and
// TearDown clear those.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordSharedReset();
        rectest::TakeReports();
    }
    void TearDown() override { RECORD_KXR_FileMan_DeInit(); }
    // Puts the record in place before RECORD_KXR_StorageInit, which takes no argument and so can
    // learn the kinds and ratios only from shared state, then sets up the cards for type 1. The
    // result is 0 for usable cards, -1 when no kind is enabled and 2 when the second card cannot
    // be used.
    int SdInit(const CAMWRITER_INFO& info) {
        RecordEditInfo([&](CAMWRITER_INFO& r) { r = info; });
        RECORD_KXR_StorageInit();
        int count = -1;
        return RECORD_KXR_SD_Init(1, info.rtcTm, &count);
    }
    bool Exists(const std::string& boardPath) const {
        return access(services_.Board().Path(boardPath).c_str(), F_OK) == 0;
    }
    // The time the card set-up reported to the controller (1118).
    struct tm Reported() {
        for (const IPCMessage& m : rectest::TakeReports()) {
            if (m.id != 1118) continue;
            EXPECT_EQ(m.size, 44);
            CalendarTime ct{};
            memcpy(&ct, m.data, sizeof ct);
            return CalendarTimeToTm(ct);
        }
        ADD_FAILURE() << "no 1118";
        // A zero time has tm_year 0, which is just what the quota test expects, so a missing
        // report has to fail the test by itself above.
        return tm{};
    }

    rectest::RecorderServices services_;
    rectest::LogCapture log_;
};

CalendarTime Calendar(int year, int mon, int day, int h, int m, int s) {
    return CalendarTimeFromTm(rectest::TmOf(year, mon, day, h, m, s));
}

TEST_F(StorageTest, KindsGetFoldersQuotasAndReservesFromTheInformationRecord) {
    struct Case {
        const char* what;
        std::function<void(CAMWRITER_INFO&)> change;
        int result;
        std::map<std::string, int> reserves;  // folder -> reserve files; -1: no folder
    } cases[] = {
        {"the small record: every video kind, no snapshots, no fixed size",
         [](CAMWRITER_INFO&) {}, 0, {{"INF", 0}, {"EVENT", 0}, {"PARK", 0}, {"USER", 0}, {"JPEG", -1}}},
        {"an event ratio of 0 gives the event kind no entry", [](CAMWRITER_INFO& r) { r.sdRatio[0].ratioEvent = 0; },
         0, {{"INF", 0}, {"EVENT", -1}, {"PARK", 0}}},
        // 200 clusters of 32 KiB, 6 of them folders, 40 + 3 kept for the
        // counted kinds: 151 usable, 60 % in files of 4 clusters is 22 and
        // 20 % is 7; the counted kinds get their counts.
        {"fixed-size allocation fills the quotas with reserves of each kind's size",
         [](CAMWRITER_INFO& r) {
             // A file of 131072 bytes fills four 32 KiB clusters and a snapshot of 32768 fills
             // one. Ten USER files therefore keep 40 clusters and three snapshots keep 3, which
             // leaves 200 - 6 - 43 = 151. Of these, 60 % is 90 clusters or 22 whole files, and 20
             // % is 30 clusters or 7.
             r.fixedEnable = 1;
             r.fixedSize.fixedDrv[0] = r.fixedSize.fixedEvt[0] = r.fixedSize.fixedPark[0] =
                 r.fixedSize.fixedUser[0] = 131072;
             r.fixedSize.fixedJpeg[0] = 32768;
             r.sdRatio[0].ejpegEnable = 1;
             r.sdRatio[0].numEventJpeg = 3;
         },
         0, {{"INF", 22}, {"EVENT", 7}, {"PARK", 7}, {"USER", 10}, {"JPEG", 3}}},
        {"no kind enabled: no card to record on",
         [](CAMWRITER_INFO& r) {
             CAMWRITER_SD_RATIO& s = r.sdRatio[0];
             s.infEnable = s.evtEnable = s.parkEnable = s.userEnable = 0;
         },
         -1, {{"INF", -1}, {"USER", -1}}},
        {"kinds on a second card that is not there: card 2 needs formatting",
         [](CAMWRITER_INFO& r) {
             r.sdRatio[1].infEnable = 1;
             r.sdRatio[1].ratioDrive = 50;
         },
         2, {{"INF", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bbtest::TestBoard board;  // a fresh card each
        std::string error;
        ASSERT_TRUE(BoardVolumeSet(board.Root(), "mmcblk0p1", "blocks", "200", &error));
        CAMWRITER_INFO info = rectest::SmallInfo();
        c.change(info);
        EXPECT_EQ(SdInit(info), c.result);
        for (const auto& f : c.reserves) {
            const std::string dir = board.Path("/mnt/mmc/" + f.first);
            if (f.second < 0) {
                EXPECT_NE(access(dir.c_str(), F_OK), 0) << f.first;
                continue;
            }
            const std::vector<std::string> r = FilesIn(dir, ".SYS");
            EXPECT_EQ(static_cast<int>(r.size()), f.second) << f.first;
            for (const std::string& name : r) {
                struct stat st {};
                ASSERT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
                EXPECT_EQ(st.st_size, f.first == "JPEG" ? 32768 : 131072) << name;
                EXPECT_EQ(name.rfind(".RVX_REC_RESERVED", 0), 0u) << name;
            }
        }
        EXPECT_EQ(Reported().tm_year, 0);  // the record's own zero time: no recording found
        // The card must be closed before the next case, because a set-up with the card still open
        // does nothing and the new board would stay untouched. TearDown comes too late for that.
        RECORD_KXR_FileMan_DeInit();
    }
}

TEST_F(StorageTest, ASecondSetUpWhileTheCardIsOpenDoesNothing) {
    ASSERT_EQ(SdInit(rectest::SmallInfo()), 0);
    rectest::TakeReports();
    // Written after the first set-up, so only a second pass of the recovery could find this
    // unfinished clip. That it keeps its temporary name, with no report and no recovery line in
    // the log, shows that the second call stopped early.
    services_.Board().Write("/mnt/mmc/INF/20250102_133005_INF_1.tmp", "cut");
    EXPECT_EQ(SdInit(rectest::SmallInfo()), 0);
    EXPECT_TRUE(Exists("/mnt/mmc/INF/20250102_133005_INF_1.tmp"));
    EXPECT_TRUE(rectest::TakeReports().empty());
    EXPECT_FALSE(log_.Has("RECORD_KXR_FileMan_Recovery"));
}

TEST_F(StorageTest, TheControllerLearnsTheNewestOfItsClockAndTheRecordings) {
    struct Case {
        const char* what;
        const char* file;  // on card 1, or none
        CalendarTime rtc;
        // Year, hour and second are enough to tell the candidates apart: the recordings are named
        // 13:30:05, while the clock stands at 0:00:00 or 8:00:09. In the first case 2025 beats the
        // clock's 2024; in the second 2023 loses to it.
        int year, hour, sec;
    } cases[] = {
        {"a recording newer than the clock", "/mnt/mmc/EVENT/20250102_133005_EVT_1.avi", Calendar(2024, 1, 1, 0, 0, 0),
         2025, 13, 5},
        {"a recording older than the clock", "/mnt/mmc/INF/20230102_133005_INF_2.avi", Calendar(2024, 6, 1, 8, 0, 9),
         2024, 8, 9},
        {"no recording", nullptr, Calendar(2024, 6, 1, 8, 0, 9), 2024, 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bbtest::TestBoard board;
        // The recording has to be on the card before the set-up looks for it. Its content is just
        // four letters, so the expected time can come only from its name.
        if (c.file != nullptr) board.Write(c.file, "clip");
        CAMWRITER_INFO info = rectest::SmallInfo();
        info.rtcTm = c.rtc;
        ASSERT_EQ(SdInit(info), 0);
        const struct tm t = Reported();
        EXPECT_EQ(t.tm_year + 1900, c.year);
        EXPECT_EQ(t.tm_hour, c.hour);
        EXPECT_EQ(t.tm_sec, c.sec);
        RECORD_KXR_FileMan_DeInit();
    }
}

// The refused texts mark the edges of the patterns: a reserve number has four digits, a name may
// not end in camera digit 0, nothing may follow the extension or stand before it, and a time needs
// its last digit. REG_ICASE is what lets the lower-case names through.
TEST(StoragePatterns, TheNamePatternsCompileAndMatchIgnoringCase) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {RECORD_KXR_RESERVE_PATTERN, ".RVX_REC_RESERVED0001.SYS", true},
        {RECORD_KXR_RESERVE_PATTERN, ".rvx_rec_reserved0001.sys", true},
        {RECORD_KXR_RESERVE_PATTERN, ".RVX_REC_RESERVED001.SYS", false},
        {RECORD_KXR_NAME_PATTERN, "20250102_133005_EVT_1.avi", true},
        {RECORD_KXR_NAME_PATTERN, "20250102_133005_evt_2.TMP", true},
        {RECORD_KXR_NAME_PATTERN, "20250102_133005_EVT_0.avi", false},
        {RECORD_KXR_NAME_PATTERN, "20250102_133005_EVT_1.avi;x", false},
        {RECORD_KXR_NAME_PATTERN, "20250102_133005_INF_1_x.avi", false},
        {RECORD_KXR_TIME_PATTERN, "20250102_133005", true},
        {RECORD_KXR_TIME_PATTERN, "20250102_13300", false},
    };
    for (const Case& c : cases) {
        regex_t re;
        ASSERT_EQ(regcomp(&re, c.pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB), 0) << c.pattern;
        EXPECT_EQ(regexec(&re, c.text, 0, nullptr, 0) == 0, c.match) << c.text;
        regfree(&re);
    }
}

TEST_F(StorageTest, AStorageErrorOfEitherCardStopsWithItsReport) {
    // The length is given because the status bytes contain zeros; a string made from the bare
    // literal would end after its first byte.
    services_.Board().Write("/sys/devices/platform/soc/sdc0/sunxi_identify_sd_status", std::string("\x01\0\0\0", 4));
    EXPECT_EQ(RECORD_KXR_StorageCheck(), 0);
    EXPECT_TRUE(rectest::TakeReports().empty());
    // 0x82 is the 130 of the log line checked below. The first card still holds its accepted
    // status, so the failing result can come only from the second.
    services_.Board().Write("/sys/devices/platform/soc/sdc1/sunxi_identify_sd_status", std::string("\x82\0\0\0", 4));
    EXPECT_EQ(RECORD_KXR_StorageCheck(), -1);
    const std::vector<IPCMessage> r = rectest::TakeReports();
    ASSERT_EQ(rectest::IdsOf(r), std::vector<int>{1119});
    int32_t low = 0;
    memcpy(&low, r[0].data, 4);
    EXPECT_EQ(low, 99);
    EXPECT_EQ(RecordGetInfo().offReason, 11);
    EXPECT_TRUE(log_.Has("Storage Error! Checking /sys/devices/platform/soc/sdc1/sunxi_identify_sd_status --> 130"));
}

}  // namespace
