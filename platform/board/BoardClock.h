// Wall clock of the board. A host never sets its own clock: a board root has
// one clock of its own that every program of the root reads. It is kept in
// the board file run/clock as an anchor (host time, board time, speed): the
// board time is the anchor's plus speed times the host time since the anchor.
// So it runs BB_SIM_SPEED times faster for every program alike, goes on from
// where it was when the programs start again, and a setting of the time
// (GPS, phone, settings) moves it for all of them.
#pragma once

#include <cstdint>
#include <ctime>

// The board's wall time in seconds, in milliseconds and in microseconds
// (one reading gives both parts of a time stamp).
time_t BoardWallTime();
int64_t BoardWallTimeMs();
int64_t BoardWallTimeUs();
// Sets the board's wall time. On a host: journaled and kept in the anchor.
// Returns true on success.
bool BoardSetWallTime(time_t t);
// How much faster than real time the board's clock runs (1 on the board).
double BoardClockSpeed();
// Milliseconds of this process's monotonic clock at the board clock's pace:
// for waits that run as the board's time does. Never set, never goes back
// (a setting of the wall time does not move it); on the board the monotonic
// clock itself.
int64_t BoardElapsedMs();
// The board starts: its clock goes on from where it is, at the BB_SIM_SPEED
// of this process from now on. Called once by the controller at its start.
void BoardClockStart();
