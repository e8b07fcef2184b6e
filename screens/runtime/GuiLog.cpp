#include "GuiLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<int> gLevel{0};
std::atomic<bool> gReady{false};
}  // namespace

void GuiDebugInit() {
    const char* v = getenv("BB_DEBUG_GUI");
    gLevel.store(v != nullptr ? atoi(v) : 0);
    gReady.store(true);
}

int GuiLogLevel() { return gLevel.load(); }

void GuiLog(int level, const char* format, ...) {
    if (!gReady.load() || level > gLevel.load()) return;
    // Each call formats into its own line, so lines of two threads never mix.
    char line[1024] = "[GUI] ";
    va_list ap;
    va_start(ap, format);
    vsnprintf(line + 6, sizeof line - 6, format, ap);
    va_end(ap);
    printf("%s", line);
}
