#include "BoardInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BoardPath.h"

namespace {

// The key: an abstract socket name, which the kernel frees with the process
// and which writes nothing on the machine's disks.
bool ClaimKey(const char* program, int key, std::string* why) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = std::string("cannot claim the queue key: ") + strerror(errno);
        return false;
    }
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const int n = snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "blackbox-%s-queue-%d", program, key);
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        const int err = errno;
        close(fd);
        if (err == EADDRINUSE) {
            *why = "another " + std::string(program) + " uses queue key " + std::to_string(key) +
                   " (BB_IPC_KEY); give this one its own key";
        } else {
            *why = std::string("cannot claim the queue key: ") + strerror(err);
        }
        return false;
    }
    return true;  // kept open for the life of the process
}

// The board root: a lock on a file of the root, with the holder's pid in it.
bool ClaimRoot(const char* program, std::string* why) {
    const std::string path = BoardRoot() + "/run/" + program + ".pid";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = "cannot claim the board root: " + path + ": " + strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buf[32] = "";
        const ssize_t got = pread(fd, buf, sizeof buf - 1, 0);
        if (got > 0) buf[got] = '\0';
        const int holder = atoi(buf);
        close(fd);
        *why = "another " + std::string(program) + (holder > 0 ? " (pid " + std::to_string(holder) + ")" : "") +
               " runs on board root " + BoardRoot() + " (BB_BOARD_ROOT)";
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds without the pid; only the message is poorer.
    }
    return true;  // kept open (and locked) for the life of the process
}

}  // namespace

// A claim is tried for a little while: an instance that is just ending (its
// children between fork and exec still hold its descriptors) lets go soon.
template <typename Claim>
bool ClaimSoon(Claim claim) {
    constexpr int kTries = 30;
    for (int i = 1;; ++i) {
        if (claim()) return true;
        if (i == kTries) return false;
        usleep(100 * 1000);
    }
}

bool BoardClaimInstance(const char* program, int queueKey, std::string* why) {
    std::string dummy;
    if (why == nullptr) why = &dummy;
    if (BoardIsHost() && !BoardRoot().empty() && !ClaimSoon([&] { return ClaimRoot(program, why); })) return false;
    return ClaimSoon([&] { return ClaimKey(program, queueKey, why); });
}
