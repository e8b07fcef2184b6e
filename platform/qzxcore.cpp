#include "qzxcore.h"

#include <cstdlib>

void* QZX_Malloc(size_t size, int pool, int align, const char* unit, int line, const char* func) {
    if (size == 0) size = 1;
    if (align > 1 && (align & (align - 1)) == 0 && static_cast<size_t>(align) > alignof(std::max_align_t)) {
        void* p = nullptr;
        return posix_memalign(&p, static_cast<size_t>(align), size) == 0 ? p : nullptr;
    }
    return malloc(size);
}

void QZX_Free(void* p, int pool) { free(p); }
