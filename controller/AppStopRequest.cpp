/*
 * Decides what happens when another event wants to stop recording while an earlier stop is
 * unconfirmed. AppStopDuplicateCheck ranks the pending stop type against the new event id and
 * either drops the event or clears the pending type and lets it run. AppStopRequestTypeChange
 * swaps the pending type unless it is protected. Both work on AppState().pendingStopType; event
 * ids and stop types are separate number ranges.
 */
#include "AppStopRequest.h"

#include <initializer_list>

#include "AppDebug.h"
#include "AppUiThread.h"

namespace {

bool In(int value, std::initializer_list<int> set) {
    for (int v : set) {
        if (v == value) return true;
    }
    return false;
}

// Events that power the unit off, and events that reset it.
bool IsPowerOffCommand(int command) { return In(command, {222, 230, 234, 235, 240}); }

bool IsResetCommand(int command) { return In(command, {200, 201, 209, 215, 236, 237, 255, 256, 257, 397, 398}); }

bool IsResetStop(int type) { return In(type, {9, 10, 18, 19, 21, 22}) || (type >= 26 && type <= 30); }

}  // namespace

int AppStopDuplicateCheck(int command) {
    AppLoopState& st = AppState();
    const int pending = st.pendingStopType;
    // Covers -1 and also the 0 left by an earlier cancellation, so the next event runs too.
    if (pending <= 0) {
        APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is none(%d). Run command(%d). <<<<<\n", pending, command);
        return 1;
    }
    // A pending power-off gives way to nothing, not even another power-off.
    if (In(pending, {8, 15, 16, 20})) {
        APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is power-off(%d). Cancel command(%d). <<<<<\n", pending,
                command);
        return 0;
    }
    if (pending == 14) {
        // A power-off event outranks the high-temperature stop, except the
        // temperature's own power-off.
        if (!In(command, {222, 234, 235, 240})) {
            // Event 230 ends here although IsPowerOffCommand includes it; 240 goes on and cancels
            // the stop.
            APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is temp-off(%d). Cancel command(%d). <<<<<\n",
                    pending, command);
            return 0;
        }
        APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is temp-off(%d). Run power-off command(%d). <<<<<\n",
                pending, command);
    } else if (IsResetStop(pending)) {
        // A second reset is dropped: with 9 pending, 200 returns 0 and 222 returns 1.
        if (!IsPowerOffCommand(command)) {
            APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is reset(%d). Cancel command(%d). <<<<<\n", pending,
                    command);
            return 0;
        }
        APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is reset(%d). Run power-off command(%d). <<<<<\n",
                pending, command);
    } else if (IsResetCommand(command)) {
        // An ordinary stop, 23 for example, yields to a reset or power-off only.
        APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is etc(%d). Run reset command(%d). <<<<<\n", pending,
                command);
    } else if (IsPowerOffCommand(command)) {
        APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop status is etc(%d). Run power-off command(%d). <<<<<\n", pending,
                command);
    } else {
        APP_LOG(-1, ">>>>> Stop Duplicate Check. Stop command(%d) is not clear. Run prev-stop command(%d). <<<<<\n",
                command, pending);
        return 0;
    }
    APP_LOG(-1, ">>>>> Stop Duplicate Check. Prev-stop status(%d) is cancel(%d). <<<<<\n", pending, command);
    st.pendingStopType = 0;
    return 1;
}

void AppStopRequestTypeChange(int stopType) {
    AppLoopState& st = AppState();
    const int old = st.pendingStopType;
    APP_LOG(-1, "\033[1;31m>>>>> Stop Request Type Changed. [%d] ==> [%d] <<<<<\033[0m\n", old, stopType);
    // Types 17, 23 to 25 and 31 can be replaced, as can those below 8 or above 32. The log above
    // appears even when the old type is kept.
    const bool kept = (old >= 8 && old <= 16) || (old >= 18 && old <= 22) || (old >= 26 && old <= 30) || old == 32;
    if (!kept) st.pendingStopType = stopType;
}
