#include "vflist.h"

int vflist_supported(const char* path, int flags) {
    (void)path;
    (void)flags;
    return 0;
}

int vflist_open(const char* const roots[2], int flags, const VFLIST_KIND* kinds, int count, const char* ext) {
    (void)roots;
    (void)flags;
    (void)kinds;
    (void)count;
    (void)ext;
    return -1;
}

int vflist_get_maxfilenum(int reserved, int kind) {
    (void)reserved;
    (void)kind;
    return 0;
}

int vflist_get_dir(int kind, char* out, int size) {
    (void)kind;
    // Leaves a terminated empty string for callers that read out without checking the result; a
    // size of 0 writes nothing.
    if (out != nullptr && size > 0) out[0] = '\0';
    return 0;
}

const char* vflist_get_file_next(int reserved, int kind, int flags, int* cursor) {
    (void)reserved;
    (void)kind;
    (void)flags;
    if (cursor != nullptr) *cursor = 0;
    return nullptr;
}

int vflist_put_all() { return 0; }
