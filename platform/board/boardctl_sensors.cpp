#include "boardctl_sensors.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "BoardClock.h"
#include "BoardInit.h"
#include "BoardPath.h"
#include "BoardSerial.h"
#include "boardctl_nmea.h"

namespace {

double MonotonicMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void SleepUntilMs(double ms) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(ms / 1000.0);
    ts.tv_nsec = static_cast<long>((ms - static_cast<double>(ts.tv_sec) * 1000.0) * 1e6);
    if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
    if (ts.tv_nsec < 0) ts.tv_nsec = 0;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// What the program wrote to the receiver (its start-up commands) is read and dropped.
void DrainPort(int fd) {
    char buf[512];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
        if (read(fd, buf, sizeof buf) <= 0) break;
    }
}

}  // namespace

int BoardctlGps(const std::string& root, const char* file, bool keepTime) {
    BoardSetRoot(root);
    signal(SIGPIPE, SIG_IGN);
    FILE* in = strcmp(file, "-") == 0 ? stdin : fopen(file, "re");
    if (in == nullptr) {
        fprintf(stderr, "boardctl: cannot read %s: %s\n", file, strerror(errno));
        return 1;
    }
    std::string why;
    const int fd = BoardSerialAttach("/dev/ttyS4", &why);
    if (fd < 0) {
        fprintf(stderr, "boardctl: %s\n", why.c_str());
        if (in != stdin) fclose(in);
        return 1;
    }
    // Rounded up: a fix does not set the board clock back by the fraction of a second.
    NmeaTimeShift shift([] { return (BoardWallTimeMs() + 999) / 1000; });
    // Paced on the board's clock: each line 10 ms after the one before and
    // each RMC sentence a second after the one before, divided by the
    // board's speed as it is at that line. Every line has its due time, so a
    // late wake-up does not slow the rest of the drive.
    int64_t boardMs = 0, lastRmcMs = -1;
    double dueMs = MonotonicMs();
    bool first = true;
    char line[1024];
    int rc = 0;
    while (fgets(line, sizeof line, in) != nullptr) {
        size_t n = strcspn(line, "\r\n");
        line[n] = '\0';
        if (n <= 2) continue;
        const bool rmc = strstr(line, "RMC,") != nullptr;
        if (!first) {
            int64_t next = boardMs + 10;
            if (rmc && lastRmcMs >= 0 && next < lastRmcMs + 1000) next = lastRmcMs + 1000;
            dueMs += static_cast<double>(next - boardMs) / BoardClockSpeed();
            boardMs = next;
            // Far behind (a stopped feeder, a slow pipe): the drive goes on from now.
            const double now = MonotonicMs();
            if (now > dueMs + 1000) dueMs = now;
            SleepUntilMs(dueMs);
        }
        first = false;
        if (rmc) lastRmcMs = boardMs;
        // A receiver ends every sentence with CR LF.
        const std::string out = (keepTime ? std::string(line, n) : shift.Apply(std::string(line, n))) + "\r\n";
        if (!WriteAll(fd, out.data(), out.size())) {
            fprintf(stderr, "boardctl: the GPS port closed\n");
            rc = 1;
            break;
        }
        DrainPort(fd);
    }
    if (in != stdin) fclose(in);
    close(fd);
    return rc;
}

int BoardctlRearcam(const std::string& root, const char* what, const char* code) {
    std::string value;
    if (strcmp(what, "plug") == 0) {
        value = code != nullptr ? code : "7";
        char* end = nullptr;
        const long v = strtol(value.c_str(), &end, 16);
        if (value.empty() || *end != '\0' || v < 0 || v > 0xff) {
            fprintf(stderr, "boardctl: %s is not a decoder status code (hex 0-ff)\n", value.c_str());
            return 2;
        }
    } else if (strcmp(what, "unplug") == 0 && code == nullptr) {
        value = "0";
    } else {
        return 2;
    }
    if (!BoardSetValue(root, "/sys/devices/platform/n5/status0", value + "\n")) {
        fprintf(stderr, "boardctl: cannot write the rear camera's status below %s\n", root.c_str());
        return 1;
    }
    return 0;
}
