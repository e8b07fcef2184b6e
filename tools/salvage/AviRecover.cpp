#include "AviRecover.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "AviLayout.h"
#include "SalvageFile.h"
#include "SalvagePrint.h"

namespace {

constexpr int kSlots = 10;

struct Tally {
    bool present = false;
    uint32_t count = 0;
    uint64_t bytes = 0;
};

enum class StreamKind { Video, Audio, Text, Other };

// What the walk learns of the file; the rebuild works from this alone.
struct AviScan {
    int64_t fileSize = 0;
    int64_t avihData = 0;  // 0: no avih seen
    int64_t videoStrh[kSlots] = {};
    int64_t audioStrh[kSlots] = {};
    int64_t textStrh = 0;
    int videoIndex = 0;    // video strf seen so far
    int audioIndex = 0;
    int videoHeaders = 0;  // vids stream headers
    bool warnedSlots = false;
    int64_t moviPos = -1;  // the "LIST" of the media list
    Tally video[kSlots], audio[kSlots], text[kSlots];
    uint64_t mediaLength = 0;
    uint32_t booked = 0;
};

// One media chunk as the walk reads it.
struct MoviChunk {
    char id[5];
    uint32_t flags;
    int64_t pos;
    uint32_t size;
    uint32_t pad;
    int stream;
};

void ReadFailed(const char* step, int place, const char* reader, int64_t pos) {
    SalvagePrint("[%s:%d] %s failed pos(%x)\n", step, place, reader, static_cast<unsigned>(pos));
}

uint32_t read_long(SalvageFile& f, int* err) {
    uint8_t b[4];
    if (f.Read(b, 4) != 4) {
        *err = 1;
        return 0xFFFFFFFFu;
    }
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint16_t read_word(SalvageFile& f, int* err) {
    uint8_t b[2];
    if (f.Read(b, 2) != 2) {
        *err = 1;
        return 0xFFFF;
    }
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Up to n characters into buf (n + 1 bytes), stopping after a NUL; always
// terminated. 0, or -1 at the end of the file.
int read_chars(SalvageFile& f, char* buf, int n) {
    for (int i = 0; i < n; ++i) {
        const int c = f.Getc();
        if (c < 0) {
            buf[i] = '\0';
            return -1;
        }
        buf[i] = static_cast<char>(c);
        if (c == 0) return 0;
    }
    buf[n] = '\0';
    return 0;
}

// The identifier and size of the chunk at the position. A failed read is
// reported for step (none when null).
bool ReadChunkHead(SalvageFile& f, const char* step, int place, char* id, uint32_t* size) {
    int err = 0;
    if (read_chars(f, id, 4) < 0) {
        if (step != nullptr) ReadFailed(step, place, "read_chars", f.Tell());
        return false;
    }
    *size = read_long(f, &err);
    if (err) {
        if (step != nullptr) ReadFailed(step, place, "read_long", f.Tell());
        return false;
    }
    return true;
}

int read_chars_bin(SalvageFile& f, uint8_t* buf, int n) {
    return f.Read(buf, static_cast<size_t>(n)) == static_cast<size_t>(n) ? n : -1;
}

// The writers return non-zero when the bytes cannot be stored.
int WriteLong(SalvageFile& f, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    return f.Write(b, 4) ? 0 : 1;
}

int WriteText(SalvageFile& f, const char* s) { return f.Write(s, strnlen(s, 254)) ? 0 : 1; }

int WriteBlock(SalvageFile& f, const void* p, size_t n) { return f.Write(p, n) ? 0 : 1; }

int WriteLongAt(SalvageFile& f, int64_t pos, uint32_t v) { return f.Seek(pos) ? WriteLong(f, v) : 1; }

int read_stream_header(SalvageFile& f) {
    char type[5], handler[5];
    if (read_chars(f, type, 4) < 0 || read_chars(f, handler, 4) < 0) {
        ReadFailed("read_stream_header", __LINE__, "read_chars", f.Tell());
        return -1;
    }
    int err = 0;
    for (int k = 0; k < 10; ++k) read_long(f, &err);
    if (err) {
        ReadFailed("read_stream_header", __LINE__, "read_long", f.Tell());
        return -1;
    }
    return 0;
}

int read_stream_format(SalvageFile& f, int64_t fileSize) {
    int err = 0;
    for (int k = 0; k < 3; ++k) read_long(f, &err);
    for (int k = 0; k < 2; ++k) read_word(f, &err);
    uint32_t last = 0;
    for (int k = 0; k < 6; ++k) last = read_long(f, &err);
    if (err) {
        ReadFailed("read_stream_format", __LINE__, "read_long", f.Tell());
        return -1;
    }
    if (last != 0) {
        // The palette is only checked for being there, not read byte by byte.
        const int64_t end = f.Tell() + 3 * static_cast<int64_t>(last);
        if (end > fileSize) {
            SalvagePrint("[%s:%d] getc failed pos(%x)\n", "read_stream_format", __LINE__,
                         static_cast<unsigned>(fileSize));
            return -1;
        }
        f.Seek(end);
    }
    return 0;
}

int read_stream_format_auds(SalvageFile& f) {
    int err = 0;
    read_word(f, &err);
    read_word(f, &err);
    read_long(f, &err);
    read_long(f, &err);
    read_word(f, &err);
    read_word(f, &err);
    if (err) {
        ReadFailed("read_stream_format_auds", __LINE__, "read_word", f.Tell());
        return -1;
    }
    return 0;
}

// A slot of the 10-entry header tables, or null (with one log line) when
// the file declares more streams of a kind than the tables hold.
int64_t* HeaderSlot(AviScan& s, int64_t* table, int index) {
    if (index >= 0 && index < kSlots) return &table[index];
    if (!s.warnedSlots) {
        SalvagePrint("[%s:%d] more than %d stream headers of a kind, the rest are left as they are\n",
                     "parse_hdrl_list", __LINE__, kSlots);
        s.warnedSlots = true;
    }
    return nullptr;
}

int read_avi_header(SalvageFile& f, AviScan& s) {
    char id[5];
    int err = 0;
    if (read_chars(f, id, 4) < 0) {
        ReadFailed("read_avi_header", __LINE__, "read_chars", f.Tell());
        return -1;
    }
    read_long(f, &err);
    const int64_t data = f.Tell();
    for (int k = 0; k < 14; ++k) read_long(f, &err);
    if (err) {
        ReadFailed("read_avi_header", __LINE__, "read_long", f.Tell());
        return -1;
    }
    s.avihData = data;
    return 0;
}

// The sub-chunks of one stream list, up to end.
void parse_hdrl_list(SalvageFile& f, AviScan& s, int64_t end) {
    StreamKind kind = StreamKind::Video;
    while (f.Tell() < end) {
        char id[5];
        uint32_t size = 0;
        if (!ReadChunkHead(f, "parse_hdrl_list", __LINE__, id, &size)) return;
        const int64_t data = f.Tell();
        if (strcasecmp(id, "strh") == 0) {
            char type[5];
            if (read_chars(f, type, 4) < 0) {
                ReadFailed("parse_hdrl_list", __LINE__, "read_chars", f.Tell());
                return;
            }
            f.Seek(data);
            // The stream kinds the rebuild keeps counts for, with the word
            // its failure line names them by.
            static const struct {
                const char* type;
                const char* word;
                StreamKind kind;
            } kKinds[] = {{"vids", "video", StreamKind::Video},
                          {"auds", "audio", StreamKind::Audio},
                          {"txts", "txts", StreamKind::Text}};
            kind = StreamKind::Other;  // no counts: its format is not read
            for (const auto& k : kKinds) {
                if (strcmp(type, k.type) != 0) continue;
                if (read_stream_header(f) != 0) {
                    SalvagePrint("[%s:%d] %s read_stream_header failed pos(%x)\n", "parse_hdrl_list", __LINE__,
                                 k.word, static_cast<unsigned>(f.Tell()));
                    return;
                }
                kind = k.kind;
                if (kind == StreamKind::Video) {
                    if (int64_t* slot = HeaderSlot(s, s.videoStrh, s.videoIndex)) *slot = data;
                    if (s.videoHeaders < kSlots) ++s.videoHeaders;
                } else if (kind == StreamKind::Audio) {
                    if (int64_t* slot = HeaderSlot(s, s.audioStrh, s.audioIndex)) *slot = data;
                } else {
                    s.textStrh = data;
                }
            }
        } else if (strcasecmp(id, "strf") == 0) {
            int r = 0;
            if (kind == StreamKind::Video) {
                ++s.videoIndex;
                r = read_stream_format(f, s.fileSize);
            } else if (kind == StreamKind::Audio) {
                r = read_stream_format_auds(f);
                ++s.audioIndex;
            } else if (kind == StreamKind::Text) {
                r = read_stream_format(f, s.fileSize);
            }
            if (r != 0) return;
        }
        f.Seek(data + size);
    }
}

void parse_hdrl(SalvageFile& f, AviScan& s, int64_t start, int64_t end) {
    f.Seek(start);
    if (read_avi_header(f, s) != 0) return;
    while (f.Tell() < end) {
        char id[5], type[5];
        uint32_t size = 0;
        if (!ReadChunkHead(f, "parse_hdrl", __LINE__, id, &size)) return;
        if (read_chars(f, type, 4) < 0) {
            ReadFailed("parse_hdrl", __LINE__, "read_chars", f.Tell());
            return;
        }
        int64_t listEnd = f.Tell() + size - 4;
        listEnd += listEnd & 1;
        if (strcmp(id, "JUNK") != 0) parse_hdrl_list(f, s, listEnd < end ? listEnd : end);
        f.Seek(listEnd);
    }
}

// Reads the media chunk at the position. True when it is one the index may
// hold; the position is then behind it (pad byte included).
bool ReadMoviChunk(SalvageFile& f, MoviChunk* c, bool report) {
    c->pos = f.Tell();
    if (!ReadChunkHead(f, report ? "parse_movi" : nullptr, __LINE__, c->id, &c->size)) return false;
    c->stream = (c->id[0] - '0') * 10 + (c->id[1] - '0');
    const bool dc = strcmp(c->id + 2, "dc") == 0;
    const bool wb = strcmp(c->id + 2, "wb") == 0;
    const bool tx = strcmp(c->id + 2, "tx") == 0;
    if (!(dc || wb || tx) || c->size < 1 || c->size > kAviMaxChunk || c->stream < 0 || c->stream > 9) return false;
    c->pad = c->size & 1;
    c->flags = kAviKeyChunk;
    if (dc) {
        // A key chunk starts with a start code and a parameter set (H.265
        // VPS 0x40, H.264 SPS 0x67).
        uint8_t b[5];
        if (read_chars_bin(f, b, 5) < 0) {
            if (report) ReadFailed("parse_movi", __LINE__, "read_chars_bin", f.Tell());
            return false;
        }
        const bool key = b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1 && (b[4] == 0x40 || b[4] == 0x67);
        c->flags = key ? kAviKeyChunk : 0;
    }
    f.Seek(c->pos + 8 + c->size + c->pad);
    return true;
}

void Book(AviScan& s, const MoviChunk& c) {
    Tally& t = strcmp(c.id + 2, "dc") == 0 ? s.video[c.stream] : strcmp(c.id + 2, "wb") == 0 ? s.audio[0] : s.text[0];
    t.present = true;
    ++t.count;
    t.bytes += c.size;
    ++s.booked;
    s.mediaLength += 8 + c.size + c.pad;
}

void parse_movi(SalvageFile& f, AviScan& s) {
    for (auto* table : {s.video, s.audio, s.text}) {
        for (int k = 0; k < kSlots; ++k) table[k] = Tally{};
    }
    s.mediaLength = 0;
    s.booked = 0;
    // A chunk is booked only once the next one has been read whole: the last
    // one may be cut short, or not written at all in a reserved file.
    MoviChunk prev{}, cur{};
    bool havePrev = false;
    while (ReadMoviChunk(f, &cur, true)) {
        if (havePrev) Book(s, prev);
        prev = cur;
        havePrev = true;
    }
    uint32_t video = 0;
    for (const Tally& t : s.video) video += t.count;
    SalvagePrint("\nrecovery frame information\n");
    SalvagePrint("video frame : %d\n", static_cast<int>(video));
    SalvagePrint("audio frame : %d\n", static_cast<int>(s.audio[0].count));
    SalvagePrint("data frame : %d\n\n", static_cast<int>(s.text[0].count));
}

void parse_riff(SalvageFile& f, AviScan& s) {
    const int64_t limit = s.fileSize - 8;
    f.Seek(12);
    while (f.Tell() < limit) {
        const int64_t pos = f.Tell();
        char id[5];
        uint32_t raw = 0;
        if (!ReadChunkHead(f, "parse_riff", __LINE__, id, &raw)) return;
        const int32_t size = static_cast<int32_t>(raw);
        if (size < 0) {
            SalvagePrint("[%s:%d] invalid chunk size (%d)\n", "parse_riff", __LINE__, size);
            return;
        }
        const int64_t next = f.Tell() + size;
        if (strcasecmp(id, "JUNK") == 0 || strcasecmp(id, "PAD ") == 0 || strcmp(id, "idx1") == 0) {
            f.Seek(next);
            continue;
        }
        if (strcmp(id, "LIST") == 0) {
            char type[5];
            if (read_chars(f, type, 4) < 0) {
                ReadFailed("parse_riff", __LINE__, "read_chars", f.Tell());
                return;
            }
            if (strcmp(type, "INFO") == 0) {
                f.Seek(next);
                continue;
            }
            if (strcmp(type, "hdrl") == 0) {
                parse_hdrl(f, s, f.Tell(), next);
                f.Seek(next);
                continue;
            }
            if (strcmp(type, "movi") == 0) {
                s.moviPos = pos;
                parse_movi(f, s);
                return;
            }
        }
        if (size == 0) return;
        f.Seek(next);
    }
}

// The file name of a path: behind its last "/", or else its last "\".
const char* FileName(const char* path) {
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) slash = strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

bool SameName(const char* stored, const char* given) {
    const size_t n = strlen(given);
    return strncmp(stored, given, n > 4 ? n - 4 : 0) == 0;
}

// The good-file test: the chunk that would be the file's last 328 bytes
// under the RIFF size must name the recording's own path.
bool IsCompleteFile(const AviRecoverOptions& opt, uint32_t riffSize) {
    const int fd = open(opt.readPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SalvagePrint("Could not open %s for input (errno %d: %s)\n", opt.path, errno, strerror(errno));
        return false;
    }
    SalvageFile g(fd);
    if (!g.Seek(static_cast<int64_t>(riffSize) - 320)) {
        SalvagePrint("Could not seek to offset(%d)\n", static_cast<int>(riffSize - 328));
        return false;
    }
    char id[5];
    char stored[256];
    int err = 0;
    if (read_chars(g, id, 4) < 0) {
        SalvagePrint("read_chars failed. is a broken file.\n");
        return false;
    }
    read_long(g, &err);
    if (err) {
        SalvagePrint("read_long failed. is a broken file.\n");
        return false;
    }
    if (strcasecmp(id, "JUNK") != 0) {
        SalvagePrint("invalid chunk offset or invalid file. is a broken file.\n");
        return false;
    }
    if (read_chars(g, stored, 255) < 0) {
        SalvagePrint("read_chars failed. is a broken file.\n");
        return false;
    }
    if (opt.cardPath) {
        if (SameName(stored, opt.path)) return true;
        SalvagePrint("file path is not same. is a broken file. in(%s) f(%s)\n", stored, opt.path);
        return false;
    }
    // A copy on another machine: only the file names are compared.
    const char* given = FileName(opt.path);
    const char* storedName = strrchr(stored, '/');
    if (storedName == nullptr) {
        SalvagePrint("file path is not same. is a broken file.\n");
        return false;
    }
    // A rebuild on a PC stores the PC's folders with their "\" behind the
    // last "/": the name is what follows the last separator of either kind.
    const char* back = strrchr(storedName, '\\');
    storedName = back != nullptr ? back + 1 : storedName + 1;
    if (SameName(storedName, given)) return true;
    SalvagePrint("file name is not same. is a broken file. in(%s) f(%s)\n", storedName, given);
    return false;
}

// Index entries of the booked chunks, read again from the media list and
// written in blocks behind it, so memory does not grow with the file.
bool WriteIndexEntries(SalvageFile& f, const AviScan& s, int64_t at) {
    constexpr size_t kBlock = 4096;
    static uint8_t block[kBlock * sizeof(AviIndexEntry)];
    int64_t readPos = s.moviPos + 12;
    size_t used = 0;
    for (uint32_t i = 0; i < s.booked; ++i) {
        MoviChunk c;
        if (!f.Seek(readPos) || !ReadMoviChunk(f, &c, false)) return false;
        readPos = f.Tell();
        uint8_t* e = block + used * sizeof(AviIndexEntry);
        memcpy(e, c.id, 4);
        const uint32_t fields[3] = {c.flags, static_cast<uint32_t>(c.pos), c.size};
        for (int k = 0; k < 3; ++k) {
            for (int b = 0; b < 4; ++b) e[4 + 4 * k + b] = static_cast<uint8_t>(fields[k] >> (8 * b));
        }
        if (++used == kBlock || i + 1 == s.booked) {
            if (!f.Seek(at) || WriteBlock(f, block, used * sizeof(AviIndexEntry)) != 0) return false;
            at += static_cast<int64_t>(used * sizeof(AviIndexEntry));
            used = 0;
        }
    }
    return true;
}

void BuildPathChunk(const AviRecoverOptions& opt, uint8_t* out) {
    char text[sizeof(PathJunkChunk)] = {};
    if (opt.cardPath) {
        snprintf(text, sizeof text, "JUNK%04x%s", 0, opt.path);
    } else {
        // Named as if it lay on the card: "/mnt/mmc/" and the path from its
        // fourth character (behind a drive letter such as "C:\"), but never
        // from inside the file name, or the next run could not recognise it.
        const char* name = FileName(opt.path);
        const char* rest = name < opt.path + 3 ? name : opt.path + 3;
        snprintf(text, sizeof text, "JUNK%04x%s/%s", 0, "/mnt/mmc", rest);
    }
    memcpy(out, text, sizeof text);
    PathJunkChunk* c = reinterpret_cast<PathJunkChunk*>(out);
    const uint32_t size = 320;
    for (int b = 0; b < 4; ++b) out[offsetof(PathJunkChunk, size) + b] = static_cast<uint8_t>(size >> (8 * b));
    memcpy(c->hash, "HASH", 4);
    for (auto& e : c->enc) memcpy(e, "ENC3", 4);
    memcpy(c->repair, "repair", 6);
}

int Rebuild(SalvageFile& f, const AviScan& s, const AviRecoverOptions& opt, AviRecoverResult* result) {
    SalvagePrint("Start\n");
    SalvagePrint("Start 1\n");
    const int64_t oldEnd = s.fileSize;
    int bad = 0;
    if (s.avihData != 0) {
        int streams = 0;
        for (auto* table : {s.video, s.audio, s.text}) {
            for (int k = 0; k < kSlots; ++k) streams += table[k].present ? 1 : 0;
        }
        bad |= WriteLongAt(f, s.avihData + kAvihFlags, kAvihHasIndexInterleaved);
        bad |= WriteLongAt(f, s.avihData + kAvihTotalFrames, s.video[0].count);
        bad |= WriteLongAt(f, s.avihData + kAvihStreams, static_cast<uint32_t>(streams));
    }
    for (int k = 0; k < kSlots; ++k) {
        if (s.videoStrh[k] != 0) bad |= WriteLongAt(f, s.videoStrh[k] + kStrhLength, s.video[k].count);
        if (s.audioStrh[k] != 0) {
            bad |= WriteLongAt(f, s.audioStrh[k] + kStrhLength, static_cast<uint32_t>(s.audio[k].bytes / 2));
        }
    }
    if (s.textStrh != 0) {
        // Scale, rate, start and length, one after the other.
        const uint32_t timing[4] = {1, 50, 0, s.text[0].count};
        bad |= f.Seek(s.textStrh + kStrhScale) ? 0 : 1;
        for (uint32_t v : timing) bad |= WriteLong(f, v);
    }
    if (bad) return -1;

    // The media list ends behind the last kept chunk and the new index
    // follows at once, so no byte of a kept chunk is overwritten.
    int64_t at = s.moviPos + 12 + static_cast<int64_t>(s.mediaLength);
    if (!f.Seek(s.moviPos) || WriteText(f, "LIST") || WriteLong(f, static_cast<uint32_t>(s.mediaLength + 4)) ||
        WriteText(f, "movi")) {
        return -1;
    }
    if (s.booked > 0) {
        const uint32_t indexLength = s.booked * static_cast<uint32_t>(sizeof(AviIndexEntry));
        if (!f.Seek(at) || WriteText(f, "idx1") || WriteLong(f, indexLength)) return -1;
        if (!WriteIndexEntries(f, s, at + 8)) return -1;
        at += 8 + indexLength;
    }
    uint8_t chunk[sizeof(PathJunkChunk)];
    BuildPathChunk(opt, chunk);
    if (!f.Seek(at) || WriteBlock(f, chunk, sizeof chunk)) return -1;
    const int64_t newEnd = at + static_cast<int64_t>(sizeof chunk);
    if (WriteLongAt(f, 4, static_cast<uint32_t>(newEnd - 8))) return -1;
    result->riffEnd = newEnd;
    if (!opt.noFill && oldEnd - newEnd > 128) {
        // The old tail stays in the file, hidden in one chunk.
        if (!f.Seek(newEnd) || WriteText(f, "JUNK") || WriteLong(f, static_cast<uint32_t>(oldEnd - newEnd - 8))) {
            return -1;
        }
    }
    if (!f.Flush()) return -1;
    result->rebuilt = true;
    SalvagePrint("recovery done\n");
    return 0;
}

}  // namespace

int AviRecover(SalvageFile& f, const AviRecoverOptions& opt, AviRecoverResult* result) {
    *result = AviRecoverResult{};
    AviScan s;
    s.fileSize = f.Size();
    f.Seek(0);
    char riff[5], avi[5];
    int err = 0;
    if (read_chars(f, riff, 4) < 0) {
        ReadFailed("parse_riff", __LINE__, "read_chars", f.Tell());
        return -1;
    }
    const uint32_t riffSize = read_long(f, &err);
    if (err) {
        ReadFailed("parse_riff", __LINE__, "read_long", f.Tell());
        return -1;
    }
    if (read_chars(f, avi, 4) < 0) {
        ReadFailed("parse_riff", __LINE__, "read_chars", f.Tell());
        return -1;
    }
    if (strcasecmp(riff, "RIFF") != 0) {
        SalvagePrint("Not a RIFF file.\n");
        return -1;
    }
    if (strcasecmp(avi, "AVI ") != 0) {
        SalvagePrint("Not an AVI file.\n");
        return -1;
    }
    SalvagePrint("This is a AVI file.\n");

    if (IsCompleteFile(opt, riffSize)) {
        SalvagePrint("This is a good file\n");
        return 0;
    }
    if (opt.testMode) {
        SalvagePrint("Test mode. This is a bad file\n");
        return -1;
    }

    parse_riff(f, s);
    SalvagePrint("parse done\n");
    if (s.moviPos < 0 || !s.video[0].present || s.video[0].count == 0 || s.video[0].bytes == 0) {
        SalvagePrint("invalid movi parsing data\n");
        return -1;
    }
    for (int k = 0; k < s.videoHeaders; ++k) {
        if (s.video[k].count == 0) {
            SalvagePrint("ch[%d] has no video!\n", k);
            return -1;
        }
    }
    return Rebuild(f, s, opt, result);
}
