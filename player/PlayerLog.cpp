/*
 * Gives the player its own log channel: PlayerLog drops disabled levels before formatting and cuts
 * longer lines to 1023 characters.
 */
#include <cstdarg>
#include <cstdio>

#include "BbLog.h"
#include "Player.h"

namespace {

BB_LOG_TAG(gPlayerLog, "[PLAYER] ", "BB_DEBUG_PLAYER");

}  // namespace

void PlayerLogInit() { BbLogInit(gPlayerLog); }

void PlayerLog(int level, const char* fmt, ...) {
    if (!BbLogEnabled(gPlayerLog, level)) return;
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    BbLogPrint(gPlayerLog, level, "%s", line);
}
