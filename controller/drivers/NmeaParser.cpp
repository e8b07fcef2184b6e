/*
 * Turns a stream of characters into checked field tables and applies the position rules to them.
 * Feed gathers a body, compares its XOR with the two hex digits and calls SplitFields;
 * ParseSentence runs Feed over a text and hands GPRMC and GPGSA tables to their parsers. A GSA
 * sentence with a fix must come before an RMC sentence can set rmcOk, because gsaFlag carries over
 * between calls. Records are filled in a local copy and reach current only after the range check.
 */
#include "NmeaParser.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devparts.h"

namespace {

constexpr double kPi = 3.141592653589793;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the text from position `from` on; 0 past its end.
double ValueFrom(const char* text, size_t from) { return strlen(text) > from ? atof(text + from) : 0.0; }

// Degrees of a ddmm.mmmm or dddmm.mmmm field: two degree digits when the
// fifth character is the point.
double DegreesOf(const char* text) {
    // "4807.038" has its point in fifth place and gives 48 + 7.038 / 60 = 48.1173; "01131.000"
    // does not and gives 11 + 31 / 60 = 11.5167.
    const bool two = strlen(text) > 4 && text[4] == '.';
    const int n = two ? 2 : 3;
    return CNmeaParser::LeadingInt(text, n) + ValueFrom(text, static_cast<size_t>(n)) / 60.0;
}

// A number as a float without overflowing it (absurd values stay absurd).
float ToFloat(double v) {
    if (v > 3.0e38) return 3.0e38f;
    if (v < -3.0e38) return -3.0e38f;
    return static_cast<float>(v);
}

// A position field in its four forms: as received, its digits, degrees by
// the point's place, and signed degrees with `degreeDigits` degree digits
// (negative unless `positive`, the north or east hemisphere).
void Coordinate(const char* text, int degreeDigits, bool positive, float* asReceived, int32_t* digits, float* deg,
                uint8_t* hemisphere, double* value) {
    // For "4807.038" south the four forms are 4807.038, 4807038, 48.1173 and -48.1173: only the
    // last carries the sign. They are stored with memcpy, which asks no alignment of its targets.
    float f = ToFloat(atof(text));
    memcpy(asReceived, &f, sizeof f);
    const int32_t d = CNmeaParser::DigitsToInt(text);
    memcpy(digits, &d, sizeof d);
    f = ToFloat(DegreesOf(text));
    memcpy(deg, &f, sizeof f);
    *hemisphere = positive ? 1 : 0;
    double v = CNmeaParser::LeadingInt(text, degreeDigits) + ValueFrom(text, static_cast<size_t>(degreeDigits)) / 60.0;
    if (!positive) v = -v;
    memcpy(value, &v, sizeof v);
}

bool IsEmpty(const NMEA_FIELDS& f, int i) { return i >= f.count || f.field[i][0] == '\0'; }

// A field the sentence lacks reads as empty text, so the number conversions see it as 0.
const char* Field(const NMEA_FIELDS& f, int i) { return i < f.count ? f.field[i] : ""; }

// A number field: digits with at most one point (an empty field counts).
bool Numeric(const char* text, bool sign = false) {
    // Without sign, a minus, an exponent or a word such as "nan" fails, so the atof calls that
    // follow in RmcInRange see plain decimals.
    int points = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            if (++points > 1) return false;
        } else if (!(*p >= '0' && *p <= '9') && !(sign && p == text && *p == '-')) {
            return false;
        }
    }
    return true;
}

}  // namespace

CNmeaParser::CNmeaParser(CDriverBase* log) : m_log(log) {}

void CNmeaParser::Log(int level, const char* format, ...) {
    if (m_log == nullptr) return;
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // Passed as an argument rather than as the format, so a percent sign taken from received text
    // is printed as it is.
    m_log->DrvDebug(level, "%s", text);
}

void CNmeaParser::ResetAssembler() {
    m_state = kIdle;
    m_length = 0;
    m_sumCount = 0;
}

