/*
 * Hands out a serial port as a descriptor: the tty device itself on the board, or the master side
 * of a new pseudo-terminal on a host. Opening on a host leaves a link and an owner file behind and
 * records the master in a map, which closing consults to undo that work. Attaching shares no
 * memory with the opener: it goes by the two files, and checks the owner before it follows the
 * link.
 */
#include "BoardSerial.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "BoardPath.h"

namespace {

struct HostPort {
    std::string port;
    int farEnd = -1;
};

std::mutex gMutex;
// Keyed by the master descriptor that was handed out. An entry goes before its descriptor is
// closed, because the system may give the same number to the next open.
std::map<int, HostPort> gPorts;

std::string OwnerPath(const char* port) { return BoardPath(std::string(port) + ".owner"); }

}  // namespace

int BoardSerialOpen(const char* port) {
    if (!BoardIsHost()) return open(port, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (BoardRoot().empty()) {
        errno = EACCES;
        return -1;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return -1;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        const int e = errno;
        close(master);
        errno = e;
        return -1;
    }
    // While this end stays open, reads on the master wait for data; with no far end open at all,
    // Linux would fail them with EIO.
    const int far = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (far < 0) {
        const int e = errno;
        close(master);
        errno = e;
        return -1;
    }
    // Raw both ways: no echo of what the program writes, no line editing.
    struct termios t {};
    // The settings belong to the terminal, not to this descriptor, so a feeder that opens it later
    // finds it raw too.
    if (tcgetattr(far, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(far, TCSANOW, &t);
    }
    const std::string link = BoardPath(port);
    // symlink() fails when the name exists, so a leftover link has to go first.
    unlink(link.c_str());
    const std::string owner = OwnerPath(port);
    const std::string pid = std::to_string(getpid()) + "\n";
    bool ok = symlink(name, link.c_str()) == 0;
    if (ok) {
        const int fd = open(owner.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = fd >= 0 && write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
        if (fd >= 0) close(fd);
    }
    if (!ok) {
        const int e = errno;
        close(far);
        close(master);
        unlink(link.c_str());
        errno = e;
        return -1;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gPorts[master] = HostPort{port, far};
    return master;
}

int BoardSerialClose(int fd) {
    if (fd < 0) return -1;
    if (BoardIsHost()) {
        std::lock_guard<std::mutex> lock(gMutex);
        // A descriptor that is not in the map, such as one from BoardSerialAttach, is just closed.
        auto it = gPorts.find(fd);
        if (it != gPorts.end()) {
            close(it->second.farEnd);
            unlink(BoardPath(it->second.port).c_str());
            unlink(OwnerPath(it->second.port.c_str()).c_str());
            gPorts.erase(it);
        }
    }
    return close(fd);
}

int BoardSerialAttach(const char* port, std::string* why) {
    std::string text;
    if (!BoardReadText((std::string(port) + ".owner").c_str(), &text, 64)) {
        if (why != nullptr) *why = std::string(port) + " is not open in a program of this board";
        return -1;
    }
    const long pid = strtol(text.c_str(), nullptr, 10);
    // Signal 0 only tests for the process; EPERM still means it lives. Text without a number gives
    // 0, which is refused because kill() takes 0 and negative values as process groups.
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
        if (why != nullptr) *why = std::string(port) + " was left by a program that has ended";
        return -1;
    }
    // Only a pty's far end: never a terminal or file the link was turned to.
    char target[256] = {};
    const std::string link = BoardPath(port);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || strncmp(target, "/dev/pts/", 9) != 0) {
        if (why != nullptr) *why = std::string(port) + " is not a pseudo-terminal of this board";
        return -1;
    }
    // Opens the name that was checked, not the link, which may have changed since.
    const int fd = open(target, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && why != nullptr) *why = std::string(port) + ": " + strerror(errno);
    return fd;
}
