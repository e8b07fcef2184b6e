/*
 * Plays MJPEG AVI clips, or one still JPEG, on a 480x320 frame buffer, with the sound of one clip
 * going out through ALSA. Play opens and indexes the files into tracks and starts one engine
 * thread; on each pass that thread turns the clock into a frame number per track, decodes what
 * changed, composes the layout and hands over PCM ahead of the picture. The control calls change
 * shared state under one mutex, raise the redraw or audioReset flag and wake the thread. The clock
 * is steady time since a mark, not the sound device. Media must be set before Play, and anything
 * that replaces a running play joins its thread first.
 */
#include "qenplayer.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BbLog.h"
#include "BoardPath.h"
#include "qzxcore.h"

namespace {

BB_LOG_TAG(gLog, "[QENPLAYER] ", "BB_DEBUG_QENPLAYER");

using Steady = std::chrono::steady_clock;

constexpr int kDispW = 480;
constexpr int kDispH = 320;
// Four bytes per pixel: 480 * 320 * 4 = 614400 bytes, written as one block by Compose.
constexpr size_t kFbBytes = static_cast<size_t>(kDispW) * kDispH * 4;
constexpr const char* kFbPath = "/dev/fb0";
// An upper bound on chunk sizes read from the file, so that a corrupt size field cannot make
// DecodeFrame or FeedAudio allocate gigabytes.
constexpr uint32_t kMaxChunk = 16u << 20;       // no frame of ours comes near this
constexpr int64_t kStillMaxBytes = 32 << 20;    // a still picture read whole
constexpr int64_t kAudioLeadMs = 250;           // PCM handed over ahead of the picture
constexpr int64_t kPosEventMs = 1000;

// AVI fields are little-endian and may lie at odd addresses in the buffer, so they are put
// together byte by byte. Each byte is widened to unsigned first; shifting a promoted int by 24
// could reach its sign bit.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// True only when all size bytes were read; end of file counts as failure. pread leaves the
// descriptor's offset alone, which lets the engine thread and a capture read the same clip at the
// same time.
bool ReadAt(int fd, uint64_t at, void* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, static_cast<uint8_t*>(buf) + done, size - done, static_cast<off_t>(at + done));
        // A signal may interrupt the read before any byte arrives; that is no error, so the same
        // range is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ---- the clip: AVI index, or a still picture ------------------------------

struct Chunk {
    uint64_t offset;  // of the data
    uint32_t size;
};

// An opened file together with the positions of its frames and sound chunks; the media data itself
// stays on disk until a frame or chunk is due. The clip owns fd, and closing it in the destructor
// covers the early returns of OpenClip and Play.
struct Clip {
    std::string path;  // board path
    int fd = -1;
    uint64_t fileSize = 0;
    bool still = false;
    int width = 0;
    int height = 0;
    uint32_t rate = 30;  // frames per `scale` seconds
    uint32_t scale = 1;
    std::vector<Chunk> video;
    std::vector<Chunk> audio;
    // Has one entry for each entry of audio and must be filled and cleared with it, because
    // AudioMs and FeedAudio use the two side by side.
    std::vector<uint64_t> audioStart;  // byte position of each audio chunk in the PCM stream
    uint32_t audioRate = 0;
    uint16_t audioChannels = 0;
    uint16_t audioBits = 0;
    bool damaged = false;

