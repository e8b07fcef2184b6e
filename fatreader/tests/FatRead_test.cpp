/*
 * Checks how a FAT card is opened, its cluster chains followed and its files read, on volumes
 * small enough to work out by hand. The first test patches boot sector bytes in a finished image
 * and compares the outcome and the printed trace with a table. The second needs no image: it gives
 * get_next_cluster a context whose tables are local buffers. The third opens one volume with whole
 * and damaged chains and runs a table of reads on that one context.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FatCard.h"
#include "QZXFat.h"

using namespace fattest;

namespace {

// Gives the low `bytes` bytes of v, lowest first, as FAT stores its numbers: Le(1000, 2) is E8 03.
// Ask for at most 4, since a 32-bit value can't be shifted further.
Bytes Le(uint32_t v, int bytes) {
    Bytes b;
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}

}  // namespace

TEST(FatRead, BootSectorChecks) {
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, Bytes>> patches;
        bool opens;
        std::string line;
    };
    // The volume as built has 104 sectors, 4 of them before the data, so 100 one-sector clusters.
    // Hence 100000 sectors give 99996 clusters and 3 give -1; one FAT sector has 512 / 4 = 128
    // entries, 126 without the two reserved ones. In the last case the sector count grows by both
    // FAT copies, so the cluster count stays near 100 and the refusal comes from reading the FAT,
    // not from the cluster check.
    const std::vector<Case> cases = {
        {"a sound small FAT32", {}, true,
         "Warning: Filesystem is FAT32 according to fat_length and fat32_length fields,\n  but has only 100 clusters, "
         "less than the required minimum of 65525.\n  This may lead to problems on some systems.\n"},
        {"sector size 0", {{11, Le(0, 2)}}, false, "logical_sector_size is zero!!\n"},
        {"sector size 1000", {{11, Le(1000, 2)}}, false,
         "Logical sector size (1000 bytes) is not a multiple of the physical sector size.\n"},
        {"no sectors per cluster", {{13, Le(0, 1)}}, false, "Cluster size is zero!!\n"},
        {"three FATs", {{16, Le(3, 1)}}, false, "Currently, only 1 or 2 FATs are supported, not 3.\n"},
        {"no root at all", {{44, Le(0, 4)}}, false, "No root directory!!\n"},
        {"more clusters than the FAT holds", {{32, Le(100000, 4)}}, false,
         "Filesystem has 99996 clusters but only space for 126 FAT entries.[512][32]\n"},
        {"a volume ending before its data", {{32, Le(3, 4)}}, false,
         "Filesystem has -1 clusters but only space for 126 FAT entries.[512][32]\n"},
        {"FAT16 without root entries", {{22, Le(1, 2)}}, false, "Root directory has zero size.\n"},
        {"FAT16 with 17 root entries", {{22, Le(1, 2)}, {17, Le(17, 2)}}, false,
         "Root directory (17 entries) doesn't span an integral number of sectors.\n"},
        {"FAT32 with a root area beside its root chain", {{17, Le(16, 2)}}, true,
         "Warning: FAT32 root dir is in a cluster chain,but a separate root dir area is defined. Cannot fix this "
         "easily.\n"},
        {"FAT32 with only a root area", {{17, Le(16, 2)}, {44, Le(0, 4)}}, true,
         "Warning: FAT32 root dir not in cluster chain! Compatibility mode...\n"},
        // 8 GiB per FAT copy on a 52 KiB card: refused before anything is allocated.
        {"FATs larger than the card", {{36, Le(0x01000000, 4)}, {32, Le(0x02000000 + 104, 4)}}, false,
         "fs_read[1st] failed!![0x400][0x0]\n[qzxfat] get_fat failed!![0x00000002]\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MiniVolume v;
        v.Root({ShortEntry("KEEP    BIN", 0x20)});
        const std::string path = ImageFile("boot.img", v.Build());
        // Patched after Build, so the layout stays that of a sound volume and just the patched
        // fields disagree with it.
        for (const auto& [at, bytes] : k.patches) Patch(path, at, bytes);
        OpenCard c(path);
        EXPECT_EQ(c.ctx != nullptr, k.opens) << c.trace;
        EXPECT_NE(c.trace.find(k.line), std::string::npos) << c.trace;
        if (!k.opens) {
            EXPECT_NE(c.trace.find("failed!!"), std::string::npos) << c.trace;
        }
    }
}

TEST(FatRead, ChainEntriesOfEveryWidthAsFat32Values) {
    // Clusters 2..7 are valid (6 data clusters); entries of the first copy:
    // 2->3, 3 end, 4 bad, 5 free, 6 -> 0x123, 7 end; the second copy: 2->5.
    Bytes fat32(32, 0), fat32b(32, 0), fat16(16, 0), fat16b(16, 0), fat12(12, 0), fat12b(12, 0);
    auto put = [](Bytes& b, int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The index is the cluster number. A FAT32 entry has 28 valid bits, so 0x1FFFFFFF must read as
    // 0x0FFFFFFF; the shorter marks below must come back widened, 0xFFF7 and 0xFF7 both as
    // 0x0FFFFFF7.
    const uint32_t e32[] = {0, 0, 3, 0x1FFFFFFF, 0x0FFFFFF7, 0, 0x123, 0x0FFFFFF8};
    const uint32_t e16[] = {0, 0, 3, 0xFFFF, 0xFFF7, 0, 0x123, 0xFFF8};
    const uint32_t e12[] = {0, 0, 3, 0xFFF, 0xFF7, 0, 0x123, 0xFF8};
    for (int c = 0; c < 8; ++c) {
        put(fat32, c * 4, e32[c], 4);
        put(fat16, c * 2, e16[c], 2);
    }
    for (int c = 0; c < 8; c += 2) {  // two 12-bit entries in three bytes
        // For c = 2 the pair 3 and 0xFFF makes 0xFFF003, stored from byte 3 as 03 F0 FF: the even
        // cluster has the low 12 bits, the odd one the high 12.
        put(fat12, c * 3 / 2, e12[c] | (e12[c + 1] << 12), 3);
    }
    put(fat32b, 8, 5, 4);
    put(fat16b, 4, 5, 2);
    put(fat12b, 3, 5, 2);
    struct Width {
        uint32_t bits;
        Bytes* first;
        Bytes* second;
    };
    for (const Width& w : {Width{32, &fat32, &fat32b}, Width{16, &fat16, &fat16b}, Width{12, &fat12, &fat12b}}) {
        SCOPED_TRACE(w.bits);
        QZXFAT_CTX ctx{};
        ctx.fat_bits = w.bits;
        ctx.clusters = 6;
        ctx.fat_size = w.first->size();
        ctx.fat1 = w.first->data();
        ctx.fat2 = w.second->data();
        struct Row {
            uint32_t cluster;
            int copy;
            int next;
        };
        // Copy 1 reads the second table, while copy 2 gives the first table's value. The top four
        // bits of the cluster number are ignored, so 0xF0000002 is cluster 2; 0, 1, 8 and an end
        // mark used as a cluster give -1.
        for (const Row& r : {Row{2, 0, 3}, Row{3, 0, 0x0FFFFFFF}, Row{4, 0, 0x0FFFFFF7}, Row{5, 0, 0}, Row{6, 0, 0x123},
                             Row{7, 0, 0x0FFFFFF8}, Row{2, 1, 5}, Row{2, 2, 3}, Row{0xF0000002, 0, 3}, Row{1, 0, -1},
                             Row{0, 0, -1}, Row{8, 0, -1}, Row{0x0FFFFFFF, 0, -1}}) {
            EXPECT_EQ(get_next_cluster(&ctx, r.cluster, r.copy), r.next) << r.cluster << " copy " << r.copy;
        }
        // Entry 7 starts at byte 28, 14 or 10, so the shortened sizes of 30, 14 and 10 bytes cut
        // into it at each width.
        ctx.fat_size -= 2;  // a table too short for cluster 7 is never read past
        EXPECT_EQ(get_next_cluster(&ctx, 7, 0), -1);
    }
}

TEST(FatRead, FileReadsFollowTheChainAndStopAtTheFileEnd) {
    const Bytes clip = Pattern(4 * 512 + 100, 1);
    const Bytes other = Pattern(5 * 512, 2);
    MiniVolume v;
    std::vector<Bytes> root = Named(u"clip.avi", "CLIP    AVI", 0x20, 10, static_cast<uint32_t>(clip.size()));
    for (const Bytes& e : {ShortEntry("SHORT   BIN", 0x20, 40, 5 * 512), ShortEntry("LOOP    BIN", 0x20, 50, 5 * 512),
                           ShortEntry("BROKEN  BIN", 0x20, 60, 3 * 512), ShortEntry("OUTSIDE BIN", 0x20, 0xFF0000, 10),
                           ShortEntry("EMPTY   BIN", 0x20, 0, 0), ShortEntry("DIR        ", 0x10, 70)}) {
        root.push_back(e);
    }
    v.Root(root);
    v.Data({10, 11, 20, 21, 30}, clip);  // fragmented
    v.Data({40, 41}, other);              // a chain shorter than the size
    v.Data({50, 51, 52}, other);
    v.Link(52, 51);  // a loop
    v.Data({60, 61}, other);
    v.Link(61, 0);  // runs into a free cluster
    Bytes dir = ShortEntry("INNER   BIN", 0x20, 80, 4);
    v.Data({70}, dir);
    v.Data({80}, Pattern(4, 3));
    OpenCard c(ImageFile("read.img", v.Build()));
    ASSERT_NE(c.ctx, nullptr) << c.trace;

    struct Row {
        const char* name;
        uint32_t offset;
        uint32_t length;
        int result;
        const Bytes* from;  // expected bytes from `offset` of this content
        const char* line;
    };
    // Length 0 asks for the rest of the file. The read at 1000 passes byte 1024 and so jumps from
    // cluster 11 to 20; 1536 is 3 * 512, the start of cluster 21. The loop error names 0x33 = 51,
    // the cluster met twice, and 0x66 = 102 is one past the last of 100 clusters numbered from 2.
    // A chain that ends early is no error: it shortens the result, to 0 when the offset lies
    // beyond it.
    const Row rows[] = {
        {"clip.avi", 0, 0, 2148, &clip, ""},
        {"clip.avi", 0, 1, 1, &clip, ""},
        {"clip.avi", 511, 2, 2, &clip, ""},       // across two adjacent clusters
        {"clip.avi", 1000, 100, 100, &clip, ""},  // across a gap of the chain
        {"clip.avi", 1536, 600, 600, &clip, ""},  // from the fourth cluster on
        {"clip.avi", 2047, 0, 101, &clip, ""},    // the rest
        {"clip.avi", 2100, 1000, 48, &clip, ""},  // never past the end
        {"clip.avi", 0, 4000, 2148, &clip, ""},
        {"clip.avi", 2148, 0, 0, nullptr, ""},
        {"clip.avi", 5000, 10, 0, nullptr, ""},
        {"SHORT.BIN", 0, 0, 1024, &other, ""},  // the chain ends first
        {"SHORT.BIN", 1536, 0, 0, nullptr, ""},
        {"LOOP.BIN", 0, 0, -1, nullptr, "cluster error!![0x00000033][max=0x00000066]"},
        {"BROKEN.BIN", 0, 0, -1, nullptr, "cluster error!![0x00000000][max=0x00000066]"},
        {"OUTSIDE.BIN", 0, 0, -1, nullptr, "cluster error!![0x00FF0000][max=0x00000066]"},
        {"EMPTY.BIN", 0, 0, 0, nullptr, ""},
        {"INNER.BIN", 0, 0, -1, nullptr, ""},  // root files only
        {"CLIP.AVI", 0, 0, -1, nullptr, ""},   // exact names only
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(r.offset) + " for " + std::to_string(r.length));
        Bytes buf(8192, 0xEE);
        int got = 0;
        const std::string trace = CaptureOutput([&] { got = file_read(c.ctx, r.name, buf.data(), r.offset, r.length); });
        ASSERT_EQ(got, r.result) << trace;
        if (r.from != nullptr) {
            EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, r.from->begin() + r.offset));
        }
        // For a result of 0 or -1 this looks at buf[0], so the failed LOOP read must not have
        // delivered even the start of its first cluster.
        EXPECT_EQ(buf[got > 0 ? got : 0], 0xEE);  // nothing written past the result
        EXPECT_NE(trace.find(r.line), std::string::npos) << trace;
    }
    Bytes buf(16);
    std::string trace = CaptureOutput([&] { EXPECT_EQ(file_read(c.ctx, "clip.avi", nullptr, 0, 0), -1); });
    EXPECT_NE(trace.find("parameter error!!"), std::string::npos);
    EXPECT_EQ(file_read(nullptr, "clip.avi", buf.data(), 0, 0), -1);
    EXPECT_EQ(file_read(c.ctx, nullptr, buf.data(), 0, 0), -1);
}
