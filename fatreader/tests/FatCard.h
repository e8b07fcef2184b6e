// Fixtures for the reader's tests: card devices in one board root shared by
// the whole test binary (the library maps board paths with its own copy of
// the root, read once), images made by mkfs.fat and filled by mtools, the
// mtools answers to compare with, and byte patches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "QZXFat.h"

namespace fattest {

using Bytes = std::vector<uint8_t>;

// A folder for this test's images, inside the shared board root.
std::string ImageDir();
// Runs a command through the shell; fails the test on a non-zero status.
std::string Sh(const std::string& cmd);
std::string Quote(const std::string& s);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
void Patch(const std::string& path, uint64_t offset, const Bytes& bytes);
uint16_t Le16At(const Bytes& b, size_t at);
uint32_t Le32At(const Bytes& b, size_t at);
// Offset of the first occurrence of text in the image, or npos.
size_t Find(const Bytes& image, const std::string& text);

// Deterministic bytes for file contents.
Bytes Pattern(size_t size, uint32_t seed);

// A card device /dev/mmcblk<n> of the board root (a fresh n each), the image
// linked there; partitioned adds the "p1" device beside it. Gone at the end.
class Card {
public:
    explicit Card(const std::string& image, bool partitioned = false);
    ~Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    int Number() const { return number_; }

private:
    int number_;
    std::string device_;
    std::string part_;
};

// Writes an image file of this test; returns its path.
std::string ImageFile(const std::string& name, const Bytes& bytes);

// A card opened with QZXFat_Init (or NFF_QZXFat_Init) and closed at the end;
// ctx is null when the open failed. trace holds what the open printed.
struct OpenCard {
    explicit OpenCard(const std::string& image, bool partitioned = false, bool nff = false);
    ~OpenCard();
    OpenCard(const OpenCard&) = delete;
    OpenCard& operator=(const OpenCard&) = delete;
    Card card;
    QZXFAT_CTX* ctx = nullptr;
    std::string trace;
};

// An image file and the mtools calls on it. offset is where the volume
// begins (a partitioned image).
class FatImage {
public:
    // mkfs.fat with these options on a new image of that many MiB.
    FatImage(const std::string& name, int mib, const std::string& mkfsOptions);
    // A partition table (one FAT32 partition from 1 MiB) and the volume in it.
    static FatImage Partitioned(const std::string& name, int mib);

    const std::string& Path() const { return path_; }
    // The mtools drive argument: -i image[@@offset].
    std::string Drive() const;

    void Mkdir(const std::string& cardPath) const;
    void Put(const std::string& cardPath, const Bytes& content) const;
    // Many files into one folder with one mcopy call.
    void PutMany(const std::string& cardDir, const std::vector<std::pair<std::string, Bytes>>& files) const;
    void Delete(const std::string& cardPath) const;
    void ClearArchive(const std::string& cardPath) const;
    // FAT32: the next allocation starts again at cluster 2, so new files
    // fill the holes that deletes left (and come out fragmented).
    void RewindFreeHint() const;
    // Names mdir lists in a folder, in order, without "." and "..".
    std::vector<std::string> Mdir(const std::string& cardDir) const;
    // The file's bytes as mcopy gives them.
    Bytes Mcopy(const std::string& cardPath) const;

private:
    FatImage(std::string path, uint64_t offset) : path_(std::move(path)), offset_(offset) {}
    std::string path_;
    uint64_t offset_ = 0;
};

// A small FAT32 volume built byte by byte, for what mtools never writes:
// 512-byte sectors and clusters, 2 reserved sectors, 2 FATs of one sector
// (room for 126 clusters), 100 data clusters, the root from cluster 2.
class MiniVolume {
public:
    static constexpr uint32_t kClusterBytes = 512;
    static constexpr uint32_t kClusters = 100;

    // Root entries, in order; the root takes as many clusters as they need.
    void Root(std::vector<Bytes> entries) { root_ = std::move(entries); }
    // A file's data in the given clusters, chained in that order (the last
    // ends the chain unless `end` is false). Clusters must not clash with
    // the root's, which come first from cluster 2.
    void Data(const std::vector<uint32_t>& clusters, const Bytes& content, bool end = true);
    // Sets one FAT entry (both copies) after everything else.
    void Link(uint32_t cluster, uint32_t value) { links_.push_back({cluster, value}); }
    Bytes Build() const;

private:
    struct Chain {
        std::vector<uint32_t> clusters;
        Bytes content;
        bool end;
    };
    std::vector<Bytes> root_;
    std::vector<Chain> chains_;
    std::vector<std::pair<uint32_t, uint32_t>> links_;
};

// Byte offsets in a MiniVolume image.
constexpr size_t kMiniFatStart = 2 * 512;
constexpr size_t kMiniDataStart = 4 * 512;

// A short entry: name11 is the 8.3 name as on the card ("README  TXT").
Bytes ShortEntry(const std::string& name11, uint8_t attr, uint32_t cluster = 0, uint32_t size = 0);
// The long-name entries of a UTF-16 name, in the order on the card (last
// part first), for the short entry name11.
std::vector<Bytes> LongEntries(const std::u16string& name, const std::string& name11);
uint8_t ShortNameSum(const std::string& name11);
// Long entries followed by their short entry.
std::vector<Bytes> Named(const std::u16string& name, const std::string& name11, uint8_t attr, uint32_t cluster = 0,
                         uint32_t size = 0);

// Names of a list in order; folders end in "/".
std::vector<std::string> Names(const QZXFAT_NODE* list);
const QZXFAT_NODE* NodeNamed(const QZXFAT_NODE* list, const std::string& name);

// Standard output (where traces go) while fn runs.
std::string CaptureOutput(const std::function<void()>& fn);

}  // namespace fattest