    ~Clip() {
        if (fd >= 0) close(fd);
    }
    int64_t DurationMs() const {
        if (still || video.empty()) return 0;
        // 300 frames at rate 30, scale 1 give 300 * 1000 * 1 / 30 = 10000 ms. A still returns 0
        // above, and Run never ends a still by time.
        return static_cast<int64_t>(video.size() * 1000ull * scale / rate);
    }
    int64_t AudioMs() const {
        if (audio.empty() || audioRate == 0 || audioChannels == 0) return 0;
        const uint64_t bytes = audioStart.back() + audio.back().size;
        // The end of the last chunk is the length of the whole stream. The factor 2 is the sample
        // size: ParseHeaders accepts 16-bit PCM only.
        return static_cast<int64_t>(bytes * 1000 / (uint64_t{audioRate} * audioChannels * 2));
    }
    // The frame on show at ms. Times past the end give the last frame, so a position equal to the
    // duration still has a picture; -1 means the clip has no frame at all.
    int FrameAt(int64_t ms) const {
        if (video.empty()) return -1;
        if (still || ms <= 0) return 0;
        const uint64_t idx = static_cast<uint64_t>(ms) * rate / (1000ull * scale);
        return static_cast<int>(std::min<uint64_t>(idx, video.size() - 1));
    }
    // The first whole millisecond of frame idx, so FrameAt(FrameMs(i)) is i.
    int64_t FrameMs(int idx) const {
        // Adding rate - 1 rounds up. At 30 frames a second frame 1 gives (1000 + 29) / 30 = 34,
        // and FrameAt(34) is 1; rounding down would give 33, which still belongs to frame 0.
        return static_cast<int64_t>((uint64_t(idx) * 1000ull * scale + rate - 1) / rate);
    }
};

// A chunk id is two digits for the stream and two letters for the content: "00dc" or "00db" is a
// picture of stream 0, "01wb" is sound of stream 1.
bool IsVideoId(const uint8_t* id) { return id[2] == 'd' && (id[3] == 'c' || id[3] == 'b'); }
bool IsAudioId(const uint8_t* id) { return id[2] == 'w' && id[3] == 'b'; }
bool IsStream(const uint8_t* id, int stream) {
    return id[0] == '0' + stream / 10 && id[1] == '0' + stream % 10;
}

// The stream numbers picked for playing, -1 while none is found. They count the strl lists in file
// order, which is the number that chunk ids carry.
struct StreamHeads {
    int video = -1;
    int audio = -1;
};

// Stream headers of the hdrl list [at, end).
void ParseHeaders(Clip& c, const std::vector<uint8_t>& h, StreamHeads* streams) {
    // Stays -1 until the first strl list, so that list becomes stream 0.
    int stream = -1;
    // The kind given by the latest strh. The strf that follows it has no kind of its own and is
    // read according to this.
    char type[5] = {};
    size_t p = 0;
    while (p + 8 <= h.size()) {
        const uint8_t* id = &h[p];
        const uint32_t size = Le32(&h[p + 4]);
        // Only the 12 bytes of the list header are skipped, not its content, so nested lists are
        // walked as one flat run of chunks and need no recursion.
        if (memcmp(id, "LIST", 4) == 0) {
            if (p + 12 <= h.size() && memcmp(&h[p + 8], "strl", 4) == 0) ++stream;
            p += 12;
            continue;
        }
        const size_t data = p + 8;
        // A chunk reaching beyond the buffer ends the walk; what was read before it is kept.
        if (data + size > h.size()) break;
        if (memcmp(id, "avih", 4) == 0 && size >= 40) {
            const uint32_t usPerFrame = Le32(&h[data]);
            // Microseconds per frame serve as the rate only while the default 30/1 stands: 40000
            // becomes 1000000/40000, or 25 frames a second. The video stream's own header, when it
            // has usable values, replaces this.
            if (usPerFrame > 0 && c.rate == 30 && c.scale == 1) {
                c.rate = 1000000;
                c.scale = usPerFrame;
            }
            c.width = static_cast<int>(Le32(&h[data + 32]));
            c.height = static_cast<int>(Le32(&h[data + 36]));
        } else if (memcmp(id, "strh", 4) == 0 && size >= 32) {
            memcpy(type, &h[data], 4);
            // The first video stream wins; later ones are ignored.
            if (memcmp(type, "vids", 4) == 0 && streams->video < 0) {
                streams->video = stream;
                const uint32_t sc = Le32(&h[data + 20]), rt = Le32(&h[data + 24]);
                // Both must be nonzero, since FrameAt divides by scale and DurationMs by rate.
                if (sc > 0 && rt > 0) {
                    c.scale = sc;
                    c.rate = rt;
                }
            } else if (memcmp(type, "auds", 4) == 0 && streams->audio < 0) {
                streams->audio = stream;
            }
        } else if (memcmp(id, "strf", 4) == 0) {
            if (memcmp(type, "vids", 4) == 0 && stream == streams->video && size >= 12) {
                c.width = static_cast<int>(Le32(&h[data + 4]));
                c.height = static_cast<int>(Le32(&h[data + 8]));
            } else if (memcmp(type, "auds", 4) == 0 && stream == streams->audio && size >= 16) {
                // Plain PCM, or the extensible form whose sub-format is PCM
                // (the recording engine's, which names its channel layout).
                const uint16_t tag = Le16(&h[data]);
                // In the extensible form the sub-format starts at byte 24, and its first two bytes
                // are the plain format tag. The size test must come before that read.
                const bool pcm = tag == 1 || (tag == 0xFFFE && size >= 40 && Le16(&h[data + 24]) == 1);
                if (pcm && Le16(&h[data + 14]) == 16) {
                    c.audioChannels = Le16(&h[data + 2]);
                    c.audioRate = Le32(&h[data + 4]);
                    c.audioBits = 16;
                } else {
                    // With the choice undone, a later sound stream of the file can still be
                    // picked.
                    streams->audio = -1;  // not PCM we can play
                }
            }
        }
        // Chunks are padded to an even length and the size field leaves the pad byte out: a chunk
        // of 5 bytes takes 8 + 5 + 1.
        p = data + size + (size & 1);
    }
}

// Both ReadIndex and ScanMovi add through here, so the same limits hold for either source: data
// inside the file, not empty, at most kMaxChunk. Chunks of streams that were not chosen are
// dropped without a word.
void AddChunk(Clip& c, const StreamHeads& s, const uint8_t* id, uint64_t dataAt, uint32_t size) {
    if (dataAt + size > c.fileSize || size == 0 || size > kMaxChunk) return;
    if (s.video >= 0 && IsStream(id, s.video) && IsVideoId(id)) {
        c.video.push_back({dataAt, size});
    } else if (s.audio >= 0 && IsStream(id, s.audio) && IsAudioId(id)) {
        // Each start is the previous start plus the previous size. Chunks of 19200, 19200 and 9600
        // bytes start at 0, 19200 and 38400.
        c.audioStart.push_back(c.audio.empty() ? 0 : c.audioStart.back() + c.audio.back().size);
        c.audio.push_back({dataAt, size});
    }
}

// The chunks of [from, end) in file order, as a clip without a sound index
// holds them; stops at the first header that is no chunk of ours.
void ScanMovi(Clip& c, const StreamHeads& s, uint64_t from, uint64_t end) {
    uint64_t p = from;
    uint8_t head[12];
    while (p + 8 <= end && ReadAt(c.fd, p, head, 8)) {
        const uint32_t size = Le32(head + 4);
        if (memcmp(head, "LIST", 4) == 0) {
            p += 12;  // a rec list: its chunks follow
            continue;
        }
        if (memcmp(head, "JUNK", 4) == 0 || memcmp(head, "idx1", 4) == 0) {
            p += 8 + size + (size & 1);
            continue;
        }
        // Ids of stream data begin with two digits. Anything else means the walk has left the
        // chunk list or met garbage, and going on would take random bytes for sizes.
        if (!(isdigit(head[0]) && isdigit(head[1])) || size > kMaxChunk) break;
        if (p + 8 + size > c.fileSize) {
            c.damaged = true;  // cut inside its last chunk
            break;
        }
        AddChunk(c, s, head, p + 8, size);
        p += 8 + size + (size & 1);
    }
}

// Fills the clip from the idx1 chunk, whose 16-byte entries hold id, flags, offset and size. It
// may add some chunks and still return false, so the caller has to empty the lists before it tries
// another way.
bool ReadIndex(Clip& c, const StreamHeads& s, uint64_t idxAt, uint32_t idxSize, uint64_t moviFourcc) {
    // The size is checked against the file before it is used for the allocation below.
    if (idxAt + 8 + idxSize > c.fileSize || idxSize < 16) return false;
    std::vector<uint8_t> idx(idxSize);
    if (!ReadAt(c.fd, idxAt + 8, idx.data(), idx.size())) return false;
    // Offsets count from the "movi" fourcc as a rule; some writers give file
    // offsets. The first entry says which.
    uint64_t base = moviFourcc;
    uint8_t head[8];
    const uint32_t first = Le32(&idx[8]);
    // The test is whether the first entry's id really stands at the computed place. With the
    // fourcc at 2048 and a first offset of 4, the id must be found at 2052; if it is not, the
    // offset is tried as a file position.
    if (!ReadAt(c.fd, base + first, head, 8) || memcmp(head, &idx[0], 4) != 0) {
        if (!ReadAt(c.fd, first, head, 8) || memcmp(head, &idx[0], 4) != 0) return false;
        base = 0;
    }
    const size_t before = c.video.size();
    for (size_t p = 0; p + 16 <= idx.size(); p += 16) {
        const uint64_t at = base + Le32(&idx[p + 8]);
        const uint32_t size = Le32(&idx[p + 12]);
        // The entry points at a chunk header, hence the 8 bytes more. An entry beyond the end of
        // the file marks the clip as damaged, and the entries that do fit are still used.
        if (at + 8 + size > c.fileSize) {
            c.damaged = true;
            continue;
        }
        AddChunk(c, s, &idx[p], at + 8, size);
    }
    // An index that brings no picture counts as unusable, which sends ParseAvi to the scan.
    return c.video.size() > before;
}

// Walks the top-level chunks once, noting where movi and idx1 lie, and collects frames only
// afterwards, because idx1 comes after the data it describes and the stream numbers must be known
// first.
bool ParseAvi(Clip& c) {
    uint8_t head[12];
    if (!ReadAt(c.fd, 0, head, 12) || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "AVI ", 4) != 0) {
        BbLogPrint(gLog, -1, "%s is no AVI clip\n", c.path.c_str());
        return false;
    }
    StreamHeads streams;
    uint64_t moviFourcc = 0, moviEnd = 0, idxAt = 0;
    uint32_t idxSize = 0;
    bool headers = false;
    uint64_t p = 12;
    // A chunk header at the very end may have only 8 bytes left; asking for 12 would then fail the
    // read.
    while (p + 8 <= c.fileSize && ReadAt(c.fd, p, head, 12 <= c.fileSize - p ? 12 : 8)) {
        const uint32_t size = Le32(head + 4);
        if (memcmp(head, "LIST", 4) == 0 && p + 12 <= c.fileSize) {
            // The header list is read into memory whole, so its size is held below 1 MiB. The 4
            // bytes taken off are the "hdrl" fourcc, which ParseHeaders does not expect.
            if (memcmp(head + 8, "hdrl", 4) == 0 && size >= 4 && size < (1u << 20) && p + 8 + size <= c.fileSize) {
                std::vector<uint8_t> h(size - 4);
                if (ReadAt(c.fd, p + 12, h.data(), h.size())) {
                    ParseHeaders(c, h, &streams);
                    headers = true;
                }
            } else if (memcmp(head + 8, "movi", 4) == 0) {
                moviFourcc = p + 8;
                // A clip still being written has its list size unset.
                moviEnd = (size < 4 || p + 8 + size > c.fileSize) ? c.fileSize : p + 8 + size;
                if (moviEnd == c.fileSize) c.damaged = size < 4 || p + 8 + size > c.fileSize;
                // An odd list end is followed by a pad byte, unless the list already runs to the
                // end of the file.
                p = moviEnd + (moviEnd & 1 && moviEnd < c.fileSize ? 1 : 0);
                continue;
            }
        } else if (memcmp(head, "idx1", 4) == 0) {
            idxAt = p;
            idxSize = size;
        }
        if (size > c.fileSize) break;
        p += 8 + size + (size & 1);
    }
    if (!headers || streams.video < 0 || moviFourcc == 0) {
        BbLogPrint(gLog, -1, "%s has no video stream\n", c.path.c_str());
        return false;
    }
    // Without a usable index the chunks are found by walking the data, and the clip is reported as
    // damaged even if every frame turns up.
    if (idxAt == 0 || !ReadIndex(c, streams, idxAt, idxSize, moviFourcc)) {
        BbLogPrint(gLog, -1, "%s: no usable index, reading its chunks\n", c.path.c_str());
        c.damaged = true;
        // ReadIndex may have added entries before it gave up; the scan would add the same chunks a
        // second time.
        c.video.clear();
        c.audio.clear();
        c.audioStart.clear();
        // The chunks begin after the 4 bytes of the "movi" fourcc itself.
        ScanMovi(c, streams, moviFourcc + 4, moviEnd);
    }
    if (c.video.empty()) {
        BbLogPrint(gLog, -1, "%s holds no frame\n", c.path.c_str());
        return false;
    }
    // A sound stream whose format was never read leaves the rate at 0, and FeedAudio could not
    // turn time into bytes. The clip then plays silent.
    if (c.audioRate == 0) c.audio.clear(), c.audioStart.clear();
    return true;
}

