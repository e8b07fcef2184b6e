/*
 * Four unrelated groups of helpers share this code: CPU load from /proc/stat, H.264/H.265
 * parameter sets, INI files and Base64. The CPU reader keeps the last line it read, and
 * QzxCpuUsageFromStat turns that line and a new one into percentages. Both parameter-set
 * converters cut the input with SplitUnits into offsets into the caller's bytes; the H.265 one
 * then reads an unescaped copy through BitReader. State lives in the handles the caller opens and
 * closes, and no lock guards it, so two threads must not use one CPU reader at once.
 */
#include "qzxutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BoardPath.h"

namespace {

// Counters of one "cpu" line, in the kernel's order. They start at 0, so columns a shorter line
// lacks count as nothing. The guest columns that may follow are not read, because the kernel
// already includes them in user and nice.
struct Ticks {
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    unsigned long long Total() const { return user + nice + system + idle + iowait + irq + softirq + steal; }
};

bool Parse(const char* text, Ticks* t, char* name, size_t nameSize) {
    char label[16] = "";
    // sscanf counts the label too, so 5 means the label and the first four counters, up to idle.
    // The width 15 leaves room for the NUL in label.
    int n = sscanf(text, "%15s %llu %llu %llu %llu %llu %llu %llu %llu", label, &t->user, &t->nice, &t->system,
                   &t->idle, &t->iowait, &t->irq, &t->softirq, &t->steal);
    if (n < 5 || strncmp(label, "cpu", 3) != 0) return false;
    if (name != nullptr) snprintf(name, nameSize, "%s", label);
    return true;
}

bool ReadStat(std::string* out) {
    // The host's own counters: this is what the process really costs.
    FILE* f = fopen("/proc/stat", "re");
    if (f == nullptr) return false;
    // The first line alone is enough: it sums up the cores, whose own lines follow it.
    char line[512];
    bool ok = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (ok) *out = line;
    return ok;
}

int Percent(unsigned long long part, unsigned long long whole) {
    // Rounds down: 1 of 3 ticks gives 33. An empty interval gives 0 instead of a division by zero.
    return whole == 0 ? 0 : static_cast<int>(part * 100ULL / whole);
}

}  // namespace

struct QZXUTIL_CPU_READER {
    std::string last;
};

QZXUTIL_CPU_READER* QZXUTIL_UsageCpuOpen() {
    std::string text;
    if (!ReadStat(&text)) return nullptr;
    return new QZXUTIL_CPU_READER{text};
}

int QZXUTIL_UsageCpuGet(QZXUTIL_CPU_READER* reader, QZXUTIL_CPU_USAGE* sample) {
    if (reader == nullptr || sample == nullptr) return -1;
    std::string now;
    if (!ReadStat(&now)) return -1;
    bool ok = QzxCpuUsageFromStat(reader->last.c_str(), now.c_str(), sample);
    // The new line becomes the baseline even if the computation failed, so the next call measures
    // from here. If /proc/stat could not be read, the old baseline stays and the next interval is
    // longer.
    reader->last = now;
    return ok ? 1 : -1;
}

void QZXUTIL_UsageCpuClose(QZXUTIL_CPU_READER* reader) { delete reader; }

// Example: "cpu 100 0 50 800 50" then "cpu 130 0 60 850 60" differ by 30 user, 10 system, 50 idle
// and 10 iowait ticks, 100 in all. That gives user 30, system 10 and total 100 - 60 = 40. Stolen
// time counts in total but in neither of the other two.
bool QzxCpuUsageFromStat(const char* before, const char* after, QZXUTIL_CPU_USAGE* sample) {
    Ticks a, b;
    memset(sample, 0, sizeof *sample);
    if (before == nullptr || after == nullptr || !Parse(before, &a, nullptr, 0) ||
        !Parse(after, &b, sample->name, sizeof sample->name)) {
        return false;
    }
    // The counters are unsigned, so a total that went backwards would wrap to a huge interval.
    if (b.Total() < a.Total()) return false;
    const unsigned long long whole = b.Total() - a.Total();
    const unsigned long long user = (b.user + b.nice) - (a.user + a.nice);
    const unsigned long long sys = (b.system + b.irq + b.softirq) - (a.system + a.irq + a.softirq);
    const unsigned long long idle = (b.idle + b.iowait) - (a.idle + a.iowait);
    sample->user = Percent(user, whole);
    sample->system = Percent(sys, whole);
    // Without the test, the 0 that Percent gives for an empty interval would turn into 100 percent
    // load.
    sample->total = whole == 0 ? 0 : 100 - Percent(idle, whole);
    return true;
}

