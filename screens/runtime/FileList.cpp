/*
 * Turns recording file names on a card into 12-byte items and back, so an item holds only kind,
 * card, time and channel and its path is rebuilt on demand. FolderScan filters names by pattern,
 * MakeItem parses them and FileListInsert keeps each kind list in ascending order;
 * FileListMakePlayList then copies kind lists into one play list and sorts it. FileListInit must
 * come first, then a scan, then the play list, which is a copy and does not follow later scans.
 * Deleting rebuilds the path, checks the file against the item, and drops the entry afterwards.
 * All functions share one static catalogue without a lock, so calls must not overlap.
 */
#include "FileList.h"

#include <dirent.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoardPath.h"
#include "appprocess.h"

namespace {

// Compiled with REG_ICASE, so 20240131_235959_inf_1.avi passes here just as INF does; MakeItem
// then compares prefix and extension exactly and refuses the lower case prefix.
const char* const kRecordPattern = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
const char* const kBookmarkPattern = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-4]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
// Matches names such as .RVX_REC_RESERVEA0001.SYS, where the first character may be anything. Such
// files count in FolderFileCount but are never inserted in a list, since FolderScan does not use
// this pattern.
const char* const kReservePattern =
    "^.[R]{1}[V]{1}[X]{1}+_[R]{1}[E]{1}[C]{1}+_[R]{1}[E]{1}[S]{1}[E]{1}[R]{1}[V]{1}[E]{1}[A-Z0-9]{1}[0-9]{4}\\.[S]{1}[Y]{1}[S]{1}$";
// The same shape with a fixed D before the four digits, as in .RVX_REC_RESERVED0001.SYS;
// FolderFileCount picks it for play types 10 and 11.
const char* const kJpegReservePattern =
    "^.[R]{1}[V]{1}[X]{1}+_[R]{1}[E]{1}[C]{1}+_[R]{1}[E]{1}[S]{1}[E]{1}[R]{1}[V]{1}[E]{1}[D]{1}[0-9]{4}\\.[S]{1}[Y]{1}[S]{1}$";

// MakeItem checks names against these values and MakeFileName writes names from them, so a changed
// entry alters both directions at once.
struct KindInfo {
    const char* prefix;
    const char* folder;
    const char* ext;
    // The play type given to the outside by GetFileListSortItemType. It need not equal the scanned
    // one: kinds 4 and 5 are scanned as 10 and 11 but both report 5.
    int reported;
};
// Indexed by kind, so the order is fixed: KindOfPlayType, kScannedAs in RemoveItemFile and kOrder
// in FileListMakePlayList all depend on it. Kinds 1 and 6 share folder and prefix, so scanning
// both puts the same file in two lists.
const KindInfo kKinds[kFileListKinds] = {
    {"INF", "INF", "avi", 1},       {"EVT", "EVENT", "avi", 2},     {"PRK", "PARK", "avi", 3},
    {"USR", "USER", "avi", 4},      {"JPG", "JPEG", "jpg", 5},      {"JPG", "JPEG", "jpg", 5},
    {"EVT", "EVENT", "avi", 6},     {"PVT", "PEVENT", "avi", 7},    {"INF", "BOOKMARK", "avi", 12},
    {"INF", "BOOKMARK", "avi", 13}, {"", "BOOKMARK", "", 14},
};

// The lists are allocated once at full size. Entries beyond a count are kept zeroed by the clear
// and delete functions.
struct Catalogue {
    bool ready = false;
    // Highest message level printed; it survives FileListDeinit, so messages after it still obey
    // the setting.
    int level = 0;
    char* line = nullptr;
    FileListItem* play = nullptr;
    int playCount = 0;
    // Each list is ordered by SortsAfter, oldest first and lower channel first on equal times.
    // FileListMakePlayList relies on this to skip a sort.
    FileListItem* kinds[kFileListKinds] = {};
    int counts[kFileListKinds] = {};
};
Catalogue g;

// Kind of a play type as scanned, -1 when it has none.
int KindOfPlayType(int playType) {
    // Play types 0, 5, 8 and 9 end in the default: they name no folder to scan, though
    // FileListMakePlayList accepts them as selections. The bookmark range shifts by four, so 12
    // gives kind 8.
    switch (playType) {
    case 1: case 2: case 3: case 4: return playType - 1;
    case 6: return 6;
    case 7: return 7;
    case 10: return 4;
    case 11: return 5;
    case 12: case 13: case 14: return playType - 4;
    default: return -1;
    }
}

// Any card number but 0 leads to the second mount point; no range is checked here.
const char* CardRoot(int card) { return card == 0 ? "/mnt/mmc" : "/mnt/mmc1"; }

