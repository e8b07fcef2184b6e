/*
 * Checks the public calls from opening a card to closing it, on one small volume with three files
 * and a folder. The first test opens it bare and behind a partition table, through both init
 * functions, and compares the traces of cards that fail. The second looks up names with
 * QZXFat_Stat and QZXFat_StatEx. A lookup can remove the node it finds, so the order of the steps
 * in that test matters: each one works on the list the earlier ones left.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FatCard.h"
#include "QZXFat.h"

using namespace fattest;

namespace {

// DIR and B.BIN are middle nodes of the root, and X.BIN, Y.BIN are middle nodes of DIR, which the
// lookup test relies on. The sizes differ so that a size tells which file was found; the files
// have no data.
Bytes MiniWithFiles() {
    MiniVolume v;
    std::vector<Bytes> root = Named(u"first_clip.avi", "FIRST_~1AVI", 0x20, 0, 11);
    root.push_back(ShortEntry("DIR        ", 0x10, 60));
    root.push_back(ShortEntry("B       BIN", 0x20, 0, 22));
    root.push_back(ShortEntry("C       BIN", 0x20, 0, 33));
    v.Root(root);
    Bytes dir;
    for (const Bytes& e : {ShortEntry(".          ", 0x10, 60), ShortEntry("..         ", 0x10, 0),
                           ShortEntry("X       BIN", 0x20, 0, 1), ShortEntry("Y       BIN", 0x20, 0, 2),
                           ShortEntry("Z       BIN", 0x20, 0, 3)}) {
        dir.insert(dir.end(), e.begin(), e.end());
    }
    v.Data({60}, dir);
    return v.Build();
}

// The mini volume behind a partition table whose first partition starts at `sector`.
Bytes Partitioned(const Bytes& volume, uint32_t sector) {
    Bytes img(512, 0);
    // The first partition entry starts at byte 446, with its type at +4 and its start sector at
    // +8, lowest byte first. The volume is placed right behind this one sector, so just `sector` 1
    // matches where it really lies; a larger value makes a table that points elsewhere.
    for (int i = 0; i < 4; ++i) img[454 + i] = static_cast<uint8_t>(sector >> (8 * i));
    img[450] = 0x0C;
    img[510] = 0x55;
    img[511] = 0xAA;
    img.insert(img.end(), volume.begin(), volume.end());
    return img;
}

}  // namespace

TEST(QZXFat, OpensWholeAndPartitionedCardsAndTellsWhatFails) {
    const std::vector<std::string> listing = {"first_clip.avi", "DIR/", "B.BIN", "C.BIN"};
    std::string trace = CaptureOutput([] { EXPECT_EQ(QZXFat_Init(99), nullptr); });
    EXPECT_NE(trace.find("\033[33m[QZXFat_Init]\033[0m\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("SD card is not existed!![/dev/mmcblk99]\n"), std::string::npos) << trace;

    {
        OpenCard whole(ImageFile("whole.img", MiniWithFiles()));
        ASSERT_NE(whole.ctx, nullptr) << whole.trace;
        EXPECT_EQ(whole.ctx->part_start, 0u);
        EXPECT_NE(whole.trace.find("There is no MBR!!\n"), std::string::npos);
        EXPECT_NE(whole.trace.find("[QZXFat_Init]: Leave!![9]\n"), std::string::npos) << whole.trace;
        EXPECT_EQ(Names(whole.ctx->root), listing);
        trace = CaptureOutput([&] { QZXFat_Deinit(whole.ctx); });
        // The context was closed by hand to capture its trace, so the holder must not keep the
        // pointer.
        whole.ctx = nullptr;
        double seconds = -1;
        char tail[16] = "";
        // The time differs from run to run, so it is parsed and not compared. %15s stops at white
        // space and can't see the line end, which the search further down checks.
        EXPECT_EQ(sscanf(trace.c_str(), "\033[33m[QZXFat_Deinit: %lf sec]%15s", &seconds, tail), 2) << trace;
        EXPECT_GE(seconds, 0.0);
        EXPECT_STREQ(tail, "\033[0m");
        EXPECT_NE(trace.find(" sec]\033[0m\n"), std::string::npos) << trace;
    }
    const std::string part = ImageFile("part.img", Partitioned(MiniWithFiles(), 1));
    for (bool nff : {false, true}) {
        SCOPED_TRACE(nff ? "NFF_QZXFat_Init" : "QZXFat_Init");
        OpenCard c(part, true, nff);
        ASSERT_NE(c.ctx, nullptr) << c.trace;
        // The start is kept in bytes: sector 1 * 512.
        EXPECT_EQ(c.ctx->part_start, 512u);
        EXPECT_EQ(Names(c.ctx->root), listing);
        EXPECT_EQ(Names(NodeNamed(c.ctx->root, "DIR")->sub),
                  (std::vector<std::string>{"./", "../", "X.BIN", "Y.BIN", "Z.BIN"}));
        EXPECT_EQ(c.trace.find("There is no MBR!!"), std::string::npos);
        // Just the NFF variant may print this line, so finding it must equal nff; 0x200 is the
        // same 512 in hex.
        EXPECT_EQ(c.trace.find("[fat_init]: boot_start=[200]\n") != std::string::npos, nff) << c.trace;
    }

    struct Bad {
        const char* what;
        Bytes image;
        bool nff;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    // Sector 0x100000 lies 512 MiB into a card of a few KiB, so the table is read but the boot
    // sector is not. An image of 100 bytes fails earlier, at the table itself, and there the NFF
    // variant must stay silent.
    const Bad bad[] = {
        {"a partition past the card's end", Partitioned(MiniWithFiles(), 0x100000), false,
         {"fs_read failed!!\n", "read_boot failed!!\n"}, {}},
        {"an unreadable partition table", Bytes(100, 0), false, {"Got 100 bytes instead of 512 at 0\n", "sd_read failed!!\n"}, {}},
        {"an unreadable partition table, quietly", Bytes(100, 0), true, {}, {"sd_read failed!!"}},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        OpenCard c(ImageFile("bad.img", b.image), true, b.nff);
        EXPECT_EQ(c.ctx, nullptr);
        for (const std::string& l : b.lines) EXPECT_NE(c.trace.find(l), std::string::npos) << c.trace;
        for (const std::string& l : b.absent) EXPECT_EQ(c.trace.find(l), std::string::npos) << c.trace;
    }
}

TEST(QZXFat, LookupsGiveSizesAndTakeMiddleNodesOut) {
    OpenCard c(ImageFile("stat.img", MiniWithFiles()));
    ASSERT_NE(c.ctx, nullptr) << c.trace;
    struct stat st;
    struct stat untouched;
    memset(&untouched, 0x5A, sizeof untouched);
    // Refills st with the 0x5A pattern before each call, so a size left by an earlier lookup can't
    // pass for a new one.
    auto stat = [&](const char* name) {
        st = untouched;
        return QZXFat_Stat(c.ctx, name, &st);
    };
    // Only the size is written.
    ASSERT_EQ(stat("first_clip.avi"), 0);
    EXPECT_EQ(st.st_size, 11);
    // Puts the pattern back into the size, so the compare covers the other bytes of the structure.
    st.st_size = untouched.st_size;
    EXPECT_EQ(memcmp(&st, &untouched, sizeof st), 0);
    // The first and last nodes stay; a middle one goes after its lookup.
    EXPECT_EQ(stat("first_clip.avi"), 0);
    EXPECT_EQ(stat("C.BIN"), 0);
    EXPECT_EQ(st.st_size, 33);
    EXPECT_EQ(stat("C.BIN"), 0);
    EXPECT_EQ(stat("B.BIN"), 0);
    EXPECT_EQ(st.st_size, 22);
    EXPECT_EQ(stat("B.BIN"), -1);
    EXPECT_EQ(stat("b.bin"), -1);

    std::string trace;
    auto statEx = [&](const char* dir, const char* name) {
        int rc = 0;
        trace = CaptureOutput([&] { rc = QZXFat_StatEx(c.ctx, dir, name, &st); });
        return rc;
    };
    EXPECT_EQ(statEx("DIR", "Y.BIN"), 0);
    EXPECT_EQ(st.st_size, 2);
    EXPECT_EQ(statEx("DIR", "Y.BIN"), -1);
    EXPECT_NE(trace.find("No 'Y.BIN' in 'DIR'\n"), std::string::npos) << trace;
    EXPECT_EQ(statEx("DIR", "Z.BIN"), 0);
    EXPECT_EQ(statEx("DIR", "Z.BIN"), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_EQ(statEx("DIR", "."), 0);
    EXPECT_EQ(statEx("DIR", "."), 0);
    EXPECT_EQ(statEx("NODIR", "X.BIN"), -1);
    EXPECT_NE(trace.find("No 'NODIR' dir!\n"), std::string::npos) << trace;
    // Y.BIN was the one middle node found here. DIR is itself a middle node of the root but
    // survives these calls: QZXFat_StatEx takes out the entry it finds, not the folder it
    // searches.
    EXPECT_EQ(Names(NodeNamed(c.ctx->root, "DIR")->sub), (std::vector<std::string>{"./", "../", "X.BIN", "Z.BIN"}));

    // A folder in the middle goes with its own list.
    EXPECT_EQ(stat("DIR"), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(statEx("DIR", "X.BIN"), -1);
    EXPECT_NE(trace.find("No 'DIR' dir!\n"), std::string::npos) << trace;
    // With B.BIN and DIR gone no middle node is left, so further lookups would not change the
    // root.
    EXPECT_EQ(Names(c.ctx->root), (std::vector<std::string>{"first_clip.avi", "C.BIN"}));

    EXPECT_EQ(QZXFat_Stat(nullptr, "C.BIN", &st), -1);
    EXPECT_EQ(QZXFat_Stat(c.ctx, "C.BIN", nullptr), -1);
    EXPECT_EQ(QZXFat_StatEx(c.ctx, nullptr, "X.BIN", &st), -1);
    EXPECT_EQ(QZXFat_Deinit(nullptr), -1);
}
