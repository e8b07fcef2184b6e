// Directory scans, long names and the lists of nodes.
#include <cstdlib>
#include <cstring>

#include "FatInternal.h"

using namespace fatlayout;

namespace {

// The long name being gathered from the parts in front of a short entry.
struct LongName {
    char name[256] = {};
    // Set by a long-name part and cleared by the next entry that is not one, so a name cannot
    // reach past its neighbour.
    bool pending = false;
    // A name is only given to the short entry it was written for: its parts
    // count down to 1 and carry that entry's checksum. Otherwise (a part
    // lost, or the short entry lost and another one behind the parts) the
    // short entry keeps its own name.
    bool whole = false;
    // The checksum carried by the part met first; the later parts and the short entry must match
    // it.
    uint8_t sum = 0;
    // Sequence number the next part must have; 0 once part 1 has been taken.
    int expect = 0;
};

// Rotates the sum right by one bit and adds the next of the 11 name and extension bytes, modulo
// 256. For a name starting with "AB" it is 0x41, then 0x80 + 0x20 + 0x42 = 0xE2.
uint8_t ShortNameSum(const uint8_t* e) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + e[i]);
    return sum;
}

// State of one folder's scan. It outlives each ScanEntries call, so a long name may begin in one
// cluster and end in the next. Do not copy it: tail points into the object's own list member.
struct Scan {
    Scan(QZXFAT_CTX* c, bool n) : ctx(c), nff(n) {}
    QZXFAT_CTX* ctx;
    bool nff;
    QZXFAT_NODE* list = nullptr;
    QZXFAT_NODE** tail = &list;  // appending at the end costs nothing
    LongName lfn;
    uint64_t offset = 0;         // of the entry in the folder
};

// Takes one long-name part; false when the scan must fail.
bool TakeLongNamePart(Scan& s, const uint8_t* e) {
    const int seq = e[0];
    // Each of the 13 characters can give two bytes; the zeroed extra byte ends the string.
    char part[2 * kLfnChars + 1] = {};
    const int n = get_name_from_lfn(part, reinterpret_cast<const QZXFAT_DIRENT*>(e));
    int at = 0;
    LongName& l = s.lfn;
    if ((seq & kLfnLast) != 0) {
        // The last part may be short, but one without a character fails the scan.
        if (n < 1) return false;
        memset(l.name, 0, sizeof l.name);
        // Part 2 as the last one has 0x42, so it starts at 13. A bare 0x40 gives -13, which the
        // check below keeps out of the buffer.
        at = (seq - 0x41) * kLfnChars;
        l.whole = (seq & 0x3F) != 0;
        l.sum = e[kLfnChecksum];
        l.expect = (seq & 0x3F) - 1;
    } else {
        // Parts before the last one must be full.
        if (n != kLfnChars) return false;
        at = (seq - 1) * kLfnChars;
        // After 0x43 the next part must be 2. If 1 comes instead, whole stays false until another
        // last part starts a new name.
        if (!l.pending || !l.whole || e[kLfnChecksum] != l.sum || seq != l.expect) {
            l.whole = false;
        } else {
            --l.expect;
        }
    }
    l.pending = true;
    // Bytes beyond 254 are dropped: the name keeps its NUL.
    if (at >= 0) {
        const size_t len = strlen(part);
        for (size_t j = 0; j < len && static_cast<size_t>(at) + j < sizeof l.name - 1; ++j) l.name[at + j] = part[j];
    }
    return true;
}

void TakeShortEntry(Scan& s, const uint8_t* e) {
    const auto* de = reinterpret_cast<const QZXFAT_DIRENT*>(e);
    const LongName& l = s.lfn;
    char name[256] = {};
    if (l.pending && l.whole && l.expect == 0 && l.sum == ShortNameSum(e)) {
        memcpy(name, l.name, sizeof name);
    } else {
        get_name_from_de(name, de);
    }
    const int rc = s.nff ? NFF_make_filelist(s.tail, de, name) : make_filelist(s.tail, de, name);
    // The tail moves only when a node was added; after a failed allocation the next entry is
    // linked at the same place.
    if (rc == 0) {
        s.tail = &(*s.tail)->next;
        ++s.ctx->entry_count;
    } else if (!s.nff) {
        // The plain scan counts an entry even when its node could not be made; the nff scan counts
        // listed nodes only.
        ++s.ctx->entry_count;
    }
    s.lfn.pending = false;
}

