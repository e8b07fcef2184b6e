/*
 * Rebuilds the index of a recording in four steps that pass one Mp4Recovery along: the boxes in
 * front of mdat give the streams, the streams become tracks with sample tables, the frame walk
 * fills the tables, and the last step writes them out as a moov. The order matters, since each
 * step relies on what the one before left in that state. The first three steps only read;
 * corrections to frames are queued and reach the file in the last step. Payloads are indexed where
 * they lie and are not moved.
 */
#include "recover_mp4.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Mp4Box.h"
#include "RecoFrameHeader.h"
#include "SalvageFile.h"
#include "SalvagePrint.h"
#include "qzxcore.h"

namespace {

constexpr char kUnit[] = "mp4/recover_mp4";
// The tables are first sized for a recording of this many seconds.
constexpr uint32_t m_dwExpDur = 70;
constexpr int kMaxVideo = 9;
// Bounds the header walk, so that a long chain of small boxes without an mdat ends as
// unrepairable.
constexpr int kMaxBoxes = 30;
constexpr size_t kWorkBuffer = 16384;
constexpr uint32_t kBtrtBufferSize = 22017;
// Units a video payload is followed through before it is taken as sound.
constexpr int kMaxUnits = 64;
// Samples per second beyond which a rate is not trusted for the first table size.
constexpr uint32_t kMaxRate = 1000;

// Each byte is widened to unsigned before its shift; a plain uint8_t is promoted to int, and a
// first byte of 0x80 or more would be shifted into the sign bit.
uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// One sample table: 32-bit big-endian values in a block of the platform
// allocator, sized from the stream's rate and enlarged when a recording runs
// longer, so every sample taken is listed.
struct SampleTable {
    uint8_t* data = nullptr;
    uint32_t m_dwSize = 0;  // capacity in bytes
    uint32_t used = 0;      // bytes
    // Counts calls of TableAdd, not values: an stts pair takes 8 bytes but adds 1 here, which is
    // the entry count the box needs.
    uint32_t entries = 0;
};

// A stream description box as read before mdat.
struct Mp4Stream {
    char code[4] = {};
    uint32_t codeValue = 0;
    uint32_t field1 = 0, field2 = 0, field3 = 0, bitRate = 0;
    uint8_t config[kMp4SmallBox] = {};
    uint32_t configLength = 0;
};

struct Mp4Track {
    uint32_t kind = 0;    // kMp4KindVideo, kMp4KindAudio, kMp4KindUser
    uint32_t number = 0;  // track ID
    char code[4] = {};
    bool hevc = false;
    uint32_t width = 0, height = 0, bitRate = 0;
    uint32_t channels = 0, sampleRate = 0, bits = 0, codeValue = 0;
    bool pcm = false;
    // Audio samples in one PCM frame; 0 until the frame walk has worked it out.
    uint32_t samplesPerFrame = 0;
    // Points into an Mp4Stream of the same Mp4Recovery, so it holds only while that object lives
    // and stays in place.
    const uint8_t* config = nullptr;
    uint32_t configLength = 0;
    // Sizes the first tables and appears in the growth warning; no box is written from it.
    uint32_t m_dwFramePerSec = 0;
    uint32_t samples = 0;
    int64_t firstTs = 0;
    uint32_t lastDuration = 0;
    int64_t duration = 0;
    uint32_t largest = 0;
    SampleTable stts, stsz, stco, stss;
    // The stts run still being counted; it is not in the table until SttsEmit puts it there.
    uint32_t runCount = 0, runDelta = 0;
    // Length of the first sample. While sizesDiffer stays false, a track other than PCM writes
    // this one value instead of the stsz list.
    uint32_t commonSize = 0;
    bool sizesDiffer = false;
};

struct Mp4Fix {
    int64_t pos;
    uint32_t value;
};

// Owns the table blocks and frees them in its destructor. It must not be copied: the copy would
// free the same blocks again, and its tracks would point at the first object's configuration
// bytes.
struct Mp4Recovery {
    explicit Mp4Recovery(SalvageFile& file) : f(file) {}
    SalvageFile& f;
    Mp4Stream video[kMaxVideo];
    int videoCount = 0;
    Mp4Stream audio;
    bool haveAudio = false;
    bool haveText = false;
    uint32_t textRate = 0;
    Mp4Track tracks[kMaxVideo + 2];
    int trackCount = 0;
    bool hevc = false;
    int64_t mdatPos = 0;
    // Counted from the first byte of the box header. It grows in step with the walk, so mdatPos +
    // mdatSize is the end of the last frame taken.
    int64_t mdatSize = 0;
    int64_t framesStart = 0;
    int64_t nextBoxPos = 0;  // the box behind a large mdat; 0 when mdat was small
    bool closed = false;
    bool mdatSmall = true;
    int64_t stopPos = 0;
    // Corrections to frames, written only once the repair is sure to be made.
    std::vector<Mp4Fix> fixes;
    uint32_t kindFrames[4] = {};
    uint64_t kindDuration[4] = {};

