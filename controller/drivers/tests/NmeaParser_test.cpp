// The NMEA parser: the RMC, GSA and GSV rules on known sentences, and the
// assembler on broken input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "NmeaParser.h"

namespace {

// Frames a body as "$body*XX", where XX is the XOR of the bytes between "$" and "*". The cast to
// unsigned char matters for bytes of 0x80 and above: a sign-extended value would set high bits in
// the sum and print more than two digits.
std::string Sentence(const std::string& body, bool lower = false) {
    int sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    snprintf(tail, sizeof tail, lower ? "*%02x" : "*%02X", sum);
    return "$" + body + tail;
}

const std::string kRmc = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
// The 3 after "A" is the fix mode: 1 means no fix, 2 a 2D fix and 3 a 3D fix.
const std::string kGsa3 = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";

// Gives a parser that has already seen a GSA with a fix, without which it would not take any RMC.
CNmeaParser WithFix() {
    CNmeaParser p;
    p.ParseSentence(Sentence(kGsa3).c_str());
    return p;
}

}  // namespace

TEST(NmeaParser, TheClassicRmcSentenceGivesEveryFieldOfTheRecord) {
    CNmeaParser p = WithFix();
    EXPECT_EQ(Sentence(kRmc), "$" + kRmc + "*6A");
    p.ParseSentence(Sentence(kRmc).c_str());
    ASSERT_EQ(p.rmcOk, 1);
    // The unary plus in the checks below passes a promoted copy, so no reference to a record field
    // is taken and byte-sized fields print as numbers.
    const GPS_RMC_INFO r = p.current;
    EXPECT_EQ(+r.hour, 12);
    EXPECT_EQ(+r.minute, 35);
    EXPECT_EQ(+r.second, 19);
    EXPECT_EQ(+r.valid, 1);
    EXPECT_FLOAT_EQ(+r.gpsLatitude, 4807.038f);
    // The sentence packs degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes,
    // and 48 + 7.038 / 60 = 48.1173. The field checked before this one keeps the packed form.
    EXPECT_NEAR(+r.gpsLatitudeDeg, 48.1173, 1e-4);
    EXPECT_NEAR(+r.latitude, 48.1173, 1e-4);
    // The digits of the packed form with the point left out, so 4807.038 becomes 4807038.
    EXPECT_EQ(+r.latitudeDigits, 4807038);
    EXPECT_EQ(+r.gpsNorth, 1);
    EXPECT_FLOAT_EQ(+r.gpsLongitude, 1131.0f);
    EXPECT_NEAR(+r.gpsLongitudeDeg, 11.5167, 1e-4);
    EXPECT_NEAR(+r.longitude, 11.5167, 1e-4);
    EXPECT_EQ(+r.longitudeDigits, 1131000);
    EXPECT_EQ(+r.gpsEast, 1);
    EXPECT_EQ(+r.speedKnots, 22);
    // 22.4 knots times 1.852 is 41.48 km/h, truncated to 41. The distance sum and the top speed
    // checked below both stand at this value after one accepted sentence.
    EXPECT_EQ(+r.speedKmh, 41);
    EXPECT_FLOAT_EQ(+r.gpsSpeed, 41.0f);
    EXPECT_FLOAT_EQ(+r.course, 84.4f);
    EXPECT_EQ(+r.day, 23);
    EXPECT_EQ(+r.month, 3);
    EXPECT_EQ(+r.year, 94);
    EXPECT_EQ(p.distanceSum, 41u);
    EXPECT_EQ(p.maxSpeed, 41u);
}

TEST(NmeaParser, ChecksumsInEitherCaseCountAndAWrongOneLeavesEverythingAsItWas) {
    CNmeaParser p = WithFix();
    p.ParseSentence(Sentence(kRmc, true).c_str());
    EXPECT_EQ(p.rmcOk, 1);
    const GPS_RMC_INFO before = p.current;
    // Time and speed differ from the accepted sentence, so even a partial update would show in the
    // byte comparison below.
    std::string bad = Sentence("GPRMC,123520,A,4807.038,N,01131.000,E,050.0,084.4,230394,003.1,W");
    // Replaces the last checksum digit by one that is sure to differ: "0" becomes "1" and anything
    // else becomes "0".
    bad.back() = bad.back() == '0' ? '1' : '0';
    p.ParseSentence(bad.c_str());
    EXPECT_EQ(memcmp(&p.current, &before, sizeof before), 0);
    EXPECT_EQ(p.dropped, 1u);
}

