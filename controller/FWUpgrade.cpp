/*
 * Finds a firmware image in the root of the card, checks it whole and writes its pieces to flash,
 * ending in a reboot or a power-off. FWUpgradeFileCheck picks the file, records its paths in
 * gState and hands it to FWUpgradeFileAnalyze, which stores the header there once trailer,
 * checksum and layout have passed. FWUpgradeStart relies on that state, so it must follow a check
 * that returned 1: it reads the piece list from the stored header and passes each piece present to
 * FWUpgradeMtd. The two boot areas go through the NAND driver, the other partitions through dd.
 * gState has no lock, so check and start belong on one thread.
 */
#include "FWUpgrade.h"

#include <dirent.h>
#include <fcntl.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppPlay.h"
#include "AppShell.h"
#include "BbLog.h"
#include "BoardNand.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "DeviceDrv.h"
#include "FWUpgradeImage.h"

namespace {

BB_LOG_TAG(gFwupLog, "[FWUP] ", "BB_DEBUG_FWUP");

constexpr char kCard[] = "/mnt/mmc";
constexpr char kRenamed[] = "firmware.bin";
// The dots are literal: a version "v1.23" and the ".dat" extension. As an
// unescaped '.' any character, shell characters among them, would pass.
constexpr char kPlainPattern[] = "TALO_FHD_firmware_v[0-9]\\.[0-9]{2}\\.dat";
constexpr char kKeepPattern[] = "TALO_FHD_firmware_v[0-9]\\.[0-9]{2}_keep\\.dat";
// The patterns have no ^ or $, so they would also match inside a longer name. Requiring the exact
// length as well makes the match cover the whole name: "TALO_FHD_firmware_v1.23.dat" has 27
// characters, and "_keep" adds 5 to give 32. A change to a pattern needs its length changed too.
constexpr size_t kPlainLength = 27;
constexpr size_t kKeepLength = 32;
constexpr size_t kPathSize = 128;

// Each mask is a single bit, but the code compares masks for equality and takes one piece per
// call. A combined value such as 5 finds no target and FWUpgradeMtd returns -1 for it.
constexpr int kMaskBoot0 = 1;
constexpr int kMaskEnv = 2;
constexpr int kMaskLogo = 4;
constexpr int kMaskUboot = 8;
constexpr int kMaskKernel = 16;
constexpr int kMaskRootfs = 32;
constexpr int kMaskMbr = 64;

// What the check leaves for the start. path[0] is the file to read, path[1] the name it was found
// by; they differ only after a successful rename. keep is 1 for a "_keep" image, which is neither
// renamed nor deleted after the upgrade.
struct UpgradeState {
    char path[2][kPathSize];
    FW_UPGRADE_HEADER header;
    uint8_t checksum;
    int keep;
};
UpgradeState gState;

// Where a piece goes. One device can serve several masks: boot0, logo and U-Boot all name
// /dev/nanda, but the logo is written to it as a block device while the other two go through the
// NAND driver's boot write, so the size of nanda is compared with the logo alone.
struct Target {
    int mask;
    const char* line;
    const char* device;  // null: not written
    const char* block;   // its name under /sys/class/block, null: no size to check
};

// Finds the row whose mask equals the argument, null if there is none. The MBR row holds null for
// line and device, so a caller must deal with that mask before using them.
const Target* TargetOf(int mask) {
    static const Target kTargets[] = {
        {kMaskBoot0, "BOOT0\n", "/dev/nanda", nullptr},   {kMaskEnv, "ENV\n", "/dev/nandb", "nandb"},
        {kMaskLogo, "LOGO\n", "/dev/nanda", "nanda"},     {kMaskUboot, "UBOOT\n", "/dev/nanda", nullptr},
        {kMaskKernel, "BOOT\n", "/dev/nandc", "nandc"},   {kMaskRootfs, "ROOTFS\n", "/dev/nandd", "nandd"},
        {kMaskMbr, nullptr, nullptr, nullptr},
    };
    for (const Target& t : kTargets) {
        if (t.mask == mask) return &t;
    }
    return nullptr;
}

// The header's pieces in the order they are written, with their masks.
struct Piece {
    const char* name;
    int mask;
    FW_UPGRADE_PART part;
};

// PiecesFit and FWUpgradeStart both walk this list, so a piece added here is checked as well as
// written. It also needs a row in TargetOf, or its write fails as an unknown mask.
std::vector<Piece> Pieces(const FW_UPGRADE_HEADER& h) {
    return {{"logo", kMaskLogo, h.logo},       {"UBoot", kMaskUboot, h.uboot}, {"boot", kMaskKernel, h.kernel},
            {"rootfs", kMaskRootfs, h.rootfs}, {"boot0", kMaskBoot0, h.boot0}, {"Env", kMaskEnv, h.env},
            {"MBR", kMaskMbr, h.mbr}};
}

// A zero in either field makes the piece absent, so it is neither checked nor written. Offset 0
// could not be valid anyway, because the header lies there.
bool Present(const FW_UPGRADE_PART& p) { return p.offset != 0 && p.size != 0; }

// Bytes the kernel gives of a block device; -1 when it cannot be read.
int64_t BlockBytes(const char* block) {
    const std::string attr = std::string("/sys/class/block/") + block + "/size";
    std::string text;
    // The kernel gives the size as text in units of 512 bytes, whatever the device's own block
    // size: "32768" becomes 16777216 bytes. Text without a leading number leaves end at the start
    // and counts as unreadable.
    if (!BoardReadText(attr.c_str(), &text, 64)) return -1;
    char* end = nullptr;
    const long long sectors = strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || sectors < 0) return -1;
    return static_cast<int64_t>(sectors) * 512;
}

