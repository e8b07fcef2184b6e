// Recording names, completion and repair in-process on a test board's card,
// with the real file manager and the real repair tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BoardPath.h"
#include "ClipProbe.h"
#include "ControllerPeer.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "TestBoard.h"
#include "qenbb_avi.h"
#include "qzxfileman.h"
#include "thumb.h"

namespace {

using rectest::IdsOf;
using rectest::NameOf;
using rectest::TakeReports;

// Each test gets its own services and board, and Open brings up the file manager on that card.
// Tests then name a file, write it on the board, report it done and compare the card and the
// controller's reports. TearDown shuts the file manager down before the members are destroyed,
// while its board still exists.
class FileNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        RecordSharedReset();
        TakeReports();
    }
    void TearDown() override { RECORD_KXR_FileMan_DeInit(); }
    const bbtest::TestBoard& Board() const { return services_.Board(); }
    bool Exists(const std::string& boardPath) const { return access(Board().Path(boardPath).c_str(), F_OK) == 0; }
    void Open(const CAMWRITER_INFO& info) {
        // The record has to be in place before the storage calls, and it is replaced as a whole. A
        // test that wants a special state, such as a running event, must set it after Open.
        RecordEditInfo([&](CAMWRITER_INFO& r) { r = info; });
        RECORD_KXR_StorageInit();
        int count = 0;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(RECORD_KXR_SD_Init(1, info.rtcTm, &count), 0);
        // Drops the reports of the start-up, so that a test sees only those it causes.
        TakeReports();
    }
    // A clip of the host engine's layout; cut to a part of it when keep < 1.
    void Clip(const std::string& boardPath, double keep = 1.0) const {
        QenAviWriter avi;
        QenAviWriter::Format f;
        f.width = 160;
        f.height = 120;
        f.fps = 10;
        ASSERT_TRUE(avi.Open(boardPath, f));
        const std::vector<uint8_t> jpeg = QenJpegTestPicture(160, 120, 0, 50);
        // Twenty equal pictures at 10 frames a second make a clip of two seconds.
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(avi.WriteVideo(jpeg.data(), jpeg.size(), 0));
        ASSERT_TRUE(avi.Close());
        struct stat st {};
        ASSERT_EQ(stat(Board().Path(boardPath).c_str(), &st), 0);
        if (keep < 1.0) {
            // The cut comes after Close, so a finished file loses its tail: with keep 0.6 the last
            // 40 percent are gone. truncate needs the host path, while the writer above takes the
            // board path.
            ASSERT_EQ(truncate(Board().Path(boardPath).c_str(), static_cast<off_t>(st.st_size * keep)), 0);
        }
    }

    rectest::RecorderServices services_;
    rectest::LogCapture log_;
};

