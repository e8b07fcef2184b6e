/*
 * Translates board paths into host paths and wraps the usual file calls so that they work on the
 * translated path. The root comes from BB_BOARD_ROOT or BoardSetRoot; while it is empty, paths
 * pass through unchanged. Each wrapper sends its path through BoardPath, and the two that open
 * files first ask BoardRefusesWrite, which protects the machine's own devices when a host build
 * runs without a root. BoardWriteText adds whole-value replacement and a journal line for modelled
 * sysfs attributes.
 */
#include "BoardPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "BoardJournal.h"

namespace {

// Guards the gRoot pointer, which is null until the root is first asked for or set.
std::mutex gRootMutex;
std::string* gRoot = nullptr;

// Turns "/tmp/b//" into "/tmp/b" but keeps a lone "/". The prefix tests below look at the
// character right after the root, so it must not end in a slash.
std::string StripSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// /proc files that the board root models; every other /proc path is live.
bool IsModelledProc(std::string_view p) {
    static constexpr std::string_view kFiles[] = {"/proc/meminfo", "/proc/mounts", "/proc/interrupts",
                                                   "/proc/sys/kernel/printk"};
    for (auto f : kFiles) {
        if (p == f) return true;
    }
    return false;
}

}  // namespace

const std::string& BoardRoot() {
    std::lock_guard<std::mutex> lock(gRootMutex);
    // The environment is read once; a later change of BB_BOARD_ROOT has no effect. An unset and an
    // empty variable both mean no root.
    if (gRoot == nullptr) {
        const char* env = getenv("BB_BOARD_ROOT");
        gRoot = new std::string(env != nullptr && *env != '\0' ? StripSlashes(env) : "");
    }
    return *gRoot;
}

// Wins over the environment, also when called before the first BoardRoot. It frees the old string,
// so references that BoardRoot returned earlier end here.
void BoardSetRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(gRootMutex);
    delete gRoot;
    gRoot = new std::string(root.empty() ? "" : StripSlashes(root));
}

bool BoardIsHost() {
#ifdef BB_TARGET_BOARD
    return false;
#else
    return true;
#endif
}

namespace {

// The board path of the process's working folder: the host folder's own when
// it lies in the root, else the root's "/".
std::string BoardWorkingFolder(const std::string& root) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return "/";
    const std::string_view here(cwd);
    // The character after the prefix must be a slash or the end; otherwise /tmp/bc would count as
    // lying below /tmp/b.
    auto below = [&here](const std::string& top) {
        return !top.empty() && here.compare(0, top.size(), top) == 0 &&
               (here.size() == top.size() || here[top.size()] == '/');
    };
    // The working folder is a resolved path; the root may be named through a link.
    std::string top = root;
    if (!below(top)) {
        char real[PATH_MAX];
        if (realpath(root.c_str(), real) == nullptr) return "/";
        top = real;
        if (!below(top)) return "/";
    }
    // Either the empty string, when the process stands in the root itself, or a path that starts
    // with a slash.
    const std::string rest(here.substr(top.size()));
    return rest.empty() ? "/" : rest;
}