    ~Mp4Recovery() {
        for (int k = 0; k < trackCount; ++k) {
            for (SampleTable* t : {&tracks[k].stts, &tracks[k].stsz, &tracks[k].stco, &tracks[k].stss}) {
                QZX_Free(t->data, 0);
                t->data = nullptr;
            }
        }
    }
};

bool ReadBe32(SalvageFile& f, uint32_t* v) {
    uint8_t b[4];
    if (f.Read(b, 4) != 4) return false;
    *v = Be32(b);
    return true;
}

bool WriteBe32(SalvageFile& f, uint32_t v) {
    uint8_t b[4];
    PutBe32(b, v);
    return f.Write(b, 4);
}

bool WriteBe32At(SalvageFile& f, int64_t pos, uint32_t v) { return f.Seek(pos) && WriteBe32(f, v); }

bool AllocTable(SampleTable& t, uint32_t bytes, const char* step) {
    t.data = static_cast<uint8_t*>(QZX_Malloc(bytes, 0, 0, kUnit, __LINE__, step));
    t.m_dwSize = t.data != nullptr ? bytes : 0;
    return t.data != nullptr;
}

// Appends one entry of n values. When no larger block can be had it returns false and the table
// keeps its old block and content.
bool TableAdd(Mp4Track& tr, SampleTable& t, const uint32_t* values, int n) {
    const uint32_t need = static_cast<uint32_t>(n) * 4;
    if (t.used + need > t.m_dwSize) {
        SalvagePrint("\t [Warning] Information of stream(type:%d) is over than box! (increase 'm_dwSize' : %u)\n",
                     static_cast<int>(tr.kind), t.m_dwSize);
        SalvagePrint("\t           m_dwExpDur: %llu, m_dwFramePerSec: %d\n",
                     static_cast<unsigned long long>(m_dwExpDur), static_cast<int>(tr.m_dwFramePerSec));
        // Doubling keeps the copies few in a long recording: an stco of 8400 bytes holds 2100
        // offsets and goes to 16800 bytes on the 2101st. The other two terms serve a table of 0
        // bytes, where doubling gives nothing.
        const uint64_t grown = std::max<uint64_t>({uint64_t{t.m_dwSize} * 2, uint64_t{t.used} + need, 256});
        if (grown > 0xFFFFFFF0u) return false;
        auto* p = static_cast<uint8_t*>(QZX_Malloc(grown, 0, 0, kUnit, __LINE__, "mp4_recover"));
        if (p == nullptr) return false;
        if (t.used > 0) memcpy(p, t.data, t.used);
        QZX_Free(t.data, 0);
        t.data = p;
        t.m_dwSize = static_cast<uint32_t>(grown);
    }
    for (int k = 0; k < n; ++k) PutBe32(t.data + t.used + 4 * k, values[k]);
    t.used += need;
    ++t.entries;
    return true;
}

// Moves the pending run into stts and empties it. For PCM the run's own delta is dropped: 3 frames
// of 1024 samples become the pair (3072, 1).
bool SttsEmit(Mp4Track& t) {
    // A PCM track counts single audio samples of duration 1 at its sample rate.
    const uint32_t entry[2] = {t.pcm ? t.runCount * t.samplesPerFrame : t.runCount, t.pcm ? 1u : t.runDelta};
    t.runCount = 0;
    return TableAdd(t, t.stts, entry, 2);
}

// Equal neighbours only raise runCount; a different delta first emits the old run. Deltas 33, 33,
// 40 leave (2, 33) in the table and one 40 pending, so one more SttsEmit is needed after the last
// sample.
bool SttsAdd(Mp4Track& t, uint32_t delta) {
    if (t.runCount > 0 && delta == t.runDelta) {
        ++t.runCount;
        return true;
    }
    if (t.runCount > 0 && !SttsEmit(t)) return false;
    t.runCount = 1;
    t.runDelta = delta;
    return true;
}

// Compares exactly four bytes, because a code inside a box has no terminating zero. Each name must
// have at least four characters.
bool IsCode(const char* code, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (memcmp(code, n, 4) == 0) return true;
    }
    return false;
}

// box must be a full kMp4SmallBox buffer with zeros behind size: the fixed fields are read
// whatever the size is, and those that a short box lacks come out as 0.
void ReadDescription(const uint8_t* box, uint32_t size, Mp4Stream* s) {
    memcpy(s->code, box + kDescCode, 4);
    s->codeValue = Be32(box + kDescCode);
    s->field1 = Be32(box + kDescField1);
    s->field2 = Be32(box + kDescField2);
    s->field3 = Be32(box + kDescField3);
    s->bitRate = Be32(box + kDescBitRate);
    // The stored length is cut to what the box holds: a 48-byte box has room for 12 bytes, so a
    // stored 500 becomes 12. With size at most 256, room is at most 220 and the copy fits config.
    const uint32_t room = size > static_cast<uint32_t>(kDescConfig) ? size - kDescConfig : 0;
    s->configLength = std::min(Be32(box + kDescConfigLength), room);
    memcpy(s->config, box + kDescConfig, s->configLength);
}

