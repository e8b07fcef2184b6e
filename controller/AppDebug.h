// The controller's logger: "[APP] " and the text, level from BB_DEBUG_APP.
#pragma once

#include "BbLog.h"

extern BbLogTag gAppLog;

#define APP_LOG(level, ...) BbLogPrint(gAppLog, (level), __VA_ARGS__)

// Reads BB_DEBUG_APP (decimal, absent 0).
void AppDebugInit();
// Prints "[APP] " and the text, cut to 1024 bytes, when level is at most the
// log level; -1 always prints. Each call formats into its own buffer, so
// threads may log at once. Returns level.
int AppDebugPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
