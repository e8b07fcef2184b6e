/*
 * Holds the device's settings in one store for the whole process, loads and saves them as a
 * checksummed text file, and turns stored choices into the values other components use. Tables
 * checked at compile time give each setting its id, name, default and range. Defaults, Set and
 * Parse admit values within range only, so getters index the model's tables without checking
 * again. Setters change memory; SetSettingUpdate raises the flag that lets CloseSetting write, and
 * the two password setters raise it themselves. Locks are taken in the order gSaveMutex, lock
 * file, store mutex, and Log takes the store mutex, so it must not be called with that held.
 */
#include "setting.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "BbLog.h"
#include "BoardPath.h"

using namespace SettingModel;

namespace {

BB_LOG_TAG(gSettingLog, "[SETTING] ", "BB_DEBUG_SETTING");

// ---- The table --------------------------------------------------------------

struct Row {
    int id;
    const char* name;
    int def, lo, hi;
};
constexpr Row kRows[] = {
#define BB_SETTING_ROW(id, name, def, lo, hi) {id, #name, def, lo, hi},
    BB_SETTING_TABLE(BB_SETTING_ROW)
#undef BB_SETTING_ROW
};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];

constexpr int MaxId() {
    int m = 0;
    for (const Row& r : kRows) m = r.id > m ? r.id : m;
    return m;
}
constexpr int kMaxId = MaxId();

// Maps an id straight to its position in kRows. Ids may have gaps, which hold -1.
struct IdIndex {
    int at[kMaxId + 1];
};
constexpr IdIndex MakeIndex() {
    IdIndex x{};
    for (int i = 0; i <= kMaxId; ++i) x.at[i] = -1;
    for (int i = 0; i < kRowCount; ++i) x.at[kRows[i].id] = i;
    return x;
}
constexpr IdIndex kIndex = MakeIndex();

// A comparison the compiler can run, as strcmp is not constexpr in standard C++.
constexpr bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
// Compares each row with the ones after it, so a repeated id or name stops the build. Either would
// make two settings share one slot in kIndex or one key in the file.
constexpr bool TableSound() {
    for (int i = 0; i < kRowCount; ++i) {
        if (kRows[i].id < 0 || kRows[i].lo > kRows[i].def || kRows[i].def > kRows[i].hi) return false;
        for (int j = i + 1; j < kRowCount; ++j) {
            if (kRows[i].id == kRows[j].id || SameName(kRows[i].name, kRows[j].name)) return false;
        }
    }
    return true;
}
static_assert(TableSound(), "setting ids and names are unique, defaults within range");

// Strict order also makes each offset unique, so CompareTimeZoneValue has at most one match.
constexpr bool ZonesRise() {
    for (int i = 1; i < kTimeZoneCount; ++i) {
        if (kTimeZones[i] <= kTimeZones[i - 1]) return false;
    }
    return true;
}
static_assert(ZonesRise(), "every time-zone row is filled, in rising order");
// Ties the setting's upper limit to the last row, which keeps kTimeZones[Get(...)] inside the
// array when zones are added or removed.
static_assert(kRows[kIndex.at[SETTING_ID_TIME_ZONE]].hi == kTimeZoneCount - 1, "one time-zone row per value");

// For ids handed in from outside: an unknown one gives -1. RowOf below makes no such test and is
// for ids known to have a row.
int IndexOf(int id) { return id >= 0 && id <= kMaxId ? kIndex.at[id] : -1; }
const Row& RowOf(SettingId id) { return kRows[kIndex.at[id]]; }

// The enum and kTextRows expand the same macro, so a TEXT_ value is the position of its row.
enum TextId {
#define BB_TEXT_ID(name, def, lo, hi) TEXT_##name,
    BB_SETTING_TEXT_TABLE(BB_TEXT_ID)
#undef BB_TEXT_ID
    kTextCount
};
struct TextRow {
    const char* name;
    const char* def;
    // Limits of the text's length in bytes, not of a value.
    size_t lo, hi;
};
constexpr TextRow kTextRows[kTextCount] = {
#define BB_TEXT_ROW(name, def, lo, hi) {#name, def, lo, hi},
    BB_SETTING_TEXT_TABLE(BB_TEXT_ROW)
#undef BB_TEXT_ROW
};

// ---- State ------------------------------------------------------------------

struct Values {
    // Ordered like kRows, not by id; go through kIndex to reach a value.
    int v[kRowCount];
    std::string wifi;     // access-point pass phrase, empty when none
    std::string apiHash;  // salted hash of the API password, empty for the default
};

// apiHash stays empty on purpose: that is how SettingCheckApiPassword knows that the default
// password applies.
Values Defaults() {
    Values d;
    for (int i = 0; i < kRowCount; ++i) d.v[i] = kRows[i].def;
    d.wifi = kTextRows[TEXT_WIFI_PASSWORD].def;
    return d;
}

struct Store {
    // Guards every other member. It is held for short copies and not during file access or key
    // derivation, so readers do not wait for the disk.
    std::mutex mu;
    Values cur = Defaults();
    bool loaded = false;
    bool changed = false;
    uint64_t changeGen = 0;  // moves on every change of the flag, so a save only clears its own
    std::string model;
    std::string tag;
};

// Never destroyed: threads of other components may still read settings while
// the process exits.
Store& S() {
    static Store* s = new Store();
    return *s;
}

// Saves of this process one at a time; other processes are held off by the lock file.
std::mutex gSaveMutex;

void Log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Must be called without S().mu: the tag is copied under that mutex, which is not recursive, so a
// caller holding it would block forever. Text beyond 511 characters is cut.
void Log(int level, const char* fmt, ...) {
    if (!BbLogEnabled(gSettingLog, level)) return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::string tag;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        tag = S().tag;
    }
    BbLogPrint(gSettingLog, level, "%s%s%s", tag.c_str(), tag.empty() ? "" : ": ", text);
}

// Reads one value under the lock. The id needs a row in the table, as the index is used untested.
// Two calls in a row are two separate locks, so another thread may change a setting between them.
int Get(SettingId id) {
    std::lock_guard<std::mutex> lock(S().mu);
    return S().cur.v[kIndex.at[id]];
}

// Stores a value within the setting's range; an out-of-range value leaves the
// old one.
int Set(int id, int value) {
    // Look-up and range test come before the lock because the refusals are logged, and Log takes
    // the same mutex.
    const int i = IndexOf(id);
    if (i < 0) {
        Log(0, "setting %d does not exist\n", id);
        return 0;
    }
    const Row& r = kRows[i];
    if (value < r.lo || value > r.hi) {
        Log(0, "%s: %d refused (%d to %d)\n", r.name, value, r.lo, r.hi);
        return 0;
    }
    std::lock_guard<std::mutex> lock(S().mu);
    // The changed flag is left alone. A caller that wants CloseSetting to write the value must
    // also call SetSettingUpdate.
    S().cur.v[i] = value;
    return 1;
}

void MarkChanged() {
    std::lock_guard<std::mutex> lock(S().mu);
    S().changed = true;
    ++S().changeGen;
}

// ---- Files ------------------------------------------------------------------

