/*
 * Gives drivers their log lines: both DrvDebug overloads pack their arguments for Print, which
 * filters by level and adds the driver's name.
 */
#include "devparts.h"

#include <cstdio>

#include "BbLog.h"

namespace {

// The level test is the driver's own; the tag only carries the line out.
BB_LOG_TAG(gDrvLog, "", "BB_DEBUG_DRIVER_BASE");

}  // namespace

CDriverBase::CDriverBase() = default;

CDriverBase::~CDriverBase() = default;

void CDriverBase::Print(int level, const char* format, va_list ap) {
    // With m_debug at 0, level 0 prints and level 1 is dropped. Relaxed order suffices, as no
    // other data depends on this load.
    if (level != -1 && level > m_debug.load(std::memory_order_relaxed)) return;
    char text[1024];
    // Longer text is cut to 1023 characters and stays terminated.
    vsnprintf(text, sizeof text, format, ap);
    BbLogPrint(gDrvLog, -1, "[%s] %s", m_name != nullptr ? m_name : "", text);
}

void CDriverBase::DrvDebug(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    Print(0, format, ap);
    va_end(ap);
}

void CDriverBase::DrvDebug(int level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    Print(level, format, ap);
    va_end(ap);
}
