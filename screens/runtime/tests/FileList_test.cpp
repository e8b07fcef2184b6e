// The recording catalogue over a test board's card: recordings made by the
// real recorder, plus odd and foreign names that must never be listed or
// deleted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ControllerPeer.h"
#include "FileList.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;

// Each test puts files on the board's card, scans it with PlaySDScanInit, orders the result with
// MakePlayList and then reads or deletes entries by position. The file lists and the play list are
// state inside the catalogue, not in the fixture, so FileListInit opens and FileListDeinit closes
// them around each test. A play list is built from the last scan, which makes the order scan, then
// list, then access binding. Put and Exists take board paths and turn them into host paths through
// board_, while the catalogue itself is given and returns board paths.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FileListInit(), 1); }
    void TearDown() override { FileListDeinit(); }
    // A recording file of some bytes (or none) below the board root.
    void Put(const std::string& boardPath, size_t bytes = 16) {
        const std::string host = board_.Path(boardPath);
        // The result is ignored because the folder often exists already from an earlier Put. Only
        // the last folder of the path is made, so its parent must be there. For
        // "/mnt/mmc/INF/a.avi" that is INF, below an existing /mnt/mmc.
        mkdir(host.substr(0, host.rfind('/')).c_str(), 0755);
        std::ofstream(host) << std::string(bytes, 'x');
    }
    bool Exists(const std::string& boardPath) {
        struct stat st;
        // lstat looks at the entry itself and does not follow a link. A link therefore counts as
        // existing even if its target is gone, and the tests can tell the loss of a link from the
        // loss of its target.
        return lstat(board_.Path(boardPath).c_str(), &st) == 0;
    }
    std::vector<std::string> PlayNames() {
        std::vector<std::string> out;
        // Positions run from 1 to the total, both included. The buffer is cleared for each name so
        // that a failed read gives an empty string instead of the name before it. EXPECT is used
        // because ASSERT cannot return from a function with a result.
        for (int i = 1; i <= GetPlayListTotal(); ++i) {
            char name[64] = {};
            EXPECT_EQ(GetPlayListFileName(i, name), 1);
            out.push_back(name);
        }
        return out;
    }
    bbtest::TestBoard board_;
};

TEST_F(FileListTest, NamesAreCheckedBeforeTheyBecomeItems) {
    // For a name that must be refused, channel is not looked at and stands as 0. The channel is a
    // number for recordings but the letter's character code for pictures, so 'F' is compared as
    // 70.
    struct Case { int playType; const char* name; bool ok; int channel; };
    const Case cases[] = {
        {1, "20240101_120000_INF_1.avi", true, 1},
        {2, "20240101_120000_EVT_2.avi", true, 2},
        {3, "20240101_120000_PRK_1.avi", true, 1},
        {4, "20240101_120000_USR_2.avi", true, 2},
        {10, "20240101_120000_JPG_F.jpg", true, 'F'},
        {1, "20240101_120000_INF_3.avi", false, 0},  // channel
        {1, "20240101_120000_inf_1.avi", false, 0},  // prefix letter case
        {1, "20240101_120000_EVT_1.avi", false, 0},  // another kind's prefix
        {1, "20240101_120000_INF_1.AVI", false, 0},  // extension letter case
        {1, "20240101_120000_INF_1.tmp", false, 0},  // still being written
        {1, "20240101_120000_INF_1.TMP", false, 0},
        {1, "20240231_120000_INF_1.avi", false, 0},  // 31 February would name a March file
        {1, "20241301_120000_INF_1.avi", false, 0},
        {1, "20240101_246000_INF_1.avi", false, 0},
        {1, "20240229_235959_INF_1.avi", true, 1},   // leap day
        {1, "20230229_120000_INF_1.avi", false, 0},
        {1, "20240101_120000_INF_1.avi.bak", false, 0},
        {10, "20240101_120000_JPG_X.jpg", false, 0},
        {12, "20240101_120000_INF_1.avi", true, 1},
        {12, "20240101_120000_EVT_1.avi", false, 0},
        {14, "20240101_120000_INF_1.avi", false, 0},
        {5, "20240101_120000_INF_1.avi", false, 0},  // no such play type
    };
    for (const Case& c : cases) {
        FileListItem item{};
        ASSERT_EQ(MakeItem(c.playType, c.name, &item), c.ok ? 1 : 0) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(item.channel, c.channel) << c.name;
        char again[64] = {};
        // The way back from item to name must give the same text. This shows that the item keeps
        // all that the name holds: date, time, kind and channel.
        ASSERT_EQ(MakeFileName(&item, again), 1);
        EXPECT_STREQ(again, c.name);
    }
    FileListItem item{};
    ASSERT_EQ(MakeItem(1, "20240101_120000_INF_1.avi", &item), 1);
    // 1704067200 is midnight UTC of 1 January 2024, and twelve hours add 43200. The host's time
    // zone must have no part in this, or the number would differ between machines.
    EXPECT_EQ(static_cast<int32_t>(item.time), 1704110400);  // no time-zone offset
    struct tm tm{};
    ASSERT_EQ(MakeTM(&item, &tm), 1);
    EXPECT_EQ(tm.tm_hour, 12);
    // The pattern has only capital letters, yet "inf" and "Avi" match, so PatternMatch ignores
    // letter case. It also takes channel 3, which MakeItem refuses: a matching name is not yet a
    // valid item. A pattern that does not compile gives 0, the same result as no match.
    EXPECT_EQ(PatternMatch("^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$",
                           "20240101_120000_inf_3.Avi"), 1);
    EXPECT_EQ(PatternMatch("([", "x"), 0);
}

