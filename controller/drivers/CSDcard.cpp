/*
 * Keeps one SD card, block device mmcblk0, mounted on /mnt/mmc, grades it with a status code and
 * tells the UI about insertion, removal and state. A worker thread binds a kernel uevent socket,
 * runs one first check, then turns add and remove messages into mounts and status changes. Both
 * routes fill the paths through a device search before mounting, because mounting, unmounting and
 * formatting work from a copy of those paths. The paths are shared under a mutex; status, mount
 * type and sizes are atomics, so other threads can query them while the worker runs.
 */
#include "CSDcard.h"

#include <linux/magic.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AppUiMsg.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "BoardUevent.h"
#include "BoardVolume.h"
#include "SdStatusInfo.h"
#include "SystemMessage.h"

namespace {

constexpr char kBlock[] = "mmcblk0";
constexpr char kMountPath[] = "/mnt/mmc";
constexpr char kInsertFile[] = "/sys/devices/platform/soc/sdc0/sunxi_insert";
constexpr char kRedetectFile[] = "/sys/devices/platform/soc/sdc0/sunxi_re_detect";
constexpr char kCsdFile[] = "/sys/block/mmcblk0/device/csd";
// The path holds a wildcard, so it only works inside a command line that a shell expands, as in
// WriteProtectCheck, and not as an argument to a plain open.
constexpr char kExtCsdFiles[] = "/sys/kernel/debug/mmc0/mmc*/ext_csd";
// ANSI escape sequences for bold and red; kPlain resets both, so Event closes each coloured line
// with it.
constexpr char kBold[] = "\33[1m\33[31m";
constexpr char kPlain[] = "\33[0m";
constexpr int kPeriodMs = 100;
constexpr uint32_t kUeventGroups = 0x11;
constexpr int kMountPasses = 20;
constexpr int kUmountAttempts = 11;

void* SDcardThreadMain(void* arg) {
    static_cast<CSDcard*>(arg)->SDcardThread();
    return nullptr;
}

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// The first line of a command's output, without its line end; false when
// the command could not run or printed nothing.
bool FirstLine(const char* cmd, char* line, size_t size, bool* opened) {
    // Reports a command that could not be started apart from one that printed nothing: opened is
    // false only in the first case, which lets the caller log different reasons.
    FILE* p = BoardPopen(cmd, "r");
    *opened = p != nullptr;
    if (p == nullptr) return false;
    const bool got = fgets(line, static_cast<int>(size), p) != nullptr;
    BoardPclose(p);
    return got;
}

}  // namespace

// At most one byte less than the buffer is copied, so a label that fills it relies on the last
// byte already being zero. Create comes last because it starts the thread, which may use the
// object at once.
CSDcard::CSDcard(int id, const char* name, const char* label) : CDriverCommon(id, name, "BB_DEBUG_SDCARD", false) {
    if (label != nullptr) strncpy(m_label, label, sizeof m_label - 1);
    DrvDebug(0, "%s, ID:%d, Dbg:%d, label:%s\n", GetName(), m_id, m_debug.load(), m_label);
    Create();
}

CSDcard::~CSDcard() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CSDcard::Create() {
    // Cleared before the thread starts; done afterwards, it could overwrite the descriptor the
    // thread has just stored.
    m_socketFd.store(-1);
    return StartThread(kPeriodMs, SDcardThreadMain);
}

// Slot 0 is the only one accepted. The result is true for a bad index, so callers use it as a
// guard and return their own failure value.
bool CSDcard::BadSlot(int slot, const char* what) {
    if (slot == 0) return false;
    DrvDebug(-1, "%s sd index error : %d\n", what, slot);
    return true;
}

// Logs the text between two rules of the given number of dashes. The formatted text is cut at 255
// characters.
void CSDcard::Event(int dashes, const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const std::string line = Repeat('-', dashes);
    DrvDebug(-1, "%s%s%s\n", kBold, line.c_str(), kPlain);
    DrvDebug(-1, "%s%s%s\n", kBold, text, kPlain);
    DrvDebug(-1, "%s%s%s\n\n", kBold, line.c_str(), kPlain);
}

// Hands out a snapshot, so the slow mount, shell and statfs calls run without holding the lock and
// still see three strings that belong together.
CSDcard::Paths CSDcard::CopyPaths() {
    std::lock_guard<std::mutex> lock(m_pathLock);
    return m_paths;
}