// Compiled patterns are kept: the scan matches thousands of names.
regex_t* Compiled(const char* pattern) {
    // A slot keeps the pattern's pointer, not a copy, so the string must stay alive and unchanged.
    // A pattern that failed to compile is stored too, with ok false, and is not tried again.
    struct Slot { const char* pattern; regex_t re; bool ok; };
    static Slot slots[4];
    static int used = 0;
    for (int i = 0; i < used; ++i)
        if (slots[i].pattern == pattern || std::strcmp(slots[i].pattern, pattern) == 0)
            return slots[i].ok ? &slots[i].re : nullptr;
    regex_t re;
    const bool ok = regcomp(&re, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) == 0;
    // With all slots taken, a further pattern lives in the single spare, so its pointer holds only
    // until the next uncached pattern. The first compile acts as a trial: the spare is replaced
    // only when the pattern is valid.
    if (used == 4) {
        if (ok) regfree(&re);
        static regex_t spare;  // uncached patterns compile each time
        if (!ok) return nullptr;
        regfree(&spare);
        regcomp(&spare, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB);
        return &spare;
    }
    slots[used] = {pattern, re, ok};
    // The condition is complete before a branch is evaluated, so used has already grown and used -
    // 1 is the slot just filled.
    return slots[used++].ok ? &slots[used - 1].re : nullptr;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last in
    // the shifted year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: March becomes month 0 and January month 10. For 1
    // January that is (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days. For 1970-01-01 the shifted year is 1969, era 4, year of
    // era 369, doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must already be known to be 1..12; MakeItem tests the
    // month before it calls this.
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

void DumpList(const char* what, const FileListItem* list, int count) {
    // Leaves before the loop, so the lists are not walked at lower levels just to have every line
    // dropped.
    if (g.level < 4) return;
    for (int i = 0; i < count; ++i) {
        struct tm tm;
        const time_t t = list[i].time;
        gmtime_r(&t, &tm);
        std::printf("[FileList] %s:%d/%d, sdNum:%d, type:%d, %04d%02d%02d_%02d%02d%02d\n", what, i, count,
                    list[i].sdNum, list[i].type, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                    tm.tm_min, tm.tm_sec);
    }
    std::fflush(stdout);
}

// False for equal time and channel, so FileListInsert places an equal item behind those already
// there.
bool SortsAfter(const FileListItem& a, const FileListItem& b) {
    return a.time > b.time || (a.time == b.time && a.channel > b.channel);
}

// The file of an item is removed only when it is a regular file whose name is
// the item's own in its kind folder: a link, folder or anything else there is
// left alone.
bool RemoveItemFile(const FileListItem& item, const char* path) {
    struct stat st;
    if (BoardLstat(path, &st) != 0) {
        FileListLog(-1, "%s file delete error:%d(%s)\n", path, errno, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        FileListLog(-1, "%s file delete error:%d(%s)\n", path, EPERM, "not a recording file");
        return false;
    }
    FileListItem again{};
    const char* slash = std::strrchr(path, '/');
    // The inverse of KindOfPlayType, from kind back to the play type MakeItem expects: kind 4
    // gives 10, kind 8 gives 12.
    static const int kScannedAs[kFileListKinds] = {1, 2, 3, 4, 10, 11, 6, 7, 12, 13, 14};
    // The type test comes first because it guards the table index. A video name carries only the
    // last digit of the channel, so an item with channel 12 leads to a name ending in _2, reads
    // back as 2 and is refused. Kind 10 is refused too, as MakeItem accepts no name for it.
    if (item.type > 10 || !MakeItem(kScannedAs[item.type], slash ? slash + 1 : path, &again) ||
        again.time != item.time || again.channel != item.channel) {
        FileListLog(-1, "%s file delete error:%d(%s)\n", path, EPERM, "not a recording name");
        return false;
    }
    if (BoardUnlink(path) != 0) {
        FileListLog(-1, "%s file delete error:%d(%s)\n", path, errno, std::strerror(errno));
        return false;
    }
    FileListLog(0, "%s file delete success.\n", path);
    return true;
}

}  // namespace

void FileListLog(int level, const char* format, ...) {
    // Errors use -1 and so show at the default level 0; larger numbers add detail, up to the list
    // dumps at 4.
    if (level > g.level) return;
    char line[1024];
    int n = std::snprintf(line, sizeof line, "[FileList] ");
    va_list ap;
    va_start(ap, format);
    // The tag takes 11 of the 1024 bytes, leaving 1013 with the terminator; longer text is cut.
    std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n), format, ap);
    va_end(ap);
    std::fputs(line, stdout);
    std::fflush(stdout);
}

int FileListInit() {
    // Read before the ready test, so a repeated call picks up a changed level without touching the
    // lists.
    const char* env = std::getenv("BB_DEBUG_FILESCAN");
    g.level = env ? std::atoi(env) : 0;
    if (g.ready) return 1;
    g.line = static_cast<char*>(bbMemAlloc(1024));
    g.play = static_cast<FileListItem*>(bbMemAlloc(sizeof(FileListItem) * kFileListPlayMax));
    bool ok = g.line && g.play;
    for (auto& k : g.kinds) {
        k = static_cast<FileListItem*>(bbMemAlloc(sizeof(FileListItem) * kFileListKindMax));
        ok = ok && k;
    }
    // One failed allocation gives up all of them. ready is still false here, so FileListDeinit
    // releases what was obtained without logging a shutdown.
    if (!ok) {
        FileListLog(-1, "Init failed: no memory for the lists\n");
        FileListDeinit();
        return 0;
    }
    g.ready = true;
    FileListClear();
    // With 12-byte items the total is 12 * (11 * 4000 + 20000) = 768000 bytes.
    FileListLog(0, "Init(item size:%d, total:%d)\n", static_cast<int>(sizeof(FileListItem)),
                static_cast<int>(sizeof(FileListItem) * (kFileListKinds * kFileListKindMax + kFileListPlayMax)));
    return 1;
}