TEST_F(FileListTest, ScanOfARealRecordingListsOnlyTheRecorderFiles) {
    {
        // The block ends the recorder and its controller peer before the card is scanned, so the
        // set of files can no longer change while it is compared.
        rectest::ControllerPeer peer(board_.IpcKey());
        bbtest::TestProcess rec({bbtest::ProgramDir() + "/camwriter"}, board_.Env({{"BB_SIM_SPEED", "20"}}));
        ASSERT_GE(peer.WaitFor(1124, 10s), 0) << rec.Output();
        peer.SendInfo(4001, rectest::SmallInfo());
        const int first = peer.WaitFor(1128, 15s);
        ASSERT_GE(first, 0) << rec.Output();
        // The search starts one past the first 1128 found, so a second one has to arrive. Without
        // the offset the same message would satisfy both waits, and the recorder could be stopped
        // before there are two files.
        ASSERT_GE(peer.WaitFor(1128, 15s, static_cast<size_t>(first) + 1), 0) << rec.Output();
        peer.SendInfo(4002, rectest::SmallInfo());
        ASSERT_GE(peer.WaitFor(1098, 10s), 0) << rec.Output();
        rec.Signal(SIGTERM);
        rec.Wait(10s);
    }
    std::vector<std::string> made;
    for (const std::string& f : rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".avi"))
        made.push_back(f.substr(f.rfind('/') + 1));
    // Names begin with date and time in fixed width, so sorting the text also sorts by time. This
    // gives the oldest-first order that MakePlayList(1, 1) is compared with below.
    std::sort(made.begin(), made.end());
    ASSERT_GE(made.size(), 2u);

    // Foreign and odd entries beside them.
    const std::vector<std::string> odd = {
        "/mnt/mmc/INF/notes.txt",
        "/mnt/mmc/INF/20240101_120000_INF_3.avi",
        "/mnt/mmc/INF/20240101_120000_inf_1.avi",
        "/mnt/mmc/INF/20240101_120000_INF_1.AVI",
        "/mnt/mmc/INF/20240101_120000_INF_1.tmp",
        "/mnt/mmc/INF/20240231_120000_INF_1.avi",
        "/mnt/mmc/INF/.RVX_REC_RESERVED0001.SYS",
        "/mnt/mmc/PARK/20240101_120000_INF_1.avi",
        "/mnt/mmc/EVENT/19000101_000000_EVT_1.avi",
    };
    for (const std::string& p : odd) Put(p);
    // This folder and the link after it have perfectly good recording names. Only a check of the
    // entry's type can keep them out of the list.
    mkdir(board_.Path("/mnt/mmc/INF/20200103_120000_INF_1.avi").c_str(), 0755);  // folder
    Put("/mnt/userdata/outside.avi");
    ASSERT_EQ(symlink(board_.Path("/mnt/userdata/outside.avi").c_str(),
                      board_.Path("/mnt/mmc/INF/20200104_120000_INF_1.avi").c_str()), 0);
    Put("/mnt/mmc/USER/20200105_120000_USR_2.avi");

    ASSERT_EQ(PlaySDScanInit(0), 1);
    // Kinds count from 0 here while play types count from 1: list 0 and play type 1 both stand for
    // the INF recordings. Both totals equal the recorder's own files, so none of the odd entries
    // got in.
    EXPECT_EQ(GetFileListTotal(0), static_cast<int>(made.size()));
    EXPECT_EQ(MakePlayList(1, 1), static_cast<int>(made.size()));
    EXPECT_EQ(PlayNames(), made);
    char path[128] = {};
    ASSERT_EQ(GetPlayListFilePath(1, path), 1);
    EXPECT_EQ(std::string(path), "/mnt/mmc/INF/" + made[0]);

    // Every kind merged, newest first: the user recording of 2020 comes last.
    ASSERT_EQ(MakePlayList(0, 0), static_cast<int>(made.size()) + 1);
    EXPECT_EQ(PlayNames().back(), "20200105_120000_USR_2.avi");
    int type = 0;
    ASSERT_EQ(GetPlayListType(GetPlayListTotal(), &type), 1);
    EXPECT_EQ(type, 4);
    // The count takes reserve files with the names that match the pattern.
    EXPECT_EQ(FolderFileCount(0, 1), static_cast<int>(made.size()) + 7);

    // Deleting the newest recording removes its file and both entries.
    ASSERT_EQ(MakePlayList(1, 0), static_cast<int>(made.size()));
    ASSERT_EQ(DeletePlayListFile(1), 1);
    EXPECT_FALSE(Exists("/mnt/mmc/INF/" + made.back()));
    EXPECT_EQ(GetFileListTotal(0), static_cast<int>(made.size()) - 1);
    EXPECT_EQ(GetPlayListTotal(), static_cast<int>(made.size()) - 1);
    for (const std::string& p : odd) EXPECT_TRUE(Exists(p)) << p;
    EXPECT_TRUE(Exists("/mnt/userdata/outside.avi"));
}

