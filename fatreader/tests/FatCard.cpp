/*
 * Builds card images for the reader's tests, either with mkfs.fat and mtools run through the shell
 * or byte by byte in memory, and puts them in the board root as device nodes. A global test
 * environment creates that root before the first test, and the helpers that need a path depend on
 * it. An image goes from FatImage, or from MiniVolume::Build and ImageFile, to OpenCard, which
 * links it as a numbered card, opens it with the library and keeps the trace. The remaining
 * helpers turn node lists and mtools output into values a test can compare.
 */
#include "FatCard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "TestBoard.h"

namespace fattest {

namespace {

// Set only between SetUp and TearDown, so ImageDir and Card must not be used from static
// initialisers.
bbtest::TestBoard* gBoard = nullptr;

// The board root exists before the library's first call reads it, and the
// library's traces of level 2 are on so tests can see its warnings.
class BoardEnvironment : public ::testing::Environment {
public:
    // The variables are set before any tool is started, since child processes inherit them.
    // MTOOLSRC points at an empty file to keep a user's own mtools settings out of the results.
    void SetUp() override {
        setenv("BB_DEBUG_QZXFAT", "1", 1);
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        setenv("MTOOLSRC", "/dev/null", 1);
        gBoard = new bbtest::TestBoard();
    }
    void TearDown() override {
        delete gBoard;
        gBoard = nullptr;
    }
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS. googletest owns the object and
// deletes it; the variable exists only to make the call happen.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

// Counts up for the whole process and is not reset between tests, so two cards of one run do not
// share a device name.
int gNextCard = 0;

}  // namespace

// Parameterised tests have slashes in their names, which would create nested folders: suite
// "Sizes/Read" with test "Works/0" becomes "Sizes_Read.Works_0". Calling it again in the same test
// returns the same folder.
std::string ImageDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const std::string dir = gBoard->Root() + "/img/" + name;
    Sh("mkdir -p " + Quote(dir));
    return dir;
}

// Inside single quotes the shell treats only the quote itself specially, so that one is closed,
// escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

std::string Sh(const std::string& cmd) {
    std::string out;
    // The braces make the redirections cover every command of a compound line. Empty standard
    // input keeps a tool from waiting for an answer, and stderr is merged so a failure message
    // shows it.
    const int rc = bbtest::RunCapture("{ " + cmd + " ; } </dev/null 2>&1", &out);
    EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    return out;
}

// A file that cannot be opened gives an empty result, not a test failure.
Bytes ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
}

void Patch(const std::string& path, uint64_t offset, const Bytes& bytes) {
    // Mode "r+b" overwrites in place and keeps the other bytes; it needs an existing file, where
    // "wb" would empty it.
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(fseeko(f, static_cast<off_t>(offset), SEEK_SET), 0);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
}

// at() throws on an image that is too short instead of reading past its end.
uint16_t Le16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
// The high half is widened to unsigned before the shift, so a set top bit cannot overflow int.
// Bytes 78 56 34 12 give 0x12345678.
uint32_t Le32At(const Bytes& b, size_t at) { return Le16At(b, at) | (static_cast<uint32_t>(Le16At(b, at + 2)) << 16); }

size_t Find(const Bytes& image, const std::string& text) {
    const std::string_view hay(reinterpret_cast<const char*>(image.data()), image.size());
    return hay.find(text);
}

// A xorshift generator whose low byte is kept at each step. The + 1 makes seed 0 start from 1, as
// a zero state would produce nothing but zeros. For one seed, a shorter pattern is the beginning
// of a longer one.
Bytes Pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    return b;
}

// The image is linked, not copied, so later patches to the file show through the device. Any old
// node is unlinked first because symlink fails on an existing name. An empty part_ tells the
// destructor that there is no partition node to remove.
Card::Card(const std::string& image, bool partitioned) : number_(gNextCard++) {
    device_ = gBoard->Path("/dev/mmcblk" + std::to_string(number_));
    part_ = partitioned ? device_ + "p1" : "";
    unlink(device_.c_str());
    EXPECT_EQ(symlink(image.c_str(), device_.c_str()), 0) << device_;
    // The board root's own card has a partition; a whole card has none.
    if (partitioned) {
        // An empty file is enough: the library only checks that this node exists and reads the
        // table from the whole device.
        WriteBytes(part_, {});
    } else {
        unlink((device_ + "p1").c_str());
    }
}

