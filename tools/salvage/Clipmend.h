// clipmend, the repair tool for interrupted recordings: its command line,
// backup copy and exit codes. The recorder runs it by fork and exec with the
// recording's board path as the only argument.
#pragma once

// Exit codes.
constexpr int kClipmendOk = 0;          // sound, repaired, or an MP4 file already closed
constexpr int kClipmendFailed = 1;      // not supported, not repairable, backup failed, test mode found it broken
constexpr int kClipmendCannotOpen = 2;  // the file cannot be opened for update

// The whole program; returns the exit code.
int ClipmendMain(int argc, char** argv);

// Copies the file at board path from to board path to. Returns 0 when the
// whole file was copied, 4 when both name the same file (nothing is
// copied), 1 when the source cannot be read, 2 when the target cannot be
// created, 10 when the copy buffer cannot be had, 3 when a write falls short.
int ClipmendBackup(const char* from, const char* to);