TEST(NmeaParser, SouthAndWestAreNegativeOnlyInTheSignedDegrees) {
    // The second row leaves both hemisphere letters empty, and this is treated like south and
    // west.
    for (const char* hemi : {"S,01131.000,W", ",01131.000,"}) {
        SCOPED_TRACE(hemi);
        CNmeaParser p = WithFix();
        p.ParseSentence(Sentence(std::string("GPRMC,123519,A,4807.038,") + hemi + ",022.4,084.4,230394,,").c_str());
        const GPS_RMC_INFO r = p.current;
        EXPECT_EQ(+r.gpsNorth, 0);
        EXPECT_EQ(+r.gpsEast, 0);
        EXPECT_LT(+r.latitude, 0);
        EXPECT_LT(+r.longitude, 0);
        EXPECT_GT(+r.gpsLatitude, 0);
        EXPECT_GT(+r.gpsLongitudeDeg, 0);
    }
}

TEST(NmeaParser, SpeedsAreCappedAt255KmH) {
    const struct {
        const char* knots;
        int kmh, speedKnots;
    } rows[] = {{"140.0", 255, 140}, {"137.6", 254, 137}, {"0.0", 0, 0}, {"", 0, 0}};
    // 140.0 knots is 259.28 km/h and is capped at 255. 137.6 knots is 254.8 and truncates to 254;
    // starting from the truncated 137 knots would give 253, so the conversion must use the
    // fraction.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.knots);
        CNmeaParser p = WithFix();
        p.ParseSentence(Sentence(std::string("GPRMC,123519,A,4807.038,N,01131.000,E,") + row.knots + ",084.4,230394,,")
                            .c_str());
        EXPECT_EQ(+p.current.speedKmh, row.kmh);
        EXPECT_FLOAT_EQ(+p.current.gpsSpeed, static_cast<float>(row.kmh));
        EXPECT_EQ(+p.current.speedKnots, row.speedKnots);
    }
}

TEST(NmeaParser, AnRmcIsTakenOnlyWhileTheLastGsaReportedAFix) {
    CNmeaParser p;
    p.ParseSentence(Sentence(kRmc).c_str());
    EXPECT_EQ(p.rmcOk, 0) << "no GSA yet";
    // The sentence is noted as received even though it is not taken, so received alone does not
    // mean that there is a position.
    EXPECT_EQ(p.received, 1);
    EXPECT_EQ(+p.current.valid, 0);
    p.ParseSentence(Sentence("GPGSA,A,1,,,,,,,,,,,,,,,").c_str());
    EXPECT_EQ(p.gsaFlag, 0);
    EXPECT_EQ(p.fix3d, 0);
    p.ParseSentence(Sentence(kRmc).c_str());
    EXPECT_EQ(p.rmcOk, 0);
    p.ParseSentence(Sentence("GPGSA,A,2,07,08,11,,,,,,,,,,3.2,2.4,2.1").c_str());
    EXPECT_EQ(p.gsaFlag, 1);
    EXPECT_EQ(p.fix3d, 0) << "2D";
    p.ParseSentence(Sentence(kRmc).c_str());
    EXPECT_EQ(p.rmcOk, 1);
    p.ParseSentence(Sentence("GPRMC,123520,V,,,,,,,230394,,").c_str());
    EXPECT_EQ(p.rmcOk, 0) << "a void RMC clears only the ok flag";
    // The record still holds the 19 seconds of the last accepted sentence, not the 20 of the void
    // one.
    EXPECT_EQ(+p.current.second, 19);
}

