/*
 * Runs one background thread that holds a TCP connection, turns the text commands it receives into
 * crop offsets and writes the result to the crop files. focusnet_start fills the shared gLink and
 * launches focusnet_proc, which connects, receives, hands each block to Serve and from there to
 * Act, and connects again after a pause when the connection ends. Waits go through WaitFd, which
 * also watches a wake-up pipe, so focusnet_stop can cut them short. There is no lock: start and
 * stop have to be called from one thread, and the offsets belong to the worker while it runs.
 */
#include "focusnet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BoardPath.h"
#include "qzxcore.h"

#define TRACE(level, ...) QZX_Trace("focusnet", level, __FILE__, __LINE__, __func__, __VA_ARGS__)

namespace {

constexpr const char* kKeepAlive = "KeepAlive";
constexpr int kRetryPauseMs = 1000;  // between failed connections, so a refusing server costs no CPU

// run is atomic because the worker tests it while focusnet_stop clears it. The rest is set before
// the thread starts, after it has ended, or by the worker alone. The position in force is default
// plus adjust.
struct Link {
    std::string address;
    int port = 0;
    std::atomic<bool> run{false};
    void* thread = nullptr;
    int wake[2] = {-1, -1};  // written by focusnet_stop to end any wait
    int defaultX = 0, defaultY = 12;
    int adjustX = 0, adjustY = 0;
};

Link gLink;

// Waits up to ms for events on fd (or only for the wake-up, fd -1).
// >0 fd ready, 0 time out, -1 woken or failed.
int WaitFd(int fd, short events, int ms) {
    // poll ignores a negative descriptor, so without a running link the wake entry has no effect.
    // It is tested before fd so that a stop wins over waiting data. The wake-up byte is never
    // read, so the pipe stays readable and later waits end at once too.
    pollfd p[2] = {{gLink.wake[0], POLLIN, 0}, {fd, events, 0}};
    const int n = poll(p, fd >= 0 ? 2 : 1, ms);
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (p[0].revents != 0) return -1;
    return n > 0 ? 1 : 0;
}

std::string CropPath(const char* name) { return std::string(kFocusCropDir) + "/" + name; }

void Act(const std::string& cmd) {
    TRACE(2, "Received cmd: %s\n", cmd.c_str());
    Link& l = gLink;
    if (cmd == "XOffsetUp" || cmd == "XOffsetDown") {
        TRACE(2, "%s\n", cmd.c_str());
        // With defaultX and adjustX at 0, XOffsetDown would lead to -2, so adjustX stays 0. The
        // file is written in either case, here with 0 again.
        const int step = cmd == "XOffsetUp" ? 2 : -2;
        // The window cannot start left of the sensor.
        if (l.defaultX + l.adjustX + step < 0) {
            TRACE(1, "XPOS %d is outside the sensor, held at %d\n", l.defaultX + l.adjustX + step, l.defaultX + l.adjustX);
        } else {
            l.adjustX += step;
        }
        focusnet_write_int(CropPath("crop_left").c_str(), l.defaultX + l.adjustX);
    } else if (cmd == "YOffsetUp") {
        TRACE(2, "YOffsetUp\n");
        // adjustY is not raised at the stop, so surplus commands do not pile up. With defaultY 12
        // and adjustY 12, y would be 25: 24 is written, adjustY stays 12, and the next YOffsetDown
        // gives 23 at once.
        int y = l.defaultY + l.adjustY + 1;
        if (y > 24)
            y = 24;
        else
            ++l.adjustY;
        focusnet_write_int(CropPath("crop_top").c_str(), y);
    } else if (cmd == "YOffsetDown") {
        TRACE(2, "YOffsetDown\n");
        // The lower stop is 4. With defaultY 12, adjustY -7 still leads to 4 and is counted; at -8
        // the result would be 3, so 4 is written again and adjustY is kept.
        int y = l.defaultY + l.adjustY - 1;
        if (y <= 3)
            y = 4;
        else
            --l.adjustY;
        focusnet_write_int(CropPath("crop_top").c_str(), y);
    } else {
        TRACE(2, "invalid cmd (%s)\n", cmd.c_str());
    }
}

// One received block: up to four commands split at CR and LF.
void Serve(int sock, const char* block, size_t length) {
    std::vector<std::string> cmds;
    std::string piece;
    bool tooLong = false;
    // Goes one step past the block and takes a newline there, so a last command without a line end
    // is kept as well. CR LF yields an empty piece at the LF, which is dropped.
    for (size_t i = 0; i <= length; ++i) {
        const char c = i < length ? block[i] : '\n';
        if (c == '\r' || c == '\n') {
            if (tooLong) {
                TRACE(1, "command of more than %zu characters refused\n", kFocusCommandMax);
            } else if (!piece.empty()) {
                cmds.push_back(piece);
            }
            piece.clear();
            tooLong = false;
        } else if (piece.size() < kFocusCommandMax) {
            // A control character becomes '?', which keeps it out of the trace and makes the piece
            // match no command.
            piece.push_back(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?');
        } else {
            // The 33rd character condemns the whole piece up to the next CR or LF, so its first 32
            // are never run as a command.
            tooLong = true;
        }
    }
    // The answer goes out before the commands run, so slow file writes do not hold it up.
    focusnet_send_data(sock, kKeepAlive, strlen(kKeepAlive));
    for (size_t i = 0; i < cmds.size() && i < 4; ++i) Act(cmds[i]);
    if (cmds.size() > 4) TRACE(1, "%zu commands in one block, the first 4 taken\n", cmds.size());
}

void* focusnet_proc(void*) {
    Link& l = gLink;
    // The position found at thread start is the base for all moves and is kept across
    // reconnections. A failed read gives -1, which becomes 0 here and 12 for the top edge.
    const int x = focusnet_read_int(CropPath("crop_left").c_str());
    TRACE(2, "Default XPOS(%d)\n", x);
    l.defaultX = x < 0 ? 0 : x;
    const int y = focusnet_read_int(CropPath("crop_top").c_str());
    TRACE(2, "Default YPOS(%d)\n", y);
    l.defaultY = y < 0 ? 12 : y;
    TRACE(2, "Adjust XPOS(%d) YPOS(%d)\n", l.defaultX, l.defaultY);
    TRACE(2, "Trying to connect to server(%s : %d)\n", l.address.c_str(), l.port);
    while (l.run) {
        const int sock = focusnet_connect_start(l.address.c_str(), l.port);
        if (sock < 0) {
            WaitFd(-1, 0, kRetryPauseMs);
            continue;
        }
        TRACE(2, "Connected. waiting for incoming data. sockfd(%d)\n", sock);
        while (l.run) {
            char buf[512];
            memset(buf, 0, sizeof buf);
            // A quiet second returns 0 and is answered with a keep-alive. A close, an error and a
            // stop all come back as -1 and lead to the close below.
            const int n = focusnet_receive_data(sock, buf, sizeof buf - 1, 1);
            if (n == 0) {
                focusnet_send_data(sock, kKeepAlive, strlen(kKeepAlive));
                continue;
            }
            if (n < 0) {
                TRACE(2, "connection close\n");
                break;
            }
            Serve(sock, buf, static_cast<size_t>(n));
        }
        close(sock);
        if (!l.run) break;
        TRACE(2, "Trying to connect to server(%s : %d)\n", l.address.c_str(), l.port);
        // A server that closes at once is not hammered either.
        WaitFd(-1, 0, kRetryPauseMs);
    }
    return nullptr;
}

}  // namespace

int focusnet_start(const char* address, int port) {
    Link& l = gLink;
    // While the thread exists, a second start reports success but keeps the old address and port;
    // changing the server takes a focusnet_stop first.
    if (l.thread != nullptr) return 0;
    l.address = address != nullptr ? address : "";
    l.port = port;
    // The new thread reads the crop files again, and they already contain earlier moves: 12 moved
    // to 15 comes back as default 15, so the offset has to restart at 0.
    l.adjustX = l.adjustY = 0;
    if (pipe2(l.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        TRACE(1, "focusnet_proc thread create failed name(%s)\n", "focusnet");
        return -1;
    }
    // Has to be set before the thread is made, or focusnet_proc could see false and return at
    // once.
    l.run = true;
    l.thread = QZX_ThreadCreate("focusnet", 0, 128 * 1024, focusnet_proc, nullptr);
    if (l.thread == nullptr) {
        l.run = false;
        TRACE(1, "focusnet_proc thread create failed name(%s)\n", "focusnet");
        close(l.wake[0]);
        close(l.wake[1]);
        l.wake[0] = l.wake[1] = -1;
        return -1;
    }
    return 0;
}

void focusnet_stop() {
    Link& l = gLink;
    // Order matters: run is cleared before the wake-up so that the woken worker sees it, and the
    // pipe is closed only after the thread is gone, since it may still be polling it.
    l.run = false;
    if (l.thread == nullptr) return;
    const char c = 1;
    if (write(l.wake[1], &c, 1) < 0) TRACE(1, "focus link wake-up failed\n");
    QZX_ThreadDelete(l.thread);
    l.thread = nullptr;
    close(l.wake[0]);
    close(l.wake[1]);
    l.wake[0] = l.wake[1] = -1;
}

int focusnet_connect_start(const char* address, int port) {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        TRACE(1, "Failed to obtain Socket Descriptor.\n");
        return -1;
    }
    // Non-blocking, so that connect returns at once with EINPROGRESS and the waiting is left to
    // WaitFd, where a stop can end it.
    const int flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) {
        TRACE(1, "ERROR: Failed to fcntl for nonblocking socket.\n");
        close(sock);
        return -1;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    // The range is checked on the int, because the 16-bit cast would turn 65537 into port 1.
    // inet_pton takes numeric addresses only, so a host name fails here.
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, address, &sa.sin_addr) != 1) {
        TRACE(1, "connect error %s:%d. errno(%d)\n", address, port, EINVAL);
        close(sock);
        return -1;
    }
    if (connect(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) {
            TRACE(1, "connect error %s:%d. errno(%d)\n", address, port, errno);
            close(sock);
            return -1;
        }
        if (WaitFd(sock, POLLIN | POLLOUT, 1000) <= 0) {
            close(sock);
            TRACE(1, "connect error %s:%d. errno(%d)\n", address, port, ETIMEDOUT);
            return -1;
        }
        // A ready socket only shows that the attempt is over; SO_ERROR tells whether it succeeded
        // or was, for example, refused.
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            TRACE(1, "connect error %s:%d. errno(%d)\n", address, port, err);
            close(sock);
            return -1;
        }
    }
    return sock;
}