constexpr const char* kCardRoot = "/mnt/mmc";
constexpr const char* kCardDir = "/mnt/mmc/CONFIG";
constexpr const char* kCardFile = "/mnt/mmc/CONFIG/setting.cfg";
constexpr const char* kBackupDir = "/mnt/userdata";
constexpr const char* kBackupFile = "/mnt/userdata/setting.cfg";
// A file of its own, since each save replaces setting.cfg by a rename and a lock on the replaced
// file would hold nobody off.
constexpr const char* kLockFile = "/mnt/userdata/setting.lock";
constexpr const char* kWifiUserConfig = "/mnt/userdata/network_ap.cfg";
// ReadCopy asks for one byte more than this, so that a file over the limit can be told from one
// that just fits.
constexpr size_t kMaxFileBytes = 16384;
constexpr const char* kChecksumKey = "CHECKSUM=";

// A host without a board root must not touch the machine's /mnt.
bool Persists() { return !BoardIsHost() || !BoardRoot().empty(); }

// Lower-case digits, as Unhex takes no others and the checksum is compared as text.
std::string Hex(const unsigned char* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[p[i] >> 4]);
        out.push_back(kDigits[p[i] & 15]);
    }
    return out;
}

bool Unhex(std::string_view text, unsigned char* out, size_t n) {
    // The text must have exactly the expected length. On a bad digit later on, out may already be
    // partly filled.
    if (text.size() != 2 * n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[2 * i + k];
            unsigned d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else return false;
            // "a5" gives 10 * 16 + 5 = 165.
            v = v * 16 + d;
        }
        out[i] = static_cast<unsigned char>(v);
    }
    return true;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) return "";
    return Hex(md, len);
}

// Pass phrase of the access point: what the Wi-Fi manager's file and a WPA
// access point take (8 to 63 printable characters, no double quote).
bool ValidPassphrase(std::string_view p) {
    if (p.size() < kTextRows[TEXT_WIFI_PASSWORD].lo || p.size() > kTextRows[TEXT_WIFI_PASSWORD].hi) return false;
    for (char c : p) {
        // Refusing control characters also keeps the phrase on one line of the settings file. A
        // byte of 0x80 or more fails either way: it is negative where char is signed and above
        // 0x7e where it is not.
        if (c < 0x20 || c > 0x7e || c == '"') return false;
    }
    return true;
}

// Unlike the pass phrase, this may contain a double quote. The text itself is not stored, just its
// hash.
bool ValidApiPassword(std::string_view p) {
    if (p.size() < kTextRows[TEXT_API_PASSWORD].lo || p.size() > kTextRows[TEXT_API_PASSWORD].hi) return false;
    for (char c : p) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// The API password is kept as "pbkdf2-sha256$<iterations>$<salt>$<key>".
constexpr const char* kHashScheme = "pbkdf2-sha256";
// Goes into each record, so a new number applies to passwords set from then on, while older
// records are checked with their own. ParseHash accepts 1000 to 10000000.
constexpr int kHashIterations = 10000;
// Records carry no sizes. Changing one of these makes ParseHash refuse the hashes already stored,
// and Parse then refuses the whole file.
constexpr size_t kSaltBytes = 16, kKeyBytes = 32;

bool DeriveKey(std::string_view password, const unsigned char* salt, int iterations, unsigned char* key) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, kSaltBytes, iterations,
                             EVP_sha256(), kKeyBytes, key) == 1;
}

struct HashRecord {
    int iterations = 0;
    unsigned char salt[kSaltBytes];
    unsigned char key[kKeyBytes];
};

// Splits the record at its '$' signs. With "pbkdf2-sha256$10000$..." the number starts at a = 14
// and ends at b = 19; the 32 digits of the salt follow at 20, c is 52, and the key is the rest. h
// may be partly filled when the result is false.
bool ParseHash(const std::string& text, HashRecord* h) {
    const std::string head = std::string(kHashScheme) + "$";
    if (text.compare(0, head.size(), head) != 0) return false;
    const size_t a = head.size();
    const size_t b = text.find('$', a);
    if (b == std::string::npos) return false;
    const size_t c = text.find('$', b + 1);
    if (c == std::string::npos) return false;
    char* end = nullptr;
    const long it = strtol(text.c_str() + a, &end, 10);
    // strtol must stop exactly at the second '$', which refuses "10000x". The upper limit also
    // bounds how long one password check can take.
    if (end != text.c_str() + b || it < 1000 || it > 10000000) return false;
    h->iterations = static_cast<int>(it);
    return Unhex(std::string_view(text).substr(b + 1, c - b - 1), h->salt, kSaltBytes) &&
           Unhex(std::string_view(text).substr(c + 1), h->key, kKeyBytes);
}

