#include "BoardCard.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BoardInit.h"
#include "BoardPath.h"
#include "BoardUevent.h"
#include "BoardVolume.h"

namespace {

constexpr char kDisk[] = "mmcblk0";
constexpr char kPart[] = "mmcblk0p1";
constexpr char kInsert[] = "/sys/devices/platform/soc/sdc0/sunxi_insert";
constexpr char kDevPath[] = "/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0";

// A 16 GB card as sold: 31,116,288 sectors, one FAT32 (LBA) partition
// from sector 8192 to the end.
constexpr uint64_t kSectors = 31116288;
constexpr uint32_t kPartStart = 8192;
constexpr uint8_t kFat32Lba = 0x0C;
constexpr size_t kSector = 512;
// The partition table starts here: four entries of 16 bytes, 446 + 64 = 510, where the two
// signature bytes follow.
constexpr size_t kFirstEntry = 446;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Lowest byte first: 8192, or 0x2000, is stored as 00 20 00 00.
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

bool Fail(std::string* error, const std::string& what) {
    if (error != nullptr) *error = what;
    return false;
}

// Builds a message in the form of a kernel uevent: "add@/devices/..." and then KEY=value strings,
// each ended by a NUL. The NULs are part of the message, so its length has to come from the
// string's size and not from strlen.
std::string Event(const char* action, bool partition) {
    const std::string path = std::string(kDevPath) + (partition ? std::string("/") + kPart : "");
    std::string e = std::string(action) + "@" + path;
    e += '\0';
    for (const std::string& kv : {std::string("ACTION=") + action, "DEVPATH=" + path, std::string("SUBSYSTEM=block"),
                                  std::string("DEVNAME=") + (partition ? kPart : kDisk),
                                  std::string("DEVTYPE=") + (partition ? "partition" : "disk")}) {
        e += kv;
        e += '\0';
    }
    return e;
}

// Sends the events in order; a warning when no one takes them.
void Announce(const std::string& root, const char* action, bool partitionFirst, bool withPartition,
              std::string* warning) {
    std::string error;
    bool heard = true;
    for (int i = 0; i < 2; ++i) {
        // With partitionFirst the rounds are partition, disk; without it they are disk, partition.
        const bool partition = (i == 0) == partitionFirst;
        if (partition && !withPartition) continue;
        // The send stands before "&& heard", so the second event goes out even when no one took
        // the first.
        heard = BoardUeventSend(root, Event(action, partition), &error) && heard;
    }
    if (!heard && warning != nullptr) *warning = error;
}

// ---- mkfs.fat ---------------------------------------------------------------

struct Target {
    int card = -1;       // N of /dev/mmcblkN
    int partition = 0;   // K of /dev/mmcblkNpK, 0 for the whole card
    std::string device;  // the board path asked for
};

// Accepts /dev/mmcblkN with N from 0 to 9, optionally followed by pK with K from 1 to 4, the
// entries of the partition table. For "/dev/mmcblk0p1" the first scan uses 12 characters and the
// second 2, which has to reach the end of the string. The target is filled in only on success.
bool ParseTarget(const std::string& boardPath, Target* t) {
    int card = -1, part = 0, used = 0;
    const char* s = boardPath.c_str();
    if (sscanf(s, "/dev/mmcblk%d%n", &card, &used) != 1 || card < 0 || card > 9) return false;
    if (s[used] == 'p') {
        int more = 0;
        if (sscanf(s + used, "p%d%n", &part, &more) != 1 || part < 1 || part > 4) return false;
        used += more;
    }
    if (s[used] != '\0') return false;
    t->card = card;
    t->partition = part;
    t->device = boardPath;
    return true;
}

bool DeviceMounted(const std::string& device) {
    std::string text;
    // A mount table that cannot be read counts as nothing mounted.
    if (!BoardReadText("/proc/mounts", &text)) return false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // The space ends the device name, so "/dev/mmcblk0" does not match a line for
        // "/dev/mmcblk0p1".
        if (line.compare(0, device.size() + 1, device + " ") == 0) return true;
        at = end + 1;
    }
    return false;
}

