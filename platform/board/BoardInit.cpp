/*
 * Builds a folder on the host that stands in for the board's file system, and sets input values in
 * it. BoardInit lays down directories, default files and device links, then the screen, the card,
 * the tool stubs and the program links. It can run again on the same root: files already there
 * keep their content, links are made anew, and the bench inputs go back to their defaults through
 * BoardSetValue. The two voltage functions turn volts into converter readings, one for the plain
 * conversion and one for what the supply driver reports.
 */
#include "BoardInit.h"
#include "BoardNetConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "BoardAudio.h"
#include "BoardCard.h"
#include "BoardChange.h"
#include "BoardDefaults.h"
#include "BoardScreen.h"
#include "BoardStubs.h"

namespace {

constexpr const char* kSupplyAdc = "/sys/devices/platform/gpadc_iio/gp1data";
constexpr const char* kIgnition = "/sys/devices/platform/soc/gpiokey/acc_raw";
constexpr const char* kCardSlot = "/sys/devices/platform/soc/sdc0/sunxi_insert";

// Makes each prefix in turn: "/a/b" gives an empty prefix, which is skipped, then "/a" and "/a/b".
// EEXIST counts as success, so a path that is partly there is completed.
bool MakeDirs(const std::string& path) {
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        i = j + 1;
    }
    return true;
}

// A file directly below "/" gives an empty string, for which MakeDirs has nothing to make and
// succeeds.
std::string DirOf(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? "." : p.substr(0, s);
}

bool WriteFileIfAbsent(const std::string& path, const char* content, mode_t mode) {
    if (access(path.c_str(), F_OK) == 0) return true;
    if (!MakeDirs(DirOf(path))) return false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // O_EXCL keeps a file that appeared since the access check; its presence is as good as having
    // written it.
    if (fd < 0) return errno == EEXIST;
    size_t len = strlen(content);
    bool ok = write(fd, content, len) == static_cast<ssize_t>(len);
    return close(fd) == 0 && ok;
}

bool Relink(const std::string& target, const std::string& link) {
    // symlink fails on a name that exists, so the old link goes first. The result is ignored
    // because there may be none yet.
    unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

std::string SelfDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    // readlink adds no terminator, which is why one byte of the buffer was held back.
    buf[n] = '\0';
    return DirOf(buf);
}

std::string HostTool(const std::string& name) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        std::string p = std::string(dir) + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

bool IsEmptyDir(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be listed counts as not empty, so BoardInit refuses it rather than
    // filling it.
    if (d == nullptr) return false;
    bool empty = true;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) empty = false;
    }
    closedir(d);
    return empty;
}

const char* DefaultOf(const char* boardPath) {
    for (const BoardDefaultFile* f = kBoardDefaultFiles; f->path != nullptr; ++f) {
        if (strcmp(f->path, boardPath) == 0) return f->content;
    }
    return "";
}

// The inputs of a unit on the bench: the supply and ignition as after init,
// no outside supply holding the board, the card back in its slot.
bool ResetInputs(const std::string& root, std::string* error) {
    for (const char* input : {kSupplyAdc, kIgnition}) {
        if (!BoardSetValue(root, input, DefaultOf(input))) {
            if (error != nullptr) *error = "cannot write " + root + input;
            return false;
        }
    }
    // The file is normally absent, so a failed unlink is no error.
    unlink((root + "/run/dc_in").c_str());
    std::string slot;
    if (FILE* f = fopen((root + kCardSlot).c_str(), "re")) {
        char buf[32] = {};
        if (fgets(buf, sizeof buf, f) != nullptr) slot = buf;
        fclose(f);
    }
    // fgets keeps the newline that BoardSetValue puts at the end of a value, so the comparison
    // includes it. A missing slot file leaves slot empty and the card alone.
    if (slot == "removed\n") {
        std::string warning;
        if (!BoardCardInsert(root, error, &warning)) return false;
    }
    return true;
}

}  // namespace