// A name is taken when either the unfinished or the finished file exists. With 133005 as .avi and
// 133006 as .tmp on the card, the search moves on twice and returns 133007. The step is a real
// clock step, so 23:59:59 on 31 December leads to 00:00:00 on 1 January of the next year.
TEST_F(FileNameTest, ANameTakesTheNextSecondNoFileOfThatNameHolds) {
    struct Case {
        const char* what;
        struct tm start;
        std::vector<std::string> taken;
        const char* ext;
        const char* name;
    } cases[] = {
        {"a free second", rectest::TmOf(2025, 1, 2, 13, 30, 5), {}, "tmp", "/mnt/mmc/EVENT/20250102_133005_EVT_1.tmp"},
        {"the same second still being written", rectest::TmOf(2025, 1, 2, 13, 30, 5), {"20250102_133005_EVT_1.tmp"}, "tmp",
         "/mnt/mmc/EVENT/20250102_133006_EVT_1.tmp"},
        {"the same second finished", rectest::TmOf(2025, 1, 2, 13, 30, 5),
         {"20250102_133005_EVT_1.avi", "20250102_133006_EVT_1.tmp"}, "tmp", "/mnt/mmc/EVENT/20250102_133007_EVT_1.tmp"},
        {"second 59 of the year's last minute", rectest::TmOf(2024, 12, 31, 23, 59, 59), {"20241231_235959_EVT_1.avi"}, "tmp",
         "/mnt/mmc/EVENT/20250101_000000_EVT_1.tmp"},
        {"a picture keeps its extension", rectest::TmOf(2025, 1, 2, 13, 30, 5), {"20250102_133005_EVT_1.jpg"}, "jpg",
         "/mnt/mmc/EVENT/20250102_133006_EVT_1.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new board for each case, so the taken names of one case cannot push the next one
        // further.
        bbtest::TestBoard board;
        BoardMkdir("/mnt/mmc/EVENT", 0755);
        for (const std::string& t : c.taken) board.Write("/mnt/mmc/EVENT/" + t, "x");
        char out[QENBB_PATH_MAX];
        ASSERT_EQ(RECORD_KXR_MakeName(out, "/mnt/mmc/EVENT", &c.start, "EVT", 1, c.ext), 0);
        EXPECT_STREQ(out, c.name);
    }
    EXPECT_TRUE(log_.Has("MAKE NAME: /mnt/mmc/EVENT/20250102_133005_EVT_1.tmp"));
}

TEST_F(FileNameTest, AFrontEventClipIsNamedFinishedAndReportedWithItsName) {
    Open(rectest::SmallInfo());
    // Set after Open, which would have overwritten it.
    RecordEditInfo([](CAMWRITER_INFO& r) { r.eventStatus = 1; });
    const struct tm start = rectest::TmOf(2025, 1, 2, 13, 30, 5);
    char path[QENBB_PATH_MAX];
    // The channel comes before the kind here, while RecDone below takes the kind first and the
    // channel after the path.
    ASSERT_EQ(RECORD_KXR_FileMan_GetFileName(RECORD_KXR_FileManHandle(0), 1, 2, &start, path), 0);
    EXPECT_STREQ(path, "/mnt/mmc/EVENT/20250102_133005_EVT_1.tmp");
    Board().Write(path, "clip");
    RECORD_KXR_FileMan_RecDone(RECORD_KXR_FileManHandle(0), 2, path, 1, 0);
    EXPECT_TRUE(Exists("/mnt/mmc/EVENT/20250102_133005_EVT_1.avi"));
    EXPECT_FALSE(Exists(path));
    const std::vector<IPCMessage> r = TakeReports();
    // The order matters: the report with the clip's name comes first, then 1131.
    ASSERT_EQ(IdsOf(r), (std::vector<int>{1109, 1131}));
    EXPECT_EQ(NameOf(r[0]), "/mnt/mmc/EVENT/20250102_133005_EVT_1.avi");
    EXPECT_EQ(RecordGetInfo().eventStatus, 0);
    // Only the recorder's four video kinds get a name.
    EXPECT_EQ(RECORD_KXR_FileMan_GetFileName(RECORD_KXR_FileManHandle(0), 1, 16, &start, path), -1);
}

TEST_F(FileNameTest, DoneClipsAreFinishedAndReportedByKindAndState) {
    struct Case {
        const char* what;
        // A positive bad value means the clip is thrown away, as with 1 for too short and 2 for
        // shorter than the pre-time. 0 and -1 both keep it, -1 standing for a clip cut at its
        // size.
        int kind, bad, eventStatus;
        uint8_t timelapsePark;
        const char* folder;
        bool kept;  // as ".avi"
        // The first id depends on the state as well as the kind: kind 4 gives 1117 while
        // timelapsePark is set and 1114 for event status 2. The last case expects no report,
        // because a kind 8 clip does not belong to the running event 1.
        std::vector<int> reports;
    } cases[] = {
        {"a continuous clip too short: removed, still reported", 1, 1, 0, 0, "INF", false, {1128, 1131}},
        {"an event shorter than its pre-time: removed, reported", 2, 2, 1, 0, "EVENT", false, {1109, 1131}},
        {"an event cut at its size: kept and reported", 2, -1, 1, 0, "EVENT", true, {1109, 1131}},
        {"a time-lapse parking clip over its size: reported", 4, -1, 0, 1, "PARK", true, {1117, 1131}},
        {"a motion event cut at its size: kept and reported", 4, -1, 2, 0, "PARK", true, {1114, 1131}},
        {"a manual event cut at its size: kept and reported", 8, -1, 3, 0, "USER", true, {1111, 1131}},
        {"a manual event: reported", 8, 0, 3, 0, "USER", true, {1111, 1131}},
        {"a manual clip after a newer G-sensor event: kept, the event stays", 8, 0, 1, 0, "USER", true, {}},
    };
    // The cases share one card and one file manager, so each must set its own state and use its
    // own file name.
    Open(rectest::SmallInfo());
    int second = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RECORD_KXR_KIND* k = RECORD_KXR_KindOf(c.kind);
        char stem[64];
        // The counter gives each case its own second, 133000 to 133007, so no file is met twice.
        // The stem ends in the dot, ready for either extension.
        snprintf(stem, sizeof stem, "/mnt/mmc/%s/20250102_1330%02d_%s_1.", c.folder, second++, k->prefix);
        const std::string tmp = std::string(stem) + "tmp", avi = std::string(stem) + "avi";
        Board().Write(tmp, "clip");
        // Both fields are written each time, even when 0, so that nothing carries over from the
        // case before.
        RecordEditInfo([&](CAMWRITER_INFO& r) {
            r.eventStatus = c.eventStatus;
            r.timelapse.timelapsePark = c.timelapsePark;
        });
        RECORD_KXR_FileMan_RecDone(RECORD_KXR_FileManHandle(0), c.kind, tmp.c_str(), 1, c.bad);
        EXPECT_FALSE(Exists(tmp));
        EXPECT_EQ(Exists(avi), c.kept);
        const std::vector<IPCMessage> r = TakeReports();
        EXPECT_EQ(IdsOf(r), c.reports);
        if (!r.empty()) {
            // A removed clip never got its .avi name, so its report still carries the .tmp name.
            EXPECT_EQ(NameOf(r[0]), c.kept ? avi : tmp);
        }
        if (c.reports.empty()) {
            // Without a report the event must still be running, so its status has to be unchanged.
            EXPECT_EQ(RecordGetInfo().eventStatus, c.eventStatus);
        }
    }
}