bool CNmeaParser::Feed(char c, NMEA_FIELDS* out) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (m_state) {
        case kIdle:
            if (c == '$') {
                m_state = kBody;
                m_length = 0;
                m_sumCount = 0;
            }
            return false;
        case kBody:
            if (c == '$') {
                // The state stays kBody, since this '$' is itself the start of the next sentence.
                ++dropped;  // the sentence begun was cut
                m_length = 0;
                return false;
            }
            if (c == '*') {
                // Room for the terminator is certain: the array holds kNmeaBodyMax + 1 characters
                // and m_length stops at kNmeaBodyMax.
                m_body[m_length] = '\0';
                m_state = kChecksum;
                m_sumCount = 0;
                return false;
            }
            if (u < 0x20 || u >= 0x7f || m_length >= kNmeaBodyMax) {
                ++dropped;
                ResetAssembler();
                return false;
            }
            m_body[m_length++] = c;
            return false;
        case kChecksum:
            if (HexDigit(c) < 0) {
                ++dropped;
                ResetAssembler();
                // A '$' in place of a checksum digit opens the next sentence, which would be lost
                // if the assembler stayed idle.
                if (c == '$') m_state = kBody;
                return false;
            }
            m_sum[m_sumCount++] = c;
            if (m_sumCount < 2) return false;
            // Set before the verdict, so that the next character finds the assembler idle whether
            // the sentence is taken or dropped.
            m_state = kIdle;
            {
                // The digits "4A" make 4 * 16 + 10 = 74, to be met by the XOR of the characters
                // between '$' and '*'.
                const int want = HexDigit(m_sum[0]) * 16 + HexDigit(m_sum[1]);
                int sum = 0;
                for (int i = 0; i < m_length; ++i) sum ^= static_cast<unsigned char>(m_body[i]);
                if (m_length == 0 || sum != want || strchr(m_body, ',') == nullptr) {
                    ++dropped;
                    return false;
                }
                if (SplitFields(m_body, out) == 0) {
                    ++dropped;
                    return false;
                }
            }
            return true;
    }
    return false;
}

int CNmeaParser::SplitFields(const char* text, NMEA_FIELDS* out) {
    // The zeros also terminate the fields: at most 19 characters go into each 20-byte field, so
    // its last byte stays 0. On a refusal count remains 0.
    memset(out, 0, sizeof *out);
    int n = 0;
    size_t len = 0;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            // n is the index of the next field and, at the end of the text, the count: "A,,B"
            // fills fields 0 and 2, leaves 1 empty and returns 3.
            ++n;
            len = 0;
            if (*p == '\0') break;
            if (n >= kNmeaFieldMax) return 0;
            continue;
        }
        if (len >= kNmeaFieldSize - 1) return 0;
        out->field[n][len++] = *p;
    }
    out->count = n;
    return n;
}

int CNmeaParser::ParseSentence(const char* text) {
    NMEA_FIELDS f;
    bool complete = false;
    // Stops at the first complete sentence and ignores what follows it. The assembler is shared
    // with Feed, so a sentence begun earlier is continued unless ResetAssembler is called first.
    for (const char* p = text; *p != '\0' && !complete; ++p) complete = Feed(*p, &f);
    if (!complete) return 1;
    if (strcmp(f.field[0], "GPRMC") == 0) {
        GPS_RMC_INFO rec{};
        // Parsed before the check, because RmcInRange judges the converted values as well as the
        // text.
        const int valid = ParseRMC(&rec, f);
        if (!RmcInRange(rec, f)) {
            Log(1, "RMC out of range, dropped: time %s, lat %s, lon %s, date %s\n", Field(f, 1), Field(f, 3),
                Field(f, 5), Field(f, 9));
            // Not taken: the fix it may have stood for ends as with a "V".
            rmcOk = 0;
            return 1;
        }
        received = 1;
        // Both sentences have to agree on a fix. When they don't, only rmcOk falls; current keeps
        // the last accepted record.
        if (valid == 1 && gsaFlag == 1) {
            rmcOk = 1;
            current = rec;
            const uint32_t kmh = static_cast<uint32_t>(rec.gpsSpeed);
            // Sums whole km/h, one value per accepted sentence, so a distance depends on their
            // spacing: three at 36 km/h give 108, which at one a second means 108 / 3.6 = 30 m.
            distanceSum += kmh;
            if (kmh > maxSpeed) maxSpeed = kmh;
        } else {
            rmcOk = 0;
        }
    } else if (strcmp(f.field[0], "GPGSA") == 0) {
        gsaFlag = ParseGSA(f);
        // A lost fix counts at once, without waiting for the next RMC; a later GSA alone does not
        // restore rmcOk.
        if (gsaFlag == 0) rmcOk = 0;
    }
    return 1;
}