TEST(NmeaParser, FindStringNeedsTheWholeChecksumInsideTheChunk) {
    CNmeaParser p;
    const std::string chunk = "$GPGGA,1*00\r\n" + Sentence(kRmc) + "\r\n";
    const char* found = nullptr;
    int len = 0;
    ASSERT_EQ(p.FindString(chunk.data(), static_cast<int>(chunk.size()), "$GPRMC", &found, &len), 1);
    // The result is a pointer into the chunk plus a length, from "$" through the second checksum
    // digit. It has no terminator of its own, so it must be used with its length while the chunk
    // is alive.
    EXPECT_EQ(std::string(found, static_cast<size_t>(len)), Sentence(kRmc));
    const std::string cut = "$GPRMC,1,A*6";  // "*" second to last
    EXPECT_EQ(p.FindString(cut.data(), static_cast<int>(cut.size()), "$GPRMC", &found, &len), 0);
    EXPECT_EQ(p.FindString(chunk.data(), static_cast<int>(chunk.size()), "$GPGSA", &found, &len), 0);
}

TEST(NmeaParser, BrokenInputNeverMakesASentenceAndNeverOverrunsTheTables) {
    // Rows built with Sentence() carry a correct checksum, so it is the shape or a size limit that
    // rejects them. The long-field and many-field rows stay well under 255 body bytes and so reach
    // their own limit. The noise row gives its length explicitly because it contains a zero byte.
    const struct {
        const char* what;
        std::string text;
    } rows[] = {
        {"no checksum", "$" + kRmc + "\r\n"},
        {"cut inside the checksum", "$" + kRmc + "*6"},
        {"no comma", Sentence("GPRMC")},
        {"empty body", "$*00"},
        {"body over 255 bytes", Sentence("GPRMC," + std::string(300, '1'))},
        {"field over 19 characters", Sentence("GPRMC," + std::string(20, '1') + ",A")},
        {"over 50 fields", Sentence("GPGSV" + std::string(60, ','))},
        {"a line end inside", "$GPRMC,123519,A\r\n,4807.038*00"},
        {"binary noise", std::string("\x24\x01\xff\x80\x00\x7f*\x13\x37", 10)},
        {"non-hex checksum", "$" + kRmc + "*G1"},
    };
    // Some rows end in mid-sentence, such as the one cut inside its checksum. There it is the "$"
    // of the next sentence that makes the assembler begin again.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CNmeaParser p;
        NMEA_FIELDS f;
        bool complete = false;
        // Once complete is true, the short circuit stops feeding, so f keeps the sentence that
        // completed.
        for (char c : row.text) complete = complete || p.Feed(c, &f);
        EXPECT_FALSE(complete);
        // The assembler is idle again: a good sentence right after is taken.
        for (char c : Sentence(kGsa3)) complete = complete || p.Feed(c, &f);
        EXPECT_TRUE(complete);
        EXPECT_STREQ(f.field[0], "GPGSA");
    }
}

TEST(NmeaParser, ASentenceCutByANewOneGivesWayToIt) {
    CNmeaParser p = WithFix();
    // The second "$" discards the unfinished text and starts a new sentence. The discarded part
    // counts as one dropped.
    p.ParseSentence(("$GPRMC,123519,A,48" + Sentence(kRmc)).c_str());
    EXPECT_EQ(p.rmcOk, 1);
    EXPECT_EQ(p.dropped, 1u);
}

TEST(NmeaParser, RmcFieldsOutOfRangeAreDroppedAndEndTheFixAsAVoidOneDoes) {
    const char* rows[] = {
        "GPRMC,123519,A,9507.038,N,01131.000,E,022.4,084.4,230394,,",   // latitude 95
        "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,231394,,",   // month 13
        "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,320394,,",   // day 32
        "GPRMC,253519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,",   // hour 25
        "GPRMC,123519,A,4867.038,N,01131.000,E,022.4,084.4,230394,,",   // 67 minutes
        "GPRMC,123519,A,4807.038,N,18131.000,E,022.4,084.4,230394,,",   // longitude 181
        "GPRMC,123519,A,,N,,E,022.4,084.4,230394,,",                    // a fix without a position
        "GPRMC,123519,A,4807.038,Q,01131.000,E,022.4,084.4,230394,,",   // no such hemisphere
        "GPRMC,123519,A,4807.038,N,01131.000,E,1e38,084.4,230394,,",    // not a number
        "GPRMC,123519,A,4807.038,N,01131.000,E,-5.0,084.4,230394,,",    // negative speed
    };
    for (const char* body : rows) {
        SCOPED_TRACE(body);
        CNmeaParser p = WithFix();
        // A good sentence first sets the ok flag and fills the record, so the checks can tell a
        // cleared flag from one never set and a kept record from an empty one.
        p.ParseSentence(Sentence(kRmc).c_str());
        const GPS_RMC_INFO before = p.current;
        p.ParseSentence(Sentence(body).c_str());
        EXPECT_EQ(memcmp(&p.current, &before, sizeof before), 0);
        EXPECT_EQ(p.rmcOk, 0);
        // The sum still holds only the 41 of the good sentence; a rejected one adds nothing.
        EXPECT_EQ(p.distanceSum, 41u);
    }
}

