#include "BoardClock.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "BoardJournal.h"
#include "BoardPath.h"

namespace {

std::mutex gMutex;
struct timespec gSeenMtime {};
long long gOffset = 0;

std::string OffsetPath() { return BoardRoot() + "/run/clock_offset"; }

long long Offset() {
    if (!BoardIsHost() || BoardRoot().empty()) return 0;
    const std::string path = OffsetPath();
    struct stat st {};
    std::lock_guard<std::mutex> lock(gMutex);
    if (stat(path.c_str(), &st) != 0) {
        gOffset = 0;
        return 0;
    }
    if (st.st_mtim.tv_sec != gSeenMtime.tv_sec || st.st_mtim.tv_nsec != gSeenMtime.tv_nsec) {
        gSeenMtime = st.st_mtim;
        long long v = 0;
        if (FILE* f = fopen(path.c_str(), "re")) {
            if (fscanf(f, "%lld", &v) != 1) v = 0;
            fclose(f);
        }
        gOffset = v;
    }
    return gOffset;
}

}  // namespace

time_t BoardWallTime() { return time(nullptr) + static_cast<time_t>(Offset()); }

bool BoardSetWallTime(time_t t) {
    if (!BoardIsHost()) {
        struct timeval tv {};
        tv.tv_sec = t;
        return settimeofday(&tv, nullptr) == 0;
    }
    if (BoardRoot().empty()) return false;
    const long long offset = static_cast<long long>(t) - static_cast<long long>(time(nullptr));
    BoardJournal("clock set %lld", static_cast<long long>(t));
    const std::string path = OffsetPath();
    const std::string tmp = path + ".new";
    FILE* f = fopen(tmp.c_str(), "we");
    if (f == nullptr) return false;
    fprintf(f, "%lld\n", offset);
    if (fclose(f) != 0) return false;
    return rename(tmp.c_str(), path.c_str()) == 0;
}
