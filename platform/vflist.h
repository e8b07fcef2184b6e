// Recording-list library of the platform (libvflist). It is not in use on
// this model: the file manager keeps the cards, so vflist_supported answers
// 0 and the list calls find nothing.
#pragma once

#include <cstdint>

// One kind the list would keep: kind bit, folder, fixed file size.
struct VFLIST_KIND {
    int32_t kind;
    const char* folder;
    int32_t fileSize;
};

// 0: the file manager keeps the cards.
int vflist_supported(const char* path, int flags = 0);
int vflist_open(const char* const roots[2], int flags, const VFLIST_KIND* kinds, int count, const char* ext);
int vflist_get_maxfilenum(int reserved, int kind);
// The kind's folder into out (size bytes); 0 on failure.
int vflist_get_dir(int kind, char* out, int size);
// The kind's next file name, null at the end.
const char* vflist_get_file_next(int reserved, int kind, int flags, int* cursor);
int vflist_put_all();
