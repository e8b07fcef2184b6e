/*
 * Takes picture size, frame count, duration and track counts of an AVI recording from its header
 * list alone. Opening checks the first 24 bytes, loads the rest of the list into memory and walks
 * it once. The file is closed before the open returns, so the handle holds just the parsed numbers
 * and later queries copy them without file access. Each opened handle must be closed once.
 */
#include "qzxreader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "BoardPath.h"

namespace {

// The header list of a recording is small; a larger one is no recording.
constexpr uint32_t kHeaderMax = 64 * 1024;

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool Is(const uint8_t* p, const char id[4]) { return memcmp(p, id, 4) == 0; }

bool ReadAll(int fd, uint8_t* out, size_t size, off_t at) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out + done, size - done, at + static_cast<off_t>(done));
        // End of file returns 0, so a truncated file fails here instead of looping forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Walks the chunks of one list body; every length is checked against it.
void Walk(const uint8_t* p, size_t size, QZX_READER_INFO* info) {
    size_t at = 0;
    while (at + 8 <= size) {
        const uint32_t len = U32(p + at + 4);
        // The loop condition keeps this subtraction from wrapping. An overrunning chunk ends the
        // walk, but values found before it stay.
        if (len > size - at - 8) return;
        const uint8_t* body = p + at + 8;
        if (Is(p + at, "LIST") && len >= 4 && Is(body, "strl")) {
            Walk(body + 4, len - 4, info);
        } else if (Is(p + at, "avih") && len >= 40) {
            const uint32_t usPerFrame = U32(body);
            info->frames = static_cast<int32_t>(U32(body + 16));
            info->width = static_cast<int32_t>(U32(body + 32));
            info->height = static_cast<int32_t>(U32(body + 36));
            // The product needs 64 bits: 40,000 us times 250,000 frames is 10,000,000,000, giving
            // 10,000,000 ms.
            info->durationMs = static_cast<int32_t>(static_cast<uint64_t>(usPerFrame) * U32(body + 16) / 1000);
        } else if (Is(p + at, "strh") && len >= 4) {
            if (Is(body, "vids")) ++info->videoTracks;
            if (Is(body, "auds")) ++info->audioTracks;
        }
        // Chunks are padded to even length: a len of 5 advances 14 bytes.
        at += 8 + len + (len & 1);
    }
}

}  // namespace

struct QZX_READER {
    QZX_READER_INFO info;
};

int QZXReaderOpen(QZX_READER** reader, const char* path) {
    if (reader == nullptr || path == nullptr) return -1;
    *reader = nullptr;
    const int fd = BoardOpen(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    uint8_t head[24];
    bool ok = ReadAll(fd, head, sizeof head, 0) && Is(head, "RIFF") && Is(head + 8, "AVI ") && Is(head + 12, "LIST") &&
              Is(head + 20, "hdrl");
    QZX_READER_INFO info{};
    if (ok) {
        const uint32_t len = U32(head + 16);
        ok = len >= 4 && len <= kHeaderMax;
        // len includes the four bytes of "hdrl" already in head, so the remainder starts at offset
        // 24.
        std::vector<uint8_t> list(ok ? len - 4 : 0);
        ok = ok && ReadAll(fd, list.data(), list.size(), 24);
        if (ok) {
            info.fileType = 1;
            Walk(list.data(), list.size(), &info);
            ok = info.videoTracks + info.audioTracks > 0;
        }
    }
    close(fd);
    if (!ok) return -1;
    *reader = new (std::nothrow) QZX_READER{info};
    return *reader != nullptr ? 0 : -1;
}

int QZXReaderGetInfo(QZX_READER* reader, QZX_READER_INFO* info) {
    if (reader == nullptr || info == nullptr) return -1;
    *info = reader->info;
    return 0;
}

int QZXReaderClose(QZX_READER* reader) {
    delete reader;
    return 0;
}
