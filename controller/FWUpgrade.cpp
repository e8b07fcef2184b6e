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

// Until the upgrade is built the card never holds an image, and a start has
// nothing to write.
int FWUpgradeFileCheck() {
    FWUpgradeLog(0, "no firmware image on the card\n");
    return 0;
}

void FWUpgradeStart(int type) { FWUpgradeLog(-1, "FWUpgradeStart(%x): nothing to write\n", type); }
