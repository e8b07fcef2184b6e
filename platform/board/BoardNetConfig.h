// The built-in access-point configuration of a unit's program folder,
// "network_ap.cfg", made once when the programs are installed.
#pragma once

#include <string>

// Writes the built-in configuration to path unless a file is there already:
// the defaults of every key and a pass phrase of its own, drawn from the
// system's random source (16 letters and digits), mode 0600, written beside
// and renamed. Returns false with a reason.
bool BoardWriteNetConfig(const std::string& path, std::string* error);

// A random pass phrase of n letters and digits (8 to 63).
std::string BoardRandomPassphrase(int n);