bool MakeHash(std::string_view password, std::string* out) {
    HashRecord h;
    h.iterations = kHashIterations;
    size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked for, so the loop
    // goes on until the salt is full.
    while (got < kSaltBytes) {
        const ssize_t n = getrandom(h.salt + got, kSaltBytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    if (!DeriveKey(password, h.salt, h.iterations, h.key)) return false;
    *out = std::string(kHashScheme) + "$" + std::to_string(h.iterations) + "$" + Hex(h.salt, kSaltBytes) + "$" +
           Hex(h.key, kKeyBytes);
    // The derived key is wiped from the stack; its hex form lives on in *out.
    OPENSSL_cleanse(h.key, sizeof h.key);
    return true;
}

std::string Serialize(const Values& v, const std::string& model) {
    std::string out = "# settings store";
    if (!model.empty()) out += " of " + model;
    out += "\n";
    for (int i = 0; i < kRowCount; ++i) out += std::string(kRows[i].name) + "=" + std::to_string(v.v[i]) + "\n";
    // An empty text gets no line, and Parse then keeps what Defaults gave for it.
    if (!v.wifi.empty()) out += std::string(kTextRows[TEXT_WIFI_PASSWORD].name) + "=" + v.wifi + "\n";
    if (!v.apiHash.empty()) out += std::string(kTextRows[TEXT_API_PASSWORD].name) + "=" + v.apiHash + "\n";
    // The digest is taken before the line is appended, so it covers everything up to and including
    // the newline before "CHECKSUM=". Anything added to the file has to go above this step.
    out += std::string(kChecksumKey) + Sha256Hex(out) + "\n";
    return out;
}

bool ParseInt(std::string_view text, int* out) {
    // Eleven characters are enough for the longest value, "-2147483648".
    if (text.empty() || text.size() > 11) return false;
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    const long v = strtol(s.c_str(), &end, 10);
    // long may be wider than int, so the range is tested separately; errno catches the overflow
    // where it is not. *end refuses trailing characters such as "5x".
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// A copy counts only when it ends in the checksum of everything before it,
// so a truncated or damaged file is never taken. A value outside its range
// takes the default; an unknown key (another version's) is skipped.
bool Parse(const std::string& text, const char* path, Values* out) {
    if (text.size() < 2 || text.back() != '\n') return false;
    // Finds the newline before the last line. In "A=1\nCHECKSUM=x\n", 15 characters, it is at 3,
    // so last is 4, sum is the 10 characters "CHECKSUM=x" and body is "A=1\n".
    const size_t nl = text.rfind('\n', text.size() - 2);
    const size_t last = nl == std::string::npos ? 0 : nl + 1;
    const std::string_view sum = std::string_view(text).substr(last, text.size() - 1 - last);
    const size_t keyLen = strlen(kChecksumKey);
    if (sum.substr(0, keyLen) != kChecksumKey) return false;
    const std::string_view body = std::string_view(text).substr(0, last);
    if (sum.substr(keyLen) != Sha256Hex(body)) return false;

    // Starting from the defaults gives a value to settings the file does not mention, such as ones
    // added since it was written. The work is done on a local copy, so a refusal further down
    // leaves *out untouched.
    Values v = Defaults();
    size_t pos = 0;
    while (pos < body.size()) {
        size_t end = body.find('\n', pos);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view line = body.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == kTextRows[TEXT_WIFI_PASSWORD].name) {
            // A phrase that does not pass becomes empty, meaning none, rather than the default
            // one.
            v.wifi = ValidPassphrase(value) ? std::string(value) : std::string();
            continue;
        }
        if (key == kTextRows[TEXT_API_PASSWORD].name) {
            // A malformed hash must not fall back to the well-known default.
            HashRecord h;
            if (!ParseHash(std::string(value), &h)) return false;
            v.apiHash = std::string(value);
            continue;
        }
        int i = 0;
        while (i < kRowCount && key != kRows[i].name) ++i;
        if (i == kRowCount) continue;
        int n = 0;
        // v already holds the default here, so skipping the line is enough.
        if (!ParseInt(value, &n) || n < kRows[i].lo || n > kRows[i].hi) {
            Log(0, "%s: %s out of range in %s, default %d\n", kRows[i].name, std::string(value).c_str(), path,
                kRows[i].def);
            continue;
        }
        v.v[i] = n;
    }
    *out = std::move(v);
    return true;
}

bool ReadCopy(const char* path, Values* out) {
    std::string text;
    if (!BoardReadText(path, &text, kMaxFileBytes + 1)) {
        Log(1, "no settings in %s\n", path);
        return false;
    }
    if (text.size() > kMaxFileBytes || !Parse(text, path, out)) {
        Log(-1, "settings in %s are damaged; not used\n", path);
        return false;
    }
    return true;
}

// write may take just a part of the text or be interrupted, so it is repeated from where it
// stopped. A result of 0 counts as a failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Temporary file, fsync, rename, fsync of the folder: a power cut or a kill
// leaves the old copy or the new one, never a torn file.
bool WriteAtomic(const char* path, const char* dir, const std::string& text) {
    // In the same folder as the target, because a rename is atomic only within one file system.
    const std::string tmp = std::string(path) + ".tmp";
    // Mode 0600 because the file holds the pass phrase as plain text. O_NOFOLLOW refuses a
    // symbolic link in place of the temporary file.
    const int fd = BoardOpen(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Log(-1, "cannot write %s: %s\n", tmp.c_str(), strerror(errno));
        return false;
    }
    // A temporary file left by a killed save may carry another mode.
    bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failed write; its own error
    // also counts as a failed save.
    ok = close(fd) == 0 && ok;
    if (!ok || BoardRename(tmp.c_str(), path) != 0) {
        Log(-1, "cannot write %s: %s\n", path, strerror(errno));
        BoardUnlink(tmp.c_str());
        return false;
    }
    const int dfd = BoardOpen(dir, O_RDONLY | O_DIRECTORY);
    // The rename has already taken effect, so a folder that cannot be synced does not turn the
    // save into a failure.
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool EnsureDir(const char* dir) {
    struct stat st{};
    if (BoardStat(dir, &st) == 0) return S_ISDIR(st.st_mode);
    // EEXIST means another program created the folder after the test above. Parent folders are not
    // created.
    return BoardMkdir(dir, 0755) == 0 || errno == EEXIST;
}

// Holds off the saves of the other programs while it lives.
class SaveLock {
public:
    SaveLock() {
        if (!EnsureDir(kBackupDir)) return;
        fd_ = BoardOpen(kLockFile, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        // Waits until the other holder is done; a signal that interrupts the wait starts it again.
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~SaveLock() {
        // Closing the descriptor releases the lock. The file stays in place: if it were deleted,
        // two programs could each lock a different file of that name.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor twice and end the lock early.
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int fd_ = -1;
};

// Tries the card copy if asked to, then the backup, then the defaults, and returns 2, 1 or 0 for
// the source used. A damaged card copy thus falls through to the backup. Unsaved changes in memory
// are replaced.
int Load(bool card) {
    Values v;
    int source = 0;
    if (Persists()) {
        if (card && ReadCopy(kCardFile, &v)) {
            source = 2;
        } else if (ReadCopy(kBackupFile, &v)) {
            source = 1;
        }
    }
    // Needed because the numbers in v are uninitialised until a copy has been read.
    if (source == 0) v = Defaults();
    {
        std::lock_guard<std::mutex> lock(S().mu);
        S().cur = std::move(v);
        S().loaded = true;
        S().changed = false;
        // A save that took its snapshot before this load now sees another generation and leaves
        // the flag alone.
        ++S().changeGen;
    }
    static const char* const kFrom[] = {"defaults", "backup", "card copy"};
    Log(1, "settings loaded from the %s\n", kFrom[source]);
    return source;
}

// Value of the Wi-Fi manager's WPAPSK line (the last one counts), without
// the double quotes it keeps around it.
bool ReadSavedPassphrase(std::string* out) {
    std::string text;
    if (!BoardReadText(kWifiUserConfig, &text, kMaxFileBytes)) return false;
    bool found = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, 7) != "WPAPSK=") continue;
        std::string_view value = line.substr(7);
        // "WPAPSK=" followed by "abcdefgh" in quotes gives abcdefgh. The size test keeps a lone
        // quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        *out = std::string(value);
        found = true;
    }
    return found;
}

// ---- Picture in picture -----------------------------------------------------

// Rear cameras each layout needs; 2 is the front picture alone.
constexpr int kPipRearNeeded[14] = {1, 1, 0, 1, 2, 2, 2, 2, 2, 2, 3, 4, 4, 4};
constexpr int kPipFrontOnly = 2, kPipRearOnly = 3, kPipRearMain = 1;

CAMWRITER_PIP_RECT Full(int32_t top) { return {0, 0, kPipWidth, kPipHeight, 1, 0, top, 0, 0}; }
// Bit 0 of corner shifts the quarter-size picture by half the width, bit 1 by half the height.
// Corner 0 lies at the origin and corner 3 at (w, h).
CAMWRITER_PIP_RECT Inset(int corner) {
    const int32_t w = kPipWidth / 2, h = kPipHeight / 2;
    return {(corner & 1) ? w : 0, (corner & 2) ? h : 0, w, h, 1, 0, 2, 0, 0};
}

// rear must have room for three entries; those not used are cleared, so nothing from an earlier
// layout remains. Types 1, 2 and 3 have branches of their own, and the others share the last step.
void FillPip(int type, int corner, int rearTotal, CAMWRITER_PIP_RECT* front, CAMWRITER_PIP_RECT* rear) {
    const CAMWRITER_PIP_RECT off{};
    if (rearTotal > 3) rearTotal = 3;
    for (int i = 0; i < 3; ++i) rear[i] = off;
    *front = Full(1);
    // Without a rear camera the front picture fills the frame whatever the type, so the caller
    // still gets something to show.
    if (rearTotal <= 0 || type == kPipFrontOnly) return;
    if (type == kPipRearOnly) {
        *front = off;
        rear[0] = Full(1);
        return;
    }
    if (type == kPipRearMain) {
        *front = Inset(corner);
        rear[0] = Full(1);
        return;
    }
    // The insets go round the corners: corner 3 with two cameras uses corners 3 and 0. With at
    // most three cameras no two share a corner.
    for (int i = 0; i < rearTotal; ++i) rear[i] = Inset((corner + i) % 4);
}

bool ChannelOk(int channel) { return channel >= 0 && channel < kChannels; }

// Serves driving and parking alike. The pointers are tested before the first write, so a result of
// 0 leaves the outputs untouched.
int FpsValue(int channel, int* capFps, int* encFps, int* timelapseCapFps, int* timelapseEncFps) {
    if (!ChannelOk(channel) || capFps == nullptr || encFps == nullptr || timelapseCapFps == nullptr ||
        timelapseEncFps == nullptr) {
        return 0;
    }
    *capFps = kCaptureFps;
    *encFps = kEncodeFps;
    *timelapseCapFps = kTimelapseCaptureFps;
    *timelapseEncFps = kTimelapseEncodeFps;
    return 1;
}

int GopValue(int channel, int* gop, int* pCount) {
    if (!ChannelOk(channel) || gop == nullptr || pCount == nullptr) return 0;
    *gop = kTimelapseGop;
    *pCount = kTimelapsePCount;
    return 1;
}

// Limits GetAdasTypeValue and SetAdasTypeValue to these three ids, so they cannot be used to reach
// other settings by number.
bool IsWarningId(int id) {
    return id == SETTING_ID_ADAS_LDWS || id == SETTING_ID_ADAS_STOP_GO || id == SETTING_ID_ADAS_FCWS;
}

bool IsFeature(int index) { return index >= 1 && index <= 7; }

}  // namespace

// ---- Set-up and persistence -------------------------------------------------

int SettingSetDebeg(int owner, const char* modelName, const char* tag) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        // A null name or tag is stored as empty text. Serialize writes the model into the file's
        // heading, and Log puts the tag before its messages.
        S().model = modelName != nullptr ? modelName : "";
        S().tag = tag != nullptr ? tag : "";
    }
    // Outside the block above, since Log locks the store itself. owner affects nothing but this
    // message.
    Log(1, "attached as %s\n", owner > 0 ? "owner" : "user");
    return 1;
}