bool ParseStill(Clip& c);

// Returns a clip with at least one frame, or null after logging why. Directories and devices are
// refused, since the parsers rely on a fixed file size.
std::unique_ptr<Clip> OpenClip(const char* path, bool still) {
    auto c = std::make_unique<Clip>();
    c->path = path;
    c->still = still;
    c->fd = BoardOpen(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (c->fd < 0 || fstat(c->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        BbLogPrint(gLog, -1, "%s cannot be opened: %s\n", path, c->fd < 0 ? strerror(errno) : "not a file");
        return nullptr;
    }
    c->fileSize = static_cast<uint64_t>(st.st_size);
    if (c->fileSize == 0) {
        BbLogPrint(gLog, -1, "%s is empty\n", path);
        return nullptr;
    }
    if (!(still ? ParseStill(*c) : ParseAvi(*c))) return nullptr;
    return c;
}

// ---- JPEG ------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg's own handler ends the process. This one jumps back to the setjmp of the running
// function, which must be set before the first library call that can fail.
void JpegFail(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
// Takes warnings as well as trace messages. Damaged image data is often only a warning to libjpeg,
// so such a frame can still decode and be shown.
void JpegQuiet(j_common_ptr, int) {}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // B,G,R,A or R,G,B rows, no padding
};

// Decodes into 4-byte B,G,R,A pixels (bgra) or 3-byte R,G,B, at the smallest
// scale of the JPEG's own DCT scaling that still covers needW x needH
// (0: the full size).
bool DecodeJpeg(const uint8_t* data, size_t size, int needW, int needH, bool bgra, Picture* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // After setjmp returned nonzero only cleanup is done. The pixel vector belongs to the caller,
    // so the jump skips no destructor of it.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = bgra ? JCS_EXT_BGRA : JCS_RGB;
    cinfo.scale_num = 8;
    cinfo.scale_denom = 8;
    if (needW > 0 && needH > 0) {
        // Tries 1/8, 2/8 and 4/8 of the size; sizes round up, hence the + 7. A 1280x720 frame for
        // a 480x320 place gives 160x90, 320x180, then 640x360, the first that covers it. If none
        // does, 8/8 stays.
        for (unsigned m : {1u, 2u, 4u}) {
            if ((cinfo.image_width * m + 7) / 8 >= static_cast<unsigned>(needW) &&
                (cinfo.image_height * m + 7) / 8 >= static_cast<unsigned>(needH)) {
                cinfo.scale_num = m;
                break;
            }
        }
        // Speed over accuracy, for display frames only. Captures pass 0 as the needed size and
        // keep libjpeg's default quality.
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&cinfo);
    // The output size is known only once decompression has started, as it depends on the chosen
    // scale.
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    const size_t stride = static_cast<size_t>(out->width) * (bgra ? 4 : 3);
    out->pixels.resize(stride * out->height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &out->pixels[stride * cinfo.output_scanline];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Expects R,G,B rows without padding, as DecodeJpeg gives them with bgra false. The quality is
// forced into 1 to 100.
bool EncodeJpeg(const Picture& rgb, int quality, std::vector<uint8_t>* out) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // A null buffer tells jpeg_mem_dest to allocate and grow one itself; it then belongs to this
    // function and has to be freed here.
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        free(mem);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width);
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(rgb.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb.pixels[stride * cinfo.next_scanline]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer pointer and its size are final only after jpeg_finish_compress.
    out->assign(mem, mem + memSize);
    free(mem);
    return true;
}

// Reads the header only, for the size, and enters the whole file as the clip's single frame. Run
// and FrameRgb can then treat a still like any clip.
bool ParseStill(Clip& c) {
    if (c.fileSize > static_cast<uint64_t>(kStillMaxBytes)) {
        BbLogPrint(gLog, -1, "%s is too large for a picture\n", c.path.c_str());
        return false;
    }
    std::vector<uint8_t> data(c.fileSize);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    if (!ReadAt(c.fd, 0, data.data(), data.size())) return false;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        BbLogPrint(gLog, -1, "%s is no JPEG picture\n", c.path.c_str());
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    c.width = static_cast<int>(cinfo.image_width);
    c.height = static_cast<int>(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    // The cast cannot cut the size, because files above 32 MiB were refused at the top.
    c.video.push_back({0, static_cast<uint32_t>(c.fileSize)});
    return true;
}

// Pixels from a decoded frame: nearest neighbour, the source part
// (sx, sy, sw, sh) into the display rectangle (dx, dy, dw, dh), clipped.
void Blit(const Picture& src, int sx, int sy, int sw, int sh, uint8_t* dst, int dx, int dy, int dw, int dh) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || src.width <= 0 || src.height <= 0) return;
    // The source column of each target column is worked out once and used for all rows. With sw
    // 640 and dw 480, column 479 takes 479 * 640 / 480 = 638.
    std::vector<int> xmap(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        xmap[static_cast<size_t>(x)] = std::min(src.width - 1, sx + static_cast<int>(int64_t{x} * sw / dw));
    }
    for (int y = 0; y < dh; ++y) {
        const int ty = dy + y;
        // Clipping happens on the target after scaling, so a rectangle that hangs over the edge
        // shows the matching part of the picture and is not squeezed.
        if (ty < 0 || ty >= kDispH) continue;
        const int syy = std::min(src.height - 1, sy + static_cast<int>(int64_t{y} * sh / dh));
        const uint32_t* srow = reinterpret_cast<const uint32_t*>(&src.pixels[static_cast<size_t>(syy) * src.width * 4]);
        uint32_t* drow = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(ty) * kDispW * 4);
        for (int x = 0; x < dw; ++x) {
            const int tx = dx + x;
            // The fourth byte is alpha; it is forced to opaque whatever the source holds.
            if (tx >= 0 && tx < kDispW) drow[tx] = srow[xmap[static_cast<size_t>(x)]] | 0xFF000000u;
        }
    }
}

// ---- the engine --------------------------------------------------------------

struct Track {
    std::unique_ptr<Clip> clip;
    Picture shown;
    // The frame that shown stands for, or -1 before the first. After a failed decode it moves on
    // although shown keeps the older picture.
    int shownFrame = -1;
    bool errReported = false;
    // Compressed bytes of the current frame, kept to save an allocation per frame. Only the engine
    // thread uses it; FrameRgb has a buffer of its own.
    std::vector<uint8_t> buffer;
};

// One player instance, which is what the opaque handle points to. The calls and the engine thread
// meet at mu. The thread also reads tracks without the lock, which works because the vector is
// filled before the thread starts and cleared after it is joined.
struct Engine {
    QENPLAYER_EventCallback callback = nullptr;
    void* user = nullptr;

    std::mutex mu;
    std::condition_variable cv;
    QENPLAYER_MEDIA media{};
    bool mediaSet = false;
    // Indexed by channel, which is the same number as the track's place in tracks.
    QENPLAYER_DISPLAY_DEV display[QENPLAYER_MAX_TRACK] = {};
    bool displaySet = false;
    std::vector<QENPLAYER_HOST_DISPLAY_CALL> calls;
    QENPLAYER_ZOOM zoom{};

    // Play state, under mu.
    std::vector<std::unique_ptr<Track>> tracks;  // the engine thread's while it runs
    bool running = false;  // the thread serves a play
    bool quit = false;
    int state = 0;  // 0 stopped, 1 playing, 2 paused
    // Set when the clock reaches the duration. state stays 1 then, so that Run goes on handing
    // over the rest of the sound.
    bool ended = false;
    bool redraw = false;
    bool audioReset = false;
    // The position at the moment mark; while playing, the time since mark is added to it.
    int64_t baseMs = 0;
    Steady::time_point mark;
    int64_t durationMs = 0;
    int64_t framesDrawn = 0;
    int lastFrame[QENPLAYER_MAX_TRACK] = {-1, -1, -1, -1, -1};
    // Atomic because FeedAudio adds to it without holding mu.
    std::atomic<int64_t> audioBytes{0};
    std::thread thread;

    std::atomic<int> fb{-1};  // opened by the engine thread, read by the host view
    bool fbMissingLogged = false;

    // The caller holds mu. With baseMs 2000 and a mark set 500 ms ago the position is 2500, never
    // more than the duration. Paused, stopped or ended, it stands still at baseMs.
    int64_t NowLocked() const {
        if (state != 1 || ended) return baseMs;
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - mark).count();
        return std::min(durationMs, baseMs + real);
    }
    // Needs mu held and durationMs already set, since it clamps to it. It raises both flags but
    // wakes nobody; the caller notifies cv.
    void SetPosLocked(int64_t ms) {
        baseMs = std::clamp<int64_t>(ms, 0, durationMs);
        mark = Steady::now();
        redraw = true;
        audioReset = true;
    }
    // Runs the callback on the engine thread. A handler therefore must not call anything that ends
    // in StopLocked, which joins this very thread.
    void Post(int event, int64_t param) {
        if (callback != nullptr) callback(this, user, param, event);
    }
};

