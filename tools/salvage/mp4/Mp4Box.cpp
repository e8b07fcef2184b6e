/*
 * Builds MP4 boxes by appending big-endian fields to a fixed buffer. A box is opened with a size
 * of zero, filled, and closed, which works the size out from the bytes added since. Boxes nest
 * because the caller keeps each start offset, and a child must be closed before its parent. The
 * overflow flag is not cleared once set, so one check after the last box covers the whole build.
 * The avcC and hvcC builders get their values from parsers that read the parameter sets.
 */
#include "Mp4Box.h"

#include <cstring>

#include "qzxutil.h"

void Mp4BoxBuffer::U8(uint32_t v) {
    if (len_ + 1 > cap_) {
        overflow_ = true;
        return;
    }
    mem_[len_++] = static_cast<uint8_t>(v);
}

void Mp4BoxBuffer::U16(uint32_t v) {
    // U8 keeps the low byte, so higher bits drop out: 0x12345 is stored as 23 45.
    U8(v >> 8);
    U8(v);
}

void Mp4BoxBuffer::U32(uint32_t v) {
    U16(v >> 16);
    U16(v);
}

// Four bytes are copied whatever s holds, so s must have at least four.
void Mp4BoxBuffer::Fourcc(const char* s) { Bytes(s, 4); }

void Mp4BoxBuffer::Bytes(const void* p, size_t n) {
    // Comparing with the space left cannot wrap, because len_ stays at or below cap_; len_ + n
    // could. A block that does not fit is dropped whole.
    if (n > cap_ - len_) {
        overflow_ = true;
        return;
    }
    memcpy(mem_ + len_, p, n);
    len_ += n;
}

void Mp4BoxBuffer::Zero(size_t n) {
    if (n > cap_ - len_) {
        overflow_ = true;
        return;
    }
    memset(mem_ + len_, 0, n);
    len_ += n;
}

size_t Mp4BoxBuffer::Open(const char* type) {
    const size_t start = len_;
    U32(0);
    Fourcc(type);
    return start;
}

size_t Mp4BoxBuffer::OpenFull(const char* type, uint8_t version, uint32_t flags) {
    const size_t start = Open(type);
    // The version fills the top byte and the flags the lower 24 bits: version 0 with flags 1 gives
    // 00 00 00 01.
    U32((static_cast<uint32_t>(version) << 24) | (flags & 0xFFFFFF));
    return start;
}

// The size counts the box's own header. With start 100, length 120 and extra 1000 it is 1020,
// stored as 00 00 03 FC. Boxes around this one need the same extra in their own Close.
void Mp4BoxBuffer::Close(size_t start, uint64_t extra) {
    // After an overflow the size field is left alone, since the bytes no longer form a whole box.
    if (overflow_ || start + 4 > len_) return;
    const uint32_t size = static_cast<uint32_t>(len_ - start + extra);
    mem_[start] = static_cast<uint8_t>(size >> 24);
    mem_[start + 1] = static_cast<uint8_t>(size >> 16);
    mem_[start + 2] = static_cast<uint8_t>(size >> 8);
    mem_[start + 3] = static_cast<uint8_t>(size);
}

namespace {

void Matrix(Mp4BoxBuffer& b) {
    // The identity matrix: 1.0 is 0x10000 in 16.16 fixed point, but the last entry is 2.30, where
    // 1.0 is 0x40000000.
    static const uint32_t kUnity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (uint32_t v : kUnity) b.U32(v);
}

// Descriptor tag and length, the length always in four bytes.
void Descriptor(Mp4BoxBuffer& b, uint8_t tag, uint32_t length) {
    b.U8(tag);
    // Each byte carries seven bits, and a set top bit says another follows: 200 becomes 80 80 81
    // 48. The fixed width lets Mp4PutEsds count five bytes for each descriptor header.
    b.U8(0x80 | ((length >> 21) & 0x7F));
    b.U8(0x80 | ((length >> 14) & 0x7F));
    b.U8(0x80 | ((length >> 7) & 0x7F));
    b.U8(length & 0x7F);
}

}  // namespace

void Mp4PutMvhd(Mp4BoxBuffer& b, uint32_t timescale, uint32_t duration, uint32_t nextTrackId) {
    const size_t s = b.OpenFull("mvhd", 0, 0);
    b.U32(0);  // creation time
    b.U32(0);  // modification time
    b.U32(timescale);
    b.U32(duration);
    b.U32(0x10000);  // rate 1.0
    b.U16(0x100);    // volume 1.0
    b.Zero(10);
    Matrix(b);
    b.Zero(24);
    b.U32(nextTrackId);
    b.Close(s);
}

