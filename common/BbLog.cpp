/*
 * Filters messages by the level of their tag, formats them on the caller's stack and passes them
 * to one shared output. A tag loads its level from the environment on first use unless a level was
 * set before. The printing calls meet in BbLogPrintV, and Emit then hands the text to the sink or
 * to standard output under a mutex.
 */
#include "BbLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Guards the sink and its context as a pair and is held during output, so messages do not mix. A
// sink that logs would wait on this lock for ever.
std::mutex gSinkMutex;
BbLogSink gSink = nullptr;
void* gSinkCtx = nullptr;

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Emit(const char* text, size_t len) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    if (gSink != nullptr) {
        gSink(text, gSinkCtx);
        return;
    }
    fwrite(text, 1, len, stdout);
    fflush(stdout);
}

}  // namespace

int BbLogParseLevel(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    // Trailing text is accepted after a number: "2x" gives 2, while "x2" and "1001" give 0.
    if (end == text || v < -1 || v > 1000) return 0;
    return static_cast<int>(v);
}

void BbLogInit(BbLogTag& tag) {
    tag.level.store(BbLogParseLevel(getenv(tag.env)));
    // Stored after the level, so a thread that sees loaded set also sees the level.
    tag.loaded.store(true);
}

int BbLogLevel(BbLogTag& tag) {
    if (!tag.loaded.load(std::memory_order_acquire)) BbLogInit(tag);
    return tag.level.load(std::memory_order_relaxed);
}

void BbLogSetLevel(BbLogTag& tag, int level) {
    tag.level.store(level);
    tag.loaded.store(true, std::memory_order_release);
}

bool BbLogEnabled(BbLogTag& tag, int level) { return level == -1 || level <= BbLogLevel(tag); }

void BbLogPrintV(BbLogTag& tag, int level, const char* fmt, va_list ap) {
    if (!BbLogEnabled(tag, level)) return;
    // Each message is formatted into its own buffer: several threads log at
    // once. It holds a tag and a line of up to 2,047 characters.
    char buf[2048 + 64];
    int p = snprintf(buf, sizeof buf, "%s", tag.prefix);
    if (p < 0) return;
    size_t used = static_cast<size_t>(p) < sizeof buf ? static_cast<size_t>(p) : sizeof buf - 1;
    int n = vsnprintf(buf + used, sizeof buf - used, fmt, ap);
    if (n < 0) return;
    // vsnprintf returns the length it wanted, not what it wrote. A 6-character prefix with 3,000
    // characters gives 3,006, cut to 2,111.
    size_t len = used + static_cast<size_t>(n);
    if (len >= sizeof buf) len = sizeof buf - 1;
    Emit(buf, len);
}

void BbLogPrint(BbLogTag& tag, int level, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    BbLogPrintV(tag, level, fmt, ap);
    va_end(ap);
}

void BbLogRateLimited(BbLogTag& tag, int level, std::atomic<int64_t>& lastMs, int intervalMs,
                      const char* fmt, ...) {
    int64_t now = NowMs();
    int64_t last = lastMs.load();
    // A stamp of 0 means nothing has passed yet, so the first call goes through.
    if (last != 0 && now - last < intervalMs) return;
    // When threads arrive together, one exchange succeeds and the others drop their line.
    if (!lastMs.compare_exchange_strong(last, now)) return;
    va_list ap;
    va_start(ap, fmt);
    BbLogPrintV(tag, level, fmt, ap);
    va_end(ap);
}

void BbLogSetSink(BbLogSink sink, void* ctx) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSink = sink;
    gSinkCtx = ctx;
}
