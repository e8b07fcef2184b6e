/*
 * Moves the clock fields of one NMEA sentence at a time to another clock. Apply checks the frame
 * and checksum, splits the body at its commas, finds the type in kTimed, and joins the fields
 * again under a new checksum; a sentence that fails a check comes back as it was. The anchor, the
 * elapsed seconds and the last time of day carry over between calls, so one object serves one log,
 * fed in order.
 */
#include "boardctl_nmea.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct Timed {
    const char* type;  // after the two letters of the talker
    size_t timeField;
    int dateField;   // ddmmyy in one field, -1: none
    bool splitDate;  // day, month and four-digit year in the three fields after the time
};

constexpr Timed kTimed[] = {
    {"RMC", 1, 9, false}, {"GGA", 1, -1, false}, {"GLL", 5, -1, false},
    {"GNS", 1, -1, false}, {"ZDA", 1, -1, true},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool LeadingDigits(const std::string& s, size_t n) {
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        // isdigit is undefined for a negative char, hence the cast.
        if (!isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

int Number(const std::string& s, size_t at, size_t n) { return atoi(s.substr(at, n).c_str()); }

std::string Two(int v) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

std::string NmeaTimeShift::Apply(const std::string& s) {
    // "$", the body, "*" and the two hex digits of the body's XOR.
    if (s.size() < 4 || s[0] != '$') return s;
    const size_t star = s.size() - 3;
    const int hi = HexDigit(s[star + 1]), lo = HexDigit(s[star + 2]);
    if (s[star] != '*' || hi < 0 || lo < 0) return s;
    unsigned sum = 0;
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(s[i]);
    if (sum != static_cast<unsigned>(hi * 16 + lo)) return s;

    std::vector<std::string> fields(1);
    for (size_t i = 1; i < star; ++i) {
        if (s[i] == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(s[i]);
        }
    }
    // A talker and a type; proprietary sentences have longer addresses.
    if (fields[0].size() != 5) return s;
    const Timed* timed = nullptr;
    for (const Timed& t : kTimed) {
        // The length check above guarantees the three letters after the talker.
        if (fields[0].compare(2, 3, t.type) == 0) timed = &t;
    }
    if (timed == nullptr || fields.size() <= timed->timeField) return s;
    std::string& time = fields[timed->timeField];
    // An empty or short time leaves here, before the anchor is set, so the clock is first asked at
    // a usable time.
    if (!LeadingDigits(time, 6)) return s;
    const int hh = Number(time, 0, 2), mm = Number(time, 2, 2), ss = Number(time, 4, 2);
    if (hh > 23 || mm > 59 || ss > 60) return s;
    // A leap second reads as the second before it.
    const int tod = hh * 3600 + mm * 60 + (ss > 59 ? 59 : ss);

    if (!anchored_) {
        anchored_ = true;
        anchor_ = now_();
        elapsed_ = 0;
    } else {
        // Past midnight, 86399 to 1 gives -86398, which wraps to 2 seconds. A step back from 100
        // to 99 wraps to 86399, over half a day, and becomes -1 below.
        int step = ((tod - lastTod_) % 86400 + 86400) % 86400;
        if (step > 43200) step -= 86400;
        elapsed_ += step;
    }
    lastTod_ = tod;
    const time_t at = static_cast<time_t>(anchor_ + elapsed_);
    struct tm u {};
    gmtime_r(&at, &u);
    // The fraction of the second stays as the log has it.
    time = Two(u.tm_hour) + Two(u.tm_min) + Two(u.tm_sec) + time.substr(6);
    // The date comes from the shifted clock, not from the log's own date; an empty date field
    // stays empty.
    if (timed->dateField >= 0 && fields.size() > static_cast<size_t>(timed->dateField) &&
        !fields[static_cast<size_t>(timed->dateField)].empty()) {
        fields[static_cast<size_t>(timed->dateField)] = Two(u.tm_mday) + Two(u.tm_mon + 1) + Two(u.tm_year % 100);
    }
    if (timed->splitDate) {
        const std::string date[3] = {Two(u.tm_mday), Two(u.tm_mon + 1), std::to_string(u.tm_year + 1900)};
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = timed->timeField + 1 + k;
            if (i < fields.size() && !fields[i].empty()) fields[i] = date[k];
        }
    }

    std::string body;
    // Empty fields keep their commas, so the field positions do not change.
    for (size_t i = 0; i < fields.size(); ++i) body += (i == 0 ? "" : ",") + fields[i];
    sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    char check[4];
    snprintf(check, sizeof check, "%02X", sum);
    return "$" + body + "*" + check;
}
