// What the screens share: the user events every screen only logs ("USER
// event : " and the name), and the one-line log print.
#pragma once

#include <cstdarg>
#include <cstdint>

// The name of one of those ids, or null for any other id.
const char* GuiCommonUserEventName(int32_t id);

// Prints one line: the prefix (a format with one %s, skipped when name is
// null), then the text, on standard output. Each call formats into its own
// buffer, so several threads may print.
void GuiPrintLine(const char* prefix, const char* name, const char* format, va_list ap);
