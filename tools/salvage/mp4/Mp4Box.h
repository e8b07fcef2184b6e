// Builders of the ISO base media boxes (ISO/IEC 14496-12, sample entries and
// configuration records of 14496-14 and 14496-15) that the MP4 recovery
// writes into its new moov. Everything is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes appended to a caller's fixed buffer; a write past its end is
// dropped and remembered.
class Mp4BoxBuffer {
public:
    Mp4BoxBuffer(uint8_t* mem, size_t capacity) : mem_(mem), cap_(capacity) {}

    void U8(uint32_t v);
    void U16(uint32_t v);
    void U32(uint32_t v);
    void Fourcc(const char* s);
    void Bytes(const void* p, size_t n);
    void Zero(size_t n);
    // A box whose size field Close fills in; returns where it starts.
    size_t Open(const char* type);
    size_t OpenFull(const char* type, uint8_t version, uint32_t flags);
    // Sets the size of the box opened at start: the bytes built since, plus
    // extra bytes that the caller writes behind the buffer.
    void Close(size_t start, uint64_t extra = 0);

    const uint8_t* Data() const { return mem_; }
    size_t Length() const { return len_; }
    bool Overflow() const { return overflow_; }

private:
    uint8_t* mem_;
    size_t cap_;
    size_t len_ = 0;
    bool overflow_ = false;
};

// Movie header (108 bytes): rate and volume 1.0, times 0.
void Mp4PutMvhd(Mp4BoxBuffer& b, uint32_t timescale, uint32_t duration, uint32_t nextTrackId);
// Track header (92 bytes), enabled; volume 1.0 only for sound.
void Mp4PutTkhd(Mp4BoxBuffer& b, uint32_t trackId, uint32_t duration, bool sound, uint32_t width, uint32_t height);
// Media header (32 bytes), language field 0.
void Mp4PutMdhd(Mp4BoxBuffer& b, uint32_t timescale, uint32_t duration);
// Handler (37 bytes): type and a four-byte name with a NUL behind it.
void Mp4PutHdlr(Mp4BoxBuffer& b, const char* type, const char* name);
void Mp4PutVmhd(Mp4BoxBuffer& b);  // 20 bytes
void Mp4PutSmhd(Mp4BoxBuffer& b);  // 16 bytes
void Mp4PutNmhd(Mp4BoxBuffer& b);  // 12 bytes
void Mp4PutDinf(Mp4BoxBuffer& b);  // 36 bytes: one self-contained "url " entry

// Sample entries: the fixed part; the caller adds the children and closes.
size_t Mp4OpenVisualEntry(Mp4BoxBuffer& b, const char* type, uint32_t width, uint32_t height);  // 86 bytes
size_t Mp4OpenAudioEntry(Mp4BoxBuffer& b, const char* type, uint32_t channels, uint32_t bits,
                         uint32_t sampleRate);                                                    // 36 bytes
size_t Mp4OpenMetaEntry(Mp4BoxBuffer& b);                                                         // "mp4s", 16 bytes

// Elementary stream descriptor with its decoder configuration (the
// decoder-specific bytes only when there are any) and SL configuration 2.
void Mp4PutEsds(Mp4BoxBuffer& b, uint8_t objectType, uint8_t streamType, uint32_t bitRate, const uint8_t* config,
                size_t configLength);
void Mp4PutBtrt(Mp4BoxBuffer& b, uint32_t bufferSize, uint32_t bitRate);
// avcC from parameter sets with start codes; false when there are none.
bool Mp4PutAvcC(Mp4BoxBuffer& b, const uint8_t* units, size_t length);
// hvcC from VPS, SPS and PPS with start codes; false without a readable SPS.
bool Mp4PutHvcC(Mp4BoxBuffer& b, const uint8_t* units, size_t length);
