// A recorder played inside a scenario test: it takes the commands the
// controller sends to camwriter and answers them on the controller's side as
// camwriter does (through the IPC App thread's handling), so a test drives
// whole start, stop and event sequences through the event loop.
#pragma once

#include <string>
#include <vector>

#include "AppScenario.h"
#include "IpcMessage.h"

namespace bbtest {

class RecorderPeer {
public:
    explicit RecorderPeer(AppScenario& s) : s_(s) {}

    // Pumps the loop and answers every command until nothing more happens.
    // True when a handler ended the loop (s.Exit() holds the command).
    // Starts are answered with their started report, stops with the stopped
    // report, events with their started report (their clips stay open until
    // FinishEvents); each report carries the record the command carried.
    bool Run();
    // A silent recorder takes commands and answers none.
    void SetSilent(bool silent) { silent_ = silent; }
    // The recorder's periodic alive report.
    void Alive();
    // Moves the clock in steps of a second, with the alive report of each
    // second, running the loop after each. True when the loop ended.
    bool Advance(int ms);
    // Closes every open event clip with its stopped report and a name.
    void FinishEvents();

    // Command ids to the recorder since the last call, oldest first; the
    // live-display and off-reason updates that accompany mode changes are
    // left out unless all is set.
    std::vector<int> TakeCommands(bool all = false);
    // Records to the other programs seen while running.
    std::vector<IPCMessage> TakeOther();

private:
    bool Answer(const IPCMessage& command);

    AppScenario& s_;
    bool silent_ = false;
    std::vector<IPCMessage> commands_;
    std::vector<IPCMessage> other_;
    std::vector<IPCMessage> openEvents_;
    int clips_ = 0;
};

}  // namespace bbtest
