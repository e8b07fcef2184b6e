/*
 * Collects formatted lines in one process-wide list guarded by a mutex. An atomic switch is tested
 * before any formatting, so a call costs little while the record is off.
 */
#include "DrvCall.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<bool> gOn{false};
std::mutex gMutex;
std::vector<std::string> gCalls;

}  // namespace

void DrvCallRecordEnable(bool on) {
    gOn.store(on);
    // Switching off discards lines not yet taken, so DrvCallTake has to come first.
    if (!on) {
        std::lock_guard<std::mutex> lock(gMutex);
        gCalls.clear();
    }
}

void DrvCallRecord(const char* format, ...) {
    if (!gOn.load(std::memory_order_relaxed)) return;
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.emplace_back(text);
}

std::vector<std::string> DrvCallTake() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<std::string> out;
    out.swap(gCalls);
    return out;
}