// Keeps the memory and empties the contents. The pointer tests let it run before FileListInit as
// well.
void FileListClear() {
    if (g.play) std::memset(g.play, 0, sizeof(FileListItem) * kFileListPlayMax);
    g.playCount = 0;
    for (int k = 0; k < kFileListKinds; ++k) FileListClearKind(k);
    FileListLog(0, "Clear\n");
}

// Leaves the play list alone: copies of this kind's items stay there until it is rebuilt or
// FileListClear runs.
void FileListClearKind(int kind) {
    if (kind < 0 || kind >= kFileListKinds) return;
    if (g.kinds[kind]) std::memset(g.kinds[kind], 0, sizeof(FileListItem) * kFileListKindMax);
    g.counts[kind] = 0;
}

// Must cope with a half-built catalogue, because FileListInit calls it on failure. Pointers and
// counts are reset together, so the total functions report 0 afterwards.
void FileListDeinit() {
    bbMemFree(g.play);
    g.play = nullptr;
    for (auto& k : g.kinds) {
        bbMemFree(k);
        k = nullptr;
    }
    for (int& c : g.counts) c = 0;
    g.playCount = 0;
    if (g.ready) FileListLog(0, "Deinit\n");
    bbMemFree(g.line);
    g.line = nullptr;
    g.ready = false;
}

// A pattern that does not compile gives 0 just like a name that does not match; only the log tells
// them apart.
int PatternMatch(const char* pattern, const char* name) {
    regex_t* re = Compiled(pattern);
    if (!re) {
        FileListLog(-1, "PatternMatch regular expresstion fail  - %s\n", name);
        return 0;
    }
    if (regexec(re, name, 0, nullptr, 0) == 0) {
        FileListLog(4, "PatternMatch success  - %s\n", name);
        return 1;
    }
    FileListLog(4, "PatternMatch not match  - %s\n", name);
    return 0;
}

// Needs seven conversions, six numbers and some text after the last underscore:
// 20240131_235959_INF_1.avi gives 2024, 1, 31, 23, 59, 59. Ranges are not checked, and fields may
// be partly overwritten when the result is 0.
int MakeTMFromName(const char* name, int fields[6]) {
    char rest[64];
    return std::sscanf(name, "%04d%02d%02d_%02d%02d%02d_%63s", &fields[0], &fields[1], &fields[2], &fields[3],
                       &fields[4], &fields[5], rest) == 7 ? 1 : 0;
}

