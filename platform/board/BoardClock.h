// Wall clock of the board. A host never sets its own clock: setting the time
// stores an offset below the board root that every process of the system
// adds to the host's time.
#pragma once

#include <ctime>

// The board's wall time in seconds.
time_t BoardWallTime();
// Sets the board's wall time. On a host: journaled and kept as an offset.
// Returns true on success.
bool BoardSetWallTime(time_t t);