// Classifies one small box by its stream code; the box type is not looked at.
void Classify(Mp4Recovery& r, const uint8_t* box, uint32_t size) {
    // The stream code takes bytes 12 to 15, so a box below 16 bytes has none.
    if (size < kDescCode + 4) return;
    const char* code = reinterpret_cast<const char*>(box + kDescCode);
    const uint32_t value = Be32(box + kDescCode);
    if (IsCode(code, {"avc1", "AVC1", "H264", "hvc1", "HEV1", "H265", "HEVC"})) {
        if (r.videoCount == kMaxVideo) {
            SalvagePrint("More than %d video streams, the rest are left out\n", kMaxVideo);
            return;
        }
        Mp4Stream& s = r.video[r.videoCount++];
        ReadDescription(box, size, &s);
        // Folds the accepted spellings into two; MakeTracks relies on this when it compares with
        // "hvc1" alone.
        memcpy(s.code, IsCode(code, {"avc1", "AVC1", "H264"}) ? "avc1" : "hvc1", 4);
    } else if (memcmp(code, "TEXT", 4) == 0) {
        r.haveText = true;
        r.textRate = Be32(box + kDescField1);
    } else if (value == kCodePcm || value == kCodePcmSowt || value == kCodeMp3) {
        // There is one place for audio, so a later audio description replaces an earlier one.
        ReadDescription(box, size, &r.audio);
        r.haveAudio = true;
    }
}

// The header walk: the stream descriptions up to mdat.
int mp4_parse(Mp4Recovery& r) {
    SalvageFile& f = r.f;
    // A fixed offset, because the size field at byte 0 cannot be used to step over the ftyp:
    // recover_mp4 comes here only when that field does not read as 28.
    f.Seek(kMp4ClosedFtyp);
    for (int n = 0; n < kMaxBoxes; ++n) {
        const int64_t boxPos = f.Tell();
        uint8_t box[kMp4SmallBox] = {};
        uint32_t size = 0;
        if (!ReadBe32(f, &size)) break;
        if (size <= kMp4SmallBox) {
            // Size and type alone take 8 bytes. This also refuses 0 and 1, which the ISO format
            // uses for "to the end of the file" and for a 64-bit size.
            if (size < 8) {
                SalvagePrint("Invalid box size (%u) at 0x%llx\n", size, static_cast<unsigned long long>(boxPos));
                return kMp4Unrepairable;
            }
            // The size has already been consumed; putting it back makes the description offsets
            // count from the start of the box. The read after it leaves the file at the next box.
            PutBe32(box, size);
            if (f.Read(box + 4, size - 4) != size - 4) break;
            if (memcmp(box + 4, "mdat", 4) == 0) {
                r.mdatPos = boxPos;
                // The frames are looked for behind a small mdat, not inside it: a box of 8 bytes
                // at 4096 puts the first frame header at 4104.
                r.framesStart = boxPos + size;
                r.mdatSmall = true;
                return 0;
            }
            Classify(r, box, size);
            continue;
        }
        // A large box must be the mdat of a file the engine closed, with its
        // moov, or its user-data boxes, right behind it.
        const int64_t next = boxPos + size;
        uint8_t type[4] = {};
        // After a short read the type is cleared, so a partly filled one cannot match and the file
        // is refused.
        if (!f.Seek(next + 4) || f.Read(type, 4) != 4) type[0] = 0;
        if (memcmp(type, "GPSR", 4) == 0) {
            r.closed = true;
            SalvagePrint("This file is already closed one! Just truncate it!\n");
        } else if (memcmp(type, "moov", 4) != 0) {
            SalvagePrint("Mismatch! (mdat 'pos+size' != moov 'pos')\n");
            return kMp4Unrepairable;
        }
        f.Seek(boxPos + 4);
        if (f.Read(type, 4) != 4 || memcmp(type, "mdat", 4) != 0) break;
        r.mdatPos = boxPos;
        r.framesStart = boxPos + 8;
        // Kept for recover_mp4, which compares it with the place where the frame walk stops.
        r.nextBoxPos = next;
        r.mdatSmall = false;
        return 0;
    }
    SalvagePrint("There's no 'mdat' box!\n");
    return kMp4Unrepairable;
}

