#include "BoardVolume.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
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

bool Covers(const std::string& folder, const std::string& path) {
    if (folder == "/") return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string DeviceName(const std::string& device) {
    const size_t slash = device.rfind('/');
    return slash == std::string::npos ? device : device.substr(slash + 1);
}

bool ValidDevice(const std::string& d) {
    return !d.empty() && d.size() < 64 && d.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
}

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

// Blocks taken below a host folder: every file and folder in whole blocks.
unsigned long long UsedBlocks(const std::string& dir, unsigned long long bsize, int depth) {
    if (depth > 16) return 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    unsigned long long used = 0;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            used += 1 + UsedBlocks(dir + "/" + e->d_name, bsize, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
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
    const std::string p = BoardSqueezePath(path);
    bool found = false;
    char line[1024];
    while (fgets(line, sizeof line, f) != nullptr) {
        char dev[256], dir[512], type[64], opts[512];
        if (sscanf(line, "%255s %511s %63s %511s", dev, dir, type, opts) != 4) continue;
        if (!Covers(dir, p) || (found && strlen(dir) < out->folder.size())) continue;
        found = true;
        out->device = dev;
        out->folder = dir;
        out->type = type;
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
        bfree = used >= blocks ? 0 : blocks - used;
    } else if (!ParseCount(kv["bfree"], &bfree) || bfree > blocks) {
        bfree = blocks;
    }
    st->f_type = FsMagic(kv["fstype"]);
    st->f_bsize = static_cast<long>(bsize);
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
        if (!ParseCount(value, &n) || n < 512 || n > (1u << 20) || (n & (n - 1)) != 0) {
            return refuse("bsize is a power of two from 512 to 1048576");
        }
    } else if (key == "blocks") {
        if (!ParseCount(value, &n) || n == 0) return refuse("blocks is a count above 0");
    } else if (key == "bfree") {
        if (value != "auto" && !ParseCount(value, &n)) return refuse("bfree is a count or auto");
    } else {
        return refuse("unknown figure " + key + " (fstype, ro, bsize, blocks, bfree)");
    }
    std::string text = BoardVolumeText(root, device);
    std::string out;
    bool replaced = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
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
