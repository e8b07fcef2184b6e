// The play list over the real catalogue of a board root's card: placement
// and paging by the list's rules, sorting, view change with thumbnails, the
// folder buttons, an empty or vanished card and the idle return to recording.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CPlayList.h"
#include "GuiApp.h"
#include "GuiStatusInfo.h"
#include "ScreenHarness.h"
#include "setting.h"

namespace {

class PlayList : public ::testing::Test {
protected:
    // n drive recordings, a minute apart from 12:00, named as the recorder
    // names them.
    void Card(int n) {
        mkdir(h_.Board().Path("/mnt/mmc/INF").c_str(), 0755);
        for (int i = 0; i < n; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/mnt/mmc/INF/20260101_%02d%02d00_INF_1.avi", 12 + i / 60, i % 60);
            std::ofstream(h_.Board().Path(name)) << std::string(64, 'x');
        }
    }
    void Enter() {
        GuiAppSetPlayList(1);
        GuiAppChange(4);
    }
    // Back from playback of file n: the list as it was left.
    void Back(int32_t n) {
        GuiAppChange(0);
        GuiGetPlayListInfo()->currNum = n;
        GuiAppChange(4);
    }
    CPlayList* List() { return dynamic_cast<CPlayList*>(GuiAppGetScreen(4)); }
    PlayListInfo& L() { return *GuiGetPlayListInfo(); }
    std::pair<int, int> Page() { return {L().currNum, L().listSelectIndex}; }
    screentest::Harness h_;
};

TEST_F(PlayList, OpensOnTheLastPageAndPagesBack) {
    Card(10);
    Enter();
    EXPECT_EQ(L().totalNum, 10);
    EXPECT_EQ(Page(), std::make_pair(7, 3));
    EXPECT_STREQ(L().rowName[0], "20260101_120600_INF_1.avi");
    h_.Picture("playlist-text");
    List()->OnComponentEvent(2019, true);
    EXPECT_EQ(Page(), std::make_pair(3, 0));
    EXPECT_STREQ(L().rowName[3], "20260101_120500_INF_1.avi");
    List()->OnComponentEvent(2019, true);
    EXPECT_EQ(Page(), std::make_pair(1, 0));
    List()->OnComponentEvent(2023, true);
    EXPECT_EQ(Page(), std::make_pair(7, 3));
    EXPECT_EQ(L().rowName[4][0], '\0');
}

TEST_F(PlayList, ComingBackFromPlaybackShowsThePlayedFilesPage) {
    Card(10);
    Enter();
    for (auto c : {std::make_pair(9, std::make_pair(7, 2)), std::make_pair(5, std::make_pair(7, 0)),
                   std::make_pair(3, std::make_pair(1, 2))}) {
        Back(c.first);
        EXPECT_EQ(Page(), c.second) << c.first;
    }
}

TEST_F(PlayList, PageMovesFollowTheirTable) {
    struct Case {
        int total, first, select, id, wantFirst, wantSelect;
    };
    const Case cases[] = {
        {30, 1, 0, 2021, 13, 0}, {14, 1, 0, 2021, 11, 0}, {12, 1, 0, 2021, 9, 3},   // three pages on
        {30, 13, 2, 2020, 1, 0}, {30, 5, 2, 2018, 1, 0},  {30, 1, 2, 2018, 1, 0},
        {30, 25, 0, 2022, 27, 0}, {30, 27, 1, 2022, 27, 3}, {30, 3, 1, 2023, 27, 3},
        {3, 1, 0, 2022, 1, 2},                                                      // one short page
    };
    for (const Case& c : cases) {
        (void)!system(("rm -rf " + h_.Board().Path("/mnt/mmc/INF")).c_str());
        Card(c.total);
        Enter();
        L().currNum = c.first;
        L().listSelectIndex = c.select;
        List()->OnComponentEvent(c.id, true);
        EXPECT_EQ(Page(), std::make_pair(c.wantFirst, c.wantSelect)) << c.total << " " << c.id << " from " << c.first;
    }
}

TEST_F(PlayList, SortsViewsAndFolders) {
    Card(6);
    Enter();
    h_.Requests();
    List()->OnComponentEvent(2036, true);  // newest first
    EXPECT_EQ(L().sortType, 0);
    EXPECT_EQ(Page(), std::make_pair(1, 0));
    EXPECT_STREQ(L().rowName[0], "20260101_120500_INF_1.avi");
    List()->OnComponentEvent(2027, true);  // the same folder: skipped
    EXPECT_EQ(L().fileListType, 1);
    List()->OnComponentEvent(2028, true);  // events: none on this card
    EXPECT_EQ(L().totalNum, 0);
    List()->OnComponentEvent(2002, true);  // a row of an empty list does nothing
    EXPECT_EQ(GuiAppGetActiveId(), 4);
    List()->OnComponentEvent(2027, true);
    List()->OnComponentEvent(2025, true);  // thumbnails
    EXPECT_EQ(L().listType, 1);
    EXPECT_EQ(L().pageMax, 6);
    EXPECT_EQ(GetSettingValue(SETTING_ID_PLAY_LIST_TYPE), 1);
    EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{315});
    h_.Pump();  // the chain loads one cell per turn
    for (int i = 0; i < 6; ++i) EXPECT_EQ(L().thumbStatus[i], 1) << i;
    h_.Picture("playlist-thumbnails");
    List()->OnComponentEvent(2010, true);  // a first tap selects
    EXPECT_EQ(L().listSelectIndex, 1);
    EXPECT_EQ(GuiAppGetActiveId(), 4);
    List()->OnComponentEvent(2010, true);  // a second plays
    EXPECT_EQ(GuiAppGetActiveId(), 5);
    EXPECT_EQ(L().currNum, 2);
    h_.Requests();
}

