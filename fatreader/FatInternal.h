// What the reader's units share and do not export.
#pragma once

#include <cstdint>

#include "FatLayout.h"
#include "QZXFat.h"
#include "qzxcore.h"

#define FAT_TRACE(level, ...) QZX_Trace("qzxfat", level, "qzxfat", __LINE__, __func__, __VA_ARGS__)

namespace fatreader {

inline bool ChainEnded(uint32_t next) { return next >= fatlayout::kChainEnd; }

// Watches one chain walk for a loop, which a corrupt FAT can hold and which
// would otherwise never end (Brent's method: constant memory, found within
// a few times the loop's length).
class ChainWalk {
public:
    explicit ChainWalk(uint32_t first) : saved_(first) {}
    // False when the cluster closes a loop.
    bool Step(uint32_t cluster) {
        if (cluster == saved_) return false;
        if (++length_ == power_) {
            saved_ = cluster;
            power_ *= 2;
            length_ = 0;
        }
        return true;
    }

private:
    uint32_t saved_;
    uint64_t power_ = 1;
    uint64_t length_ = 0;
};

// The next cluster of a chain walk: true with *next (possibly an end mark),
// false with a trace when the chain is broken or loops.
bool NextInChain(QZXFAT_CTX* ctx, ChainWalk& walk, uint32_t cluster, uint32_t* next);

// True (with a trace) when the chain from first loops within its first
// `clusters` clusters. Walks at most about three times that far, while the
// walk itself only notices a loop after going round it.
bool ChainLoops(QZXFAT_CTX* ctx, uint32_t first, uint64_t clusters);

// The first node of exactly that name, and the one before it (or null).
QZXFAT_NODE* FindNode(QZXFAT_NODE* list, const char* name, QZXFAT_NODE** before);

// scan_dir and NFF_scan_dir; scan_root of a fixed root area too.
QZXFAT_NODE* ScanFolder(QZXFAT_CTX* ctx, uint32_t cluster, bool fixedRoot, bool nff, const char* func);
// The root's list, from its chain or its fixed area.
QZXFAT_NODE* ScanRoot(QZXFAT_CTX* ctx, bool nff);

}  // namespace fatreader
