// The playback screen: through the real player on clips the real recorder
// wrote (play, pause, winding, delete, back to the list, the play time
// following the player's reports), and through the player's report records
// for its stop causes, the zoom and picture-in-picture rules and a player
// that never starts or stops answering.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "CPlayVideo.h"
#include "GuiApp.h"
#include "GuiStatusInfo.h"
#include "GuiUiThread.h"
#include "PlayerInfo.h"
#include "ScreenHarness.h"

namespace {

using screentest::Request;

class PlayVideo : public ::testing::Test {
protected:
    CPlayVideo* Play() { return dynamic_cast<CPlayVideo*>(GuiAppGetScreen(5)); }
    PlayListInfo& L() { return *GuiGetPlayListInfo(); }
    void Card(int n) {
        mkdir(h_.Board().Path("/mnt/mmc/INF").c_str(), 0755);
        for (int i = 0; i < n; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/mnt/mmc/INF/20260101_12%02d00_INF_1.avi", i);
            std::ofstream(h_.Board().Path(name)) << std::string(64, 'x');
        }
    }
    // Plays file number n of the drive list (oldest first).
    void PlayFile(int n) {
        GuiAppSetPlayList(1);
        GuiAppChange(4);
        L().currNum = n;
        L().listSelectIndex = 0;
        GuiAppChange(5);
    }
    // A report of the player with its status record.
    void Report(int32_t id, int32_t status = 1, int32_t time = 0, int32_t total = 5000, int32_t speed = 1,
                int32_t ch = 1) {
        PlayerInfo p{};
        p.playStatus = status;
        p.playTime = time;
        p.totalTime = total;
        p.playSpeed = speed;
        p.chNum = ch;
        p.pipType = L().pipType;
        p.width[0] = 1920;
        p.height[0] = 1080;
        p.width[1] = 1280;
        p.height[1] = 720;
        std::vector<int32_t> words(sizeof p / 4);
        std::memcpy(words.data(), &p, sizeof p);
        h_.Record(id, words);
    }
    // The file each play request names.
    std::vector<std::string> Plays() {
        std::vector<std::string> out;
        for (const Request& r : h_.Requests())
            if (r.id == 368) out.push_back(L().currPath);
        return out;
    }
    screentest::Harness h_;
};

TEST_F(PlayVideo, TheRealPlayerPlaysPausesWindsAndGoesBack) {
    const std::vector<std::string> clips = h_.RecordDrive(2, 4000);
    ASSERT_GE(clips.size(), 2u);
    PlayFile(1);
    EXPECT_STREQ(L().currPath, clips[0].c_str());
    EXPECT_TRUE(Play()->Busy());
    h_.Requests(true);  // starts the player on the file
    ASSERT_TRUE(h_.PumpUntil([&] { return !Play()->Busy(); })) << "no play start";
    EXPECT_EQ(L().playerReady, 1);
    EXPECT_GT(L().totalTime, 3000);
    EXPECT_GT(L().width[0], 0);
    ASSERT_TRUE(h_.PumpUntil([&] { return L().playTime > 300; })) << "the play time follows the reports";
    h_.Picture("playvideo-overlay");

    Play()->OnComponentEvent(2107);  // pause
    h_.Requests(true);
    ASSERT_TRUE(h_.PumpUntil([&] { return L().playStatus == 2; }));
    const int32_t paused = L().playTime;
    h_.PumpUntil([] { return false; }, 300);
    EXPECT_LE(L().playTime - paused, 100) << "no time passes while paused";
    Play()->OnComponentEvent(2106);  // resume
    h_.Requests(true);
    ASSERT_TRUE(h_.PumpUntil([&] { return L().playStatus == 1; }));
    Play()->OnComponentEvent(2109);  // fast forward
    EXPECT_EQ(h_.Requests(true), (std::vector<Request>{{372, 10, 0}}));
    EXPECT_EQ(L().playSpeed, 10);
    Play()->OnComponentEvent(2103);  // back: stop, then the list
    EXPECT_EQ(Play()->StopCause(), 1);
    h_.Requests(true);
    ASSERT_TRUE(h_.PumpUntil([] { return GuiAppGetActiveId() == 4; })) << "no stop report";
    EXPECT_EQ(L().currNum, 1);
}

TEST_F(PlayVideo, FastForwardAndRewindMoveTheRealPlayersPositionTenSeconds) {
    const std::vector<std::string> clips = h_.RecordDrive(1, 30000);
    ASSERT_GE(clips.size(), 1u);
    PlayFile(1);
    h_.Requests(true);
    ASSERT_TRUE(h_.PumpUntil([&] { return !Play()->Busy(); })) << "no play start";
    ASSERT_GT(L().totalTime, 25000);
    const int32_t before = L().playTime;
    Play()->OnComponentEvent(2109);  // fast forward
    EXPECT_EQ(h_.Requests(true), (std::vector<Request>{{372, 10, 0}}));
    // One jump of ten seconds, reported with the normal speed again.
    ASSERT_TRUE(h_.PumpUntil([&] { return L().playTime >= before + 10000 && L().playSpeed == 1; }))
        << L().playTime << " from " << before;
    EXPECT_LT(L().playTime, before + 13000);
    const int32_t ahead = L().playTime;
    Play()->OnComponentEvent(2105);  // rewind
    EXPECT_EQ(h_.Requests(true), (std::vector<Request>{{375, -10, 0}}));
    ASSERT_TRUE(h_.PumpUntil([&] { return L().playTime <= ahead - 8000 && L().playSpeed == 1; }))
        << L().playTime << " from " << ahead;
    EXPECT_EQ(L().playStatus, 1);
}

TEST_F(PlayVideo, DeletingThePlayedRecordingRemovesItsFile) {
    const std::vector<std::string> clips = h_.RecordDrive(1, 2000);
    ASSERT_FALSE(clips.empty());
    PlayFile(1);
    const int total = L().totalNum;
    const std::string played = L().currPath;
    h_.Requests(true);
    ASSERT_TRUE(h_.PumpUntil([&] { return !Play()->Busy(); }));
    Play()->OnComponentEvent(2114);  // delete: pause and the question
    h_.Requests(true);
    h_.Picture("playvideo-delete-question");
    Play()->OnComponentEvent(402);  // yes: the player stops first
    EXPECT_EQ(Play()->StopCause(), 4);
    h_.Requests(true);
    ASSERT_TRUE(h_.PumpUntil([&] { return GuiAppGetActiveId() != 5 || L().totalNum != total; }));
    struct stat st;
    EXPECT_NE(stat(h_.Board().Path(played).c_str(), &st), 0) << played << " is still there";
    if (total == 1) {
        EXPECT_EQ(GuiAppGetActiveId(), 4);
        EXPECT_EQ(L().totalNum, 0);
    }
    h_.Requests(true);
}

TEST_F(PlayVideo, StopCausesDecideWhatFollowsTheStop) {
    Card(3);
    struct Case {
        int32_t start, button, cause, stopReport;
        int32_t nextNum;  // 0: back to the list
    };
    const Case cases[] = {
        {2, 2110, 2, 2101, 3}, {3, 2110, 2, 2101, 1},   // next, wrapping after the last
        {1, 2104, 3, 2101, 3}, {2, 2104, 3, 2101, 1},   // previous, wrapping before the first
        {2, 2103, 1, 2101, 0},                           // back
        {2, 2110, 2, 2104, 3},                           // a play error carries the cause out too
    };
    for (const Case& c : cases) {
        PlayFile(c.start);
        h_.Requests();
        Report(2098);
        EXPECT_FALSE(Play()->Busy());
        Play()->OnComponentEvent(c.button);
        EXPECT_EQ(Play()->StopCause(), c.cause);
        EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{371});
        Play()->OnComponentEvent(2110);  // a second stop while one is pending is refused
        EXPECT_TRUE(h_.Requests().empty());
        Report(c.stopReport, 0);
        EXPECT_EQ(Play()->StopCause(), 0);
        if (c.nextNum == 0) {
            EXPECT_EQ(GuiAppGetActiveId(), 4);
        } else {
            EXPECT_EQ(L().currNum, c.nextNum) << c.start << " " << c.button;
            EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{368});
        }
    }
    // End of file on the last one returns to the list at that file.
    PlayFile(3);
    Report(2098);
    Report(2102, 0);
    EXPECT_EQ(GuiAppGetActiveId(), 4);
    EXPECT_EQ(L().currNum + L().listSelectIndex, 3) << "its row is selected";
}