Engine* AsEngine(void* h) { return static_cast<Engine*>(h); }

// Opened at the first composition and kept over several plays until Deinit. A failed open is tried
// again at each composition but logged once.
bool OpenFb(Engine& e) {
    if (e.fb.load() >= 0) return true;
    e.fb.store(BoardOpen(kFbPath, O_WRONLY | O_CLOEXEC));
    if (e.fb < 0 && !e.fbMissingLogged) {
        BbLogPrint(gLog, -1, "no frame buffer %s (%s): playing without a display\n", kFbPath, strerror(errno));
        e.fbMissingLogged = true;
    }
    return e.fb >= 0;
}

// The track whose picture is the main one: the largest shown place, the
// higher one among equals.
int MainChannel(const QENPLAYER_DISPLAY_DEV* d, int n) {
    // Returns -1 when no channel is enabled. A 480x320 place (153600) beats a 160x120 inset
    // (19200), and that choice decides which picture is zoomed and captured.
    int best = -1;
    int64_t bestArea = -1;
    for (int i = 0; i < n; ++i) {
        if (d[i].enable == 0) continue;
        const int64_t area = int64_t{d[i].width} * d[i].height;
        if (area > bestArea || (area == bestArea && d[i].top > d[best].top)) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

void Compose(Engine& e, const std::vector<std::unique_ptr<Track>>& tracks, const QENPLAYER_DISPLAY_DEV* d,
             const QENPLAYER_ZOOM& zoom, std::vector<uint8_t>& screen) {
    const int n = static_cast<int>(tracks.size());
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        if (d[i].enable != 0 && tracks[static_cast<size_t>(i)]->shownFrame >= 0) order.push_back(i);
    }
    // Painted from low to high top, so the higher picture covers the lower. The stable sort keeps
    // channel order among equals.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return d[a].top < d[b].top; });
    const int main = MainChannel(d, n);
    for (int i : order) {
        const Picture& p = tracks[static_cast<size_t>(i)]->shown;
        int sx = 0, sy = 0, sw = p.width, sh = p.height;
        if (i == main && zoom.w > 0 && zoom.h > 0) {
            // The zoom window is given in display pixels and converted to the decoded picture's,
            // whatever scale that was decoded at. For a 640 pixel wide picture, x = 120 becomes
            // 120 * 640 / 480 = 160.
            sx = static_cast<int>(int64_t{std::clamp(zoom.x, 0, kDispW - 1)} * p.width / kDispW);
            sy = static_cast<int>(int64_t{std::clamp(zoom.y, 0, kDispH - 1)} * p.height / kDispH);
            sw = std::max(1, static_cast<int>(int64_t{zoom.w} * p.width / kDispW));
            sh = std::max(1, static_cast<int>(int64_t{zoom.h} * p.height / kDispH));
            // The start is already inside the picture; cutting the size here keeps the window from
            // running over its right or lower edge.
            sw = std::min(sw, p.width - sx);
            sh = std::min(sh, p.height - sy);
        }
        Blit(p, sx, sy, sw, sh, screen.data(), d[i].startx, d[i].starty, d[i].width, d[i].height);
    }
    if (OpenFb(e)) {
        if (pwrite(e.fb, screen.data(), screen.size(), 0) != static_cast<ssize_t>(screen.size())) {
            BbLogPrint(gLog, -1, "frame buffer write failed: %s\n", strerror(errno));
        }
    }
}

// The size a channel's picture must be decoded at to fill its place.
void NeedSize(const QENPLAYER_DISPLAY_DEV& d, bool zoomed, const QENPLAYER_ZOOM& z, int* w, int* h) {
    *w = std::max(1, d.width);
    *h = std::max(1, d.height);
    // A zoomed window fills the place with only part of the picture, so the whole has to be
    // larger: at z.w 240 a 480 pixel wide place needs 480 * 480 / 240 = 960.
    if (zoomed && z.w > 0 && z.h > 0) {
        *w = static_cast<int>(int64_t{*w} * kDispW / z.w);
        *h = static_cast<int>(int64_t{*h} * kDispH / z.h);
    }
}

bool DecodeFrame(Track& t, int frame, int needW, int needH, bool bgra, Picture* out) {
    const Chunk& c = t.clip->video[static_cast<size_t>(frame)];
    t.buffer.resize(c.size);
    if (!ReadAt(t.clip->fd, c.offset, t.buffer.data(), c.size)) return false;
    return DecodeJpeg(t.buffer.data(), c.size, needW, needH, bgra, out);
}

// The device with the read position in the sound stream. It lives on Run's stack, so the device
// closes when the engine thread ends.
struct Pcm {
    snd_pcm_t* pcm = nullptr;
    size_t chunk = 0;   // next audio chunk
    size_t inChunk = 0; // bytes of it already written
    ~Pcm() {
        if (pcm != nullptr) snd_pcm_close(pcm);
    }
};

// PCM of the first track that has sound, up to the picture's time plus a lead.
void FeedAudio(Engine& e, Track& t, Pcm& pcm, int64_t posMs, bool reset) {
    const Clip& c = *t.clip;
    const uint64_t bytesPerSec = uint64_t{c.audioRate} * c.audioChannels * 2;
    if (reset) {
        // Dropping discards the samples still queued from the old position, and leaves the device
        // stopped; it must be prepared again before it takes new ones.
        snd_pcm_drop(pcm.pcm);
        snd_pcm_prepare(pcm.pcm);
        // Position in bytes: 1000 ms of 48000 Hz stereo is 192000.
        const uint64_t want = static_cast<uint64_t>(posMs) * bytesPerSec / 1000 & ~uint64_t{1};
        // Finds the first chunk starting after want, so the one before it holds want. With starts
        // 0, 19200 and 38400, want 20000 gives chunk 1 and an offset of 800.
        auto it = std::upper_bound(c.audioStart.begin(), c.audioStart.end(), want);
        pcm.chunk = it == c.audioStart.begin() ? 0 : static_cast<size_t>(it - c.audioStart.begin() - 1);
        pcm.inChunk = pcm.chunk < c.audio.size()
                          ? static_cast<size_t>(std::min<uint64_t>(want - c.audioStart[pcm.chunk], c.audio[pcm.chunk].size))
                          : 0;
        // Goes back to the start of a sample frame; for stereo the mask clears the low two bits,
        // so 802 becomes 800. Starting mid-frame would swap or garble the channels.
        pcm.inChunk &= ~size_t{c.audioChannels * 2u - 1u};
    }
    const uint64_t until = static_cast<uint64_t>(posMs + kAudioLeadMs) * bytesPerSec / 1000;
    std::vector<uint8_t> buf;
    // Writes the rest of a chunk in one go, so the sound handed over may pass until by part of a
    // chunk.
    while (pcm.chunk < c.audio.size() && c.audioStart[pcm.chunk] + pcm.inChunk < until) {
        const Chunk& ch = c.audio[pcm.chunk];
        const size_t frameBytes = c.audioChannels * 2u;
        const size_t left = ch.size - pcm.inChunk;
        buf.resize(left);
        // A chunk that cannot be read is skipped, so the sound goes on with the next one.
        if (!ReadAt(c.fd, ch.offset + pcm.inChunk, buf.data(), left)) {
            ++pcm.chunk;
            pcm.inChunk = 0;
            continue;
        }
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm.pcm, buf.data(), left / frameBytes);
        // The device is non-blocking and its buffer is full. chunk and inChunk still mark the
        // place, and the next pass goes on from there.
        if (n == -EAGAIN) return;
        if (n < 0) {
            // Gets the device going again after an underrun or a suspend, then the same samples
            // are offered once more.
            if (snd_pcm_recover(pcm.pcm, static_cast<int>(n), 1) < 0) return;
            continue;
        }
        // ALSA may take fewer frames than offered; only what it took is counted.
        pcm.inChunk += static_cast<size_t>(n) * frameBytes;
        e.audioBytes += n * static_cast<int64_t>(frameBytes);
        // Fewer bytes than one sample frame are left, which cannot be written. Moving on here also
        // keeps a chunk with a torn end from looping for ever.
        if (pcm.inChunk + frameBytes > ch.size) {
            ++pcm.chunk;
            pcm.inChunk = 0;
        }
    }
}

