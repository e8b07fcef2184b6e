/*
 * Opens, binds and feeds the socket that carries hot-plug events: netlink in the board build, a
 * Unix datagram socket file in the host build. A receiver first gets the socket, then binds it. A
 * sender makes a socket of its own for each event and needs a receiver already bound at the path;
 * both sides build the address with the same helper.
 */
#include "BoardUevent.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef BB_TARGET_BOARD
#include <linux/netlink.h>
#endif

#include <cerrno>
#include <cstring>

#include "BoardPath.h"

namespace {

constexpr char kSocket[] = "/run/uevent.sock";

// The address of a socket file. A path too long for sun_path is reached
// through its folder's descriptor, which the caller closes afterwards.
bool Address(const std::string& path, sockaddr_un* addr, int* dirFd) {
    *dirFd = -1;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // Strictly less, to leave room for the closing NUL: Linux has 108 bytes here, so 107
    // characters fit.
    if (path.size() < sizeof addr->sun_path) {
        memcpy(addr->sun_path, path.c_str(), path.size() + 1);
        return true;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    *dirFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*dirFd < 0) return false;
    // With descriptor 7, ".../run/uevent.sock" becomes "/proc/self/fd/7/uevent.sock". The name
    // works only while the descriptor is open, so it must outlive the bind or sendto.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(*dirFd) + path.substr(slash);
    if (viaFd.size() >= sizeof addr->sun_path) {
        // The caller gets -1 back and so has nothing left to close.
        close(*dirFd);
        *dirFd = -1;
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(addr->sun_path, viaFd.c_str(), viaFd.size() + 1);
    return true;
}

}  // namespace

int BoardUeventSocket() {
#ifdef BB_TARGET_BOARD
    return socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
#else
    if (BoardRoot().empty()) {
        errno = EPERM;
        return -1;
    }
    return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
#endif
}

int BoardUeventBind(int fd, uint32_t groups) {
#ifdef BB_TARGET_BOARD
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_pid = 0;
    addr.nl_groups = groups;
    return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
#else
    (void)groups;
    const std::string path = BoardPath(kSocket);
    sockaddr_un addr{};
    int dirFd = -1;
    if (!Address(path, &addr, &dirFd)) return -1;
    // bind() refuses a name that exists. This comes after the address is built, so a failure there
    // leaves the old file alone.
    unlink(path.c_str());
    const int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Keeps the result of bind() from being overwritten by close().
    const int saved = errno;
    if (dirFd >= 0) close(dirFd);
    errno = saved;
    return rc;
#endif
}

bool BoardUeventSend(const std::string& root, const std::string& event, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + strerror(errno);
        return false;
    };
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket");
    sockaddr_un addr{};
    int dirFd = -1;
    if (!Address(root + kSocket, &addr, &dirFd)) {
        close(fd);
        return fail(root + kSocket);
    }
    // One datagram carries the whole event; the length is passed, so the NULs between its lines
    // survive.
    const ssize_t n = sendto(fd, event.data(), event.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int saved = errno;
    if (dirFd >= 0) close(dirFd);
    close(fd);
    errno = saved;
    if (n != static_cast<ssize_t>(event.size())) return fail("no one takes the board's hot-plug events");
    return true;
}