// Walks count entries; false when the scan must fail.
bool ScanEntries(Scan& s, const uint8_t* buf, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, s.offset += kEntryBytes) {
        const uint8_t* e = buf + static_cast<size_t>(i) * kEntryBytes;
        const uint8_t attr = e[11];
        if (e[0] == kEntryFree) {
            FAT_TRACE(2, "There is no entry anymore.\n");
            return true;
        }
        // The deleted mark has to be tested before the long-name attribute: 0xE5 has the 0x40 bit
        // set, so a deleted part would otherwise pass for a last part.
        if (e[0] == kEntryDeleted || attr == kAttrVolume) {
            s.lfn.pending = false;
        } else if ((attr & kAttrLongName) == kAttrLongName) {
            if (!TakeLongNamePart(s, e)) {
                FAT_TRACE(1, "get_name_from_lfn failed!![%d]\n", static_cast<int>(s.offset));
                return false;
            }
        } else if ((attr & (kAttrDir | kAttrArchive)) != 0) {
            TakeShortEntry(s, e);
        } else {
            // An entry with neither the directory nor the archive bit is not listed, and a name
            // gathered before it is dropped.
            s.lfn.pending = false;
        }
    }
    return true;
}

}  // namespace

namespace fatreader {

QZXFAT_NODE* ScanRoot(QZXFAT_CTX* ctx, bool nff) {
    if (ctx == nullptr) return nullptr;
    // FAT12/16 (and a FAT32 in compatibility mode) keep the root in a fixed area.
    const bool fixed = ctx->root_cluster == 0 && ctx->root_entries > 0;
    // For a fixed area the cluster is 0 and ScanFolder does not use it.
    return ScanFolder(ctx, ctx->root_cluster, fixed, nff, "scan_root");
}

// Compares case-sensitively and does not descend into sub lists. On a miss *before is the last
// node, or null for an empty list.
QZXFAT_NODE* FindNode(QZXFAT_NODE* list, const char* name, QZXFAT_NODE** before) {
    *before = nullptr;
    for (QZXFAT_NODE* n = list; n != nullptr; n = n->next) {
        if (strcmp(n->name, name) == 0) return n;
        *before = n;
    }
    return nullptr;
}

// Returns a list the caller frees with free_filelist. Null stands for an empty folder as well as
// for a failure, since a scan that fails midway gives up the nodes it had.
QZXFAT_NODE* ScanFolder(QZXFAT_CTX* ctx, uint32_t cluster, bool fixedRoot, bool nff, const char* func) {
    FAT_TRACE(2, "[%s]: Enter!!\n", func);
    if (ctx == nullptr) return nullptr;
    // A fixed root is read in one piece, 512 entries being 16384 bytes; a chain reuses one
    // cluster-sized buffer.
    const uint64_t bytes = fixedRoot ? static_cast<uint64_t>(ctx->root_entries) * kEntryBytes : ctx->cluster_size;
    uint8_t* buf = bytes > 0 ? static_cast<uint8_t*>(malloc(bytes)) : nullptr;
    if (buf == nullptr) {
        FAT_TRACE(1, "malloc failed!!\n");
        return nullptr;
    }
    Scan s(ctx, nff);
    bool ok = true;
    if (fixedRoot) {
        ok = fs_read(ctx, ctx->root_start, static_cast<uint32_t>(bytes), buf) >= 0;
        if (!ok) FAT_TRACE(1, "fs_read failed!!\n");
        ok = ok && ScanEntries(s, buf, ctx->root_entries);
    } else if (!ChainEnded(cluster & kClusterMask)) {
        // Ends the loop below on a corrupt chain that returns to a cluster it has passed.
        ChainWalk walk(cluster);
        const uint32_t perCluster = ctx->cluster_size / kEntryBytes;
        for (;;) {
            if (get_data_from_cluster(ctx, buf, cluster, 0, ctx->cluster_size) < 0) {
                FAT_TRACE(1, "get_data_from_cluster failed!!\n");
                ok = false;
                break;
            }
            if (!ScanEntries(s, buf, perCluster)) {
                ok = false;
                break;
            }
            uint32_t next = 0;
            if (!NextInChain(ctx, walk, cluster, &next)) {
                ok = false;
                break;
            }
            if (ChainEnded(next)) break;
            cluster = next;
        }
    }
    // The nodes hold copies of names and fields, so nothing in the list points into the buffer.
    free(buf);
    if (!ok) {
        free_filelist(&s.list);
        return nullptr;
    }
    FAT_TRACE(2, "[%s]: Leave!![%x]\n", func, static_cast<unsigned>(reinterpret_cast<uintptr_t>(s.list)));
    return s.list;
}

}  // namespace fatreader

