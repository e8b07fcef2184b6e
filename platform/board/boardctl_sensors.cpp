#include "boardctl_sensors.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "BoardInit.h"
#include "BoardPath.h"
#include "BoardSerial.h"

namespace {

void SleepMs(long ms) {
    struct timespec ts {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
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

int BoardctlGps(const std::string& root, const char* file) {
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
    double speed = 1;
    if (const char* env = getenv("BB_SIM_SPEED")) {
        const double v = strtod(env, nullptr);
        if (v >= 1 && v <= 1000) speed = v;
    }
    char line[1024];
    int rc = 0;
    while (fgets(line, sizeof line, in) != nullptr) {
        size_t n = strcspn(line, "\r\n");
        line[n] = '\0';
        if (n <= 2) continue;
        // A receiver ends every sentence with CR LF.
        std::string out = std::string(line, n) + "\r\n";
        if (!WriteAll(fd, out.data(), out.size())) {
            fprintf(stderr, "boardctl: the GPS port closed\n");
            rc = 1;
            break;
        }
        DrainPort(fd);
        const bool rmc = strstr(line, "RMC,") != nullptr;
        SleepMs(rmc ? static_cast<long>(1000 / speed) : 10);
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
