/*
 * Formats each message into one shared buffer and hands it to the board's log under the module's
 * tag.
 */
#include <cstdarg>
#include <cstdio>

#include "BbLog.h"
#include "Connect.h"
#include "appprocess.h"

namespace {

BB_LOG_TAG(gWifiLog, "[WIFI] ", "BB_DEBUG_WIFI");

}  // namespace

void ConnectLogInit() {
    BbLogInit(gWifiLog);
    if (gConnect.logLine == nullptr) gConnect.logLine = static_cast<char*>(bbMemAlloc(kConnectLogLine));
}

void ConnectLog(int level, const char* fmt, ...) {
    if (gConnect.logLine == nullptr || !BbLogEnabled(gWifiLog, level)) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(gConnect.logLine, kConnectLogLine, fmt, ap);
    va_end(ap);
    // Passed through "%s" because the finished text may itself contain percent signs.
    BbLogPrint(gWifiLog, level, "%s", gConnect.logLine);
}