Card::~Card() {
    // Removes the link only; the image file remains.
    unlink(device_.c_str());
    if (!part_.empty()) unlink(part_.c_str());
}

std::string ImageFile(const std::string& name, const Bytes& bytes) {
    const std::string path = ImageDir() + "/" + name;
    WriteBytes(path, bytes);
    return path;
}

// card is declared before ctx and trace, so the device node exists before the library looks for
// it. On destruction the body closes the context first, and card removes the node afterwards.
OpenCard::OpenCard(const std::string& image, bool partitioned, bool nff) : card(image, partitioned) {
    trace = CaptureOutput([&] { ctx = nff ? NFF_QZXFat_Init(card.Number()) : QZXFat_Init(card.Number()); });
}

OpenCard::~OpenCard() {
    if (ctx != nullptr) QZXFat_Deinit(ctx);
}

// mkfsOptions goes in unquoted so the shell splits it into separate arguments; a value with spaces
// must bring its own quotes.
FatImage::FatImage(const std::string& name, int mib, const std::string& mkfsOptions)
    : path_(ImageDir() + "/" + name) {
    Sh("rm -f " + Quote(path_) + " && truncate -s " + std::to_string(mib) + "M " + Quote(path_) + " && mkfs.fat " +
       mkfsOptions + " " + Quote(path_));
}

// The volume offset 1 << 20 equals sector 2048 * 512, and the three uses of it must agree. The
// last mkfs.fat argument is a size in 1 KiB blocks without the first MiB: 64 MiB gives 63 * 1024 =
// 64512.
FatImage FatImage::Partitioned(const std::string& name, int mib) {
    FatImage img(ImageDir() + "/" + name, 1 << 20);
    const std::string p = Quote(img.path_);
    Sh("rm -f " + p + " && truncate -s " + std::to_string(mib) + "M " + p + " && printf 'start=2048, type=c\\n' | sfdisk -q " +
       p + " && mkfs.fat -F 32 -s 1 --offset 2048 " + p + " " + std::to_string((mib - 1) * 1024));
    return img;
}

std::string FatImage::Drive() const {
    return "-i " + Quote(offset_ == 0 ? path_ : path_ + "@@" + std::to_string(offset_));
}

void FatImage::Mkdir(const std::string& cardPath) const { Sh("mmd " + Drive() + " " + Quote("::" + cardPath)); }

// The content passes through a file beside the image, because mcopy copies from a path.
void FatImage::Put(const std::string& cardPath, const Bytes& content) const {
    const std::string tmp = path_ + ".put";
    WriteBytes(tmp, content);
    Sh("mcopy " + Drive() + " " + Quote(tmp) + " " + Quote("::" + cardPath) + " && rm -f " + Quote(tmp));
}

// Names must be plain file names, since no subfolders are made for them. mcopy gets them in the
// order of the vector. An empty cardDir means the root, as "::" + "" + "/" is "::/".
void FatImage::PutMany(const std::string& cardDir, const std::vector<std::pair<std::string, Bytes>>& files) const {
    const std::string dir = path_ + ".many";
    Sh("rm -rf " + Quote(dir) + " && mkdir -p " + Quote(dir));
    std::string cmd = "cd " + Quote(dir) + " && mcopy " + Drive();
    for (const auto& [name, content] : files) {
        WriteBytes(dir + "/" + name, content);
        cmd += " " + Quote(name);
    }
    Sh(cmd + " " + Quote("::" + cardDir + "/") + " && rm -rf " + Quote(dir));
}

void FatImage::Delete(const std::string& cardPath) const { Sh("mdel " + Drive() + " " + Quote("::" + cardPath)); }

void FatImage::ClearArchive(const std::string& cardPath) const {
    Sh("mattrib " + Drive() + " -a " + Quote("::" + cardPath));
}