TEST_F(FileNameTest, PicturesAreFinishedAsPicturesAndNeverEndAnEvent) {
    CAMWRITER_INFO info = rectest::SmallInfo();
    // Both picture kinds are switched on in the record before Open hands it to the start-up.
    info.sdRatio[0].ejpegEnable = info.sdRatio[0].ujpegEnable = 1;
    info.sdRatio[0].numEventJpeg = info.sdRatio[0].numUserJpeg = 5;
    Open(info);
    void* h = RECORD_KXR_FileManHandle(0);
    const struct tm start = rectest::TmOf(2025, 1, 2, 13, 30, 5);
    char front[QENBB_PATH_MAX], rear[QENBB_PATH_MAX];
    // Pictures get their .jpg name at once, with no .tmp stage, so finishing one leaves the file
    // name as it is. The digit before the extension is the channel, 1 for front and 2 for rear.
    ASSERT_EQ(RECORD_KXR_FileMan_GetJpgFileName(h, 1, 8, &start, front), 0);
    ASSERT_EQ(RECORD_KXR_FileMan_GetJpgFileName(h, 2, 8, &start, rear), 0);
    EXPECT_STREQ(front, "/mnt/mmc/JPEG/20250102_133005_USR_1.jpg");
    EXPECT_STREQ(rear, "/mnt/mmc/JPEG/20250102_133005_USR_2.jpg");
    Board().Write(front, "jpeg");
    Board().Write(rear, "jpeg");
    // A manual picture while the manual event runs and a snapshot is pending.
    RecordEditInfo([](CAMWRITER_INFO& r) {
        r.eventStatus = 3;
        r.snapshotStatus = 4;
    });
    RECORD_KXR_FileMan_JpgRecDone(h, 8, rear, 2, 4, 0);
    // The rear picture is done first and must stay silent, even with a snapshot pending. Only the
    // front one sends the reports.
    EXPECT_TRUE(TakeReports().empty());
    RECORD_KXR_FileMan_JpgRecDone(h, 8, front, 1, 4, 0);
    const std::vector<IPCMessage> r = TakeReports();
    ASSERT_EQ(IdsOf(r), (std::vector<int>{1116, 1131}));
    EXPECT_EQ(NameOf(r[0]), front);
    // The picture has the same kind as the running manual event, yet it clears only the snapshot
    // status. The event status stays 3.
    EXPECT_EQ(RecordGetInfo().eventStatus, 3);
    EXPECT_EQ(RecordGetInfo().snapshotStatus, 0);
    EXPECT_TRUE(Exists(front));
    // No picture for a park event.
    EXPECT_EQ(RECORD_KXR_FileMan_GetJpgFileName(h, 1, 4, &start, front), -1);
}

