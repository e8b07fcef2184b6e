#include "BoardPower.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "BoardJournal.h"
#include "BoardPath.h"

void BoardHostExit(int code, const char* what) {
    fflush(stdout);
    fflush(stderr);
    BoardJournalFinal(what);
    _exit(code);
}

void BoardPowerReleased() {
    if (!BoardIsHost()) return;
    std::string held;
    if (BoardReadText("/run/dc_in", &held, 16) && !held.empty() && held[0] == '1') {
        BoardJournal("power off: held by DC in");
        return;
    }
    BoardHostExit(kBoardExitPowerOff, "power off");
}

void BoardRebooted() {
    if (!BoardIsHost()) return;
    BoardHostExit(kBoardExitReboot, "reboot");
}
