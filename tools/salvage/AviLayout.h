// Byte layouts of the AVI recordings the repair reads and writes. All numbers
// are little-endian on disk.
#pragma once

#include <cstddef>
#include <cstdint>

// The last chunk of a complete recording. The recording engine writes it
// only when it closes the file normally; the rebuild writes it too, with
// "repair" at the end.
struct PathJunkChunk {
    char id[4];        // "JUNK"
    uint32_t size;     // 320
    char path[256];    // the recording's path, NUL-terminated, zero behind
    char hash[4];      // "HASH"
    char enc[4][4];    // "ENC3" four times
    uint8_t zero[38];
    char repair[6];    // "repair", no NUL; only in a rebuilt file
};
static_assert(sizeof(PathJunkChunk) == 328, "PathJunkChunk is 328 bytes");
static_assert(offsetof(PathJunkChunk, size) == 4, "size at 4");
static_assert(offsetof(PathJunkChunk, path) == 8, "path at 8");
static_assert(offsetof(PathJunkChunk, hash) == 264, "HASH at 264");
static_assert(offsetof(PathJunkChunk, enc) == 268, "ENC3 at 268");
static_assert(offsetof(PathJunkChunk, zero) == 284, "zeros at 284");
static_assert(offsetof(PathJunkChunk, repair) == 322, "repair at 322");

// One entry of the idx1 index the rebuild writes.
struct AviIndexEntry {
    char id[4];        // the chunk's identifier, as read
    uint32_t flags;    // kAviKeyChunk or 0
    uint32_t offset;   // absolute file position of the chunk's identifier
    uint32_t length;   // the chunk's data size
};
static_assert(sizeof(AviIndexEntry) == 16, "an idx1 entry is 16 bytes");

constexpr uint32_t kAviKeyChunk = 16;
// The largest media chunk the walk accepts.
constexpr uint32_t kAviMaxChunk = 5242880;
// Fields patched in the headers: offsets into the avih and strh data.
constexpr int kAvihFlags = 12;
constexpr int kAvihTotalFrames = 16;
constexpr int kAvihStreams = 24;
constexpr uint32_t kAvihHasIndexInterleaved = 0x110;
constexpr int kStrhScale = 20;
constexpr int kStrhLength = 32;