// Every piece the start would write lies inside the image between the header
// and the trailer, no two overlap, and each fits its partition. Computed in
// 64 bits, so no offset and size can wrap past the end.
bool PiecesFit(const FW_UPGRADE_HEADER& h, uint64_t fileSize) {
    const uint64_t first = sizeof(FW_UPGRADE_HEADER);
    // Needs fileSize of at least 16, or the subtraction wraps to a huge limit. The caller tests
    // the minimum size of 112 bytes first. At exactly 112, first and last are both 96, so no
    // present piece fits.
    const uint64_t last = fileSize - 16;
    const std::vector<Piece> pieces = Pieces(h);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (!Present(p.part)) continue;
        const uint64_t begin = p.part.offset;
        const uint64_t end = begin + p.part.size;
        if (begin < first || end > last) {
            FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s - offset : %u, size : %u outside the image(%llu)\n", p.name,
                         p.part.offset, p.part.size, static_cast<unsigned long long>(fileSize));
            return false;
        }
        // Comparing with the earlier pieces alone covers each pair once.
        for (size_t j = 0; j < i; ++j) {
            const Piece& q = pieces[j];
            if (!Present(q.part)) continue;
            const uint64_t qBegin = q.part.offset;
            const uint64_t qEnd = qBegin + q.part.size;
            // Ranges are half open, so neighbours may touch: a piece at 96 of 100 bytes ends at
            // 196, and another may begin at 196 but not at 195.
            if (begin < qEnd && qBegin < end) {
                FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s overlaps %s\n", p.name, q.name);
                return false;
            }
        }
        const Target* t = TargetOf(p.mask);
        if (t != nullptr && t->block != nullptr) {
            const int64_t room = BlockBytes(t->block);
            // A partition whose size cannot be read fails the image just as one that is too small
            // does. The sign is tested first because -1 cast to unsigned would pass as an enormous
            // room.
            if (room < 0 || static_cast<uint64_t>(room) < p.part.size) {
                FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s - size : %u larger than %s(%lld)\n", p.name, p.part.size,
                             t->device, static_cast<long long>(room));
                return false;
            }
        }
    }
    return true;
}

// A failed stat counts as not regular, so an entry that cannot be examined is passed over by the
// scan.
bool RegularFile(const std::string& path) {
    struct stat st {};
    return BoardStat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A bad image on analysis (its lines at level -1), or the written image at
// the end of the start.
void DeleteImage(const char* path, bool bad) {
    if (BoardUnlink(path) == 0) {
        if (bad) {
            FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s file delete success.\n", path);
        } else {
            FWUpgradeLog(0, "%s firmware dat file delete success.\n", path);
        }
    } else if (bad) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s file delete error:%d(%s)\n", path, errno, strerror(errno));
    } else {
        FWUpgradeLog(-1, "%s firmware dat file delete error:%d(%s)\n", path, errno, strerror(errno));
    }
}

// Cuts a path at 127 characters and always terminates it. The longest path the check builds,
// "/mnt/mmc/" plus a 32-character name, takes 41.
void SetPath(int slot, const std::string& path) { snprintf(gState.path[slot], kPathSize, "%s", path.c_str()); }

}  // namespace

void FWUpgradeLogInit() { BbLogInit(gFwupLog); }