int MakeTracks(Mp4Recovery& r) {
    for (int k = 0; k < r.videoCount; ++k) {
        const Mp4Stream& s = r.video[k];
        Mp4Track& t = r.tracks[r.trackCount];
        t.kind = kMp4KindVideo;
        memcpy(t.code, s.code, 4);
        t.hevc = memcmp(s.code, "hvc1", 4) == 0;
        t.width = s.field1;
        t.height = s.field2;
        t.m_dwFramePerSec = s.field3 / 1000;
        t.bitRate = s.bitRate;
        t.config = s.config;
        t.configLength = s.configLength;
        r.hevc = r.hevc || t.hevc;
        // The count is raised first, so track IDs start at 1; 0 is not a valid ID in MP4.
        t.number = static_cast<uint32_t>(++r.trackCount);
    }
    // Without a channel count or a sample size no audio track is made, which also keeps the
    // division below from dividing by 0. Audio frames then go to the metadata track through
    // TrackOf.
    if (r.haveAudio && r.audio.field1 != 0 && r.audio.field3 != 0) {
        const Mp4Stream& s = r.audio;
        Mp4Track& t = r.tracks[r.trackCount];
        t.kind = kMp4KindAudio;
        memcpy(t.code, s.code, 4);
        t.codeValue = s.codeValue;
        t.channels = s.field1;
        t.sampleRate = s.field2;
        t.bits = s.field3;
        t.bitRate = s.bitRate;
        t.pcm = s.codeValue == kCodePcm || s.codeValue == kCodePcmSowt;
        t.config = s.config;
        t.configLength = s.configLength;
        // 44100 Hz with 2 channels gives 44100 / 2304 = 19. The product is taken in 64 bits
        // because a huge channel count could wrap to 0 in 32.
        t.m_dwFramePerSec = static_cast<uint32_t>(s.field2 / (uint64_t{s.field1} * 1152));
        t.number = static_cast<uint32_t>(++r.trackCount);
    }
    // Made even when no text description was found, and made last, so TrackOf has a track to fall
    // back on.
    Mp4Track& meta = r.tracks[r.trackCount];
    meta.kind = kMp4KindUser;
    if (r.haveText) memcpy(meta.code, "TEXT", 4);
    meta.m_dwFramePerSec = r.textRate / 1000;
    meta.number = static_cast<uint32_t>(++r.trackCount);

    for (int k = 0; k < r.trackCount; ++k) {
        Mp4Track& t = r.tracks[k];
        // A rate from a broken description must not take all memory at
        // once; the tables grow as samples come.
        const uint32_t perTrack = std::min<uint32_t>(t.m_dwFramePerSec, kMaxRate) * m_dwExpDur;
        // At 30 frames per second perTrack is 2100: 16800 bytes for the stts pairs and 8400 each
        // for stsz and stco. The stss of a video track starts with 840 bytes, or 210 key frames.
        // Blocks taken before a failure are freed with the state.
        if (!AllocTable(t.stts, perTrack * 8, "mp4_parse") || !AllocTable(t.stsz, perTrack * 4, "mp4_parse") ||
            !AllocTable(t.stco, perTrack * 4, "mp4_parse") ||
            (t.kind == kMp4KindVideo && !AllocTable(t.stss, m_dwExpDur * 12, "mp4_parse"))) {
            return kMp4NoMemory;
        }
    }
    return 0;
}

// The true length of a frame whose length field is broken: the distance to
// the next frame header. -1 when there is none in reach.
int Mp4RecoverFixFrameSize(Mp4Recovery& r, int64_t payloadPos) {
    auto* buf = static_cast<uint8_t*>(QZX_Malloc(kMp4MaxFrame, 0, -1, kUnit, __LINE__, "Mp4RecoverFixFrameSize"));
    if (buf == nullptr) return -1;
    r.f.Seek(payloadPos);
    // No more than kMp4MaxFrame bytes are searched, so a distance found is below the limit that
    // the broken length exceeded.
    const size_t got = r.f.Read(buf, kMp4MaxFrame);
    int found = -1;
    if (got > 71) {
        // The next marker ends the frame: found 5000 bytes on, it makes the length 5000. memmem
        // searches raw bytes, so zeros in the payload do not stop it.
        const void* at = memmem(buf, got, "RECO", 4);
        if (at != nullptr) found = static_cast<int>(static_cast<const uint8_t*>(at) - buf);
    }
    QZX_Free(buf, 0);
    r.f.Seek(payloadPos);
    return found;
}

// True when the payload is a chain of length-prefixed units that ends
// exactly at its end, as the engine writes a sample of several units.
bool IsUnitChain(SalvageFile& f, int64_t payloadPos, uint32_t length, uint32_t first) {
    // With length 30 and a first unit of 10, off becomes 14; a unit size of 12 read there brings
    // it to 30 and the chain holds. In 32 bits a huge unit size could wrap and land on length by
    // chance.
    uint64_t off = 0;
    uint32_t unit = first;
    for (int n = 0; n < kMaxUnits; ++n) {
        if (unit == 0) return false;
        off += 4 + uint64_t{unit};
        if (off == length) return true;
        // Fewer than 4 bytes left cannot hold another unit size; a unit that runs past the end is
        // caught here too.
        if (off + 4 > length) return false;
        if (!f.Seek(payloadPos + static_cast<int64_t>(off)) || !ReadBe32(f, &unit)) return false;
    }
    return true;
}

