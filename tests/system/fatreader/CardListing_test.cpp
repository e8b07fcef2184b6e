// Every listing equals mdir's and every read equals mcopy's, on FAT32 cards
// with and without a partition table and on FAT16 and FAT12 volumes.
#include <gtest/gtest.h>

#include <algorithm>

#include "FatCard.h"
#include "QZXFat.h"

using namespace fattest;

namespace {

struct Volume {
    const char* name;
    int mib;
    const char* mkfs;  // empty: a partitioned FAT32 card
    uint32_t clusterBytes;
    uint32_t bigBytes;
};

void PrintTo(const Volume& v, std::ostream* os) { *os << v.name; }

const Volume kVolumes[] = {
    {"fat32", 40, "-F 32 -s 1 -n CARD", 512, 3000000},
    {"fat32_partitioned", 64, "", 512, 3000000},
    {"fat16", 16, "-F 16 -s 1 -n CARD", 512, 3000000},
    {"fat12", 2, "-F 12 -s 2 -n CARD", 1024, 600000},
};

const std::string kLongest = std::string(247, 'L') + "_255.avi";

FatImage MakeCard(const Volume& v) {
    FatImage img = *v.mkfs != '\0' ? FatImage(std::string(v.name) + ".img", v.mib, v.mkfs)
                                   : FatImage::Partitioned(std::string(v.name) + ".img", v.mib);
    const uint32_t cs = v.clusterBytes;
    for (const char* d : {"/INF", "/EVENT", "/EMPTY", "/INF/SUB"}) img.Mkdir(d);
    // First, while a new folder cluster is enough for its 21 entries: mtools
    // cannot grow a folder by two clusters for one name.
    img.Put("/" + kLongest, Pattern(100, 5));
    std::vector<std::pair<std::string, Bytes>> inf;
    for (int i = 0; i < 30; ++i) {  // more entries than one folder cluster holds
        char name[64];
        snprintf(name, sizeof name, "20240102_0304%02d_INF_F.avi", i);
        inf.push_back({name, Pattern(static_cast<size_t>(i * 97 % 3000), i)});
    }
    img.PutMany("/INF", inf);
    img.Put("/INF/SUB/DEEP.TXT", Pattern(10, 99));
    img.PutMany("/EVENT", {{"Event clip with spaces.mp4", Pattern(1234, 40)},
                           {"SHORT.JPG", Pattern(cs, 41)},
                           {"thirteen_char", Pattern(13, 42)},
                           {"fourteen_chars", Pattern(14, 43)},
                           {"twenty_six_characters_long", Pattern(26, 44)}});
    img.PutMany("/", {{"README.TXT", Pattern(700, 1)},
                      {"empty_file.dat", {}},
                      {"big_recording_file.avi", Pattern(v.bigBytes, 2)},
                      {"one_cluster.bin", Pattern(cs, 3)},
                      {"cluster_plus_one.bin", Pattern(cs + 1, 4)},
                      {"hidden_no_archive.bin", Pattern(50, 6)},
                      {"gone.txt", Pattern(5000, 7)}});
    img.ClearArchive("/hidden_no_archive.bin");
    img.Delete("/gone.txt");
    // A hole in the middle of the used clusters, filled by a later file.
    img.PutMany("/", {{"HOLE_A.BIN", Pattern(3 * cs, 8)}, {"HOLE_B.BIN", Pattern(3 * cs, 9)},
                      {"HOLE_C.BIN", Pattern(3 * cs, 10)}});
    img.Delete("/HOLE_B.BIN");
    // A short name with lower-case bits (mtools writes no long name for it).
    img.Put("/lower.txt", Pattern(9, 12));
    if (std::string(v.mkfs).find("-F 32") != std::string::npos || *v.mkfs == '\0') img.RewindFreeHint();
    img.Put("/fragmented_clip.avi", Pattern(14 * cs + 123, 11));  // larger than the hole gone.txt left
    if (*v.mkfs != '\0') Sh("fsck.fat -n " + Quote(img.Path()));
    return img;
}

std::vector<std::string> Without(std::vector<std::string> v, const std::string& name) {
    v.erase(std::remove(v.begin(), v.end(), name), v.end());
    return v;
}

bool Fragmented(QZXFAT_CTX* ctx, uint32_t first) {
    for (uint32_t c = first;;) {
        const int next = get_next_cluster(ctx, c, 0);
        if (next < 0 || static_cast<uint32_t>(next) >= 0x0FFFFFF8) return false;
        if (static_cast<uint32_t>(next) != c + 1) return true;
        c = static_cast<uint32_t>(next);
    }
}

class CardListing : public ::testing::TestWithParam<Volume> {};

}  // namespace