// Hands the level back unchanged, whether or not the line is printed.
int FWUpgradeLog(int level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    BbLogPrintV(gFwupLog, level, format, ap);
    va_end(ap);
    return level;
}

// Compiles the pattern on each call and frees it before looking at the result, so both outcomes
// release it. A regexec error also ends as 0, the same as no match.
int PatternMatch(const char* pattern, const char* name) {
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        FWUpgradeLog(-1, "PatternMatch regular expresstion fail  - %s\n", pattern);
        return 0;
    }
    const int rc = regexec(&re, name, 0, nullptr, 0);
    regfree(&re);
    if (rc != 0) {
        FWUpgradeLog(4, "PatternMatch not match  - %s\n", name);
        return 0;
    }
    FWUpgradeLog(4, "PatternMatch success  - %s\n", name);
    return 1;
}

// Clears the result of an earlier check first, then takes the first matching entry in directory
// order, which need not be the highest version. A plain image is renamed before its analysis, so
// from then on path[0] is the name to open. A directory that cannot be opened ends like an empty
// one, with 0.
int FWUpgradeFileCheck() {
    memset(&gState, 0, sizeof gState);
    if (BoardAccess(kCard, F_OK) != 0) {
        FWUpgradeLog(-1, "folder  - %s is not exist.\n", kCard);
        return 0;
    }
    FWUpgradeLog(0, "FWUpgradeFileCheck. Firmware File Check - %s\n", kCard);
    DIR* dir = BoardOpendir(kCard);
    std::string found;
    bool keep = false;
    if (dir != nullptr) {
        while (struct dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            // Directories, and anything else that is not a plain file.
            if (!RegularFile(std::string(kCard) + "/" + e->d_name)) continue;
            const size_t n = strlen(e->d_name);
            if (n == kPlainLength && PatternMatch(kPlainPattern, e->d_name) == 1) {
                found = e->d_name;
                break;
            }
            if (n == kKeepLength && PatternMatch(kKeepPattern, e->d_name) == 1) {
                found = e->d_name;
                keep = true;
                break;
            }
        }
        closedir(dir);
    }
    if (found.empty()) {
        FWUpgradeLog(0, "FWUpgradeFileCheck. Found result:NONE\n");
        return 0;
    }
    const std::string original = std::string(kCard) + "/" + found;
    SetPath(1, original);
    if (keep) {
        gState.keep = 1;
        SetPath(0, original);
        FWUpgradeLog(0, "don't remove firmware file:%s\n", gState.path[0]);
    } else {
        const std::string renamed = std::string(kCard) + "/" + kRenamed;
        if (BoardRename(original.c_str(), renamed.c_str()) == 0) {
            FWUpgradeLog(0, "rename ok:%s\n", renamed.c_str());
            SetPath(0, renamed);
        } else {
            // A failed rename does not stop the upgrade: both slots then hold the original name,
            // which is how FWUpgradeStart knows there is nothing to rename back.
            FWUpgradeLog(-1, "rename error:%s\n", renamed.c_str());
            SetPath(0, original);
        }
        BoardSync(kCard);
    }
    FWUpgradeLog(0, "FWUpgradeFileCheck. Found result:%s\n", gState.path[0]);
    // The screen notifications (21 outside, 23 in upgrade mode) have no
    // receiver in this model.
    AppPlayVoice(AppGetUpgradeMode() > 0 ? 107 : 16, 0);
    return FWUpgradeFileAnalyze(gState.path[0]);
}

