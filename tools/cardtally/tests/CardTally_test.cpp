#include "CardTally.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "BoardVolume.h"
#include "TestBoard.h"
#include "setting.h"

namespace {

constexpr const char* kReport = "/mnt/mmc/sd_file_count_info.csv";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The report as the Parts' steps give it, written out a second time in the
// plainest form, from the records the settings store answers. Counts never
// go below 0 (a card smaller than its reserve).
std::string ExpectedReport(uint64_t card) {
    const char* bitrates[] = {"BITRATE_LOW", "BITRATE_MIDDLE", "BITRATE_HIGH"};
    const char* types[] = {"DriveFirst", "EventFirst", "ParkFirst", "DriveOnly"};
    const char* kinds[] = {"INF", "EVENT", "PARK", "MANUAL", "EVENT_JPG", "USER_JPG", "PARK_EVENT"};
    const int keptBitrate = GetSettingValue(0), keptType = GetSettingValue(124);
    char line[512];
    snprintf(line, sizeof line, "sdSize(%llu (%d MB))\n\n", static_cast<unsigned long long>(card),
             static_cast<int>(card / 1048576));
    std::string out = line;
    for (int b = 0; b < 3; ++b) {
        SaveSettingValue(0, b);
        CAMWRITER_FIXED_SIZE sz{};
        int32_t d[11] = {};
        GetRecordFixedSize(0, 2, &sz, d);
        const int64_t size[7] = {sz.fixedDrv[0], sz.fixedEvt[0], sz.fixedPark[0], sz.fixedUser[0],
                                 sz.fixedJpeg[0], sz.fixedJpeg[0], sz.fixedParkEvt[0]};
        const int64_t clip[7] = {d[0], d[3], d[6], d[8], 0, 0, d[10]};
        const int64_t lapse[7] = {d[1], 0, d[4], 0, 0, 0, 0};
        out += std::string("Bitrate(") + bitrates[b] + ")\n";
        for (int t = 0; t < 4; ++t) {
            SaveSettingValue(124, t);
            CAMWRITER_SD_RATIO r[2] = {};
            GetMemorySpaceAssignRatio(0, r);
            out += std::string("TypeName(") + types[t] + ")\n";
            out += "RecName,ratio,fileSize,fileCount,fileDuration,totalFileDuration,timelapsfileDuration,"
                   "totalTimelapsFileDuration\n";
            const bool manualFiles = r[0].numManual != 0;
            const bool snap[7] = {false, false, false, manualFiles, true, true, false};
            int64_t reserve = 200LL * 1024 * 1024;
            for (int c = 0; c < 2; ++c) {
                const int64_t v[7] = {r[c].ratioDrive,   r[c].ratioEvent,   r[c].ratioPark,
                                      c == 0 && !manualFiles ? r[0].ratioManual : r[c].numManual,
                                      r[c].numEventJpeg, r[c].numUserJpeg, r[c].ratioParkEvent};
                if (snap[3] && v[3] != 0) reserve += (v[3] + 1) * size[3];
                if (v[4] != 0) reserve += v[4] * size[4] + 5LL * 1024 * 1024;
                if (v[5] != 0) reserve += v[5] * size[5] + 5LL * 1024 * 1024;
                const int64_t space = static_cast<int64_t>(card) - reserve;
                for (int k = 0; k < 7; ++k) {
                    if (v[k] == 0) continue;
                    int64_t n = v[k];
                    if (!snap[k]) {
                        n = space > 0 ? static_cast<int64_t>(std::floor(v[k] * static_cast<double>(space) / 100)) /
                                                size[k] - 1
                                      : 0;
                        if (n < 0) n = 0;
                    }
                    snprintf(line, sizeof line, "%s,%d,%lld (%.2f MB),%d,%lld,%lld,%lld,%lld\n", kinds[k],
                             static_cast<int>(v[k]), static_cast<long long>(size[k]), size[k] / 1048576.0,
                             static_cast<int>(n), static_cast<long long>(clip[k] / 1000),
                             static_cast<long long>(clip[k] / 1000 * n), static_cast<long long>(lapse[k] / 1000),
                             static_cast<long long>(lapse[k] / 1000 * n));
                    out += line;
                }
            }
            out += "\n";
        }
    }
    SaveSettingValue(0, keptBitrate);
    SaveSettingValue(124, keptType);
    return out;
}

class CardTallyProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Stored settings the run must leave as they are.
        SettingTestReset();
        ASSERT_EQ(SaveSettingValue(0, 2), 1);
        ASSERT_EQ(SaveSettingValue(124, 1), 1);
        ASSERT_EQ(SettingSave(0), 1);
        stored_ = board_.Read(SettingStorePath(0));
        ASSERT_FALSE(stored_.empty());
    }
    // Runs cardtally in the board root, the card's modelled size set to mib
    // when it is above 0; returns the report and the exit status.
    std::string Run(int mib, int* status) {
        const std::string bin = bbtest::ProgramDir() + "/cardtally";
        const std::string report = board_.Path(kReport);
        if (mib > 0) {
            std::string error;
            EXPECT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", "bsize", "1048576", &error)) << error;
            EXPECT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", "blocks", std::to_string(mib), &error)) << error;
        }
        std::string cmd = "BB_BOARD_ROOT='" + board_.Root() + "' ";
        cmd += "'" + bin + "' && cp '" + report + "' '" + board_.Root() + "/report.csv'";
        std::string out;
        *status = bbtest::RunCapture(cmd + " 2>&1", &out);
        EXPECT_EQ(out, "");
        return board_.Read("/report.csv");
    }

    bbtest::TestBoard board_;
    std::string stored_;
};

}  // namespace