// Both boot fields are read relative to the volume, so this also works behind a partition table.
// With 512-byte sectors and the info sector at 1, the patch lands at 1 * 512 + 492 = 1004 from the
// volume's start.
void FatImage::RewindFreeHint() const {
    Bytes boot = ReadBytes(path_);
    const uint16_t sectorSize = Le16At(boot, offset_ + 11);
    const uint16_t infoSector = Le16At(boot, offset_ + 48);
    Patch(path_, offset_ + static_cast<uint64_t>(infoSector) * sectorSize + 492, {2, 0, 0, 0});
}

std::vector<std::string> FatImage::Mdir(const std::string& cardDir) const {
    const std::string out = Sh("mdir -a -b " + Drive() + " " + Quote("::" + cardDir));
    // mdir prints full card paths, so the folder part is cut off each line. The root is handled
    // apart to avoid a doubled slash: "/" gives "::/", "/DCIM" gives "::/DCIM/".
    const std::string prefix = "::" + (cardDir == "/" ? std::string("/") : cardDir + "/");
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        names.push_back(line.substr(prefix.size()));
    }
    return names;
}

Bytes FatImage::Mcopy(const std::string& cardPath) const {
    std::string out;
    // Does not use Sh, which merges stderr into the output: here the output is the file's content,
    // and a message would corrupt it.
    const int rc = bbtest::RunCapture("mcopy -n " + Drive() + " " + Quote("::" + cardPath) + " - 2>/dev/null", &out);
    EXPECT_EQ(rc, 0) << cardPath;
    return Bytes(out.begin(), out.end());
}

namespace {

// Stores the low 16 bits, little-endian, and drops the rest. There is no bounds check, so at + 1
// must lie inside the buffer.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

}  // namespace

void MiniVolume::Data(const std::vector<uint32_t>& clusters, const Bytes& content, bool end) {
    chains_.push_back({clusters, content, end});
}

// The image is 104 sectors: the boot sector and one more reserved, the FATs at bytes 1024 and
// 1536, data from 2048. The numbers written to the boot sector must match kMiniFatStart and
// kMiniDataStart.
Bytes MiniVolume::Build() const {
    constexpr uint32_t kTotalSectors = 4 + kClusters;
    Bytes img(kTotalSectors * 512, 0);
    img[0] = 0xEB;
    img[1] = 0x58;
    img[2] = 0x90;
    Put16(img, 11, 512);
    img[13] = 1;
    Put16(img, 14, 2);
    img[16] = 2;
    Put32(img, 32, kTotalSectors);
    Put32(img, 36, 1);
    Put32(img, 44, 2);
    img[510] = 0x55;
    img[511] = 0xAA;
    // Writes both copies so they agree: cluster 5 goes to bytes 1044 and 1556.
    auto setFat = [&](uint32_t cluster, uint32_t value) {
        Put32(img, kMiniFatStart + cluster * 4, value);
        Put32(img, kMiniFatStart + 512 + cluster * 4, value);
    };
    setFat(0, 0x0FFFFFF8);
    setFat(1, 0x0FFFFFFF);
    const size_t perCluster = kClusterBytes / 32;
    // Rounds up to whole clusters of 16 entries: 17 entries need (17 + 15) / 16 = 2, chained 2 to
    // 3 to end, which leaves cluster 4 as the first for Data. An empty root still gets cluster 2.
    const size_t rootClusters = root_.empty() ? 1 : (root_.size() + perCluster - 1) / perCluster;
    for (size_t i = 0; i < rootClusters; ++i) {
        setFat(static_cast<uint32_t>(2 + i), i + 1 < rootClusters ? static_cast<uint32_t>(3 + i) : 0x0FFFFFFF);
    }
    for (size_t i = 0; i < root_.size(); ++i) {
        EXPECT_EQ(root_[i].size(), 32u);
        std::copy(root_[i].begin(), root_[i].end(), img.begin() + kMiniDataStart + i * 32);
    }
    for (const Chain& c : chains_) {
        for (size_t i = 0; i < c.clusters.size(); ++i) {
            const uint32_t next = i + 1 < c.clusters.size() ? c.clusters[i + 1] : 0x0FFFFFFF;
            // With end false the last cluster's entry is not written and stays 0 unless Link sets
            // it.
            if (i + 1 < c.clusters.size() || c.end) setFat(c.clusters[i], next);
            const size_t from = i * kClusterBytes;
            for (size_t j = 0; j < kClusterBytes && from + j < c.content.size(); ++j) {
                // Numbering starts at 2, so cluster 5 begins at 2048 + 3 * 512 = 3584. Content
                // shorter than its clusters leaves zeros behind it; content beyond them is
                // dropped.
                img[kMiniDataStart + (c.clusters[i] - 2) * kClusterBytes + j] = c.content[from + j];
            }
        }
    }
    // Applied last so that a test can overwrite links made above, for example to turn a chain into
    // a loop.
    for (const auto& [cluster, value] : links_) setFat(cluster, value);
    return img;
}

