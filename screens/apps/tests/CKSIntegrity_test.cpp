// The integrity check over a board root's card and the file manager's log:
// deleted files and the delete list, the change check's names, a log whose
// last line has no end or that names files elsewhere, paging, and the ways out.
#include "CKSIntegrity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BoardPath.h"
#include "CListSetting.h"
#include "GuiApp.h"
#include "GuiStatusInfo.h"
#include "GuiWindowIds.h"
#include "SettingScreenRig.h"

namespace {

using settingtest::Request;

const char kLog[] = "/mnt/userdata/logfile.txt";
const char kList[] = "/mnt/mmc/delete_list.txt";

class KSIntegrity : public settingtest::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        screen_ = new CKSIntegrity(6, "KS Integrity App", "BB_DEBUG_KSINTEGRITY", draw_, fonts_);
        delete GuiAppSetScreen(9, screen_);
        BoardMkdir("/mnt/mmc/EVENT", 0755);
        BoardMkdir("/mnt/mmc/USER", 0755);
        BoardMkdir("/mnt/mmc/INF", 0755);
    }
    // The exact bytes, with no line end added.
    static void Card(const std::string& boardPath, const std::string& text = "data") {
        FILE* f = BoardFopen(boardPath.c_str(), "wb");
        ASSERT_NE(f, nullptr) << boardPath;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::vector<std::pair<std::string, int>> Listed() const {
        std::vector<std::pair<std::string, int>> out;
        for (int i = 0; i < screen_->RowCount(); ++i) out.emplace_back(screen_->Row(i)->name, screen_->Row(i)->status);
        return out;
    }
    std::string DeleteList() const {
        std::string s;
        EXPECT_TRUE(BoardReadText(kList, &s)) << "no delete list";
        return s;
    }
    CKSIntegrity* screen_ = nullptr;
};

using Rows = std::vector<std::pair<std::string, int>>;

TEST_F(KSIntegrity, NoLogLeavesAnEmptyDeleteList) {
    Card(kList, "old contents\n");
    GuiAppGotoKSIntegrityFromSetting(1);
    EXPECT_EQ(screen_->RowCount(), 0);
    EXPECT_EQ(screen_->FailCount(), 0);
    EXPECT_EQ(DeleteList(), "");
    EXPECT_STREQ(screen_->Window()->GetName(), "Popup Base");
}

// The second of three files is gone: its line, exactly as logged, is the
// delete list; "\r\n" ends are found and kept, and a last line without its
// end is checked too.
TEST_F(KSIntegrity, DeletedFilesGoToTheDeleteList) {
    Card("/mnt/mmc/INF/20250101_120000_INF_1.AVI");
    Card("/mnt/mmc/EVENT/20250101_120100_EVT_1.AVI");
    Card(kLog,
         "/mnt/mmc/INF/20250101_120000_INF_1.AVI\n"
         "/mnt/mmc/INF/20250101_120030_INF_1.AVI\r\n"
         "/mnt/mmc/EVENT/20250101_120100_EVT_1.AVI");  // the last line has no end
    GuiAppGotoKSIntegrityFromSetting(1);
    EXPECT_EQ(Listed(), (Rows{{"20250101_120000_INF_1.AVI", 0},
                            {"20250101_120030_INF_1.AVI", 1},
                            {"20250101_120100_EVT_1.AVI", 0}}));
    EXPECT_EQ(screen_->OkCount(), 2);
    EXPECT_EQ(screen_->FailCount(), 1);
    EXPECT_EQ(DeleteList(), "/mnt/mmc/INF/20250101_120030_INF_1.AVI\r\n");
    Picture("ks-result-deleted");
    ASSERT_TRUE(Touch(screen_, screen_->Window(), KS_INTEGRITY_DELETE_ENTER));
    EXPECT_STREQ(screen_->Window()->GetName(), "KS Integrity");
    EXPECT_EQ(GuiGetKSIntegrityInfo()->row[1].status, 1);
    Picture("ks-list-deleted");
}

// Every line is checked, wherever it points and whether or not the log ends
// in a line end; the test stays below the board root: a host file that a
// line reaches with ".." steps, or by its host path, is not found there.
TEST_F(KSIntegrity, EveryLogLineIsCheckedBelowTheBoardRoot) {
    const std::string longName = std::string(200, 'a') + ".AVI";
    Card("/mnt/mmc/INF/" + longName);
    const std::string lines[] = {
        "/etc/passwd\n",
        "/mnt/mmc/../../../../../../../../../../etc/passwd\n",
        "relative/name.AVI\n",
        "/mnt/mmcX/INF/x.AVI\n",
        "\n",  // a blank line names no file
        "/mnt/userdata/./logfile.txt\n",
        "/mnt/mmc/INF/" + longName + "\n",
        "/mnt/mmc/INF/20250101_1200",
    };
    std::string log;
    for (const std::string& l : lines) log += l;
    Card(kLog, log);
    ASSERT_EQ(access("/etc/passwd", F_OK), 0) << "the host's file the lines reach for";
    GuiAppGotoKSIntegrityFromSetting(1);
    EXPECT_EQ(Listed(), (Rows{{"passwd", 1},
                            {"passwd", 1},
                            {"name.AVI", 1},
                            {"x.AVI", 1},
                            {"logfile.txt", 0},
                            {longName.substr(0, 127), 0},
                            {"20250101_1200", 1}}));
    EXPECT_EQ(screen_->FailCount(), 5);
    EXPECT_EQ(DeleteList(), lines[0] + lines[1] + lines[2] + lines[3] + lines[7]);
}