// The whole card's image file, which must be a regular file below the root
// once every link is followed.
bool ImageOf(const Target& t, std::string* image) {
    char root[PATH_MAX], real[PATH_MAX];
    const std::string disk = "/dev/mmcblk" + std::to_string(t.card);
    // Both paths are resolved, so that a root reached through a link still compares as a prefix of
    // the image's path.
    if (realpath(BoardRoot().c_str(), root) == nullptr || realpath(BoardPath(disk).c_str(), real) == nullptr) {
        return false;
    }
    const std::string r = root;
    struct stat st {};
    // The added "/" keeps root "/tmp/b" from accepting "/tmp/b2/x". The regular file test keeps a
    // real block device of the host from being formatted.
    if (std::string(real).compare(0, r.size() + 1, r + "/") != 0 || stat(real, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    *image = real;
    return true;
}

bool ReadAt(const std::string& path, uint64_t offset, uint8_t* buf, size_t n) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = pread(fd, buf, n, static_cast<off_t>(offset));
    close(fd);
    // Fewer bytes than asked for, as at the end of the file, count as failure.
    return got == static_cast<ssize_t>(n);
}

std::string HostMkfs() {
    for (const char* p : {"/usr/sbin/mkfs.fat", "/sbin/mkfs.fat"}) {
        if (access(p, X_OK) == 0) return p;
    }
    return "";
}

int RunHost(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the call. execv takes char* but
    // does not change the text.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        execv(args[0], args.data());
        // _exit leaves out the exit handlers and the stdio buffers copied from the parent, which
        // would otherwise be written twice.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    // A process ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Clusters of the FAT file system whose boot sector is at offset.
bool FatFigures(const std::string& image, uint64_t offset, unsigned* clusterBytes, unsigned long long* clusters) {
    uint8_t b[kSector];
    // A boot sector ends in 55 AA. On any false return the two results are left untouched.
    if (!ReadAt(image, offset, b, sizeof b) || b[510] != 0x55 || b[511] != 0xAA) return false;
    const unsigned bps = Le16(b + 11), spc = b[13], reserved = Le16(b + 14), fats = b[16], rootEntries = Le16(b + 17);
    // The 16-bit sector count is zero when the 32-bit field holds the value; the FAT size below
    // works the same way.
    const unsigned long long total = Le16(b + 19) != 0 ? Le16(b + 19) : Le32(b + 32);
    const unsigned long long fatSize = Le16(b + 22) != 0 ? Le16(b + 22) : Le32(b + 36);
    if (bps == 0 || spc == 0) return false;
    // Root directory entries take 32 bytes each, rounded up to whole sectors: 512 entries at 512
    // bytes make 32 sectors. FAT32 has 0 entries here and gets 0.
    const unsigned long long rootSectors = (rootEntries * 32ULL + bps - 1) / bps;
    // With 100000 sectors in total, 32 reserved, two FATs of 98 and 8 sectors per cluster, meta is
    // 228 and 99772 / 8 gives 12471 clusters. The check below keeps the unsigned subtraction from
    // wrapping.
    const unsigned long long meta = reserved + fats * fatSize + rootSectors;
    if (meta >= total) return false;
    *clusterBytes = bps * spc;
    *clusters = (total - meta) / spc;
    return true;
}

// Removes everything below a folder, never following a link out of it.
void EmptyFolder(int dirFd) {
    DIR* d = fdopendir(dirFd);
    if (d == nullptr) {
        close(dirFd);
        return;
    }
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // O_NOFOLLOW makes the open fail for a link, which then goes to the other branch and is
        // removed itself, leaving its target alone. Plain files go the same way because of
        // O_DIRECTORY.
        const int sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            EmptyFolder(sub);
            // A folder can be removed only once it is empty, hence after the recursion.
            unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR);
        } else {
            unlinkat(dirfd(d), e->d_name, 0);
        }
    }
    closedir(d);
}

