// The date and time of a recorded drive's NMEA sentences moved to another
// clock, so a replay reads as a drive of now: the first sentence that carries
// a time of day reads the clock's time at that moment, and every later one as
// much later as the log's own times say (counted on across midnight, a small
// step back taken as one). RMC, GGA, GLL, GNS and ZDA sentences of any talker
// carry times; any other sentence, one with a bad checksum and one whose time
// field is empty pass unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class NmeaTimeShift {
public:
    // now: the UTC time in seconds the first timed sentence is to read, asked
    // for once, when that sentence comes.
    explicit NmeaTimeShift(std::function<int64_t()> now) : now_(std::move(now)) {}
    // One sentence without its line end, rewritten with its checksum.
    std::string Apply(const std::string& sentence);

private:
    std::function<int64_t()> now_;
    bool anchored_ = false;
    int64_t anchor_ = 0;   // what the first timed sentence reads
    int64_t elapsed_ = 0;  // seconds of the log since that sentence
    int lastTod_ = 0;      // the log's time of day last seen
};