namespace {

// One unit of a byte stream with start codes: its offset and length.
struct Unit {
    int pos;
    int len;
};

// Splits bytes at 00 00 01 start codes (a leading 00 of a four-byte start
// code is not part of the unit before it). Returns the number of units kept.
int SplitUnits(const uint8_t* b, int length, Unit* units, int maxUnits) {
    // Example: in 00 00 00 01 67 42 00 00 00 01 68 the codes are found at 1 and 7, which gives the
    // units {4, 2} and {10, 1}. The zero at 6 belongs to the second start code and is trimmed from
    // the first unit.
    int n = 0;
    int start = -1;
    int i = 0;
    while (i + 2 < length) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            if (start >= 0 && n < maxUnits) {
                int end = i;
                while (end > start && b[end - 1] == 0) --end;
                // Two start codes in a row enclose nothing, and no empty unit is stored. Callers
                // rely on this when they read the byte at pos.
                if (end > start) units[n++] = {start, end - start};
            }
            i += 3;
            start = i;
            continue;
        }
        ++i;
    }
    // The last unit has no start code behind it and runs to the end of the bytes. start equals
    // length when the input ends in a bare start code.
    if (start >= 0 && start < length && n < maxUnits) {
        int end = length;
        while (end > start && b[end - 1] == 0) --end;
        if (end > start) units[n++] = {start, end - start};
    }
    return n;
}

// Reads the bits of an RBSP; a read past the end sets failed and gives 0.
class BitReader {
public:
    BitReader(const uint8_t* b, int len) : b_(b), bits_(static_cast<int64_t>(len) * 8) {}
    // Reads n bits, highest bit of each byte first; n may be at most 32. Position 10, for
    // instance, is byte 1 shifted right by 5. The failed flag stays set, so a caller can read many
    // fields and test it once.
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int k = 0; k < n; ++k) {
            if (pos_ >= bits_) {
                failed = true;
                return 0;
            }
            v = (v << 1) | ((b_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
            ++pos_;
        }
        return v;
    }
    void Skip(int n) {
        pos_ += n;
        if (pos_ > bits_) failed = true;
    }
    // Exp-Golomb code: count the zeros before the first 1, then read as many bits again. 00101 has
    // two zeros, so it gives (4 - 1) + 1 = 4. The failed test ends the loop at the end of the
    // data, where Bits keeps giving 0, and the limit of 31 keeps the shift within 32 bits.
    uint32_t Ue() {
        int zeros = 0;
        while (Bits(1) == 0) {
            if (failed || ++zeros > 31) {
                failed = true;
                return 0;
            }
        }
        return ((1u << zeros) - 1u) + Bits(zeros);
    }
    bool failed = false;

private:
    const uint8_t* b_;
    int64_t bits_;
    int64_t pos_ = 0;
};

constexpr int kMaxUnits = 64;

}  // namespace

// Works in place because out never overtakes i. 00 00 03 01 becomes 00 00 01. The zero count
// restarts after a removed byte, so both 03 bytes of 00 00 03 00 00 03 go.
int QZXUtil_H26xRemoveEPB(uint8_t* bytes, int* length) {
    if (bytes == nullptr || length == nullptr || *length <= 0) return 0;
    int out = 0;
    int zeros = 0;
    int removed = 0;
    for (int i = 0; i < *length; ++i) {
        const uint8_t c = bytes[i];
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            ++removed;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        bytes[out++] = c;
    }
    *length = out;
    return removed;
}