int focusnet_receive_data(int sock, char* buffer, size_t size, int waitSeconds) {
    const int ready = WaitFd(sock, POLLIN, waitSeconds * 1000);
    if (ready == 0) return 0;
    if (ready < 0) return -1;
    const ssize_t n = recv(sock, buffer, size, 0);
    // recv reports a close by the peer as 0, which is turned into -1 because 0 means a time-out to
    // the callers.
    if (n == 0) {
        TRACE(1, "ERROR: socket diconnected\n");
        return -1;
    }
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return 0;
        TRACE(1, "ERROR: ctrl receive data error.\n");
        return -1;
    }
    return static_cast<int>(n);
}

int focusnet_send_data(int sock, const char* data, size_t length) {
    if (length == 0) {
        TRACE(1, "ERROR: socket diconnected\n");
        return -1;
    }
    // MSG_NOSIGNAL makes a send on a broken connection fail with an error; a SIGPIPE would by
    // default end the whole program. Fewer bytes than length may be sent, so the count is
    // returned.
    const ssize_t n = send(sock, data, length, MSG_NOSIGNAL);
    if (n <= 0) {
        TRACE(1, "ERROR: ctrl receive data error.\n");
        return -1;
    }
    return static_cast<int>(n);
}

int focusnet_read_int(const char* path) {
    const int fd = BoardOpen(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        TRACE(1, "open error. %s: %s\n", path, strerror(errno));
        return -1;
    }
    char buf[128] = {};
    // Reading one byte less than the zeroed buffer holds keeps the text terminated for strtol.
    // errno is saved next, as close may change it.
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    const int err = errno;
    close(fd);
    if (n < 0) {
        TRACE(1, "read error. %s: %s\n", path, strerror(err));
        return -1;
    }
    char* end = nullptr;
    errno = 0;
    // "12" with or without a newline gives 12, while "12px", "-3" and an empty file are refused.
    // Negative numbers cannot be let through, as -1 is the error result.
    const long v = strtol(buf, &end, 10);
    // Text that is no number (or none that fits) reads as unreadable.
    if (end == buf || errno != 0 || v < 0 || v > INT_MAX || (*end != '\0' && *end != '\n')) {
        TRACE(1, "read error. %s: %s\n", path, "not a number");
        return -1;
    }
    return static_cast<int>(v);
}

int focusnet_write_int(const char* path, int value) {
    const std::string text = std::to_string(value);
    TRACE(2, "write : %s : \n", text.c_str());
    const int fd = BoardOpen(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        TRACE(1, "open error. %s: %s\n", path, strerror(errno));
        return -1;
    }
    // A sysfs attribute takes the whole value at once; a plain file is cut to it.
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int err = errno;
    // The file is opened without O_TRUNC, so 8 written over 12 in a plain file would otherwise
    // read 82. The result is dropped because the value itself is already written.
    if (ok) (void)!ftruncate(fd, static_cast<off_t>(text.size()));
    close(fd);
    if (!ok) {
        TRACE(1, "write error. %s: %s\n", path, strerror(err));
        return -1;
    }
    return value;
}
