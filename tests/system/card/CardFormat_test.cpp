// The card driver's format on card images of a test board: the real
// mkfs.fat through the board's stand-in, checked by fsck.fat -n, mtools and
// sfdisk; bad cards refused with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "AppScenario.h"
#include "BbLog.h"
#include "BoardVolume.h"
#include "CSDcard.h"
#include "TestBoard.h"
#include "systemmessage.h"

namespace {

// Runs the card driver's format against a sparse image file that stands in for the card and checks
// the result with outside tools. A test shapes the image first, then Start() creates and enables
// the driver and takes its card report, and only then is SDFormat called. Evidence comes from the
// image, the board's mount table and journal, and the driver's log, which Sink gathers in gLog.
// The refusal tests run one body over a table of bad cards and compare the state before and after.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Guards gLog, so that a line logged from another thread cannot collide with a test searching the
// text.
std::mutex gMutex;
std::string gLog;

void Sink(const char* text, void*) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLog += text;
}

// Runs a shell command and returns its output. Without a status pointer a non-zero exit fails the
// test but does not stop it. The variables in front reach only the first command of a pipeline,
// and the redirection and exit code belong to the last one.
std::string Sh(const std::string& cmd, int* status = nullptr) {
    std::string out;
    const int rc = bbtest::RunCapture("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + cmd + " 2>&1", &out);
    if (status != nullptr) {
        *status = rc;
    } else {
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    }
    return out;
}

// Reads at most n bytes from the start. A shorter file gives a shorter string and one that cannot
// be opened gives an empty one, because the result is cut to what was really read.
std::string Bytes(const std::string& path, size_t n) {
    std::ifstream f(path, std::ios::binary);
    std::string b(n, '\0');
    f.read(&b[0], static_cast<std::streamsize>(n));
    b.resize(static_cast<size_t>(f.gcount()));
    return b;
}

constexpr int kMiB = 300;
constexpr int kStart = 2048;

// The members are public because the functions in the bad card table call Partition through a
// CardFormat pointer.
class CardFormat : public ::testing::Test {
public:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gLog.clear();
        }
        BbLogSetSink(Sink, nullptr);
        SystemMessageInit(APP_MSG_KEY, "Mainctl");
        image = board.Path("/dev/mmcblk0");
        // truncate keeps the contents of an existing file, so the old image goes first and the new
        // one reads as zeros throughout.
        unlink(image.c_str());
        Sh("truncate -s " + std::to_string(kMiB) + "M " + Quote(image));
        board.Write("/mnt/mmc/INF/20240102_030405_INF_1.avi", "clip");
        board.Write("/mnt/mmc/CONFIG/setting.cfg", "settings");
    }
    void TearDown() override {
        // The driver goes first, while the message queue and the log sink it was created under
        // still exist.
        card.reset();
        SystemMessageRemove();
        BbLogSetSink(nullptr, nullptr);
        // Lies beside the board root, not in it. Only the linked image case creates it; elsewhere
        // the unlink fails and that is ignored.
        unlink((board.Root() + ".card.img").c_str());
    }
    // Writes a DOS table with one partition. No size is given, so sfdisk lets it run from sector
    // 2048 to the end of the card.
    void Partition(const char* type) {
        Sh("printf 'label: dos\\nstart=" + std::to_string(kStart) + ", type=" + type + "\\n' | sfdisk -q " +
           Quote(image));
    }
    int Start() {
        card = std::make_unique<CSDcard>(7, "SDcard Driver", "TALO_FHD");
        card->Enable();
        SD_STATUS_INFO r{};
        EXPECT_TRUE(bbtest::TakeCardReport(&r));
        return r.sd1Status;
    }
    bool CardFilesKept() {
        // The expected texts end in a newline that SetUp did not pass to Write.
        return board.Read("/mnt/mmc/INF/20240102_030405_INF_1.avi") == "clip\n" &&
               board.Read("/mnt/mmc/CONFIG/setting.cfg") == "settings\n";
    }
    static bool Logged(const std::string& text) {
        std::lock_guard<std::mutex> lock(gMutex);
        return gLog.find(text) != std::string::npos;
    }
    bool Journaled(const std::string& text) {
        for (const std::string& l : board.Journal()) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    bbtest::TestBoard board;
    std::string image;
    std::unique_ptr<CSDcard> card;
};

