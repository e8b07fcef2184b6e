// Platform utility library: the CPU-usage reader (host and board: deltas of
// the first line of /proc/stat between two samples) and the H.264/H.265
// parameter-set helpers.
#pragma once

#include <cstddef>
#include <cstdint>

struct QZXUTIL_CPU_USAGE {
    char name[16];  // "cpu"
    int user;       // percent of the interval
    int system;
    int total;
};

struct QZXUTIL_CPU_READER;

// A reader whose first sample starts from now; null when /proc/stat is unreadable.
QZXUTIL_CPU_READER* QZXUTIL_UsageCpuOpen();
// Usage since the previous sample (or the open). Returns 1, or -1.
int QZXUTIL_UsageCpuGet(QZXUTIL_CPU_READER* reader, QZXUTIL_CPU_USAGE* sample);
void QZXUTIL_UsageCpuClose(QZXUTIL_CPU_READER* reader);

// The same computation on two /proc/stat texts (tests).
bool QzxCpuUsageFromStat(const char* before, const char* after, QZXUTIL_CPU_USAGE* sample);

// Removes the emulation-prevention bytes (the 03 of 00 00 03) of one unit's
// bytes in place and updates *length. Returns how many bytes were removed.
int QZXUtil_H26xRemoveEPB(uint8_t* bytes, int* length);

// Fallback values of an AVC configuration record, used when no SPS is given:
// profile, profile compatibility, level and NAL length size (66, 0, 48, 4).
struct UTIL_H264_DEFAULT {
    int32_t profile;
    int32_t compatibility;
    int32_t level;
    int32_t lengthSize;
};

// The body of an AVC decoder configuration record (ISO/IEC 14496-15) from
// parameter sets with start codes: every SPS (type 7) and PPS (type 8) unit is
// copied as it stands. out must hold length + 16 bytes; *outLength (0 on
// entry) gets the body's length. Returns 0, or -1 when no unit was found.
int UtilConvH264InfoFromStartCode(const uint8_t* units, int length, uint8_t* out, int* outLength,
                                  const UTIL_H264_DEFAULT* fallback);

// What the HEVC configuration record needs of the VPS, SPS and PPS. Unit
// positions are offsets into the bytes handed in (behind the start code),
// with the emulation-prevention bytes still in place; a length of 0 means
// the unit is absent.
struct UTIL_H265_INFO {
    int32_t profileSpace;
    int32_t tierFlag;
    int32_t profileIdc;
    int32_t compatibilityFlags[32];
    int32_t levelIdc;
    int32_t chromaFormatIdc;
    int32_t temporalLayers;
    int32_t vpsPos, vpsLen;
    int32_t spsPos, spsLen;
    int32_t ppsPos, ppsLen;
    uint8_t reserved[964];
};
static_assert(sizeof(UTIL_H265_INFO) == 1140, "the parsed HEVC record is 1140 bytes");

// Fills info (zeroed by the caller) from parameter sets with start codes.
// Returns 0, or -1 when there is no readable SPS.
int UtilConvH265InfoFromStartCode(const uint8_t* units, int length, UTIL_H265_INFO* info);

// INI files: "key=value" lines; blank lines, lines starting with '#' or ';'
// and "[section]" lines are skipped; blanks around key and value are cut.
struct QZXUTIL_INI;
// Reads the whole board-path file; null when it cannot be read.
QZXUTIL_INI* QZXUtil_INIOpen(const char* path);
// Copies the first value of key into out (at most size - 1 characters and
// a NUL). Returns 1 when the key is there, 0 when not.
int QZXUtil_INIParseLine(QZXUTIL_INI* ini, const char* key, char* out, int size);
void QZXUtil_INIClose(QZXUTIL_INI* ini);

// Base64 text (RFC 4648 alphabet, with padding) of size bytes, allocated
// with malloc and NUL-terminated; *length gets its length. Null when out of
// memory or for null data with a size.
char* b64_encode(const unsigned char* data, size_t size, size_t* length);
