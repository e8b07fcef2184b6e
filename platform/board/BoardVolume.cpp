/*
 * Models the mounted volumes of a host board root in text files, while the board build hands mount
 * and umount to the kernel. /proc/mounts below the root is the mount list;
 * /run/volumes/<device>.vol holds a volume's figures as key=value lines. Mounting and unmounting
 * check a request against both and rewrite the list under a lock shared between processes. The
 * statfs call finds the mount above a path and lays that volume's figures over the host's. A
 * device needs its volume file before it can be mounted on a host.
 */
#include "BoardVolume.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "BoardInit.h"
#include "BoardPath.h"

namespace {

// Matches whole path components: "/mnt/sd" covers "/mnt/sd/a" but not "/mnt/sdcard".
bool Covers(const std::string& folder, const std::string& path) {
    if (folder == "/") return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string DeviceName(const std::string& device) {
    const size_t slash = device.rfind('/');
    return slash == std::string::npos ? device : device.substr(slash + 1);
}

// The name becomes part of a file name below /run/volumes, so slashes and dots are refused:
// "mmcblk0p1" passes, "../x" does not.
bool ValidDevice(const std::string& d) {
    return !d.empty() && d.size() < 64 && d.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
}

// Splits at the first "=", so a value may contain more of them. Lines without one are skipped, and
// of two lines with the same key the later wins.
std::map<std::string, std::string> ParseVolume(const std::string& text) {
    std::map<std::string, std::string> kv;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return kv;
}

// Digits only, since strtoull would also take signs and blanks. At most 18 digits always fit in 64
// bits, so nothing can overflow. On failure *out keeps its value.
bool ParseCount(const std::string& s, unsigned long long* out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 18) return false;
    *out = strtoull(s.c_str(), nullptr, 10);
    return true;
}

long FsMagic(const std::string& type) {
    if (type == "vfat" || type == "msdos") return MSDOS_SUPER_MAGIC;
    if (type == "exfat") return 0x2011BAB0;
    if (type == "fuseblk") return FUSE_SUPER_MAGIC;
    return 0;
}

#ifndef BB_TARGET_BOARD
// Serialises the changes of the mount list and the volume files' counters
// among the processes of one board root.
class MountLock {
public:
    // flock belongs to the open file, and each object opens the file anew, so the lock also holds
    // between threads of one process. It waits until the other holder is done.
    MountLock() : fd_(open((BoardRoot() + "/run/volumes/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~MountLock() {
        // Closing the descriptor releases the lock.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor twice and drop the lock early.
    MountLock(const MountLock&) = delete;
    MountLock& operator=(const MountLock&) = delete;

private:
    int fd_;
};

std::vector<std::string> MountLines() {
    std::string text;
    BoardReadText("/proc/mounts", &text);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Replaces the whole list. Hold MountLock from reading the lines until this returns, or a change
// by another process in between is lost.
bool WriteMountLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return BoardSetValue(BoardRoot(), "/proc/mounts", text);
}

// Field n (0 device, 1 folder, 2 type, 3 options) of a mount line.
std::string MountField(const std::string& line, int n) {
    // For "/dev/mmcblk0p1 /mnt/sd vfat rw 0 0" and n = 2 this steps past two blanks and returns
    // "vfat". A line with too few fields gives an empty string.
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = line.find(' ', at);
        if (at == std::string::npos) return "";
        ++at;
    }
    const size_t end = line.find(' ', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Counts one failure down when the volume file asks for it.
bool FailsOnce(const std::string& device, const std::string& key) {
    // mount_fail=2 makes two attempts fail, leaving 1 and then 0; a missing key never fails. The
    // read and the write are separate, so the caller must hold MountLock.
    std::map<std::string, std::string> kv = ParseVolume(BoardVolumeText(BoardRoot(), device));
    unsigned long long n = 0;
    if (!ParseCount(kv[key], &n) || n == 0) return false;
    BoardVolumeSet(BoardRoot(), device, key, std::to_string(n - 1), nullptr);
    return true;
}

int Fail(int e) {
    errno = e;
    return -1;
}
#endif

// Blocks taken below a host folder: every file and folder in whole blocks.
unsigned long long UsedBlocks(const std::string& dir, unsigned long long bsize, int depth) {
    // Bounds the recursion: folders nested deeper add nothing beyond their own block.
    if (depth > 16) return 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    unsigned long long used = 0;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // Symbolic links are not followed, so a link cannot lead out of the folder or into a loop.
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            used += 1 + UsedBlocks(dir + "/" + e->d_name, bsize, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            // Rounds up: with 4096-byte blocks a file of 4097 bytes takes 2, an empty one 0.
            used += (static_cast<unsigned long long>(st.st_size) + bsize - 1) / bsize;
        }
    }
    closedir(d);
    return used;
}

}  // namespace

bool BoardMountOf(const char* path, BoardMount* out) {
    if (path == nullptr || out == nullptr) return false;
    FILE* f = BoardFopen("/proc/mounts", "r");
    if (f == nullptr) return false;
    // BoardMountFs squeezes the folders it stores the same way, so the two compare alike.
    const std::string p = BoardSqueezePath(path);
    bool found = false;
    char line[1024];
    while (fgets(line, sizeof line, f) != nullptr) {
        char dev[256], dir[512], type[64], opts[512];
        // Each width is one below its buffer, for the closing NUL.
        if (sscanf(line, "%255s %511s %63s %511s", dev, dir, type, opts) != 4) continue;
        // The longest folder wins: for "/mnt/sd/a" the line of "/mnt/sd" beats that of "/". At
        // equal length the later line wins, as the newer mount hides the older.
        if (!Covers(dir, p) || (found && strlen(dir) < out->folder.size())) continue;
        found = true;
        out->device = dev;
        out->folder = dir;
        out->type = type;
        // Looks at the first option only, where BoardMountFs puts the mode; "ro" inside a later
        // option does not count.
        out->readOnly = strcmp(opts, "ro") == 0 || strncmp(opts, "ro,", 3) == 0;
    }
    fclose(f);
    return found;
}

int BoardStatfs(const char* path, struct statfs* st) {
    if (path == nullptr || st == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // The host answers first, so a missing path fails with its errno. The early returns of 0 below
    // leave the host's figures in place.
    if (statfs(BoardPath(path).c_str(), st) != 0) return -1;
    if (!BoardIsHost() || BoardRoot().empty()) return 0;
    BoardMount m;
    if (!BoardMountOf(path, &m)) return 0;
    const std::string device = DeviceName(m.device);
    if (!ValidDevice(device)) return 0;
    std::string text;
    if (!BoardReadText(("/run/volumes/" + device + ".vol").c_str(), &text)) return 0;
    std::map<std::string, std::string> kv = ParseVolume(text);
    unsigned long long bsize = 0, blocks = 0, bfree = 0;
    if (!ParseCount(kv["bsize"], &bsize) || bsize == 0 || !ParseCount(kv["blocks"], &blocks)) return 0;
    if (kv["bfree"] == "auto" || kv["bfree"].empty()) {
        const unsigned long long used = UsedBlocks(BoardPath(m.folder), bsize, 0);
        // 1000 blocks with 300 used leave 700. More used than the volume holds gives 0, where the
        // unsigned difference would wrap round.
        bfree = used >= blocks ? 0 : blocks - used;
    } else if (!ParseCount(kv["bfree"], &bfree) || bfree > blocks) {
        // An unreadable count, or one above the total, is taken as a volume with every block free.
        bfree = blocks;
    }
    // The FUSE exFAT mount shows as FUSE, whatever the card holds.
    st->f_type = m.type == "fuseblk" ? FUSE_SUPER_MAGIC : FsMagic(kv["fstype"]);
    st->f_bsize = static_cast<long>(bsize);
    // f_blocks is counted in this unit, so it has to match the volume's block size.
    st->f_frsize = static_cast<long>(bsize);
    st->f_blocks = blocks;
    st->f_bfree = bfree;
    st->f_bavail = bfree;
    st->f_files = 0;
    st->f_ffree = 0;
    st->f_namelen = 255;
    st->f_flags = (kv["ro"] == "1" || m.readOnly) ? ST_RDONLY : 0;
    return 0;
}

// Takes no lock itself: FailsOnce calls it with MountLock held, and a second flock through a new
// descriptor would wait for the first without end.
bool BoardVolumeSet(const std::string& root, const std::string& device, const std::string& key,
                    const std::string& value, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (!ValidDevice(device)) return refuse("no such device name: " + device);
    unsigned long long n = 0;
    if (key == "fstype") {
        if (value.empty() || value.size() > 16 ||
            value.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos) {
            return refuse("fstype is a lower-case word");
        }
    } else if (key == "ro") {
        if (value != "0" && value != "1") return refuse("ro is 0 or 1");
    } else if (key == "bsize") {
        // n & (n - 1) clears the lowest set bit, so it is 0 only for powers of two: 4096 & 4095 is
        // 0, 3000 & 2999 is 2992.
        if (!ParseCount(value, &n) || n < 512 || n > (1u << 20) || (n & (n - 1)) != 0) {
            return refuse("bsize is a power of two from 512 to 1048576");
        }
    } else if (key == "blocks") {
        if (!ParseCount(value, &n) || n == 0) return refuse("blocks is a count above 0");
    } else if (key == "bfree") {
        // A count above "blocks" is accepted here and capped in BoardStatfs, so the two keys may
        // be set in either order.
        if (value != "auto" && !ParseCount(value, &n)) return refuse("bfree is a count or auto");
    } else if (key == "mount_fail" || key == "umount_fail") {
        if (!ParseCount(value, &n)) return refuse(key + " is a count");
    } else {
        return refuse("unknown figure " + key + " (fstype, ro, bsize, blocks, bfree, mount_fail, umount_fail)");
    }
    // A missing file reads as empty text, so the first figure set creates it.
    std::string text = BoardVolumeText(root, device);
    std::string out;
    bool replaced = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // The "=" is part of the match, so a longer key that merely begins with this one is left
        // alone.
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            line = key + "=" + value;
            replaced = true;
        }
        if (!line.empty()) out += line + "\n";
        at = end + 1;
    }
    if (!replaced) out += key + "=" + value + "\n";
    if (!BoardSetValue(root, "/run/volumes/" + device + ".vol", out)) return refuse("cannot write below " + root);
    return true;
}

// A bad device name, a missing file and an empty file all give "", so a caller cannot tell them
// apart.
std::string BoardVolumeText(const std::string& root, const std::string& device) {
    if (!ValidDevice(device)) return "";
    FILE* f = fopen((root + "/run/volumes/" + device + ".vol").c_str(), "re");
    if (f == nullptr) return "";
    std::string text;
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
}

int BoardMountFs(const char* device, const char* folder, const char* type, unsigned long flags, const char* data) {
    if (device == nullptr || folder == nullptr || type == nullptr) {
        errno = EINVAL;
        return -1;
    }
#ifdef BB_TARGET_BOARD
    return mount(device, folder, type, flags, data);
#else
    (void)data;
    if (BoardRoot().empty()) return Fail(EPERM);
    const std::string dev = BoardSqueezePath(device);
    const std::string dir = BoardSqueezePath(folder);
    const std::string name = DeviceName(dev);
    struct stat st {};
    if (dev.compare(0, 5, "/dev/") != 0 || !ValidDevice(name) || BoardStat(dev.c_str(), &st) != 0) return Fail(ENOENT);
    if (BoardStat(dir.c_str(), &st) != 0) return Fail(ENOENT);
    if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
    // Taken before the list is read and held until return, so the check for a busy folder and the
    // new line form one step.
    MountLock lock;
    std::vector<std::string> lines = MountLines();
    for (const std::string& l : lines) {
        if (MountField(l, 1) == dir) return Fail(EBUSY);
    }
    std::map<std::string, std::string> kv = ParseVolume(BoardVolumeText(BoardRoot(), name));
    if (kv.empty()) return Fail(EINVAL);
    const std::string want = type;
    const std::string& fs = kv["fstype"];
    // vfat and msdos stand for each other, and fuseblk is accepted for an exfat volume only.
    // Another type must equal the volume's fstype.
    const bool fits = (want == "vfat" || want == "msdos") ? (fs == "vfat" || fs == "msdos")
                      : want == "fuseblk"               ? fs == "exfat"
                                                        : fs == want;
    if (!fits) return Fail(EINVAL);
    // Comes after the other checks, so a request refused for its own sake does not use up a
    // planned failure.
    if (FailsOnce(name, "mount_fail")) return Fail(EIO);
    const bool ro = (flags & MS_RDONLY) != 0 || kv["ro"] == "1";
    const std::string mode = ro ? "ro" : "rw";
    const std::string options =
        want == "fuseblk" ? mode + ",nosuid,nodev,relatime,user_id=0,group_id=0,allow_other,blksize=4096"
                          : mode + ",relatime,fmask=0022,dmask=0022,codepage=437,iocharset=utf8";
    // Single blanks between the fields, as MountField expects; the closing "0 0" are the dump and
    // pass fields of the mounts format.
    lines.push_back(dev + " " + dir + " " + want + " " + options + " 0 0");
    if (!WriteMountLines(lines)) return Fail(EIO);
    return 0;
#endif
}

int BoardUmountFs(const char* folder) {
    if (folder == nullptr) {
        errno = EINVAL;
        return -1;
    }
#ifdef BB_TARGET_BOARD
    return umount(folder);
#else
    if (BoardRoot().empty()) return Fail(EPERM);
    const std::string dir = BoardSqueezePath(folder);
    MountLock lock;
    std::vector<std::string> lines = MountLines();
    // Runs from the end, so the newest mount on the folder goes first. The decrement inside the
    // test lets the unsigned index reach 0 without wrapping.
    for (size_t i = lines.size(); i-- > 0;) {
        if (MountField(lines[i], 1) != dir) continue;
        // The device comes from the mount line, since the caller names only the folder.
        if (FailsOnce(DeviceName(MountField(lines[i], 0)), "umount_fail")) return Fail(EBUSY);
        lines.erase(lines.begin() + static_cast<long>(i));
        if (!WriteMountLines(lines)) return Fail(EIO);
        return 0;
    }
    return Fail(EINVAL);
#endif
}

std::string BoardMountListing() {
    std::string out;
#ifndef BB_TARGET_BOARD
    for (const std::string& l : MountLines()) {
        const std::string dev = MountField(l, 0);
        // Board paths are shown as host paths. A device that does not start with "/" is a bare
        // name and stays as it is.
        out += (dev.compare(0, 1, "/") == 0 ? BoardPath(dev) : dev) + " on " + BoardPath(MountField(l, 1)) + " type " +
               MountField(l, 2) + " (" + MountField(l, 3) + ")\n";
    }
#endif
    return out;
}