int UtilConvH264InfoFromStartCode(const uint8_t* units, int length, uint8_t* out, int* outLength,
                                  const UTIL_H264_DEFAULT* fallback) {
    if (units == nullptr || out == nullptr || outLength == nullptr || length <= 0) return -1;
    Unit all[kMaxUnits];
    const int n = SplitUnits(units, length, all, kMaxUnits);
    // The record counts SPS units in five bits and PPS units in one byte, hence 31 and 255.
    Unit sps[31], pps[255];
    int nSps = 0, nPps = 0;
    for (int k = 0; k < n; ++k) {
        // The low five bits of a unit's first byte are its type: 0x67 gives 7, 0x68 gives 8.
        const int type = units[all[k].pos] & 0x1F;
        if (type == 7 && nSps < 31) sps[nSps++] = all[k];
        if (type == 8 && nPps < 255) pps[nPps++] = all[k];
    }
    if (nSps + nPps == 0) return -1;
    const UTIL_H264_DEFAULT def = fallback != nullptr ? *fallback : UTIL_H264_DEFAULT{66, 0, 48, 4};
    // The fixed part takes 7 bytes, and each unit gets a two-byte length in place of a start code
    // of at least three. So the body stays within the length + 16 bytes the caller provides.
    int o = 0;
    out[o++] = 1;
    // The record must carry the SPS's own profile and level.
    if (nSps > 0 && sps[0].len >= 4) {
        // The byte at pos is the unit header, so 67 64 00 28 puts 64 00 28 into the record.
        out[o++] = units[sps[0].pos + 1];
        out[o++] = units[sps[0].pos + 2];
        out[o++] = units[sps[0].pos + 3];
    } else {
        out[o++] = static_cast<uint8_t>(def.profile);
        out[o++] = static_cast<uint8_t>(def.compatibility);
        out[o++] = static_cast<uint8_t>(def.level);
    }
    const int lengthSize = def.lengthSize >= 1 && def.lengthSize <= 4 ? def.lengthSize : 4;
    // The unused high bits are written as ones: a length size of 4 gives 0xFF, and one SPS gives
    // 0xE1 in the next byte.
    out[o++] = static_cast<uint8_t>(0xFC | (lengthSize - 1));
    out[o++] = static_cast<uint8_t>(0xE0 | nSps);
    for (int k = 0; k < nSps; ++k) {
        out[o++] = static_cast<uint8_t>(sps[k].len >> 8);
        out[o++] = static_cast<uint8_t>(sps[k].len);
        memcpy(out + o, units + sps[k].pos, static_cast<size_t>(sps[k].len));
        o += sps[k].len;
    }
    out[o++] = static_cast<uint8_t>(nPps);
    for (int k = 0; k < nPps; ++k) {
        out[o++] = static_cast<uint8_t>(pps[k].len >> 8);
        out[o++] = static_cast<uint8_t>(pps[k].len);
        memcpy(out + o, units + pps[k].pos, static_cast<size_t>(pps[k].len));
        o += pps[k].len;
    }
    *outLength = o;
    return 0;
}

