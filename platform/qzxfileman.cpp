/*
 * Keeps the recordings of up to four cards within per-folder quotas by removing or renaming the
 * oldest ones. QZX_FileMan_Init claims a slot for a root, builds the folders from the entries,
 * scans them, repairs unfinished recordings, works out quotas and fills up the reserve files. A
 * recording then starts with QZX_FileMan_MakeName, which makes room and marks the path busy, and
 * ends with QZX_FileMan_Finish, which clears the mark and settles the final name. The helpers that
 * take a Card expect its mutex to be held, while removal callbacks run after it is released.
 */
#include "qzxfileman.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <regex.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BbLog.h"
#include "BoardPath.h"
#include "BoardVolume.h"

namespace {

BB_LOG_TAG(gLog, "[QZXFILEMAN] ", "BB_DEBUG_QZXFILEMAN");

constexpr int kSlots = 4;
constexpr int kKindBits = 7;  // 1 .. 64

// One folder of a card and the kinds it holds.
struct Folder {
    std::string name;
    int kinds = 0;
    bool counted = false;
    bool snapshot = false;
    bool rename = false;
    int64_t ratio = 0;
    int64_t fileNum = 0;
    int64_t unit = 0;      // bytes one file takes
    int64_t fileSize = 0;  // bytes of a pre-sized file
    int64_t minFree = 0;
    QZX_FileManRecoveryCallback recovery = nullptr;
    int64_t quota = -1;  // files; -1 unlimited
    // Names begin with their date and time, so the set's alphabetical order is the time order that
    // rotation and listing rely on. Recordings still being written are in here too.
    std::set<std::string> names;     // recordings, in time order
    std::set<std::string> reserves;  // reserve files
};

struct Card;

// A handle for one kind of a card. It lives inside the Card, so its address alone tells AsCard
// which card it belongs to.
struct KindView {
    Card* card = nullptr;
    int kind = 0;
};

// One slot. The mutex guards the fields below; root is kept after QZX_FileMan_DeInit so that the
// same root finds its slot again.
struct Card {
    std::mutex mu;
    std::string root;
    bool open = false;
    bool needFormat = false;
    int64_t bsize = 32768;
    std::vector<Folder> folders;
    KindView views[kKindBits];
    bool compiled = false;
    regex_t nameRe{}, timeRe{}, reserveRe{};
    std::string reservePrefix, reserveExt;
    int digits = 4;
    // Filled by QZX_FileMan_MakeName and emptied by QZX_FileMan_Finish. Files in here are neither
    // rotated away nor deleted by name, and a refresh leaves the set alone.
    std::set<std::string> busy;  // board paths being written
};

Card gCards[kSlots];
// Taken before a card's own mutex, never while one is held.
std::mutex gSlotsMutex;  // which slot serves which root
std::atomic<QZX_FileManRemovedCallback> gRemoved{nullptr};

bool PlainName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.size() < 128;
}

// Files take whole blocks: 40000 bytes at a block of 32768 count as 65536. A block of 0 or less
// leaves the size as it is.
int64_t RoundUp(int64_t bytes, int64_t block) { return block > 0 ? (bytes + block - 1) / block * block : bytes; }

bool HasTmpExtension(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".tmp") == 0;
}

