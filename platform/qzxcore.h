// Core services of the platform utility library: its allocator. The host
// allocates from the C heap; the pool, alignment and caller fields only name
// the caller for the board's memory trace.
#pragma once

#include <cstddef>

// A block of size bytes, or null when none is left. align above 1 asks for
// that alignment (a power of two); 0 and -1 take the default one.
void* QZX_Malloc(size_t size, int pool, int align, const char* unit, int line, const char* func);
// Frees a block of QZX_Malloc; null does nothing.
void QZX_Free(void* p, int pool);
