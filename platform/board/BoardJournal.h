// The board root's journal: one line per thing the board was told to do
// (a command run, a line driven, an attribute written, a reboot asked for).
// Tests read it back from run/journal.log below the board root.
#pragma once

#include <string>

// Appends "<monotonic ms> <pid> <text>\n"; does nothing without a board root.
void BoardJournal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The process's last line (a power off, a reboot): no line of any of its
// threads follows it, so the journal ends where the board did.
void BoardJournalFinal(const char* text);
// Host path of the journal file.
std::string BoardJournalPath();
