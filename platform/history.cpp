#include "history.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kKeep = 256;

std::mutex gMutex;
std::deque<std::string> gCalls;

int Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Record(const char* format, ...) {
    char text[160];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(gMutex);
    if (gCalls.size() == kKeep) gCalls.pop_front();
    gCalls.emplace_back(text);
    return 0;
}

}  // namespace

int history_init(const HISTORY_INIT_INFO* info) {
    const int32_t* w = info != nullptr ? info->words : nullptr;
    return w != nullptr ? Record("history_init(%d,%d,%d,%d,%d)", w[0], w[1], w[2], w[3], w[4]) : -1;
}

int history_data_init(const HISTORY_DATA_INIT_INFO* info) {
    const int32_t* w = info != nullptr ? info->words : nullptr;
    return w != nullptr ? Record("history_data_init(%d,%d,%d)", w[0], w[1], w[2]) : -1;
}

int history_set_drive(int drive, int gsensorEvent, int motionEvent) {
    return Record("history_set_drive(%d,%d,%d)", drive, gsensorEvent, motionEvent);
}

int history_set_gps(float latitude, float longitude, int drive, int fix, int speed, int north, int east) {
    return Record("history_set_gps(%.4f,%.4f,%d,%d,%d,%d,%d)", static_cast<double>(latitude),
                  static_cast<double>(longitude), drive, fix, speed, north, east);
}

int history_data_setinfo(const void* info) { return info != nullptr ? Record("history_data_setinfo()") : -1; }

int history_set_off(int reason) { return Record("history_set_off(%d)", reason); }

int history_suspend() { return Record("history_suspend()"); }

int history_restart() { return Record("history_restart()"); }

int history_terminate() { return Record("history_terminate()"); }

int history_backup() { return Record("history_backup()"); }

int history_restore() { return Record("history_restore()"); }

int history_sync_drive() { return Record("history_sync_drive()"); }

int history_sync_gps() { return Record("history_sync_gps()"); }

std::vector<std::string> HistoryCallsTake() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<std::string> out(gCalls.begin(), gCalls.end());
    gCalls.clear();
    return out;
}