TEST_F(FileNameTest, TheKindTableMakersNameChannelsByDigitOrBySide) {
    Open(rectest::SmallInfo());
    const struct tm t = rectest::TmOf(2025, 1, 2, 13, 30, 5);
    char out[QENBB_PATH_MAX];
    // These makers return a bare file name without a folder, and they accept a null handle. For
    // clips the last argument picks the extension: 1 gives .TMP in capitals, 0 gives .avi.
    RECORD_KXR_FileMan_EvtGetFileName(nullptr, 2, 1, &t, out, 1);
    EXPECT_STREQ(out, "20250102_133005_EVT_2.TMP");
    RECORD_KXR_FileMan_InfGetFileName(nullptr, 1, 0, &t, out, 0);
    EXPECT_STREQ(out, "20250102_133005_INF_1.avi");
    // For pictures the last argument changes nothing, since both 1 and 0 give .jpg. The channel
    // becomes a letter: 2 is R and 3 is F.
    RECORD_KXR_FileMan_UserJpgGetFileName(nullptr, 2, 5, &t, out, 1);
    EXPECT_STREQ(out, "20250102_133005_JPG_R.jpg");
    RECORD_KXR_FileMan_EventJpgGetFileName(nullptr, 3, 5, &t, out, 0);
    EXPECT_STREQ(out, "20250102_133005_JPG_F.jpg");
}

TEST_F(FileNameTest, TheRepairToolGetsThePathAsOneArgumentAndAGoodRepairFinishesTheName) {
    // Card names may hold what a shell would run.
    const std::string hostile = "/mnt/mmc/INF/a;touch pwned&$(touch pwned2)`touch pwned3`'q.tmp";
    BoardMkdir("/mnt/mmc/INF", 0755);
    // Cut to 60 percent, so that the tool has something to repair.
    Clip(hostile, 0.6);
    // Recovery writes the new name back into this buffer after a good repair, so it must be
    // writable and of full path size.
    char path[QZX_FILEMAN_PATH_MAX];
    snprintf(path, sizeof path, "%s", hostile.c_str());
    EXPECT_EQ(RECORD_KXR_FileMan_Recovery(path), 0);
    // Only the last three characters change from tmp to avi; the special characters in the name
    // must survive as they are.
    const std::string repaired = hostile.substr(0, hostile.size() - 3) + "avi";
    EXPECT_EQ(path, repaired);
    EXPECT_FALSE(Exists(hostile));
    const bbtest::ClipProbe p = bbtest::ProbeClip(Board().Path(repaired));
    EXPECT_EQ(p.width, 160);
    // Some of the 20 frames are lost with the tail, so the test asks only for at least one that
    // can be read.
    EXPECT_GE(p.frames, 1);
    // A shell could have created the files in the board's root, next to the clip or next to the
    // tool. The check after the loop covers the test's own working directory.
    for (const char* stray : {"/pwned", "/pwned2", "/pwned3", "/mnt/mmc/INF/pwned", "/mnt/blackbox/bin/pwned"}) {
        EXPECT_FALSE(Exists(stray)) << stray;
    }
    EXPECT_NE(access("pwned", F_OK), 0);
    bool ran = false;
    for (const std::string& line : Board().Journal()) {
        EXPECT_EQ(line.find(" sh "), std::string::npos) << line;
        // The journal must show the tool followed by the whole path, unquoted and unsplit. Without
        // this match the missing stray files would prove little, as the tool might not have run at
        // all.
        if (line.find(" run /mnt/blackbox/bin/clipmend " + hostile) != std::string::npos) ran = true;
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(log_.Has("RECORD_KXR_FileMan_Recovery. path:" + hostile + " Start"));
}

TEST_F(FileNameTest, RepairResultsKeepTheFileAsItWasWhenNothingWasRepaired) {
    struct Case {
        const char* what;
        const char* path;
        int setup;  // 0 sound clip, 1 not a clip, 2 no file, 3 no repair tool
        // 1 << 8 is 256, the form in which a Linux wait status holds exit code 1, and 2 << 8 is
        // 512 for exit code 2. The plain 1 for a missing tool stays distinct from both.
        int result;
        const char* after;  // the name the file has afterwards
    } cases[] = {
        {"a sound clip not ending in tmp keeps its name", "/mnt/mmc/INF/20250102_133005_INF_1.avi", 0, 0,
         "/mnt/mmc/INF/20250102_133005_INF_1.avi"},
        {"a file that is no clip stays unfinished", "/mnt/mmc/INF/20250102_133006_INF_1.tmp", 1, 1 << 8,
         "/mnt/mmc/INF/20250102_133006_INF_1.tmp"},
        {"a file that is gone", "/mnt/mmc/INF/20250102_133007_INF_1.tmp", 2, 2 << 8, nullptr},
        {"no repair tool", "/mnt/mmc/INF/20250102_133008_INF_1.tmp", 3, 1, "/mnt/mmc/INF/20250102_133008_INF_1.tmp"},
    };
    BoardMkdir("/mnt/mmc/INF", 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setup == 0) Clip(c.path);
        // Cases 1 and 3 write the same content, so their different results come from the tool
        // being there or not.
        if (c.setup == 1 || c.setup == 3) Board().Write(c.path, "not a clip");
        if (c.setup == 3) {
            // The tool stays gone for the rest of the test, so this case has to be the last one.
            ASSERT_EQ(BoardUnlink("/mnt/blackbox/bin/clipmend"), 0);
        }
        char path[QZX_FILEMAN_PATH_MAX];
        snprintf(path, sizeof path, "%s", c.path);
        EXPECT_EQ(RECORD_KXR_FileMan_Recovery(path), c.result);
        // The buffer keeps its name in all four cases, even with result 0, because that path does
        // not end in tmp and has nothing to finish.
        EXPECT_STREQ(path, c.path);
        if (c.after != nullptr) {
            EXPECT_TRUE(Exists(c.after));
        }
    }
}