// Works on a local item and writes the caller's only at the end, so a refused name leaves it
// unchanged. The card is not part of a name: sdNum comes out 0 and the caller fills it in.
int MakeItem(int playType, const char* name, FileListItem* item) {
    const int kind = KindOfPlayType(playType);
    if (kind < 0 || !name || !item) return 0;
    // Zeroing covers the reserved bytes as well, which matters because FileListDeleteItem compares
    // whole items byte by byte.
    FileListItem it{};
    it.type = static_cast<uint8_t>(kind);
    int f[6] = {};
    char prefix[12] = {}, ext[12] = {};
    // Receives the number of characters read through %n, which is not among the nine conversions
    // counted. Comparing it with the length refuses names with anything left over after the
    // extension.
    int end = 0;
    const size_t len = std::strlen(name);
    if (kind == 4 || kind == 5) {
        char ch = 0;
        if (std::sscanf(name, "%04d%02d%02d_%02d%02d%02d_%11[^_]_%c.%11s%n", &f[0], &f[1], &f[2], &f[3], &f[4],
                        &f[5], prefix, &ch, ext, &end) != 9 || static_cast<size_t>(end) != len)
            return 0;
        if (ch != 'F' && ch != 'R') {
            FileListLog(-1, "channel error:%s, channel:0x%x\n", name, static_cast<unsigned char>(ch));
            return 0;
        }
        it.channel = static_cast<uint8_t>(ch);
    } else if (kind == 8 || kind == 9) {
        int ch = 0;
        if (std::sscanf(name, "%04d%02d%02d_%02d%02d%02d_%3s_%01d.%11s%n", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                        prefix, &ch, ext, &end) != 9 || static_cast<size_t>(end) != len)
            return 0;
        // The position in this table is the kind number stored in myType, so USR gives 3;
        // FileListGetMyAVIFilename turns the number back into the prefix.
        static const char* const my[4] = {"INF", "EVT", "PRK", "USR"};
        int m = -1;
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(prefix, my[i]) == 0) m = i;
        if (m < 0) {
            FileListLog(-1, "myfolder error\n");
            return 0;
        }
        it.myType = static_cast<uint8_t>(m);
        it.channel = static_cast<uint8_t>(ch);
    } else if (kind != 10) {
        int ch = 0;
        if (std::sscanf(name, "%04d%02d%02d_%02d%02d%02d_%11[^_]_%01d.%11s%n", &f[0], &f[1], &f[2], &f[3], &f[4],
                        &f[5], prefix, &ch, ext, &end) != 9 || static_cast<size_t>(end) != len)
            return 0;
        // Tighter than kRecordPattern, which lets 1 to 9 through: a name ending in _3.avi passes
        // the pattern and is dropped here.
        if (ch != 1 && ch != 2) {
            FileListLog(-1, "channel error:%s, channel:%d\n", name, ch);
            return 0;
        }
        it.channel = static_cast<uint8_t>(ch);
    }
    const KindInfo& k = kKinds[kind];
    // Kind 10 has no name format, so it always ends here, with an empty prefix in the log.
    if (kind == 10 || std::strncmp(prefix, k.prefix, 3) != 0) {
        FileListLog(-1, "prefix error:%s, prefix:%s\n", name, prefix);
        return 0;
    }
    // The length test makes this an exact match; the first three characters alone would also
    // accept avix.
    if (std::strncmp(ext, k.ext, 3) != 0 || std::strlen(ext) != 3) {
        FileListLog(-1, "extension error:%s, extension:%s\n", name, ext);
        return 0;
    }
    // A date that would not read back as written (31 February, hour 25) is
    // refused: its rebuilt name would be another file's, so a delete could
    // remove the wrong recording.
    if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > DaysInMonth(f[0], f[1]) || f[3] > 23 || f[4] > 59 ||
        f[5] > 59) {
        FileListLog(-1, "date error:%s\n", name);
        return 0;
    }
    // For 20240131_235959 this is 19753 days * 86400 + 86399 = 1706745599.
    const long long t = DaysFromCivil(f[0], static_cast<unsigned>(f[1]), static_cast<unsigned>(f[2])) * 86400LL +
                        f[3] * 3600LL + f[4] * 60LL + f[5];
    // Items store 32-bit seconds, which reach from December 1901 to January 2038; a later or
    // earlier name is refused rather than wrapped to another date.
    if (t < INT32_MIN || t > INT32_MAX) {
        FileListLog(-1, "date error:%s\n", name);
        return 0;
    }
    it.time = static_cast<int32_t>(t);
    // Rebuilds the name only for the log, so that input and output can be compared at level 4.
    if (g.level >= 4) {
        char again[64] = {};
        MakeFileName(&it, again);
        FileListLog(4, "MakeItem. input name:%s\n", name);
        FileListLog(4, "MakeItem. make name:%s\n", again);
        FileListLog(4, "MakeItem. item.type:%d, item.myType:%d, item.time:%lld, item.channel:0x%x\n", it.type,
                    it.myType, static_cast<long long>(it.time), it.channel);
    }
    *item = it;
    return 1;
}

namespace {

// Folder and pattern of a play type; false for one not scanned.
bool FolderOf(int playType, const char** folder, const char** pattern) {
    const int kind = KindOfPlayType(playType);
    // The output pointers are not written in this case.
    if (kind < 0) return false;
    *folder = kKinds[kind].folder;
    *pattern = kind >= 8 ? kBookmarkPattern : kRecordPattern;
    return true;
}

// Opens a kind folder of a card; *missing tells a missing folder from one
// that cannot be read.
DIR* OpenFolder(int card, const char* folder, std::string* dir, bool* missing) {
    *dir = std::string(CardRoot(card)) + "/" + folder;
    // A plain file standing where the folder should be also counts as missing.
    struct stat st;
    *missing = BoardStat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    if (*missing) {
        FileListLog(-1, "folder  - %s is not exist.\n", dir->c_str());
        return nullptr;
    }
    FileListLog(1, "folder  - %s\n", dir->c_str());
    // The caller owns the returned handle and has to close it.
    DIR* d = BoardOpendir(dir->c_str());
    if (!d) FileListLog(-1, "folder open error - %s\n", dir->c_str());
    return d;
}

}  // namespace