// Clears all three paths first, the mount path included, and a null name leaves them empty. Search
// writes the mount path in a second locked step, so a copy taken in between has a device but no
// mount path; Mount and Umount treat that as nothing to work on.
void CSDcard::SetPaths(const char* partName) {
    std::lock_guard<std::mutex> lock(m_pathLock);
    memset(&m_paths, 0, sizeof m_paths);
    if (partName == nullptr) return;
    snprintf(m_paths.partName, sizeof m_paths.partName, "%s", partName);
    snprintf(m_paths.devPath, sizeof m_paths.devPath, "/dev/%s", partName);
}

bool CSDcard::Pause(int ms) { return StopWait(ms); }

// Only status 1 counts as ready. An exFAT card, status 7, is mounted but gives 0 here.
int CSDcard::SDReady(int slot) {
    if (BadSlot(slot, "SDReady")) return 0;
    return m_status.load() == 1 ? 1 : 0;
}

// Stores the code without a range check and without telling the UI; SendSDStatus is the call that
// reports it.
int CSDcard::SetSDStatus(int slot, int code) {
    Call("SetSDStatus(%d,%d)", slot, code);
    if (BadSlot(slot, "SetSDStatus")) return 0;
    m_status.store(code);
    return 1;
}

// A bad slot gives -1 because 0 is a real status, the one for an empty slot.
int CSDcard::GetSDStatus(int slot) {
    if (BadSlot(slot, "GetSDStatus")) return -1;
    return m_status.load();
}

// The pointer leads into m_paths: the caller must not free it, and its text changes when a later
// search calls SetPaths. An empty string means no device has been found.
const char* CSDcard::GetSDDevName(int slot) {
    if (BadSlot(slot, "GetSDDevName")) return nullptr;
    std::lock_guard<std::mutex> lock(m_pathLock);
    return m_paths.devPath;
}

const char* CSDcard::GetSDMountPathName(int slot) {
    if (BadSlot(slot, "GetSDMountPathName")) return nullptr;
    std::lock_guard<std::mutex> lock(m_pathLock);
    return m_paths.mountPath;
}

// Looks for the first partition, then for the bare block device, and leaves the paths filled on
// success or empty on failure. Each failed attempt is followed by a wait, the last one too: five
// plain attempts take about 2.5 seconds, two with redetect about 4 seconds. A false from Pause
// ends the search at once.
int CSDcard::Search(int slot, int attempts, bool redetect) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        char part[64];
        snprintf(part, sizeof part, "%sp1", kBlock);
        bool found = BoardAccess(("/dev/" + std::string(part)).c_str(), F_OK) == 0;
        if (!found) {
            // A card without a partition table: the whole block device.
            snprintf(part, sizeof part, "%s", kBlock);
            found = BoardAccess(("/dev/" + std::string(part)).c_str(), F_OK) == 0;
        }
        if (found) {
            SetPaths(part);
            {
                std::lock_guard<std::mutex> lock(m_pathLock);
                snprintf(m_paths.mountPath, sizeof m_paths.mountPath, "%s", kMountPath);
            }
            const Paths p = CopyPaths();
            DrvDebug(-1, "SDcard[%d] %d(retry:%d) - mmc:%s, dev:%s, mount:%s\n", slot, 1, attempt, p.partName,
                     p.devPath, p.mountPath);
            return 1;
        }
        SetPaths(nullptr);
        // Writing 1 to the host controller's redetect file asks for a new card scan, which needs
        // the longer wait before the device node is looked for again.
        if (redetect) {
            char cmd[160];
            snprintf(cmd, sizeof cmd, "echo 1 > %s", kRedetectFile);
            BoardShell(cmd);
            printf("Retry SD card Inset command\n");
            if (!Pause(2000)) return 0;
        } else if (!Pause(500)) {
            return 0;
        }
        DrvDebug(-1, "SDcard[%d] %d(retry:%d). SD found retry.\n", slot, 0, attempt);
    }
    const Paths p = CopyPaths();
    DrvDebug(-1, "SDcard[%d] %d(retry:%d) - mmc:%s, dev:%s, mount:%s\n", slot, 0, attempts, p.partName, p.devPath,
             p.mountPath);
    return 0;
}

int CSDcard::FindDevice(int slot) { return Search(slot, 5, false); }

int CSDcard::FindDeviceRedetect(int slot) {
    if (BadSlot(slot, "FindDeviceRedetect")) return 0;
    return Search(slot, 2, true);
}

// Gives 1 when the insert file's text contains "inserted". If the command cannot be started the
// answer is also 1, so FirstCheck then reports an error status and not an empty slot.
int CSDcard::SDInsertCheck(int slot) {
    if (slot != 0) return 0;
    char cmd[160];
    snprintf(cmd, sizeof cmd, "cat %s", kInsertFile);
    FILE* p = BoardPopen(cmd, "r");
    if (p == nullptr) {
        DrvDebug(-1, "popen(%s) failed", cmd);
        return 1;
    }
    char text[256] = {};
    const size_t n = fread(text, 1, sizeof text - 1, p);
    text[n] = '\0';
    BoardPclose(p);
    const bool inserted = strstr(text, "inserted") != nullptr;
    printf("%s\n", inserted ? "sdcard insert" : "sdcard detection failed, re insert!!");
    return inserted ? 1 : 0;
}

