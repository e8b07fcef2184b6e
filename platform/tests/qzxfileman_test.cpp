// The file manager on a board root's card: the folders it keeps, the quotas
// and rotation of each kind, reserve files in fixed-size mode, and what it
// refuses to touch.
#include "qzxfileman.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BoardPath.h"
#include "BoardVolume.h"
#include "TestBoard.h"

namespace {

constexpr const char* kTime = "^[0-9]{8}+_[0-9]{6}$";
// Fits 20250102_130000_INF_1.AVI: date, time, three letters, a digit from 1 to 9 and an extension
// of three characters. A date such as 31 February fits too, so the pattern alone does not decide.
constexpr const char* kName = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
// Fits .RVX_REC_RESERVED0000.SYS: the class after RESERVE takes the D, then come the four digits
// that m_reserveDigits counts.
constexpr const char* kReserve =
    "^.[R]{1}[V]{1}[X]{1}+_[R]{1}[E]{1}[C]{1}+_[R]{1}[E]{1}[S]{1}[E]{1}[R]{1}[V]{1}[E]{1}[A-Z0-9]{1}[0-9]{4}\\.[S]{1}[Y]{1}[S]{1}$";
constexpr int64_t kMiB = 1 << 20;

// The callbacks get no context pointer, so what they see goes into globals, which SetUp empties
// for each test.
std::vector<std::string> gRepaired;
std::vector<std::string> gRemoved;

// Works on the path in place: the last three characters become avi, and the caller's buffer gets
// the new name only when the rename worked. The length stays the same, so it fits. The path is
// recorded first, under its old name.
int Repair(char* path) {
    gRepaired.push_back(path);
    std::string done = path;
    done.replace(done.size() - 3, 3, "avi");
    if (BoardRename(path, done.c_str()) == 0) snprintf(path, QZX_FILEMAN_PATH_MAX, "%s", done.c_str());
    return 0;
}

void Removed(const char* path, int db) {
    EXPECT_EQ(db, 0);
    gRemoved.push_back(path);
}

// Names from the start time alone: the tests give every file its own second.
int Maker(char* out, const char* folder, const struct tm* t, const char* prefix, int channel, const char* ext) {
    // struct tm counts years from 1900 and months from 0, so At(10) with the prefix INF gives
    // 20250102_130010_INF_1.tmp.
    snprintf(out, QZX_FILEMAN_PATH_MAX, "%s/%04d%02d%02d_%02d%02d%02d_%s_%d.%s", folder, t->tm_year + 1900,
             t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, prefix, channel, ext);
    return 0;
}

QZX_FILEMAN_ENTRY Entry(const char* folder, int kind, int ratio, int64_t size, int64_t count = 0, bool rename = false) {
    QZX_FILEMAN_ENTRY e{};
    e.m_mainPath = folder;
    e.m_ratio = ratio;
    // A positive count selects allocation by number (2), otherwise the share in m_ratio applies
    // (1): USER with a count of 3 may hold three files, INF with a ratio of 50 half the usable
    // room.
    e.m_sizeAllocType = count > 0 ? 2 : 1;
    e.m_fileSize = size;
    e.m_fileNum = count;
    e.m_minFreeSize = size;
    e.m_useRename = rename ? 1 : 0;
    e.m_recMode = kind;
    e.m_timePattern = kTime;
    e.m_namePattern = kName;
    e.m_reservePattern = kReserve;
    e.m_reserveExt = "SYS";
    // The length of m_reservePrefix below, dot included; the two have to change together.
    e.m_reservePrefixLength = 17;
    e.m_reserveDigits = 4;
    e.m_reservePrefix = ".RVX_REC_RESERVED";
    e.m_kindSize = size;
    // Kinds 1, 2 and 8 can have unfinished files repaired; the JPEG kinds 16 and 32 get no
    // callback.
    e.m_recovery = kind <= 8 ? Repair : nullptr;
    return e;
}

// Counts from 13:00:00 on 2 January 2025: At(75) is 13:01:15. Minutes stay in range up to 3599.
struct tm At(int second) {
    struct tm t {};
    t.tm_year = 125;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 13;
    t.tm_min = second / 60;
    t.tm_sec = second % 60;
    return t;
}

// Recordings that count as already on the card are laid down before QZX_FileMan_Init, which reads
// the folders. handle_ stays null until a set-up works, and the board outlives it because TearDown
// runs before the members go.
class FileManTest : public ::testing::Test {
protected:
    void SetUp() override {
        gRepaired.clear();
        gRemoved.clear();
        QZX_FileMan_SetRecFileRemovedCB(Removed);
    }
    void TearDown() override {
        if (handle_ != nullptr) QZX_FileMan_DeInit(handle_);
    }
    // The card's size in MiB (1 MiB clusters make the sums plain).
    void CardOf(int mib) {
        std::string error;
        ASSERT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", "bsize", "1048576", &error));
        ASSERT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", "blocks", std::to_string(mib), &error));
    }
    // A file of that many bytes that takes no room on the host.
    void Sparse(const std::string& boardPath, int64_t bytes) const {
        const std::string dir = boardPath.substr(0, boardPath.rfind('/'));
        // Only the last folder is made, so its parent must exist; the result is ignored because
        // the folder is often there already.
        mkdir(board_.Path(dir).c_str(), 0755);
        FILE* f = fopen(board_.Path(boardPath).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
        ASSERT_EQ(truncate(board_.Path(boardPath).c_str(), bytes), 0);
    }
    // A file holding exactly text.
    void Put(const std::string& boardPath, const std::string& text) const {
        Sparse(boardPath, 0);
        FILE* f = fopen(board_.Path(boardPath).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    bool Exists(const std::string& boardPath) const { return access(board_.Path(boardPath).c_str(), F_OK) == 0; }
    int64_t Size(const std::string& boardPath) const {
        struct stat st {};
        return stat(board_.Path(boardPath).c_str(), &st) == 0 ? st.st_size : -1;
    }
    std::string Make(int kind, const char* prefix, int second, const char* ext = "tmp") {
        // Starts as "x" so that a refusal has to empty the buffer itself: the full-card test
        // expects "" back.
        char out[QZX_FILEMAN_PATH_MAX] = "x";
        const struct tm t = At(second);
        // The result goes into last_ because the name is what Make returns; check it before using
        // the name.
        last_ = QZX_FileMan_MakeName(handle_, kind, &t, prefix, 1, ext, out, Maker);
        return out;
    }

    bbtest::TestBoard board_;
    void* handle_ = nullptr;
    int last_ = 0;
};

TEST_F(FileManTest, InitReadsTheKindFoldersRepairsUnfinishedFilesAndLeavesTheRestAlone) {
    // The second name fits the pattern but 31 February is no date, the third goes on after its
    // extension, and the song lies outside the kind folders.
    const std::vector<std::string> foreign = {"/mnt/mmc/INF/notes.txt", "/mnt/mmc/INF/20250231_120000_INF_1.avi",
                                              "/mnt/mmc/INF/20250102_120000_INF_1.avi;rm", "/mnt/mmc/INF/a b.avi",
                                              "/mnt/mmc/song.mp3"};
    for (const std::string& f : foreign) Put(f, "keep");
    Put("/mnt/mmc/INF/20250102_120000_INF_1.avi", "old");
    Put("/mnt/mmc/INF/20250102_130000_inf_2.AVI", "lower-case names count too");
    Put("/mnt/mmc/INF/20250102_140000_INF_1.tmp", "cut");
    Sparse("/mnt/mmc/INF/20250102_150000_INF_1.avi", 0);
    const QZX_FILEMAN_ENTRY e[] = {Entry("INF", 1, 60, 0), Entry("EVENT", 2, 20, 0), Entry("JPEG", 16, 0, 0, 50),
                                   Entry("JPEG", 32, 0, 0, 50)};
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 4, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(QZX_FileMan_IsNeedFormat(handle_), 0);
    EXPECT_TRUE(Exists("/mnt/mmc/EVENT"));
    EXPECT_TRUE(Exists("/mnt/mmc/JPEG"));
    ASSERT_EQ(gRepaired, std::vector<std::string>{"/mnt/mmc/INF/20250102_140000_INF_1.tmp"});
    EXPECT_TRUE(Exists("/mnt/mmc/INF/20250102_140000_INF_1.avi"));
    // The old clip, the lower-case one, the repaired one and the empty one. Kind 0 asks for all
    // kinds together and gives the same 4, as the other folders are empty.
    EXPECT_EQ(QZX_FileMan_GetTotalFileNum(handle_, 1), 4);
    EXPECT_EQ(QZX_FileMan_GetTotalFileNum(handle_, 0), 4);
    EXPECT_STREQ(QZX_FileMan_GetLatestFilePath(handle_), "/mnt/mmc/INF/20250102_150000_INF_1.avi");
    for (const std::string& f : foreign) EXPECT_EQ(board_.Read(f), "keep") << f;

    // The list of a kind: newest first, names only, to the end.
    void* view = QZX_FileMan_GetHandleMain(0, 1);
    ASSERT_NE(view, nullptr);
    char path[QZX_FILEMAN_PATH_MAX];
    ASSERT_EQ(QZX_FileMan_GetPath(view, path), 0);
    EXPECT_STREQ(path, "/mnt/mmc/INF");
    std::vector<std::string> names;
    int cookie = 0;
    const char* prev = nullptr;
    while (const char* n = QZX_FileMan_GetRecFileNameAll(view, 0, &cookie, prev)) {
        names.push_back(n);
        // Taken again after each push, because growing the vector may move the strings; the
        // pointer is used once, before the next push.
        prev = names.back().c_str();
    }
    EXPECT_EQ(cookie, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"20250102_150000_INF_1.avi", "20250102_140000_INF_1.avi",
                                               "20250102_130000_inf_2.AVI", "20250102_120000_INF_1.avi"}));
    EXPECT_EQ(QZX_FileMan_GetHandleMain(0, 8), nullptr);
    EXPECT_EQ(QZX_FileMan_GetHandleNum(), 1);
}

TEST_F(FileManTest, OnlyAWritableMountedFatCardIsTaken) {
    const QZX_FILEMAN_ENTRY e[] = {Entry("INF", 1, 60, 0)};
    // No card on /mnt/mmc1, no folder at all, a relative root.
    EXPECT_EQ(QZX_FileMan_Init("/mnt/mmc1", e, 1, 0, nullptr), nullptr);
    EXPECT_EQ(QZX_FileMan_Init("/mnt/none", e, 1, 0, nullptr), nullptr);
    EXPECT_EQ(QZX_FileMan_Init("mnt/mmc", e, 1, 0, nullptr), nullptr);
    // A refused set-up must not have made its folder on the bare mount point.
    EXPECT_FALSE(Exists("/mnt/mmc1/INF"));
    std::string error;
    ASSERT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", "ro", "1", &error));
    EXPECT_EQ(QZX_FileMan_Init("/mnt/mmc", e, 1, 0, nullptr), nullptr);
    ASSERT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", "ro", "0", &error));
    // Another file system does not make the set-up fail: it gives a handle and asks for a format
    // instead.
    ASSERT_TRUE(BoardVolumeSet(board_.Root(), "mmcblk0p1", "fstype", "exfat", &error));
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 1, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(QZX_FileMan_IsNeedFormat(handle_), 1);
}

TEST_F(FileManTest, AKindAtItsQuotaRotatesItsOwnOldestAndNothingElse) {
    // 100 MiB, 10 MiB of foreign files: 90 usable, INF 50 % of it in files of
    // 10 MiB gives 4 files, EVENT 30 % gives 2.
    CardOf(100);
    Sparse("/mnt/mmc/foreign.bin", 10 * kMiB);
    const QZX_FILEMAN_ENTRY e[] = {Entry("INF", 1, 50, 10 * kMiB), Entry("EVENT", 2, 30, 10 * kMiB)};
    // At 5 MiB each these use only 20 of INF's 45 MiB, and the card has well over 10 MiB free: the
    // limit of four files is what makes INF rotate, not a lack of room.
    for (int s = 0; s < 4; ++s) Sparse("/mnt/mmc/INF/20250102_13000" + std::to_string(s) + "_INF_1.avi", 5 * kMiB);
    Sparse("/mnt/mmc/EVENT/20250102_120000_EVT_1.avi", 5 * kMiB);
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 2, 0, nullptr);
    ASSERT_NE(handle_, nullptr);