// folder + "/" + path with "." and ".." taken out; ".." stops at "/", as it
// does at a real root.
std::string JoinBoardPath(const std::string& folder, std::string_view path) {
    // With folder "/mnt" and path "../etc/x", parts holds mnt, loses it to "..", then takes etc
    // and x: the result is "/etc/x". Empty parts from doubled slashes are dropped.
    std::vector<std::string> parts;
    auto take = [&parts](std::string_view text) {
        size_t at = 0;
        while (at <= text.size()) {
            size_t end = text.find('/', at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view part = text.substr(at, end - at);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            at = end + 1;
        }
    };
    take(folder);
    take(path);
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

}  // namespace

// Maps a board path to its host path. With root /tmp/b, "/etc/x" becomes "/tmp/b/etc/x". A
// relative path is first made absolute on the board side and then sent through here once more.
std::string BoardPath(std::string_view p) {
    const std::string& root = BoardRoot();
    if (root.empty() || p.empty()) return std::string(p);
    // A relative path names a file of the board as every other path does: in
    // the board-side working folder.
    if (p[0] != '/') return BoardIsHost() ? BoardPath(JoinBoardPath(BoardWorkingFolder(root), p)) : std::string(p);
    // A path already below the root is returned unchanged, so mapping a path twice does not put
    // the root in front twice.
    if (p.size() >= root.size() && p.compare(0, root.size(), root) == 0 &&
        (p.size() == root.size() || p[root.size()] == '/')) {
        return std::string(p);
    }
    // /proc/mounts goes on to the root's copy, while a path such as /proc/self/maps stays with the
    // running kernel.
    if (p.compare(0, 6, "/proc/") == 0 && !IsModelledProc(p)) return std::string(p);
    // The folder itself has no trailing slash, so the test above does not catch it.
    if (p == "/proc") return std::string(p);
    std::string out = root;
    out.append(p);
    return out;
}

// The inverse of BoardPath for paths below the root: /tmp/b/etc/x gives /etc/x and the root itself
// gives "/". Other paths come back unchanged.
std::string BoardUnmapPath(std::string_view p) {
    const std::string& root = BoardRoot();
    if (root.empty()) return std::string(p);
    if (p.size() >= root.size() && p.compare(0, root.size(), root) == 0) {
        if (p.size() == root.size()) return "/";
        if (p[root.size()] == '/') return std::string(p.substr(root.size()));
    }
    return std::string(p);
}

// Gives the board path of the running program from its argv[0]. A bare name, a folder that cannot
// be resolved or one outside the root falls back to the board's bin folder.
std::string BoardProgramPath(const char* argv0) {
    const std::string& root = BoardRoot();
    if (argv0 == nullptr || root.empty() || !BoardIsHost()) return argv0 != nullptr ? argv0 : "";
    const char* slash = strrchr(argv0, '/');
    const std::string name = slash != nullptr ? slash + 1 : argv0;
    const std::string inBin = "/mnt/blackbox/bin/" + name;
    if (slash == nullptr) return inBin;
    // The folder resolved (the program itself is a link into the build).
    const std::string dir(argv0, static_cast<size_t>(slash - argv0));
    char real[PATH_MAX];
    if (realpath(dir.empty() ? "/" : dir.c_str(), real) == nullptr) return inBin;
    char realRoot[PATH_MAX];
    // real has its links resolved, but the root may be named through one, so both spellings are
    // tried. The second is null when realpath fails, and the loop skips it.
    const char* const tops[] = {root.c_str(), realpath(root.c_str(), realRoot)};
    for (const char* top : tops) {
        if (top == nullptr) continue;
        const size_t n = strlen(top);
        if (strncmp(real, top, n) == 0 && (real[n] == '\0' || real[n] == '/')) {
            return (real[n] == '\0' ? std::string() : std::string(real + n)) + "/" + name;
        }
    }
    return inBin;
}

// Collapses runs of slashes and drops a trailing one: "//a//b/" becomes "/a/b". It leaves "." and
// ".." alone and does not touch the disk.
std::string BoardSqueezePath(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// True only in a host build without a root, where these paths would reach the machine's real
// devices and kernel settings.
bool BoardRefusesWrite(const char* path) {
    if (!BoardIsHost() || !BoardRoot().empty() || path == nullptr) return false;
    return std::strncmp(path, "/sys/", 5) == 0 || std::strncmp(path, "/dev/", 5) == 0 ||
           std::strncmp(path, "/proc/", 6) == 0;
}

int BoardOpen(const char* path, int flags, mode_t mode) {
    // The access mode is a masked field in which O_RDONLY is 0, so it has to be compared and
    // cannot be tested as a bit.
    if ((flags & O_ACCMODE) != O_RDONLY && BoardRefusesWrite(path)) {
        errno = EPERM;
        return -1;
    }
    return open(BoardPath(path).c_str(), flags | O_CLOEXEC, mode);
}

FILE* BoardFopen(const char* path, const char* mode) {
    // Each mode that can write contains w, a or +; a plain "r" or "rb" passes.
    if (std::strpbrk(mode, "wa+") != nullptr && BoardRefusesWrite(path)) {
        errno = EPERM;
        return nullptr;
    }
    std::string m(mode);
    // The e flag sets close-on-exec, as O_CLOEXEC does in BoardOpen, so child programs do not
    // inherit the file.
    if (m.find('e') == std::string::npos) m.push_back('e');
    return fopen(BoardPath(path).c_str(), m.c_str());
}

int BoardStat(const char* path, struct stat* st) { return stat(BoardPath(path).c_str(), st); }
int BoardLstat(const char* path, struct stat* st) { return lstat(BoardPath(path).c_str(), st); }
int BoardAccess(const char* path, int mode) { return access(BoardPath(path).c_str(), mode); }
int BoardMkdir(const char* path, mode_t mode) { return mkdir(BoardPath(path).c_str(), mode); }
int BoardRmdir(const char* path) { return rmdir(BoardPath(path).c_str()); }
int BoardUnlink(const char* path) { return unlink(BoardPath(path).c_str()); }
int BoardRename(const char* from, const char* to) {
    return rename(BoardPath(from).c_str(), BoardPath(to).c_str());
}
DIR* BoardOpendir(const char* path) { return opendir(BoardPath(path).c_str()); }
int BoardTruncate(const char* path, off_t length) { return truncate(BoardPath(path).c_str(), length); }

void BoardSync(const char* path) {
    if (!BoardIsHost()) {
        sync();
        return;
    }
    // A host build flushes just the file system that holds path, not all of the machine's. If path
    // cannot be opened, nothing is flushed and the caller is not told.
    const int fd = BoardOpen(path, O_RDONLY);
    if (fd >= 0) {
        syncfs(fd);
        close(fd);
    }
}

// Reads at most maxBytes; a longer file is cut there and still counts as success. After a read
// error the result is false, but out may hold the part read so far.
bool BoardReadText(const char* path, std::string* out, size_t maxBytes) {
    out->clear();
    int fd = BoardOpen(path, O_RDONLY);
    if (fd < 0) return false;
    char buf[4096];
    while (out->size() < maxBytes) {
        size_t want = std::min(sizeof buf, maxBytes - out->size());
        ssize_t n = read(fd, buf, want);
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool BoardWriteText(const char* path, std::string_view text) {
    const bool sysfs = std::strncmp(path, "/sys/", 5) == 0;
    const bool hostModel = sysfs && BoardIsHost() && !BoardRoot().empty();
    // A sysfs attribute takes the whole value at once. The host's file stands
    // in for it, so it is written beside and renamed: a reader in another
    // thread or process never sees it empty or half written.
    const std::string target = BoardPath(path);
    std::string writePath = target;
    if (hostModel) {
        // Process and thread id in the name keep two writers of one attribute from sharing a side
        // file; the last rename wins.
        writePath += ".w" + std::to_string(getpid()) + "." + std::to_string(gettid());
    }
    int fd = hostModel ? open(writePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                       : BoardOpen(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    // write may take only part of the text, so the rest is offered again. Empty text skips the
    // loop and leaves an empty file.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (close(fd) != 0) ok = false;
    if (hostModel) {
        // After a failure the side file is removed and the attribute keeps its former value.
        if (!ok || rename(writePath.c_str(), target.c_str()) != 0) {
            unlink(writePath.c_str());
            return false;
        }
        // Journaled only after the rename, so each line stands for a value that readers could see.
        BoardJournalAttr(path, text);
    }
    return ok;
}

void BoardJournalAttr(const char* path, std::string_view text) {
    // The journal ends its lines itself; a newline kept from the value would split the entry in
    // two.
    std::string t(text);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    BoardJournal("attr %s %s", path, t.c_str());
}
