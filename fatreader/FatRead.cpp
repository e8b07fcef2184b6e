// Device reads, the boot sector, the FAT and chains, and file reads.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "FatInternal.h"

using namespace fatlayout;

namespace {

// Reads at an absolute offset straight into buf (no stdio buffer between:
// a large read is one copy out of the page cache).
bool ReadExactly(FILE* fp, uint32_t length, void* buf, uint64_t at) {
    const int fd = fileno(fp);
    size_t got = 0;
    while (got < length) {
        const ssize_t n = pread(fd, static_cast<uint8_t*>(buf) + got, length - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != length) {
        FAT_TRACE(1, "Got %d bytes instead of %d at %lld\n", static_cast<int>(got), static_cast<int>(length),
                  static_cast<long long>(at));
        return false;
    }
    return true;
}

// Bytes on the device, or 0 when it cannot be told (seeking to the end
// works for block devices too, whose stat size is 0).
uint64_t DeviceBytes(FILE* fp) {
    if (fseeko(fp, 0, SEEK_END) != 0) return 0;
    const off_t end = ftello(fp);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

bool ClusterInVolume(const QZXFAT_CTX* ctx, uint32_t cluster) {
    return cluster >= 2 && static_cast<uint64_t>(cluster) < static_cast<uint64_t>(ctx->clusters) + 2;
}

void TraceClusterError(const QZXFAT_CTX* ctx, uint32_t cluster) {
    FAT_TRACE(1, "cluster error!![0x%08X][max=0x%08X]\n", cluster, ctx->clusters + 2);
}

}  // namespace

int sd_read(FILE* fp, uint64_t offset, uint32_t length, void* buf) {
    if (fp == nullptr || buf == nullptr || length > INT_MAX) return -1;
    if (offset > static_cast<uint64_t>(INT64_MAX) - length || fileno(fp) < 0) {
        FAT_TRACE(1, "[%s]:fopen error!!\n", __func__);
        return -1;
    }
    return ReadExactly(fp, length, buf, offset) ? static_cast<int>(length) : -1;
}

int fs_read(QZXFAT_CTX* ctx, uint64_t offset, uint32_t length, void* buf) {
    if (ctx == nullptr || ctx->fp == nullptr || buf == nullptr || length > INT_MAX) return -1;
    const uint64_t at = ctx->part_start + offset;
    if (at < offset || at > static_cast<uint64_t>(INT64_MAX) - length || fileno(ctx->fp) < 0) {
        FAT_TRACE(1, "[%s]:fseek error!![offset=%llu][%s]\n", __func__, static_cast<unsigned long long>(at),
                  strerror(EINVAL));
        return -1;
    }
    return ReadExactly(ctx->fp, length, buf, at) ? static_cast<int>(length) : -1;
}

int read_boot(QZXFAT_CTX* ctx) {
    FAT_TRACE(2, "[read_boot]:Enter!!\n");
    if (ctx == nullptr) return -1;
    uint8_t b[kSectorBytes];
    if (fs_read(ctx, 0, sizeof b, b) < 0) {
        FAT_TRACE(1, "fs_read failed!!\n");
        return -1;
    }
    const uint32_t sectorSize = Le16(b + kBytesPerSector);
    if (sectorSize == 0) {
        FAT_TRACE(1, "logical_sector_size is zero!!\n");
        return -1;
    }
    if (sectorSize % kSectorBytes != 0) {
        FAT_TRACE(1, "Logical sector size (%d bytes) is not a multiple of the physical sector size.\n",
                  static_cast<int>(sectorSize));
        return -1;
    }
    ctx->cluster_size = sectorSize * b[kSectorsPerCluster];
    if (ctx->cluster_size == 0) {
        FAT_TRACE(1, "Cluster size is zero!!\n");
        return -1;
    }
    const uint32_t fats = b[kFatCount];
    if (fats != 1 && fats != 2) {
        FAT_TRACE(1, "Currently, only 1 or 2 FATs are supported, not %d.\n", static_cast<int>(fats));
        return -1;
    }
    uint64_t totalSectors = Le16(b + kTotalSectors16);
    if (totalSectors == 0) totalSectors = Le32(b + kTotalSectors32);
    const uint32_t fatSectors16 = Le16(b + kFatSectors16);
    const uint32_t fatSectors32 = Le32(b + kFatSectors32);
    const uint64_t fatSectors = fatSectors16 != 0 ? fatSectors16 : fatSectors32;
    const uint64_t reserved = Le16(b + kReservedSectors);
    ctx->root_entries = Le16(b + kRootEntries);

    ctx->fat_start = reserved * sectorSize;
    ctx->fat_size = fatSectors * sectorSize;
    ctx->root_start = (reserved + fats * fatSectors) * sectorSize;
    const uint64_t rootBytes = (static_cast<uint64_t>(ctx->root_entries) * kEntryBytes + sectorSize - 1) /
                               sectorSize * sectorSize;
    ctx->data_start = ctx->root_start + rootBytes;
    const uint64_t volumeBytes = totalSectors * sectorSize;
    // Negative when the data area would begin past the volume's end: that
    // fails the FAT-room check below.
    const int64_t clusters =
        (static_cast<int64_t>(volumeBytes) - static_cast<int64_t>(ctx->data_start)) / ctx->cluster_size;
    ctx->clusters = clusters > 0 ? static_cast<uint32_t>(std::min<int64_t>(clusters, UINT32_MAX)) : 0;

    ctx->root_cluster = 0;
    if (fatSectors16 == 0 && fatSectors32 != 0) {
        ctx->fat_bits = 32;
        ctx->root_cluster = Le32(b + kRootCluster);
        if (ctx->root_cluster == 0 && ctx->root_entries == 0) {
            FAT_TRACE(1, "No root directory!!\n");
            return -1;
        }
        if (ctx->root_cluster == 0) {
            FAT_TRACE(2, "Warning: FAT32 root dir not in cluster chain! Compatibility mode...\n");
        } else if (ctx->root_entries != 0) {
            FAT_TRACE(2, "Warning: FAT32 root dir is in a cluster chain,but a separate root dir area is defined. "
                         "Cannot fix this easily.\n");
        }
        // Numbers from 0x0FFFFFF7 up are marks, not clusters.
        if (ctx->clusters > kMaxFat32Clusters) ctx->clusters = kMaxFat32Clusters;
        if (clusters < kFat32MinClusters) {
            FAT_TRACE(2,
                      "Warning: Filesystem is FAT32 according to fat_length and fat32_length fields,\n"
                      "  but has only %u clusters, less than the required minimum of %d.\n"
                      "  This may lead to problems on some systems.\n",
                      static_cast<unsigned>(clusters), static_cast<int>(kFat32MinClusters));
        }
    } else {
        ctx->fat_bits = static_cast<int64_t>(ctx->fat_size * 8 / 16) < clusters + 2 ? 12 : 16;
    }
    const int64_t room = static_cast<int64_t>(ctx->fat_size * 8 / ctx->fat_bits) - 2;
    if (clusters < 0 || room < clusters) {
        FAT_TRACE(1, "Filesystem has %d clusters but only space for %d FAT entries.[%d][%d]\n",
                  static_cast<int>(clusters), static_cast<int>(room), static_cast<int>(ctx->fat_size),
                  static_cast<int>(ctx->fat_bits));
        return -1;
    }
    if (ctx->root_entries == 0 && ctx->root_cluster == 0) {
        FAT_TRACE(1, "Root directory has zero size.\n");
        return -1;
    }
    if (ctx->root_entries % 16 != 0) {
        FAT_TRACE(1, "Root directory (%d entries) doesn't span an integral number of sectors.\n",
                  static_cast<int>(ctx->root_entries));
        return -1;
    }
    return 0;
}

int get_fat(QZXFAT_CTX* ctx) {
    if (ctx == nullptr) return -1;
    free(ctx->fat1);
    free(ctx->fat2);
    ctx->fat1 = ctx->fat2 = nullptr;
    // Both copies are read whatever the number of FATs. A table that cannot
    // be on the device is refused before anything is allocated for it.
    const uint64_t device = ctx->fp != nullptr ? DeviceBytes(ctx->fp) : 0;
    const uint64_t end = ctx->part_start + ctx->fat_start + 2 * ctx->fat_size;
    const bool fits = ctx->fat_size > 0 && ctx->fat_size <= INT_MAX && (device == 0 || end <= device);
    if (fits) {
        ctx->fat1 = static_cast<uint8_t*>(malloc(ctx->fat_size));
        ctx->fat2 = static_cast<uint8_t*>(malloc(ctx->fat_size));
    }
    const uint32_t size = static_cast<uint32_t>(ctx->fat_size);
    if (ctx->fat1 == nullptr || ctx->fat2 == nullptr || fs_read(ctx, ctx->fat_start, size, ctx->fat1) < 0 ||
        fs_read(ctx, ctx->fat_start + ctx->fat_size, size, ctx->fat2) < 0) {
        FAT_TRACE(1, "fs_read[1st] failed!![0x%x][0x%x]\n", static_cast<unsigned>(ctx->fat_start),
                  static_cast<unsigned>(ctx->fat_size));
        free(ctx->fat1);
        free(ctx->fat2);
        ctx->fat1 = ctx->fat2 = nullptr;
        return -1;
    }
    return 0;
}

namespace {

// The FAT entry of a valid cluster as a FAT32 value; false for a cluster
// outside the volume. FAT12 and FAT16 entries are widened, so every caller
// tests one set of end marks.
bool FatEntry(const QZXFAT_CTX* ctx, uint32_t cluster, int copy, uint32_t* value) {
    if (ctx->fat1 == nullptr || ctx->fat2 == nullptr || !ClusterInVolume(ctx, cluster)) return false;
    const uint8_t* fat = (copy & 1) != 0 ? ctx->fat2 : ctx->fat1;
    if (ctx->fat_bits == 32) {
        const uint64_t at = static_cast<uint64_t>(cluster) * 4;
        if (at + 4 > ctx->fat_size) return false;
        *value = Le32(fat + at) & kClusterMask;
        return true;
    }
    const uint64_t at = ctx->fat_bits == 16 ? static_cast<uint64_t>(cluster) * 2 : cluster + cluster / 2;
    if (at + 2 > ctx->fat_size) return false;
    uint32_t v = Le16(fat + at);
    uint32_t top = 0xFFFF;
    if (ctx->fat_bits == 12) {
        v = (cluster & 1) != 0 ? v >> 4 : v & 0xFFF;
        top = 0xFFF;
    }
    if (v >= top - 7) {
        v = kChainEnd | (v & 7);
    } else if (v == top - 8) {
        v = kBadCluster;
    }
    *value = v;
    return true;
}

}  // namespace

int get_next_cluster(QZXFAT_CTX* ctx, uint32_t cluster, int copy) {
    if (ctx == nullptr) return -1;
    cluster &= kClusterMask;
    uint32_t next = 0;
    if (!FatEntry(ctx, cluster, copy, &next)) {
        TraceClusterError(ctx, cluster);
        return -1;
    }
    return static_cast<int>(next);
}

int get_data_from_cluster(QZXFAT_CTX* ctx, void* buf, uint32_t cluster, uint64_t offset, uint32_t length) {
    if (ctx == nullptr || buf == nullptr || cluster < 2) {
        FAT_TRACE(1, "parameter error!!\n");
        return -1;
    }
    // Never outside the data area: past it lies another partition or nothing.
    const uint64_t from = static_cast<uint64_t>(cluster - 2) * ctx->cluster_size + offset;
    const uint64_t area = static_cast<uint64_t>(ctx->clusters) * ctx->cluster_size;
    if (!ClusterInVolume(ctx, cluster) || from + length > area || from + length < from) {
        TraceClusterError(ctx, cluster);
        return -1;
    }
    const uint64_t pos = from + ctx->data_start;
    FAT_TRACE(2, "[%s]:%d, %llu\n", __func__, static_cast<int>(cluster), static_cast<unsigned long long>(pos));
    if (fs_read(ctx, pos, length, buf) < 0) {
        FAT_TRACE(1, "fs_read failed!!\n");
        return -1;
    }
    return 0;
}

namespace fatreader {

bool NextInChain(QZXFAT_CTX* ctx, ChainWalk& walk, uint32_t cluster, uint32_t* next) {
    const int n = get_next_cluster(ctx, cluster, 0);
    if (n < 0) return false;
    *next = static_cast<uint32_t>(n);
    if (ChainEnded(*next)) return true;
    // A free or bad cluster inside a chain breaks it, as does a loop.
    if (!ClusterInVolume(ctx, *next) || !walk.Step(*next)) {
        TraceClusterError(ctx, *next);
        return false;
    }
    return true;
}

bool ChainLoops(QZXFAT_CTX* ctx, uint32_t first, uint64_t clusters) {
    ChainWalk walk(first);
    uint32_t cluster = first;
    // Brent's method meets a loop of length l entered after m steps within
    // about 2 * max(m + 1, l) + l steps; m + l is at most `clusters` here.
    for (uint64_t steps = 3 * clusters + 2; steps > 0; --steps) {
        uint32_t next = 0;
        // A broken chain is told by the read's own walk.
        if (!FatEntry(ctx, cluster, 0, &next) || ChainEnded(next)) return false;
        if (!walk.Step(next)) {
            TraceClusterError(ctx, next);
            return true;
        }
        cluster = next;
    }
    return false;
}

}  // namespace fatreader

int file_read(QZXFAT_CTX* ctx, const char* name, void* buf, uint32_t offset, uint32_t length) {
    FAT_TRACE(2, "[file_read]: Enter!![%s][%x][%x]\n", name != nullptr ? name : "", offset, length);
    if (ctx == nullptr || name == nullptr || buf == nullptr) {
        FAT_TRACE(1, "parameter error!!\n");
        return -1;
    }
    QZXFAT_NODE* before = nullptr;
    const QZXFAT_NODE* node = fatreader::FindNode(ctx->root, name, &before);
    if (node == nullptr) return -1;
    // Only the file's own bytes: never the slack of its last cluster, and
    // nothing at or past its end.
    if (offset >= node->size) return 0;
    const uint32_t rest = node->size - offset;
    if (length == 0 || length > rest) length = rest;
    if (length > INT_MAX) length = INT_MAX;

    const uint32_t cs = ctx->cluster_size;
    uint32_t cluster = node->first_cluster;
    // A loop on a corrupt card would hand out the same clusters again as
    // the file's later bytes.
    if (fatreader::ChainLoops(ctx, cluster, (static_cast<uint64_t>(offset) + length + cs - 1) / cs)) return -1;
    fatreader::ChainWalk walk(cluster);
    while (offset >= cs) {
        uint32_t next = 0;
        if (!fatreader::NextInChain(ctx, walk, cluster, &next)) return -1;
        if (fatreader::ChainEnded(next)) return 0;
        cluster = next;
        offset -= cs;
    }
    uint8_t* out = static_cast<uint8_t*>(buf);
    uint32_t total = 0;
    while (length > 0) {
        // Clusters that follow one another on the card are read at once.
        uint64_t run = cs - offset;
        uint32_t last = cluster;
        uint32_t next = 0;
        bool more = true;
        while (run < length) {
            if (!fatreader::NextInChain(ctx, walk, last, &next)) return -1;
            if (fatreader::ChainEnded(next)) {
                more = false;
                break;
            }
            if (next != last + 1) break;
            last = next;
            run += cs;
        }
        const uint32_t n = run < length ? static_cast<uint32_t>(run) : length;
        if (get_data_from_cluster(ctx, out + total, cluster, offset, n) < 0) {
            FAT_TRACE(1, "get_data_from_cluster failed!!\n");
            return -1;
        }
        total += n;
        length -= n;
        offset = 0;
        if (length == 0 || !more) break;
        cluster = next;
    }
    return static_cast<int>(total);
}