// The engine thread. Each pass copies the state under mu, decodes and draws without it, then takes
// it again to look for the end and to sleep. Calls from outside are thus not held up by a decode.
void Run(Engine* e) {
    std::vector<uint8_t> screen(kFbBytes, 0);
    Pcm pcm;
    Track* sound = nullptr;
    {
        std::lock_guard<std::mutex> lock(e->mu);
        for (auto& t : e->tracks) {
            if (!t->clip->audio.empty() && t->clip->audioRate > 0) {
                sound = t.get();
                break;
            }
        }
    }
    if (sound != nullptr) {
        pcm.pcm = QenPlayerOpenPcm(sound->clip->audioRate, sound->clip->audioChannels);
        // Without a device the play goes on silent; the clock does not depend on the sound.
        if (pcm.pcm == nullptr) sound = nullptr;
    }
    e->Post(QEN_EVT_START, 0);
    for (size_t i = 0; i < e->tracks.size(); ++i) {
        // A damaged clip is reported with its track number but played as far as its chunks go.
        if (e->tracks[i]->clip->damaged) e->Post(QEN_EVT_ERR, static_cast<int64_t>(i));
    }
    int64_t lastPosEvent = 0;
    std::unique_lock<std::mutex> lock(e->mu);
    while (!e->quit) {
        const int64_t pos = e->NowLocked();
        const bool playing = e->state == 1 && !e->ended;
        const bool sounding = e->state == 1;  // after the end too, until the last sample is out
        // Both flags are taken and cleared under the lock. A request arriving while this pass
        // draws sets them anew, and the check before sleeping sees it.
        const bool redraw = e->redraw;
        e->redraw = false;
        const bool audioReset = e->audioReset;
        e->audioReset = false;
        QENPLAYER_DISPLAY_DEV disp[QENPLAYER_MAX_TRACK];
        memcpy(disp, e->display, sizeof disp);
        const QENPLAYER_ZOOM zoom = e->zoom;
        const bool still = e->media.still != 0;
        // Which tracks need a new picture.
        std::vector<int> want(e->tracks.size(), -1);
        bool any = false;
        for (size_t i = 0; i < e->tracks.size(); ++i) {
            const int f = e->tracks[i]->clip->FrameAt(pos);
            // A redraw decodes even an unchanged frame, because a new layout or zoom can need
            // another decoding scale.
            if (f != e->tracks[i]->shownFrame || redraw) {
                want[i] = f;
                any = true;
            }
        }
        lock.unlock();
        if (any) {
            const int main = MainChannel(disp, static_cast<int>(e->tracks.size()));
            int drawn = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                Track& t = *e->tracks[i];
                if (want[i] < 0) continue;
                if (want[i] == t.shownFrame && !t.shown.pixels.empty() && !redraw) continue;
                int nw = 0, nh = 0;
                NeedSize(disp[i], static_cast<int>(i) == main, zoom, &nw, &nh);
                Picture p;
                if (DecodeFrame(t, want[i], nw, nh, true, &p)) {
                    t.shown = std::move(p);
                    t.shownFrame = want[i];
                    ++drawn;
                } else if (!t.errReported) {
                    t.errReported = true;
                    BbLogPrint(gLog, -1, "%s: frame %d does not decode\n", t.clip->path.c_str(), want[i]);
                    e->Post(QEN_EVT_ERR, static_cast<int64_t>(i));
                    // Counting the bad frame as shown keeps it from being decoded again on every
                    // pass; the previous picture stays up. The error event goes out once per track
                    // and play.
                    t.shownFrame = want[i];
                } else {
                    t.shownFrame = want[i];
                }
            }
            // All tracks are painted again even if one changed, since their places may overlap.
            Compose(*e, e->tracks, disp, zoom, screen);
            lock.lock();
            e->framesDrawn += drawn;
            for (size_t i = 0; i < e->tracks.size() && i < QENPLAYER_MAX_TRACK; ++i) {
                e->lastFrame[i] = e->tracks[i]->shownFrame;
            }
            lock.unlock();
        }
        if (sound != nullptr && sounding) FeedAudio(*e, *sound, pcm, pos, audioReset);
        // At most one position event per 1000 ms of played time.
        if (playing && pos - lastPosEvent >= kPosEventMs) {
            lastPosEvent = pos;
            e->Post(QEN_EVT_POS, pos);
        }
        // Without this, going back from 30000 to 5000 would hold back position events until 31000.
        if (audioReset) lastPosEvent = pos;
        lock.lock();
        if (e->quit) break;
        // The time is read afresh, as decoding may have taken a while since pos was set.
        if (!still && e->state == 1 && !e->ended && e->NowLocked() >= e->durationMs) {
            e->ended = true;
            e->baseMs = e->durationMs;
            // The lock is released for this event, so a handler may ask for the position or seek.
            // The loop then starts over with whatever state it left.
            lock.unlock();
            e->Post(QEN_EVT_EOS, e->durationMs);
            lock.lock();
            continue;
        }
        // A request made while the lock was off has already sent its notify, which nobody was
        // waiting for; sleeping now would miss it.
        if (e->redraw || e->audioReset) continue;
        if (e->state == 1 && !e->ended && !still) {
            // Wake at the next frame of any track, or for the sound's lead.
            const int64_t now = e->NowLocked();
            int64_t next = e->durationMs;
            for (auto& t : e->tracks) {
                const int f = t->clip->FrameAt(now);
                // At 100 ms and 30 frames a second the current frame is 3, frame 4 starts at 134,
                // and the wait is 34 ms.
                next = std::min(next, t->clip->FrameMs(f + 1));
            }
            // Half the lead is 125 ms, so slow clips still refill the sound before the 250 ms run
            // out.
            if (sound != nullptr) next = std::min(next, now + kAudioLeadMs / 2);
            // At least 1 ms, so a due time already past does not become a zero or negative wait.
            const int64_t waitMs = std::max<int64_t>(1, next - now);
            e->cv.wait_for(lock, std::chrono::milliseconds(waitMs));
        } else {
            auto woken = [&] { return e->quit || e->redraw || e->audioReset || (e->state == 1 && !e->ended && !still); };
            // After the picture's end the sound still due is handed over.
            const Clip* sc = sound != nullptr ? sound->clip.get() : nullptr;
            // True while the next unwritten chunk starts before the duration plus the lead. The
            // thread then looks every 250 / 5 = 50 ms; otherwise it sleeps until a call wakes it.
            const bool due = sc != nullptr && e->state == 1 && pcm.chunk < sc->audio.size() &&
                             sc->audioStart[pcm.chunk] * 1000 / (uint64_t{sc->audioRate} * sc->audioChannels * 2) <
                                 static_cast<uint64_t>(e->durationMs + kAudioLeadMs);
            if (due) {
                e->cv.wait_for(lock, std::chrono::milliseconds(kAudioLeadMs / 5), woken);
            } else {
                e->cv.wait(lock, woken);
            }
        }
    }
    e->Post(QEN_EVT_STOP, 0);
}