QZXFAT_NODE* scan_root(QZXFAT_CTX* ctx) { return fatreader::ScanRoot(ctx, false); }

// Cluster 0 gives null, because get_data_from_cluster refuses numbers below 2; a root in a fixed
// area is listed by scan_root.
QZXFAT_NODE* scan_dir(QZXFAT_CTX* ctx, uint32_t cluster) {
    return fatreader::ScanFolder(ctx, cluster, false, false, __func__);
}

QZXFAT_NODE* NFF_scan_dir(QZXFAT_CTX* ctx, uint32_t cluster) {
    return fatreader::ScanFolder(ctx, cluster, false, true, __func__);
}

// Appends a node at the end of the list. It walks there from head, so ScanFolder passes its tail
// pointer to avoid the walk. On -1 the list is unchanged.
int make_filelist(QZXFAT_NODE** head, const QZXFAT_DIRENT* de, const char* name) {
    if (head == nullptr || de == nullptr) return -1;
    // Zeroed memory leaves next and sub null and ends the name, whose last byte strncpy below
    // never writes.
    auto* node = static_cast<QZXFAT_NODE*>(calloc(1, sizeof(QZXFAT_NODE)));
    if (node == nullptr) {
        FAT_TRACE(1, "[make_filelist]:malloc failed!!\n");
        return -1;
    }
    const auto* e = reinterpret_cast<const uint8_t*>(de);
    // The cluster number is stored in two halves: 0x0001 at byte 20 and 0x0002 at byte 26 make
    // 0x00010002.
    node->first_cluster = (static_cast<uint32_t>(Le16(e + 20)) << 16) | Le16(e + 26);
    node->size = Le32(e + 28);
    node->attr = e[11];
    if (name != nullptr) strncpy(node->name, name, sizeof node->name - 1);
    while (*head != nullptr) head = &(*head)->next;
    *head = node;
    return 0;
}

int NFF_make_filelist(QZXFAT_NODE** head, const QZXFAT_DIRENT* de, const char* name) {
    return make_filelist(head, de, name);
}

// Frees siblings in a loop and sub lists by recursion, so the stack grows with folder depth, not
// with the number of files. The head is nulled first, which makes a second call harmless.
int free_filelist(QZXFAT_NODE** head) {
    if (head == nullptr) return 0;
    QZXFAT_NODE* n = *head;
    *head = nullptr;
    while (n != nullptr) {
        QZXFAT_NODE* next = n->next;
        free_filelist(&n->sub);
        free(n);
        n = next;
    }
    return 0;
}

// Returns the number of characters taken, 1 to 13, or -1. It writes no NUL, so out must be zeroed
// and hold 27 bytes.
int get_name_from_lfn(char* out, const QZXFAT_DIRENT* de) {
    if (out == nullptr || de == nullptr) return -1;
    const auto* e = reinterpret_cast<const uint8_t*>(de);
    int taken = 0;
    int o = 0;
    for (int k = 0; k < kLfnChars; ++k) {
        const uint8_t lo = e[kLfnCharAt[k]];
        const uint8_t hi = e[kLfnCharAt[k] + 1];
        // A zero character ends the name; the padding behind it is not read.
        if (lo == 0 && hi == 0) break;
        // Writing this low byte would put a NUL in the middle of the name.
        if (lo == 0) {
            FAT_TRACE(1, "[%d]:[%d][%02X][%02X]\n", k, static_cast<int>(kLfnCharAt[k]), lo, hi);
            return -1;
        }
        out[o++] = static_cast<char>(lo);
        if (hi != 0) out[o++] = static_cast<char>(hi);
        ++taken;
    }
    return taken > 0 ? taken : -1;
}

// Builds "NAME.EXT" from the space-padded fields and returns its length; directories get no
// extension. Out must be zeroed, as a NUL is written only where a dot is taken back.
int get_name_from_de(char* out, const QZXFAT_DIRENT* de) {
    if (out == nullptr || de == nullptr) return 0;
    int n = 0;
    for (int i = 0; i < 8 && de->name[i] != ' '; ++i) out[n++] = static_cast<char>(de->name[i]);
    if ((de->attr & kAttrDir) == 0) {
        out[n++] = '.';
        const int dot = n;
        for (int i = 0; i < 3 && de->ext[i] != ' '; ++i) out[n++] = static_cast<char>(de->ext[i]);
        // With a blank extension the dot goes again: "README" reaches n = 7 with it and returns 6.
        if (n == dot) out[--n] = '\0';
    }
    return n;
}

// Changes only A to Z, so 65 gives 97; other values come back as they are.
int uppercase_to_lowcase(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
