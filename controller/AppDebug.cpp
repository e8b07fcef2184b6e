/*
 * Binds the controller's log tag to its prefix and level variable and forwards printf-style calls.
 */
#include "AppDebug.h"

#include <cstdarg>

BB_LOG_TAG(gAppLog, "[APP] ", "BB_DEBUG_APP");

void AppDebugInit() { BbLogInit(gAppLog); }

int AppDebugPrint(int level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    BbLogPrintV(gAppLog, level, format, ap);
    va_end(ap);
    return level;
}