// A frame names its kind but no track, so the first track of that kind takes it. With two video
// descriptions the second track stays without samples and gets no trak. A kind without a track
// goes to the last one, the metadata track.
Mp4Track& TrackOf(Mp4Recovery& r, uint32_t kind) {
    for (int k = 0; k < r.trackCount; ++k) {
        if (r.tracks[k].kind == kind) return r.tracks[k];
    }
    return r.tracks[r.trackCount - 1];
}

bool BookSample(Mp4Recovery& r, const RecoFrameHeader& h, int64_t payloadPos) {
    Mp4Track& t = TrackOf(r, h.kind);
    ++t.samples;
    if (t.firstTs == 0) t.firstTs = h.timestamp;
    // A frame's duration serves as the delta in front of it, so the first is skipped here and
    // mp4_recover repeats the last. Durations 33, 40, 33 give the deltas 40, 33, 33, still one per
    // sample.
    if (t.samples >= 2 && !SttsAdd(t, h.duration)) return false;
    if (t.samples == 1) t.commonSize = h.length;
    if (h.length != t.commonSize) t.sizesDiffer = true;
    const uint32_t size = h.length;
    const uint32_t offset = static_cast<uint32_t>(payloadPos);
    // One size and one offset per frame: each frame is a chunk of its own, and the stsc written
    // later depends on that.
    if (!TableAdd(t, t.stsz, &size, 1) || !TableAdd(t, t.stco, &offset, 1)) return false;
    if (t.kind == kMp4KindVideo && h.kind == kMp4KindVideo && h.key != 0) {
        // stss numbers samples from 1, and t.samples already includes this frame.
        const uint32_t number = t.samples;
        if (!TableAdd(t, t.stss, &number, 1)) return false;
    }
    t.lastDuration = h.duration;
    t.duration = static_cast<int64_t>(h.timestamp) + h.duration - t.firstTs;
    t.largest = std::max(t.largest, h.length);
    return true;
}

// The frame walk: as far as the frames are whole and consistent.
int WalkFrames(Mp4Recovery& r) {
    SalvageFile& f = r.f;
    const int64_t fileSize = f.Size();
    int64_t end = r.framesStart;
    r.mdatSize = r.framesStart - r.mdatPos;
    int64_t prevTs = 0;
    for (;;) {
        uint8_t raw[sizeof(RecoFrameHeader)];
        // The payload checks move the file position, so each pass seeks to its header again.
        f.Seek(end);
        const size_t got = f.Read(raw, 4);
        if (got == 0) {
            SalvagePrint("End of file! (1)\n");
            break;
        }
        if (got < 4 || memcmp(raw, "RECO", 4) != 0) {
            SalvagePrint("End of stream! (No more stream)\n");
            break;
        }
        if (f.Read(raw + 4, sizeof raw - 4) != sizeof raw - 4) {
            SalvagePrint("End of file! (2)\n");
            break;
        }
        RecoFrameHeader h;
        memcpy(h.magic, raw, 4);
        h.kind = Be32(raw + 4);
        h.key = Be32(raw + 8);
        h.timestamp = static_cast<int32_t>(Be32(raw + 12));
        h.duration = Be32(raw + 16);
        h.carried = Be32(raw + 20);
        h.length = Be32(raw + 24);
        const int64_t payloadPos = end + static_cast<int64_t>(sizeof raw);

        const int64_t step = static_cast<int64_t>(h.timestamp) - prevTs;
        // With prevTs at 5000, a stamp of 5999 goes on and 6000 ends the walk. A prevTs of 0 means
        // there is nothing to compare with, as before the first frame.
        if (prevTs != 0 && (step >= 1000 || step <= -1000)) {
            SalvageWarn("What? FrameCTS interval is too long! (%llu), Quit!", static_cast<unsigned long long>(step));
            break;
        }
        if (h.length >= kMp4MaxFrame) {
            SalvageWarn("What? FrameLen is too big! (%d)", static_cast<int>(h.length));
            const int found = Mp4RecoverFixFrameSize(r, payloadPos);
            if (found < 0) {
                SalvagePrint("\n");
                break;
            }
            SalvagePrint("Fixing correct size... (%d)\n", found);
            h.length = static_cast<uint32_t>(found);
            // Offset 24 is the header's length field. The length found is below 2097152 and fits
            // in 24 bits, so the mask leaves it unchanged.
            r.fixes.push_back({end + 24, h.length & 0x00FFFFFF});
        }
        // The corrections use the frame's true length, and touch only frames
        // that are taken.
        if (h.kind == kMp4KindVideo && h.length >= 4) {
            uint32_t first = 0;
            f.Seek(payloadPos);
            // The payload should begin with a unit size. A 1 is the start code 00 00 00 01, and a
            // value that leads into no chain is no size either; in both cases the payload is made
            // one unit. 5000 bytes get the size 4996, as the size field does not count itself.
            if (ReadBe32(f, &first) && (first == 1 || !IsUnitChain(f, payloadPos, h.length, first))) {
                r.fixes.push_back({payloadPos, h.length - 4});
            }
        }
        if (h.kind == kMp4KindAudio) {
            Mp4Track& t = TrackOf(r, kMp4KindAudio);
            const uint32_t frameBytes = t.bits / 8 * t.channels;
            if (t.kind == kMp4KindAudio && t.pcm && t.samplesPerFrame == 0 && frameBytes > 0) {
                // 4096 bytes of 16-bit stereo, at 4 bytes per sample, give 1024. Once set, the
                // value stands for each frame of the track in stts, stsc and stsz.
                t.samplesPerFrame = h.length / frameBytes;
            }
        }
        // end moves only here, after the checks that break off, so a refused frame leaves it at
        // that frame's header and the moov is written there.
        end += static_cast<int64_t>(sizeof raw) + h.length;
        r.mdatSize += static_cast<int64_t>(sizeof raw) + h.length;
        if (!BookSample(r, h, payloadPos)) return kMp4NoMemory;
        // kind comes straight from the file and the two arrays have four places.
        if (h.kind < 4) {
            ++r.kindFrames[h.kind];
            r.kindDuration[h.kind] += h.duration;
        }
        prevTs = h.timestamp;
        if (end >= fileSize) {
            SalvageWarn("What? File size is over! (%d > max:%d)", static_cast<int>(end), static_cast<int>(fileSize));
            break;
        }
    }
    r.stopPos = end;
    return 0;
}