bool BoardIsRoot(const std::string& dir) {
    // What init makes first and no other folder holds together.
    struct stat st {};
    return stat((dir + "/run/journal.log").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           stat((dir + kSupplyAdc).c_str(), &st) == 0 && stat((dir + "/mnt/blackbox/bin").c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

// Returns false at the first failed step with the reason in error, which may be null. Nothing made
// up to then is taken back.
bool BoardInit(const std::string& dirIn, const std::string& programDirIn, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + strerror(errno);
        return false;
    };
    if (dirIn.empty()) {
        // fail appends the text of errno, which no system call has set here.
        errno = EINVAL;
        return fail("no board root given");
    }
    // The folder must exist before realpath can resolve it.
    if (!MakeDirs(dirIn)) return fail("cannot create " + dirIn);
    char real[PATH_MAX];
    if (realpath(dirIn.c_str(), real) == nullptr) return fail("cannot resolve " + dirIn);
    const std::string root = real;
    std::string programDir = programDirIn.empty() ? SelfDir() : programDirIn;
    // The board root's links and configuration name it from anywhere.
    if (realpath(programDir.c_str(), real) != nullptr) programDir = real;
    // A folder that holds other things is not made into a board root: init
    // would scatter the board's files among them.
    const bool existing = BoardIsRoot(root);
    if (!existing && !IsEmptyDir(root)) {
        if (error != nullptr) *error = root + " is not empty and not a board root: refused";
        return false;
    }

    for (const char* const* d = kBoardDefaultDirs; *d != nullptr; ++d) {
        if (!MakeDirs(root + *d)) return fail("cannot create " + root + *d);
    }
    for (const BoardDefaultFile* f = kBoardDefaultFiles; f->path != nullptr; ++f) {
        // Default files starting with "#!" are made executable; the mode applies only when the
        // file is first created.
        const bool script = strncmp(f->content, "#!", 2) == 0;
        if (!WriteFileIfAbsent(root + f->path, f->content, script ? 0755 : 0644)) {
            return fail("cannot write " + root + f->path);
        }
    }
    if (!MakeDirs(root + "/dev")) return fail("cannot create " + root + "/dev");
    for (const char* const* d = kBoardHostDevices; *d != nullptr; ++d) {
        if (!Relink(*d, root + *d)) return fail("cannot link " + root + *d);
    }
    // A new root has just received the default inputs; only an older one can hold values left from
    // earlier use.
    if (existing && !ResetInputs(root, error)) return false;
    if (!BoardScreenMake(root, programDir, error)) return false;
    std::string cardError;
    if (!BoardCardMake(root, &cardError)) {
        if (error != nullptr) *error = cardError;
        return false;
    }

    const std::string stub = programDir + "/boardstub";
    if (access(stub.c_str(), X_OK) != 0) return fail("no boardstub in " + programDir);
    for (const std::string& name : BoardStubNames()) {
        const BoardStubKind kind = BoardStubKindOf(name);
        std::string target = stub;
        // kLink names lead to the host's own tool, and one the host lacks is left out without
        // failing. The other names all lead to the one boardstub binary.
        if (kind == BoardStubKind::kLink) {
            target = HostTool(name);
            if (target.empty()) continue;
        }
        if (!Relink(target, root + "/bin/" + name)) return fail("cannot link " + root + "/bin/" + name);
    }
    if (!Relink(stub, root + "/usr/bin/aplay")) return fail("cannot link " + root + "/usr/bin/aplay");
    if (!BoardAudioInit(root, programDir, error)) return false;

    for (const char* const* p = kBoardPrograms; *p != nullptr; ++p) {
        const std::string built = programDir + "/" + *p;
        // A program that is not built is skipped, and a link from an earlier run then stays as it
        // was.
        if (access(built.c_str(), X_OK) != 0) continue;
        if (!Relink(built, root + "/mnt/blackbox/bin/" + *p)) return fail("cannot link " + root + "/mnt/blackbox/bin/" + *p);
    }
    // This unit's own built-in access point, never the build's shared one.
    if (!BoardWriteNetConfig(root + "/mnt/blackbox/bin/network_ap.cfg", error)) return false;
    return true;
}

// Three straight pieces, in millivolts: 12 V is 3000 mV above 9000, so 3000 * 0.14 + 1080 = 1500.
// Voltages of 1.8 V and below give 0.
int BoardAdcForVolts(double volts) {
    const double mv = volts * 1000.0;
    double adc;
    if (mv <= 9000.0) {
        adc = (mv - 6000.0) * 15.0 / 100.0 + 630.0;
    } else if (mv <= 15000.0) {
        adc = (mv - 9000.0) * 14.0 / 100.0 + 1080.0;
    } else {
        adc = (mv - 15000.0) * 13.5 / 100.0 + 1915.0;
    }
    if (adc < 0) adc = 0;
    return static_cast<int>(std::lround(adc));
}

// Example: 12 V needs a raw 12350 mV, since 250 and 100 are taken off; 1549 is the first reading
// to reach it, while 1548 reports 11992.
int BoardAdcForSupply(double volts) {
    // The supply driver's reading: the piecewise conversion truncated to mV,
    // then 0.25 V less (0.4 V above 18 V) and 0.1 V less without a rear
    // camera. The lowest reading that reports at least volts is the one.
    const int want = static_cast<int>(std::lround(volts * 1000.0));
    auto reported = [](int adc) {
        const double a = adc;
        double mv;
        if (adc <= 1080) {
            mv = static_cast<float>((a - 630) * 100) / 15.0f + 6000.0f;
        } else if (adc <= 1915) {
            mv = static_cast<float>((a - 1080) * 100) / 14.0f + 9000.0f;
        } else {
            mv = static_cast<float>((a - 1915) * 100) / 13.5f + 15000.0f;
        }
        const int raw = static_cast<int>(mv);
        if (raw <= 17999 && raw - 250 <= 99) return std::max(raw - 250, 0);
        return std::max(raw - (raw > 17999 ? 400 : 250) - 100, 0);
    };
    // The reported value falls back at 18 V (raw 17999 gives 17649, raw 18000 gives 17500), so a
    // halving search would not be reliable. Up to 1.45 V the answer is 0, as reading 0 already
    // reports that much.
    for (int adc = 0; adc < 8192; ++adc) {
        if (reported(adc) >= want) return adc;
    }
    // Beyond the range of the search the highest reading stands in.
    return 8191;
}

// The path must start with "/" because it is appended to root as it is. Adding slashes at both
// ends catches a final ".." as in "/a/..", while a name such as "a..b" passes.
bool BoardSetValue(const std::string& root, const std::string& boardPath, const std::string& value) {
    if (boardPath.empty() || boardPath[0] != '/') return false;
    // A value is a file of the board: ".." could step out of the root.
    if (("/" + boardPath + "/").find("/../") != std::string::npos) return false;
    const std::string path = root + boardPath;
    if (!MakeDirs(DirOf(path))) return false;
    // Written beside and renamed, so a reader never sees a half value.
    const std::string tmp = path + ".boardctl";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string text = value;
    // Readers get exactly one line ending added when the value has none; an empty value becomes a
    // lone newline.
    if (text.empty() || text.back() != '\n') text += '\n';
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close comes first in the expression so that the descriptor is released even after a failed
    // write.
    ok = close(fd) == 0 && ok;
    // On failure the old value stays untouched. The change is counted only after the rename, so a
    // watcher that sees the count move finds the new file in place.
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    // The host models that watch board values learn of it without looking.
    BoardChangeBumpAt(root, BoardChange::kValues);
    return true;
}