int SettingLoad(int card) { return Load(card > 0); }

// Ignores its arguments and leaves out the card copy: the result is 1 for the backup or 0 for the
// defaults.
int SettingBackupLoad(int, int) { return Load(false); }

// Writes one snapshot of the store to the backup and, with card above 0, to the card as well. The
// result is 1 only if each requested copy was written; otherwise the changed flag stays up and
// CloseSetting will try again.
int SettingSave(int card) {
    if (!Persists()) {
        Log(0, "no board root: settings not saved\n");
        return 0;
    }
    bool ok = true;
    uint64_t gen = 0;
    {
        // Taken before the snapshot, so a save that had to wait writes the newest values and
        // cannot overwrite them with older ones.
        std::lock_guard<std::mutex> saveLock(gSaveMutex);
        SaveLock fileLock;
        Values snap;
        std::string model;
        {
            // The store is locked just for the copy; settings can be read and changed while the
            // files are being written.
            std::lock_guard<std::mutex> lock(S().mu);
            snap = S().cur;
            gen = S().changeGen;
            model = S().model;
        }
        const std::string text = Serialize(snap, model);
        if (card > 0) {
            struct stat st{};
            // The card's root folder has to exist already; just the CONFIG folder below it is
            // created.
            ok = BoardStat(kCardRoot, &st) == 0 && S_ISDIR(st.st_mode) && EnsureDir(kCardDir) &&
                 WriteAtomic(kCardFile, kCardDir, text);
        }
        // ok stands last so that the backup is written even when the card copy failed.
        ok = EnsureDir(kBackupDir) && WriteAtomic(kBackupFile, kBackupDir, text) && ok;
    }
    if (ok) {
        std::lock_guard<std::mutex> lock(S().mu);
        // If the snapshot was taken at generation 5 and MarkChanged ran during the write, the
        // generation is now 6. The flag then stays up, because the files lack that later change.
        if (S().changeGen == gen) S().changed = false;
    }
    Log(ok ? 1 : 0, "settings %s (%s)\n", ok ? "saved" : "not saved", card > 0 ? "card copy and backup" : "backup");
    return ok ? 1 : 0;
}

// Resets the secrets too: the API password is the default again. The changed flag is not raised,
// so the files keep the old values until a save is made or the change is marked.
int MakeDefaultSetting() {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        S().cur = Defaults();
    }
    Log(1, "default settings\n");
    return 1;
}

int CloseSetting(int card) {
    bool changed;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        changed = S().changed;
    }
    // The flag was copied first and the lock released, because SettingSave takes the same mutex.
    // With nothing to save the result is 1, like a successful save.
    return changed ? SettingSave(card) : 1;
}

int IsSettingUpdate() {
    std::lock_guard<std::mutex> lock(S().mu);
    return S().changed ? 1 : 0;
}

int SetSettingUpdate() {
    MarkChanged();
    return 1;
}

// Drops the flag without writing anything; the changed values stay in memory.
int ClearSettingUpdate() {
    std::lock_guard<std::mutex> lock(S().mu);
    S().changed = false;
    ++S().changeGen;
    return 1;
}

int IsSystemSettingLoad() {
    std::lock_guard<std::mutex> lock(S().mu);
    // Set by Load even when it ended with the defaults, so it tells that a load took place, not
    // that a file was found.
    return S().loaded ? 1 : 0;
}

// ---- Numbered access --------------------------------------------------------

int GetSettingValue(int id) {
    const int i = IndexOf(id);
    if (i < 0) return -1;
    std::lock_guard<std::mutex> lock(S().mu);
    return S().cur.v[i];
}

int SaveSettingValue(int id, int value) { return Set(id, value); }

int GetSettingDefaultValue(int id) {
    const int i = IndexOf(id);
    return i < 0 ? -1 : kRows[i].def;
}

// ---- Secrets ----------------------------------------------------------------

int SettingSetWifiPassword(const char* passphrase) {
    std::string p;
    if (passphrase != nullptr) {
        // A given phrase is used as it is. Null means: take over the one in the Wi-Fi manager's
        // own file. Both go through the same test below.
        p = passphrase;
    } else if (!ReadSavedPassphrase(&p)) {
        Log(0, "no saved pass phrase in %s\n", kWifiUserConfig);
        return 0;
    }
    if (!ValidPassphrase(p)) {
        Log(0, "pass phrase refused (8 to 63 printable characters)\n");
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(S().mu);
        S().cur.wifi = p;
    }
    // After the block, as MarkChanged takes the lock itself.
    MarkChanged();
    Log(1, "pass phrase set\n");
    return 1;
}

