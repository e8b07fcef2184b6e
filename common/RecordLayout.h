// Checks shared by the fixed-size records that cross a process: they are
// copied as raw bytes between programs built for the same little-endian
// board, so every size and offset is pinned at compile time.
#pragma once

#include <cstddef>
#include <limits>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian");
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "float is IEEE single");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "double is IEEE double");

#define BB_RECORD_SIZE(T, size)                                                                  \
    static_assert(sizeof(T) == (size), #T " is " #size " bytes");                               \
    static_assert(std::is_trivially_copyable<T>::value && std::is_standard_layout<T>::value, \
                  #T " is copied as bytes")

#define BB_RECORD_OFFSET(T, field, offset) static_assert(offsetof(T, field) == (offset), #T "." #field " at " #offset)

// Records the engine takes by pointer carry pointers too: their layout is the
// board's, whose pointers are 32 bits, and is pinned where pointers are that
// wide (the board build); a 64-bit host's pointers make them longer.
#if __SIZEOF_POINTER__ == 4
#define BB_BOARD_RECORD_SIZE(T, size) BB_RECORD_SIZE(T, size)
#define BB_BOARD_RECORD_OFFSET(T, field, offset) BB_RECORD_OFFSET(T, field, offset)
#else
#define BB_BOARD_RECORD_SIZE(T, size) \
    static_assert(std::is_trivially_copyable<T>::value && std::is_standard_layout<T>::value, #T " is a plain record")
#define BB_BOARD_RECORD_OFFSET(T, field, offset) static_assert(offsetof(T, field) >= (offset), #T "." #field " order")
#endif