TEST_P(CardListing, ListsReadsAndSizesEqualMtools) {
    const Volume& v = GetParam();
    const FatImage img = MakeCard(v);
    const bool partitioned = *v.mkfs == '\0';

    // The reader lists what mdir shows, but for a file without the archive
    // bit, and short names as they are stored (mdir applies the case bits).
    std::vector<std::string> root = Without(img.Mdir("/"), "hidden_no_archive.bin");
    const auto lower = std::find(root.begin(), root.end(), "lower.txt");
    ASSERT_NE(lower, root.end());
    *lower = "LOWER.TXT";
    ASSERT_GE(root.size(), 12u);
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    for (const std::string& name : root) {
        if (name.back() != '/') continue;
        std::vector<std::string> sub = {"./", "../"};
        for (const std::string& n : img.Mdir("/" + name.substr(0, name.size() - 1))) sub.push_back(n);
        folders.push_back({name.substr(0, name.size() - 1), sub});
    }
    for (bool nff : {false, true}) {
        SCOPED_TRACE(nff ? "NFF_QZXFat_Init" : "QZXFat_Init");
        OpenCard c(img.Path(), partitioned, nff);
        ASSERT_NE(c.ctx, nullptr) << c.trace;
        EXPECT_EQ(c.ctx->fat_bits, std::string(v.name).substr(0, 5) == "fat12" ? 12u
                                   : std::string(v.name).substr(0, 5) == "fat16" ? 16u
                                                                                 : 32u);
        EXPECT_EQ(Names(c.ctx->root), root);
        for (const auto& [folder, sub] : folders) {
            EXPECT_EQ(Names(NodeNamed(c.ctx->root, folder)->sub), sub) << folder;
        }
    }

    OpenCard c(img.Path(), partitioned);
    ASSERT_NE(c.ctx, nullptr) << c.trace;
    const QZXFAT_NODE* frag = NodeNamed(c.ctx->root, "fragmented_clip.avi");
    ASSERT_NE(frag, nullptr);
    ASSERT_TRUE(Fragmented(c.ctx, frag->first_cluster));
    for (const std::string& name : root) {
        if (name.back() == '/') continue;
        SCOPED_TRACE(name);
        const Bytes want = img.Mcopy("/" + name);
        Bytes got(want.size() + 1, 0xEE);
        ASSERT_EQ(file_read(c.ctx, name.c_str(), got.data(), 0, 0), static_cast<int>(want.size()));
        got.pop_back();
        EXPECT_TRUE(got == want);
    }
    // Pieces of the long and the fragmented file, from offsets inside later clusters.
    const uint32_t cs = v.clusterBytes;
    for (const char* name : {"big_recording_file.avi", "fragmented_clip.avi"}) {
        const Bytes whole = img.Mcopy(std::string("/") + name);
        for (uint32_t offset : {0u, 1u, cs - 1, cs, cs + 1, 5 * cs + 7, static_cast<uint32_t>(whole.size()) - 1}) {
            for (uint32_t length : {1u, cs, 3 * cs + 5, 100000u}) {
                const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(whole.size()) - offset);
                Bytes got(length);
                ASSERT_EQ(file_read(c.ctx, name, got.data(), offset, length), static_cast<int>(n))
                    << name << " at " << offset << " for " << length;
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, whole.begin() + offset))
                    << name << " at " << offset << " for " << length;
            }
        }
    }
    // Sizes last: a lookup takes a middle node out of its list.
    struct stat st {};
    for (const std::string& name : root) {
        if (name.back() == '/') continue;
        ASSERT_EQ(QZXFat_Stat(c.ctx, name.c_str(), &st), 0) << name;
        EXPECT_EQ(static_cast<size_t>(st.st_size), img.Mcopy("/" + name).size()) << name;
    }
    for (const auto& [folder, sub] : folders) {
        for (const std::string& name : sub) {
            if (name.back() == '/') continue;
            ASSERT_EQ(QZXFat_StatEx(c.ctx, folder.c_str(), name.c_str(), &st), 0) << folder << "/" << name;
            EXPECT_EQ(static_cast<size_t>(st.st_size), img.Mcopy("/" + folder + "/" + name).size()) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, CardListing, ::testing::ValuesIn(kVolumes),
                         [](const ::testing::TestParamInfo<Volume>& i) { return std::string(i.param.name); });
