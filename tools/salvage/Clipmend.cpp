/*
 * Runs one repair from the command line to the exit code. ClipmendMain checks and parses the
 * arguments, opens the recording for update, makes the backup if one was asked for, and picks the
 * MP4 or AVI repair by the first eight bytes. Both repairs work on the same SalvageFile, and their
 * outcome goes through Finish, except when the MP4 repair returns 1. The backup has to come first,
 * because the repair writes into the recording itself.
 */
#include "Clipmend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AviRecover.h"
#include "BbArgs.h"
#include "BoardPath.h"
#include "SalvageFile.h"
#include "SalvagePrint.h"
#include "mp4/recover_mp4.h"

namespace {

constexpr size_t kCopyBuffer = 16777216;

// Printing a null pointer with %s is undefined, and output and temp stay null in the forms that do
// not set them.
const char* Shown(const char* s) { return s != nullptr ? s : "(null)"; }

void Usage() {
    SalvagePrint("clipmend: recording repair, built %s\n", __DATE__);
    SalvagePrint("  Support backup and test mode\n");
    SalvagePrint("Usage: \n");
    SalvagePrint("  Normal : clipmend <filename>\n");
    SalvagePrint("  Test : clipmend <filename> 1\n");
    SalvagePrint("  Backup : clipmend -b <backup> <filename>\n");
}

// The pointers refer into argv, so nothing is owned here; null means the form did not give that
// argument.
struct Args {
    const char* file = nullptr;
    const char* output = nullptr;
    const char* temp = nullptr;
    const char* backup = nullptr;
    bool test = false;
    bool noFill = false;
};

// The forms of the command line, told apart by the number of arguments.
bool ParseArgs(int argc, char** argv, Args* a) {
    const int n = argc - 1;
    if (n < 1 || n > 4) return false;
    if (n == 1) {
        a->file = argv[1];
    } else if (n == 2) {
        a->file = argv[1];
        // CheckArgs has run before this, so the text has already passed as a number; 1 and 2 both
        // turn test mode on.
        a->test = strtol(argv[2], nullptr, 10) != 0;
    } else if (n == 3 && strcmp(argv[1], "-b") == 0) {
        a->backup = argv[2];
        a->file = argv[3];
    } else if (n == 3 && strcmp(argv[1], "-j") == 0) {
        // argv[2], the X of the usage line, is not read: "-j 0 a.avi" repairs a.avi.
        a->file = argv[3];
        a->noFill = true;
        SalvagePrint("Do not fill junk on eos\n");
    } else if (n == 3) {
        a->file = argv[1];
        a->output = argv[2];
        a->temp = argv[3];
    } else if (strcmp(argv[1], "-b") == 0) {
        a->backup = argv[2];
        a->file = argv[3];
        a->output = argv[4];
    } else {
        a->file = argv[3];
        a->output = argv[4];
    }
    return true;
}

constexpr const char* kUsageLine = "clipmend FILE [TEST] | clipmend -b BACKUP FILE | clipmend -j X FILE";

// What the forms cannot tell apart: an option that is none of them (-h is a
// file name to them) and a test flag that is no number. 0 to go on, else the
// exit code after the refusal.
int CheckArgs(int argc, char** argv) {
    const int n = argc - 1;
    if (n < 1 || n > 4) return 0;  // the usage, as always
    const char* first = argv[1];
    // A lone "-" is not an option here and goes on as a file name.
    const bool dash = first[0] == '-' && first[1] != '\0';
    if (dash && !(strcmp(first, "-b") == 0 || strcmp(first, "-j") == 0)) {
        return BbArgRefuse("clipmend", kUsageLine, "unknown option %s", first);
    }
    // Without this, "-b old.avi" would fit the two-argument form, with "-b" as the file and
    // "old.avi" as the test flag.
    if (dash && n < 3) return BbArgRefuse("clipmend", kUsageLine, "option %s needs two more arguments", first);
    int test = 0;
    if (n == 2 && !BbArgInt(argv[2], &test)) {
        return BbArgRefuse("clipmend", kUsageLine, "the test flag '%s' is not a number", argv[2]);
    }
    return 0;
}

// Flushes the file systems the card's data sits on. The host flushes only the
// one holding the file, not every file system of the machine.
void SyncStorage(const char* path) {
#ifdef BB_TARGET_BOARD
    (void)path;
    sync();
#else
    // syncfs accepts any descriptor on the file system, so read-only is enough; when the open
    // fails, the flush is skipped.
    const int fd = BoardOpen(path, O_RDONLY);
    if (fd >= 0) {
        syncfs(fd);
        close(fd);
    }
#endif
}

// A failing step only clears ok, so the later steps still run and the file is still closed.
int Finish(SalvageFile& f, bool ok, const Args& a, const AviRecoverResult& avi) {
    // This must precede fsync, which stores only what the kernel has, not bytes still in the
    // SalvageFile buffer.
    if (!f.Flush()) ok = false;
    // EINVAL means the descriptor does not support fsync, which is not a lost write.
    if (fsync(f.Fd()) != 0 && errno != EINVAL) ok = false;
    if (!f.Close()) ok = false;
    SalvagePrint("fsync done. recovery finished.\n");
    // The cut waits until the file is closed, so no buffered write can lengthen it again. After an
    // MP4 repair rebuilt is still false and nothing is cut.
    if (a.noFill && avi.rebuilt) {
        const int ret = BoardTruncate(a.file, static_cast<off_t>(avi.riffEnd));
        SalvagePrint("recovery truncate. path:%s size:%ld ret:%d\n", a.file, static_cast<long>(avi.riffEnd), ret);
    }
    SyncStorage(a.file);
    if (!ok) {
        SalvageWarn("RECOVERY FAILED");
        return kClipmendFailed;
    }
    return kClipmendOk;
}

// The type follows the four-byte size, so head must hold eight bytes.
bool IsMp4Box(const uint8_t* head) {
    return memcmp(head + 4, "ftyp", 4) == 0 || memcmp(head + 4, "mdat", 4) == 0 || memcmp(head + 4, "moov", 4) == 0;
}

}  // namespace