// Returns the length without the NUL, 0 when no phrase is set. A phrase of 8 characters needs a
// size of 9; with less, nothing is copied and the result is -1.
int SettingGetWifiPassword(char* out, int size) {
    if (out == nullptr || size <= 0) return -1;
    std::lock_guard<std::mutex> lock(S().mu);
    const std::string& p = S().cur.wifi;
    if (p.size() + 1 > static_cast<size_t>(size)) return -1;
    memcpy(out, p.c_str(), p.size() + 1);
    return static_cast<int>(p.size());
}

int SettingSetApiPassword(const char* password) {
    if (password == nullptr || !ValidApiPassword(password)) {
        Log(0, "API password refused (1 to 31 printable characters)\n");
        return 0;
    }
    std::string hash;
    // Done before the store is locked, since deriving the key takes thousands of rounds and would
    // hold up every reader.
    if (!MakeHash(password, &hash)) {
        Log(-1, "API password not set: no random salt\n");
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(S().mu);
        S().cur.apiHash = hash;
    }
    MarkChanged();
    Log(1, "API password set\n");
    return 1;
}

// Copies the stored hash under the lock and does the slow work without it. Both branches fill want
// and got with 32 bytes, the length of a SHA-256 digest and of the derived key, so one comparison
// serves both. A hash that cannot be parsed gives 0.
int SettingCheckApiPassword(const char* candidate) {
    if (candidate == nullptr) return 0;
    std::string stored;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        stored = S().cur.apiHash;
    }
    const std::string_view c(candidate);
    unsigned char want[kKeyBytes], got[kKeyBytes];
    if (stored.empty()) {
        // The default is compared through digests of equal length, so the
        // time taken tells nothing about how much of it matched.
        const std::string_view def = kTextRows[TEXT_API_PASSWORD].def;
        unsigned int n = 0;
        if (EVP_Digest(def.data(), def.size(), want, &n, EVP_sha256(), nullptr) != 1 ||
            EVP_Digest(c.data(), c.size(), got, &n, EVP_sha256(), nullptr) != 1) {
            return 0;
        }
    } else {
        HashRecord h;
        if (!ParseHash(stored, &h) || !DeriveKey(c, h.salt, h.iterations, got)) return 0;
        memcpy(want, h.key, kKeyBytes);
        OPENSSL_cleanse(h.key, sizeof h.key);
    }
    // CRYPTO_memcmp takes the same time wherever the first difference lies; memcmp gives no such
    // promise.
    const bool match = CRYPTO_memcmp(want, got, kKeyBytes) == 0;
    OPENSSL_cleanse(got, sizeof got);
    OPENSSL_cleanse(want, sizeof want);
    return match ? 1 : 0;
}

// ---- Recording --------------------------------------------------------------

int GetRecordVideoBitrateValue(CAMWRITER_BITRATE* bitrate) {
    if (bitrate == nullptr) return 0;
    const int32_t* b = kBitrate[Get(SETTING_ID_VIDEO_BITRATE)];
    *bitrate = {b[0], b[1], b[2], b[3]};
    return 1;
}

namespace {

// Bytes of a pre-allocated file that holds clips of so many ms of play time
// at a video bit rate (with sound or not), with the margin, in whole units.
int32_t FixedBytes(int32_t bitrate, int64_t ms, bool sound) {
    const int64_t rate = static_cast<int64_t>(bitrate) + (sound ? kAudioBitrate : 0);
    // 64 bits are needed: 8,000,000 bits a second are 1,000,000 bytes, and times 60,000 ms that is
    // 60,000,000,000 before the division. The margin is a factor in eighths, so 9 would mean one
    // eighth more.
    const int64_t bytes = rate / 8 * ms / 1000 * kFixedSizeMarginEighths / 8;
    // Rounds up to whole units: with a unit of 100, 201 would become 300 and 200 would stay 200.
    return static_cast<int32_t>((bytes + kFixedSizeRound - 1) / kFixedSizeRound * kFixedSizeRound);
}

// The longest clip of a kind: its pre-time (the word before its length) and length.
int64_t EventMs(int lengthWord) { return int64_t{kDurations[lengthWord - 1]} + kDurations[lengthWord]; }

// A time-lapse clip of so many ms of recording keeps one frame of every
// encode divisor captured ones and plays them at the play rate.
int64_t TimelapsePlayMs(int lengthWord) {
    // If 30 frames a second were captured, the divisor were 30 and the play rate 30, then 60,000
    // ms would play for 60,000 * 30 / 30 / 30 = 2,000 ms. Multiplying first keeps the integer
    // divisions from losing more than they must.
    return int64_t{kDurations[lengthWord]} * kTimelapseCaptureFps / kTimelapseEncodeFps / kTimelapsePlayFps;
}

}  // namespace

int GetRecordFixedSize(int, int channels, CAMWRITER_FIXED_SIZE* sizes, int32_t* durations) {
    if (sizes == nullptr || durations == nullptr) return 0;
    // durations needs room for kDurationWords entries; the time-lapse duration getters below read
    // from such an array.
    for (int i = 0; i < kDurationWords; ++i) durations[i] = kDurations[i];
    const int32_t* b = kBitrate[Get(SETTING_ID_VIDEO_BITRATE)];
    *sizes = {};
    // Channels beyond kChannels are ignored, and entries for channels not reached keep the cleared
    // value.
    for (int c = 0; c < channels && c < kChannels; ++c) {
        // A bit-rate row holds the driving and the parking rate of channel 0, then the same pair
        // for the other channels.
        const int32_t drive = c == 0 ? b[0] : b[2];
        const int32_t park = c == 0 ? b[1] : b[3];
        // A kind's file holds whichever of its clips is the longest: the
        // continuous and parking files also take the time-lapse clips.
        sizes->fixedDrv[c] = std::max(FixedBytes(drive, kDurations[kDurDrive], true),
                                      FixedBytes(drive, TimelapsePlayMs(kDurDriveTimelapse), false));
        sizes->fixedEvt[c] = FixedBytes(drive, EventMs(kDurEvent), true);
        sizes->fixedPark[c] = std::max(FixedBytes(park, EventMs(kDurPark), true),
                                       FixedBytes(park, TimelapsePlayMs(kDurParkTimelapse), false));
        sizes->fixedUser[c] = FixedBytes(drive, EventMs(kDurUser), true);
        sizes->fixedJpeg[c] = kSnapshotSize;
        sizes->fixedParkEvt[c] = FixedBytes(park, EventMs(kDurParkEvent), true);
    }
    return 1;
}

