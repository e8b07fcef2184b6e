// The host recording engine's clip writer and picture maker: RIFF AVI with
// one MJPEG video stream and an optional 16-bit mono PCM stream, laid out as
// the repair tool reads it: hdrl, movi ("00dc", "01wb"), idx1, an optional
// JUNK filler, and the 328-byte path chunk as the very last chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Byte offsets of the layout.
constexpr size_t kAviPathChunkSize = 328;
constexpr size_t kAviPathTextMax = 256;  // path bytes 8..263, NUL included
constexpr uint32_t kAviMaxChunkBytes = 5242880;

// One per-frame data record of the engine rides in a chunk of its own beside
// each frame: "01tx" (video only) or "02tx" (with audio), the stream number
// after the declared streams, which players skip and the repair tool counts
// as data frames.
constexpr size_t kAviDataRecordSize = 72;

// A JPEG of an RGB picture given row by row (width x 3 bytes each).
std::vector<uint8_t> QenJpegEncode(int width, int height, int quality, const std::function<const uint8_t*(int y)>& row);
// One row of the channel's test picture (width x 3 bytes of RGB): every row
// of it is alike.
std::vector<uint8_t> QenTestPictureRow(int width, int channel);
// Its mean brightness, 0-255.
int QenTestPictureBrightness(int width, int channel);
// One JPEG of the channel's test picture: colour bars on macroblock edges,
// so flat blocks keep the picture small. quality 1-100. Empty on failure.
// A text is burnt in as the overlay line near the bottom (qenbb_osd.h).
std::vector<uint8_t> QenJpegTestPicture(int width, int height, int channel, int quality, const char* text = nullptr);
// The same, lowering the quality until the picture fits maxBytes (if it can).
std::vector<uint8_t> QenJpegTestPictureWithin(int width, int height, int channel, int maxBytes);

// The path chunk for a board path (cut to 255 bytes).
std::vector<uint8_t> QenAviPathChunk(const std::string& boardPath);

class QenAviWriter {
public:
    struct Format {
        int width = 0;
        int height = 0;
        int fps = 30;          // declared play rate
        int audioRate = 0;     // samples per second of the PCM stream, 0 for none
    };

    QenAviWriter() = default;
    ~QenAviWriter();
    QenAviWriter(const QenAviWriter&) = delete;
    QenAviWriter& operator=(const QenAviWriter&) = delete;

    // Opens the board path. An existing non-empty file is a pre-sized one:
    // it is written from offset 0, never truncated, and the clip ends exactly
    // at its size; behind the chunks written so far it always reads as
    // ended, whatever it held. Returns false (logged) when the file cannot
    // be opened.
    bool Open(const std::string& boardPath, const Format& format);
    bool IsOpen() const { return fd_ >= 0; }
    bool Fixed() const { return fixedSize_ > 0; }
    // Whether one more frame of videoBytes (and audioBytes of PCM) still
    // leaves room for the index and the closing chunks of a pre-sized file.
    bool Fits(size_t videoBytes, size_t audioBytes, size_t dataBytes = 0) const;
    // One video chunk of the picture grown to padTo bytes (when it is smaller),
    // the padding inside the picture before its EOI; FrameBytes is its size.
    static size_t FrameBytes(size_t size, size_t padTo);
    bool WriteVideo(const uint8_t* data, size_t size, size_t padTo);
    bool WriteAudio(const uint8_t* data, size_t size);
    // One data chunk of the record beside the frame just written.
    bool WriteData(const uint8_t* data, size_t size);
    int DataChunks() const { return dataChunks_; }
    // Writes the index, the filler of a pre-sized file and the path chunk and
    // patches the headers. Returns false when a write failed.
    bool Close();
    int Frames() const { return frames_; }
    bool Failed() const { return failed_; }
    const std::string& Path() const { return path_; }

private:
    bool Put(const void* data, size_t size);
    bool PutZeros(size_t size);
    // After a whole chunk: writes the buffer out once it is large.
    bool ChunkDone();
    bool WriteAt(uint64_t pos, const uint8_t* data, size_t size);
    bool Flush();
    bool PutChunkHeader(const char id[4], size_t total);
    bool PatchAt(uint64_t pos, const void* data, size_t size);

    int fd_ = -1;
    std::string path_;
    Format format_;
    uint64_t fixedSize_ = 0;
    uint64_t pos_ = 0;  // logical end of what was written
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> index_;
    int frames_ = 0;
    int dataChunks_ = 0;
    uint64_t audioBytes_ = 0;
    uint32_t maxVideoChunk_ = 0;
    bool failed_ = false;
};
