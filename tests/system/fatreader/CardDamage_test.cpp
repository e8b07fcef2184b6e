// Cards made by mkfs.fat and mtools, then damaged by hand: every damage gives
// an error where it lies, in bounded time, and the rest of the card still
// lists and reads as mtools sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "FatCard.h"
#include "QZXFat.h"

using namespace fattest;

namespace {

// Builds one FAT32 card, damages copies of it byte by byte and checks what the reader makes of
// each. A table row holds a damage and its expected outcome; Damaged makes a fresh copy, takes a
// Layout of it while it is still whole and lets the row patch the file. The copy is then opened,
// and the results and printed lines are compared with the row. ExpectIntact takes its reference
// from the undamaged base through mtools, so a fault in one file or folder must not show in the
// others.
constexpr uint32_t kCs = 512;

// Where things are on the card, read from its boot sector.
struct Layout {
    explicit Layout(const std::string& path) : image(ReadBytes(path)) {
        // Boot sector fields, little-endian: bytes per sector at 11, reserved sectors at 14, total
        // sectors at 32 and sectors per FAT at 36. The FATs follow the reserved sectors.
        const uint32_t ss = Le16At(image, 11);
        fatStart = static_cast<uint64_t>(Le16At(image, 14)) * ss;
        fatBytes = static_cast<uint64_t>(Le32At(image, 36)) * ss;
        // Counts on two FAT copies, which is what mkfs.fat makes by default.
        dataStart = fatStart + 2 * fatBytes;
        // Cluster numbers start at 2, so the valid ones run from 2 to clusters + 1: with 100
        // clusters the last is 101.
        clusters = static_cast<uint32_t>((static_cast<uint64_t>(Le32At(image, 32)) * ss - dataStart) / kCs);
    }
    // Searches the raw image for the name as a short entry stores it: eight and three characters,
    // padded with spaces, without the dot. The name is the entry's first field, so the match is
    // also the offset of the 32-byte entry.
    size_t Entry(const std::string& name11) const {
        const size_t at = Find(image, name11);
        EXPECT_NE(at, std::string::npos) << name11;
        return at;
    }
    // The entry keeps the number in two halves, the high 16 bits at offset 20 and the low ones at
    // 26.
    uint32_t FirstCluster(const std::string& name11) const {
        const size_t e = Entry(name11);
        return (static_cast<uint32_t>(Le16At(image, e + 20)) << 16) | Le16At(image, e + 26);
    }
    // A FAT32 entry takes four bytes, but its top four bits are reserved and must not count as
    // part of the number.
    uint32_t Next(uint32_t cluster) const { return Le32At(image, fatStart + 4 * cluster) & 0x0FFFFFFF; }
    // Follows the links up to an end mark, which is not included. A looping chain would never end
    // here, but the walk uses the image as loaded, before any damage was written to the file.
    std::vector<uint32_t> Chain(uint32_t first) const {
        std::vector<uint32_t> c;
        for (uint32_t n = first; n < 0x0FFFFFF8; n = Next(n)) c.push_back(n);
        return c;
    }
    // The data area begins with cluster 2, so cluster 5 lies 3 * 512 = 1536 bytes into it.
    uint64_t ClusterAt(uint32_t cluster) const { return dataStart + static_cast<uint64_t>(cluster - 2) * kCs; }
    // Sets a FAT entry in both copies.
    void Link(const std::string& path, uint32_t cluster, uint32_t value) const {
        const Bytes v = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 24)};
        Patch(path, fatStart + 4 * cluster, v);
        Patch(path, fatStart + fatBytes + 4 * cluster, v);
    }
    // Writes both halves in little-endian order: 0x0FFFFF00 puts FF 0F at offset 20 and 00 FF at
    // offset 26.
    void SetFirstCluster(const std::string& path, const std::string& name11, uint32_t cluster) const {
        const size_t e = Entry(name11);
        Patch(path, e + 20, {static_cast<uint8_t>(cluster >> 16), static_cast<uint8_t>(cluster >> 24)});
        Patch(path, e + 26, {static_cast<uint8_t>(cluster), static_cast<uint8_t>(cluster >> 8)});
    }

    // A snapshot from construction; Link and SetFirstCluster change the file and leave this as it
    // was.
    Bytes image;
    uint64_t fatStart = 0, fatBytes = 0, dataStart = 0;
    uint32_t clusters = 0;
};