TEST_F(FileNameTest, RemovalsDropTheThumbnailAndTouchOnlyRecordings) {
    // The second card must be mounted before Open, which sets up the storage.
    rectest::MountSecondCard(Board());
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.sdRatio[1].userEnable = 1;
    info.sdRatio[1].numManual = 5;
    Open(info);
    // Makes sure card 1 is really in use; otherwise the removal below would not test the choice of
    // card.
    ASSERT_NE(RECORD_KXR_FileManHandle(1), nullptr);
    const std::string clip = "/mnt/mmc1/USER/20250102_133005_USR_1.avi";
    Board().Write(clip, "clip");
    const std::string jpeg = "thumb";
    // The thumbnail is stored under the clip's .tmp name, while the removal and the lookup below
    // use the .avi name. Dropping it therefore has to work across the change of extension.
    const THUMB_DB_ENTRY e{"/mnt/mmc1/USER/20250102_133005_USR_1.tmp", 0, 0,
                           reinterpret_cast<const uint8_t*>(jpeg.data()), static_cast<int32_t>(jpeg.size())};
    ASSERT_EQ(thumb_db_insert(thumb_db_open(0), &e), 0);
    // The screens' removal request: the card the path is on, not card 1.
    FILE_REMOVE_INFO r{};
    r.type = 8;
    r.channel = 1;
    snprintf(r.path, sizeof r.path, "%s", clip.c_str());
    RECORD_KXR_RecRemove(r);
    EXPECT_FALSE(Exists(clip));
    int size = 0;
    EXPECT_EQ(thumb_fetch_whatever(nullptr, "20250102_133005_USR_1.avi", 0, &size), nullptr);
    // A path that is no recording removes nothing.
    Board().Write("/mnt/mmc/CONFIG/setting.cfg", "keep");
    // Only the path changes; type and channel stay as in the removal that worked. The path alone
    // must be what keeps this file.
    snprintf(r.path, sizeof r.path, "%s", "/mnt/mmc/CONFIG/setting.cfg");
    RECORD_KXR_RecRemove(r);
    EXPECT_TRUE(Exists("/mnt/mmc/CONFIG/setting.cfg"));
}

}  // namespace