int UtilConvH265InfoFromStartCode(const uint8_t* units, int length, UTIL_H265_INFO* info) {
    if (units == nullptr || info == nullptr || length <= 0) return -1;
    Unit all[kMaxUnits];
    const int n = SplitUnits(units, length, all, kMaxUnits);
    int spsIndex = -1;
    for (int k = 0; k < n; ++k) {
        // The type sits in bits 1 to 6 of the first header byte: 0x40, 0x42 and 0x44 give 32, 33
        // and 34.
        const int type = (units[all[k].pos] >> 1) & 0x3F;
        int32_t* pos = type == 32 ? &info->vpsPos : type == 33 ? &info->spsPos : type == 34 ? &info->ppsPos : nullptr;
        int32_t* len = type == 32 ? &info->vpsLen : type == 33 ? &info->spsLen : type == 34 ? &info->ppsLen : nullptr;
        // The first unit of each type wins. A length left over in info from earlier use would keep
        // the new unit out, so the caller has to zero it.
        if (pos == nullptr || *len != 0) continue;
        *pos = all[k].pos;
        *len = all[k].len;
        if (type == 33) spsIndex = k;
    }
    // Two header bytes and at least one byte of content.
    if (spsIndex < 0 || all[spsIndex].len < 3) return -1;
    // The fields are read from the RBSP, so on a copy without the
    // emulation-prevention bytes; the record keeps the units as they are.
    int rbspLen = all[spsIndex].len - 2;
    uint8_t rbsp[4096];
    if (rbspLen > static_cast<int>(sizeof rbsp)) rbspLen = sizeof rbsp;
    memcpy(rbsp, units + all[spsIndex].pos + 2, static_cast<size_t>(rbspLen));
    QZXUtil_H26xRemoveEPB(rbsp, &rbspLen);
    BitReader r(rbsp, rbspLen);
    r.Skip(4);  // sps_video_parameter_set_id
    const int maxSubLayersMinus1 = static_cast<int>(r.Bits(3));
    r.Skip(1);  // sps_temporal_id_nesting_flag
    info->profileSpace = static_cast<int32_t>(r.Bits(2));
    info->tierFlag = static_cast<int32_t>(r.Bits(1));
    info->profileIdc = static_cast<int32_t>(r.Bits(5));
    for (int k = 0; k < 32; ++k) info->compatibilityFlags[k] = static_cast<int32_t>(r.Bits(1));
    r.Skip(48);  // source and constraint flags
    info->levelIdc = static_cast<int32_t>(r.Bits(8));
    int profilePresent[8] = {}, levelPresent[8] = {};
    for (int k = 0; k < maxSubLayersMinus1; ++k) {
        profilePresent[k] = static_cast<int>(r.Bits(1));
        levelPresent[k] = static_cast<int>(r.Bits(1));
    }
    // With sub-layers present, the flag pairs are padded to eight: 2 sub-layers leave 2 * 6 = 12
    // bits to skip. Otherwise the fields below would be read from the wrong place.
    if (maxSubLayersMinus1 > 0) r.Skip(2 * (8 - maxSubLayersMinus1));
    for (int k = 0; k < maxSubLayersMinus1; ++k) {
        if (profilePresent[k]) r.Skip(88);
        if (levelPresent[k]) r.Skip(8);
    }
    r.Ue();  // sps_seq_parameter_set_id
    info->chromaFormatIdc = static_cast<int32_t>(r.Ue());
    info->temporalLayers = maxSubLayersMinus1 + 1;
    // One test covers every read above. On -1, info may already hold some of the fields.
    return r.failed ? -1 : 0;
}

// Entries keep the file's order and its duplicates; the lookup takes the first match.
struct QZXUTIL_INI {
    std::vector<std::pair<std::string, std::string>> entries;
};

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

QZXUTIL_INI* QZXUtil_INIOpen(const char* path) {
    std::string text;
    if (path == nullptr || !BoardReadText(path, &text, 1 << 20)) return nullptr;
    QZXUTIL_INI* ini = new QZXUTIL_INI;
    size_t pos = 0;
    // A last line without a newline is still read. The carriage return of a CRLF file is cut by
    // Trim.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
        // The first '=' splits the line, so "a=b=c" has the key a and the value b=c.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        ini->entries.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return ini;
}

// A value too long for out is cut, and the result is still 1.
int QZXUtil_INIParseLine(QZXUTIL_INI* ini, const char* key, char* out, int size) {
    if (ini == nullptr || key == nullptr || out == nullptr || size <= 0) return 0;
    for (const auto& kv : ini->entries) {
        if (kv.first == key) {
            snprintf(out, static_cast<size_t>(size), "%s", kv.second.c_str());
            return 1;
        }
    }
    return 0;
}

void QZXUtil_INIClose(QZXUTIL_INI* ini) { delete ini; }

char* b64_encode(const unsigned char* data, size_t size, size_t* length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (data == nullptr && size > 0) return nullptr;
    // Four characters for every three bytes begun: 4 bytes need 8. The single byte 0x4D becomes
    // "TQ==". The caller releases the text with free.
    const size_t n = (size + 2) / 3 * 4;
    char* out = static_cast<char*>(malloc(n + 1));
    if (out == nullptr) return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t b = static_cast<uint32_t>(data[i]) << 16 | (i + 1 < size ? data[i + 1] << 8 : 0) |
                           (i + 2 < size ? data[i + 2] : 0);
        out[o++] = kAlphabet[(b >> 18) & 63];
        out[o++] = kAlphabet[(b >> 12) & 63];
        out[o++] = i + 1 < size ? kAlphabet[(b >> 6) & 63] : '=';
        out[o++] = i + 2 < size ? kAlphabet[b & 63] : '=';
    }
    out[o] = '\0';
    if (length != nullptr) *length = o;
    return out;
}
