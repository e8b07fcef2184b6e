#include "qenbb_avi.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BbLog.h"
#include "BoardPath.h"
#include "qenbb_osd.h"

namespace {

BB_LOG_TAG(gAviLog, "[QENBB] ", "BB_DEBUG_QENBB");

// Layout of the headers this writer puts first (all sizes fixed).
constexpr uint64_t kAvihData = 32;         // after "RIFF" size "AVI " "LIST" size "hdrl" "avih" size
constexpr uint64_t kVideoStrhData = 108;   // after the video "LIST" size "strl" "strh" size
constexpr uint64_t kAudioStrhData = 232;
constexpr uint64_t kHeaderWithAudio = 336;  // offset of "LIST" size "movi"
constexpr uint64_t kHeaderVideoOnly = 212;
constexpr size_t kFlushBytes = 1 << 20;
constexpr size_t kChunkHead = 8;  // a chunk's fourcc and size
constexpr uint32_t kKeyFrame = 0x10;
constexpr size_t kMinComment = 4;      // an empty comment segment: marker and length
constexpr size_t kMaxComment = 65537;  // marker and the largest length
constexpr uint32_t kHasIndexInterleaved = 0x110;

void Le32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Le16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Id(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bars ordered per channel so the channels' clips differ.
const uint8_t kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                             {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};

}  // namespace

std::vector<uint8_t> QenJpegEncode(int width, int height, int quality, const std::function<const uint8_t*(int y)>& row) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rowPtr = const_cast<uint8_t*>(row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(mem, mem + memSize);
    free(mem);
    return out;
}

std::vector<uint8_t> QenTestPictureRow(int width, int channel) {
    // Bar edges on 16-pixel macroblock boundaries.
    std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 0)) * 3);
    int barWidth = (width / 8) / 16 * 16;
    if (barWidth == 0) barWidth = width / 8 > 0 ? width / 8 : 1;
    for (int x = 0; x < width; ++x) {
        int bar = (x / barWidth + channel) % 8;
        memcpy(&row[static_cast<size_t>(x) * 3], kBars[bar], 3);
    }
    return row;
}

int QenTestPictureBrightness(int width, int channel) {
    const std::vector<uint8_t> row = QenTestPictureRow(width, channel);
    if (row.empty()) return 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < row.size(); i += 3) sum += (299u * row[i] + 587u * row[i + 1] + 114u * row[i + 2]) / 1000u;
    return static_cast<int>(sum / (row.size() / 3));
}

std::vector<uint8_t> QenJpegTestPicture(int width, int height, int channel, int quality, const char* text) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return out;
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    // Every row is the same.
    const std::vector<uint8_t> row = QenTestPictureRow(width, channel);
    // The overlay line: rows of a band near the bottom get the text drawn
    // into copies of the bar row; the other rows stay the one shared row.
    const bool overlay = text != nullptr && text[0] != '\0' && height >= kQenOsdBandHeight;
    const int bandY = std::max(0, height - 32);
    std::vector<uint8_t> band;
    if (overlay) {
        band.resize(row.size() * kQenOsdBandHeight);
        for (int r = 0; r < kQenOsdBandHeight; ++r) memcpy(&band[row.size() * r], row.data(), row.size());
        QenOsdDraw(band.data(), width, kQenOsdBandHeight, std::max(0, width / 2 - 512), 0, text);
    }
    return QenJpegEncode(width, height, quality, [&](int y) -> const uint8_t* {
        return overlay && y >= bandY && y < bandY + kQenOsdBandHeight ? &band[row.size() * static_cast<size_t>(y - bandY)]
                                                                       : row.data();
    });
}

std::vector<uint8_t> QenJpegTestPictureWithin(int width, int height, int channel, int maxBytes) {
    std::vector<uint8_t> pic;
    for (int q = 75; q >= 5; q -= 10) {
        pic = QenJpegTestPicture(width, height, channel, q);
        if (maxBytes <= 0 || pic.size() <= static_cast<size_t>(maxBytes)) break;
    }
    return pic;
}

std::vector<uint8_t> QenAviPathChunk(const std::string& boardPath) {
    std::vector<uint8_t> c(kAviPathChunkSize, 0);
    memcpy(&c[0], "JUNK", 4);
    PutLe32(&c[4], kAviPathChunkSize - 8);
    memcpy(&c[8], boardPath.data(), std::min(boardPath.size(), kAviPathTextMax - 1));
    memcpy(&c[264], "HASH", 4);
    for (int i = 0; i < 4; ++i) memcpy(&c[268 + 4 * i], "ENC3", 4);
    return c;
}

