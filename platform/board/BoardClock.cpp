#include "BoardClock.h"

#include "BoardI2cChip.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "BoardChange.h"
#include "BoardJournal.h"
#include "BoardPath.h"

namespace {

struct Anchor {
    int64_t hostMs = 0;
    int64_t boardMs = 0;
    double speed = 1.0;
};

struct Seen {
    std::string path;
    // The change counts under which the anchor was last looked at (-1: none).
    int64_t token = -1;
    struct timespec mtime {};
    ino_t inode = 0;
    Anchor anchor;
    int64_t lastUs = 0;  // the latest time this process handed out under this anchor
};

std::mutex gMutex;
Seen gSeen;

int64_t HostUs() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t HostMs() { return HostUs() / 1000; }

double EnvSpeed() {
    const char* env = getenv("BB_SIM_SPEED");
    if (env == nullptr || *env == '\0') return 1.0;
    char* end = nullptr;
    const double v = strtod(env, &end);
    if (end == env || *end != '\0' || !std::isfinite(v) || v <= 0) {
        fprintf(stderr, "BB_SIM_SPEED '%s' is not a speed, using 1\n", env);
        return 1.0;
    }
    return v;
}

bool HasClock() { return BoardIsHost() && !BoardRoot().empty(); }

constexpr const char kClockFile[] = "/run/clock";

std::string ClockPath() { return BoardRoot() + kClockFile; }

// The anchor last looked at is this root's.
bool SeenInRoot() {
    const std::string& root = BoardRoot();
    return gSeen.path.size() == root.size() + sizeof kClockFile - 1 && gSeen.path.compare(0, root.size(), root) == 0;
}

// The counts that move when the anchor may have changed: a program of the root
// wrote it, or boardctl set a board value (which may be the anchor itself).
// -1 when the root has no counters: then the file is looked at every time.
int64_t ChangeToken() {
    const int64_t clock = BoardChangeCount(BoardChange::kClock);
    const int64_t values = BoardChangeCount(BoardChange::kValues);
    if (clock < 0 || values < 0) return -1;
    return (clock << 32) | values;
}

// The board's time in microseconds at a host time in microseconds.
int64_t At(const Anchor& a, int64_t hostUs) {
    // A host clock set back never takes the board's before its anchor.
    const int64_t from = a.hostMs * 1000;
    if (hostUs <= from) return a.boardMs * 1000;
    return a.boardMs * 1000 + static_cast<int64_t>(static_cast<double>(hostUs - from) * a.speed);
}

int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Written beside and renamed, so a reader sees the old anchor or the new one.
void WriteLocked(const Anchor& a) {
    const std::string path = ClockPath();
    // Taken before the file changes, so the next read looks once more and
    // sees whichever anchor won when two programs write at once.
    const int64_t token = ChangeToken();
    const std::string tmp = path + "." + std::to_string(getpid()) + ".new";
    if (FILE* f = fopen(tmp.c_str(), "we")) {
        fprintf(f, "%lld %lld %.17g\n", static_cast<long long>(a.hostMs), static_cast<long long>(a.boardMs), a.speed);
        if (fclose(f) == 0 && rename(tmp.c_str(), path.c_str()) == 0) {
            BoardChangeBump(BoardChange::kClock);
            struct stat st {};
            if (stat(path.c_str(), &st) == 0) {
                gSeen.mtime = st.st_mtim;
                gSeen.inode = st.st_ino;
            }
        } else {
            unlink(tmp.c_str());
        }
    }
    gSeen.path = path;
    gSeen.token = token;
    gSeen.anchor = a;
    gSeen.lastUs = 0;
}

// The anchor in force, read again only when the file changed. Until a
// program of the root makes it (the controller's start, a setting of the
// time, the first program given a BB_SIM_SPEED), the clock is the host's.
const Anchor& LoadLocked() {
    const int64_t token = ChangeToken();
    // Unchanged since the last look: no path to make, no file to look at.
    if (token >= 0 && token == gSeen.token && SeenInRoot()) {
        return gSeen.anchor;
    }
    const std::string path = ClockPath();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        Anchor a;
        a.hostMs = HostMs();
        a.boardMs = a.hostMs;
        const char* env = getenv("BB_SIM_SPEED");
        if (env == nullptr || *env == '\0') {
            gSeen.path.clear();
            gSeen.token = -1;
            gSeen.anchor = a;
            return gSeen.anchor;
        }
        a.speed = EnvSpeed();
        WriteLocked(a);
        return gSeen.anchor;
    }
    if (path == gSeen.path && st.st_ino == gSeen.inode && st.st_mtim.tv_sec == gSeen.mtime.tv_sec &&
        st.st_mtim.tv_nsec == gSeen.mtime.tv_nsec) {
        gSeen.token = token;
        return gSeen.anchor;
    }
    Anchor a;
    long long host = 0, board = 0;
    double speed = 0;
    bool ok = false;
    if (FILE* f = fopen(path.c_str(), "re")) {
        ok = fscanf(f, "%lld %lld %lf", &host, &board, &speed) == 3 && std::isfinite(speed) && speed > 0;
        fclose(f);
    }
    if (ok) {
        a.hostMs = host;
        a.boardMs = board;
        a.speed = speed;
    } else {
        a.hostMs = a.boardMs = HostMs();
    }
    gSeen.path = path;
    gSeen.token = token;
    gSeen.mtime = st.st_mtim;
    gSeen.inode = st.st_ino;
    gSeen.anchor = a;
    gSeen.lastUs = 0;
    return gSeen.anchor;
}

