// The recorder's bench aids on a test board: the card's control files, the
// ISP tuning version, the steps of the automatic record-change list and the
// audio dump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordDebug.h"
#include "ControllerPeer.h"
#include "RecordKxr.h"
#include "TestBoard.h"

namespace {

// Each case gets a fresh board, but the settings read from it live in the recorder, outside the
// fixture. A case therefore calls RecordDebugConfigLoad() after it changes a control file.
class DebugTest : public ::testing::Test {
protected:
    void Put(const std::string& boardPath, const char* text) {
        const std::string host = board_.Path(boardPath);
        const std::string dir = host.substr(0, host.rfind('/'));
        // Makes each folder on the way down, as mkdir makes one level at a time; for "/a/b" that
        // is "/a" at 2 and "/a/b" at 4. Starting at 1 skips the leading slash, and failures for
        // folders that exist are ignored.
        for (size_t i = 1; i <= dir.size(); ++i) {
            if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
        }
        board_.Write(boardPath, text);
    }
    void Remove(const std::string& boardPath) { unlink(board_.Path(boardPath).c_str()); }
    bbtest::TestBoard board_;
};

TEST_F(DebugTest, CodecClockFromItsControlFile) {
    struct Row {
        const char* text;  // null: no file
        int clock, enable;
    };
    // Every expected clock is a multiple of 24. 400 rises to 17 * 24 = 408 and 313 to 14 * 24 =
    // 336, 480 stays, and 10 is lifted to 312. A file without a usable number switches the clock
    // off, but no file at all gives 408 switched on. Lines with 0 or -5 are passed over until 480.
    for (const Row& row : {Row{"# comment\n400\n", 408, 1}, Row{"10\n", 312, 1}, Row{"# only\n[section]\n", 0, 0},
                           Row{nullptr, 408, 1}, Row{"313\n", 336, 1}, Row{"0\n-5\n480\n", 480, 1},
                           // The largest values round down to the largest step an int holds.
                           Row{"2147483647\n", 2147483640, 1}, Row{"99999999999999999999\n", 2147483640, 1}}) {
        // Removed first, so the row with null really runs without a file and not with the one from
        // the row before.
        Remove("/mnt/mmc/CONFIG/codec-clk.txt");
        if (row.text != nullptr) Put("/mnt/mmc/CONFIG/codec-clk.txt", row.text);
        RecordDebugConfigLoad();
        const std::string what = row.text != nullptr ? row.text : "(none)";
        EXPECT_EQ(RecordGetCodecClock(), row.clock) << what;
        EXPECT_EQ(RecordGetCodecClockEnable(), row.enable) << what;
        EXPECT_EQ(RecordGetCodecTrick(), 1) << what;
    }
}

TEST_F(DebugTest, IspDebugModeAndDataPath) {
    // Must exist for the row that names it: the row with missing.ini shows that a path to no file
    // is dropped while the mode still becomes 1.
    Put("/mnt/mmc/isp_config/data.ini", "x");
    struct Row {
        const char* text;
        int mode;
        const char* path;
    };
    // The file's presence alone gives mode 1, even when it is empty or holds text; a number such
    // as 3 sets the mode itself, and without the file it is 0.
    for (const Row& row : {Row{nullptr, 0, ""}, Row{"3\n", 3, ""}, Row{"1\n", 1, ""}, Row{"text\n", 1, ""},
                           Row{"", 1, ""}, Row{"/mnt/mmc/isp_config/data.ini\n", 1, "/mnt/mmc/isp_config/data.ini"},
                           Row{"/mnt/mmc/missing.ini\n", 1, ""}}) {
        Remove("/mnt/mmc/CONFIG/isp_debug.txt");
        if (row.text != nullptr) Put("/mnt/mmc/CONFIG/isp_debug.txt", row.text);
        RecordDebugConfigLoad();
        const std::string what = row.text != nullptr ? row.text : "(none)";
        EXPECT_EQ(RecordGetIspDebugMode(), row.mode) << what;
        EXPECT_EQ(RecordGetIspDataPath(), row.path) << what;
    }
}

TEST_F(DebugTest, OptimisationFileAndTuningVersion) {
    Put("/mnt/mmc/isp_config/sub/front_opd_1.ini", "x");
    Put("/mnt/mmc/apifile/isp_ver.txt", "V2.04 tuned\nsecond line\n");
    Remove("/mnt/mmc/CONFIG/isp_debug.txt");
    RecordDebugConfigLoad();
    // Found one folder below isp_config although no control file names it, and with the debug mode
    // off.
    EXPECT_EQ(RecordGetIspOpdFile(), "/mnt/mmc/isp_config/sub/front_opd_1.ini");
    // Only with the ISP debug mode on.
    EXPECT_EQ(RecordReadIspVersion(1), nullptr);
    EXPECT_EQ(RecordGetIspVersion(), "");
    Put("/mnt/mmc/CONFIG/isp_debug.txt", "1\n");
    RecordDebugConfigLoad();
    const char* v = RecordReadIspVersion(1);
    ASSERT_NE(v, nullptr);
    // Only the first line counts, without its line end.
    EXPECT_STREQ(v, "V2.04 tuned");
    EXPECT_EQ(RecordGetIspVersion(), "V2.04 tuned");
    // The first folder holding one wins; a version file that cannot be read
    // ends the search with none.
    Put("/mnt/mmc/isp_config/isp_ver.txt", "V9\n");
    // The version is searched anew at each call, so the new file is seen without loading the
    // settings again.
    EXPECT_STREQ(RecordReadIspVersion(1), "V9");
    chmod(board_.Path("/mnt/mmc/isp_config/isp_ver.txt").c_str(), 0);
    // A process running as root can read the file even with mode 0, so the failure is expected
    // only where the access check confirms it.
    if (access(board_.Path("/mnt/mmc/isp_config/isp_ver.txt").c_str(), R_OK) != 0) {
        EXPECT_EQ(RecordReadIspVersion(1), nullptr);
    }
}

// The count is given apart from the steps, so a case can make the two differ. At most ten steps
// are copied.
RECORD_TEST_LIST List(std::vector<std::pair<const char*, int>> steps, int count) {
    RECORD_TEST_LIST l{};
    l.count = count;
    for (size_t i = 0; i < steps.size() && i < 10; ++i) {
        strncpy(l.step[i].name, steps[i].first, sizeof l.step[i].name);
        l.step[i].seconds = steps[i].second;
    }
    return l;
}

TEST_F(DebugTest, TestListStepsWrapAndStayInTheList) {
    RECORD_TEST_LIST l = List({{"EVT", 5}, {"INF", 10}}, 2);
    std::vector<int> waits;
    // Five calls on two steps move the cursor 1, 0, 1, 0, 1, which is why it ends at 1.
    for (int i = 0; i < 5; ++i) waits.push_back(RecordTestStep(&l));
    EXPECT_EQ(waits, (std::vector<int>{5, 10, 5, 10, 5}));
    EXPECT_EQ(l.current, 1);
    // A cursor past the steps starts again at the first; an unknown or
    // unterminated name calls nothing and still takes its time.
    l = List({{"MAN", 2}, {"XYZ", 3}}, 2);
    // Eight letters copied without their null, and beginning like the known name INF. The step
    // keeps its 3 seconds.
    memcpy(l.step[1].name, "INFINITE", 8);
    // 7 lies beyond the two steps, so the first call runs step 0 and returns 2; the second returns
    // 3 and wraps the cursor to 0.
    l.current = 7;
    EXPECT_EQ(RecordTestStep(&l), 2);
    EXPECT_EQ(RecordTestStep(&l), 3);
    EXPECT_EQ(l.current, 0);
    RECORD_TEST_LIST empty = List({}, 0);
    EXPECT_EQ(RecordTestStep(&empty), 0);
}

TEST_F(DebugTest, AudioDumpAppendsToABaseNameOnTheCard) {
    // Static because the callback is passed as a plain function pointer and so cannot capture a
    // local. It outlives the case and is cleared first.
    static std::vector<std::string> done;
    done.clear();
    auto cb = [](const char* path) { done.push_back(path); };
    // Only the last part of the name is kept and put under CONFIG; the folders in front of it are
    // dropped.
    ASSERT_EQ(RECORD_KXR_AudioDump("../../../etc/dump.pcm", cb), 0);
    EXPECT_EQ(RECORD_KXR_AudioDumpPath(), "/mnt/mmc/CONFIG/dump.pcm");
    const char a[] = "abc", b[] = "defg";
    EXPECT_EQ(RECORD_KXR_AudioDumpCallBack(a, 3), 0);
    EXPECT_EQ(RECORD_KXR_AudioDumpCallBack(b, 4), 0);
    EXPECT_EQ(board_.Read("/mnt/mmc/CONFIG/dump.pcm"), "abcdefg");
    // A null name ends the dump: the callback gets the finished path and the path is cleared. Data
    // that still comes is accepted with 0 but not written, as the unchanged file shows.
    ASSERT_EQ(RECORD_KXR_AudioDump(nullptr, cb), 0);
    EXPECT_EQ(done, (std::vector<std::string>{"/mnt/mmc/CONFIG/dump.pcm"}));
    EXPECT_EQ(RECORD_KXR_AudioDumpPath(), "");
    EXPECT_EQ(RECORD_KXR_AudioDumpCallBack(a, 3), 0);
    EXPECT_EQ(board_.Read("/mnt/mmc/CONFIG/dump.pcm"), "abcdefg");
    // Without a callback the stop only clears; a name that is no file name
    // starts nothing.
    ASSERT_EQ(RECORD_KXR_AudioDump("x.pcm", nullptr), 0);
    ASSERT_EQ(RECORD_KXR_AudioDump(nullptr, nullptr), 0);
    EXPECT_EQ(RECORD_KXR_AudioDumpPath(), "");
    // Both names are refused by their last part: ".." is a folder, and "dir/" has nothing after
    // the slash.
    EXPECT_EQ(RECORD_KXR_AudioDump("/mnt/mmc/..", cb), -1);
    EXPECT_EQ(RECORD_KXR_AudioDump("dir/", cb), -1);
    EXPECT_EQ(RECORD_KXR_AudioDumpPath(), "");
    // Still the one entry from the first dump: neither the stop without a callback nor the refused
    // names reported anything.
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(DebugTest, AnAudioDumpThatCannotBeOpenedSaysSoOnce) {
    rectest::LogCapture log;
    mkdir(board_.Path("/mnt/mmc/CONFIG/taken.pcm").c_str(), 0755);  // a folder in its place
    // Starting succeeds even so, because the file is opened when the first data comes, not here.
    ASSERT_EQ(RECORD_KXR_AudioDump("taken.pcm", nullptr), 0);
    const char a[] = "abc";
    EXPECT_EQ(RECORD_KXR_AudioDumpCallBack(a, 3), -1);
    EXPECT_EQ(RECORD_KXR_AudioDumpCallBack(a, 3), -1);
    // 21 is EISDIR on Linux, what opening a folder for writing gives.
    const std::string line = "RECORD_KXR_AudioDumpCallBack(): Failed to open '/mnt/mmc/CONFIG/taken.pcm' (21: ";
    const std::string text = log.Text();
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "said once";
    // Ends the dump, as its path is kept in the recorder and would carry over into a later case.
    RECORD_KXR_AudioDump(nullptr, nullptr);
}

}  // namespace
