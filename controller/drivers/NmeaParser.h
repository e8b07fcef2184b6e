// NMEA 0183 sentence parser of the GPS driver: a character assembler that
// checks each sentence's XOR checksum and splits it into fields, the RMC and
// GSA rules that make the driver's current fix, the GSV signal table and the
// small numeric helpers of GPS_RMC_INFO. Only the talker "GP" counts.
//
// Bad input never overruns the tables: a body over 255 bytes, a field over 19
// characters or more than 50 fields drops the sentence; a '$' inside a body
// starts a new sentence (the old one was cut), and a line end or a control
// byte inside a body drops it. An RMC sentence whose fields are out of range
// (hour 24, latitude 95, month 13, ...) is dropped with a log line and
// changes nothing. Not locked: the owner serialises its use.
#pragma once

#include <cstdint>
#include <ctime>

#include "GpsRmcInfo.h"

class CDriverBase;

constexpr int kNmeaBodyMax = 255;
constexpr int kNmeaFieldMax = 50;
constexpr int kNmeaFieldSize = 20;
constexpr int kNmeaSatMax = 100;

struct NMEA_FIELDS {
    char field[kNmeaFieldMax][kNmeaFieldSize];
    int count;
};

struct GPS_SNR_TABLE {
    int32_t satellite[kNmeaSatMax];
    uint8_t snr[kNmeaSatMax];
    int count;
    int average;
    int best;
    int lastCount;
};

class CNmeaParser {
public:
    // log: the driver whose DrvDebug prints the parser's lines (may be null).
    explicit CNmeaParser(CDriverBase* log = nullptr);

    // The assembler, one character at a time: true when c completes a sentence
    // with a good checksum and at least one comma; its fields are then in *out.
    bool Feed(char c, NMEA_FIELDS* out);
    // Forgets a sentence begun.
    void ResetAssembler();
    // Feeds text until a sentence completes (or the text ends) and applies
    // the RMC and GSA rules to it. Always 1.
    int ParseSentence(const char* text);
    // Fills *rec from an RMC sentence's fields; returns valid (1 for status A).
    static int ParseRMC(GPS_RMC_INFO* rec, const NMEA_FIELDS& f);
    // Fix type of a GSA sentence into the 3D flag: 1 for a 2D or 3D fix.
    int ParseGSA(const NMEA_FIELDS& f);
    // Adds a GSV sentence's satellites; 1 when it is the last of its group.
    static int ParseGSV(GPS_SNR_TABLE* table, const NMEA_FIELDS& f);
    // Average of the three strongest ratios (the table's ratios are cleared).
    int EvaluateSnr(GPS_SNR_TABLE* table);

    // The first tag in chunk with "*" and two characters after it: 1 with the
    // start in *found and the sentence's length in *length, else 0.
    int FindString(const char* chunk, int length, const char* tag, const char** found, int* sentenceLength);

    // The record's time (UTC) as a calendar time: seconds to year (+100).
    int ConvertRMCTime2TM(const GPS_RMC_INFO* rec, struct tm* tm);
    static double GetDistanceBetween(double lat1, double lon1, double lat2, double lon2);
    static int CalcChecksum(const char* sentence);
    static int VerifyChecksum(const char* sentence);
    static int CheckXor(const char* text, int value);
    static int SplitFields(const char* text, NMEA_FIELDS* out);
    static int DigitsToInt(const char* text);
    static int LeadingInt(const char* text, int n);
    static double DegToRad(double deg);
    static double RadToDeg(double rad);
    // Whether an RMC record's fields are in range (a date of 0 is no date).
    static bool RmcInRange(const GPS_RMC_INFO& rec, const NMEA_FIELDS& f);

    // State the driver reads (and clears on a drop).
    int gsaFlag = 0;
    int rmcOk = 0;
    int fix3d = 0;
    int received = 0;
    GPS_RMC_INFO current{};
    uint32_t distanceSum = 0;
    uint32_t maxSpeed = 0;
    // Sentences the assembler dropped: bad checksum, too long, cut.
    uint32_t dropped = 0;

private:
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    CDriverBase* m_log;
    enum { kIdle, kBody, kChecksum } m_state = kIdle;
    char m_body[kNmeaBodyMax + 1] = {};
    int m_length = 0;
    char m_sum[2] = {};
    int m_sumCount = 0;
};
