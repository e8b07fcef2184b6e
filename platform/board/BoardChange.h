// Change counters of a board root. The host models (the board clock, the I2C
// buses) would otherwise look at a board file at every read to learn whether
// another program of the root changed it: a path lookup per G-sensor sample
// and per clock read. Instead every writer of such a file bumps a counter in
// the root's run/changes, which each program maps once, and a reader looks at
// the file again only when the counter moved.
//
// A reader takes the count before it looks at the file; a writer bumps after
// its file is in place. So a reader that saw a count also saw every file
// written before it, and any later write moves the count again.
#pragma once

#include <cstdint>
#include <string>

enum class BoardChange : int {
    kClock = 0,   // the clock anchor run/clock
    kValues = 1,  // a board value set from outside (boardctl: marks, inputs)
};

// The count of kind in this process's board root; -1 when there is none to
// map (no root, or run/ cannot hold the file): then the reader looks every time.
int64_t BoardChangeCount(BoardChange kind);
// Bumps kind in this process's board root, or in root.
void BoardChangeBump(BoardChange kind);
void BoardChangeBumpAt(const std::string& root, BoardChange kind);