TEST_F(CardFormat, FormatsThePartitionFat32AndMarksItsType) {
    // Starts as type b, so the type c found below can only come from the format.
    Partition("b");
    ASSERT_EQ(Start(), 1);
    ASSERT_EQ(card->SDFormat(0), 1);
    EXPECT_EQ(card->GetSDStatus(0), 1);
    EXPECT_TRUE(Journaled(" sh mkfs.fat -I -v -n TALO_FHD -s64 -F32 /dev/mmcblk0p1"));

    // The partition is now type c (FAT32, LBA) and holds a sound FAT32 file
    // system with the label and 32 KiB clusters, placed at its start.
    EXPECT_EQ(Sh("sfdisk --part-type " + Quote(image) + " 1"), " c\n");
    EXPECT_TRUE(Logged("MMCBLOCK(/dev/mmcblk0) Verify OK. 0C"));
    const std::string part = board.Path("/part.img");
    // With 512-byte blocks skip counts sectors, so the copy begins at 2048 * 512 = 1 MiB, where
    // the partition starts.
    Sh("dd if=" + Quote(image) + " of=" + Quote(part) + " bs=512 skip=" + std::to_string(kStart) +
       " conv=sparse status=none");
    Sh("fsck.fat -n " + Quote(part));
    const std::string info = Sh("minfo -i " + Quote(part) + " ::");
    EXPECT_NE(info.find("disk label=\"TALO_FHD   \""), std::string::npos) << info;
    EXPECT_NE(info.find("cluster size: 64 sectors"), std::string::npos) << info;
    EXPECT_NE(info.find("hidden sectors: 2048"), std::string::npos) << info;

    // Mounted again, with the new file system's figures and none of the old files.
    EXPECT_NE(board.Read("/proc/mounts").find("/dev/mmcblk0p1 /mnt/mmc vfat rw,"), std::string::npos);
    struct statfs st {};
    ASSERT_EQ(BoardStatfs("/mnt/mmc", &st), 0);
    EXPECT_EQ(st.f_bsize, 32768);
    // 300 MiB are 614400 sectors; less the 2048 in front, 612352 remain, or 9568 clusters of 64
    // sectors. The reserved sectors and the FATs take a little of that, hence a range and not an
    // exact figure.
    EXPECT_GT(st.f_blocks, 9000u);
    EXPECT_LT(st.f_blocks, 9600u);
    EXPECT_EQ(st.f_bfree, st.f_blocks);
    struct stat s {};
    EXPECT_NE(stat(board.Path("/mnt/mmc/INF").c_str(), &s), 0);
    EXPECT_NE(stat(board.Path("/mnt/mmc/CONFIG").c_str(), &s), 0);
}

TEST_F(CardFormat, FormatsAWholeCardWithoutPartitionTable) {
    // Without the partition's node and its mount line the driver has only the whole device to work
    // on. This must be in place before Start().
    unlink(board.Path("/dev/mmcblk0p1").c_str());
    board.Write("/proc/mounts", "rootfs / rootfs rw 0 0\n");
    for (const char* kv : {"fstype=vfat", "bsize=32768", "blocks=485942", "bfree=auto"}) {
        const std::string s = kv;
        std::string error;
        // Splits at the first equals sign: "bsize=32768" becomes the key "bsize" and the value
        // "32768".
        ASSERT_TRUE(BoardVolumeSet(board.Root(), "mmcblk0", s.substr(0, s.find('=')), s.substr(s.find('=') + 1), &error));
    }
    ASSERT_EQ(Start(), 1);
    ASSERT_EQ(card->SDFormat(0), 1);
    Sh("fsck.fat -n " + Quote(image));
    EXPECT_TRUE(Logged("MMCBLOCK(/dev/mmcblk0p1) file is not exist. No Partition Info."));
    EXPECT_NE(board.Read("/proc/mounts").find("/dev/mmcblk0 /mnt/mmc vfat rw,"), std::string::npos);
}

struct BadCard {
    const char* name;
    void (*make)(CardFormat* t, bbtest::TestBoard& b, const std::string& image);
};

// CardFormat already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadCardFormat : public CardFormat, public ::testing::WithParamInterface<BadCard> {};

void PrintTo(const BadCard& c, std::ostream* os) { *os << c.name; }

// Each card is refused: the format fails, the image and the card's files
// stay as they were and the old file system is mounted again.
TEST_P(BadCardFormat, IsRefusedAndKeepsEverything) {
    GetParam().make(this, board, image);
    // Even a bad card is reported with status 1, so the refusal has to come from SDFormat itself.
    ASSERT_EQ(Start(), 1);
    const std::string target = board.Path("/dev/mmcblk0");
    // Covers the partition table and the gap up to sector 2048. Opening the path follows a
    // symbolic link, so for the linked image the bytes outside the root are compared.
    const std::string before = Bytes(target, 1 << 20);
    EXPECT_EQ(card->SDFormat(0), 0);
    EXPECT_EQ(Bytes(target, 1 << 20), before);
    EXPECT_TRUE(CardFilesKept());
    EXPECT_NE(board.Read("/proc/mounts").find("/dev/mmcblk0p1 /mnt/mmc vfat"), std::string::npos);
}

const BadCard kBadCards[] = {
    {"BrokenPartitionTable",
     [](CardFormat*, bbtest::TestBoard&, const std::string& image) {
         // notrunc keeps the image at its full size; without it dd would cut the card down to the
         // length of this text.
         Sh("printf 'not a partition table' | dd of=" + Quote(image) + " conv=notrunc status=none");
     }},
    {"ImageLinkedOutOfTheBoardRoot",
     [](CardFormat* t, bbtest::TestBoard& b, const std::string& image) {
         t->Partition("c");
         const std::string outside = b.Root() + ".card.img";
         // The image behind the link keeps its valid partition table, so only its place outside
         // the root sets it apart from a good card.
         ASSERT_EQ(rename(image.c_str(), outside.c_str()), 0);
         ASSERT_EQ(symlink(outside.c_str(), image.c_str()), 0);
     }},
    {"CardThatStaysMounted",
     [](CardFormat* t, bbtest::TestBoard& b, const std::string&) {
         t->Partition("c");
         std::string error;
         ASSERT_TRUE(BoardVolumeSet(b.Root(), "mmcblk0p1", "umount_fail", "11", &error));
     }},
};

// The names become part of the test names, so they may hold only letters, digits and underscores
// and must be unique.
INSTANTIATE_TEST_SUITE_P(CardFormat, BadCardFormat, ::testing::ValuesIn(kBadCards),
                         [](const ::testing::TestParamInfo<BadCard>& i) { return i.param.name; });

}  // namespace
