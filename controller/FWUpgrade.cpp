#include "FWUpgrade.h"

#include <cstdarg>

#include "BbLog.h"

namespace {

BB_LOG_TAG(gFwupLog, "[FWUP] ", "BB_DEBUG_FWUP");

}  // namespace

void FWUpgradeLogInit() { BbLogInit(gFwupLog); }

int FWUpgradeLog(int level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    BbLogPrintV(gFwupLog, level, format, ap);
    va_end(ap);
    return level;
}
