// Byte layouts of the recording engine's MP4 files as the recovery reads
// them. Every number is big-endian on disk.
#pragma once

#include <cstddef>
#include <cstdint>

// In front of every frame in mdat; the payload follows directly.
struct RecoFrameHeader {
    char magic[4];      // "RECO"
    uint32_t kind;      // kMp4KindVideo, kMp4KindAudio, kMp4KindUser
    uint32_t key;       // any non-zero byte: a key frame
    int32_t timestamp;  // milliseconds
    uint32_t duration;  // milliseconds
    uint32_t carried;   // not interpreted
    uint32_t length;    // payload bytes
};
static_assert(sizeof(RecoFrameHeader) == 28, "RecoFrameHeader is 28 bytes");
static_assert(offsetof(RecoFrameHeader, kind) == 4, "kind at 4");
static_assert(offsetof(RecoFrameHeader, key) == 8, "key at 8");
static_assert(offsetof(RecoFrameHeader, timestamp) == 12, "time stamp at 12");
static_assert(offsetof(RecoFrameHeader, duration) == 16, "duration at 16");
static_assert(offsetof(RecoFrameHeader, carried) == 20, "carried at 20");
static_assert(offsetof(RecoFrameHeader, length) == 24, "length at 24");

constexpr uint32_t kMp4KindVideo = 1;
constexpr uint32_t kMp4KindAudio = 2;
constexpr uint32_t kMp4KindUser = 3;

// The closed marker: the size of the 28-byte ftyp at byte 0.
constexpr uint32_t kMp4ClosedFtyp = 28;
// Boxes up to this size before mdat are read whole (stream descriptions).
constexpr uint32_t kMp4SmallBox = 256;
// Payloads this long or longer are taken for a broken length.
constexpr uint32_t kMp4MaxFrame = 2097152;

// Stream description box: offsets of its fields.
constexpr int kDescCode = 12;     // stream code
constexpr int kDescField1 = 16;   // width, channel count, or metadata records per second x 1000
constexpr int kDescField2 = 20;   // height, or sample rate in Hz
constexpr int kDescField3 = 24;   // frame rate x 1000, or bits per sample
constexpr int kDescBitRate = 28;
constexpr int kDescConfigLength = 32;
constexpr int kDescConfig = 36;   // decoder configuration bytes

// Numeric stream codes (the video codes and "TEXT" are four characters).
constexpr uint32_t kCodePcm = 1;          // sample entry "lpcm"
constexpr uint32_t kCodePcmSowt = 0xF7774;  // sample entry "sowt"
constexpr uint32_t kCodeMp3 = 85;         // sample entry "mp4a"