// Adds to the kind list without clearing it, so scanning a folder twice lists its files twice.
// Gives 0 for an unknown play type or missing folder, and 1 otherwise, even when the folder cannot
// be opened or holds nothing usable.
int FolderScan(int card, int playType) {
    static const char* const drive[4] = {"PLAY_FILE_LIST_DRIVE", "PLAY_FILE_LIST_EVENT", "PLAY_FILE_LIST_PARK",
                                         "PLAY_FILE_LIST_MANUAL"};
    const char* folder = nullptr;
    const char* pattern = nullptr;
    if (!FolderOf(playType, &folder, &pattern)) {
        FileListLog(-1, "type error - %d\n", playType);
        return 0;
    }
    if (playType >= 1 && playType <= 4) FileListLog(3, "FolderScan - %s\n", drive[playType - 1]);
    std::string dir;
    bool missing = false;
    DIR* d = OpenFolder(card, folder, &dir, &missing);
    if (!d) return missing ? 0 : 1;
    struct stat st;
    while (struct dirent* e = readdir(d)) {
        const char* name = e->d_name;
        // Some file systems report DT_UNKNOWN instead of DT_DIR; such entries go on and are
        // settled by the lstat test below.
        if (name[0] == '.' || e->d_type == DT_DIR) {
            FileListLog(3, "%s/%s subfolder skip\n", dir.c_str(), name);
            continue;
        }
        if (!PatternMatch(pattern, name)) continue;
        FileListItem item{};
        if (!MakeItem(playType, name, &item)) continue;
        // Links and folders are no recordings; an empty file is one.
        const std::string path = dir + "/" + name;
        if (BoardLstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            FileListLog(3, "%s not a recording file\n", path.c_str());
            continue;
        }
        // Set after MakeItem, which overwrites the whole item and would reset it to 0.
        item.sdNum = static_cast<uint8_t>(card);
        // When the kind list is full the insert is refused and the loop still runs through the
        // rest of the folder.
        if (FileListInsert(&item)) FileListLog(3, "insert - %s\n", name);
    }
    closedir(d);
    return 1;
}

// Starts from an empty catalogue, so an existing play list is lost and has to be built again. The
// result is 1 whatever the folders gave; the list totals show what was found.
int PlaySDScanInit(int card) {
    FileListLog(0, "PlaySDScanInit - %d\n", card);
    FileListClear();
    // Each play type fills its own kind list, so this order does not affect the contents. Other
    // play types need their own FolderScan call.
    for (int playType : {1, 3, 4, 2}) FolderScan(card, playType);
    return 1;
}

// Counts by name alone, without parsing the date or checking the file, and includes reserve files,
// so the number can exceed the entries FolderScan makes. 0 may mean an empty folder, a missing one
// or a refused play type.
int FolderFileCount(int card, int playType) {
    const char* folder = nullptr;
    const char* pattern = nullptr;
    if (playType == 12 || playType == 13 || playType == 14 || !FolderOf(playType, &folder, &pattern)) {
        FileListLog(-1, "type error - %d\n", playType);
        return 0;
    }
    const char* reserve = (playType == 10 || playType == 11) ? kJpegReservePattern : kReservePattern;
    std::string dir;
    bool missing = false;
    DIR* d = OpenFolder(card, folder, &dir, &missing);
    if (!d) return 0;
    int count = 0;
    while (struct dirent* e = readdir(d)) {
        if (e->d_type == DT_DIR) continue;
        FileListLog(3, "insert - %s\n", e->d_name);
        if (PatternMatch(pattern, e->d_name) || PatternMatch(reserve, e->d_name)) ++count;
    }
    closedir(d);
    return count;
}

// Reads card 0 only. A null pointer skips the reading of that folder, and the counts come back
// through the pointers alone.
int PlaySDFileCount(int* inf, int* park, int* user, int* event) {
    if (inf) *inf = FolderFileCount(0, 1);
    if (park) *park = FolderFileCount(0, 3);
    if (user) *user = FolderFileCount(0, 4);
    if (event) *event = FolderFileCount(0, 2);
    return 0;
}

// Keeps the kind list sorted by stepping back from the end past later items. With times 10, 20, 30
// and a new 20 on the same channel, it stops behind the old 20 and moves only the 30.
int FileListInsert(const FileListItem* item) {
    if (!g.ready || !item) return 0;
    if (item->type > 10) {
        FileListLog(-1, "FileListInsert. type error:%d\n", item->type);
        return 0;
    }
    FileListItem* list = g.kinds[item->type];
    int& count = g.counts[item->type];
    // A full list refuses the new item instead of dropping an old one; this also guarantees the
    // free place the shift below needs.
    if (count >= kFileListKindMax) {
        FileListLog(-1, "FileListInsert. item is overflow:%d\n", count);
        return 0;
    }
    // The recorder names files in time order, so a new one belongs near the end.
    int at = count;
    while (at > 0 && SortsAfter(list[at - 1], *item)) --at;
    std::memmove(list + at + 1, list + at, sizeof(FileListItem) * static_cast<size_t>(count - at));
    list[at] = *item;
    ++count;
    FileListLog(4, "Insert. sdNum:%d, type:%d, total:%d[item type:%d, time:%lld, channel:0x%x]\n", item->sdNum,
                item->type, count, item->type, static_cast<long long>(item->time), item->channel);
    return 1;
}