// ratio must point to two entries. The first gets the chosen split; the second gets the same one,
// or a cleared entry once cardReady is above 0.
int GetMemorySpaceAssignRatio(int cardReady, CAMWRITER_SD_RATIO* ratio) {
    if (ratio == nullptr) return 0;
    const SpaceRatio& r = kSpaceRatio[Get(SETTING_ID_MEMORY_ASSIGN)];
    CAMWRITER_SD_RATIO one{};
    one.ratioDrive = r.drive;
    one.ratioPark = r.park;
    one.ratioEvent = r.event;
    one.ratioManual = r.manual;
    one.numManual = r.numManual;
    one.numEventJpeg = r.numEventJpeg;
    one.numUserJpeg = r.numUserJpeg;
    one.ratioParkEvent = r.parkEvent;
    // The enable flags follow from the shares and counts, so a kind given no space is switched
    // off. Manual clips are on with either a share or a count.
    one.infEnable = r.drive > 0;
    one.evtEnable = r.event > 0;
    one.parkEnable = r.park > 0;
    one.userEnable = r.manual > 0 || r.numManual > 0;
    one.ejpegEnable = r.numEventJpeg > 0;
    one.ujpegEnable = r.numUserJpeg > 0;
    ratio[0] = one;
    ratio[1] = cardReady > 0 ? CAMWRITER_SD_RATIO{} : one;
    return 1;
}

int GetCameraResolution(int channel, int* captureWidth, int* captureHeight, int* driveWidth, int* driveHeight,
                        int* parkWidth, int* parkHeight) {
    // The order has to match the six columns of kResolution, which the loop below copies by
    // position.
    int* out[6] = {captureWidth, captureHeight, driveWidth, driveHeight, parkWidth, parkHeight};
    if (!ChannelOk(channel)) return 0;
    for (int* p : out) {
        if (p == nullptr) return 0;
    }
    for (int i = 0; i < 6; ++i) *out[i] = kResolution[channel][i];
    return 1;
}

int GetDriveFPSValue(int channel, int* capFps, int* encFps, int* timelapseCapFps, int* timelapseEncFps) {
    return FpsValue(channel, capFps, encFps, timelapseCapFps, timelapseEncFps);
}

int GetParkFPSValue(int channel, int* capFps, int* encFps, int* timelapseCapFps, int* timelapseEncFps) {
    return FpsValue(channel, capFps, encFps, timelapseCapFps, timelapseEncFps);
}

int GetDriveTimelapsePlayFPSValue(int channel) { return ChannelOk(channel) ? kTimelapsePlayFps : 0; }
int GetParkTimelapsePlayFPSValue(int channel) { return ChannelOk(channel) ? kTimelapsePlayFps : 0; }

int GetDriveTimelapseGOP_P_Value(int channel, int* gop, int* pCount) { return GopValue(channel, gop, pCount); }
int GetParkTimelapseGOP_P_Value(int channel, int* gop, int* pCount) { return GopValue(channel, gop, pCount); }

int GetDriveTimelapseDurationValue(const int32_t* durations) {
    // Milliseconds to whole seconds; a fraction is dropped.
    return durations == nullptr ? 0 : durations[kDurDriveTimelapse] / 1000;
}
int GetParkTimelapseDurationValue(const int32_t* durations) {
    return durations == nullptr ? 0 : durations[kDurParkTimelapse] / 1000;
}

int GetDriveTypeValue() { return Get(SETTING_ID_DRIVE_TIMELAPSE); }
int SetDriveTypeValue(int value) { return Set(SETTING_ID_DRIVE_TIMELAPSE, value); }
int GetParkTypeValue() { return Get(SETTING_ID_PARK_TYPE); }
// This model has no display: the phone sees the stored parking type.
int GetParkTypeValueNoLcdModel() { return Get(SETTING_ID_PARK_TYPE); }
int SetParkTypeValue(int value) { return Set(SETTING_ID_PARK_TYPE, value); }

// ---- Driving and parking ----------------------------------------------------

int GetDriveModeValue() { return Get(SETTING_ID_MEMORY_ASSIGN) == 3 ? 0 : 1; }
// With automatic parking off the result is 2 whatever parking type is stored; otherwise it is the
// stored type.
int GetParkModeValue() { return Get(SETTING_ID_AUTO_PARK) <= 0 ? 2 : Get(SETTING_ID_PARK_TYPE); }
int GetAutoParkValue() { return Get(SETTING_ID_AUTO_PARK); }
int GetNetAutoParkValue() { return Get(SETTING_ID_AUTO_PARK); }
int SetAutoParkValue(int value) { return Set(SETTING_ID_AUTO_PARK, value); }
int GetParkOffValue() { return Get(SETTING_ID_PARK_OFF); }
// Hours to milliseconds: 12 hours give 43,200,000. The net functions below pass the choice itself,
// not the time.
int GetParkOffTimeValue() { return kCutoffHours[Get(SETTING_ID_CUTOFF_TIME)] * 3600000; }
int GetNetParkOffTimeSettingValue() { return Get(SETTING_ID_CUTOFF_TIME); }
int SetNetParkOffTimeSettingValue(int value) { return Set(SETTING_ID_CUTOFF_TIME, value); }
int GetParkRecordValue() { return Get(SETTING_ID_PARK_DELAY); }
int SetParkRecordValue(int value) { return Set(SETTING_ID_PARK_DELAY, value); }
int GetParkRecordTimeValue() { return kParkDelaySeconds[Get(SETTING_ID_PARK_DELAY)]; }
int GetParkRearCameraUseValue() { return Get(SETTING_ID_REAR_CAM_PARK); }
int setParkRearCameraUseValue(int value) { return Set(SETTING_ID_REAR_CAM_PARK, value); }
int GetNetRecordVideoBitrateSettingValue() { return Get(SETTING_ID_VIDEO_BITRATE); }
int SetNetRecordVideoBitrateSettingValue(int value) { return Set(SETTING_ID_VIDEO_BITRATE, value); }
int GetNetMemorySpaceAssignRatioSettingValue() { return Get(SETTING_ID_MEMORY_ASSIGN); }
int SetNetMemorySpaceAssignRatioSettingValue(int value) { return Set(SETTING_ID_MEMORY_ASSIGN, value); }

// ---- Events and sensors -----------------------------------------------------

int GetGSesorSensitivityValue(int park, int* triggerX, int* triggerY, int* triggerZ) {
    // The stored level picks one threshold from the driving or the parking row, and all three axes
    // get it. Null pointers are skipped, so a caller that needs just the returned level can pass
    // none.
    const int level = Get(park > 0 ? SETTING_ID_GSENSOR_PARK : SETTING_ID_GSENSOR_DRIVE);
    const int trigger = kImpactTrigger[park > 0 ? 1 : 0][level];
    for (int* p : {triggerX, triggerY, triggerZ}) {
        if (p != nullptr) *p = trigger;
    }
    return level;
}

int GetNetGSesorSensitivitySettingValue(int park) {
    return Get(park > 0 ? SETTING_ID_GSENSOR_PARK : SETTING_ID_GSENSOR_DRIVE);
}
int SetNetGSesorSensitivitySettingValue(int park, int value) {
    return Set(park > 0 ? SETTING_ID_GSENSOR_PARK : SETTING_ID_GSENSOR_DRIVE, value);
}