void Mp4PutTkhd(Mp4BoxBuffer& b, uint32_t trackId, uint32_t duration, bool sound, uint32_t width, uint32_t height) {
    const size_t s = b.OpenFull("tkhd", 0, 1);
    b.U32(0);
    b.U32(0);
    b.U32(trackId);
    b.U32(0);
    // In the movie's timescale, unlike the duration in mdhd, which uses the track's own.
    b.U32(duration);
    b.Zero(8);
    b.U16(0);  // layer
    b.U16(0);  // alternate group
    b.U16(sound ? 0x100 : 0);
    b.U16(0);
    Matrix(b);
    // 16.16 fixed point: 1920 becomes 0x07800000, and values above 65535 do not fit.
    b.U32(width << 16);
    b.U32(height << 16);
    b.Close(s);
}

void Mp4PutMdhd(Mp4BoxBuffer& b, uint32_t timescale, uint32_t duration) {
    const size_t s = b.OpenFull("mdhd", 0, 0);
    b.U32(0);
    b.U32(0);
    b.U32(timescale);
    b.U32(duration);
    b.U16(0);  // language
    b.U16(0);
    b.Close(s);
}

void Mp4PutHdlr(Mp4BoxBuffer& b, const char* type, const char* name) {
    const size_t s = b.OpenFull("hdlr", 0, 0);
    b.U32(0);
    b.Fourcc(type);
    b.Zero(12);
    // Reads exactly four bytes, so a shorter name would be read past its end.
    b.Bytes(name, 4);
    b.U8(0);
    b.Close(s);
}

void Mp4PutVmhd(Mp4BoxBuffer& b) {
    const size_t s = b.OpenFull("vmhd", 0, 0);
    b.Zero(8);  // graphics mode and colour
    b.Close(s);
}

void Mp4PutSmhd(Mp4BoxBuffer& b) {
    const size_t s = b.OpenFull("smhd", 0, 0);
    b.Zero(4);  // balance and reserved
    b.Close(s);
}

void Mp4PutNmhd(Mp4BoxBuffer& b) {
    const size_t s = b.OpenFull("nmhd", 0, 0);
    b.Close(s);
}

void Mp4PutDinf(Mp4BoxBuffer& b) {
    const size_t dinf = b.Open("dinf");
    const size_t dref = b.OpenFull("dref", 0, 0);
    b.U32(1);
    // Flag 1 says the media data is in this same file, so no address follows.
    const size_t url = b.OpenFull("url ", 0, 1);
    b.Close(url);
    b.Close(dref);
    b.Close(dinf);
}

// The entry is left open: the caller appends the configuration box and then passes the returned
// start to Close.
size_t Mp4OpenVisualEntry(Mp4BoxBuffer& b, const char* type, uint32_t width, uint32_t height) {
    const size_t s = b.Open(type);
    b.Zero(6);
    b.U16(1);  // data reference index
    b.Zero(16);
    b.U16(width);
    b.U16(height);
    b.U32(0x480000);  // 72 dpi
    b.U32(0x480000);
    b.U32(0);
    b.U16(1);    // frame count
    b.Zero(32);  // compressor name
    b.U16(24);   // depth
    b.U16(0xFFFF);
    return s;
}

size_t Mp4OpenAudioEntry(Mp4BoxBuffer& b, const char* type, uint32_t channels, uint32_t bits, uint32_t sampleRate) {
    const size_t s = b.Open(type);
    b.Zero(6);
    b.U16(1);
    b.Zero(8);
    b.U16(channels);
    b.U16(bits);
    b.U16(0);
    b.U16(0);
    // 16.16 fixed point: 48000 becomes 0xBB800000, and a rate above 65535 loses its upper bits.
    b.U32(sampleRate << 16);
    return s;
}

size_t Mp4OpenMetaEntry(Mp4BoxBuffer& b) {
    const size_t s = b.Open("mp4s");
    b.Zero(6);
    b.U16(1);
    return s;
}