TEST_F(KSIntegrity, ChangeCheckTakesOnlyRecordingNames) {
    Card("/mnt/mmc/EVENT/20250101_120000_EVT_1.AVI");
    Card("/mnt/mmc/EVENT/20250101_120000_evt_1.avi");
    Card("/mnt/mmc/EVENT/20250101_120000_EVT_F.JPG");
    Card("/mnt/mmc/EVENT/.20250101_120000_EVT_1.AVI");
    Card("/mnt/mmc/EVENT/notes.txt");
    BoardMkdir("/mnt/mmc/EVENT/20250101_120000_EVT_2.AVI", 0755);
    Card("/mnt/mmc/USER/20250102_080000_MAN_2.MP4");
    Card("/mnt/mmc/USER/20250102_080100_MAN_1.AVI", "");  // emptied: no recording any more
    GuiAppGotoKSIntegrityFromLive(2);
    Rows rows = Listed();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (Rows{{"20250101_120000_EVT_1.AVI", 0},
                          {"20250101_120000_evt_1.avi", 0},
                          {"20250102_080000_MAN_2.MP4", 0},
                          {"20250102_080100_MAN_1.AVI", 2}}));
    EXPECT_EQ(screen_->FailCount(), 1);
    Picture("ks-result-changed");
}

// Both checks (from live view): the delete list is rewritten, the list holds
// the change check's rows only.
TEST_F(KSIntegrity, BothChecksListTheChangeRows) {
    Card(kLog, "/mnt/mmc/INF/20250101_120030_INF_1.AVI\n");
    Card("/mnt/mmc/USER/20250102_080000_MAN_1.AVI");
    GuiAppGotoKSIntegrityFromLive(3);
    EXPECT_EQ(Listed(), (Rows{{"20250102_080000_MAN_1.AVI", 0}}));
    EXPECT_EQ(DeleteList(), "/mnt/mmc/INF/20250101_120030_INF_1.AVI\n");
}

TEST_F(KSIntegrity, TwelveRowsPageByFive) {
    std::string log;
    for (int i = 0; i < 12; ++i) log += "/mnt/mmc/INF/2025010" + std::to_string(i % 9 + 1) + "_1200" +
                                        (i < 10 ? "0" : "") + std::to_string(i) + "_INF_1.AVI\n";
    Card(kLog, log);
    GuiAppGotoKSIntegrityFromSetting(1);
    ASSERT_EQ(screen_->RowCount(), 12);
    ASSERT_TRUE(Touch(screen_, screen_->Window(), KS_INTEGRITY_DELETE_ENTER));
    const struct {
        int32_t button, page;
    } steps[] = {{KS_INTEGRITY_LIST_ID_UP, 0},   {KS_INTEGRITY_LIST_ID_DOWN, 5}, {KS_INTEGRITY_LIST_ID_DOWN, 10},
                 {KS_INTEGRITY_LIST_ID_DOWN, 10}, {KS_INTEGRITY_LIST_ID_UP, 5},   {KS_INTEGRITY_LIST_ID_DOWN, 10}};
    for (const auto& s : steps) {
        ASSERT_TRUE(Touch(screen_, screen_->Window(), s.button));
        EXPECT_EQ(screen_->PageStart(), s.page);
    }
    const KSIntegrityInfo* info = GuiGetKSIntegrityInfo();
    EXPECT_STREQ(info->row[0].name, screen_->Row(10)->name);
    EXPECT_STREQ(info->row[1].name, screen_->Row(11)->name);
    for (int k = 2; k < 5; ++k) EXPECT_EQ(info->row[k].name[0], '\0');
}

// Entered from live view, both ways out ask for recording behind the
// record-begin popup; the rows are freed.
TEST_F(KSIntegrity, LeavingFromLiveAsksForRecording) {
    for (int32_t button : {KS_INTEGRITY_LIST_ID_BACK, KS_INTEGRITY_LIST_ID_LIVE}) {
        Card("/mnt/mmc/USER/20250102_080000_MAN_1.AVI");
        GuiAppGotoKSIntegrityFromLive(2);
        ASSERT_TRUE(Touch(screen_, screen_->Window(), KS_INTEGRITY_CHANGE_ENTER));
        Requests();
        ASSERT_TRUE(Touch(screen_, screen_->Window(), button));
        EXPECT_EQ((std::vector<Request>{{251, 0}}), Requests()) << button;
        EXPECT_EQ(screen_->ExitFlag(), 1);
        EXPECT_EQ(screen_->RowCount(), 0);
        EXPECT_EQ(GuiAppGetActiveId(), 9);
    }
}

// Entered from the settings, LIVE leaves through the settings screen's way
// to live view.
TEST_F(KSIntegrity, LiveFromSettingsLeavesThroughTheSettings) {
    auto* settings = new CListSetting(6, "ListSetting App", "BB_DEBUG_SETTING", draw_, fonts_);
    delete GuiAppSetScreen(6, settings);
    GuiAppGotoKSIntegrityFromSetting(2);
    ASSERT_TRUE(Touch(screen_, screen_->Window(), KS_INTEGRITY_CHANGE_ENTER));
    ASSERT_TRUE(Touch(screen_, screen_->Window(), KS_INTEGRITY_LIST_ID_LIVE));
    EXPECT_EQ((std::vector<Request>{{323, 0}}), Requests());
    EXPECT_EQ(GuiAppGetActiveId(), 6);
    EXPECT_EQ(settings->ExitFlag(), 1);
}

TEST_F(KSIntegrity, PatternThatDoesNotCompileMatchesNothing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(screen_->PatternMatch("([", "20250101_120000_EVT_1.AVI"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PatternMatch regular expresstion fail"),
              std::string::npos);
}

}  // namespace