// Called with mu held and returns with it held, but lets go in between: Run needs mu to leave its
// loop, so joining under the lock would never finish. Media, layout and zoom survive, ready for
// another Play.
void StopLocked(Engine& e, std::unique_lock<std::mutex>& lock) {
    if (!e.running) return;
    e.quit = true;
    e.cv.notify_all();
    lock.unlock();
    e.thread.join();
    lock.lock();
    e.running = false;
    e.quit = false;
    e.state = 0;
    e.ended = false;
    // Only after the join, since the thread reads the tracks without the lock.
    e.tracks.clear();
    e.baseMs = 0;
    e.durationMs = 0;
}

// A count of 0 is taken as 1. Empty paths are left out and the rest move up: with three entries
// and the second empty, the third becomes track 1.
bool TrackPaths(const QENPLAYER_MEDIA& m, std::vector<std::string>* out) {
    const int count = std::clamp(m.count, 0, QENPLAYER_MAX_TRACK);
    const int n = count <= 1 ? 1 : count;
    for (int i = 0; i < n; ++i) {
        // The length is bounded because a path filling its whole array has no terminating null.
        const std::string p(m.path[i], strnlen(m.path[i], QENPLAYER_PATH_MAX));
        if (p.empty()) continue;
        out->push_back(p);
    }
    return !out->empty();
}

// Loads the file over a copy of ALSA's global configuration, once per process. Later calls get the
// first result, a failed one included, and their file argument plays no part.
snd_config_t* HostAlsaConfig(const std::string& file) {
    static std::mutex mu;
    static snd_config_t* config = nullptr;
    static bool loaded = false;
    std::lock_guard<std::mutex> lock(mu);
    if (loaded) return config;
    loaded = true;
    snd_config_t* top = nullptr;
    if (snd_config_update_ref(&top) < 0) return nullptr;
    snd_config_t* copy = nullptr;
    snd_input_t* in = nullptr;
    if (snd_config_copy(&copy, top) >= 0 && snd_input_stdio_open(&in, file.c_str(), "r") >= 0) {
        if (snd_config_load(copy, in) < 0) {
            BbLogPrint(gLog, -1, "%s is no ALSA configuration\n", file.c_str());
            snd_config_delete(copy);
            copy = nullptr;
        }
        snd_input_close(in);
    }
    // snd_config_update_ref took a reference to the shared tree, which has to be given back; the
    // copy stays valid without it.
    snd_config_unref(top);
    config = copy;
    return config;
}

}  // namespace

struct _snd_pcm* QenPlayerOpenPcm(unsigned rate, unsigned channels) {
    snd_pcm_t* pcm = nullptr;
    int rc = 0;
    const char* name = "default";
    if (BoardIsHost()) {
        const std::string conf = BoardPath("/etc/asound.conf");
        struct stat st {};
        if (!BoardRoot().empty() && stat(conf.c_str(), &st) == 0) {
            snd_config_t* config = HostAlsaConfig(conf);
            rc = config != nullptr ? snd_pcm_open_lconf(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK, config)
                                   : -EINVAL;
        } else {
            name = "null";
            rc = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        }
    } else {
        rc = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    }
    if (rc < 0) {
        BbLogPrint(gLog, -1, "PCM %s cannot be opened: %s\n", name, snd_strerror(rc));
        return nullptr;
    }
    // Allows ALSA to resample and asks for 500000 us of latency, which leaves room for the 250 ms
    // lead that FeedAudio keeps.
    rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, 500000);
    if (rc < 0) {
        BbLogPrint(gLog, -1, "PCM %s refuses %u Hz x %u: %s\n", name, rate, channels, snd_strerror(rc));
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// No thread and no device yet; those come with Play. The callback and its user pointer stay the
// same for the life of the handle.
void* QENPLAYER_Init(QENPLAYER_EventCallback callback, void* user) {
    // A test's fault: the engine cannot start.
    if (BoardAccess("/run/qenplayer/init_fail", F_OK) == 0) {
        BbLogPrint(gLog, -1, "engine start refused (/run/qenplayer/init_fail)\n");
        return nullptr;
    }
    Engine* e = new Engine;
    e->callback = callback;
    e->user = user;
    for (auto& d : e->display) d = QENPLAYER_DISPLAY_DEV{};
    return e;
}

// The inner block ends the lock before the engine, and the mutex in it, is deleted. The frame
// buffer is closed only once the thread that writes to it is gone.
int QENPLAYER_Deinit(void* handle) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    {
        std::unique_lock<std::mutex> lock(e->mu);
        StopLocked(*e, lock);
    }
    if (e->fb.load() >= 0) close(e->fb.load());
    delete e;
    return 0;
}