FatImage MakeCard() {
    // One sector per cluster keeps clusters at kCs bytes, so even small files and folders have
    // chains to break.
    FatImage img("card.img", 40, "-F 32 -s 1");
    img.Mkdir("/INF");
    img.Mkdir("/EVENT");
    // Three, five and two clusters; the 700 bytes of LAST.BIN leave its second cluster partly
    // filled.
    img.PutMany("/", {{"FIRST.BIN", Pattern(3 * kCs, 1)}, {"VICTIM.AVI", Pattern(5 * kCs, 2)}, {"LAST.BIN", Pattern(700, 3)}});
    std::vector<std::pair<std::string, Bytes>> inf;
    for (int i = 0; i < 40; ++i) {  // a folder of eight clusters
        // Each 25-character name needs two long-name parts and a short entry, 96 bytes. Forty of
        // them and the two dot entries make 3904 bytes, which fills seven clusters and part of an
        // eighth.
        char name[64];
        snprintf(name, sizeof name, "20240102_0304%02d_INF_F.avi", i);
        inf.push_back({name, Pattern(100, 10 + i)});
    }
    img.PutMany("/INF", inf);
    img.PutMany("/EVENT", {{"first_long_name.mp4", Pattern(10, 4)}, {"SECOND.MP4", Pattern(20, 5)},
                           {"THIRD.MP4", Pattern(30, 6)}});
    return img;
}

std::vector<std::string> Listing(const FatImage& img, const std::string& dir) {
    // The reader lists the dot entries first, so they are put in front of mdir's names.
    std::vector<std::string> v = {"./", "../"};
    for (const std::string& n : img.Mdir(dir)) v.push_back(n);
    return v;
}

// What the undamaged parts must still show.
void ExpectIntact(const FatImage& base, QZXFAT_CTX* ctx, const std::vector<std::string>& folders) {
    for (const std::string& f : folders) {
        EXPECT_EQ(Names(NodeNamed(ctx->root, f)->sub), Listing(base, "/" + f)) << f;
    }
    for (const char* name : {"FIRST.BIN", "LAST.BIN"}) {
        const Bytes want = base.Mcopy(std::string("/") + name);
        Bytes got(want.size());
        EXPECT_EQ(file_read(ctx, name, got.data(), 0, 0), static_cast<int>(want.size())) << name;
        EXPECT_TRUE(got == want) << name;
    }
}

struct Damage {
    const char* what;
    std::function<void(const std::string& path, const Layout& l)> apply;
    int result;        // of reading VICTIM.AVI whole; for folders unused
    const char* line;  // printed by the open or the read
};

// A copy of the card with one damage.
std::string Damaged(const FatImage& base, const Damage& d) {
    // Each damage reuses this path, so the card opened from the previous copy must be closed
    // first; the loops do that by opening it inside their body.
    const std::string path = ImageDir() + "/damaged.img";
    Sh("cp " + Quote(base.Path()) + " " + Quote(path));
    d.apply(path, Layout(path));
    return path;
}

}  // namespace

TEST(CardDamage, BrokenFileChainsFailTheReadAndSpareTheRest) {
    const FatImage base = MakeCard();
    const Bytes victim = base.Mcopy("/VICTIM.AVI");
    const Damage damages[] = {
        {"a first cluster past the volume",
         [](const std::string& p, const Layout& l) { l.SetFirstCluster(p, "VICTIM  AVI", 0x0FFFFF00); }, -1,
         "cluster error!![0x0FFFFF00]"},
        {"a loop back to the second cluster",
         [](const std::string& p, const Layout& l) {
             const auto c = l.Chain(l.FirstCluster("VICTIM  AVI"));
             // The walk becomes 0, 1, 2, 3, 1 and so on. Five steps would satisfy the file's 2560
             // bytes, so the loop has to be noticed as such and not by running out of clusters.
             l.Link(p, c[3], c[1]);
         },
         -1, "cluster error!!"},
        {"a free cluster inside the chain",
         [](const std::string& p, const Layout& l) { l.Link(p, l.Chain(l.FirstCluster("VICTIM  AVI"))[1], 0); }, -1,
         "cluster error!![0x00000000]"},
        {"a chain past the last cluster",
         [](const std::string& p, const Layout& l) {
             // The first number past the volume, as clusters + 1 is the last valid one.
             l.Link(p, l.Chain(l.FirstCluster("VICTIM  AVI"))[1], l.clusters + 2);
         },
         -1, "cluster error!!"},
        {"a chain ending early",
         [](const std::string& p, const Layout& l) {
             // An end mark on the second cluster leaves 1024 of the 2560 bytes, and the read
             // returns those instead of failing.
             l.Link(p, l.Chain(l.FirstCluster("VICTIM  AVI"))[1], 0x0FFFFFFF);
         },
         2 * static_cast<int>(kCs), ""},
        {"a size beyond the chain",
         [](const std::string& p, const Layout& l) { Patch(p, l.Entry("VICTIM  AVI") + 28, {0, 0, 1, 0}); },
         5 * static_cast<int>(kCs), ""},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        OpenCard c(Damaged(base, d));
        ASSERT_NE(c.ctx, nullptr) << c.trace;
        // Holds the 65536 bytes that the last damage claims as the file's size, though its chain
        // still has only 2560.
        Bytes got(1 << 16, 0xEE);
        int rc = 0;
        const std::string trace = CaptureOutput([&] { rc = file_read(c.ctx, "VICTIM.AVI", got.data(), 0, 0); });
        EXPECT_EQ(rc, d.result) << trace;
        EXPECT_NE(trace.find(d.line), std::string::npos) << trace;
        if (rc > 0) {
            // What a shortened read does return must be the file's own first bytes.
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + rc, victim.begin()));
        }
        ExpectIntact(base, c.ctx, {"INF", "EVENT"});
    }
}