TEST_F(PlayVideo, APlayerThatNeverStartsOrFallsSilentIsLeftBehind) {
    Card(2);
    PlayFile(1);
    h_.Requests();
    h_.Touch(240, 280);  // touches wait for the player
    EXPECT_TRUE(Play()->Busy());
    h_.Advance(15000);   // no play start: the next file is tried
    EXPECT_FALSE(Play()->Busy() && L().currNum == 1);
    EXPECT_EQ(L().currNum, 2);
    EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{368});
    h_.Advance(15000);  // nor for the last: back to the list
    EXPECT_EQ(GuiAppGetActiveId(), 4);

    PlayFile(1);
    Report(2098);
    Report(2107, 1, 1000);
    EXPECT_EQ(L().playTime, 1000);
    h_.Requests();
    h_.Advance(4000);  // reports stop: a stop to move on
    EXPECT_EQ(Play()->StopCause(), 5);
    EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{371});
    h_.Advance(5000);  // and no answer to the stop either: the next file
    EXPECT_EQ(L().currNum, 2);
    EXPECT_EQ(Play()->StopCause(), 0);
    EXPECT_EQ(h_.RequestIds(), std::vector<int32_t>{368});
}

TEST_F(PlayVideo, ZoomStepsAndMovesOverTheSourcePicture) {
    Card(1);
    PlayFile(1);
    Report(2098, 1, 0, 20000, 1, 1);
    h_.Requests();
    L().pipType = 2;  // front only: channel 0, 1920 x 1080
    Play()->OnComponentEvent(2112);  // zoom layout at 1:1
    EXPECT_EQ(Play()->ZoomMode(), 1);
    Play()->OnComponentEvent(2119);  // already 1:1: refused
    struct Step {
        int32_t id, step, x, y, dw, dh;
    };
    for (const Step& s : {Step{2120, 1, 360, 190, 1200, 700}, Step{2120, 2, 720, 380, 1920, 1080},
                          Step{2121, 1, 360, 190, 1200, 700}, Step{2120, 2, 720, 380, 1920, 1080}}) {
        Play()->OnComponentEvent(s.id);
        EXPECT_EQ((std::vector<int32_t>{L().zoomStep, L().zoomX, L().zoomY, L().zoomDw, L().zoomDh}),
                  (std::vector<int32_t>{s.step, s.x, s.y, s.dw, s.dh}));
    }
    std::vector<int32_t> xs;
    for (int i = 0; i < 16; ++i) {
        Play()->OnComponentEvent(2125);
        xs.push_back(L().zoomX);
    }
    EXPECT_EQ(xs.front(), 768);
    EXPECT_EQ(xs[13], 1392);
    EXPECT_EQ(xs[14], 1440);
    EXPECT_EQ(xs[15], 1440) << "the right edge refuses";
    size_t zooms = 0;
    for (const Request& r : h_.Requests()) zooms += r.id == 379;
    EXPECT_EQ(zooms, 1u + 4u + 15u);
    h_.Picture("playvideo-zoom");
    Play()->OnComponentEvent(2103);  // back leaves the zoom first
    EXPECT_EQ(Play()->ZoomMode(), 0);
    EXPECT_EQ(L().zoomX, 0);
    L().pipType = 11;  // a layout of a fifth channel has no size
    Play()->OnComponentEvent(2120);
    EXPECT_EQ(L().zoomStep, 0);
}

