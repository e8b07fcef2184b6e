// libFuzzer target over the GPS driver's reading path without the port: the
// input is cut into chunks as reads would come, each chunk goes through the
// sentence search and the assembler and parser as the driver uses them, and
// the record's conversions run on whatever fix results.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "NmeaParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNmeaParser p;
    GPS_SNR_TABLE snr{};
    size_t pos = 0;
    while (pos < size) {
        // The first byte of each piece says how long the read was.
        const size_t n = 1 + (data[pos] % 200);
        const size_t len = pos + 1 + n <= size ? n : size - pos - 1;
        std::vector<char> chunk(reinterpret_cast<const char*>(data) + pos + 1,
                                reinterpret_cast<const char*>(data) + pos + 1 + len);
        pos += 1 + len;
        for (const char* tag : {"$GPRMC", "$GPGSA"}) {
            const char* found = nullptr;
            int found_len = 0;
            if (p.FindString(chunk.data(), static_cast<int>(chunk.size()), tag, &found, &found_len) == 1) {
                std::vector<char> sentence(found, found + found_len);
                sentence.push_back('\0');
                p.ResetAssembler();
                p.ParseSentence(sentence.data());
            }
        }
        // Every byte through the assembler too, as a stream; GSV into the table.
        NMEA_FIELDS f;
        for (char c : chunk) {
            if (p.Feed(c, &f) && strcmp(f.field[0], "GPGSV") == 0 && CNmeaParser::ParseGSV(&snr, f) == 1) {
                p.EvaluateSnr(&snr);
            }
        }
    }
    struct tm tm {};
    p.ConvertRMCTime2TM(&p.current, &tm);
    CNmeaParser::GetDistanceBetween(p.current.latitude, p.current.longitude, 0.0, 0.0);
    return 0;
}