// Durations go into 32-bit fields: a negative span becomes 0, and one that is too long stays at
// the maximum instead of wrapping.
uint32_t Millis(int64_t v) { return v > 0 ? static_cast<uint32_t>(std::min<int64_t>(v, 0xFFFFFFFF)) : 0; }

// Sizes of the table boxes of a track, in the order they are written.
struct TableSizes {
    uint32_t stts, stsc, stsz, stco, stss;
    uint32_t Total() const { return stts + stsc + stsz + stco + stss; }
};

// These sums must match what WriteTables writes byte for byte, because the enclosing boxes are
// sized from them before the tables are written. The 16 is size, type, version with flags, and
// entry count.
TableSizes SizesOf(const Mp4Track& t) {
    TableSizes s;
    s.stts = 16 + t.stts.used;
    // One 12-byte entry covers a track whose chunks hold one sample each. PCM gets an entry per
    // frame, so 10 frames take 136 bytes.
    s.stsc = t.pcm ? 16 + 12 * t.samples : 28;
    s.stsz = 20 + (t.pcm || !t.sizesDiffer ? 0 : t.stsz.used);
    s.stco = 16 + t.stco.used;
    // Without a key frame the box is left out altogether, header included.
    s.stss = t.stss.entries > 0 ? 16 + t.stss.used : 0;
    return s;
}

