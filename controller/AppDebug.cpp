#include "AppDebug.h"

BB_LOG_TAG(gAppLog, "[APP] ", "BB_DEBUG_APP");