// Reads the whole file into memory and judges that copy. A failure to stat, allocate, open or read
// returns 0 and leaves the file alone; it is deleted only when its contents fail the checks.
int FWUpgradeFileAnalyze(const char* path) {
    struct stat st {};
    if (BoardStat(path, &st) != 0) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze stat fail:%s, error:%d\n", path, errno);
        return 0;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    FWUpgradeLog(0, "FWUpgradeFileAnalyze %s - %d\n", path, static_cast<int>(st.st_size));
    // malloc(0) may return null, which would look like lack of memory. With one byte an empty file
    // goes on to fail the minimum size instead.
    uint8_t* buf = static_cast<uint8_t*>(malloc(size > 0 ? size : 1));
    if (buf == nullptr) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze malloc fail:%d\n", static_cast<int>(st.st_size));
        return 0;
    }
    const int fd = BoardOpen(path, O_RDONLY);
    if (fd < 0) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze open fai:%s\n", path);
        free(buf);
        return 0;
    }
    uint64_t got = 0;
    // read may deliver less than asked, so the loop goes on until the size from stat is reached.
    // An end of file before that, as when the file has shrunk, leaves got short and fails below.
    while (got < size) {
        const ssize_t n = read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    close(fd);
    if (got != size) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze read fail:%s, error:%d\n", path, errno);
        free(buf);
        return 0;
    }
    // The size test must stay first: buf + size - 16 would point before the buffer for a file
    // under 16 bytes.
    bool good = size >= FW_UPGRADE_MIN_SIZE &&
                memcmp(buf + size - 16, FW_UPGRADE_TRAILER, FW_UPGRADE_TRAILER_SIZE) == 0;
    const uint8_t sum = size > 0 ? FWUpgradeChecksum(buf, size) : 0;
    // Example: if the bytes before the last sum to 0x10, starting from 0xFF gives 0x0F, inverted
    // 0xF0, and 0x10 + 0xF0 is 0 modulo 256. The && keeps buf[size - 1] from being read for an
    // empty file.
    good = good && sum == buf[size - 1];
    FW_UPGRADE_HEADER header{};
    if (good) {
        // Copied out because the buffer is freed before the header is stored. Its offsets are used
        // only once the checksum has passed.
        memcpy(&header, buf, sizeof header);
        good = PiecesFit(header, size);
    }
    free(buf);
    if (!good) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze Fail.\n");
        DeleteImage(path, true);
        BoardSync(kCard);
        return 0;
    }
    gState.header = header;
    gState.checksum = sum;
    FWUpgradeLog(0, "FWUpgradeFileAnalyze OK(%.16s, %.16s, %02x)\n", header.text1, header.text2, sum);
    return 1;
}

// Loads the piece completely before the device is opened, so a seek, memory or read failure leaves
// the flash untouched. Each step is an else-branch of the one before, and result stays -1 until
// the last has succeeded. A mask other than boot0 is written as U-Boot.
int write_boot0_uboot(int mask, const char* device, const char* path, uint32_t offset, uint32_t size) {
    static const char kFn[] = "write_boot0_uboot";
    FILE* in = BoardFopen(path, "rb");
    if (in == nullptr) {
        printf("[%s] fopen error!![%s]\n", kFn, path);
        return -1;
    }
    int result = -1;
    uint8_t* buf = nullptr;
    int fd = -1;
    if (fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0) {
        printf("[%s] fread error!![%s - %d,%d]\n", kFn, path, 0, static_cast<int>(size));
    } else if ((buf = static_cast<uint8_t*>(malloc(size > 0 ? size : 1))) == nullptr) {
        printf("[%s] buf malloc fail\n", kFn);
    } else {
        const size_t n = fread(buf, 1, size, in);
        if (n != size) {
            printf("[%s] fread error!![%s - %d,%d]\n", kFn, path, static_cast<int>(n), static_cast<int>(size));
        } else if ((fd = BoardOpen(device, O_RDWR | O_NONBLOCK)) < 0) {
            printf("open failed. (errno %d)\n", errno);
        } else if (BoardNandBootWrite(fd, mask == kMaskBoot0 ? BOARD_NAND_WRITE_BOOT0 : BOARD_NAND_WRITE_UBOOT, buf,
                                      size) != 0) {
            printf("[ioctl] BLKREADBOOT0 error!![%d]\n", errno);
        } else {
            result = 0;
        }
    }
    // The single exit for success and failure: fd is still -1 if the device was not opened, and
    // free accepts a null buf.
    if (fd >= 0) close(fd);
    free(buf);
    fclose(in);
    return result;
}