int CNmeaParser::ParseRMC(GPS_RMC_INFO* rec, const NMEA_FIELDS& f) {
    // The time is hhmmss read as one number, any fraction cut: "123519.00" gives 123519, hour 12,
    // minute 3519 / 100 = 35, second 19.
    const int t = atoi(Field(f, 1));
    const int hour = t / 10000;
    rec->hour = static_cast<uint8_t>(hour);
    rec->minute = static_cast<uint8_t>((t - hour * 10000) / 100);
    rec->second = static_cast<uint8_t>(t % 100);
    rec->valid = Field(f, 2)[0] == 'A' ? 1 : 0;

    Coordinate(Field(f, 3), 2, Field(f, 4)[0] == 'N', &rec->gpsLatitude, &rec->latitudeDigits, &rec->gpsLatitudeDeg,
               &rec->gpsNorth, &rec->latitude);
    Coordinate(Field(f, 5), 3, Field(f, 6)[0] == 'E', &rec->gpsLongitude, &rec->longitudeDigits, &rec->gpsLongitudeDeg,
               &rec->gpsEast, &rec->longitude);

    const double knots = atof(Field(f, 7));
    // The upper bound keeps the cast within int32_t; speeds beyond it, like negative ones, become
    // 0.
    rec->speedKnots = knots > 0 && knots < 2e9 ? static_cast<int32_t>(knots) : 0;
    const double kmh = knots * 1.852;
    // Whole km/h, cut off and held to 0 to 255: 22.4 knots is 41.48 and gives 41, 200 knots is
    // 370.4 and gives 255.
    const int whole = kmh < 255 ? (kmh > 0 ? static_cast<int>(kmh) : 0) : 255;
    rec->speedKmh = whole;
    rec->gpsSpeed = static_cast<float>(whole);
    rec->course = ToFloat(atof(Field(f, 8)));

    // The date is ddmmyy: "230394" gives day 23, month 394 / 100 = 3 and year 94.
    const int d = atoi(Field(f, 9));
    const int day = d / 10000;
    rec->day = static_cast<uint8_t>(day);
    rec->month = static_cast<uint8_t>((d - day * 10000) / 100);
    rec->year = static_cast<uint8_t>(d % 100);
    return rec->valid;
}

