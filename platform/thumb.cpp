/*
 * Keeps thumbnails as plain .jpg files in a hidden folder on each card, named after the recording
 * they belong to. Insert takes both the card and the key from the recording's path; delete,
 * cleanup and fetch rebuild the same file name through Key, which is what keeps them inside that
 * folder. Handles only gate insert, delete, cleanup and inflate, while fetch needs none. One mutex
 * covers all work on the folders, across both handles.
 */
#include "thumb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "BbLog.h"
#include "BoardPath.h"

namespace {

BB_LOG_TAG(gLog, "[THUMB] ", "BB_DEBUG_THUMB");

// Also the search order of a fetch that names no folder: the first card holding the key wins.
constexpr const char* kRoots[] = {"/mnt/mmc", "/mnt/mmc1"};
constexpr int32_t kMaxBytes = 65536;

struct Db {
    int id;
    std::atomic<bool> open{false};
};
Db gDbs[2] = {{0, {}}, {1, {}}};
std::mutex gMutex;  // one writer of the thumbnail folders at a time

std::string Folder(const char* root) { return std::string(root) + "/CONFIG/.thumb"; }

// A recording's base name without its extension: letters, digits, '_' and
// '-' only, so the key can name no other file. "" when it is no such name.
std::string Key(const char* name) {
    if (name == nullptr) return "";
    std::string k = name;
    // Only the last extension goes: "20250102_133005_INF_1.tmp" and the finished ".avi" give the
    // same key, while "a.b.jpg" becomes "a.b" and is refused for its dot. ".thumb" is cut to
    // nothing and refused as empty.
    const size_t dot = k.rfind('.');
    if (dot != std::string::npos) k.resize(dot);
    if (k.empty() || k.size() > 64 || k[0] == '-') return "";
    for (char ch : k) {
        if (!isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-') return "";
    }
    return k;
}

// The card root a board path lies on, or null.
const char* RootOf(const char* path) {
    const char* best = nullptr;
    for (const char* r : kRoots) {
        const size_t n = strlen(r);
        // The '/' test keeps "/mnt/mmc1/EVENT" from matching "/mnt/mmc", since the character after
        // that prefix is '1'.
        if (strncmp(path, r, n) == 0 && path[n] == '/' && (best == nullptr || n > strlen(best))) best = r;
    }
    return best;
}

// Compares addresses and never follows the caller's pointer, so null, a foreign pointer or a
// closed handle all give null.
Db* AsDb(void* db) {
    for (Db& d : gDbs) {
        if (db == &d && d.open.load()) return &d;
    }
    return nullptr;
}

// Writes beside the target and renames at the end, so a failed or short write leaves any earlier
// picture in place and a reader never meets half a file.
bool Store(const std::string& path, const uint8_t* data, int32_t size) {
    const std::string tmp = path + ".new";
    const int fd = BoardOpen(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, data, static_cast<size_t>(size)) == size;
    // close comes first in the expression so that the descriptor is released even when the write
    // failed.
    ok = close(fd) == 0 && ok;
    if (!ok || BoardRename(tmp.c_str(), path.c_str()) != 0) {
        BoardUnlink(tmp.c_str());
        return false;
    }
    return true;
}

// The caller owns the returned buffer and releases it with free. An empty file, one above
// kMaxBytes or a short read gives null, and size is set only on success.
uint8_t* Load(const std::string& path, int* size) {
    const int fd = BoardOpen(path.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > kMaxBytes) {
        close(fd);
        return nullptr;
    }
    auto* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(st.st_size)));
    if (data != nullptr && read(fd, data, static_cast<size_t>(st.st_size)) != st.st_size) {
        free(data);
        data = nullptr;
    }
    close(fd);
    if (data != nullptr) *size = static_cast<int>(st.st_size);
    return data;
}

// Stems of every file in the card's first-level folders.
std::set<std::string> Recordings(const char* root) {
    std::set<std::string> stems;
    DIR* d = BoardOpendir(root);
    if (d == nullptr) return stems;
    while (dirent* e = readdir(d)) {
        // Skips "." and "..", hidden entries and CONFIG, which holds the thumbnails themselves.
        // Plain files in the root drop out below because they can't be opened as directories.
        if (e->d_name[0] == '.' || strcmp(e->d_name, "CONFIG") == 0) continue;
        const std::string sub = std::string(root) + "/" + e->d_name;
        DIR* s = BoardOpendir(sub.c_str());
        if (s == nullptr) continue;
        while (dirent* f = readdir(s)) {
            const std::string k = Key(f->d_name);
            if (!k.empty()) stems.insert(k);
        }
        closedir(s);
    }
    closedir(d);
    return stems;
}

}  // namespace

