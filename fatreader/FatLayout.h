// Byte layout of what the reader takes from the card: the partition table,
// the boot sector and directory entries (all little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fatlayout {

constexpr uint32_t kSectorBytes = 512;
constexpr size_t kMbrFirstStart = 454;  // first partition entry: start sector (32 bits)

// Boot sector fields: byte offsets.
constexpr size_t kBytesPerSector = 11;     // 16 bits
constexpr size_t kSectorsPerCluster = 13;  // 8 bits
constexpr size_t kReservedSectors = 14;    // 16 bits
constexpr size_t kFatCount = 16;           // 8 bits
constexpr size_t kRootEntries = 17;        // 16 bits
constexpr size_t kTotalSectors16 = 19;     // 16 bits
constexpr size_t kFatSectors16 = 22;       // 16 bits
constexpr size_t kTotalSectors32 = 32;     // 32 bits
constexpr size_t kFatSectors32 = 36;       // 32 bits
constexpr size_t kRootCluster = 44;        // 32 bits

constexpr uint32_t kFat32MinClusters = 65525;
constexpr uint32_t kMaxFat32Clusters = 0x0FFFFFF5;  // clusters 2 .. 0x0FFFFFF6

// Directory entries.
constexpr uint32_t kEntryBytes = 32;
constexpr uint8_t kEntryFree = 0x00;     // first byte: no entry from here on
constexpr uint8_t kEntryDeleted = 0xE5;  // first byte
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDir = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;  // low four bits all set
constexpr uint8_t kLfnLast = 0x40;       // sequence byte of a name's last part (met first)
constexpr size_t kLfnChecksum = 13;      // checksum of the short name it belongs to
constexpr int kLfnChars = 13;
// UTF-16 positions of a long-name entry's characters.
constexpr uint8_t kLfnCharAt[kLfnChars] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Chains: 28-bit FAT32 values.
constexpr uint32_t kClusterMask = 0x0FFFFFFF;
constexpr uint32_t kChainEnd = 0x0FFFFFF8;  // this and above end a chain
constexpr uint32_t kBadCluster = 0x0FFFFFF7;

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace fatlayout
