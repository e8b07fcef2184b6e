// Media reader of the platform: opens a recording and tells what it holds.
// Host: AVI files (RIFF "AVI "), read from their header list only.
#pragma once

#include <cstdint>

struct QZX_READER;

struct QZX_READER_INFO {
    int32_t fileType;  // 1 AVI
    int32_t durationMs;
    int32_t width;
    int32_t height;
    int32_t videoTracks;
    int32_t audioTracks;
    int32_t frames;
    int32_t reserved[9];
};
static_assert(sizeof(QZX_READER_INFO) == 64, "the reader's information is 16 words");

// Opens the board-path file; 0 with *reader set, -1 when it is no readable
// AVI recording.
int QZXReaderOpen(QZX_READER** reader, const char* path);
// 0 with info filled, -1 for a null reader.
int QZXReaderGetInfo(QZX_READER* reader, QZX_READER_INFO* info);
// Null does nothing. Returns 0.
int QZXReaderClose(QZX_READER* reader);