void Mp4PutEsds(Mp4BoxBuffer& b, uint8_t objectType, uint8_t streamType, uint32_t bitRate, const uint8_t* config,
                size_t configLength) {
    // The lengths are worked out in advance because a descriptor's length is written before its
    // content. Two config bytes give specific 7 (header 5 plus 2), decoder 20 (13 fixed bytes plus
    // 7) and an outer length of 3 + 5 + 20 + 5 + 1 = 34.
    const uint32_t specific = configLength > 0 ? 5 + static_cast<uint32_t>(configLength) : 0;
    const uint32_t decoder = 13 + specific;
    const size_t s = b.OpenFull("esds", 0, 0);
    Descriptor(b, 3, 3 + 5 + decoder + 5 + 1);
    b.U16(0);  // ES ID
    b.U8(0);   // flags
    Descriptor(b, 4, decoder);
    b.U8(objectType);
    b.U8(streamType);
    b.U8(0);  // buffer size, 24 bits
    b.U16(0);
    b.U32(bitRate);  // maximum
    b.U32(bitRate);  // average
    if (configLength > 0) {
        Descriptor(b, 5, static_cast<uint32_t>(configLength));
        b.Bytes(config, configLength);
    }
    Descriptor(b, 6, 1);
    b.U8(2);
    b.Close(s);
}

void Mp4PutBtrt(Mp4BoxBuffer& b, uint32_t bufferSize, uint32_t bitRate) {
    const size_t s = b.Open("btrt");
    b.U32(bufferSize);
    b.U32(bitRate);
    b.U32(bitRate);
    b.Close(s);
}

bool Mp4PutAvcC(Mp4BoxBuffer& b, const uint8_t* units, size_t length) {
    uint8_t body[512];
    // At most 496 bytes of parameter sets are accepted, which leaves 16 bytes of body for what the
    // record adds.
    if (length == 0 || length + 16 > sizeof body) return false;
    int bodyLength = 0;
    const UTIL_H264_DEFAULT fallback{66, 0, 48, 4};
    // Converting before the box is opened means a failure leaves b unchanged.
    if (UtilConvH264InfoFromStartCode(units, static_cast<int>(length), body, &bodyLength, &fallback) != 0) return false;
    const size_t s = b.Open("avcC");
    b.Bytes(body, static_cast<size_t>(bodyLength));
    b.Close(s);
    return true;
}

bool Mp4PutHvcC(Mp4BoxBuffer& b, const uint8_t* units, size_t length) {
    UTIL_H265_INFO info;
    // Fields the parser does not set then read as zero, so a missing parameter set has length 0.
    memset(&info, 0, sizeof info);
    if (UtilConvH265InfoFromStartCode(units, static_cast<int>(length), &info) != 0) return false;
    const size_t s = b.Open("hvcC");
    b.U8(1);  // configuration version
    // Two bits of profile space, one of tier, five of profile: 0, 1 and 1 give 0x21.
    b.U8(static_cast<uint32_t>((info.profileSpace & 3) << 6 | (info.tierFlag & 1) << 5 | (info.profileIdc & 0x1F)));
    uint32_t compatibility = 0;
    // Flag 0 goes into the top bit, so flags 1 and 2 alone give 0x60000000.
    for (int k = 0; k < 32; ++k) compatibility |= static_cast<uint32_t>(info.compatibilityFlags[k] & 1) << (31 - k);
    b.U32(compatibility);
    b.Zero(6);  // constraint flags
    b.U8(static_cast<uint32_t>(info.levelIdc));
    // The top four bits are reserved and must be ones; the fills 0xFC and 0xF8 below do the same
    // for their bytes.
    b.U16(0xF000);  // minimum spatial segmentation 0
    b.U8(0xFC);     // parallelism type 0
    b.U8(0xFC | (static_cast<uint32_t>(info.chromaFormatIdc) & 3));
    b.U8(0xF8);  // luma bit depth 8
    b.U8(0xF8);  // chroma bit depth 8
    b.U16(0);    // average frame rate
    // Constant frame rate 0, the temporal layers, nesting 1, 4-byte lengths.
    b.U8((static_cast<uint32_t>(info.temporalLayers) & 7) << 3 | 1 << 2 | 3);
    const struct {
        int type;
        int32_t pos, len;
    } arrays[3] = {{32, info.vpsPos, info.vpsLen}, {33, info.spsPos, info.spsLen}, {34, info.ppsPos, info.ppsLen}};
    int present = 0;
    // The count must match the arrays written below, so both loops leave out lengths of zero or
    // less.
    for (const auto& a : arrays) present += a.len > 0 ? 1 : 0;
    b.U8(static_cast<uint32_t>(present));
    for (const auto& a : arrays) {
        if (a.len <= 0) continue;
        b.U8(static_cast<uint32_t>(a.type));
        b.U16(1);
        b.U16(static_cast<uint32_t>(a.len));
        // The positions are offsets into units, which must be the same bytes the parser was given.
        b.Bytes(units + a.pos, static_cast<size_t>(a.len));
    }
    b.Close(s);
    // Also false when an earlier box had already overflowed b.
    return !b.Overflow();
}
