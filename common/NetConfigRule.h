// What a network name and an access-point pass phrase given by the phone may
// hold. Both go into the Wi-Fi manager's configuration file, one KEY=value
// line each inside double quotes, and the name is handed back to the phone
// in JSON: a name is 1 to 32 bytes of printable ASCII without a double quote
// (which would end it early in the file), a pass phrase 8 to 63 printable
// ASCII characters. The recorder checks both before it answers the phone and
// the Wi-Fi manager again before it writes the file, so a refused change is
// refused at once and restarts nothing.
#pragma once

#include <cstddef>

constexpr size_t kNetNameMax = 32;
constexpr size_t kNetPassMin = 8;
constexpr size_t kNetPassMax = 63;

// nullptr when the text may be used, else why not: a fixed text for a log
// line, which never holds the text itself.
const char* NetNameRefusal(const char* name);
const char* NetPassRefusal(const char* pass);
