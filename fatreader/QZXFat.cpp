// Opening a card, the lookups by name and closing.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "BoardPath.h"
#include "FatInternal.h"

namespace {

// Trace colours: Open and QZXFat_Deinit put kPlain after the text, so later terminal output is not
// left yellow.
constexpr const char* kYellow = "\033[33m";
constexpr const char* kPlain = "\033[0m";

// Also serves contexts that Open has only half filled. calloc left their pointers null, so the
// device is closed only if it was opened, and free accepts the null FAT copies. ctx itself must
// not be null.
void Release(QZXFAT_CTX* ctx) {
    if (ctx->fp != nullptr) fclose(ctx->fp);
    free_filelist(&ctx->root);
    free(ctx->fat1);
    free(ctx->fat2);
    free(ctx);
}

// Common body of both init functions; nff picks the scan function and some of the traces, and func
// is the exported name to print. After the context exists, each failure goes through Release
// before returning null.
QZXFAT_CTX* Open(int card, bool nff, const char* func) {
    QZX_Traces("%s[%s]%s\n", kYellow, func, kPlain);
    char dev[128];
    char part[128];
    QZX_snprintf(dev, sizeof dev, "/dev/mmcblk%d", card);
    QZX_snprintf(part, sizeof part, "/dev/mmcblk%dp1", card);
    struct stat st {};
    // The p1 node is only a sign that the card has a partition table. The whole device is what
    // gets opened, so part_start has to bring in the partition's offset.
    const bool partitioned = BoardStat(part, &st) == 0;
    if (!partitioned) {
        if (BoardStat(dev, &st) != 0) {
            FAT_TRACE(1, "SD card is not existed!![%s]\n", dev);
            return nullptr;
        }
        FAT_TRACE(2, "There is no MBR!!\n");
    }
    auto* ctx = static_cast<QZXFAT_CTX*>(calloc(1, sizeof(QZXFAT_CTX)));
    if (ctx == nullptr) {
        FAT_TRACE(1, "malloc failed!!\n");
        return nullptr;
    }
    ctx->start_tick = QZX_GetSystemTick();
    ctx->fp = BoardFopen(dev, "rb");
    if (ctx->fp == nullptr) {
        FAT_TRACE(1, "fopen error!![%s][%s]\n", dev, strerror(errno));
        Release(ctx);
        return nullptr;
    }
    if (partitioned) {
        uint8_t mbr[fatlayout::kSectorBytes];
        if (sd_read(ctx->fp, 0, sizeof mbr, mbr) < 0) {
            if (!nff) FAT_TRACE(1, "sd_read failed!!\n");
            Release(ctx);
            return nullptr;
        }
        // Widened before multiplying, because a 32-bit product would wrap from sector 8388608 (4
        // GiB) on. A start sector of 2048 gives 2048 * 512 = 1048576. Without a partition the
        // field keeps its zero from calloc.
        ctx->part_start = static_cast<uint64_t>(fatlayout::Le32(mbr + fatlayout::kMbrFirstStart)) *
                          fatlayout::kSectorBytes;
    }
    if (nff) FAT_TRACE(2, "[fat_init]: boot_start=[%x]\n", static_cast<unsigned>(ctx->part_start));
    // Must follow part_start and precede get_fat and the scans, which work from the layout it
    // stores in the context.
    if (read_boot(ctx) < 0) {
        FAT_TRACE(1, "read_boot failed!!\n");
        Release(ctx);
        return nullptr;
    }
    if (get_fat(ctx) < 0) {
        FAT_TRACE(1, "get_fat failed!![0x%08X]\n", ctx->root_cluster);
        Release(ctx);
        return nullptr;
    }
    // The root and the folders right below it; deeper folders are not listed.
    ctx->root = fatreader::ScanRoot(ctx, nff);
    for (QZXFAT_NODE* n = ctx->root; n != nullptr; n = n->next) {
        if ((n->attr & fatlayout::kAttrDir) != 0) {
            n->sub = nff ? NFF_scan_dir(ctx, n->first_cluster) : scan_dir(ctx, n->first_cluster);
        }
    }
    FAT_TRACE(2, "[%s]: Leave!![%d]\n", func, ctx->entry_count);
    return ctx;
}

// Looks a name up in a list; a node in the middle is taken out once its
// size is read, so later lookups walk fewer nodes. The ends always stay.
int StatIn(QZXFAT_NODE* list, const char* name, struct stat* st) {
    QZXFAT_NODE* before = nullptr;
    QZXFAT_NODE* node = fatreader::FindNode(list, name, &before);
    if (node == nullptr) return -1;
    // The size has to be copied before the removal below, which may free the node.
    st->st_size = static_cast<off_t>(node->size);
    if (before != nullptr && node->next != nullptr) {
        before->next = node->next;
        // A folder takes its own list with it: after QZXFat_Stat removes a middle root folder,
        // QZXFat_StatEx no longer finds that folder. With A, B, C listed, looking up B leaves A,
        // C.
        free_filelist(&node->sub);
        free(node);
    }
    return 0;
}

}  // namespace

QZXFAT_CTX* QZXFat_Init(int card) { return Open(card, false, __func__); }

QZXFAT_CTX* NFF_QZXFat_Init(int card) { return Open(card, true, __func__); }

int QZXFat_Stat(QZXFAT_CTX* ctx, const char* name, struct stat* st) {
    if (ctx == nullptr || name == nullptr || st == nullptr) return -1;
    return StatIn(ctx->root, name, st);
}

// Only the entry inside the folder can be taken out here. The folder's own node stays in the root
// list, so further names in it can be looked up.
int QZXFat_StatEx(QZXFAT_CTX* ctx, const char* dir, const char* name, struct stat* st) {
    if (ctx == nullptr || dir == nullptr || name == nullptr || st == nullptr) return -1;
    QZXFAT_NODE* before = nullptr;
    QZXFAT_NODE* folder = fatreader::FindNode(ctx->root, dir, &before);
    if (folder == nullptr) {
        FAT_TRACE(1, "No '%s' dir!\n", dir);
        return -1;
    }
    if (StatIn(folder->sub, name, st) < 0) {
        FAT_TRACE(1, "No '%s' in '%s'\n", name, dir);
        return -1;
    }
    return 0;
}

int QZXFat_Deinit(QZXFAT_CTX* ctx) {
    if (ctx == nullptr) return -1;
    // Ticks are divided by 1000 to print seconds. This reads start_tick, so it comes before
    // Release frees the context.
    QZX_Traces("%s[%s: %.1f sec]%s\n", kYellow, __func__,
               static_cast<double>(QZX_GetSystemTick() - ctx->start_tick) / 1000.0, kPlain);
    Release(ctx);
    return 0;
}