// Changes the kind list only, neither the file nor the play list, and removes the first match if
// there are duplicates.
int FileListDeleteItem(const FileListItem* item) {
    if (!g.ready || !item) return 0;
    if (item->type > 10) {
        FileListLog(-1, "FileListDeleteItem. type error:%d\n", item->type);
        return 0;
    }
    FileListItem* list = g.kinds[item->type];
    int& count = g.counts[item->type];
    FileListLog(4, "delete item type:%d, total:%d\n", item->type, count);
    DumpList("item before", list, count);
    for (int i = 0; i < count; ++i) {
        // All 12 bytes must agree, card and reserved bytes included, so pass an item copied from a
        // list rather than one filled in by hand. The packed struct has no padding that could
        // differ.
        if (std::memcmp(&list[i], item, sizeof *item) != 0) continue;
        FileListLog(0, "FileListDeleteItem. %dth, sdNum:%d, type:%d, channel:0x%x\n", i + 1, item->sdNum, item->type,
                    item->channel);
        std::memmove(list + i, list + i + 1, sizeof(FileListItem) * static_cast<size_t>(count - i - 1));
        std::memset(&list[count - 1], 0, sizeof *list);
        --count;
        DumpList("item after", list, count);
        return 1;
    }
    return 0;
}

int GetFileListTotal(int kind) { return kind >= 0 && kind < kFileListKinds ? g.counts[kind] : 0; }

namespace {

// Turns a position counted from 1 into a pointer into the list. The next insert or delete can
// shift other data under it, so callers use it at once or copy the item.
const FileListItem* KindAt(int kind, int pos, const char* who) {
    const int total = GetFileListTotal(kind);
    if (!g.ready || kind < 0 || kind >= kFileListKinds || pos < 1 || pos > total) {
        FileListLog(-1, "%s. type:%d, index error:%d/%d\n", who, kind, pos, total);
        return nullptr;
    }
    return &g.kinds[kind][pos - 1];
}

// The same check for the play list; who puts the public function's name in the log.
const FileListItem* PlayAt(int pos, const char* who) {
    if (!g.ready || pos < 1 || pos > g.playCount) {
        FileListLog(-1, "%s. index error:%d/%d\n", who, pos, g.playCount);
        return nullptr;
    }
    return &g.play[pos - 1];
}

}  // namespace

int GetFileListItem(int kind, int pos, FileListItem* item) {
    const FileListItem* it = KindAt(kind, pos, "GetFileListItem");
    if (!it || !item) return 0;
    *item = *it;
    return 1;
}

int GetFileListItemFileName(int kind, int pos, char* name) {
    const FileListItem* it = KindAt(kind, pos, "GetFileListItemFileName");
    return it && name ? MakeFileName(it, name) : 0;
}

int GetFileListItemFileNamePath(int kind, int pos, char* path) {
    const FileListItem* it = KindAt(kind, pos, "GetFileListItemFileNamePath");
    return it && path ? MakeFileNamePath(it, path) : 0;
}

int GetListFileName(int kind, int pos, char* name) {
    FileListLog(3, "GetListFileName - %d\n", pos);
    return GetFileListItemFileName(kind, pos, name);
}

int GetListFilePath(int kind, int pos, char* path) {
    FileListLog(3, "GetListFilePath - %d\n", pos);
    return GetFileListItemFileNamePath(kind, pos, path);
}

// The result tells whether the entry was dropped, not whether the file could be removed; the log
// has the latter. A play list built earlier keeps its copy.
int DeleteListFile(int kind, int pos) {
    FileListLog(3, "DeleteListFile. type:%d, index:%d\n", kind, pos);
    FileListLog(3, "GetListFilePath - %d\n", pos);
    // Item and path are both taken before deleting, because afterwards the position belongs to the
    // next entry.
    FileListItem item{};
    char path[128] = {};
    if (!GetFileListItem(kind, pos, &item) || !GetFileListItemFileNamePath(kind, pos, path)) return 0;
    RemoveItemFile(item, path);
    return FileListDeleteItem(&item);
}

// The two pointers must differ: the type is overwritten before it is read for myType. An event
// video of kind 1 becomes type 8 with myType 1, so its path lies in BOOKMARK while its name still
// says EVT.
int FileListMakeMyItem(const FileListItem* item, FileListItem* bookmark) {
    if (!item || !bookmark) return 0;
    *bookmark = *item;
    bookmark->type = 8;
    bookmark->myType = item->type;
    return 1;
}

int FileListCopy(int kind) {
    if (kind < 0 || kind > 10) {
        FileListLog(-1, "FileListCopy. type error:%d\n", kind);
        return 0;
    }
    const int n = g.counts[kind];
    // Appends behind what is already there, and the caller has to leave room. The largest mix
    // FileListMakePlayList asks for is four full lists, 16000 of the 20000 places.
    std::memcpy(g.play + g.playCount, g.kinds[kind], sizeof(FileListItem) * static_cast<size_t>(n));
    g.playCount += n;
    FileListLog(4, "Copy. type:%d, total:%d, sort total:%d\n", kind, n, g.playCount);
    return n;
}

// With times 200 and 100, direction 0 gives -1 and any other value gives 1. On equal times the
// lower channel comes first in both directions.
int FileListCompare(int direction, const FileListItem* a, const FileListItem* b) {
    if (a->time != b->time) return (direction == 0) == (a->time > b->time) ? -1 : 1;
    return a->channel < b->channel ? -1 : a->channel > b->channel ? 1 : 0;
}

