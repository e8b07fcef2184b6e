// The micro-controller link's frame reader over arbitrary bytes: the first
// 8 bytes (padded) are the request awaited, the rest is read the way the
// command thread reads the port, 8 bytes at a time, with a short tail.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MicomFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t head[8] = {};
    memcpy(head, data, size < 8 ? size : 8);
    const MICOM_FRAME request = MicomFrameMake(head[0], head[1], head[2], head[3]);
    for (size_t at = 8; at < size; at += 8) {
        const size_t n = size - at < 8 ? size - at : 8;
        MICOM_FRAME f{};
        const MicomAnswer a = MicomFrameCheck(data + at, n, request, &f);
        if (a == MicomAnswer::kGood && (f.uniqueID != request.uniqueID || f.cmd != request.cmd)) __builtin_trap();
        if (a == MicomAnswer::kGood && f.checksum != MicomChecksum(f)) __builtin_trap();
        if (n != 8 && a != MicomAnswer::kShort) __builtin_trap();
    }
    return 0;
}