// Success is decided by what statfs sees at the mount path, not by the mount call alone. A vfat
// mount therefore only sets madeLast and goes round again, and the next pass confirms it and
// returns 1. An exFAT mount is confirmed within its own pass. The mount type ends as 1 for FAT, 2
// for exFAT, or 0 after failure unless the final extra pass mounted vfat once more.
int CSDcard::Mount(int slot) {
    bool madeLast = false;
    // Passes run from 0 to 19. Pass 20 happens only when pass 19 has just mounted vfat, so that
    // this last mount still gets its confirming look.
    for (int pass = 0; pass < kMountPasses || (pass == kMountPasses && madeLast); ++pass) {
        madeLast = false;
        m_mountType.store(0);
        const Paths p = CopyPaths();
        if (p.devPath[0] == '\0' || p.mountPath[0] == '\0') {
            DrvDebug(-1, "SD[%d] is NULL. mount skip. retry:%d\n", slot, pass);
            continue;
        }
        struct statfs st {};
        const int ret = BoardStatfs(p.mountPath, &st);
        // Saved at once, since the logging and file system calls that follow may change errno.
        const int statErrno = errno;
        if (ret == 0 && st.f_type == MSDOS_SUPER_MAGIC) {
            m_mountType.store(1);
            DrvDebug(0, "SD[%d] is FAT(%s:0x%x). already sd is mount(%d).\n", slot, p.mountPath,
                     static_cast<unsigned>(st.f_type), pass);
            return 1;
        }
        // The magic number says FUSE, not exFAT itself; it is read as exFAT because mount.exfat is
        // the FUSE mount used below.
        if (ret == 0 && st.f_type == FUSE_SUPER_MAGIC) {
            m_mountType.store(2);
            DrvDebug(0, "SD[%d] is exFAT(%s:0x%x). already sd is mount(%d).\n", slot, p.mountPath,
                     static_cast<unsigned>(st.f_type), pass);
            return 1;
        }
        DrvDebug(0, "SD[%d] mount try(%d).(ret:%d, f_type:%x). error:%d(%s)\n", slot, pass, ret,
                 static_cast<unsigned>(ret == 0 ? st.f_type : 0), statErrno, strerror(statErrno));
        // Releases whatever else is mounted at the path before trying again. The result is
        // ignored, as having nothing mounted there is the normal case.
        BoardUmountFs(p.mountPath);
        BoardSync(p.mountPath);
        if (BoardMountFs(p.devPath, p.mountPath, "vfat", 0, "") == 0) {
            BoardSync(p.mountPath);
            m_mountType.store(1);
            DrvDebug(0, "SD[%d] vfat mount ok(%d). (mount:%s -> %s)\n", slot, pass, p.devPath, p.mountPath);
            madeLast = true;
            continue;
        }
        // Keeps the reason the vfat mount failed; the exFAT command and the statfs after it could
        // replace it before the failure is logged.
        const int mountErrno = errno;
        char cmd[200];
        snprintf(cmd, sizeof cmd, "mount.exfat -o nonempty %s %s", p.devPath, p.mountPath);
        BoardShell(cmd);
        BoardSync(p.mountPath);
        if (BoardStatfs(p.mountPath, &st) == 0 && st.f_type == FUSE_SUPER_MAGIC) {
            m_mountType.store(2);
            DrvDebug(0, "SD[%d] exfat mount ok(%d). (mount:%s -> %s)\n", slot, pass, p.devPath, p.mountPath);
            return 1;
        }
        DrvDebug(-1, "SD[%d] mount failed. retry:%d, error:%d(%s)\n", slot, pass, mountErrno, strerror(mountErrno));
    }
    return 0;
}

