// The controller's logger: "[APP] " and the text, level from BB_DEBUG_APP.
#pragma once

#include "BbLog.h"

extern BbLogTag gAppLog;

#define APP_LOG(level, ...) BbLogPrint(gAppLog, (level), __VA_ARGS__)