TEST_F(CardTallyProgram, ReportEqualsTheFiguresOfEveryBitrateAndType) {
    // The board's default card: 485,942 clusters of 32 KiB.
    const uint64_t hostCard = 485942ULL * 32768;
    int status = -1;
    EXPECT_EQ(Run(0, &status), ExpectedReport(hostCard));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(board_.Read(SettingStorePath(0)), stored_);
}

TEST_F(CardTallyProgram, ReportForCardsOfGivenSizes) {
    struct Card {
        int mib;
        std::vector<std::string> lines;  // worked out by hand
    };
    const Card cards[] = {
        // Low bit rate, drive first: 44367872-byte drive clips; the reserve is
        // 200 MiB + 11 manual files of 29622272 (10 s pre-time + 30 s) + 2 x
        // (50 x 512 KiB + 5 MiB) = 598474752 for channel 1, and the files
        // without the 200 MiB (388759552) again for channel 2 on top:
        // floor(floor(0.60 x 16581394432) / 44367872) - 1 = 223,
        // floor(floor(0.60 x 16192634880) / 44367872) - 1 = 217.
        {16384,
         {"sdSize(17179869184 (16384 MB))", "INF,60,44367872 (42.31 MB),223,60,13380,300,66900",
          "INF,60,44367872 (42.31 MB),217,60,13020,300,65100"}},
        // Smaller than channel 2's reserve, and than one file of channel 1's share.
        {512, {"sdSize(536870912 (512 MB))", "INF,60,44367872 (42.31 MB),0,60,0,300,0"}},
    };
    for (const Card& c : cards) {
        SCOPED_TRACE(c.mib);
        int status = -1;
        const std::string report = Run(c.mib, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(report, ExpectedReport(static_cast<uint64_t>(c.mib) << 20));
        const std::vector<std::string> lines = Lines(report);
        for (const std::string& l : c.lines) EXPECT_TRUE(Has(lines, l)) << l;
    }
    EXPECT_EQ(board_.Read(SettingStorePath(0)), stored_);
}

TEST(CardTallyReport, RowsOfEachChannelFromTheRatioRecord) {
    CardTallyInput in;
    in.cardSize = 4ULL << 30;
    for (int b = 0; b < 3; ++b) {
        in.sizes[b] = {{100 << 20}, {50 << 20}, {100 << 20}, {20 << 20}, {1 << 20}, {30 << 20}};
        const int32_t d[11] = {60000, 300000, 10000, 30000, 600000, 5000, 60000, 10000, 20000, 10000, 30000};
        memcpy(in.durations[b], d, sizeof d);
    }
    in.sizes[2].fixedPark[0] = 0;  // a kind without a file size
    // Type 0: no park share on channel 1, the manual kind by ratio (no file count).
    in.ratios[0][0] = {50, 0, 10, 20, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0};
    in.ratios[0][1] = {30, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Type 1: manual files on both channels.
    in.ratios[1][0] = in.ratios[1][1] = {50, 30, 10, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Type 2: snapshots larger than the card.
    in.ratios[2][0] = in.ratios[2][1] = {100, 50, 0, 0, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 0};
    in.ratios[3][0] = in.ratios[3][1] = {60, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::string> l = Lines(CardTallyReport(in));
    // Bit rate 0, type 0 (lines 4 to 13). Channel 1: reserve 200 MiB + 4 MiB
    // + 5 MiB, space 4096 - 209 = 3887 MiB; channel 2 adds no snapshots.
    const std::vector<std::string> type0 = {
        "TypeName(DriveFirst)",
        "RecName,ratio,fileSize,fileCount,fileDuration,totalFileDuration,timelapsfileDuration,totalTimelapsFileDuration",
        "INF,50,104857600 (100.00 MB),18,60,1080,300,5400",     // floor(1943.5 MiB / 100 MiB) - 1
        "EVENT,10,52428800 (50.00 MB),6,30,180,0,0",            // floor(388.7 / 50) - 1
        "MANUAL,20,20971520 (20.00 MB),37,20,740,0,0",          // a ratio: floor(777.4 / 20) - 1
        "EVENT_JPG,4,1048576 (1.00 MB),4,0,0,0,0",
        "PARK_EVENT,5,31457280 (30.00 MB),5,30,150,0,0",        // floor(194.35 / 30) - 1
        "INF,30,104857600 (100.00 MB),10,60,600,300,3000",      // floor(0.3 x 3887 / 100) - 1
        "PARK,10,104857600 (100.00 MB),2,60,120,600,1200",      // floor(387.8 / 100) - 1
        "",
    };
    ASSERT_GE(l.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(l.begin() + 3, l.begin() + 13), type0);
    EXPECT_EQ(l[0], "sdSize(4294967296 (4096 MB))");
    EXPECT_EQ(l[2], "Bitrate(BITRATE_LOW)");
    // Type 1: ten manual files per channel, and channel 2 counted against a
    // reserve that already holds channel 1's eleven: 200 + 220 and then
    // + 220 MiB, space 3676 and 3456 MiB.
    EXPECT_EQ(l[13], "TypeName(EventFirst)");
    const std::vector<std::string> type1 = {
        "INF,50,104857600 (100.00 MB),17,60,1020,300,5100",  // floor(1838 / 100) - 1
        "EVENT,10,52428800 (50.00 MB),6,30,180,0,0",         // floor(367.6 / 50) - 1
        "PARK,30,104857600 (100.00 MB),10,60,600,600,6000",  // floor(1102.8 / 100) - 1
        "MANUAL,10,20971520 (20.00 MB),10,20,200,0,0",
        "INF,50,104857600 (100.00 MB),16,60,960,300,4800",   // floor(1728 / 100) - 1
        "EVENT,10,52428800 (50.00 MB),5,30,150,0,0",         // floor(345.6 / 50) - 1
        "PARK,30,104857600 (100.00 MB),9,60,540,600,5400",   // floor(1036.8 / 100) - 1
        "MANUAL,10,20971520 (20.00 MB),10,20,200,0,0",
    };
    EXPECT_EQ(std::vector<std::string>(l.begin() + 15, l.begin() + 23), type1);
    // At the high bit rate: no video file fits beside 5000 snapshots (type
    // 2), and a kind of file size 0 counts none (type 3: 200 MiB reserve,
    // floor(0.6 x 3896 / 100) - 1 = 22 drive files).
    const auto high = std::find(l.begin(), l.end(), "Bitrate(BITRATE_HIGH)");
    ASSERT_NE(high, l.end());
    const auto park = std::find(high, l.end(), "TypeName(ParkFirst)");
    ASSERT_NE(park, l.end());
    EXPECT_EQ(std::vector<std::string>(park + 2, park + 5),
              (std::vector<std::string>{"INF,100,104857600 (100.00 MB),0,60,0,300,0", "PARK,50,0 (0.00 MB),0,60,0,600,0",
                                        "EVENT_JPG,5000,1048576 (1.00 MB),5000,0,0,0,0"}));
    const auto only = std::find(high, l.end(), "TypeName(DriveOnly)");
    ASSERT_NE(only, l.end());
    EXPECT_EQ(std::vector<std::string>(only + 2, only + 4),
              (std::vector<std::string>{"INF,60,104857600 (100.00 MB),22,60,1320,300,6600",
                                        "PARK,40,0 (0.00 MB),0,60,0,600,0"}));
}

TEST(CardTallyRun, FailuresLeaveTheSettingsAsTheyWere) {
    bbtest::TestBoard board;
    SettingTestReset();
    SettingLoad(0);
    ASSERT_EQ(SaveSettingValue(0, 2), 1);
    ASSERT_EQ(SaveSettingValue(124, 1), 1);
    // The report path is taken by a folder: the report cannot be written.
    ASSERT_EQ(mkdir(board.Path(kReport).c_str(), 0755), 0);
    int status = 0;
    ::testing::internal::CaptureStderr();
    status = CardTallyRun();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "write_file is failed!\n");
    EXPECT_EQ(GetSettingValue(0), 2);
    EXPECT_EQ(GetSettingValue(124), 1);
    struct stat st {};
    EXPECT_NE(stat(board.Path("/mnt/mmc/sd_file_count_info.csv.tmp").c_str(), &st), 0);

    // No card folder at all: no size, nothing changed.
    ASSERT_EQ(bbtest::RunCapture("rm -rf '" + board.Path("/mnt/mmc") + "'", &err), 0);
    ::testing::internal::CaptureStderr();
    status = CardTallyRun();
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Failed!\nGetStorageSize is failed!\n");
    EXPECT_EQ(GetSettingValue(0), 2);
    EXPECT_EQ(GetSettingValue(124), 1);
}