int Mkfs(const std::vector<std::string>& args) {
    // mkfs.fat's options that take their value as the next word.
    static const std::string kWithValue = "bDfFhiLlmMnrRsS";
    std::vector<std::string> options, operands;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Refused because the offset is worked out below from the partition table, and a second
        // one would contradict it.
        if (a.compare(0, 8, "--offset") == 0) {
            fprintf(stderr, "mkfs.fat: the board places a partition's file system itself\n");
            return 1;
        }
        if (a.size() > 1 && a[0] == '-') {
            options.push_back(a);
            // A bare "-F" takes the next word along, so the 32 of "-F 32" is not mistaken for the
            // device. "-F32" carries its value and stays one word.
            if (a.size() == 2 && kWithValue.find(a[1]) != std::string::npos && i + 1 < args.size()) {
                options.push_back(args[++i]);
            }
        } else {
            operands.push_back(a);
        }
    }
    Target t;
    if (operands.empty() || !ParseTarget(BoardUnmapPath(operands[0]), &t)) {
        fprintf(stderr, "mkfs.fat: %s is no card device of the board\n", operands.empty() ? "" : operands[0].c_str());
        return 1;
    }
    struct stat st {};
    std::string image;
    if (BoardStat(t.device.c_str(), &st) != 0 || !ImageOf(t, &image)) {
        fprintf(stderr, "mkfs.fat: unable to open %s: No such file or directory\n", t.device.c_str());
        return 1;
    }
    if (DeviceMounted(t.device)) {
        fprintf(stderr, "mkfs.fat: %s contains a mounted filesystem.\n", t.device.c_str());
        return 1;
    }
    const std::string mkfs = HostMkfs();
    if (mkfs.empty()) {
        fprintf(stderr, "mkfs.fat: the host has no mkfs.fat (dosfstools)\n");
        return 127;
    }
    std::vector<std::string> argv{mkfs};
    argv.insert(argv.end(), options.begin(), options.end());
    uint64_t offset = 0;
    if (t.partition > 0) {
        uint8_t mbr[kSector];
        // Only the address is computed here; the bytes are read after ReadAt has filled mbr.
        // Partition 2 is at 446 + 16 = 462.
        const uint8_t* e = mbr + kFirstEntry + 16 * (t.partition - 1);
        struct stat img {};
        // The order matters: the entry is looked at only after the read and the signature succeed.
        // It needs a type, a start and a length, and has to end within the image; the sum is taken
        // in 64 bits so that it cannot wrap.
        const bool listed = stat(image.c_str(), &img) == 0 && ReadAt(image, 0, mbr, sizeof mbr) && mbr[510] == 0x55 &&
                            mbr[511] == 0xAA && e[4] != 0 && Le32(e + 8) != 0 && Le32(e + 12) != 0 &&
                            (static_cast<uint64_t>(Le32(e + 8)) + Le32(e + 12)) * kSector <=
                                static_cast<uint64_t>(img.st_size);
        if (!listed) {
            fprintf(stderr, "mkfs.fat: %s: the card has no partition %d\n", t.device.c_str(), t.partition);
            return 1;
        }
        const uint32_t start = Le32(e + 8);
        offset = static_cast<uint64_t>(start) * kSector;
        // mkfs.fat takes this offset in sectors, while offset above is in bytes: start 8192 is
        // byte 4194304. The same start is passed with -h as the count of hidden sectors before the
        // file system.
        argv.push_back("--offset=" + std::to_string(start));
        argv.push_back("-h");
        argv.push_back(std::to_string(start));
        argv.push_back(image);
        // The size is given in blocks of 1 KiB, two sectors each: 31108096 sectors become
        // 15554048. Without it the file system would be sized by the image and not by the
        // partition.
        argv.push_back(std::to_string(Le32(e + 12) / 2));
    } else {
        argv.push_back(image);
        // For the whole card, words after the device, such as a block count, are passed on as
        // given.
        argv.insert(argv.end(), operands.begin() + 1, operands.end());
    }
    const int rc = RunHost(argv);
    // When formatting fails, the volume's record and the files in the mount folder stay as they
    // were.
    if (rc != 0) return rc;

    unsigned clusterBytes = 0;
    unsigned long long clusters = 0;
    // Drops "/dev/", so "/dev/mmcblk0p1" is recorded as mmcblk0p1.vol.
    const std::string name = t.device.substr(5);
    if (FatFigures(image, offset, &clusterBytes, &clusters)) {
        BoardSetValue(BoardRoot(), "/run/volumes/" + name + ".vol",
                      "fstype=vfat\nro=0\nbsize=" + std::to_string(clusterBytes) +
                          "\nblocks=" + std::to_string(clusters) + "\nbfree=auto\n");
    }
    // Card 0 has no number in its folder name; card 1 uses /mnt/mmc1. The old files are removed
    // here because the format does not touch this folder. A link in its place is not followed.
    const std::string folder = t.card == 0 ? "/mnt/mmc" : "/mnt/mmc" + std::to_string(t.card);
    const int dir = BoardOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (dir >= 0) EmptyFolder(dir);
    return 0;
}

int MountExfat(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    std::string options;
    for (size_t i = 0; i < args.size(); ++i) {
        // "-o" takes the next word, and a later "-o" replaces an earlier one. The other words have
        // to be exactly the device and the folder.
        if (args[i] == "-o" && i + 1 < args.size()) {
            options = args[++i];
        } else {
            operands.push_back(args[i]);
        }
    }
    printf("FUSE exfat 1.3.0\n");
    if (operands.size() != 2) {
        fprintf(stderr, "Usage: mount.exfat [-d] [-o options] [-V] <device> <dir>\n");
        return 1;
    }
    if (BoardMountFs(BoardUnmapPath(operands[0]).c_str(), BoardUnmapPath(operands[1]).c_str(), "fuseblk", 0,
                     options.c_str()) != 0) {
        // EINVAL is reported as a missing exFAT file system; other errors are shown with their
        // text.
        if (errno == EINVAL) {
            fprintf(stderr, "ERROR: exFAT file system is not found.\n");
        } else {
            fprintf(stderr, "ERROR: failed to open '%s': %s.\n", operands[0].c_str(), strerror(errno));
        }
        return 1;
    }
    return 0;
}

}  // namespace

