// boardctl verbs of the sensors a test or the demo plays: the GPS receiver
// on its serial port and the rear camera's decoder.
#pragma once

#include <string>

// Writes the NMEA lines of file ("-" standard input) to the GPS port of the
// program running in root, at the pace of the root's clock: an RMC sentence
// a second of that clock after the one before, any other line 10 ms after
// the line before. The sentences' dates and times are moved to the board's
// time (the first timed one reads the board clock's now, as UTC) unless
// keepTime. Exit code.
int BoardctlGps(const std::string& root, const char* file, bool keepTime);
// "plug [CODE]" puts a camera on the decoder (status code CODE in hex, by
// default 7: a 1920-wide camera), "unplug" takes it off. Exit code.
int BoardctlRearcam(const std::string& root, const char* what, const char* code);
