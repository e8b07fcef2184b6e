/*
 * Turns the screen dump's outcome into an exit code, with the error on stderr.
 */
#include "boardctl_screen.h"

#include <cstdio>

#include "BoardScreen.h"

int BoardctlScreen(const std::string& root, const std::string& png) {
    std::string error;
    if (!BoardScreenDump(root, png, &error)) {
        fprintf(stderr, "boardctl: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