bool CNmeaParser::RmcInRange(const GPS_RMC_INFO& rec, const NMEA_FIELDS& f) {
    for (int i : {1, 3, 5, 7, 8, 9}) {
        if (!Numeric(Field(f, i))) return false;
    }
    const double t = atof(Field(f, 1));
    // The remainders isolate minutes and seconds: 126000 leaves 6000 and fails as minute 60.
    // Second 60 passes, as a leap second needs.
    if (t >= 240000 || fmod(t, 10000) >= 6000 || fmod(t, 100) >= 61) return false;
    const double lat = atof(Field(f, 3)), lon = atof(Field(f, 5));
    if (fmod(lat, 100) >= 60 || fmod(lon, 100) >= 60) return false;
    // Both readings are tested because they can differ: latitude "12345.6" is 123.76 by the
    // point's place but 12 + 345.6 / 60 = 17.76 with two degree digits, and only the first shows
    // it is out of range.
    if (rec.gpsLatitudeDeg > 90.0f || std::fabs(rec.latitude) > 90.0) return false;
    if (rec.gpsLongitudeDeg > 180.0f || std::fabs(rec.longitude) > 180.0) return false;
    const char ns = Field(f, 4)[0], ew = Field(f, 6)[0];
    if ((ns != '\0' && ns != 'N' && ns != 'S') || (ew != '\0' && ew != 'E' && ew != 'W')) return false;
    if (atof(Field(f, 8)) > 360.0) return false;
    // Longer dates could wrap in the record's 8-bit fields: "25701010" has day 2570, stored as 10,
    // and would pass the test below.
    if (strlen(Field(f, 9)) > 6) return false;
    const int d = atoi(Field(f, 9));
    if (d != 0 && (rec.day < 1 || rec.day > 31 || rec.month < 1 || rec.month > 12)) return false;
    // A fix without a position is no fix.
    if (rec.valid == 1 && (IsEmpty(f, 3) || IsEmpty(f, 5))) return false;
    return true;
}

int CNmeaParser::ParseGSA(const NMEA_FIELDS& f) {
    const int fix = atoi(Field(f, 2));
    Log(3, "GPGSA - fix : %d\n", fix);
    // The result becomes gsaFlag, so a 2D fix is enough for a position; fix3d keeps the
    // distinction.
    if (fix >= 3) {
        fix3d = 1;
        return 1;
    }
    fix3d = 0;
    return fix == 2 ? 1 : 0;
}

int CNmeaParser::ParseGSV(GPS_SNR_TABLE* table, const NMEA_FIELDS& f) {
    const int total = atoi(Field(f, 1));
    const int number = atoi(Field(f, 2));
    // The first sentence of a group empties the whole table, including the results EvaluateSnr
    // left there.
    if (number == 1) memset(table, 0, sizeof *table);
    for (int k = 0; k < 4; ++k) {
        // Satellites come in blocks of four fields, number first and ratio last. For k = 1 these
        // are fields 8 and 11, so at least 12 fields are needed.
        if (f.count < 8 + 4 * k || IsEmpty(f, 4 + 4 * k)) continue;
        if (table->count >= kNmeaSatMax) break;
        table->satellite[table->count] = atoi(Field(f, 4 + 4 * k));
        table->snr[table->count] = static_cast<uint8_t>(atoi(Field(f, 7 + 4 * k)));
        ++table->count;
    }
    return number == total ? 1 : 0;
}

int CNmeaParser::EvaluateSnr(GPS_SNR_TABLE* table) {
    const int n = std::min(std::max(table->count, 0), kNmeaSatMax);
    // The zeros stand in for missing satellites, and the divisor stays 3: ratios 40 and 30 alone
    // average 70 / 3 = 23.
    uint8_t sorted[kNmeaSatMax] = {};
    std::copy(table->snr, table->snr + n, sorted);
    std::sort(sorted, sorted + n, [](uint8_t a, uint8_t b) { return a > b; });
    const int sum = sorted[0] + sorted[1] + sorted[2];
    table->lastCount = n;
    table->best = sorted[0];
    table->average = sum / 3;
    Log(3, "Total=%d, SNR=%d+%d+%d=%d=%d db\n", n, sorted[0], sorted[1], sorted[2], sum, table->average);
    memset(table->snr, 0, sizeof table->snr);
    table->count = 0;
    return table->average;
}

int CNmeaParser::FindString(const char* chunk, int length, const char* tag, const char** found, int* sentenceLength) {
    const int tagLen = static_cast<int>(strlen(tag));
    for (int start = 0; start < length - tagLen; ++start) {
        if (memcmp(chunk + start, tag, static_cast<size_t>(tagLen)) != 0) continue;
        for (int star = start + tagLen; star < length; ++star) {
            if (chunk[star] != '*') continue;
            // The checksum digits are not in this chunk yet. The answer is 0 and the outputs stay
            // untouched; no later tag is tried.
            if (star + 2 >= length) return 0;
            *found = chunk + start;
            *sentenceLength = star - start + 3;
            Log(4, "FindString - %s. len:%d\n", tag, *sentenceLength);
            return 1;
        }
        return 0;
    }
    return 0;
}