int GetMotionThresoldValue(CAMWRITER_MOTION* motion) {
    if (motion == nullptr) return 0;
    const int front = Get(SETTING_ID_MOTION_FRONT);
    const int rear = Get(SETTING_ID_MOTION_REAR);
    motion->frontMotionSense = front > 0;
    motion->frontMotionParam[0] = kMotionParam[front][0];
    motion->frontMotionParam[1] = kMotionParam[front][1];
    motion->rearMotionEnable = kRearCameras > 0 && rear > 0;
    for (int c = 0; c < 3; ++c) {
        // Cameras the model does not have get level 0, so each of the three entries is filled and
        // the missing ones are reported as off.
        const int level = c < kRearCameras ? rear : 0;
        motion->rearMotionSense[c] = level > 0;
        motion->rearMotionParam[c][0] = kMotionParam[level][0];
        motion->rearMotionParam[c][1] = kMotionParam[level][1];
    }
    return 1;
}

int GetNetMotionThresoldSettingValue(int rear) {
    return Get(rear > 0 ? SETTING_ID_MOTION_REAR : SETTING_ID_MOTION_FRONT);
}
int SetNetMotionThresoldSettingValue(int rear, int value) {
    return Set(rear > 0 ? SETTING_ID_MOTION_REAR : SETTING_ID_MOTION_FRONT, value);
}

int GetEventSoundValue(int drive, int kind) {
    // Sounds belong to driving and to kinds 1 to 4; other combinations give 0 without looking at
    // the setting. The kinds share one switch.
    if (drive <= 0 || kind < 1 || kind > 4) return 0;
    return Get(SETTING_ID_EVENT_SOUND);
}
int SetEventSoundValue(int value) { return Set(SETTING_ID_EVENT_SOUND, value); }
int SetEffectSoundValue(int value) { return Set(SETTING_ID_EFFECT_SOUND, value); }
int GetParkEventNotiTypeValue() { return Get(SETTING_ID_PARK_EVENT_NOTICE); }
int SetParkEventNotiTypeValue(int value) { return Set(SETTING_ID_PARK_EVENT_NOTICE, value); }

int GetSensorSettingValue(int channel, uint8_t* setting) {
    if (!ChannelOk(channel) || setting == nullptr) return 0;
    // setting needs room for four bytes. The first three are set to 0 and the fourth carries the
    // night-vision choice.
    setting[0] = setting[1] = setting[2] = 0;
    setting[3] = static_cast<uint8_t>(Get(SETTING_ID_NIGHT_VISION));
    return 1;
}

// ---- Power and temperature --------------------------------------------------

float GetLowBatteryVoltageValue(int volType) {
    // Exactly 12 picks the first row of voltages; any other type, 0 included, picks the second.
    return kCutoffVolts[volType == 12 ? 0 : 1][Get(SETTING_ID_CUTOFF_VOLT)];
}
int GetNetLowBatteryVoltageSettingValue(int) { return Get(SETTING_ID_CUTOFF_VOLT); }
int SetNetLowBatteryVoltageSettingValue(int value) { return Set(SETTING_ID_CUTOFF_VOLT, value); }

int GetHighTempValue(int32_t* limits) {
    if (limits == nullptr) return 0;
    // limits must have room for kHighTempCount values.
    for (int i = 0; i < kHighTempCount; ++i) limits[i] = kHighTemp[i];
    return 1;
}

int GetHighTempStatus() { return Get(SETTING_ID_HIGH_TEMP_STATUS); }
int SetHighTempStatus(int value) { return Set(SETTING_ID_HIGH_TEMP_STATUS, value); }
int GetSleepMode() { return Get(SETTING_ID_SLEEP_MODE); }
int SetSleepMode(int value) { return Set(SETTING_ID_SLEEP_MODE, value); }
int GetSleepModeTime() { return Get(SETTING_ID_SLEEP_TIME); }
int SetSleepModeTime(int value) { return Set(SETTING_ID_SLEEP_TIME, value); }

// ---- Picture ----------------------------------------------------------------

int GetFrontWDRValue() { return Get(SETTING_ID_FRONT_WDR); }
int SetFrontWDRValue(int value) { return Set(SETTING_ID_FRONT_WDR, value); }
int GetHdrTimer() { return Get(SETTING_ID_HDR_TIMER); }
int SetHdrTimer(int value) { return Set(SETTING_ID_HDR_TIMER, value); }
int GetHdrAlwaysTime() { return Get(SETTING_ID_HDR_ALWAYS); }
int SetHdrAlwaysTime(int value) { return Set(SETTING_ID_HDR_ALWAYS, value); }
int GetSunriseTIme() { return Get(SETTING_ID_HDR_SUNRISE); }
int SetSunriseTIme(int value) { return Set(SETTING_ID_HDR_SUNRISE, value); }
int GetSunsetTIme() { return Get(SETTING_ID_HDR_SUNSET); }
int SetSunsetTIme(int value) { return Set(SETTING_ID_HDR_SUNSET, value); }

// ---- Picture in picture -----------------------------------------------------

int GetPIPTypeValue(int rearTotal) {
    if (rearTotal <= 0) return kPipFrontOnly;
    const int type = Get(SETTING_ID_PIP_TYPE);
    // A layout that needs more rear cameras than are connected falls back to 0: type 10 needs
    // three, so with one camera the result is 0. The stored choice is kept and applies again once
    // the cameras are there.
    return kPipRearNeeded[type] > rearTotal ? 0 : type;
}
int SetPIPTypeValue(int value) { return Set(SETTING_ID_PIP_TYPE, value); }
int GetPIPPosValue() { return Get(SETTING_ID_PIP_POSITION); }
int SetPIPPosValue(int value) { return Set(SETTING_ID_PIP_POSITION, value); }

int GetPipPositionValue(int rearTotal, CAMWRITER_PIP_RECT* front, CAMWRITER_PIP_RECT* rear, int) {
    if (front == nullptr || rear == nullptr) return 0;
    FillPip(GetPIPTypeValue(rearTotal), GetPIPPosValue(), rearTotal, front, rear);
    return 1;
}

int GetPipDefaultPositionValue(int rearTotal, CAMWRITER_PIP_RECT* front, CAMWRITER_PIP_RECT* rear) {
    if (front == nullptr || rear == nullptr) return 0;
    // Uses the table's defaults and not the user's choices. The type is taken as it is, without
    // the camera test of GetPIPTypeValue.
    FillPip(RowOf(SETTING_ID_PIP_TYPE).def, RowOf(SETTING_ID_PIP_POSITION).def, rearTotal, front, rear);
    return 1;
}

int GetPipLiveOnlyPositionValue(int liveOnly, CAMWRITER_PIP_RECT* front, CAMWRITER_PIP_RECT* rear) {
    if (front == nullptr || rear == nullptr) return 0;
    // Counts one rear camera in any case, because FillPip would otherwise return the front picture
    // before it looks at the type.
    FillPip(liveOnly > 0 ? kPipFrontOnly : kPipRearOnly, 0, 1, front, rear);
    return 1;
}

// ---- Sound and display ------------------------------------------------------