// The name is padded with spaces to 11 bytes, or cut there. The cluster is stored in two halves:
// 0x00012345 puts 1 at offset 20 and 0x2345 at offset 26.
Bytes ShortEntry(const std::string& name11, uint8_t attr, uint32_t cluster, uint32_t size) {
    Bytes e(32, 0);
    for (size_t i = 0; i < 11; ++i) e[i] = static_cast<uint8_t>(i < name11.size() ? name11[i] : ' ');
    e[11] = attr;
    Put16(e, 20, cluster >> 16);
    Put16(e, 26, cluster & 0xFFFF);
    Put32(e, 28, size);
    return e;
}

// Rotates the sum right by one bit before adding each byte, wrapping at 8 bits. "AB" begins 0x41,
// then 0x80 + 0x20 + 0x42 = 0xE2. Padding spaces count too, so it must pad as ShortEntry does.
uint8_t ShortNameSum(const std::string& name11) {
    uint8_t sum = 0;
    for (size_t i = 0; i < 11; ++i) {
        const uint8_t c = static_cast<uint8_t>(i < name11.size() ? name11[i] : ' ');
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
    }
    return sum;
}

// Each entry holds 13 characters. A 15-character name makes (15 + 12) / 13 = 2 entries: first
// number 2 with the 0x40 mark (0x42), holding two characters, a zero and 0xFFFF filling, then
// number 1. A name of exactly 13 fills its entry and has no zero; an empty name gives no entries.
std::vector<Bytes> LongEntries(const std::u16string& name, const std::string& name11) {
    static constexpr int kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    const size_t parts = (name.size() + 12) / 13;
    std::vector<Bytes> out;
    for (size_t k = parts; k >= 1; --k) {
        Bytes e(32, 0);
        e[0] = static_cast<uint8_t>(k | (k == parts ? 0x40 : 0));
        e[11] = 0x0F;
        e[13] = ShortNameSum(name11);
        for (size_t c = 0; c < 13; ++c) {
            const size_t i = (k - 1) * 13 + c;
            const uint32_t ch = i < name.size() ? name[i] : i == name.size() ? 0x0000 : 0xFFFF;
            Put16(e, kAt[c], ch);
        }
        out.push_back(e);
    }
    return out;
}

std::vector<Bytes> Named(const std::u16string& name, const std::string& name11, uint8_t attr, uint32_t cluster,
                         uint32_t size) {
    std::vector<Bytes> v = LongEntries(name, name11);
    v.push_back(ShortEntry(name11, attr, cluster, size));
    return v;
}

std::vector<std::string> Names(const QZXFAT_NODE* list) {
    std::vector<std::string> v;
    for (const QZXFAT_NODE* n = list; n != nullptr; n = n->next) v.push_back(std::string(n->name) + ((n->attr & 0x10) ? "/" : ""));
    return v;
}

// The pointer goes into the list itself, so it is valid only until the card is closed or a lookup
// takes that node out.
const QZXFAT_NODE* NodeNamed(const QZXFAT_NODE* list, const std::string& name) {
    for (const QZXFAT_NODE* n = list; n != nullptr; n = n->next) {
        if (name == n->name) return n;
    }
    return nullptr;
}

// The first flush keeps earlier buffered text out of the capture, and the second brings fn's own
// text in. googletest allows one stdout capture at a time, so fn must not create an OpenCard.
std::string CaptureOutput(const std::function<void()>& fn) {
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace fattest
