// The recorder's logger: "[RECORD] " and the text when the level is at most
// the level read from BB_DEBUG_RECORD (absent: 0); level -1 always prints.
// Nothing prints before RecordLogInit or after RecordLogFree.
#pragma once

#include "BbLog.h"

void RecordLogInit();
void RecordLogFree();
int RecordLogLevel();
void RecordLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
