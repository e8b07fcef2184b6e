// boardctl key: presses the unit's keys on a board root.
#pragma once

#include <string>

// key NAME short|long|hold MS: holds the key's line at its pressed level for
// the time, then releases it. NAME is manual (key 2), mic (8), wifi (16) or
// format (8 and 16 together). Returns the exit code; 2 for bad arguments.
int BoardctlKey(const std::string& root, int argc, char** argv);