// Ends a running play and keeps a copy of the media. The files are not opened here, so a bad path
// shows up at Play. Two fields are also written back into the caller's struct.
int QENPLAYER_SetMedia(void* handle, QENPLAYER_MEDIA* media) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || media == nullptr) return -1;
    std::unique_lock<std::mutex> lock(e->mu);
    StopLocked(*e, lock);
    media->reusedec = 0;
    media->zoomSupport = 1;
    e->media = *media;
    e->mediaSet = true;
    e->calls.clear();
    return 0;
}

// Opens the clip afresh, so it works without a play and does not disturb one. index counts the
// non-empty paths. Only the path is fetched under the lock, as parsing a long file takes time.
int QENPLAYER_GetMediaInfo(void* handle, int index, QENPLAYER_MEDIA_INFO* info) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || info == nullptr) return -1;
    std::string path;
    bool still = false;
    {
        std::lock_guard<std::mutex> lock(e->mu);
        std::vector<std::string> paths;
        if (!e->mediaSet || !TrackPaths(e->media, &paths) || index < 0 || index >= static_cast<int>(paths.size())) {
            return -1;
        }
        path = paths[static_cast<size_t>(index)];
        still = e->media.still != 0;
    }
    std::unique_ptr<Clip> c = OpenClip(path.c_str(), still);
    if (!c) return -1;
    *info = QENPLAYER_MEDIA_INFO{};
    info->tracks = 1;
    info->width[0] = c->width;
    info->height[0] = c->height;
    info->duration = static_cast<uint64_t>(c->DurationMs());
    info->hasAudio = c->audio.empty() ? 0 : 1;
    info->audioDuration = static_cast<uint64_t>(c->AudioMs());
    info->damaged = c->damaged ? 1 : 0;
    return 0;
}

int QENPLAYER_SetDisplayDev(void* handle, int channel, const QENPLAYER_DISPLAY_DEV* display, int topmost) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || display == nullptr || channel < 0 || channel >= QENPLAYER_MAX_TRACK) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    e->display[channel] = *display;
    // Once any layout was given, Play no longer puts in its full-screen default.
    e->displaySet = true;
    e->zoom = QENPLAYER_ZOOM{};  // a new layout shows whole pictures
    // The call is kept for QENPLAYER_HostDisplayCalls. topmost is only recorded; stacking goes by
    // the top field.
    e->calls.push_back({channel, topmost, *display});
    e->redraw = true;
    e->cv.notify_all();
    return 0;
}

int QENPLAYER_Play(void* handle) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::unique_lock<std::mutex> lock(e->mu);
    StopLocked(*e, lock);
    if (!e->mediaSet) return -1;
    std::vector<std::string> paths;
    if (!TrackPaths(e->media, &paths)) return -1;
    const bool still = e->media.still != 0;
    // Opening and indexing run without the lock, so other calls need not wait for the disk.
    lock.unlock();
    std::vector<std::unique_ptr<Track>> tracks;
    for (const std::string& p : paths) {
        std::unique_ptr<Clip> c = OpenClip(p.c_str(), still);
        // One clip that does not open fails the whole call; the tracks built so far close
        // themselves, and the earlier play is already stopped.
        if (!c) return -1;
        auto t = std::make_unique<Track>();
        t->clip = std::move(c);
        tracks.push_back(std::move(t));
        // A still shows the first picture only.
        if (still) break;
    }
    lock.lock();
    e->tracks = std::move(tracks);
    if (!e->displaySet) {
        // Nothing laid out: the first channel on the whole display.
        e->display[0] = QENPLAYER_DISPLAY_DEV{};
        e->display[0].dispWidth = kDispW;
        e->display[0].dispHeight = kDispH;
        e->display[0].width = kDispW;
        e->display[0].height = kDispH;
        e->display[0].enable = 1;
        e->display[0].top = 1;
    }
    int64_t shortest = -1;
    for (auto& t : e->tracks) {
        const int64_t d = t->clip->DurationMs();
        // Clips shown together end together: 60000 and 59500 ms give 59500. Every track then has a
        // frame for each position of the play.
        if (shortest < 0 || d < shortest) shortest = d;
    }
    e->durationMs = std::max<int64_t>(0, shortest);
    e->state = 1;
    e->ended = false;
    e->framesDrawn = 0;
    e->audioBytes = 0;
    for (int& f : e->lastFrame) f = -1;
    // Has to come after durationMs, which limits the position. It also raises redraw, which makes
    // the first pass draw.
    e->SetPosLocked(0);
    e->quit = false;
    e->running = true;
    // mu is still held here, so the new thread waits at its first lock until Play has set
    // everything up.
    e->thread = std::thread(Run, e);
    return 0;
}

int QENPLAYER_Stop(void* handle, int flag) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::unique_lock<std::mutex> lock(e->mu);
    StopLocked(*e, lock);
    return 0;
}

// The position is fixed before state changes, because NowLocked returns the old baseMs as soon as
// state is not 1.
int QENPLAYER_Pause(void* handle) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running || e->state != 1) return -1;
    e->baseMs = e->NowLocked();
    e->state = 2;
    e->cv.notify_all();
    return 0;
}

// A fresh mark leaves the paused time out of the clock. The sound is set up again from the
// position, since the device kept the samples it had been given and a seek during the pause did
// not reach it.
int QENPLAYER_Resume(void* handle) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running || e->state != 2) return -1;
    e->state = 1;
    e->mark = Steady::now();
    e->audioReset = true;
    e->cv.notify_all();
    return 0;
}

// Forgets media, layout and zoom as well, so Play fails until SetMedia is called again. Stop keeps
// them.
int QENPLAYER_Reset(void* handle) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::unique_lock<std::mutex> lock(e->mu);
    StopLocked(*e, lock);
    e->media = QENPLAYER_MEDIA{};
    e->mediaSet = false;
    for (auto& d : e->display) d = QENPLAYER_DISPLAY_DEV{};
    e->displaySet = false;
    e->calls.clear();
    e->zoom = QENPLAYER_ZOOM{};
    return 0;
}

namespace {

// Shared by Seek, Forward and Rewind. Strict refuses a target outside the clip, otherwise it is
// clamped. Playing or paused stays as it was; a still cannot be moved.
int MoveTo(void* handle, int64_t target, bool strict) {
    Engine* e = AsEngine(handle);
    if (e == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running || e->media.still != 0) return -1;
    if (strict && (target < 0 || target > e->durationMs)) {
        BbLogPrint(gLog, -1, "seek to %lld outside 0..%lld\n", static_cast<long long>(target),
                   static_cast<long long>(e->durationMs));
        return -1;
    }
    // A seek shows the frame that holds the position, so the position is
    // that frame's start.
    int64_t pos = std::clamp<int64_t>(target, 0, e->durationMs);
    // Snapped by the first track: at 30 frames a second 1020 ms lies in frame 30, which starts at
    // 1000. A target equal to the duration is left alone, so the play ends there.
    if (pos < e->durationMs && !e->tracks.empty()) {
        const Clip& c = *e->tracks[0]->clip;
        pos = c.FrameMs(c.FrameAt(pos));
    }
    // Lets a play that reached its end run again from the new position.
    e->ended = false;
    e->SetPosLocked(pos);
    e->cv.notify_all();
    return 0;
}

}  // namespace

