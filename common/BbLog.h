// The log helper every component prints through: "[TAG] " and a printf-style
// text when the message level is at most the level of the component's
// BB_DEBUG_ variable (absent: 0). Level -1 is always printed. No line end is
// added: the formats end in "\n" where a line ends.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

struct BbLogTag {
    const char* prefix;  // printed first, e.g. "[APP] "
    const char* env;     // e.g. "BB_DEBUG_APP"
    std::atomic<int> level{0};
    std::atomic<bool> loaded{false};
};

// Defines a component's tag object: BB_LOG_TAG(gAppLog, "[APP] ", "BB_DEBUG_APP").
#define BB_LOG_TAG(var, prefix, env) BbLogTag var{prefix, env}

// Reads the component's variable again (start-up, tests).
void BbLogInit(BbLogTag& tag);
int BbLogLevel(BbLogTag& tag);
void BbLogSetLevel(BbLogTag& tag, int level);
bool BbLogEnabled(BbLogTag& tag, int level);

void BbLogPrint(BbLogTag& tag, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void BbLogPrintV(BbLogTag& tag, int level, const char* fmt, va_list ap);

// At most one line per interval for texts that may repeat every cycle; the
// caller keeps the time stamp.
void BbLogRateLimited(BbLogTag& tag, int level, std::atomic<int64_t>& lastMs, int intervalMs,
                      const char* fmt, ...) __attribute__((format(printf, 5, 6)));

// Tests capture the output; nullptr restores standard output. The sink gets
// one whole message at a time.
using BbLogSink = void (*)(const char* text, void* ctx);
void BbLogSetSink(BbLogSink sink, void* ctx);

// Level from a variable's text: decimal, absent or garbage 0.
int BbLogParseLevel(const char* text);