int ClipmendBackup(const char* from, const char* to) {
    if (strcmp(from, to) == 0) return 4;
    // Another spelling of the same file is the same file: creating the
    // target would empty the recording.
    struct stat sf, st;
    // A target that does not exist yet fails its stat, and the copy goes ahead.
    if (BoardStat(from, &sf) == 0 && BoardStat(to, &st) == 0 && sf.st_dev == st.st_dev && sf.st_ino == st.st_ino) {
        return 4;
    }
    const int in = BoardOpen(from, O_RDONLY);
    if (in < 0) return 1;
    const int out = BoardOpen(to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) {
        close(in);
        return 2;
    }
    char* buf = static_cast<char*>(malloc(kCopyBuffer));
    // Without a buffer the loop is skipped, and the target, already created, stays empty.
    int result = buf == nullptr ? 10 : 0;
    while (result == 0) {
        const ssize_t n = read(in, buf, kCopyBuffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = 1;
        if (n <= 0) break;
        ssize_t done = 0;
        // write may take less than asked: if it takes 4096 bytes, the next try starts at buf +
        // 4096.
        while (done < n) {
            const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
        if (done < n) result = 3;
    }
    free(buf);
    close(in);
    // close can report a write error that was held back; an earlier code is kept.
    if (close(out) != 0 && result == 0) result = 3;
    return result;
}

int ClipmendMain(int argc, char** argv) {
    if (const int wrong = CheckArgs(argc, argv)) return wrong;
    Args a;
    if (!ParseArgs(argc, argv, &a)) {
        Usage();
        return kClipmendOk;
    }
    SalvagePrint("input : %s\n", Shown(a.file));
    SalvagePrint("output : %s\n", Shown(a.output));
    SalvagePrint("temp : %s\n", Shown(a.temp));

    const std::string hostPath = BoardPath(a.file);
    const int fd = BoardOpen(a.file, O_RDWR);
    if (fd < 0) {
        const int e = errno;
        SalvagePrint("Could not open %s for input/output (errno %d: %s)\n", a.file, e, strerror(e));
        return kClipmendCannotOpen;
    }
    // f owns fd from here on, so the exits below close f and not fd.
    SalvageFile f(fd);
    if (a.backup != nullptr && ClipmendBackup(a.file, a.backup) != 0) {
        SalvagePrint("Could not copy from %s to %s\n", a.file, a.backup);
        f.Close();
        return kClipmendFailed;
    }

    AviRecoverResult avi;
    uint8_t head[8] = {};
    f.Seek(0);
    // A file shorter than eight bytes is not taken for MP4 and goes to the AVI repair, which does
    // its own check.
    const bool mp4 = f.Read(head, sizeof head) == sizeof head && IsMp4Box(head);
    f.Seek(0);
    if (mp4) {
        SalvagePrint("This is MP4\n");
        const int r = recover_mp4(f);
        // With 1 the run ends without Finish: no fsync, no cut and no storage sync.
        if (r == 1) {
            f.Close();
            return kClipmendOk;
        }
        return Finish(f, r == 0, a, avi);
    }
    SalvagePrint("This is AVI\n");
    AviRecoverOptions opt;
    opt.path = a.file;
    // This points into hostPath, which must stay unchanged until AviRecover returns.
    opt.readPath = hostPath.c_str();
    opt.cardPath = strncmp(a.file, "/mnt/mmc", 8) == 0;
    opt.testMode = a.test;
    opt.noFill = a.noFill;
    const int r = AviRecover(f, opt, &avi);
    return Finish(f, r == 0, a, avi);
}