int QENPLAYER_Seek(void* handle, int type, int64_t position) {
    if (type != 1) return -1;
    return MoveTo(handle, position, true);
}

// The inner block gives mu back before MoveTo takes it again, as the mutex is not recursive. A
// step over the end stops at it: 9000 + 5000 in a clip of 10000 ms goes to 10000.
int QENPLAYER_Forward(void* handle, int64_t step) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || step < 0) return -1;
    int64_t now;
    {
        std::lock_guard<std::mutex> lock(e->mu);
        now = e->NowLocked();
    }
    return MoveTo(handle, now + step, false);
}

// A step before the start goes to 0: from 3000 back by 5000 clamps -2000 to 0.
int QENPLAYER_Rewind(void* handle, int64_t step) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || step < 0) return -1;
    int64_t now;
    {
        std::lock_guard<std::mutex> lock(e->mu);
        now = e->NowLocked();
    }
    return MoveTo(handle, now - step, false);
}

int QENPLAYER_GetDuration(void* handle, uint64_t* duration) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || duration == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running) return -1;
    *duration = static_cast<uint64_t>(e->durationMs);
    return 0;
}

int QENPLAYER_GetPlayPos(void* handle, uint64_t* position) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || position == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    if (!e->running) return -1;
    *position = static_cast<uint64_t>(e->NowLocked());
    return 0;
}

// Takes a window in display pixels for the main channel. A negative size clears the zoom; a zero
// size also shows the whole picture, as Compose and NeedSize ask for both to be above 0.
int QENPLAYER_Zoom(void* handle, const QENPLAYER_ZOOM* zoom) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || zoom == nullptr) return -1;
    std::lock_guard<std::mutex> lock(e->mu);
    e->zoom = *zoom;
    if (e->zoom.w < 0 || e->zoom.h < 0) e->zoom = QENPLAYER_ZOOM{};
    e->redraw = true;
    e->cv.notify_all();
    return 0;
}

namespace {

// The frame of track `track` at ms (the shown one for ms < 0) in R,G,B at
// the clip's size.
bool FrameRgb(Engine& e, int track, int64_t ms, Picture* out) {
    std::unique_lock<std::mutex> lock(e.mu);
    if (!e.running || track < 0 || track >= static_cast<int>(e.tracks.size())) return false;
    Clip& c = *e.tracks[static_cast<size_t>(track)]->clip;
    // Reading the clock needs mu, so the frame is chosen before the lock is released; reading and
    // decoding then run beside the engine thread.
    const int frame = c.FrameAt(ms < 0 ? e.NowLocked() : std::min(ms, e.durationMs));
    lock.unlock();
    // The tracks stay open until this thread stops the play.
    if (frame < 0) return false;
    const Chunk& ch = c.video[static_cast<size_t>(frame)];
    std::vector<uint8_t> data(ch.size);
    return ReadAt(c.fd, ch.offset, data.data(), data.size()) && DecodeJpeg(data.data(), data.size(), 0, 0, false, out);
}

bool WriteJpeg(const char* path, const Picture& rgb, int quality) {
    std::vector<uint8_t> jpeg;
    if (!EncodeJpeg(rgb, quality, &jpeg)) return false;
    return write_file(path, reinterpret_cast<const char*>(jpeg.data()), jpeg.size()) == 1;
}

}  // namespace

// Saves the main channel's current frame at the clip's own size, without zoom or the other tracks.
// With no channel enabled it takes track 0. Needs a running play, paused or not.
int QENPLAYER_Capture(void* handle, const char* path, int quality) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || path == nullptr || *path == '\0') return -1;
    int main;
    {
        std::lock_guard<std::mutex> lock(e->mu);
        main = MainChannel(e->display, static_cast<int>(e->tracks.size()));
    }
    Picture p;
    if (!FrameRgb(*e, main < 0 ? 0 : main, -1, &p)) return -1;
    if (!WriteJpeg(path, p, quality)) {
        BbLogPrint(gLog, -1, "capture %s cannot be written\n", path);
        return -1;
    }
    return 0;
}

int QENPLAYER_ExtractFrame(void* handle, const QENPLAYER_EXTRACT* request) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || request == nullptr) return -1;
    const std::string path(request->path, strnlen(request->path, sizeof request->path));
    if (path.empty() || request->position < 0) return -1;
    Picture full;
    if (!FrameRgb(*e, request->track, request->position, &full)) return -1;
    Picture out = full;
    // Scales only when both sides are from 1 to 4096; any other request keeps the clip's size. The
    // proportions are the caller's affair.
    if (request->width > 0 && request->height > 0 && request->width <= 4096 && request->height <= 4096) {
        out.width = request->width;
        out.height = request->height;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
        for (int y = 0; y < out.height; ++y) {
            const int sy = static_cast<int>(int64_t{y} * full.height / out.height);
            for (int x = 0; x < out.width; ++x) {
                // Nearest neighbour: from 1280 to 320 columns, column 10 takes 10 * 1280 / 320 =
                // 40.
                const int sx = static_cast<int>(int64_t{x} * full.width / out.width);
                memcpy(&out.pixels[(static_cast<size_t>(y) * out.width + x) * 3],
                       &full.pixels[(static_cast<size_t>(sy) * full.width + sx) * 3], 3);
            }
        }
    }
    return WriteJpeg(path.c_str(), out, request->quality > 0 ? request->quality : 70) ? 0 : -1;
}

// A snapshot under the lock. The frame and sound counters outlive Stop and start anew with the
// next Play, while position, duration and track count fall to 0 at once.
bool QENPLAYER_HostState(void* handle, QENPLAYER_HOST_STATE* out) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return false;
    std::lock_guard<std::mutex> lock(e->mu);
    *out = QENPLAYER_HOST_STATE{};
    out->playing = e->running ? e->state : 0;
    out->tracks = static_cast<int>(e->tracks.size());
    out->position = e->running ? e->NowLocked() : 0;
    out->duration = e->durationMs;
    out->framesDrawn = e->framesDrawn;
    memcpy(out->lastFrame, e->lastFrame, sizeof out->lastFrame);
    out->audioBytes = e->audioBytes.load();
    out->display = e->fb.load() >= 0 ? 1 : 0;
    return true;
}

// Copies the oldest calls first, up to max, and returns how many. The list starts empty again with
// each SetMedia or Reset.
int QENPLAYER_HostDisplayCalls(void* handle, QENPLAYER_HOST_DISPLAY_CALL* out, int max) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return 0;
    std::lock_guard<std::mutex> lock(e->mu);
    const int n = std::min(max, static_cast<int>(e->calls.size()));
    for (int i = 0; i < n; ++i) out[i] = e->calls[static_cast<size_t>(i)];
    return n;
}

bool QENPLAYER_HostZoom(void* handle, QENPLAYER_ZOOM* out) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return false;
    std::lock_guard<std::mutex> lock(e->mu);
    *out = e->zoom;
    return true;
}

// Fills out even when no media is set; the return value tells the two cases apart.
bool QENPLAYER_HostMedia(void* handle, QENPLAYER_MEDIA* out) {
    Engine* e = AsEngine(handle);
    if (e == nullptr || out == nullptr) return false;
    std::lock_guard<std::mutex> lock(e->mu);
    *out = e->media;
    return e->mediaSet;
}