    const std::string made = Make(1, "INF", 10);
    ASSERT_EQ(last_, 0);
    EXPECT_EQ(made, "/mnt/mmc/INF/20250102_130010_INF_1.tmp");
    EXPECT_EQ(gRemoved, std::vector<std::string>{"/mnt/mmc/INF/20250102_130000_INF_1.avi"});
    EXPECT_FALSE(Exists("/mnt/mmc/INF/20250102_130000_INF_1.avi"));
    EXPECT_TRUE(Exists("/mnt/mmc/INF/20250102_130001_INF_1.avi"));
    EXPECT_TRUE(Exists("/mnt/mmc/EVENT/20250102_120000_EVT_1.avi"));
    EXPECT_TRUE(Exists("/mnt/mmc/foreign.bin"));
    // Three of the old files and the new name, which counts while still being written.
    EXPECT_EQ(QZX_FileMan_GetTotalFileNum(handle_, 1), 4);

    // The kind below its quota takes free space and removes nothing.
    gRemoved.clear();
    Make(2, "EVT", 11);
    EXPECT_EQ(last_, 0);
    EXPECT_TRUE(gRemoved.empty());
    EXPECT_EQ(QZX_FileMan_GetTotalFileNum(handle_, 2), 2);
}

TEST_F(FileManTest, FilesStillBeingWrittenKeepTheRoomTheyWillNeed) {
    // 40 MiB with 10 MiB of foreign files and two newer clips of 8 MiB:
    // 12 MiB free, room for one more clip of 8 MiB, not for two.
    CardOf(40);
    Sparse("/mnt/mmc/foreign.bin", 10 * kMiB);
    Sparse("/mnt/mmc/USER/20250102_140000_USR_1.avi", 8 * kMiB);
    Sparse("/mnt/mmc/USER/20250102_140001_USR_2.avi", 8 * kMiB);
    // Ten files are allowed, so it is the room on the card that forces the removals here and not
    // the count.
    const QZX_FILEMAN_ENTRY e[] = {Entry("USER", 8, 0, 8 * kMiB, 10)};
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 1, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    const std::string front = Make(8, "USR", 10);
    ASSERT_EQ(last_, 0);
    EXPECT_TRUE(gRemoved.empty());
    // The front clip will still grow: the rear one needs the oldest gone,
    // and the oldest is not the front clip, which is older but being written.
    Make(8, "USR", 11);
    ASSERT_EQ(last_, 0);
    EXPECT_EQ(gRemoved, std::vector<std::string>{"/mnt/mmc/USER/20250102_140000_USR_1.avi"});
    gRemoved.clear();
    // With the front clip at full size, it, the foreign file and the one old clip take 26 of 40
    // MiB. Of the 14 left at most, 8 are promised to the rear clip, which is too little for a
    // third.
    Sparse(front, 8 * kMiB);
    Make(8, "USR", 12);
    ASSERT_EQ(last_, 0);
    EXPECT_EQ(gRemoved, std::vector<std::string>{"/mnt/mmc/USER/20250102_140001_USR_2.avi"});
    EXPECT_TRUE(Exists(front));
}

TEST_F(FileManTest, AFullCardWithNothingToRotateRefusesTheName) {
    CardOf(20);
    Sparse("/mnt/mmc/foreign.bin", 19 * kMiB);
    const QZX_FILEMAN_ENTRY e[] = {Entry("INF", 1, 60, 2 * kMiB), Entry("JPEG", 16, 0, kMiB / 2, 5)};
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 2, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(Make(1, "INF", 1), "");
    // The codes differ, -1 for kind 1 and -3 for the picture kind 16, while the name comes back
    // empty in both cases.
    EXPECT_EQ(last_, -1);
    EXPECT_EQ(Make(16, "EVT", 2, "jpg"), "");
    EXPECT_EQ(last_, -3);
    EXPECT_TRUE(Exists("/mnt/mmc/foreign.bin"));
    EXPECT_TRUE(gRemoved.empty());
}

TEST_F(FileManTest, FixedSizeModeUsesReservesThenTheOldestRecording) {
    CardOf(64);
    // The last argument turns on m_useRename, and the count of 3 sets how many reserves of 2 MiB
    // the set-up makes, numbered from 0000.
    const QZX_FILEMAN_ENTRY e[] = {Entry("USER", 8, 0, 2 * kMiB, 3, true)};
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 1, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    const std::vector<std::string> reserves = {"/mnt/mmc/USER/.RVX_REC_RESERVED0000.SYS",
                                               "/mnt/mmc/USER/.RVX_REC_RESERVED0001.SYS",
                                               "/mnt/mmc/USER/.RVX_REC_RESERVED0002.SYS"};
    for (const std::string& r : reserves) EXPECT_EQ(Size(r), 2 * kMiB) << r;
    EXPECT_FALSE(Exists("/mnt/mmc/USER/.RVX_REC_RESERVED0003.SYS"));

    std::vector<std::string> made;
    for (int s = 0; s < 3; ++s) {
        made.push_back(Make(8, "USR", s));
        ASSERT_EQ(last_, 0);
        // A recording begins as a renamed reserve, so it has its full size before a byte is
        // written; three names use up the three reserves.
        EXPECT_EQ(Size(made.back()), 2 * kMiB);
        EXPECT_EQ(QZX_FileMan_Finish(handle_, 8, made.back().c_str(), "avi", 1, 0), 0);
    }
    for (const std::string& r : reserves) EXPECT_FALSE(Exists(r)) << r;
    EXPECT_TRUE(gRemoved.empty());
    // The quota is reached: the oldest recording becomes the new file.
    const std::string fourth = Make(8, "USR", 9);
    ASSERT_EQ(last_, 0);
    // The oldest is reported by its finished name, ending in avi, since its file lives on under
    // the new one.
    EXPECT_EQ(gRemoved, std::vector<std::string>{"/mnt/mmc/USER/20250102_130000_USR_1.avi"});
    EXPECT_FALSE(Exists("/mnt/mmc/USER/20250102_130000_USR_1.avi"));
    EXPECT_EQ(Size(fourth), 2 * kMiB);
    // A clip too short to keep goes back to being a reserve.
    EXPECT_EQ(QZX_FileMan_Finish(handle_, 8, fourth.c_str(), "avi", 1, 1), 0);
    EXPECT_FALSE(Exists(fourth));
    EXPECT_EQ(Size("/mnt/mmc/USER/.RVX_REC_RESERVED0000.SYS"), 2 * kMiB);
    // Three finished clips, less the oldest taken over; the fourth no longer counts as a
    // recording.
    EXPECT_EQ(QZX_FileMan_GetTotalFileNum(handle_, 8), 2);
    // A new set-up keeps the reserve and the recordings as they are.
    QZX_FileMan_DeInit(handle_);
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 1, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(QZX_FileMan_GetTotalFileNum(handle_, 8), 2);
    EXPECT_TRUE(Exists("/mnt/mmc/USER/.RVX_REC_RESERVED0000.SYS"));
    // Two recordings and one reserve already make up the 3 files of the entry, so no further
    // reserve appears.
    EXPECT_FALSE(Exists("/mnt/mmc/USER/.RVX_REC_RESERVED0001.SYS"));
}

TEST_F(FileManTest, FinishAndDeleteTouchOnlyRecordingsOfTheKindFolders) {
    const QZX_FILEMAN_ENTRY e[] = {Entry("INF", 1, 60, 0), Entry("USER", 8, 0, kMiB, 4, true)};
    handle_ = QZX_FileMan_Init("/mnt/mmc", e, 2, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    const std::vector<std::string> kept = {"/mnt/mmc/CONFIG/setting.cfg", "/mnt/mmc/CONFIG/20250102_130000_INF_1.tmp",
                                           "/mnt/mmc/INF/notes.tmp", "/mnt/mmc/20250102_130000_INF_1.tmp",
                                           "/mnt/userdata/20250102_130000_INF_1.tmp"};
    // These files exist, so a refusal comes from the path itself and not from a missing file.
    for (const std::string& k : kept) Put(k, "keep");
    // Right names in wrong folders, a wrong name in the right folder, a detour through .., a
    // reserve and a relative path.
    const char* hostile[] = {"/mnt/mmc/CONFIG/setting.cfg",
                             "/mnt/mmc/CONFIG/20250102_130000_INF_1.tmp",
                             "/mnt/mmc/INF/../CONFIG/20250102_130000_INF_1.tmp",
                             "/mnt/mmc/INF/notes.tmp",
                             "/mnt/mmc/20250102_130000_INF_1.tmp",
                             "/mnt/userdata/20250102_130000_INF_1.tmp",
                             "/mnt/mmc/USER/.RVX_REC_RESERVED0000.SYS",
                             "../20250102_130000_INF_1.tmp"};
    for (const char* h : hostile) {
        SCOPED_TRACE(h);
        // Both ways of finishing are tried: 1 would give the file up as too short, 0 would keep it
        // and change its extension.
        EXPECT_EQ(QZX_FileMan_Finish(handle_, 1, h, "avi", 1, 1), -1);
        EXPECT_EQ(QZX_FileMan_Finish(handle_, 1, h, "avi", 1, 0), -1);
        const std::string s = h;
        const size_t slash = s.rfind('/');
        EXPECT_EQ(QZX_FileMan_DeleteFile(s.substr(0, slash).c_str(), s.substr(slash + 1).c_str(), 0), -1);
    }
    // Here the folder is plain and the name carries the detour.
    EXPECT_EQ(QZX_FileMan_DeleteFile("/mnt/mmc", "INF/../CONFIG/setting.cfg", 0), -1);
    for (const std::string& k : kept) EXPECT_EQ(board_.Read(k), "keep") << k;
    EXPECT_TRUE(Exists("/mnt/mmc/USER/.RVX_REC_RESERVED0000.SYS"));

    // A recording being written is not deleted; a finished one is, once.
    const std::string clip = Make(1, "INF", 5);
    ASSERT_EQ(last_, 0);
    Put(clip, "clip");
    EXPECT_EQ(QZX_FileMan_DeleteFile("/mnt/mmc/INF", "20250102_130005_INF_1.tmp", 0), -1);
    EXPECT_EQ(QZX_FileMan_Finish(handle_, 1, clip.c_str(), "avi", 1, 0), 0);
    EXPECT_EQ(board_.Read("/mnt/mmc/INF/20250102_130005_INF_1.avi"), "clip");
    // A slash at the end of the folder is accepted, and the removal is reported without doubling
    // it.
    EXPECT_EQ(QZX_FileMan_DeleteFile("/mnt/mmc/INF/", "20250102_130005_INF_1.avi", 0), 0);
    EXPECT_EQ(gRemoved, std::vector<std::string>{"/mnt/mmc/INF/20250102_130005_INF_1.avi"});
    EXPECT_EQ(QZX_FileMan_DeleteFile("/mnt/mmc/INF", "20250102_130005_INF_1.avi", 0), -1);
    EXPECT_EQ(QZX_FileMan_GetTotalFileNum(handle_, 1), 0);
}

}  // namespace