TEST_F(PlayList, ATapPlaysItsRowAndIdleTimeReturnsToRecording) {
    Card(5);
    Enter();
    EXPECT_EQ(h_.RequestIds(), (std::vector<int32_t>{385, 326}));
    h_.Touch(200, 41 + 52 + 20);  // the second row of the page 2-5
    EXPECT_EQ(GuiAppGetActiveId(), 5);
    EXPECT_EQ(L().currNum, 3);
    h_.Requests();
    Enter();
    EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{385}) << "the decoder is started once";
    h_.Advance(59900);
    EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{});
    h_.Touch(479, 319);  // a release anywhere restarts the minute
    h_.Advance(59900);
    EXPECT_TRUE(h_.Requests().empty());
    h_.Advance(200);
    EXPECT_EQ(h_.Requests(), (std::vector<screentest::Request>{{327, 0, 0}, {325, 0, 0}}));
    EXPECT_EQ(List()->DecoderStarted(), 0);
    h_.Picture("playlist-record-begin");
    h_.Advance(120000);
    EXPECT_TRUE(h_.Requests().empty()) << "asked once";
}

// The frame buffer's pixel (B, G, R) at x, y.
uint32_t FrameBufferPixel(bbtest::TestBoard& board, int x, int y) {
    std::ifstream fb(board.Path("/dev/fb0"), std::ios::binary);
    fb.seekg((static_cast<std::streamoff>(y) * 480 + x) * 4);
    unsigned char p[4] = {};
    fb.read(reinterpret_cast<char*>(p), sizeof p);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

TEST_F(PlayList, TheRecordersClipsShowTheirOwnThumbnails) {
    const std::vector<std::string> clips = h_.RecordDrive(2, 4000);
    ASSERT_GE(clips.size(), 2u);
    Enter();
    ASSERT_EQ(L().totalNum, static_cast<int32_t>(clips.size()));
    List()->OnComponentEvent(2025, true);  // thumbnails
    h_.Pump();
    for (size_t i = 0; i < clips.size() && i < 6; ++i) EXPECT_EQ(L().thumbStatus[i], 1) << i;
    // The middle of the first cell holds the recorder's picture, not the
    // black of a thumbnail that could not be read.
    int lit = 0;
    for (int x = 40; x <= 100; x += 10) lit += FrameBufferPixel(h_.Board(), x, 90) != 0 ? 1 : 0;
    EXPECT_GE(lit, 5);
    h_.Picture("playlist-recorded-thumbnails");
}

TEST_F(PlayList, AVanishedCardLeavesNoRowToPlay) {
    Enter();
    EXPECT_EQ(L().totalNum, 0);
    EXPECT_EQ(Page(), std::make_pair(0, 0));
    h_.Picture("playlist-empty");
    for (int id : {2002, 2018, 2021, 2023}) List()->OnComponentEvent(id, true);
    EXPECT_EQ(GuiAppGetActiveId(), 4);
    Card(3);
    Enter();
    ASSERT_EQ(L().totalNum, 3);
    (void)!system(("rm -rf " + h_.Board().Path("/mnt/mmc/INF")).c_str());
    List()->OnComponentEvent(2019, true);  // rows still listed: paging is safe
    List()->OnComponentEvent(2004, true);  // the row plays; the player will report the missing file
    EXPECT_EQ(GuiAppGetActiveId(), 5);
    EXPECT_EQ(L().currNum, 3);
    h_.Requests();
}

// Each button is logged under its own name; the position carries the touch.
TEST(PlayListLog, EventsAreLoggedByTheirNames) {
    setenv("BB_DEBUG_PLAYLIST", "1", 1);
    screentest::Harness h;
    unsetenv("BB_DEBUG_PLAYLIST");
    struct Case {
        int32_t id;
        const char* line;
    };
    const Case cases[] = {
        {2036, "Event : PLAY_LIST_ID_LIST_SORT_DESCEND\n"}, {2037, "Event : PLAY_LIST_ID_LIST_SORT_ASCEND\n"},
        {2035, "Event : PLAY_LIST_ID_LIST_SORT\n"},         {2058, "Event : PLAY_LIST_ID_LIST_GOTO_POS(x:12, y:34)\n"},
        {2016, "Event : PLAY_LIST_ID_LIST_RETURN\n"},       {2033, "Event : PLAY_LIST_ID_LIST_HOME\n"},
        {2034, "Event : PLAY_LIST_ID_LIST_LIVE\n"},         {2051, "Event : PLAY_LIST_ID_LIST_GOTO_ROOT\n"},
        {2052, "Event : PLAY_LIST_ID_LIST_GOTO_HOME\n"},    {2053, "Event : PLAY_LIST_ID_LIST_GOTO_DRIVE\n"},
        {2054, "Event : PLAY_LIST_ID_LIST_GOTO_PARK\n"},
    };
    for (const Case& c : cases) {
        GuiAppSetPlayList(1);
        GuiAppChange(4);
        auto* list = dynamic_cast<CPlayList*>(GuiAppGetScreen(4));
        ASSERT_NE(list, nullptr);
        testing::internal::CaptureStdout();
        list->OnComponentEvent(c.id, true, 12, 34);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.id << ": " << out;
        h.Requests();
    }
}

}  // namespace