QenAviWriter::~QenAviWriter() {
    if (fd_ >= 0) close(fd_);
}

bool QenAviWriter::Open(const std::string& boardPath, const Format& format) {
    path_ = boardPath;
    format_ = format;
    if (format_.fps <= 0) format_.fps = 1;
    fd_ = BoardOpen(boardPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        BbLogPrint(gAviLog, -1, "clip %s cannot be opened: %s\n", boardPath.c_str(), strerror(errno));
        return false;
    }
    struct stat st {};
    fixedSize_ = (fstat(fd_, &st) == 0 && st.st_size > 0) ? static_cast<uint64_t>(st.st_size) : 0;
    buffer_.clear();
    buffer_.reserve(kFlushBytes + kAviMaxChunkBytes);
    index_.clear();
    frames_ = 0;
    dataChunks_ = 0;
    audioBytes_ = 0;
    maxVideoChunk_ = 0;
    pos_ = 0;
    failed_ = false;

    const bool audio = format_.audioRate > 0;
    const uint32_t w = static_cast<uint32_t>(format_.width), h = static_cast<uint32_t>(format_.height);
    std::vector<uint8_t> b;
    Id(b, "RIFF");
    Le32(b, 0);
    Id(b, "AVI ");
    Id(b, "LIST");
    Le32(b, audio ? 316 : 192);
    Id(b, "hdrl");
    Id(b, "avih");
    Le32(b, 56);
    Le32(b, static_cast<uint32_t>(1000000 / format_.fps));
    Le32(b, 0);  // max bytes per second, patched
    Le32(b, 0);
    Le32(b, kHasIndexInterleaved);
    Le32(b, 0);  // total frames, patched
    Le32(b, 0);
    Le32(b, audio ? 2 : 1);
    Le32(b, 0);  // suggested buffer, patched
    Le32(b, w);
    Le32(b, h);
    for (int i = 0; i < 4; ++i) Le32(b, 0);
    // Video stream list.
    Id(b, "LIST");
    Le32(b, 116);
    Id(b, "strl");
    Id(b, "strh");
    Le32(b, 56);
    Id(b, "vids");
    Id(b, "MJPG");
    Le32(b, 0);
    Le32(b, 0);  // priority, language
    Le32(b, 0);
    Le32(b, 1);  // scale
    Le32(b, static_cast<uint32_t>(format_.fps));
    Le32(b, 0);
    Le32(b, 0);  // length, patched
    Le32(b, 0);  // suggested buffer, patched
    Le32(b, 0xFFFFFFFFu);
    Le32(b, 0);
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, static_cast<uint16_t>(w));
    Le16(b, static_cast<uint16_t>(h));
    Id(b, "strf");
    Le32(b, 40);
    Le32(b, 40);
    Le32(b, w);
    Le32(b, h);
    Le16(b, 1);
    Le16(b, 24);
    Id(b, "MJPG");
    Le32(b, w * h * 3);
    for (int i = 0; i < 4; ++i) Le32(b, 0);
    if (audio) {
        const uint32_t rate = static_cast<uint32_t>(format_.audioRate);
        Id(b, "LIST");
        Le32(b, 116);
        Id(b, "strl");
        Id(b, "strh");
        Le32(b, 56);
        Id(b, "auds");
        Le32(b, 0);
        Le32(b, 0);
        Le32(b, 0);
        Le32(b, 0);
        Le32(b, 2);  // scale: one block of 2 bytes
        Le32(b, rate * 2);
        Le32(b, 0);
        Le32(b, 0);  // length in blocks, patched
        Le32(b, rate * 2);
        Le32(b, 0xFFFFFFFFu);
        Le32(b, 2);
        for (int i = 0; i < 4; ++i) Le16(b, 0);
        // PCM in the extensible form, whose channel mask names the one
        // channel (front centre): players need not guess the layout.
        Id(b, "strf");
        Le32(b, 40);
        Le16(b, 0xFFFE);
        Le16(b, 1);
        Le32(b, rate);
        Le32(b, rate * 2);
        Le16(b, 2);
        Le16(b, 16);
        Le16(b, 22);
        Le16(b, 16);
        Le32(b, 0x4);
        for (uint8_t g : {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
            b.push_back(g);
        }
    }
    Id(b, "LIST");
    Le32(b, 0);  // movi size, patched
    Id(b, "movi");
    if (b.size() != (audio ? kHeaderWithAudio : kHeaderVideoOnly) + 12) {
        BbLogPrint(gAviLog, -1, "AVI header is %zu bytes\n", b.size());
    }
    // A reused file holds an older clip: its chunks are closed off at once.
    return Put(b.data(), b.size()) && (fixedSize_ == 0 || Flush());
}