int FileListPlayListSort(int sortType) {
    const int n = g.playCount;
    if (n < 2) {
        FileListLog(4, "FileListPlayListSort. sortToalNum:%d\n", n);
        return n;
    }
    // Compares every pair, n * (n - 1) / 2 steps, which is about 128 million for 16000 items.
    // Entries that compare equal may end up in either order.
    for (int i = 0; i < n - 1; ++i)
        for (int k = i + 1; k < n; ++k)
            if (FileListCompare(sortType, &g.play[k], &g.play[i]) < 0) std::swap(g.play[i], g.play[k]);
    return n;
}

// Replaces the play list with copies of the selected kind lists; it reads no folder, so those
// lists must have been scanned before.
int FileListMakePlayList(int playType, int sortType) {
    if (!g.ready || playType < 0 || playType > 14) {
        FileListLog(-1, "FileListMakePlayList. type error:%d\n", playType);
        return 0;
    }
    std::memset(g.play, 0, sizeof(FileListItem) * static_cast<size_t>(g.playCount));
    g.playCount = 0;
    // One row per play type, listing kinds up to the -1. Each row needs that end mark, since the
    // places after it are filled with 0, which is a valid kind. Rows 10 and 11 give an empty list.
    static const int kOrder[15][5] = {
        {0, 2, 1, 3, -1}, {0, -1}, {1, -1}, {2, -1},  {3, -1}, {4, 5, -1}, {6, -1}, {7, -1},
        {0, -1},          {2, -1}, {-1},    {-1},     {8, -1}, {9, -1},    {10, -1},
    };
    int filled = 0;
    for (const int* k = kOrder[playType]; *k >= 0; ++k)
        if (FileListCopy(*k) > 0) ++filled;
    // A single kind list is already in the order of sortType 1, so only mixed lists or another
    // direction need the costly sort.
    if (g.playCount > 1 && (filled > 1 || sortType != 1)) FileListPlayListSort(sortType);
    FileListLog(4, "Play List. type:%d, sortType:%d, sort total:%d\n", playType, sortType, g.playCount);
    return g.playCount;
}

int MakePlayList(int playType, int sortType) {
    FileListLog(3, "MakePlayList - type:%d, sortType:%d\n", playType, sortType);
    return FileListMakePlayList(playType, sortType);
}

// Removes the entry from the play list and its twin from the kind list, keeping both in step; the
// file is not touched. The play list entry goes even when no twin is found.
int FileListDeletePlayList(int pos) {
    if (!g.ready || pos < 1 || pos > g.playCount) {
        FileListLog(-1, "FileListDeletePlayList. index error:%d/%d\n", pos, g.playCount);
        return 0;
    }
    FileListItem& it = g.play[pos - 1];
    FileListLog(4, "delete index:%d/%d, sdNum:%d, type:%d, channel:0x%x\n", pos, g.playCount, it.sdNum, it.type,
                it.channel);
    DumpList("playlist before", g.play, g.playCount);
    // Must come before the shift, because it refers to the play list slot itself, which then holds
    // the next entry.
    FileListDeleteItem(&it);
    // Deleting position 2 of 5 moves the three entries behind it down by one.
    std::memmove(g.play + pos - 1, g.play + pos, sizeof(FileListItem) * static_cast<size_t>(g.playCount - pos));
    std::memset(&g.play[g.playCount - 1], 0, sizeof(FileListItem));
    --g.playCount;
    DumpList("playlist after", g.play, g.playCount);
    return 1;
}

// The file goes first, while the position still leads to its entry. A bad position builds no path
// and is then refused below. The result speaks of the entry, not of the file.
int DeletePlayListFile(int pos) {
    FileListLog(3, "DeletePlayListFile - %d\n", pos);
    FileListLog(3, "GetPlayListFilePath - %d\n", pos);
    char path[128] = {};
    if (GetFileListSortItemFileNamePath(pos, path)) RemoveItemFile(g.play[pos - 1], path);
    return FileListDeletePlayList(pos);
}

int GetFileListSortItemFileName(int pos, char* name) {
    const FileListItem* it = PlayAt(pos, "GetFileListSortItemFileName");
    return it && name ? MakeFileName(it, name) : 0;
}

int GetFileListSortItemFileNamePath(int pos, char* path) {
    const FileListItem* it = PlayAt(pos, "GetFileListSortItemFileNamePath");
    return it && path ? MakeFileNamePath(it, path) : 0;
}

int GetFileListSortItemTM(int pos, struct tm* tm) {
    const FileListItem* it = PlayAt(pos, "GetFileListSortItemTM");
    return it && tm ? MakeTM(it, tm) : 0;
}

// Gives the reported value from kKinds, not the kind: an item of kind 8 yields 12.
int GetFileListSortItemType(int pos, int* playType) {
    const FileListItem* it = PlayAt(pos, "GetFileListSortItemType");
    if (!it || !playType || it->type > 10) return 0;
    *playType = kKinds[it->type].reported;
    return 1;
}