// A recording of 0 bytes (its first frame was never written) is one of the
// card's recordings: listed with the others and removed on request.
TEST_F(FileListTest, AnEmptyRecordingIsListedAndCanBeDeleted) {
    Put("/mnt/mmc/INF/20240101_120000_INF_1.avi", 0);
    Put("/mnt/mmc/INF/20240101_130000_INF_1.avi");
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(MakePlayList(1, 1), 2);
    // The extra parentheses keep the comma between the two names from splitting the macro's
    // arguments. The one-name vector below has no such comma.
    EXPECT_EQ(PlayNames(), (std::vector<std::string>{"20240101_120000_INF_1.avi", "20240101_130000_INF_1.avi"}));
    ASSERT_EQ(DeletePlayListFile(1), 1);
    EXPECT_FALSE(Exists("/mnt/mmc/INF/20240101_120000_INF_1.avi"));
    // The play list closes up by itself after a delete. The 13:00 recording has moved from
    // position 2 to 1 without a new MakePlayList, so positions remembered from before a delete are
    // stale.
    EXPECT_EQ(PlayNames(), std::vector<std::string>{"20240101_130000_INF_1.avi"});
}

TEST_F(FileListTest, EqualTimesStandChannelOneFirstInEveryOrder) {
    // Channel 2 is written before channel 1, so the expected order cannot come from the order of
    // creation.
    Put("/mnt/mmc/INF/20240101_120000_INF_2.avi");
    Put("/mnt/mmc/INF/20240101_120000_INF_1.avi");
    Put("/mnt/mmc/INF/20240101_110000_INF_1.avi");
    Put("/mnt/mmc/PARK/20240101_113000_PRK_1.avi");
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(MakePlayList(0, 1), 4);
    EXPECT_EQ(PlayNames(), (std::vector<std::string>{"20240101_110000_INF_1.avi", "20240101_113000_PRK_1.avi",
                                                     "20240101_120000_INF_1.avi", "20240101_120000_INF_2.avi"}));
    // Newest first is not the plain reverse of the list above. The times turn round, but the two
    // recordings of 12:00 stay channel 1 before channel 2.
    ASSERT_EQ(MakePlayList(0, 0), 4);
    EXPECT_EQ(PlayNames(), (std::vector<std::string>{"20240101_120000_INF_1.avi", "20240101_120000_INF_2.avi",
                                                     "20240101_113000_PRK_1.avi", "20240101_110000_INF_1.avi"}));
    ASSERT_EQ(MakePlayList(1, 1), 3);
    EXPECT_EQ(PlayNames()[1], "20240101_120000_INF_1.avi");
}

