// What every boardctl verb gets, and how it answers a wrong call. A verb is
// one row of the table in boardctl.cpp; its handler may live in its own
// boardctl_<area>.cpp.
#pragma once

#include <string>
#include <vector>

struct BoardctlCall {
    std::string root;               // the board root (empty for verbs that make one)
    std::vector<std::string> args;  // the verb's own arguments
};

// A wrong invocation: prints "boardctl: <why>" and returns 2.
int BoardctlRefuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The board could not do it: prints "boardctl: <why>" and returns 1.
int BoardctlFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