int FWUpgradeMtd(int mask, const char* path, uint32_t offset, uint32_t size) {
    FWUpgradeLog(0, "FWUpgradeMtd start mtd:%d, path:%s fileoffset:%d filesize:%d\n", mask, path,
                 static_cast<int>(offset), static_cast<int>(size));
    // Answered before the table lookup, since the MBR row has no line to log and no device.
    // Returning 1 keeps FWUpgradeStart from counting it as failed.
    if (mask == kMaskMbr) {
        FWUpgradeLog(0, "FWUpgradeMtd MBR skip\n");
        return 1;
    }
    const Target* t = TargetOf(mask);
    if (t == nullptr) {
        FWUpgradeLog(-1, "FWUpgradeMtd [%d] : mtd index error.\n", mask);
        return -1;
    }
    FWUpgradeLog(0, "%s", t->line);
    FWUpgradeLog(0, "FWUpgradeMtd Erase:%s\n", "");
    if (mask == kMaskBoot0 || mask == kMaskUboot) {
        const int rc = write_boot0_uboot(mask, t->device, path, offset, size);
        FWUpgradeLog(0, "FWUpgradeMtd Write:%s\n", "");
        if (rc != 0) {
            FWUpgradeLog(-1, "FWUpgradeMtd [%d] : write fail.\n", mask);
            return -1;
        }
        return 1;
    }
    // The image's name is one argument of its own: it never reaches a shell.
    const std::vector<std::string> argv = {"/bin/dd",
                                           std::string("if=") + path,
                                           std::string("of=") + t->device,
                                           "ibs=" + std::to_string(size),
                                           "skip=" + std::to_string(offset),
                                           "obs=" + std::to_string(size),
                                           "count=1",
                                           "iflag=skip_bytes"};
    // Joined for the log alone; BoardRun gets the separate arguments.
    std::string cmd;
    for (const std::string& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
    FWUpgradeLog(0, "cmd : %s\n", cmd.c_str());
    const int rc = BoardRun(argv);
    FWUpgradeLog(0, "FWUpgradeMtd Write:%s\n", cmd.c_str());
    if (rc != 0) {
        FWUpgradeLog(-1, "FWUpgradeMtd [%d] : write fail(%d).\n", mask, rc);
        return -1;
    }
    return 1;
}

void FWUpgradeStart(int type) {
    static const char kFn[] = "FWUpgradeStart";
    (void)type;
    DeviceDrvPowerOn();
    AppPlayStopWait(1);
    DeviceDrvUpgradeDeinit();
    BoardSync(kCard);
    FWUpgradeLog(0, "========================= FWUpgrade Start ============================\n");
    const char* const path = gState.path[0];
    int failed = 0;
    // A failed piece does not stop the loop: the rest are still written and failed counts the
    // losses. Present is the same test PiecesFit used, so no piece is written that was not
    // checked.
    for (const Piece& p : Pieces(gState.header)) {
        if (!Present(p.part)) continue;
        FWUpgradeLog(0, "[%s] %s - offset : %d, size : %d\n", kFn, p.name, static_cast<int>(p.part.offset),
                     static_cast<int>(p.part.size));
        if (FWUpgradeMtd(p.mask, path, p.part.offset, p.part.size) < 0) ++failed;
    }
    if (failed > 0) {
        // Not installed: the image stays on the card under the name it was
        // found by, so the next upgrade start offers it again.
        FWUpgradeLog(-1, "Firmware Upgrade Fail. %d partition(s) not written. %s is kept.\n", failed,
                     gState.path[1]);
        // The scan's patterns do not match "firmware.bin", so without its old name the image would
        // be passed over by the next check. Equal slots mean the first rename never happened.
        if (gState.keep == 0 && strcmp(gState.path[0], gState.path[1]) != 0 &&
            BoardRename(gState.path[0], gState.path[1]) != 0) {
            FWUpgradeLog(-1, "rename error:%s\n", gState.path[1]);
        }
        BoardSync(kCard);
    } else if (gState.keep == 0) {
        if (BoardAccess(path, F_OK) == 0) {
            DeleteImage(path, false);
        }
        BoardSync(kCard);
        sleep(2);
    }
    // Screen notification 22 (24 in upgrade mode): no receiver in this model.
    FWUpgradeLog(0, "%s", failed > 0 ? "Firmware Upgrade Failed. System Reboot\n" : "Firmware Upgrade Finished. System Reboot\n");
    sleep(2);
    // Takes the pointer out of the reference once, so the null test and both calls use the same
    // driver.
    if (CLcd* lcd = lcdDrv) {
        lcd->LcdOff();
        lcd->Destroy();
    }
    if (gState.keep == 1) {
        if (CLed* led = ledDrv) led->SetStatusMode(2);
    }
    // The function is declared noreturn, so if the power-off or reboot call comes back, it is
    // tried again every second. A kept image ends in power-off even when a write failed, since the
    // choice depends on keep alone.
    for (;;) {
        if (gState.keep == 1) {
            DeviceDrvPowerOff();
        } else {
            DeviceDrvSystemReboot();
        }
        sleep(1);
        FWUpgradeLog(0, "Reboot\n");
    }
}

// The pointer leads into gState: the next FWUpgradeFileCheck clears the text behind it, so copy it
// to keep it. If that check finds no image, a valid index gives an empty string, not null.
const char* FWUpgradeGetPath(int index) {
    if (index < 0 || index >= 2) return nullptr;
    return gState.path[index];
}

int FWUpgradeStub() { return 1; }
