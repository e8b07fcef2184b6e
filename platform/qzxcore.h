// Core services of the platform utility library: its allocator, tracing,
// the system tick, bounded formatting, whole-file writes, threads and the
// environment. The host
// allocates from the C heap; the pool, alignment and caller fields only name
// the caller for the board's memory trace. Traces go through the log helper:
// module "m" is tagged "[m] ". The trace filter (QZX_TraceSet) decides for
// the modules it names; any other module "m" is filtered by BB_DEBUG_M (upper
// case), where trace level L shows when L - 1 is at most that level, so
// level 1 (failures) shows by default and level 2 (progress) from 1 up.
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

// Milliseconds since boot, monotonic.
uint64_t QZX_GetSystemTick();

// snprintf that always terminates a non-empty buffer; the result is the
// length the full text would have, negative on a format error.
int QZX_snprintf(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The part of text after the last character of after (the whole text when
// there is none) and before the last character of before that follows it
// ("/mnt/mmc/INF/a.avi", "/", "." gives "a"), into out (size bytes).
// 0, or -1 when that part is empty or does not fit.
int QZX_strtrim(const char* text, const char* after, const char* before, char* out, size_t size);

// Writes length bytes as the file's whole content (a temporary file in the
// same folder, then a rename, so a failed write leaves the old content).
// Board paths are mapped. Returns 1, or 0 on failure.
int write_file(const char* path, const char* text, size_t length);

// Files of the utility library. mode 2 opens a board-path file for reading
// (the only mode the system uses); null when it cannot be opened.
void* QZX_FileOpen(const char* path, int mode);
// Size in bytes, -1 for a null or unreadable file.
int64_t QZX_FileSize(void* file);
// Null does nothing. Returns 0.
int QZX_FileClose(void* file);

using QZX_THREAD_ENTRY = void* (*)(void* arg);

// Starts entry(arg) on a thread with that name (cut to 15 characters).
// stackSize 0 takes the default. Returns a handle, or null on failure
// (errno tells why). Host: a POSIX thread.
void* QZX_ThreadCreate(const char* name, int priority, int stackSize, QZX_THREAD_ENTRY entry, void* arg);
// Joins the thread and frees the handle; null does nothing. Returns 0.
int QZX_ThreadDelete(void* handle);
// Ends the calling thread.
void QZX_ThreadExit(void* result);

// The trace switches of a program's start-up. The filter is "module:level"
// entries between commas, semicolons or spaces ("grabshow-test:2,qzxfat:1");
// "*" stands for every module the filter does not name. A named module shows
// the traces of level 1 up to its level (0: none; no level: all of them).
// Null or "" names none. The filter replaces the one set before.
int QZX_TraceInit(int flags);
int QZX_TraceSet(const char* modules);
int QZX_TraceColor(int on);
int QZX_TraceDeinit();

// The value of an environment variable, or null.
const char* QZX_GetEnv(const char* name);