// Whether the date and time of a name are a real moment (no 31 February).
bool RealDate(const std::string& name) {
    struct tm t {};
    if (name.size() < 15 || sscanf(name.c_str(), "%4d%2d%2d_%2d%2d%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                                   &t.tm_min, &t.tm_sec) != 6) {
        return false;
    }
    struct tm want = t;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm carries impossible fields over instead of failing: 20230231 becomes 3 March.
    // Converting back and comparing with the fields as read shows whether anything was carried.
    const time_t when = timegm(&t);
    struct tm back {};
    gmtime_r(&when, &back);
    return back.tm_year + 1900 == want.tm_year && back.tm_mon + 1 == want.tm_mon && back.tm_mday == want.tm_mday &&
           back.tm_hour == want.tm_hour && back.tm_min == want.tm_min && back.tm_sec == want.tm_sec;
}

// The name has to pass the name pattern, its first 15 characters (the "YYYYMMDD_HHMMSS" stamp) the
// time pattern, and the stamp must be a real date. Before the patterns are compiled nothing is a
// recording, so no file can be touched.
bool IsRecording(const Card& c, const std::string& name) {
    if (!c.compiled || regexec(&c.nameRe, name.c_str(), 0, nullptr, 0) != 0) return false;
    const std::string stamp = name.substr(0, 15);
    return regexec(&c.timeRe, stamp.c_str(), 0, nullptr, 0) == 0 && RealDate(name);
}

bool IsReserve(const Card& c, const std::string& name) {
    return c.compiled && regexec(&c.reserveRe, name.c_str(), 0, nullptr, 0) == 0;
}

std::string FolderPath(const Card& c, const Folder& f) { return c.root + "/" + f.name; }

Folder* FolderOf(Card& c, int kind) {
    for (Folder& f : c.folders) {
        if (f.kinds & kind) return &f;
    }
    return nullptr;
}

// The folder and base name of a board path inside an open card, or null.
Folder* Locate(Card& c, const std::string& path, std::string* name) {
    if (!c.open) return nullptr;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return nullptr;
    const std::string dir = path.substr(0, slash);
    *name = path.substr(slash + 1);
    // This check keeps deletion and finishing away from foreign files: the name must be a
    // recording and the folder must equal one of the card's folders exactly. Callers squeeze the
    // path first where it comes from outside.
    if (!PlainName(*name) || !IsRecording(c, *name)) return nullptr;
    for (Folder& f : c.folders) {
        if (dir == FolderPath(c, f)) return &f;
    }
    return nullptr;
}

bool Statfs(const Card& c, int64_t* bsize, int64_t* blocks, int64_t* bfree, long* type, bool* readOnly) {
    struct statfs st {};
    if (BoardStatfs(c.root.c_str(), &st) != 0) return false;
    *bsize = st.f_bsize > 0 ? st.f_bsize : 4096;
    *blocks = static_cast<int64_t>(st.f_blocks);
    *bfree = static_cast<int64_t>(st.f_bavail);
    if (type != nullptr) *type = st.f_type;
    if (readOnly != nullptr) *readOnly = (st.f_flags & ST_RDONLY) != 0;
    return true;
}

// Counts the blocks open to ordinary users. A failed query gives 0, so no reserve is made on an
// unknown amount of space.
int64_t FreeBytes(const Card& c) {
    int64_t bsize = 0, blocks = 0, bfree = 0;
    if (!Statfs(c, &bsize, &blocks, &bfree, nullptr, nullptr)) return 0;
    return bfree * bsize;
}

// A missing file counts as 0 bytes. Pending needs that, because a name can be busy before its file
// has been created.
int64_t FileSize(const std::string& boardPath) {
    struct stat st {};
    return BoardStat(boardPath.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Bytes the files being written may still grow by, up to their kind's size.
int64_t Pending(const Card& c) {
    int64_t pending = 0;
    for (const std::string& p : c.busy) {
        const size_t slash = p.rfind('/');
        for (const Folder& f : c.folders) {
            // Files in rename folders come from reserves that already have their full length, so
            // they are not expected to grow.
            if (f.rename || p.substr(0, slash) != FolderPath(c, f)) continue;
            // With a unit of 100000 and blocks of 32768 a file may take 131072 bytes; at 40000
            // bytes written it holds 65536, so 65536 are still to come. A file past its unit adds
            // nothing.
            const int64_t left = RoundUp(f.unit, c.bsize) - RoundUp(FileSize(p), c.bsize);
            if (left > 0) pending += left;
        }
    }
    return pending;
}

struct ScanResult {
    int recordings = 0;
    int reserves = 0;
    int foreign = 0;
    int empty = 0;
    int64_t ours = 0;  // bytes of recordings and reserves, in whole blocks
    // Unfinished recordings (board paths) and the repair each one gets.
    std::vector<std::pair<std::string, QZX_FileManRecoveryCallback>> unfinished;
};

// report: tell of foreign files (at set-up, not at every refresh).
ScanResult Scan(Card& c, bool report) {
    ScanResult r;
    for (Folder& f : c.folders) {
        f.names.clear();
        f.reserves.clear();
        const std::string dir = FolderPath(c, f);
        DIR* d = BoardOpendir(dir.c_str());
        if (d == nullptr) continue;
        int foreign = 0;
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            struct stat st {};
            // Links are not followed, so a link counts as foreign even when it points to a
            // recording, just like a subfolder.
            if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
                ++foreign;
                continue;
            }
            if (IsRecording(c, n)) {
                f.names.insert(n);
                ++r.recordings;
                if (st.st_size == 0) ++r.empty;
                // Only collected here: the repair may rename files, which must not happen while
                // the folder is being read.
                if (HasTmpExtension(n) && f.recovery != nullptr) r.unfinished.emplace_back(dir + "/" + n, f.recovery);
            } else if (IsReserve(c, n)) {
                f.reserves.insert(n);
                ++r.reserves;
            } else {
                ++foreign;
                continue;
            }
            r.ours += RoundUp(st.st_size, c.bsize);
        }
        closedir(d);
        if (report && foreign > 0) BbLogPrint(gLog, -1, "%s: %d foreign files left as they are\n", dir.c_str(), foreign);
        r.foreign += foreign;
    }
    return r;
}

// Each kind's quota from the usable space: the card less what others hold and
// what the counted kinds keep.
void Quotas(Card& c, int64_t ours) {
    int64_t bsize = 0, blocks = 0, bfree = 0;
    if (!Statfs(c, &bsize, &blocks, &bfree, nullptr, nullptr)) return;
    c.bsize = bsize;
    const int64_t capacity = blocks * bsize;
    const int64_t used = (blocks - bfree) * bsize;
    // Space that neither recordings nor reserves explain belongs to others. A reserve can be
    // sparse and take fewer blocks than its length, so ours may exceed used; the difference then
    // counts as 0.
    const int64_t foreign = used > ours ? used - ours : 0;
    int64_t counted = 0;
    for (const Folder& f : c.folders) {
        // Counted kinds get their full share set aside before the ratios are applied, whether or
        // not their files exist yet.
        if (f.counted) counted += f.fileNum * RoundUp(f.unit, bsize);
    }
    int64_t usable = capacity - foreign - counted;
    if (usable < 0) usable = 0;
    for (Folder& f : c.folders) {
        if (f.counted) {
            f.quota = f.fileNum;
        } else if (f.unit > 0) {
            // With 10000 MiB usable, a ratio of 70 and files of 100 MiB the quota is 7000 / 100 =
            // 70 files. The division rounds down, so the files of the quota fit in the share.
            f.quota = usable * f.ratio / 100 / RoundUp(f.unit, bsize);
        } else {
            f.quota = -1;
        }
        BbLogPrint(gLog, 1, "%s/%s: quota %lld, %zu recordings, %zu reserves\n", c.root.c_str(), f.name.c_str(),
                   static_cast<long long>(f.quota), f.names.size(), f.reserves.size());
    }
}

std::string ReserveName(const Card& c, int n) {
    char buf[64];
    // With the default prefix, extension and four digits, number 3 gives
    // ".RVX_REC_RESERVED0003.SYS".
    snprintf(buf, sizeof buf, "%s%0*d.%s", c.reservePrefix.c_str(), c.digits, n, c.reserveExt.c_str());
    return buf;
}

// A new reserve name of the folder; "" when all are taken.
std::string FreeReserveName(const Card& c, const Folder& f) {
    int limit = 1;
    // Four digits allow the numbers 0 to 9999; from five digits on the search stops at 100000
    // names.
    for (int i = 0; i < c.digits && limit < 100000; ++i) limit *= 10;
    for (int n = 0; n < limit; ++n) {
        std::string name = ReserveName(c, n);
        // The disk is asked as well as the set, since an entry the last scan did not count as a
        // reserve may hold the name.
        if (f.reserves.count(name) == 0 && BoardAccess((FolderPath(c, f) + "/" + name).c_str(), F_OK) != 0) return name;
    }
    return "";
}

bool MakeReserve(Card& c, Folder& f) {
    const std::string name = FreeReserveName(c, f);
    if (name.empty()) return false;
    const std::string path = FolderPath(c, f) + "/" + name;
    // O_EXCL makes the open fail rather than cut a file that appeared under this name in the
    // meantime.
    const int fd = BoardOpen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    const bool ok = ftruncate(fd, static_cast<off_t>(f.fileSize)) == 0;
    close(fd);
    if (!ok) {
        BoardUnlink(path.c_str());
        return false;
    }
    f.reserves.insert(name);
    return true;
}

// Fixed-size folders hold as many reserves as their quota leaves room for.
void TopUp(Card& c) {
    int64_t freeBytes = FreeBytes(c);
    for (Folder& f : c.folders) {
        if (!f.rename || f.quota < 0) continue;
        // Recordings and reserves share the quota: with a quota of 10 and 7 recordings, 3 reserves
        // are wanted. Above the quota none are wanted and existing ones are removed.
        const int64_t want = f.quota > static_cast<int64_t>(f.names.size())
                                 ? f.quota - static_cast<int64_t>(f.names.size())
                                 : 0;
        while (static_cast<int64_t>(f.reserves.size()) > want) {
            auto last = std::prev(f.reserves.end());
            BoardUnlink((FolderPath(c, f) + "/" + *last).c_str());
            f.reserves.erase(last);
        }
        const int64_t size = RoundUp(f.fileSize, c.bsize);
        int made = 0;
        // Free space is asked for once and counted down here. The loop also ends at the first
        // reserve that cannot be made, leaving the folder with fewer than wanted.
        while (static_cast<int64_t>(f.reserves.size()) < want && freeBytes >= size && MakeReserve(c, f)) {
            freeBytes -= size;
            ++made;
        }
        if (made > 0) BbLogPrint(gLog, 1, "%s: %d reserve files made\n", FolderPath(c, f).c_str(), made);
    }
}

const std::string* Oldest(const Card& c, const Folder& f) {
    for (const std::string& n : f.names) {
        // Files being written are passed over, so the result can be null although the folder has
        // recordings.
        if (c.busy.count(FolderPath(c, f) + "/" + n) == 0) return &n;
    }
    return nullptr;
}

bool Compile(Card& c, const QZX_FILEMAN_ENTRY& e) {
    // The slot may be set up again with new entries, and the old patterns own memory that regcomp
    // would otherwise lose.
    if (c.compiled) {
        regfree(&c.nameRe);
        regfree(&c.timeRe);
        regfree(&c.reserveRe);
        c.compiled = false;
    }
    if (e.m_namePattern == nullptr || e.m_timePattern == nullptr || e.m_reservePattern == nullptr) return false;
    // The matches use no subexpressions, so REG_NOSUB fits the regexec calls, which pass no match
    // array.
    const int flags = REG_EXTENDED | REG_ICASE | REG_NOSUB;
    if (regcomp(&c.nameRe, e.m_namePattern, flags) != 0) return false;
    // compiled is still false at this point, so the patterns made so far must be freed here; the
    // next call would not free them.
    if (regcomp(&c.timeRe, e.m_timePattern, flags) != 0) {
        regfree(&c.nameRe);
        return false;
    }
    if (regcomp(&c.reserveRe, e.m_reservePattern, flags) != 0) {
        regfree(&c.nameRe);
        regfree(&c.timeRe);
        return false;
    }
    c.compiled = true;
    c.reservePrefix = e.m_reservePrefix != nullptr ? e.m_reservePrefix : ".RVX_REC_RESERVED";
    c.reserveExt = e.m_reserveExt != nullptr ? e.m_reserveExt : "SYS";
    c.digits = e.m_reserveDigits > 0 && e.m_reserveDigits <= 8 ? e.m_reserveDigits : 4;
    return true;
}

bool BuildFolders(Card& c, const QZX_FILEMAN_ENTRY* entries, int count) {
    c.folders.clear();
    for (int i = 0; i < count; ++i) {
        const QZX_FILEMAN_ENTRY& e = entries[i];
        const std::string name = e.m_mainPath != nullptr ? e.m_mainPath : "";
        if (!PlainName(name) || e.m_recMode <= 0) {
            BbLogPrint(gLog, -1, "entry %d: no usable folder or kind\n", i);
            return false;
        }
        Folder* f = nullptr;
        for (Folder& have : c.folders) {
            if (have.name == name) f = &have;
        }
        if (f == nullptr) {
            c.folders.emplace_back();
            f = &c.folders.back();
            f->name = name;
        }
        // The size used for quotas: the fixed file size if given, else the kind's size, else the
        // minimum free space.
        const int64_t size = e.m_fileSize > 0 ? e.m_fileSize : e.m_kindSize > 0 ? e.m_kindSize : e.m_minFreeSize;
        f->kinds |= e.m_recMode;
        f->counted = e.m_sizeAllocType == 2;
        f->snapshot = (e.m_recMode & (16 | 32)) != 0;
        // Entries of one folder add up in ratio and file number, while sizes take the largest
        // value. Two entries with ratios 20 and 30 give the folder 50 percent, at the size of the
        // bigger file.
        f->ratio += e.m_ratio;
        f->fileNum += e.m_fileNum;
        f->unit = std::max(f->unit, size);
        f->fileSize = std::max<int64_t>(f->fileSize, e.m_fileSize);
        f->minFree = std::max<int64_t>(f->minFree, e.m_minFreeSize);
        f->rename = e.m_useRename > 0 && f->fileSize > 0;
        if (e.m_recovery != nullptr) f->recovery = e.m_recovery;
    }
    return !c.folders.empty();
}

// Must be called without a card's mutex: the callback may call back into these functions, which
// lock it, and std::mutex cannot be locked twice by one thread. The callback is read once, so one
// batch goes to one receiver.
void NotifyRemoved(const std::vector<std::string>& paths) {
    QZX_FileManRemovedCallback cb = gRemoved.load();
    for (const std::string& p : paths) {
        BbLogPrint(gLog, 1, "removed %s\n", p.c_str());
        if (cb != nullptr) cb(p.c_str(), 0);
    }
}

// A card handle or a kind view of one; null for anything else.
Card* AsCard(void* handle) {
    for (Card& slot : gCards) {
        if (handle == &slot) return &slot;
        for (KindView& v : slot.views) {
            if (handle == &v) return &slot;
        }
    }
    return nullptr;
}

bool RootUsable(const std::string& root) {
    struct stat st {};
    if (BoardStat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || BoardAccess(root.c_str(), W_OK) != 0) {
        BbLogPrint(gLog, -1, "%s: no writable folder\n", root.c_str());
        return false;
    }
    BoardMount m;
    // The mount found for the root must sit at the root itself. Without a card the mount point is
    // a plain folder of another file system, which recordings would otherwise fill up.
    if (!BoardMountOf(root.c_str(), &m) || m.folder != root) {
        BbLogPrint(gLog, -1, "%s: no card is mounted there\n", root.c_str());
        return false;
    }
    struct statfs fs {};
    if (BoardStatfs(root.c_str(), &fs) != 0 || (fs.f_flags & ST_RDONLY) != 0) {
        BbLogPrint(gLog, -1, "%s: the card is read-only\n", root.c_str());
        return false;
    }
    return true;
}

}  // namespace