TEST_F(PlayVideo, PictureInPictureCyclesByTheChannelCount) {
    Card(1);
    struct Case {
        int32_t ch;
        std::vector<int32_t> seq;
    };
    for (const Case& c : {Case{2, {3, 2, 3}}, Case{3, {3, 7, 2}}, Case{4, {3, 7, 10, 2}}, Case{1, {2}}}) {
        PlayFile(1);
        Report(2098, 1, 0, 5000, 1, c.ch);
        std::vector<int32_t> seq;
        for (size_t i = 0; i < c.seq.size(); ++i) {
            Play()->OnComponentEvent(2111);
            seq.push_back(L().pipType);
        }
        EXPECT_EQ(seq, c.seq) << c.ch;
    }
    h_.Requests();
}

TEST_F(PlayVideo, ARecordingGoneFromTheCardIsSkippedOnThePlayersError) {
    Card(2);
    GuiAppSetPlayList(1);
    GuiAppChange(4);
    // Both recordings go after the list was made; the real player finds none.
    std::remove(h_.Board().Path("/mnt/mmc/INF/20260101_120000_INF_1.avi").c_str());
    std::remove(h_.Board().Path("/mnt/mmc/INF/20260101_120100_INF_1.avi").c_str());
    L().currNum = 1;
    L().listSelectIndex = 0;
    GuiAppChange(5);
    h_.Requests(true);
    ASSERT_TRUE(h_.PumpUntil([&] { return L().currNum == 2; })) << "the first one's error moves on";
    h_.Requests(true);
    // The player may be ending after its error when the next request comes;
    // then no report follows and the start-error time moves the screen on.
    if (!h_.PumpUntil([] { return GuiAppGetActiveId() == 4; }, 20000)) h_.Advance(15000);
    EXPECT_EQ(GuiAppGetActiveId(), 4) << "the last one ends at the list";
    EXPECT_FALSE(Play()->Busy());
}

}  // namespace
