/*
 * Walks a tar archive from offset 0 in 512-byte blocks, reading the headers and stepping over the
 * members' data. Each header has its checksum, type, name and size examined in that order, and the
 * first failure sets reason and ends the walk. Success also needs an all-zero block as the end
 * mark and at least one regular file under wav/. The descriptor is closed on one common path after
 * the loop.
 */
#include "VoicePackArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "BoardPath.h"

namespace {

constexpr size_t kBlock = 512;
constexpr int kMembersMax = 1024;

std::string Field(const unsigned char* p, size_t n) {
    // A name that fills its field has no NUL, so n bounds the scan.
    size_t len = 0;
    while (len < n && p[len] != '\0') ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

// An octal number field (NUL or blank ended); false for the binary form or junk.
bool Octal(const unsigned char* p, size_t n, uint64_t* out) {
    uint64_t v = 0;
    size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    bool digits = false;
    for (; i < n && p[i] != '\0' && p[i] != ' '; ++i) {
        if (p[i] < '0' || p[i] > '7') return false;
        // Tested before the multiplication by 8, which would otherwise overflow.
        if (v > (UINT64_MAX >> 3)) return false;
        // The digits 1750 give 1, 15, 125 and then 1000.
        v = v * 8 + (p[i] - '0');
        digits = true;
    }
    *out = v;
    return digits;
}

bool ChecksumOk(const unsigned char* h) {
    uint64_t stored = 0;
    if (!Octal(h + 148, 8, &stored)) return false;
    uint64_t sum = 0;
    // The checksum field itself, bytes 148 to 155, counts as eight blanks, as the tar format
    // defines the sum.
    for (size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : h[i];
    return sum == stored;
}

bool AllZero(const unsigned char* h) {
    for (size_t i = 0; i < kBlock; ++i) {
        if (h[i] != 0) return false;
    }
    return true;
}

// A name inside the pack: relative, no empty, "." or ".." parts past a
// leading "./", under wav/ or upgrade/, or version.txt itself. The folder
// "./" of an archive made from inside the pack is the pack's own.
bool NameAllowed(std::string name, bool dir) {
    if (name == "." || name == "./") return dir;
    while (name.compare(0, 2, "./") == 0) name.erase(0, 2);
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty() || name[0] == '/') return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        // The name wav/../x splits into wav, .. and x and fails at the second part; a doubled
        // slash fails as an empty part.
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(pos, end - pos);
        if (part.empty() || part == "." || part == "..") return false;
        pos = end + 1;
    }
    if (name == "version.txt") return !dir;
    if (name == "wav" || name == "upgrade") return dir;
    // The slash belongs to the compared prefix, so a name like wavx/a does not match.
    return name.compare(0, 4, "wav/") == 0 || name.compare(0, 8, "upgrade/") == 0;
}

}  // namespace

bool VoicePackArchiveCheck(const char* boardPath, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    const int fd = BoardOpen(boardPath, O_RDONLY);
    if (fd < 0) return refuse("cannot open the archive");
    // A failed seek gives -1, which the first pass refuses as cut short.
    const off_t size = lseek(fd, 0, SEEK_END);
    off_t at = 0;
    uint64_t total = 0;
    int members = 0;
    bool ended = false, hasWav = false;
    std::string reason;
    unsigned char h[kBlock];
    while (reason.empty()) {
        if (at + static_cast<off_t>(kBlock) > size) {
            reason = "the archive is cut short";
            break;
        }
        if (pread(fd, h, kBlock, at) != static_cast<ssize_t>(kBlock)) {
            reason = "the archive cannot be read";
            break;
        }
        at += kBlock;
        if (AllZero(h)) {
            ended = true;
            break;
        }
        if (!ChecksumOk(h)) {
            reason = "a header's checksum is wrong";
            break;
        }
        std::string name = Field(h, 100);
        // A ustar header can keep the front of a long path in a separate prefix field; the checks
        // need the joined name.
        if (memcmp(h + 257, "ustar", 5) == 0) {
            const std::string prefix = Field(h + 345, 155);
            if (!prefix.empty()) name = prefix + "/" + name;
        }
        const char type = static_cast<char>(h[156]);
        const bool file = type == '0' || type == '\0';
        const bool dir = type == '5';
        if (!file && !dir) {
            reason = "member " + name + " is not a file or a folder";
            break;
        }
        if (!NameAllowed(name, dir)) {
            reason = "member " + name + " is outside the pack's folders";
            break;
        }
        uint64_t len = 0;
        if (!Octal(h + 124, 12, &len)) {
            reason = "member " + name + " has no readable size";
            break;
        }
        // A folder is taken to have no data, so the next header is expected right after this one.
        if (dir && len != 0) len = 0;
        // The member limit is tested first, so total grows by 8 MiB at most per step and cannot
        // wrap.
        if (len > kVoicePackMemberMax || (total += len) > kVoicePackTotalMax) {
            reason = "member " + name + " is too large";
            break;
        }
        if (++members > kMembersMax) {
            reason = "too many members";
            break;
        }
        // Data fills whole blocks: a length of 1000 gives 1024, 512 stays 512, and 0 stays 0.
        const uint64_t padded = (len + kBlock - 1) / kBlock * kBlock;
        // The bytes left are compared, not a sum of offsets; the test at the top of the loop keeps
        // size - at from being negative.
        if (static_cast<uint64_t>(size - at) < padded) {
            reason = "the archive is cut short";
            break;
        }
        at += static_cast<off_t>(padded);
        std::string plain = name;
        while (plain.compare(0, 2, "./") == 0) plain.erase(0, 2);
        if (file && plain.compare(0, 4, "wav/") == 0) hasWav = true;
    }
    close(fd);
    if (!reason.empty()) return refuse(reason);
    if (!ended) return refuse("the archive has no end");
    if (!hasWav) return refuse("the archive holds no wave file");
    return true;
}