TEST(NmeaParser, SatellitesInViewFillTheSignalTable) {
    GPS_SNR_TABLE t{};
    NMEA_FIELDS f;
    CNmeaParser::SplitFields("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45", &f);
    // Returns 0 while more sentences of the group are to come and 1 on the last. The table grows
    // across calls: four satellites here and three from the next sentence make seven, so index 4
    // is the first of the second sentence.
    EXPECT_EQ(CNmeaParser::ParseGSV(&t, f), 0);
    CNmeaParser::SplitFields("GPGSV,2,2,08,15,34,112,,21,52,250,38,24,10,090,27", &f);
    EXPECT_EQ(CNmeaParser::ParseGSV(&t, f), 1);
    EXPECT_EQ(t.count, 7);
    EXPECT_EQ(t.satellite[4], 15);
    EXPECT_EQ(t.snr[4], 0) << "an empty ratio";
    CNmeaParser p;
    // The mean of the three strongest ratios, 132 / 3 = 44. The call also closes the group: the
    // count moves to lastCount and returns to zero, so the table must be complete before it is
    // evaluated.
    EXPECT_EQ(p.EvaluateSnr(&t), (46 + 45 + 41) / 3);
    EXPECT_EQ(t.best, 46);
    EXPECT_EQ(t.lastCount, 7);
    EXPECT_EQ(t.count, 0);
    CNmeaParser::SplitFields("GPGSV,2,1,08,01,40,083,46", &f);
    CNmeaParser::ParseGSV(&t, f);
    EXPECT_EQ(t.count, 1) << "the first of a group starts the table afresh";
}

TEST(NmeaParser, TheHelpersOfTheRecord) {
    CNmeaParser p = WithFix();
    p.ParseSentence(Sentence(kRmc).c_str());
    struct tm tm {};
    p.ConvertRMCTime2TM(&p.current, &tm);
    // struct tm counts years from 1900 and months from 0. The two-digit year is placed in the
    // 2000s, so 94 gives 194, and March gives 2.
    EXPECT_EQ(tm.tm_year, 194);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 23);
    EXPECT_EQ(tm.tm_hour, 12);
    EXPECT_EQ(CNmeaParser::VerifyChecksum(Sentence(kRmc).c_str()), 1);
    EXPECT_EQ(CNmeaParser::VerifyChecksum(("$" + kRmc + "*6B").c_str()), 0);
    EXPECT_EQ(CNmeaParser::CalcChecksum(("$" + kRmc + "*").c_str()), 0x6A);
    // CheckXor takes the bare body and returns 0 for a match and -1 otherwise, the opposite sense
    // of VerifyChecksum, which takes the framed sentence and returns 1 for a match.
    EXPECT_EQ(CNmeaParser::CheckXor(kRmc.c_str(), 0x6A), 0);
    EXPECT_EQ(CNmeaParser::CheckXor(kRmc.c_str(), 0x6B), -1);
    // DigitsToInt skips the point and the leading zero, while LeadingInt below converts just the
    // given number of leading characters: 2 of "4807.038" give 48.
    EXPECT_EQ(CNmeaParser::DigitsToInt("01131.000"), 1131000);
    EXPECT_EQ(CNmeaParser::LeadingInt("4807.038", 2), 48);
    // One degree of latitude, and the same point (no NaN).
    EXPECT_NEAR(CNmeaParser::GetDistanceBetween(48.0, 11.0, 49.0, 11.0), 111194.9, 100.0);
    // EXPECT_NEAR also fails on NaN, because a comparison with NaN is false. Distances are in
    // metres: the degree above is 6371000 times pi / 180, about 111194.9.
    EXPECT_NEAR(CNmeaParser::GetDistanceBetween(48.1173, 11.5167, 48.1173, 11.5167), 0.0, 0.01);
}
