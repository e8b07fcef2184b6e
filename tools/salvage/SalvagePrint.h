// The repair tool's output: plain text on standard output, which is all the
// tool ever reports. The fuzz target turns it off.
#pragma once

void SalvagePrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A warning line in yellow: ESC "[33m", the text, ESC "[0m", a line break.
void SalvageWarn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void SalvageSetQuiet(bool quiet);