// Returns 1 when the card was unmounted and also when there was nothing to unmount: no mount type,
// no path, or a file system at the path that is neither FAT nor FUSE. Only eleven failed attempts
// give 0.
int CSDcard::Umount(int slot) {
    BoardShell("ps");
    const Paths p = CopyPaths();
    DrvDebug(0, "Umount. status:%d, index:%d, path:%s, %d", m_mountType.load(), slot, p.mountPath, m_status.load());
    if (m_mountType.load() == 0 || p.mountPath[0] == '\0') {
        DrvDebug(-1, "SD[%d] is NULL. umount skip.\n", slot);
        return 1;
    }
    struct statfs st {};
    const int ret = BoardStatfs(p.mountPath, &st);
    if (ret != 0 || (st.f_type != MSDOS_SUPER_MAGIC && st.f_type != FUSE_SUPER_MAGIC)) {
        DrvDebug(0, "SD[%d] is Not FAT(%s - %d, %x). umount skip.\n", slot, p.mountPath, ret,
                 static_cast<unsigned>(ret == 0 ? st.f_type : 0));
        return 1;
    }
    DrvDebug(0, "SD[%d] is FAT(%s). umount try.\n", slot, p.mountPath);
    for (int attempt = 1; attempt <= kUmountAttempts; ++attempt) {
        // Each attempt flushes first and waits 100 ms, giving processes that still hold files a
        // chance to let go.
        BoardSync(p.mountPath);
        usleep(100 * 1000);
        if (BoardUmountFs(p.mountPath) == 0) {
            m_mountType.store(0);
            DrvDebug(0, "SD[%d] is FAT(%s). umount ok(%d).\n", slot, p.mountPath, attempt);
            return 1;
        }
        // After the last attempt no list of users is needed, so the loop ends before fuser, which
        // otherwise logs the processes that keep the mount busy.
        if (attempt == kUmountAttempts) break;
        const int e = errno;
        DrvDebug(-1, "umount retry[%d]. error:%d(%s)\n", attempt, e, strerror(e));
        const std::string line = Repeat('=', 56);
        DrvDebug(-1, "%s\n", line.c_str());
        char cmd[160];
        snprintf(cmd, sizeof cmd, "fuser -m %s", p.mountPath);
        BoardShell(cmd);
        DrvDebug(-1, "%s\n", line.c_str());
    }
    // The type is cleared even though the unmount failed, so a following Umount skips until Mount
    // has set it again.
    m_mountType.store(0);
    DrvDebug(-1, "Fail, umount(%d).", kUmountAttempts);
    return 0;
}

// Sets the sizes to 0 before asking, so a failed statfs leaves no figures from an earlier card.
// The result is the total in megabytes, or 0 on failure.
int CSDcard::DiskSize(int slot) {
    m_totalMB.store(0);
    m_clusterKB.store(0);
    m_freeMB.store(0);
    const Paths p = CopyPaths();
    struct statfs st {};
    if (BoardStatfs(p.mountPath, &st) != 0) {
        DrvDebug(-1, "SD[%d] DiskSize. %s statfs error:%d(%s)\n", slot, p.mountPath, errno, strerror(errno));
        return 0;
    }
    DrvDebug(3, "f_type    - %x\n", static_cast<unsigned>(st.f_type));
    DrvDebug(3, "f_bsize   - %d\n", static_cast<int>(st.f_bsize));
    DrvDebug(3, "f_blocks  - %d\n", static_cast<int>(st.f_blocks));
    DrvDebug(3, "f_bfree   - %d\n", static_cast<int>(st.f_bfree));
    DrvDebug(3, "f_bavail  - %d\n", static_cast<int>(st.f_bavail));
    DrvDebug(3, "f_files   - %d\n", static_cast<int>(st.f_files));
    DrvDebug(3, "f_ffree   - %d\n", static_cast<int>(st.f_ffree));
    DrvDebug(3, "f_fsid    - %d\n", st.f_fsid.__val[0]);
    DrvDebug(3, "f_namelen - %d\n", static_cast<int>(st.f_namelen));
    const int32_t clusterKB = static_cast<int32_t>(st.f_bsize / 1024);
    m_clusterKB.store(clusterKB);
    if (st.f_blocks != 0) {
        // Dividing the block count before multiplying keeps the product small, at the cost of
        // dropping a remainder of up to 1023 blocks. With 32768-byte blocks clusterKB is 32, and
        // 488448 blocks give 477 * 32 = 15264 MB.
        m_totalMB.store(static_cast<int32_t>(static_cast<uint32_t>(st.f_blocks / 1024) * clusterKB));
        m_freeMB.store(static_cast<int32_t>(static_cast<uint32_t>(st.f_bavail / 1024) * clusterKB));
    }
    DrvDebug(0, "SD[%d] DiskSize:%d MBytes, FreeSize:%d MBytes, Cluster:%d KBytes\n", slot, m_totalMB.load(),
             m_freeMB.load(), m_clusterKB.load());
    return m_totalMB.load();
}

