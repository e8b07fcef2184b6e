// boardctl verbs of the sensors a test or the demo plays: the GPS receiver
// on its serial port and the rear camera's decoder.
#pragma once

#include <string>

// Writes the NMEA lines of file ("-" standard input) to the GPS port of the
// program running in root, at the log's own pace: a second after each RMC
// sentence (BB_SIM_SPEED times faster), 10 ms after any other line. Exit code.
int BoardctlGps(const std::string& root, const char* file);
// "plug [CODE]" puts a camera on the decoder (status code CODE in hex, by
// default 7: a 1920-wide camera), "unplug" takes it off. Exit code.
int BoardctlRearcam(const std::string& root, const char* what, const char* code);