TEST_F(FileListTest, BadPositionsAndRefusedDeletesLoseNothing) {
    Put("/mnt/mmc/INF/20240101_120000_INF_1.avi");
    Put("/mnt/mmc/INF/20240101_130000_INF_1.avi");
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(MakePlayList(1, 1), 2);
    // With two entries, 0 and 3 are the nearest positions outside the range. A refused read must
    // leave the caller's buffer as it was, which the word "keep" shows.
    for (int pos : {0, 3, -1}) {
        EXPECT_EQ(DeletePlayListFile(pos), 0);
        char name[64] = "keep";
        EXPECT_EQ(GetPlayListFileName(pos, name), 0);
        EXPECT_STREQ(name, "keep");
    }
    EXPECT_EQ(GetPlayListTotal(), 2);
    EXPECT_TRUE(Exists("/mnt/mmc/INF/20240101_120000_INF_1.avi"));

    // The listed file was replaced by a link to a file outside the card:
    // the link target survives; the entries go as for a failed removal.
    Put("/mnt/userdata/precious.avi");
    // The swap comes after the scan and MakePlayList, so the entry was a plain file when it was
    // listed. The type has to be checked again at the time of the delete.
    ASSERT_EQ(unlink(board_.Path("/mnt/mmc/INF/20240101_120000_INF_1.avi").c_str()), 0);
    ASSERT_EQ(symlink(board_.Path("/mnt/userdata/precious.avi").c_str(),
                      board_.Path("/mnt/mmc/INF/20240101_120000_INF_1.avi").c_str()), 0);
    // The result 1 says that the entry was dropped, not that the file is gone. The link is still
    // on the card afterwards, while both lists have gone from two entries to one.
    EXPECT_EQ(DeletePlayListFile(1), 1);
    EXPECT_TRUE(Exists("/mnt/userdata/precious.avi"));
    EXPECT_TRUE(Exists("/mnt/mmc/INF/20240101_120000_INF_1.avi"));
    EXPECT_EQ(GetPlayListTotal(), 1);
    EXPECT_EQ(GetFileListTotal(0), 1);

    // An item of a kind outside the table is refused everywhere.
    FileListItem bad{};
    bad.type = 11;
    EXPECT_EQ(FileListInsert(&bad), 0);
    EXPECT_EQ(FileListDeleteItem(&bad), 0);
    char path[128] = {};
    EXPECT_EQ(MakeFileNamePath(&bad, path), 0);
    EXPECT_EQ(FileListMakePlayList(15, 0), 0);
    EXPECT_EQ(FileListCopy(11), 0);
}

TEST_F(FileListTest, AKindListHoldsFourThousandAndAScanReplacesTheLastCard) {
    // The item's type stays 0 from the braces, so all inserts go to the INF list. The same item is
    // changed and inserted again, and entry 1 still reads 1700000000 at the end, so the list holds
    // copies.
    FileListItem item{};
    for (int i = 0; i < kFileListKindMax; ++i) {
        item.time = 1700000000 + i;
        item.channel = 1;
        ASSERT_EQ(FileListInsert(&item), 1);
    }
    // A full list refuses the new item instead of pushing out an old one. Time 1 would sort before
    // everything else, so entry 1 would show it if it had got in.
    item.time = 1;
    EXPECT_EQ(FileListInsert(&item), 0);
    EXPECT_EQ(GetFileListTotal(0), kFileListKindMax);
    FileListItem firstItem{};
    ASSERT_EQ(GetFileListItem(0, 1, &firstItem), 1);
    EXPECT_EQ(static_cast<int32_t>(firstItem.time), 1700000000);

    Put("/mnt/mmc/INF/20240101_120000_INF_1.avi");
    Put("/mnt/mmc1/INF/20240102_120000_INF_2.avi");
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(PlaySDScanInit(1), 1);
    // One entry is left: the scan of card 0 dropped the 4000 inserted items, and the scan of card
    // 1 dropped card 0's recording. Lists of two cards are never merged here.
    ASSERT_EQ(MakePlayList(0, 0), 1);
    int card = -1;
    ASSERT_EQ(GetPlayListSDNum(1, &card), 1);
    EXPECT_EQ(card, 1);
    char path[128] = {};
    ASSERT_EQ(GetPlayListFilePath(1, path), 1);
    EXPECT_STREQ(path, "/mnt/mmc1/INF/20240102_120000_INF_2.avi");
    EXPECT_EQ(FolderScan(0, 9), 0);
    EXPECT_EQ(FolderScan(0, 7), 0);  // no PEVENT folder
}

}  // namespace