int GetSpeakerVolumeValue() { return kSpeakerLevel[Get(SETTING_ID_SPEAKER_VOLUME)]; }
int GetSpeakerVolumeSettingValue() { return Get(SETTING_ID_SPEAKER_VOLUME); }
int SetSpeakerVolumeSettingValue(int value) { return Set(SETTING_ID_SPEAKER_VOLUME, value); }
int GetSpeakerDefaultVolume() { return RowOf(SETTING_ID_SPEAKER_VOLUME).def; }
int GetSpeakerDefaultVolumeValue() { return kSpeakerLevel[RowOf(SETTING_ID_SPEAKER_VOLUME).def]; }
int GetSpeakerMaxVolume() { return kSpeakerMax; }
// A step outside 0 to 5 gives 0, whereas GetLCDBrightnessValueParam answers a choice out of range
// with -1.
int GetSpeakerVolumeValueParam(int step) { return step >= 0 && step < 6 ? kSpeakerStep[step] : 0; }
int GetMicVolumeValue() { return kMicLevel[Get(SETTING_ID_MIC_VOLUME)]; }
int GetVoiceRecordValue() { return Get(SETTING_ID_VOICE_RECORD); }
int SetVoiceRecordValue(int value) { return Set(SETTING_ID_VOICE_RECORD, value); }
int GetVoiceMentValue() { return Get(SETTING_ID_VOICE_GUIDE); }
int SetVoiceMentValue(int value) { return Set(SETTING_ID_VOICE_GUIDE, value); }
int GetLCDBrightnessValue() { return kLcdLevel[Get(SETTING_ID_LCD_BRIGHTNESS)]; }
int GetLCDBrightnessDefaultValue() { return kLcdLevel[RowOf(SETTING_ID_LCD_BRIGHTNESS).def]; }
int GetLCDBrightnessValueParam(int choice) { return choice >= 0 && choice < 3 ? kLcdLevel[choice] : -1; }
int GetSecurityLedValue(int park) { return Get(park > 0 ? SETTING_ID_LED_PARK : SETTING_ID_LED_DRIVE); }
int GetSecurityLedDefaultValue(int park) { return RowOf(park > 0 ? SETTING_ID_LED_PARK : SETTING_ID_LED_DRIVE).def; }
int SetSecurityLedValue(int park, int value) {
    return Set(park > 0 ? SETTING_ID_LED_PARK : SETTING_ID_LED_DRIVE, value);
}
int SetPlayListTypeValue(int value) { return Set(SETTING_ID_PLAY_LIST_TYPE, value); }

// ---- Driver assistance ------------------------------------------------------

int GetAdasTypeValue(int id) { return IsWarningId(id) ? GetSettingValue(id) : 0; }
int SetAdasTypeValue(int id, int value) {
    if (!IsWarningId(id)) {
        Log(0, "setting %d is no warning\n", id);
        return 0;
    }
    return Set(id, value);
}
int GetAdasHorizonValue() { return Get(SETTING_ID_ADAS_HORIZON); }
int SetAdasHorizonValue(int value) { return Set(SETTING_ID_ADAS_HORIZON, value); }
int GetAdasBonnetValue() { return Get(SETTING_ID_ADAS_BONNET); }
int SetAdasBonnetValue(int value) { return Set(SETTING_ID_ADAS_BONNET, value); }
int GetAdasCenterValue() { return Get(SETTING_ID_ADAS_CENTER); }
int SetAdasCenterValue(int value) { return Set(SETTING_ID_ADAS_CENTER, value); }

// index just decides whether there is an answer: features 1 to 7 share one stored choice per kind
// of alarm, and other numbers give 0.
int GetAdasAudioAlarm(int index) { return IsFeature(index) ? Get(SETTING_ID_ADAS_AUDIO_ALARM) : 0; }
int GetAdasDisplayAlarm(int index) { return IsFeature(index) ? Get(SETTING_ID_ADAS_DISPLAY_ALARM) : 0; }
int GetAdasLEDAlarm(int index) { return IsFeature(index) ? Get(SETTING_ID_ADAS_LED_ALARM) : 0; }
int GetAdasCarType() { return kAdasCarType; }
int GetAdasRatio() { return kAdasRatio; }
int GetAdasXroi() { return kAdasXroi; }
int GetAdasYroi() { return kAdasYroi; }

// ---- Clock, GPS, network, language ------------------------------------------

int GetGPSTimeSyncValue() { return Get(SETTING_ID_GPS_TIME_SYNC); }
int GetGpsSpeedTypeValue() { return Get(SETTING_ID_SPEED_UNIT); }
int SetGpsSpeedTypeValue(int value) { return Set(SETTING_ID_SPEED_UNIT, value); }

int GetTimeZoneValue() {
    // The table is in minutes and the result in seconds: a zone of 540 minutes gives 32,400, and
    // 36,000 with summer time on.
    return kTimeZones[Get(SETTING_ID_TIME_ZONE)] * 60 + (Get(SETTING_ID_SUMMER_TIME) > 0 ? 3600 : 0);
}
// 0 for an index out of range, which is also the offset of UTC, so callers should stay below
// kTimeZoneCount.
int GetTimeZoneListValue(int index) { return index >= 0 && index < kTimeZoneCount ? kTimeZones[index] * 60 : 0; }
// Needs the offset without the summer hour; with it, the value may match a neighbouring zone or
// none. Returns the index that SetNetTimeZoneSettingValue takes, or -1.
int CompareTimeZoneValue(int offsetSeconds) {
    for (int i = 0; i < kTimeZoneCount; ++i) {
        if (kTimeZones[i] * 60 == offsetSeconds) return i;
    }
    return -1;
}
int GetNetTimeZoneSettingValue() { return Get(SETTING_ID_TIME_ZONE); }
int SetNetTimeZoneSettingValue(int value) { return Set(SETTING_ID_TIME_ZONE, value); }
int GetSummerTimeValue() { return Get(SETTING_ID_SUMMER_TIME); }
int SetSummerTimeValue(int value) { return Set(SETTING_ID_SUMMER_TIME, value); }
int GetWifiOnOffValue() { return Get(SETTING_ID_WIFI_AUTO_ON); }
int SetWifiOnOffValue(int value) { return Set(SETTING_ID_WIFI_AUTO_ON, value); }
int GetSpeedcamSettingValue() { return Get(SETTING_ID_SPEED_CAMERA); }
int GetLanguageTypeValue() { return Get(SETTING_ID_LANGUAGE); }
int SetLanguageTypeValue(int value) { return Set(SETTING_ID_LANGUAGE, value); }

// ---- Tests ------------------------------------------------------------------

void SettingTestReset() {
    {
        // Puts the store back to its state at start-up, while the files stay as they are. The
        // generation still counts on, so a save begun earlier cannot mistake the new state for its
        // own.
        std::lock_guard<std::mutex> lock(S().mu);
        S().cur = Defaults();
        S().loaded = false;
        S().changed = false;
        ++S().changeGen;
        S().model.clear();
        S().tag.clear();
    }
    BbLogInit(gSettingLog);
}

// Gives the path as the Board functions take it; on a host the file itself may lie under the board
// root.
const char* SettingStorePath(int card) { return card > 0 ? kCardFile : kBackupFile; }