TEST(CardDamage, BrokenFoldersListNothingAndSpareTheRest) {
    const FatImage base = MakeCard();
    const Damage damages[] = {
        {"a loop in the folder's chain",
         [](const std::string& p, const Layout& l) {
             const auto c = l.Chain(l.FirstCluster("INF        "));
             ASSERT_GE(c.size(), 3u);
             // A folder's entry gives no size, so only the end mark tells where its chain stops,
             // and this link removes it.
             l.Link(p, c.back(), c.front());
         },
         0, "cluster error!!"},
        {"a folder running into a free cluster",
         [](const std::string& p, const Layout& l) { l.Link(p, l.Chain(l.FirstCluster("INF        "))[1], 0); }, 0,
         "cluster error!![0x00000000]"},
        {"a folder running past the card's end",
         [](const std::string& p, const Layout& l) {
             l.Link(p, l.Chain(l.FirstCluster("INF        "))[1], l.clusters + 1);
             // The second cluster now leads to the volume's last one, a valid number, and the
             // image is cut exactly where that cluster begins. The link passes as good and the
             // read gets nothing.
             ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(l.ClusterAt(l.clusters + 1))), 0);
         },
         0, "Got 0 bytes instead of 512"},
        {"a folder starting past the volume",
         [](const std::string& p, const Layout& l) { l.SetFirstCluster(p, "INF        ", 0x00FFFFFF); }, 0,
         "cluster error!![0x00FFFFFF]"},
        {"a long-name part cut short",
         [](const std::string& p, const Layout& l) {
             // Part 1 of the first recording's name: "20240102_0304" in UTF-16.
             const std::string part1("2\0" "0\0" "2\0" "4\0" "0\0", 10);
             // The first five characters start at byte 1 of a long-name part, hence the minus one.
             // Byte 30 holds the thirteenth and last character; zeroing it ends the name there
             // although another part follows.
             const size_t e = Find(l.image, part1) - 1;
             Patch(p, e + 30, {0, 0});
         },
         0, "get_name_from_lfn failed!!"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        OpenCard c(Damaged(base, d));
        ASSERT_NE(c.ctx, nullptr) << c.trace;
        // Folders are read while the card is opened, so their errors stand in the trace of the
        // open.
        EXPECT_NE(c.trace.find(d.line), std::string::npos) << c.trace;
        // The clusters before the break could still be read, yet the folder shows nothing at all
        // instead of a partial list.
        EXPECT_EQ(NodeNamed(c.ctx->root, "INF")->sub, nullptr);
        ExpectIntact(base, c.ctx, {"EVENT"});
    }
}

TEST(CardDamage, LongNameWithoutItsShortEntryListsAsMdirDoes) {
    const FatImage img = MakeCard();
    // The short entry of first_long_name.mp4 is overwritten by SECOND.MP4's,
    // whose own slot is freed: the long name now stands before a stranger.
    const Layout l(img.Path());
    const size_t first = l.Entry("FIRST_~1MP4");
    const size_t second = l.Entry("SECOND  MP4");
    // Long-name parts carry a checksum of their short name, and SECOND.MP4 does not match the one
    // left in front of it. The bytes come from the snapshot, so freeing the old slot afterwards
    // does not affect them.
    Patch(img.Path(), first, Bytes(l.image.begin() + second, l.image.begin() + second + 32));
    Patch(img.Path(), second, {0xE5});
    // Here the damaged card itself is the reference, as mdir must also drop the orphaned long
    // name.
    const std::vector<std::string> want = Listing(img, "/EVENT");
    ASSERT_EQ(want, (std::vector<std::string>{"./", "../", "SECOND.MP4", "THIRD.MP4"}));
    OpenCard c(img.Path());
    ASSERT_NE(c.ctx, nullptr) << c.trace;
    EXPECT_EQ(Names(NodeNamed(c.ctx->root, "EVENT")->sub), want);
    struct stat st {};
    ASSERT_EQ(QZXFat_StatEx(c.ctx, "EVENT", "SECOND.MP4", &st), 0);
    // The size SECOND.MP4 was made with, which moved along with its entry.
    EXPECT_EQ(st.st_size, 20);
}