// trak up to stsd in the work buffer; the containers' sizes count the tables
// that follow it.
bool BuildTrackHead(const Mp4Track& t, uint32_t tables, Mp4BoxBuffer& b) {
    const uint32_t ms = Millis(t.duration);
    const size_t trak = b.Open("trak");
    Mp4PutTkhd(b, t.number, ms, t.kind == kMp4KindAudio, t.kind == kMp4KindVideo ? t.width : 0,
               t.kind == kMp4KindVideo ? t.height : 0);
    const size_t mdia = b.Open("mdia");
    if (t.pcm) {
        // PCM counts time in its sample rate, to match the delta of 1 in stts; the other tracks
        // count milliseconds. The product needs 64 bits: 120000 ms at 44100 Hz is 5292000000
        // before the division and 5292000 after it.
        Mp4PutMdhd(b, t.sampleRate, static_cast<uint32_t>(uint64_t{ms} * t.sampleRate / 1000));
    } else {
        Mp4PutMdhd(b, 1000, ms);
    }
    if (t.kind == kMp4KindVideo) {
        Mp4PutHdlr(b, "vide", "vide");
    } else if (t.kind == kMp4KindAudio) {
        Mp4PutHdlr(b, "soun", "soun");
    } else {
        Mp4PutHdlr(b, "tvxt", t.code);
    }
    const size_t minf = b.Open("minf");
    if (t.kind == kMp4KindVideo) {
        Mp4PutVmhd(b);
    } else if (t.kind == kMp4KindAudio) {
        Mp4PutSmhd(b);
    } else {
        Mp4PutNmhd(b);
    }
    Mp4PutDinf(b);
    const size_t stbl = b.Open("stbl");
    const size_t stsd = b.OpenFull("stsd", 0, 0);
    b.U32(1);
    if (t.kind == kMp4KindVideo) {
        const size_t entry = Mp4OpenVisualEntry(b, t.hevc ? "hvc1" : "avc1", t.width, t.height);
        if (t.hevc) {
            Mp4PutHvcC(b, t.config, t.configLength);
        } else {
            Mp4PutAvcC(b, t.config, t.configLength);
            Mp4PutBtrt(b, kBtrtBufferSize, t.bitRate);
        }
        b.Close(entry);
    } else if (t.kind == kMp4KindAudio) {
        const char* type = t.codeValue == kCodeMp3 ? "mp4a" : t.codeValue == kCodePcm ? "lpcm" : "sowt";
        const size_t entry = Mp4OpenAudioEntry(b, type, t.channels, t.bits, t.sampleRate);
        const bool mp3 = t.codeValue == kCodeMp3;
        Mp4PutEsds(b, mp3 ? 0x6B : 0, mp3 ? 0x15 : 0, t.bitRate, t.config, t.configLength);
        b.Close(entry);
    } else {
        const size_t entry = Mp4OpenMetaEntry(b);
        Mp4PutEsds(b, 0, 0, t.bitRate, nullptr, 0);
        b.Close(entry);
    }
    b.Close(stsd);
    // From here on the containers enclose the tables, which are not in this buffer. stsd ends
    // before them and is closed with its own length alone.
    b.Close(stbl, tables);
    b.Close(minf, tables);
    b.Close(mdia, tables);
    b.Close(trak, tables);
    return !b.Overflow();
}

bool WriteFullHeader(SalvageFile& f, uint32_t size, const char* type) {
    return WriteBe32(f, size) && f.Write(type, 4) && WriteBe32(f, 0);
}

// f must stand right behind the stsd of the same track, since the boxes are written in sequence
// without a seek.
bool WriteTables(SalvageFile& f, const Mp4Track& t, const TableSizes& s) {
    if (!WriteFullHeader(f, s.stts, "stts") || !WriteBe32(f, t.stts.entries) || !f.Write(t.stts.data, t.stts.used)) {
        return false;
    }
    // For a track other than PCM the four ones are the entry count, first chunk, samples per chunk
    // and description index. That single entry holds for all chunks from the first on.
    if (!WriteFullHeader(f, s.stsc, "stsc")) return false;
    if (t.pcm) {
        if (!WriteBe32(f, t.samples)) return false;
        for (uint32_t k = 1; k <= t.samples; ++k) {
            if (!WriteBe32(f, k) || !WriteBe32(f, t.samplesPerFrame) || !WriteBe32(f, 1)) return false;
        }
    } else if (!WriteBe32(f, 1) || !WriteBe32(f, 1) || !WriteBe32(f, 1) || !WriteBe32(f, 1)) {
        return false;
    }
    if (!WriteFullHeader(f, s.stsz, "stsz")) return false;
    if (t.pcm) {
        // Bytes per audio sample, then their total: 10 frames of 1024 samples in 16-bit stereo
        // write 4 and 10240.
        if (!WriteBe32(f, t.bits / 8 * t.channels) || !WriteBe32(f, t.samples * t.samplesPerFrame)) return false;
    } else if (!t.sizesDiffer) {
        if (!WriteBe32(f, t.commonSize) || !WriteBe32(f, t.samples)) return false;
    } else if (!WriteBe32(f, 0) || !WriteBe32(f, t.samples) || !f.Write(t.stsz.data, t.stsz.used)) {
        return false;
    }
    if (!WriteFullHeader(f, s.stco, "stco") || !WriteBe32(f, t.stco.entries) || !f.Write(t.stco.data, t.stco.used)) {
        return false;
    }
    if (s.stss > 0 &&
        (!WriteFullHeader(f, s.stss, "stss") || !WriteBe32(f, t.stss.entries) || !f.Write(t.stss.data, t.stss.used))) {
        return false;
    }
    return true;
}