void* thumb_db_open(int id) {
    if (id < 0 || id > 1) return nullptr;
    gDbs[id].open.store(true);
    // Points into a static array, so reopening an id returns the same handle and nobody frees it.
    return &gDbs[id];
}

int thumb_db_insert(void* db, const THUMB_DB_ENTRY* entry) {
    if (AsDb(db) == nullptr || entry == nullptr || entry->path == nullptr || entry->data == nullptr ||
        entry->size <= 0 || entry->size > kMaxBytes) {
        return -1;
    }
    const char* root = RootOf(entry->path);
    const char* slash = strrchr(entry->path, '/');
    const std::string key = Key(slash != nullptr ? slash + 1 : nullptr);
    // RootOf compares text only, so a path that starts on a card but climbs out through "/../"
    // must be refused here.
    if (root == nullptr || key.empty() || strstr(entry->path, "/../") != nullptr) {
        BbLogPrint(gLog, -1, "no thumbnail for %s: not a recording of a card\n", entry->path);
        return -1;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    // Results are ignored because the folders usually exist already; if one is really absent,
    // Store fails and reports it.
    BoardMkdir((std::string(root) + "/CONFIG").c_str(), 0755);
    BoardMkdir(Folder(root).c_str(), 0755);
    if (!Store(Folder(root) + "/" + key + ".jpg", entry->data, entry->size)) {
        BbLogPrint(gLog, -1, "cannot store the thumbnail of %s\n", entry->path);
        return -1;
    }
    return 0;
}

int thumb_db_delete(void* db, const char* name) {
    const std::string key = Key(name);
    if (AsDb(db) == nullptr || key.empty()) return -1;
    std::lock_guard<std::mutex> lock(gMutex);
    int removed = 0;
    for (const char* root : kRoots) {
        // The name doesn't say which card, so both are tried; one removal is enough for success.
        if (BoardUnlink((Folder(root) + "/" + key + ".jpg").c_str()) == 0) ++removed;
    }
    return removed > 0 ? 0 : -1;
}

int thumb_db_cleanup(void* db) {
    if (AsDb(db) == nullptr) return -1;
    std::lock_guard<std::mutex> lock(gMutex);
    int removed = 0;
    for (const char* root : kRoots) {
        DIR* d = BoardOpendir(Folder(root).c_str());
        if (d == nullptr) continue;
        const std::set<std::string> stems = Recordings(root);
        while (dirent* e = readdir(d)) {
            const std::string k = Key(e->d_name);
            // An empty key covers "." and ".." and any file whose name no recording could have,
            // which is left alone. Stems come from the same card, so a recording on the other card
            // doesn't keep a thumbnail here.
            if (k.empty() || stems.count(k) != 0) continue;
            if (BoardUnlink((Folder(root) + "/" + e->d_name).c_str()) == 0) ++removed;
        }
        closedir(d);
    }
    if (removed > 0) BbLogPrint(gLog, 1, "%d thumbnails of removed recordings dropped\n", removed);
    return 0;
}

int thumb_db_inflate(void* db, int fileCount) {
    (void)fileCount;
    // Creates nothing; it only reports whether the handle is open.
    return AsDb(db) != nullptr ? 0 : -1;
}

int thumb_db_close_all() {
    // Stored files stay, and a later open of the same id makes old handles valid again.
    for (Db& d : gDbs) d.open.store(false);
    return 0;
}

uint8_t* thumb_fetch_whatever(const char* folder, const char* name, int channel, int* size) {
    if (size == nullptr || name == nullptr || strchr(name, '/') != nullptr || channel < 0 || channel > 9) return nullptr;
    *size = 0;
    std::string key = Key(name);
    if (key.empty()) return nullptr;
    if (channel > 0) {
        // "..._INF_1" names channel 1; the same moment of another channel ends in its digit.
        if (key.size() < 2 || key[key.size() - 2] != '_') return nullptr;
        // Replaces the last digit: "20250102_133005_INF_1" with channel 2 becomes
        // "20250102_133005_INF_2". Channel 0 keeps the name as given, and the limit of 9 keeps the
        // channel to one digit.
        key.back() = static_cast<char>('0' + channel);
    }
    // The added '/' lets the bare root "/mnt/mmc" match as well as its subfolders.
    const char* root = folder != nullptr ? RootOf((std::string(folder) + "/").c_str()) : nullptr;
    if (folder != nullptr && root == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    for (const char* r : kRoots) {
        // Comparing pointers is enough, since RootOf returns an element of kRoots itself.
        if (root != nullptr && r != root) continue;
        if (uint8_t* data = Load(Folder(r) + "/" + key + ".jpg", size)) return data;
    }
    return nullptr;
}