int GetFileListSortItemSDNum(int pos, int* card) {
    const FileListItem* it = PlayAt(pos, "GetFileListSortItemSDNum");
    if (!it || !card) return 0;
    *card = it->sdNum;
    return 1;
}

int GetFileListSortItem(int pos, FileListItem* item) {
    const FileListItem* it = PlayAt(pos, "GetFileListSortItem");
    if (!it || !item) return 0;
    *item = *it;
    return 1;
}

int GetFileListSortTotal() { return g.playCount; }

// This and the following GetPlayList functions log the call at level 3 and pass on to the
// GetFileListSort function that checks the position.
int GetPlayListFileName(int pos, char* name) {
    FileListLog(3, "GetPlayListFileName - %d\n", pos);
    return GetFileListSortItemFileName(pos, name);
}
int GetPlayListFilePath(int pos, char* path) {
    FileListLog(3, "GetPlayListFilePath - %d\n", pos);
    return GetFileListSortItemFileNamePath(pos, path);
}
int GetPlayListTM(int pos, struct tm* tm) {
    FileListLog(3, "GetPlayListTM - %d\n", pos);
    return GetFileListSortItemTM(pos, tm);
}
int GetPlayListType(int pos, int* playType) {
    FileListLog(3, "GetPlayListType - %d\n", pos);
    return GetFileListSortItemType(pos, playType);
}
int GetPlayListSDNum(int pos, int* card) {
    FileListLog(3, "GetPlayListSDNum - %d\n", pos);
    return GetFileListSortItemSDNum(pos, card);
}
int GetPlayListTotal() { return g.playCount; }

// Uses gmtime_r because the stored time has no zone; local time would shift it from the digits in
// the name. As usual for struct tm, months start at 0 and years at 1900, unlike the fields of
// MakeTMFromName.
int MakeTM(const FileListItem* item, struct tm* tm) {
    if (!item || !tm) return 0;
    const time_t t = item->time;
    gmtime_r(&t, tm);
    FileListLog(4, "MakeTM. name:%04d%02d%02d_%02d%02d%02d\n", tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday,
                tm->tm_hour, tm->tm_min, tm->tm_sec);
    return 1;
}

// Expects non-null pointers, since it has no check of its own; MakeFileName tests them before
// calling.
int FileListGetMyAVIFilename(const FileListItem* item, char* name) {
    // Repeats the prefixes of kinds 0 to 7 in kKinds, so the two tables must change together.
    static const char* const prefixes[8] = {"INF", "EVT", "PRK", "USR", "JPG", "JPG", "EVT", "PVT"};
    const char* prefix = "INF";
    if (item->myType < 8) {
        prefix = prefixes[item->myType];
    } else {
        // Only logged: the name is still built with INF and the result stays 1.
        FileListLog(-1, "FileListGetMyAVIFilename. myType error:%d\n", item->myType);
    }
    struct tm tm;
    const time_t t = item->time;
    gmtime_r(&t, &tm);
    std::snprintf(name, 64, "%04d%02d%02d_%02d%02d%02d_%s_%01d.%s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, prefix, item->channel % 10, "avi");
    return 1;
}

// The reverse of MakeItem: type 1, channel 2 and time 1706745599 give 20240131_235959_EVT_2.avi.
// Kind 10 has no name, so it yields an empty string and still 1.
int MakeFileName(const FileListItem* item, char* name) {
    if (!item || !name) return 0;
    if (item->type > 10) {
        FileListLog(-1, "MakeFileName. type error:%d\n", item->type);
        return 0;
    }
    name[0] = '\0';
    if (item->type == 8 || item->type == 9) {
        FileListGetMyAVIFilename(item, name);
    } else if (item->type != 10) {
        struct tm tm;
        const time_t t = item->time;
        gmtime_r(&t, &tm);
        const KindInfo& k = kKinds[item->type];
        if (item->type == 4 || item->type == 5)
            std::snprintf(name, 64, "%04d%02d%02d_%02d%02d%02d_%s_%c.%s", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, k.prefix, item->channel, k.ext);
        else
            std::snprintf(name, 64, "%04d%02d%02d_%02d%02d%02d_%s_%01d.%s", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, k.prefix, item->channel % 10, k.ext);
    }
    FileListLog(4, "MakeFileName. output name:%s\n", name);
    return 1;
}

// The item above on card 0 becomes /mnt/mmc/EVENT/20240131_235959_EVT_2.avi. For kind 10 the path
// ends at the folder's slash, and RemoveItemFile does not delete it.
int MakeFileNamePath(const FileListItem* item, char* path) {
    if (!item || !path) return 0;
    if (item->type > 10) {
        FileListLog(-1, "MakeFileNamePath. type error:%d\n", item->type);
        return 0;
    }
    char name[64] = {};
    MakeFileName(item, name);
    std::snprintf(path, 128, "%s/%s/%s", CardRoot(item->sdNum), kKinds[item->type].folder, name);
    FileListLog(4, "MakeFileNamePath. output name:%s\n", path);
    return 1;
}
