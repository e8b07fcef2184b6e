/*
 * Prints formatted text on standard output; one flag shared by both print functions silences them,
 * and it starts out false.
 */
#include "SalvagePrint.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool gQuiet = false;
}

void SalvagePrint(const char* fmt, ...) {
    if (gQuiet) return;
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
}

void SalvageWarn(const char* fmt, ...) {
    if (gQuiet) return;
    fputs("\033[33m", stdout);
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    fputs("\033[0m\n", stdout);
}

void SalvageSetQuiet(bool quiet) { gQuiet = quiet; }