void* QZX_FileMan_Init(const char* rootIn, const QZX_FILEMAN_ENTRY* entries, int count, int flags, void* area) {
    (void)flags;
    (void)area;
    BbLogInit(gLog);
    if (rootIn == nullptr || rootIn[0] != '/' || entries == nullptr || count <= 0) return nullptr;
    const std::string root = BoardSqueezePath(rootIn);
    // The slashes on both ends let one search find ".." at any place, also at the end, without
    // refusing a name such as "a..b".
    if (("/" + root + "/").find("/../") != std::string::npos || !RootUsable(root)) return nullptr;
    Card* c = nullptr;
    {
        std::lock_guard<std::mutex> lock(gSlotsMutex);
        // A slot that already serves the root comes first, so setting the same card up again
        // returns the same handle. Only then is an unused slot taken. Slots keep their root, so a
        // fifth different root is refused.
        for (Card& slot : gCards) {
            std::lock_guard<std::mutex> cl(slot.mu);
            if (slot.root == root) c = &slot;
        }
        for (Card& slot : gCards) {
            if (c != nullptr) break;
            std::lock_guard<std::mutex> cl(slot.mu);
            if (slot.root.empty()) {
                slot.root = root;
                c = &slot;
            }
        }
    }
    if (c == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(c->mu);
    // Closed until everything below has worked; an early return leaves a card that the other calls
    // refuse.
    c->open = false;
    c->busy.clear();
    // The patterns and reserve naming of the first entry apply to the whole card.
    if (!Compile(*c, entries[0]) || !BuildFolders(*c, entries, count)) {
        BbLogPrint(gLog, -1, "%s: the kind entries are not usable\n", root.c_str());
        return nullptr;
    }
    for (int b = 0; b < kKindBits; ++b) c->views[b] = KindView{c, 1 << b};
    for (const Folder& f : c->folders) {
        const std::string dir = FolderPath(*c, f);
        struct stat st {};
        // A failed mkdir is fine when the folder already exists.
        if (BoardMkdir(dir.c_str(), 0755) != 0 && (BoardStat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            BbLogPrint(gLog, -1, "%s: cannot make the folder\n", dir.c_str());
            return nullptr;
        }
    }
    int64_t bsize = 0, blocks = 0, bfree = 0;
    long type = 0;
    if (!Statfs(*c, &bsize, &blocks, &bfree, &type, nullptr)) return nullptr;
    c->bsize = bsize;
    // Only the FAT family counts as formatted. Another file system is still opened and scanned,
    // but gets no reserve files.
    c->needFormat = type != MSDOS_SUPER_MAGIC;
    ScanResult r = Scan(*c, true);
    if (!r.unfinished.empty()) {
        // The repair may rename the file; the folders are read again after it.
        for (const auto& u : r.unfinished) {
            char buf[QZX_FILEMAN_PATH_MAX] = {};
            snprintf(buf, sizeof buf, "%s", u.first.c_str());
            // Runs with this card's mutex held, so a repair must not call functions here that lock
            // the card. It gets a copy of the path in a buffer of its own.
            u.second(buf);
        }
        r = Scan(*c, false);
    }
    if (r.empty > 0) BbLogPrint(gLog, -1, "%s: %d recordings are empty\n", root.c_str(), r.empty);
    // Quotas need the byte count of the last scan, and TopUp needs the quotas, so this order
    // matters; QZX_FileMan_Refresh follows it too.
    Quotas(*c, r.ours);
    if (!c->needFormat) TopUp(*c);
    c->open = true;
    BbLogPrint(gLog, 1, "%s: %d recordings, %d reserves, %d foreign files%s\n", root.c_str(), r.recordings, r.reserves,
               r.foreign, c->needFormat ? ", needs formatting" : "");
    return c;
}

int QZX_FileMan_DeInit(void* handle) {
    Card* c = AsCard(handle);
    if (c == nullptr) return -1;
    std::lock_guard<std::mutex> lock(c->mu);
    c->open = false;
    c->busy.clear();
    for (Folder& f : c->folders) {
        f.names.clear();
        f.reserves.clear();
    }
    return 0;
}

int QZX_FileMan_IsNeedFormat(void* handle) {
    Card* c = AsCard(handle);
    if (c == nullptr) return 1;
    std::lock_guard<std::mutex> lock(c->mu);
    // A closed or unknown card also reports 1.
    return c->open && !c->needFormat ? 0 : 1;
}

const char* QZX_FileMan_GetLatestFilePath(void* handle) {
    // The result points into this string of the calling thread, so it holds until that thread's
    // next call.
    static thread_local std::string latest;
    Card* c = AsCard(handle);
    if (c == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(c->mu);
    if (!c->open) return nullptr;
    const Folder* best = nullptr;
    const std::string* bestName = nullptr;
    for (const Folder& f : c->folders) {
        if (f.names.empty()) continue;
        const std::string& n = *f.names.rbegin();
        // Only the 15 characters of the stamp are compared, so what follows it does not decide
        // between folders. At equal stamps the earlier folder wins.
        if (bestName == nullptr || n.compare(0, 15, *bestName, 0, 15) > 0) {
            best = &f;
            bestName = &n;
        }
    }
    if (best == nullptr) return nullptr;
    latest = FolderPath(*c, *best) + "/" + *bestName;
    return latest.c_str();
}

void QZX_FileMan_SetRecFileRemovedCB(QZX_FileManRemovedCallback callback) { gRemoved.store(callback); }

int QZX_FileMan_Refresh(void* handle) {
    Card* c = AsCard(handle);
    if (c == nullptr) return -1;
    std::lock_guard<std::mutex> lock(c->mu);
    if (!c->open) return -1;
    const ScanResult r = Scan(*c, false);
    Quotas(*c, r.ours);
    if (!c->needFormat) TopUp(*c);
    return 0;
}

int QZX_FileMan_GetTotalFileNum(void* handle, int kind) {
    Card* c = AsCard(handle);
    if (c == nullptr) return 0;
    std::lock_guard<std::mutex> lock(c->mu);
    if (!c->open) return 0;
    size_t n = 0;
    for (const Folder& f : c->folders) {
        // Kind 0 counts every folder. A kind that shares its folder gets the count of the whole
        // folder.
        if (kind == 0 || (f.kinds & kind) != 0) n += f.names.size();
    }
    return static_cast<int>(n);
}

int QZX_FileMan_MakeName(void* handle, int kind, const struct tm* start, const char* prefix, int channel,
                         const char* ext, char* out, QZX_FileManNameMaker maker) {
    Card* c = AsCard(handle);
    if (c == nullptr || out == nullptr || maker == nullptr || prefix == nullptr || ext == nullptr) return -1;
    out[0] = '\0';
    std::vector<std::string> removed;
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(c->mu);
        Folder* f = c->open ? FolderOf(*c, kind) : nullptr;
        if (f == nullptr) return -1;
        const std::string dir = FolderPath(*c, *f);
        // Snapshot folders report lack of room as -3, which sets it apart from other failures; the
        // rest give -1.
        const int noRoom = f->snapshot ? -3 : -1;
        // The quota first: the oldest recordings of the kind make way.
        std::string reuse;  // board path of a file to rename into the new name
        // Takes the oldest idle recording off the list. In a rename folder without reserves the
        // first one is kept on disk in reuse, to become the new recording; otherwise the file is
        // deleted. A file already gone counts as deleted. False means nothing could be taken.
        auto rotate = [&]() {
            const std::string* o = Oldest(*c, *f);
            if (o == nullptr) return false;
            const std::string path = dir + "/" + *o;
            if (f->rename && reuse.empty() && f->reserves.empty()) {
                reuse = path;
            } else if (BoardUnlink(path.c_str()) != 0 && errno != ENOENT) {
                BbLogPrint(gLog, -1, "cannot remove %s: %s\n", path.c_str(), strerror(errno));
                return false;
            }
            removed.push_back(path);
            f->names.erase(*o);
            return true;
        };
        // Room for one more is needed, hence >=: with a quota of 3 and 3 recordings the oldest one
        // goes. The loop gives up when the rest are busy or cannot be removed.
        while (f->quota >= 0 && static_cast<int64_t>(f->names.size()) >= f->quota) {
            if (!rotate()) break;
        }
        if (f->quota == 0 || (f->quota > 0 && static_cast<int64_t>(f->names.size()) >= f->quota)) {
            BbLogPrint(gLog, -1, "%s: the kind's %lld files are all in use\n", dir.c_str(),
                       static_cast<long long>(f->quota));
            result = noRoom;
        }
        // Then the space: a reserve in fixed-size mode, free bytes otherwise.
        std::string reserve;
        if (result == 0 && f->rename && reuse.empty()) {
            // A missing reserve is made if a whole file still fits. Failing that, the oldest
            // recording is turned into the new one, which needs no free space.
            if (f->reserves.empty() && FreeBytes(*c) >= RoundUp(f->fileSize, c->bsize)) MakeReserve(*c, *f);
            if (!f->reserves.empty()) {
                reserve = *f->reserves.begin();
            } else if (!rotate() || reuse.empty()) {
                result = noRoom;
            }
        } else if (result == 0 && !f->rename) {
            // At least one block is asked for, even when the folder gives no sizes.
            const int64_t need = std::max({RoundUp(f->unit, c->bsize), RoundUp(f->minFree, c->bsize), c->bsize});
            // Space promised to files still being written counts as taken. If 100 MiB are needed
            // and a running file may grow by 70 MiB, rotation goes on until 170 MiB are free.
            while (FreeBytes(*c) < need + Pending(*c)) {
                if (!rotate()) {
                    BbLogPrint(gLog, -1, "%s: the card is full, no file of the kind left to remove\n", dir.c_str());
                    result = noRoom;
                    break;
                }
            }
        }
        if (result == 0 && (maker(out, dir.c_str(), start, prefix, channel, ext) != 0 || out[0] == '\0')) result = -1;
        std::string name;
        // A name the maker builds must be found again as a recording of this same folder, or later
        // calls could not finish, count or rotate the file.
        if (result == 0 && (Locate(*c, out, &name) != f)) {
            BbLogPrint(gLog, -1, "the name %s is no recording of %s\n", out, dir.c_str());
            result = -1;
        }
        const std::string from = !reuse.empty() ? reuse : !reserve.empty() ? dir + "/" + reserve : "";
        // In fixed-size mode the file exists under its new name from here on. Otherwise nothing is
        // created, and the caller makes the file at the path in out.
        if (result == 0 && !from.empty() && BoardRename(from.c_str(), out) != 0) {
            BbLogPrint(gLog, -1, "cannot rename %s to %s: %s\n", from.c_str(), out, strerror(errno));
            result = -1;
        }
        if (result == 0) {
            if (!reserve.empty()) f->reserves.erase(reserve);
            f->names.insert(name);
            // From here rotation leaves the file alone, so each successful call needs its
            // QZX_FileMan_Finish.
            c->busy.insert(out);
        } else {
            out[0] = '\0';
            // A file picked for renaming that was not renamed stays a recording.
            if (!reuse.empty()) {
                f->names.insert(reuse.substr(reuse.rfind('/') + 1));
                // It still exists, so its removal is not reported. Files deleted on the way are
                // reported even though the call failed.
                removed.erase(std::remove(removed.begin(), removed.end(), reuse), removed.end());
            }
        }
    }
    NotifyRemoved(removed);
    return result;
}

int QZX_FileMan_Finish(void* handle, int kind, const char* path, const char* ext, int channel, int status) {
    (void)kind;
    (void)channel;
    Card* c = AsCard(handle);
    if (c == nullptr || path == nullptr || ext == nullptr || !PlainName(ext)) return -1;
    const std::string p = BoardSqueezePath(path);
    std::vector<std::string> removed;
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(c->mu);
        std::string name;
        Folder* f = Locate(*c, p, &name);
        if (f == nullptr) {
            BbLogPrint(gLog, -1, "finish refused: %s is no recording of %s\n", p.c_str(), c->root.c_str());
            return -1;
        }
        // The mark goes whatever happens next, so after a failed rename the file can still be
        // rotated away or deleted.
        c->busy.erase(p);
        if (status > 0) {
            // Too short or cut: gone, or back to a reserve in fixed-size mode.
            const std::string reserve = f->rename ? FreeReserveName(*c, *f) : "";
            const std::string dir = FolderPath(*c, *f);
            // Only a file that still has the exact reserve length may go back to being a reserve;
            // any other is deleted.
            if (!reserve.empty() && FileSize(p) == f->fileSize && BoardRename(p.c_str(), (dir + "/" + reserve).c_str()) == 0) {
                f->reserves.insert(reserve);
            } else if (BoardUnlink(p.c_str()) != 0 && errno != ENOENT) {
                result = -1;
            }
            if (result == 0) {
                f->names.erase(name);
                removed.push_back(p);
            }
        } else if (HasTmpExtension(name)) {
            // Drops the three letters of the extension and keeps the dot: "x.tmp" with "avi" gives
            // "x.avi".
            const std::string done = p.substr(0, p.size() - 3) + ext;
            const std::string doneName = name.substr(0, name.size() - 3) + ext;
            // rename would silently replace an existing file, so a taken name is refused, as is
            // one that would no longer count as a recording. The file then keeps its temporary
            // name.
            if (!IsRecording(*c, doneName) || BoardAccess(done.c_str(), F_OK) == 0 ||
                BoardRename(p.c_str(), done.c_str()) != 0) {
                BbLogPrint(gLog, -1, "cannot rename %s to %s\n", p.c_str(), done.c_str());
                result = -1;
            } else {
                f->names.erase(name);
                f->names.insert(doneName);
            }
        }
    }
    NotifyRemoved(removed);
    return result;
}

int QZX_FileMan_DeleteFile(const char* path, const char* name, int flags) {
    (void)flags;
    if (path == nullptr || name == nullptr || !PlainName(name)) return -1;
    const std::string full = BoardSqueezePath(path) + "/" + name;
    for (Card& c : gCards) {
        std::string base;
        {
            // This block ends before the callback runs, so the card is unlocked by then.
            std::lock_guard<std::mutex> lock(c.mu);
            Folder* f = Locate(c, full, &base);
            if (f == nullptr) continue;
            if (c.busy.count(full) != 0) {
                BbLogPrint(gLog, -1, "%s is being written: not deleted\n", full.c_str());
                return -1;
            }
            if (BoardUnlink(full.c_str()) != 0) return -1;
            f->names.erase(base);
        }
        NotifyRemoved({full});
        return 0;
    }
    BbLogPrint(gLog, -1, "delete refused: %s is no recording of an open card\n", full.c_str());
    return -1;
}

int QZX_FileMan_GetHandleNum() {
    int n = 0;
    for (Card& c : gCards) {
        std::lock_guard<std::mutex> lock(c.mu);
        if (c.open) ++n;
    }
    return n;
}

void* QZX_FileMan_GetHandleMain(int reserved, int kind) {
    (void)reserved;
    int bit = -1;
    for (int b = 0; b < kKindBits; ++b) {
        // Exactly one bit from 1 to 64 is accepted; 48, which is 16 and 32 together, gives null.
        if (kind == (1 << b)) bit = b;
    }
    if (bit < 0) return nullptr;
    Card* best = nullptr;
    for (Card& c : gCards) {
        std::lock_guard<std::mutex> lock(c.mu);
        // Of several cards with the kind, the alphabetically first root wins, so the choice does
        // not depend on slot order.
        if (c.open && FolderOf(c, kind) != nullptr && (best == nullptr || c.root < best->root)) best = &c;
    }
    return best != nullptr ? &best->views[bit] : nullptr;
}

int QZX_FileMan_GetPath(void* handle, char* out) {
    Card* c = AsCard(handle);
    if (c == nullptr || out == nullptr) return -1;
    std::lock_guard<std::mutex> lock(c->mu);
    if (!c->open) return -1;
    std::string path = c->root;
    // The card handle gives the root, a kind view its folder. out must hold QZX_FILEMAN_PATH_MAX
    // bytes.
    if (handle != c) {
        const Folder* f = FolderOf(*c, static_cast<KindView*>(handle)->kind);
        if (f == nullptr) return -1;
        path = FolderPath(*c, *f);
    }
    snprintf(out, QZX_FILEMAN_PATH_MAX, "%s", path.c_str());
    return 0;
}

const char* QZX_FileMan_GetRecFileNameAll(void* handle, int reserved, int* cookie, const char* previous) {
    (void)reserved;
    static thread_local std::string name;
    Card* c = AsCard(handle);
    // Needs a kind view; the card handle itself names no folder to list.
    if (c == nullptr || cookie == nullptr || handle == c) return nullptr;
    std::lock_guard<std::mutex> lock(c->mu);
    const Folder* f = c->open ? FolderOf(*c, static_cast<KindView*>(handle)->kind) : nullptr;
    if (f == nullptr) {
        *cookie = 0;
        return nullptr;
    }
    auto it = f->names.rbegin();
    if (previous != nullptr && *cookie != 0) {
        // A reverse iterator points at the element before its base, so this starts at the next
        // older name. After C in A, B, C comes B, and the walk goes on correctly even if C was
        // deleted between two calls.
        it = std::make_reverse_iterator(f->names.lower_bound(previous));
    }
    for (; it != f->names.rend(); ++it) {
        // Unfinished recordings are left out of the list.
        if (!HasTmpExtension(*it)) {
            // Copied, because the entry in the set may go as soon as the lock is released. The
            // copy holds until this thread's next call.
            name = *it;
            *cookie = *cookie + 1;
            return name.c_str();
        }
    }
    *cookie = 0;
    return nullptr;
}