// In microseconds; never before what this process handed out last.
int64_t NowLocked() {
    const Anchor& a = LoadLocked();
    int64_t now = At(a, HostUs());
    if (now < gSeen.lastUs) now = gSeen.lastUs;
    gSeen.lastUs = now;
    return now;
}

}  // namespace

int64_t BoardWallTimeUs() {
    if (!HasClock()) return HostUs();
    std::lock_guard<std::mutex> lock(gMutex);
    return NowLocked();
}

int64_t BoardWallTimeMs() { return FloorDiv(BoardWallTimeUs(), 1000); }

time_t BoardWallTime() {
    const int64_t ms = BoardWallTimeMs();
    return static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
}

double BoardClockSpeed() {
    if (!HasClock()) return 1.0;
    std::lock_guard<std::mutex> lock(gMutex);
    return LoadLocked().speed;
}

void BoardClockStart() {
    if (!HasClock()) return;
    std::lock_guard<std::mutex> lock(gMutex);
    Anchor a;
    a.boardMs = FloorDiv(NowLocked(), 1000);
    a.hostMs = HostMs();
    a.speed = EnvSpeed();
    WriteLocked(a);
}

int64_t BoardElapsedMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t host = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    const double speed = BoardClockSpeed();
    static std::mutex mutex;
    static int64_t lastHost = -1;
    static double elapsed = 0;
    std::lock_guard<std::mutex> lock(mutex);
    // Each step of the host's clock counts at the speed in force then, so a
    // change of speed bends the clock but never makes it jump.
    if (lastHost < 0) elapsed = static_cast<double>(host);
    else if (host > lastHost) elapsed += static_cast<double>(host - lastHost) * speed;
    if (host > lastHost) lastHost = host;
    return static_cast<int64_t>(elapsed);
}

bool BoardSetWallTime(time_t t) {
    if (!BoardIsHost()) {
        struct timeval tv {};
        tv.tv_sec = t;
        return settimeofday(&tv, nullptr) == 0;
    }
    if (BoardRoot().empty()) return false;
    BoardJournal("clock set %lld", static_cast<long long>(t));
    const time_t before = BoardWallTime();
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Anchor a;
        a.speed = LoadLocked().speed;
        a.hostMs = HostMs();
        a.boardMs = static_cast<int64_t>(t) * 1000;
        WriteLocked(a);
    }
    BoardI2cWallTimeSet(static_cast<long long>(t) - static_cast<long long>(before));
    return access(ClockPath().c_str(), F_OK) == 0;
}