bool BoardCardMake(const std::string& root, std::string* error) {
    const std::string disk = root + "/dev/" + kDisk;
    // A card that was taken out exists too, so calling this again does not put a second, blank one
    // in the slot.
    if (Exists(disk) || Exists(root + "/run/cards/" + kDisk)) return true;
    const int fd = open(disk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create /dev/" + std::string(kDisk) + ": " + strerror(errno));
    uint8_t mbr[kSector] = {};
    uint8_t* e = mbr + kFirstEntry;
    e[1] = 0xFE;  // CHS fields unused: the partition is addressed by LBA
    e[2] = 0xFF;
    e[3] = 0xFF;
    e[4] = kFat32Lba;
    e[5] = 0xFE;
    e[6] = 0xFF;
    e[7] = 0xFF;
    PutLe32(e + 8, kPartStart);
    // 31116288 - 8192 = 31108096 sectors, so the partition ends with the card.
    PutLe32(e + 12, static_cast<uint32_t>(kSectors - kPartStart));
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    // ftruncate gives the image its full 15931539456 bytes as a sparse file; only the first sector
    // is written.
    bool ok = ftruncate(fd, static_cast<off_t>(kSectors * kSector)) == 0 && pwrite(fd, mbr, sizeof mbr, 0) == sizeof mbr;
    // close stands first so that the descriptor is released even after a failed write.
    ok = close(fd) == 0 && ok;
    // The node stays empty and shows that the partition exists. Its data is in the disk image from
    // sector 8192 on.
    const int part = open((root + "/dev/" + kPart).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ok = part >= 0 && close(part) == 0 && ok;
    if (!ok) return Fail(error, "cannot write the card image: " + std::string(strerror(errno)));
    return true;
}

bool BoardCardRemove(const std::string& root, std::string* error, std::string* warning) {
    const std::string dev = root + "/dev/";
    const std::string out = root + "/run/cards/";
    if (!Exists(dev + kDisk)) return Fail(error, "no card in the slot");
    // The result is not looked at: the folder may exist already, and a real failure shows in the
    // renames below.
    mkdir(out.c_str(), 0755);
    const bool partition = Exists(dev + kPart);
    // The disk's file decides whether a card is in the slot, so it moves last: when the
    // partition's rename fails, the card is still in and the removal can be tried again.
    if ((partition && rename((dev + kPart).c_str(), (out + kPart).c_str()) != 0) ||
        rename((dev + kDisk).c_str(), (out + kDisk).c_str()) != 0) {
        return Fail(error, "cannot take the card out: " + std::string(strerror(errno)));
    }
    // Written before the events, so a listener that reads the slot state on an event finds the new
    // one. The insertion keeps the same order.
    if (!BoardSetValue(root, kInsert, "removed")) return Fail(error, "cannot write " + std::string(kInsert));
    // The kernel drops the partition before the disk.
    Announce(root, "remove", true, partition, warning);
    return true;
}

bool BoardCardInsert(const std::string& root, std::string* error, std::string* warning) {
    const std::string dev = root + "/dev/";
    const std::string out = root + "/run/cards/";
    if (Exists(dev + kDisk)) return Fail(error, "a card is in the slot already");
    if (!Exists(out + kDisk)) return Fail(error, "no card was taken out");
    // Noted before the renames, since it decides both what is moved and whether a partition event
    // is sent.
    const bool partition = Exists(out + kPart);
    if (rename((out + kDisk).c_str(), (dev + kDisk).c_str()) != 0 ||
        (partition && rename((out + kPart).c_str(), (dev + kPart).c_str()) != 0)) {
        return Fail(error, "cannot put the card back: " + std::string(strerror(errno)));
    }
    if (!BoardSetValue(root, kInsert, "inserted")) return Fail(error, "cannot write " + std::string(kInsert));
    // The disk is announced before its partition, the reverse of the removal. Events that no one
    // takes give a warning, and the insertion still succeeds.
    Announce(root, "add", false, partition, warning);
    return true;
}

int BoardCardStub(const std::string& name, const std::vector<std::string>& args) {
    // Only a bare "mount", which lists the mounts, is handled here; with arguments it falls
    // through to -1 like an unknown name.
    if (name == "mount" && args.empty()) {
        fputs(BoardMountListing().c_str(), stdout);
        return 0;
    }
    if (name == "mount.exfat") return MountExfat(args);
    if (name == "mkfs.fat" || name == "mkfs.vfat") return Mkfs(args);
    return -1;
}
