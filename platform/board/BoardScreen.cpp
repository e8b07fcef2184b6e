/*
 * Prepares a board root so the screen programs can run on a host, and saves the screen as a PNG.
 * BoardScreenMake creates plain files in place of the display devices and links the fonts, images
 * and upgrade files to where the board has them. It can run again on the same root: existing
 * folders and device files are kept and links are renewed. BoardScreenDump reads the frame buffer
 * file and passes it to BoardWritePng.
 */
#include "BoardScreen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "BoardPng.h"

namespace {

const char kResDir[] = "/mnt/blackbox/res/ardeno_wifi_no_lcd";
const char kUpgradeDir[] = "/mnt/blackbox/upgrade";
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kNanum[] = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

// Creates each folder on the way: for /a/b first /a, then /a/b. The scan starts at 1 to pass over
// the leading slash, and a folder that exists is no error.
bool MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string cur = path.substr(0, i);
        if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Links target at link when the target exists; an older link is replaced.
bool LinkIfPresent(const std::string& target, const std::string& link) {
    // A missing target counts as success, so a host without these fonts or images still gets its
    // board root.
    if (access(target.c_str(), R_OK) != 0) return true;
    // symlink fails on a name that exists, so the old link goes first. A failed unlink shows up in
    // the symlink call.
    unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

// An existing file keeps its size and contents. A new one is stretched to size by ftruncate and
// reads as zeros.
bool MakeFile(const std::string& path, off_t size) {
    if (access(path.c_str(), F_OK) == 0) return true;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Another process may have created the file since the check above, which is as good as making
    // it here.
    if (fd < 0) return errno == EEXIST;
    const bool ok = ftruncate(fd, size) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

bool BoardScreenMake(const std::string& root, const std::string& programDir, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + strerror(errno);
        return false;
    };
    if (!MakeDirs(root + "/dev")) return fail("cannot create /dev");
    if (!MakeFile(root + "/dev/fb0", kBoardFbBytes)) return fail("cannot make /dev/fb0");
    if (!MakeFile(root + "/dev/disp", 0)) return fail("cannot make /dev/disp");

    const std::string res = root + kResDir;
    if (!MakeDirs(res + "/font") || !MakeDirs(root + kUpgradeDir)) return fail("cannot create the resource folders");
    if (!LinkIfPresent(kDejaVu, res + "/font/font.ttf") || !LinkIfPresent(kNanum, res + "/font/font_ko.ttf")) {
        return fail("cannot link the fonts");
    }
    // The links hold this text as it is, so a relative programDir would be resolved from the
    // link's own folder.
    const std::string built = programDir + "/../share/panelview";
    if (!LinkIfPresent(built + "/img", res + "/img")) return fail("cannot link the images");
    // Without an upgrade folder beside the program this step is skipped. Names starting with a dot
    // are left out, among them "." and "..".
    if (DIR* d = opendir((built + "/upgrade").c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        }
        closedir(d);
        for (const std::string& n : names) {
            if (!LinkIfPresent(built + "/upgrade/" + n, root + kUpgradeDir + "/" + n)) return fail("cannot link " + n);
        }
    }
    return true;
}

bool BoardScreenDump(const std::string& root, const std::string& png, std::string* error) {
    const std::string fb = root + "/dev/fb0";
    const int fd = open(fb.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr) *error = "cannot read /dev/fb0: " + std::string(strerror(errno));
        return false;
    }
    std::vector<uint8_t> pixels(kBoardFbBytes);
    size_t got = 0;
    // pread may return less than asked, so reading goes on from the bytes already held until the
    // screen is full, the file ends or a read fails.
    while (got < pixels.size()) {
        const ssize_t n = pread(fd, pixels.data() + got, pixels.size() - got, static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A partly filled buffer would give a picture with an empty lower part, so no PNG is written.
    if (got != pixels.size()) {
        if (error != nullptr) *error = "/dev/fb0 holds " + std::to_string(got) + " bytes, not a whole screen";
        return false;
    }
    return BoardWritePng(png, pixels.data(), kBoardFbWidth, kBoardFbHeight, kBoardFbStride, false, error);
}
