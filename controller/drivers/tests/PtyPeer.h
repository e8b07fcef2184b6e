// The far end of a driver's serial port on a host: a pseudo-terminal whose
// slave side the board root's device path links to, played by the test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TestBoard.h"

class PtyPeer {
public:
    using Bytes = std::vector<uint8_t>;

    PtyPeer(bbtest::TestBoard& board, const char* device) {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(fd_, 0);
        grantpt(fd_);
        unlockpt(fd_);
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        EXPECT_EQ(symlink(ptsname(fd_), board.Path(device).c_str()), 0);
    }
    ~PtyPeer() { Close(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // Exactly n bytes within the (scaled) time, else what came. A closed
    // driver side (the driver may reopen the port) is waited out.
    Bytes Read(size_t n, int ms = 3000) {
        Bytes out;
        const auto end = std::chrono::steady_clock::now() + bbtest::Deadline(std::chrono::milliseconds(ms));
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t b[256];
            const ssize_t got = read(fd_, b, std::min(sizeof b, n - out.size()));
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            out.insert(out.end(), b, b + got);
        }
        return out;
    }
    // Up to and with the next "\n" within the (scaled) time, else what came.
    std::string ReadLine(int ms = 3000) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + bbtest::Deadline(std::chrono::milliseconds(ms));
        while ((out.empty() || out.back() != '\n') && std::chrono::steady_clock::now() < end) {
            const Bytes b = Read(1, 50);
            if (!b.empty()) out += static_cast<char>(b[0]);
        }
        return out;
    }
    void Write(const Bytes& b) { EXPECT_EQ(write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    void Write(const std::string& s) { Write(Bytes(s.begin(), s.end())); }

private:
    int fd_ = -1;
};
