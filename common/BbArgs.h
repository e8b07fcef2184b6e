// Command lines of the programs: what they refuse and how. A wrong argument
// (an option a program does not take, a missing or non-numeric value, an
// argument of a program that takes none) gets a line that names it and a
// one-line usage on standard error, and exit code 2, before the program has
// opened or written anything.
#pragma once

constexpr int kBbExitUsage = 2;

// A whole decimal int: an optional sign, then digits only, within int's range.
bool BbArgInt(const char* text, int* value);

// Prints "<program>: <reason>" and "usage: <usage>" on standard error and
// returns kBbExitUsage.
int BbArgRefuse(const char* program, const char* usage, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Whether "--help" stands among the options (before a "--").
bool BbArgAsksHelp(int argc, char** argv);

// For a program that takes no arguments: 0 without any, else kBbExitUsage
// after the refusal.
int BbArgNone(const char* program, int argc, char** argv);

// The getopt command line of a program.
struct BbArgRules {
    const char* program;    // its name in the refusal
    const char* optstring;  // its getopt letters, as it parses them
    const char* numbers;    // the letters whose value must be a number
    const char* usage;      // one line: "mainctl [-h] [-s PLAY|IMAGE|UPGRADE]"
    bool helpOption;        // "--help" is its help option, not a wrong one
};

// Checks the command line without taking it (the program's own parse then
// sees it as it came): every option known, every value there, every number a
// number, no argument that is not an option. Returns 0 when it may go on,
// else kBbExitUsage after the refusal.
int BbArgCheck(const BbArgRules& rules, int argc, char** argv);