bool QenAviWriter::Fits(size_t videoBytes, size_t audioBytes, size_t dataBytes) const {
    if (fixedSize_ == 0) return true;
    const uint64_t entries = index_.size() / 16 + 1 + (audioBytes > 0 ? 1 : 0) + (dataBytes > 0 ? 1 : 0);
    uint64_t need = pos_ + 8 + ((videoBytes + 1) & ~size_t{1});
    if (audioBytes > 0) need += 8 + ((audioBytes + 1) & ~size_t{1});
    if (dataBytes > 0) need += 8 + ((dataBytes + 1) & ~size_t{1});
    need += 8 + entries * 16 + 8 + kAviPathChunkSize;
    return need <= fixedSize_;
}

bool QenAviWriter::Put(const void* data, size_t size) {
    if (failed_ || fd_ < 0) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
    pos_ += size;
    return true;
}

bool QenAviWriter::PutZeros(size_t size) {
    if (failed_ || fd_ < 0) return false;
    buffer_.resize(buffer_.size() + size, 0);
    pos_ += size;
    return true;
}

bool QenAviWriter::ChunkDone() { return buffer_.size() < kFlushBytes || Flush(); }

bool QenAviWriter::WriteAt(uint64_t pos, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(pos + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            BbLogPrint(gAviLog, -1, "clip %s write failed: %s\n", path_.c_str(), strerror(errno));
            failed_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Buffers are written out whole chunks at a time. A pre-sized file reused
// from an older clip must never show that clip's chunks behind the last one
// written, or a repair after a crash would take them for this clip's: each
// write ends in an invalid chunk header (zeros), and its first 8 bytes, the
// header that takes the place of the previous write's zeros, go last, so
// whatever stops the program midway leaves zeros right after the chunks
// that are whole.
bool QenAviWriter::Flush() {
    if (buffer_.empty()) return true;
    const uint64_t start = pos_ - buffer_.size();
    bool ok;
    if (fixedSize_ > 0 && buffer_.size() > kChunkHead && pos_ + kChunkHead <= fixedSize_) {
        buffer_.insert(buffer_.end(), kChunkHead, 0);
        ok = WriteAt(start + kChunkHead, buffer_.data() + kChunkHead, buffer_.size() - kChunkHead) &&
             WriteAt(start, buffer_.data(), kChunkHead);
    } else {
        ok = WriteAt(start, buffer_.data(), buffer_.size());
    }
    buffer_.clear();
    return ok;
}

bool QenAviWriter::PutChunkHeader(const char id[4], size_t total) {
    if (total == 0 || total > kAviMaxChunkBytes) return false;
    const uint64_t moviFourcc = (format_.audioRate > 0 ? kHeaderWithAudio : kHeaderVideoOnly) + 8;
    uint8_t head[8];
    memcpy(head, id, 4);
    PutLe32(head + 4, static_cast<uint32_t>(total));
    uint8_t entry[16];
    memcpy(entry, id, 4);
    PutLe32(entry + 4, kKeyFrame);
    PutLe32(entry + 8, static_cast<uint32_t>(pos_ - moviFourcc));  // offsets count from the "movi" fourcc
    PutLe32(entry + 12, static_cast<uint32_t>(total));
    index_.insert(index_.end(), entry, entry + 16);
    return Put(head, 8);
}

size_t QenAviWriter::FrameBytes(size_t size, size_t padTo) { return std::max(size + kMinComment, padTo); }

bool QenAviWriter::WriteVideo(const uint8_t* data, size_t size, size_t padTo) {
    // The padding is comment segments between the picture's scan and its EOI,
    // so every frame stays one complete JPEG. There is always one: a decoder
    // that skips a scan without looking into it lands a byte past its end
    // and must still find a marker before EOI.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[size - 2] != 0xFF || data[size - 1] != 0xD9) return false;
    const size_t total = FrameBytes(size, padTo);
    size_t pad = total - size;
    if (!PutChunkHeader("00dc", total) || !Put(data, size - 2)) return false;
    while (pad > 0) {
        size_t seg = std::min<size_t>(pad, kMaxComment);
        if (pad - seg > 0 && pad - seg < kMinComment) seg -= kMinComment;  // leave room for one more header
        const uint16_t len = static_cast<uint16_t>(seg - 2);
        const uint8_t com[4] = {0xFF, 0xFE, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
        if (!Put(com, 4) || !PutZeros(seg - 4)) return false;
        pad -= seg;
    }
    if (!Put(data + size - 2, 2) || ((total & 1) != 0 && !PutZeros(1))) return false;
    ++frames_;
    if (total > maxVideoChunk_) maxVideoChunk_ = static_cast<uint32_t>(total);
    return ChunkDone();
}

bool QenAviWriter::WriteAudio(const uint8_t* data, size_t size) {
    if (format_.audioRate <= 0 || size == 0) return true;
    if (!PutChunkHeader("01wb", size) || !Put(data, size) || ((size & 1) != 0 && !PutZeros(1))) return false;
    audioBytes_ += size;
    return ChunkDone();
}

bool QenAviWriter::WriteData(const uint8_t* data, size_t size) {
    if (size == 0) return true;
    const char* id = format_.audioRate > 0 ? "02tx" : "01tx";
    if (!PutChunkHeader(id, size) || !Put(data, size) || ((size & 1) != 0 && !PutZeros(1))) return false;
    ++dataChunks_;
    return ChunkDone();
}

bool QenAviWriter::PatchAt(uint64_t pos, const void* data, size_t size) {
    if (pwrite(fd_, data, size, static_cast<off_t>(pos)) != static_cast<ssize_t>(size)) {
        BbLogPrint(gAviLog, -1, "clip %s header write failed: %s\n", path_.c_str(), strerror(errno));
        failed_ = true;
        return false;
    }
    return true;
}

bool QenAviWriter::Close() {
    if (fd_ < 0) return false;
    bool ok = !failed_;
    const bool audio = format_.audioRate > 0;
    const uint64_t moviList = audio ? kHeaderWithAudio : kHeaderVideoOnly;
    const uint64_t idxStart = pos_;
    if (ok) {
        uint8_t head[8];
        memcpy(head, "idx1", 4);
        PutLe32(head + 4, static_cast<uint32_t>(index_.size()));
        ok = Put(head, 8) && Put(index_.data(), index_.size());
    }
    uint64_t end = pos_ + kAviPathChunkSize;
    if (ok && fixedSize_ > 0 && fixedSize_ >= pos_ + 8 + kAviPathChunkSize) {
        // The filler's bytes are whatever the pre-sized file holds there.
        uint8_t head[8];
        memcpy(head, "JUNK", 4);
        PutLe32(head + 4, static_cast<uint32_t>(fixedSize_ - kAviPathChunkSize - pos_ - 8));
        ok = Put(head, 8) && Flush();
        pos_ = fixedSize_ - kAviPathChunkSize;
        end = fixedSize_;
    }
    if (ok) {
        std::vector<uint8_t> chunk = QenAviPathChunk(path_);
        ok = Put(chunk.data(), chunk.size()) && Flush();
    }
    if (ok) {
        uint8_t v[4];
        PutLe32(v, static_cast<uint32_t>(end - 8));
        ok = PatchAt(4, v, 4);
        PutLe32(v, static_cast<uint32_t>(idxStart - moviList - 8));  // "movi" and the chunks
        ok = ok && PatchAt(moviList + 4, v, 4);
        const int fps = format_.fps;
        PutLe32(v, static_cast<uint32_t>(static_cast<uint64_t>(maxVideoChunk_) * fps));
        ok = ok && PatchAt(kAvihData + 4, v, 4);
        PutLe32(v, static_cast<uint32_t>(frames_));
        ok = ok && PatchAt(kAvihData + 16, v, 4) && PatchAt(kVideoStrhData + 32, v, 4);
        PutLe32(v, maxVideoChunk_);
        ok = ok && PatchAt(kAvihData + 28, v, 4) && PatchAt(kVideoStrhData + 36, v, 4);
        if (audio) {
            PutLe32(v, static_cast<uint32_t>(audioBytes_ / 2));
            ok = ok && PatchAt(kAudioStrhData + 32, v, 4);
        }
    }
    close(fd_);
    fd_ = -1;
    if (!ok) failed_ = true;
    return ok;
}