// Tries the extended register first, then the card-specific one; the first source that yields a
// line decides and the other is not read. With no readable source the result is 0, not protected.
int CSDcard::WriteProtectCheck(int slot) {
    if (BadSlot(slot, "WriteProtectCheck")) return 0;
    int result = 0;
    const char* decided = "";
    for (const char* source : {kExtCsdFiles, kCsdFile}) {
        // An SD card has no extended register: a missing file is an answer,
        // not an error to show on every start.
        char cmd[160];
        snprintf(cmd, sizeof cmd, "cat %s 2>/dev/null", source);
        char line[256] = {};
        bool opened = false;
        if (!FirstLine(cmd, line, sizeof line, &opened)) {
            if (!opened) {
                DrvDebug(0, "SD%d Write Protect Path Open Error:%s\n", slot, source);
            } else {
                DrvDebug(0, "SD%d Write Protect Data Empty\n", slot);
            }
            continue;
        }
        DrvDebug(0, "SD%d Write Protect Path:%s\n", slot, source);
        size_t len = strlen(line);
        // The line end must go before the digit is picked, because its position is counted from
        // the end of the text.
        if (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        DrvDebug(0, "SD%d Write Protect Data(%d):%s\n", slot, static_cast<int>(len), line);
        decided = source;
        if (len > 3) {
            // The card-specific data register's temporary and permanent
            // write-protect bits (12 and 13) are the low bits of this digit.
            const char digit[2] = {line[len - 4], '\0'};
            const int value = static_cast<int>(strtol(digit, nullptr, 16));
            if ((value & 0x3) != 0) {
                DrvDebug(-1, "\n\nSD%d Write Protect(%s, %x)\n\n", slot, line, value);
                result = 1;
            }
        }
        break;
    }
    DrvDebug(0, "SD%d Write Protect Check. Result:%d(%s)\n", slot, result, decided);
    return result;
}

// Returns 0 for a read-only mount, 1 otherwise and -1 when the command cannot start; CheckStatus
// reacts only to 0. No matching mount line leaves the output empty and also gives 1.
int CSDcard::ReadOnlyCheck(int slot) {
    const Paths p = CopyPaths();
    char cmd[256];
    // The text after the opening bracket is the option list: "/dev/mmcblk0p1 on /mnt/mmc type vfat
    // (ro,relatime)" yields "ro,relatime)", which starts with "ro".
    snprintf(cmd, sizeof cmd, "mount | grep '%s' | awk 'BEGIN{FS=\"(\"}{printf $2}'", p.devPath);
    FILE* pipe = BoardPopen(cmd, "r");
    int result = -1;
    char out[256] = {};
    if (pipe != nullptr) {
        const size_t n = fread(out, 1, sizeof out - 1, pipe);
        out[n] = '\0';
        BoardPclose(pipe);
        result = 1;
        if (strncmp(out, "ro", 2) == 0) {
            DrvDebug(-1, "SD%d Read-Only detected(%s)", slot, out);
            result = 0;
        }
    }
    DrvDebug(0, "SD%d Read-Only Check. Result:%d(%s)", slot, result, out);
    return result;
}

// Grades the card, the first failing test deciding: 5 for no mount, a read-only mount or small
// clusters, 8 for write protection, 7 for exFAT, 4 for too little space. A good card stores
// nothing, so the caller must set status 1 beforehand, as FirstCheck does.
int CSDcard::CheckStatus(int slot) {
    if (Mount(slot) == 0) {
        m_status.store(5);
        Event(24, "[EVENT] SD%d NEED FORMAT", slot);
        return m_status.load();
    }
    if (WriteProtectCheck(slot) >= 1) {
        m_status.store(8);
        Event(32, "[EVENT] SD%d Write Protect ERROR", slot);
        return m_status.load();
    }
    if (ReadOnlyCheck(slot) == 0) {
        m_status.store(5);
        Event(28, "[EVENT] SD%d Read-Only ERROR", slot);
        return m_status.load();
    }
    if (m_mountType.load() == 2) {
        m_status.store(7);
        Event(18, "[EVENT] SD%d EXFAT", slot);
        return m_status.load();
    }
    DiskSize(slot);
    DrvDebug(0, "SD[%d] Cluster size:%d KBytes\n", slot, m_clusterKB.load());
    // A 15264 MB card with 32 KB clusters passes both tests and keeps its status. The same card
    // with 16 KB clusters gets 5, and one of 7600 MB gets 4 whatever its clusters are.
    if (m_totalMB.load() <= 9215) {
        m_status.store(4);
        Event(24, "[EVENT] SD%d NOT SUPPORT", slot);
    } else if (m_clusterKB.load() > 31) {
        Event(19, "[EVENT] SD%d INSERT", slot);
    } else {
        m_status.store(5);
        Event(24, "[EVENT] SD%d NEED FORMAT", slot);
    }
    return m_status.load();
}

// Whole percent, rounded down: 5000 MB free of 15264 gives 32. A total of 0, as before any size
// was read, gives 0 and avoids the division; a free figure above the total, possible while
// DiskSize is updating them, gives 0 as well.
int CSDcard::GetFreeRate(int slot) {
    if (BadSlot(slot, "GetFreeRate")) return 0;
    const int64_t total = m_totalMB.load();
    const int64_t free = m_freeMB.load();
    if (total == 0 || free > total) return 0;
    return static_cast<int>(free * 100 / total);
}

// The order is total MB, cluster KB, free MB. The three are loaded one by one, so they can mix old
// and new values during an update.
int CSDcard::GetDiskInfo(int slot, int32_t info[3]) {
    info[0] = m_totalMB.load();
    info[1] = m_clusterKB.load();
    info[2] = m_freeMB.load();
    (void)slot;
    return 1;
}

int CSDcard::GetClusterSize(int slot) {
    DrvDebug(0, "SD[%d] Cluster size:%d KBytes\n", slot, m_clusterKB.load());
    return m_clusterKB.load();
}

// Sets the first partition's type in the master boot record to FAT32 and reads it back. Failures
// are only logged, since there is no result to return.
void CSDcard::FixPartitionType() {
    DrvDebug(0, "FAT32 info update start\n");
    char disk[40], part[48];
    snprintf(disk, sizeof disk, "/dev/%s", kBlock);
    snprintf(part, sizeof part, "%sp1", disk);
    // Without a partition node sector 0 may belong to the file system itself, so it must not be
    // patched as a partition table.
    if (BoardAccess(part, F_OK) != 0) {
        DrvDebug(0, "MMCBLOCK(%s) file is not exist. No Partition Info.  Error:%d(%s)", part, errno, strerror(errno));
        DrvDebug(0, "FAT32 info update end\n");
        return;
    }
    // Read and written in place: a truncating open would wipe an image file.
    FILE* f = BoardFopen(disk, "r+b");
    if (f == nullptr) {
        DrvDebug(-1, "MMCBLOCK(%s) Open Error:%d(%s)\n", disk, errno, strerror(errno));
        DrvDebug(0, "FAT32 info update end\n");
        return;
    }
    unsigned char mbr[512];
    if (fread(mbr, 1, sizeof mbr, f) != sizeof mbr) {
        DrvDebug(-1, "MMCBLOCK(%s) Read Error:%d(%s)\n", disk, errno, strerror(errno));
    } else if (mbr[450] == 0x0C) {
        DrvDebug(0, "MMCBLOCK(%s) Already info OK. %02X", disk, mbr[450]);
    } else {
        mbr[450] = 0x0C;
        // C requires a reposition between reading and writing on one stream. The flush makes a
        // write error show up here, before the check read.
        if (fseek(f, 0, SEEK_SET) != 0 || fwrite(mbr, 1, sizeof mbr, f) != sizeof mbr || fflush(f) != 0) {
            DrvDebug(-1, "MMCBLOCK(%s) Write Error:%d(%s)\n", disk, errno, strerror(errno));
        } else {
            unsigned char check[512];
            if (fseek(f, 0, SEEK_SET) != 0 || fread(check, 1, sizeof check, f) != sizeof check) {
                DrvDebug(-1, "MMCBLOCK(%s) Verify Read Error:%d(%s)\n", disk, errno, strerror(errno));
            } else {
                DrvDebug(0, "MMCBLOCK(%s) Verify %s. %02X", disk, check[450] == 0x0C ? "OK" : "ERROR", check[450]);
            }
        }
    }
    fclose(f);
    DrvDebug(0, "FAT32 info update end\n");
}

int CSDcard::SDFormat(int slot) {
    Call("SDFormat(%d)", slot);
    if (BadSlot(slot, "SDFormat")) return 0;
    const Paths p = CopyPaths();
    if (p.mountPath[0] == '\0') {
        DrvDebug(-1, "SD[%d] Format Error. Invalid status:%d,%s. ret:%d\n", slot, m_mountType.load(), p.mountPath, 1);
        return 1;
    }
    // The unmount comes before mkfs.fat so that the device is not formatted while in use; the
    // paths were copied beforehand and serve the whole sequence.
    Umount(slot);
    char cmd[300];
    // 64 sectors of 512 bytes make 32 KB clusters, which is what CheckStatus demands with its
    // limit of more than 31 KB.
    snprintf(cmd, sizeof cmd, "mkfs.fat -I -v -n %s -s64 -F32 %s", m_label, p.devPath);
    DrvDebug(0, "SD[%d] Format:%s\n", slot, cmd);
    const int made = BoardShell(cmd);
    DrvDebug(0, "SD[%d] Format Done\n", slot);
    BoardSync(p.mountPath);
    sleep(1);
    const int mounted = Mount(slot);
    // A format that did not run leaves the old card as it was: reported as
    // failed even when the old file system mounts again, and its partition
    // table is not touched.
    const bool formatted = made == 0;
    if (!formatted) DrvDebug(-1, "SD[%d] Format Error. mkfs.fat result:%d\n", slot, made);
    // Status 1 needs all three: a successful format, a mount, and FAT as the mounted type.
    // Otherwise the earlier status stays.
    if (formatted && mounted > 0 && m_mountType.load() == 1) m_status.store(1);
    DrvDebug(0, "SD[%d] Format Mount:%d, SDStatus:%d\n", slot, mounted, m_status.load());
    if (formatted) FixPartitionType();
    return formatted && mounted > 0 ? 1 : 0;
}

int CSDcard::SendSDStatus() {
    Call("SendSDStatus()");
    const int32_t status = m_status.load();
    const int32_t total = m_totalMB.load();
    Event(40, "[EVENT] SD STATUS(SD0:%d,%dM,SD1:%d,%dM)", status, total, 0, 0);
    SD_STATUS_INFO info{status, total, 0, 0};
    AppUiMsgSendSDStatus(APP_MSG_ID_UI_SD_STATUS, info);
    return 1;
}

// Returns 1 for a vfat or FUSE mount, -1 for another file system type, and 0 when not mounted,
// when the table cannot be opened or for a bad slot. Callers must compare with 1, as -1 also
// counts as true.
int CSDcard::IsMount(int slot) {
    if (BadSlot(slot, "IsMount")) return 0;
    const Paths p = CopyPaths();
    FILE* f = BoardFopen("/proc/mounts", "r");
    if (f == nullptr) {
        DrvDebug(-1, "SD[%d] IsMount - %s open error:%d(%s)\n", slot, "/proc/mounts", errno, strerror(errno));
        return 0;
    }
    char line[512];
    int result = 0;
    bool found = false;
    while (!found && fgets(line, sizeof line, f) != nullptr) {
        char dev[512] = {}, dir[512] = {}, type[512] = {};
        if (sscanf(line, "%511s %511s %511s", dev, dir, type) != 3) continue;
        DrvDebug(3, "mounts : %s(%s, %s, %s)\n", line, dev, dir, type);
        // Device and directory must both match, so the card mounted elsewhere, or something else
        // mounted on the path, does not count.
        if (strcmp(dev, p.devPath) != 0 || strcmp(dir, p.mountPath) != 0) continue;
        found = true;
        // Only the first four letters are compared, which lets "fuseblk" pass as well as "fuse".
        if (strncmp(type, "vfat", 4) == 0) {
            DrvDebug(0, "SD[%d] IsMount - FAT mount : %s, %s, %s\n", slot, dev, dir, type);
            result = 1;
        } else if (strncmp(type, "fuse", 4) == 0) {
            DrvDebug(0, "SD[%d] IsMount - exFAT mount : %s, %s, %s\n", slot, dev, dir, type);
            result = 1;
        } else {
            DrvDebug(0, "SD[%d] IsMount - Not FAT mount : %s, %s, %s\n", slot, dev, dir, type);
            result = -1;
        }
    }
    fclose(f);
    if (!found) DrvDebug(0, "SD[%d] IsMount - no mount : %s, %s\n", slot, p.devPath, p.mountPath);
    return result;
}

int CSDcard::UmountAll() {
    Call("UmountAll()");
    DrvDebug(0, "All sd umount.\n");
    Umount(0);
    return 1;
}

void CSDcard::FirstCheck() {
    m_totalMB.store(0);
    m_clusterKB.store(0);
    m_freeMB.store(0);
    m_mountType.store(0);
    if (FindDevice(0) != 0) {
        // Set before the grading because CheckStatus leaves the status alone for a good card.
        m_status.store(1);
        CheckStatus(0);
    } else if (SDInsertCheck(0) == 1) {
        DrvDebug(-1, "SD%d device is not found. but sd is insterted. What???\n", 0);
        m_status.store(2);
        Event(18, "[EVENT] SD%d ERROR", 0);
    } else {
        m_status.store(0);
        Event(18, "[EVENT] SD%d EMPTY", 0);
    }
    // A driver destroyed during its first check reports nothing.
    if (m_run.load() == 0) return;
    const int32_t status = m_status.load();
    const int32_t total = m_totalMB.load();
    Event(40, "[EVENT] SD STATUS(SD0:%d,%dM,SD1:%d,%dM)", status, total, -1, 0);
    SD_STATUS_INFO info{status, total, -1, 0};
    AppUiMsgSendSDStatus(APP_MSG_ID_UI_SD_STATUS, info);
}

// Kernel messages start with a line such as "add@/devices/.../block/mmcblk0", ended by a NUL, so
// the searches see only this first string and not the key=value fields after it.
void CSDcard::HandleMessage(const char* text) {
    if (strstr(text, "add@") != nullptr) {
        if (strstr(text, "mmcblk0") == nullptr && strstr(text, "mmcblk1") == nullptr) return;
        DrvDebug(3, "Mount MSG(%d, index:%d) : %s\n", m_mountType.load(), 0, text);
        if (FindDevice(0) == 0) {
            DrvDebug(-1, "SD%d is inserted. but device is not found.\n", 0);
        } else {
            Mount(0);
            const int32_t status = m_status.load();
            // One insertion can bring separate messages for the disk and its partition; once the
            // status is 1 or 7, later ones do not notify the UI again.
            if (status == 1 || status == 7) {
                DrvDebug(-1, "SD[%d] is already ready(READY)\n", 0);
            } else {
                m_status.store(1);
                Event(18, "[EVENT] SD%d READY", 0);
                AppUiMsgSendParam(APP_MSG_ID_UI_SD_RE_INSERT, 0);
            }
        }
    }
    if (strstr(text, "remove@") != nullptr && (strstr(text, "mmcblk0") != nullptr || strstr(text, "mmcblk1") != nullptr)) {
        m_mountType.store(0);
        DrvDebug(3, "Umount SD%d MSG(%d) : %s\n", 0, m_mountType.load(), text);
        // The same guard for removal: only the message that takes the status from non-zero to 0
        // reaches the UI.
        if (m_status.load() != 0) {
            m_status.store(0);
            Event(19, "[EVENT] SD%d REMOVE", 0);
            AppUiMsgSendParam(APP_MSG_ID_UI_SD_REMOVE, 0);
        } else {
            DrvDebug(-1, "SD[%d] is already removed(NO DISK)\n", 0);
        }
    }
}

void CSDcard::SDcardThread() {
    DrvDebug(0, "start Thread\n");
    int fd = -1;
    for (int retry = 0; m_run.load() != 0; ++retry) {
        fd = BoardUeventSocket();
        if (fd >= 0) break;
        DrvDebug(-1, "socket(%d). socket error(%d, %s). RETRY(%d)\n", fd, errno, strerror(errno), retry);
        Pause(100);
    }
    if (fd >= 0 && BoardUeventBind(fd, kUeventGroups) != 0) {
        DrvDebug(-1, "bind error(%d, %s).\n", errno, strerror(errno));
        close(fd);
        fd = -1;
    }
    if (fd >= 0) {
        m_socketFd.store(fd);
        DrvDebug(0, "m_socketFd : %d\n", fd);
        // Runs after the bind, so card events arriving during this slow check wait in the socket
        // and are handled by the loop afterwards.
        FirstCheck();
    }
    while (fd >= 0 && m_run.load() != 0) {
        // While disabled the events stay queued; waiting on the socket then
        // would return at once for every pass.
        if (m_enable.load() == 0) {
            Pause(m_period.load());
            continue;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        // The timeout, 100 ms at the starting period, lets the loop notice a stop or a disable
        // even when no event arrives. Set and timeout are built anew on each pass because select
        // changes them.
        timeval tv{0, m_period.load() * 1000};
        const int ready = select(fd + 1, &set, nullptr, nullptr, &tv);
        if (ready < 0) {
            DrvDebug(-1, "Select Error(%d, %s)!!!\n", errno, strerror(errno));
            Pause(m_period.load());
            continue;
        }
        // The enable flag is read again because it may have changed during the wait; the message
        // then stays queued until the driver is enabled.
        if (ready == 0 || !FD_ISSET(fd, &set) || m_enable.load() == 0) continue;
        // One byte short of the buffer, so the text always ends in a NUL.
        char buf[4096];
        memset(buf, 0, sizeof buf);
        iovec iov{buf, sizeof buf - 1};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        const ssize_t len = recvmsg(fd, &msg, 0);
        if (len < 0) {
            DrvDebug(-1, "recvmsg error(%d, %s).\n", errno, strerror(errno));
            continue;
        }
        DrvDebug(4, "len - %d, buf - %s\n", static_cast<int>(len), buf);
        HandleMessage(buf);
    }
    // Also reached when no socket could be opened or bound, so the flags show the thread as
    // stopped in that case too.
    if (fd >= 0) close(fd);
    m_run.store(0);
    m_socketFd.store(-1);
    m_enable.store(0);
    DrvDebug(2, "end Thread\n");
}
