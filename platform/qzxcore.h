// Core services of the platform utility library: its allocator, tracing,
// the system tick, bounded formatting and whole-file writes. The host
// allocates from the C heap; the pool, alignment and caller fields only name
// the caller for the board's memory trace. Traces go through the log helper:
// module "m" is tagged "[m] " and filtered by BB_DEBUG_M (upper case); trace
// level L shows when L - 1 is at most that level, so level 1 (failures) shows
// by default and level 2 (progress) from 1 up.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of size bytes, or null when none is left. align above 1 asks for
// that alignment (a power of two); 0 and -1 take the default one.
void* QZX_Malloc(size_t size, int pool, int align, const char* unit, int line, const char* func);
// Frees a block of QZX_Malloc; null does nothing.
void QZX_Free(void* p, int pool);

void QZX_Trace(const char* module, int level, const char* unit, int line, const char* func, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
// An unfiltered trace line of its own (banners).
void QZX_Traces(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// True when a trace of that module and level would print (skip costly arguments).
bool QZX_TraceEnabled(const char* module, int level);

// Milliseconds since boot, monotonic.
uint64_t QZX_GetSystemTick();

// snprintf that always terminates a non-empty buffer; the result is the
// length the full text would have, negative on a format error.
int QZX_snprintf(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Writes length bytes as the file's whole content (a temporary file in the
// same folder, then a rename, so a failed write leaves the old content).
// Board paths are mapped. Returns 1, or 0 on failure.
int write_file(const char* path, const char* text, size_t length);