// Writes the new moov at the stop position and everything that makes the
// file whole again; the closed marker goes last.
int mp4_recover(Mp4Recovery& r) {
    SalvageFile& f = r.f;
    // The pending stts runs are finished before the first write, because a table may still have to
    // grow here and that can fail. The loop adds a delta to each track in use, so it must run just
    // once.
    for (int k = 0; k < r.trackCount; ++k) {
        Mp4Track& t = r.tracks[k];
        if (t.samples == 0) continue;
        // The last sample takes the last duration once more.
        if (!SttsAdd(t, t.lastDuration) || (t.runCount > 0 && !SttsEmit(t))) return kMp4NoMemory;
    }
    for (const Mp4Fix& fix : r.fixes) {
        if (!WriteBe32At(f, fix.pos, fix.value)) return kMp4Unrepairable;
    }

    const int64_t moovPos = r.stopPos;
    uint32_t longest = 0;
    for (int k = 0; k < r.trackCount; ++k) {
        if (r.tracks[k].samples > 0) longest = std::max(longest, Millis(r.tracks[k].duration));
    }
    // Used for the moov header and then for each track, so one part must be in the file before the
    // next is built. As it is static, two repairs must not run at the same time.
    static uint8_t work[kWorkBuffer];
    {
        Mp4BoxBuffer b(work, sizeof work);
        // The size is known only after the tracks are written; 8 keeps the place until moovSize is
        // written over it.
        b.U32(8);
        b.Fourcc("moov");
        Mp4PutMvhd(b, 1000, longest, static_cast<uint32_t>(r.trackCount + 1));
        if (!f.Seek(moovPos) || !f.Write(b.Data(), b.Length())) return kMp4Unrepairable;
    }
    for (int k = 0; k < r.trackCount; ++k) {
        const Mp4Track& t = r.tracks[k];
        if (t.samples == 0) continue;
        const TableSizes sizes = SizesOf(t);
        Mp4BoxBuffer b(work, sizeof work);
        if (!BuildTrackHead(t, sizes.Total(), b) || !f.Write(b.Data(), b.Length()) || !WriteTables(f, t, sizes)) {
            return kMp4Unrepairable;
        }
    }
    const int64_t moovEnd = f.Tell();
    const int64_t moovSize = moovEnd - moovPos;
    // The rest of the old file stays, inside one free box when it can hold
    // the box's header.
    const int64_t rest = f.Size() - moovEnd;
    // Readers skip a free box. With 5000 bytes left, its header says 5000 and only the first 8 of
    // them change; fewer than 8 are left as they are.
    if (rest >= 8 && (!WriteBe32(f, static_cast<uint32_t>(std::min<int64_t>(rest, 0xFFFFFFFF))) || !f.Write("free", 4))) {
        return kMp4Unrepairable;
    }
    // mdatPos + mdatSize is the stop position, so the second write lands on the size field of the
    // new moov.
    if (!WriteBe32At(f, r.mdatPos, static_cast<uint32_t>(r.mdatSize)) ||
        !WriteBe32At(f, r.mdatPos + r.mdatSize, static_cast<uint32_t>(moovSize))) {
        return kMp4Unrepairable;
    }
    // Replaces the six bytes right in front of mdat. mdatPos is at least 28, so the position
    // cannot be negative.
    if (!f.Seek(r.mdatPos - 6) || !f.Write("repair", 6)) return kMp4Unrepairable;
    // The rest is flushed before the marker is written: once byte 0 reads 28, recover_mp4 takes
    // the file for closed and leaves it alone. A run that breaks off before that can be followed
    // by another.
    if (!f.Flush()) return kMp4Unrepairable;
    if (!WriteBe32At(f, 0, kMp4ClosedFtyp) || !f.Flush()) return kMp4Unrepairable;
    return kMp4Repaired;
}

}  // namespace

int recover_mp4(SalvageFile& f) {
    uint32_t first = 0;
    f.Seek(0);
    // A file too short for four bytes does not count as closed; mp4_parse then finds no mdat in
    // it.
    if (ReadBe32(f, &first) && first == kMp4ClosedFtyp) return kMp4Closed;

    Mp4Recovery r(f);
    int result = mp4_parse(r);
    if (result != 0) return result;
    result = MakeTracks(r);
    if (result != 0) return result;
    result = WalkFrames(r);
    if (result != 0) return result;
    // Behind a large mdat the walk must stop exactly where the next box begins: with a moov at
    // 900000, a walk that ends at 850000 is refused before anything is written. closed lifts this
    // rule, and a small mdat has no such position to compare.
    if (!(r.mdatSmall || r.stopPos == r.nextBoxPos || r.closed)) {
        SalvagePrint("Mismatch! (moov 'pos' != actual_written_of_mdat)\n");
        return kMp4Unrepairable;
    }
    result = mp4_recover(r);
    if (result != kMp4Repaired) return result;
    // Indexed by frame kind. Kinds start at 1, so place 0 is empty and the loop passes over it.
    static const char* const kNames[4] = {nullptr, "  Video", "  Aideo", "  Text "};
    for (int k = 1; k < 4; ++k) {
        if (r.kindFrames[k] > 0) {
            SalvagePrint("%s: frames(%d), duration(%dms)\n", kNames[k], static_cast<int>(r.kindFrames[k]),
                         static_cast<int>(r.kindDuration[k]));
        }
    }
    return kMp4Repaired;
}
