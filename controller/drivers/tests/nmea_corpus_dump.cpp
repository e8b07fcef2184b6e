// Runs the driver's NMEA parser over a corpus file (one "<kind>\t<line>" a
// line, '#' comments) and prints one JSON object a line with what it made of
// each sentence; with --bench N it instead parses the corpus N times and
// prints the sentences parsed per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "NmeaParser.h"

namespace {

// Keeps what follows the first tab of each line. Empty lines, comments and lines without a tab are
// skipped, so the result can be shorter than the file, and it is empty if the file cannot be
// opened.
std::vector<std::string> Corpus(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) out.push_back(line.substr(tab + 1));
    }
    return out;
}

void Dump(const std::string& text) {
    // A fresh parser for each text keeps an unfinished sentence or an earlier fix from affecting
    // the next result.
    CNmeaParser p;
    NMEA_FIELDS f;
    bool done = false;
    // Feeding stops at the first complete sentence, so f is not overwritten by whatever follows it
    // in the text.
    for (char c : text) done = done || p.Feed(c, &f);
    if (!done) {
        printf("{\"assembled\": 0}\n");
        return;
    }
    printf("{\"assembled\": 1, \"address\": \"%s\", \"fields\": %d", f.field[0], f.count);
    if (strcmp(f.field[0], "GPRMC") == 0) {
        GPS_RMC_INFO r{};
        // Calling the field parser directly bypasses the rule that a GSA fix must come first.
        // Values outside their range are printed too, marked by inRange 0.
        const int valid = CNmeaParser::ParseRMC(&r, f);
        const double lat = r.latitude, lon = r.longitude, course = r.course;
        printf(", \"valid\": %d, \"inRange\": %d, \"latitude\": %.7f, \"longitude\": %.7f, \"knots\": %d, "
               "\"kmh\": %d, \"course\": %.2f, \"date\": [%d, %d, %d], \"time\": [%d, %d, %d]",
               valid, CNmeaParser::RmcInRange(r, f) ? 1 : 0, lat, lon, static_cast<int>(r.speedKnots),
               static_cast<int>(r.speedKmh), course, r.day, r.month, r.year, r.hour, r.minute, r.second);
    } else if (strcmp(f.field[0], "GPGSA") == 0) {
        // ParseGSA updates fix3d in p, so it runs in its own statement; inside the printf argument
        // list the two could be evaluated in either order.
        const int fix = p.ParseGSA(f);
        printf(", \"fix\": %d, \"fix3d\": %d", fix, p.fix3d);
    } else if (strcmp(f.field[0], "GPGSV") == 0) {
        // The table starts empty for each text, so the count covers this one sentence and not its
        // whole group.
        GPS_SNR_TABLE t{};
        const int last = CNmeaParser::ParseGSV(&t, f);
        printf(", \"satellites\": %d, \"last\": %d", t.count, last);
    }
    printf("}\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: nmea_corpus_dump CORPUS [--bench N]\n");
        return 2;
    }
    const std::vector<std::string> corpus = Corpus(argv[1]);
    if (argc == 4 && strcmp(argv[2], "--bench") == 0) {
        const int rounds = atoi(argv[3]);
        // One parser serves all rounds, so its state carries over: a GSA in the corpus decides
        // whether the RMC sentences after it are taken.
        CNmeaParser p;
        const auto start = std::chrono::steady_clock::now();
        long n = 0;
        for (int i = 0; i < rounds; ++i) {
            for (const std::string& s : corpus) {
                p.ParseSentence(s.c_str());
                ++n;
            }
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Prints the number of sentences handed in, rejected ones included, and the elapsed
        // seconds, leaving the division to the reader.
        printf("%ld %.6f\n", n, secs);
        return 0;
    }
    for (const std::string& s : corpus) Dump(s);
    return 0;
}
