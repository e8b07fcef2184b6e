#include "BoardInit.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "BoardCard.h"
#include "BoardDefaults.h"
#include "BoardScreen.h"
#include "BoardStubs.h"

namespace {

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

std::string DirOf(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? "." : p.substr(0, s);
}

bool WriteFileIfAbsent(const std::string& path, const char* content, mode_t mode) {
    if (access(path.c_str(), F_OK) == 0) return true;
    if (!MakeDirs(DirOf(path))) return false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errno == EEXIST;
    size_t len = strlen(content);
    bool ok = write(fd, content, len) == static_cast<ssize_t>(len);
    return close(fd) == 0 && ok;
}

bool Relink(const std::string& target, const std::string& link) {
    unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

std::string SelfDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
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

}  // namespace

bool BoardInit(const std::string& dirIn, const std::string& programDirIn, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + strerror(errno);
        return false;
    };
    if (dirIn.empty()) {
        errno = EINVAL;
        return fail("no board root given");
    }
    if (!MakeDirs(dirIn)) return fail("cannot create " + dirIn);
    char real[PATH_MAX];
    if (realpath(dirIn.c_str(), real) == nullptr) return fail("cannot resolve " + dirIn);
    const std::string root = real;
    const std::string programDir = programDirIn.empty() ? SelfDir() : programDirIn;

    for (const char* const* d = kBoardDefaultDirs; *d != nullptr; ++d) {
        if (!MakeDirs(root + *d)) return fail(std::string("cannot create ") + *d);
    }
    for (const BoardDefaultFile* f = kBoardDefaultFiles; f->path != nullptr; ++f) {
        const bool script = strncmp(f->content, "#!", 2) == 0;
        if (!WriteFileIfAbsent(root + f->path, f->content, script ? 0755 : 0644)) {
            return fail(std::string("cannot write ") + f->path);
        }
    }
    if (!MakeDirs(root + "/dev")) return fail("cannot create /dev");
    for (const char* const* d = kBoardHostDevices; *d != nullptr; ++d) {
        if (!Relink(*d, root + *d)) return fail(std::string("cannot link ") + *d);
    }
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
        if (kind == BoardStubKind::kLink) {
            target = HostTool(name);
            if (target.empty()) continue;
        }
        if (!Relink(target, root + "/bin/" + name)) return fail("cannot link bin/" + name);
    }
    if (!Relink(stub, root + "/usr/bin/aplay")) return fail("cannot link /usr/bin/aplay");

    for (const char* const* p = kBoardPrograms; *p != nullptr; ++p) {
        const std::string built = programDir + "/" + *p;
        if (access(built.c_str(), X_OK) != 0) continue;
        if (!Relink(built, root + "/mnt/blackbox/bin/" + *p)) return fail(std::string("cannot link ") + *p);
    }
    return true;
}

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
    if (text.empty() || text.back() != '\n') text += '\n';
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}
