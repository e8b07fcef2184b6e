/*
 * Prints recorder messages only between RecordLogInit and RecordLogFree, which raise and lower an
 * atomic flag. RecordLog tests that flag first, then hands its argument list to BbLogPrintV.
 */
#include "RecordLog.h"

#include <atomic>
#include <cstdarg>

namespace {

BB_LOG_TAG(gRecordLog, "[RECORD] ", "BB_DEBUG_RECORD");
std::atomic<bool> gReady{false};

}  // namespace

void RecordLogInit() {
    BbLogInit(gRecordLog);
    gReady.store(true);
}

void RecordLogFree() { gReady.store(false); }

int RecordLogLevel() { return BbLogLevel(gRecordLog); }

void RecordLog(int level, const char* fmt, ...) {
    if (!gReady.load()) return;
    va_list ap;
    va_start(ap, fmt);
    BbLogPrintV(gRecordLog, level, fmt, ap);
    va_end(ap);
}