int CNmeaParser::ConvertRMCTime2TM(const GPS_RMC_INFO* rec, struct tm* tm) {
    if (rec == nullptr || tm == nullptr) return 0;
    memset(tm, 0, sizeof *tm);
    tm->tm_sec = rec->second;
    tm->tm_min = rec->minute;
    tm->tm_hour = rec->hour;
    tm->tm_mday = rec->day;
    // struct tm counts months from 0 and years from 1900, so the two-digit year 24 becomes 124,
    // the year 2024.
    tm->tm_mon = rec->month - 1;
    tm->tm_year = rec->year + 100;
    Log(0, "ConvertRMCTime2TM - %04d/%02d/%02d-%02d:%02d:%02d\n", rec->year + 2000, rec->month, rec->day, rec->hour,
        rec->minute, rec->second);
    return 1;
}

double CNmeaParser::GetDistanceBetween(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = DegToRad(lat1), p2 = DegToRad(lat2);
    double c = sin(p1) * sin(p2) + cos(p1) * cos(p2) * cos(DegToRad(lon1 - lon2));
    // Rounding can take the same point just past 1.
    c = std::max(-1.0, std::min(1.0, c));
    // The angle in degrees times 60 is nautical miles, then statute miles, then metres; one degree
    // comes to about 111190 m.
    return RadToDeg(acos(c)) * 60 * 1.1515 * 1000 * 1.609344;
}

int CNmeaParser::CalcChecksum(const char* sentence) {
    const char* p = sentence;
    if (*p == '$') ++p;
    int sum = 0;
    for (; *p != '\0' && *p != '*'; ++p) sum ^= static_cast<unsigned char>(*p);
    return sum;
}

int CNmeaParser::VerifyChecksum(const char* sentence) {
    const char* star = strchr(sentence, '*');
    // The order matters: if the text ends after '*', the first HexDigit yields -1 and star[2],
    // beyond the terminator, is not read.
    if (star == nullptr || HexDigit(star[1]) < 0 || HexDigit(star[2]) < 0) return 0;
    return CalcChecksum(sentence) == HexDigit(star[1]) * 16 + HexDigit(star[2]) ? 1 : 0;
}

int CNmeaParser::CheckXor(const char* text, int value) {
    int sum = 0;
    for (const char* p = text; *p != '\0'; ++p) sum ^= static_cast<unsigned char>(*p);
    // 0 means a match here, the reverse of VerifyChecksum, and the whole text counts, including
    // any '$' or '*'.
    return sum == value ? 0 : -1;
}

int CNmeaParser::DigitsToInt(const char* text) {
    long long v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // Characters other than digits are skipped, so "4807.038" gives 4807038. Digits stop
        // counting once v reaches 100000000000, which keeps it from overflowing, and the result is
        // capped at the largest int.
        if (*p >= '0' && *p <= '9' && v < 100000000000LL) v = v * 10 + (*p - '0');
    }
    return static_cast<int>(v > 0x7fffffffLL ? 0x7fffffffLL : v);
}

int CNmeaParser::LeadingInt(const char* text, int n) {
    char buf[16] = {};
    // At most 15 characters are copied into the zeroed 16, so atoi finds a terminator.
    const size_t len = std::min(strlen(text), static_cast<size_t>(std::min(n, 15)));
    memcpy(buf, text, len);
    return atoi(buf);
}

double CNmeaParser::DegToRad(double deg) { return deg * kPi / 180.0; }

double CNmeaParser::RadToDeg(double rad) { return rad * 180.0 / kPi; }
