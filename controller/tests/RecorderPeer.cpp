/*
 * Stands in for the recorder in scenario tests by turning the controller's commands into the
 * reports it waits for. Run alternates between pumping the event loop and answering what the loop
 * sent, until a round brings no answer. Answer picks the report through ReportOf and remembers
 * event commands, whose clips stay open until FinishEvents reports them stopped. Commands and
 * records for other programs are collected until a test takes them.
 */
#include "RecorderPeer.h"

#include <cstdio>
#include <cstring>

namespace bbtest {

namespace {

// The started report of each start command, the stopped report of each stop.
int ReportOf(int command) {
    switch (command) {
        case IPC_MSG_ID_CAMWRITER_ENCODING_START: return IPC_MSG_ID_MAINCTL_ENCODING_STARTED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START: return IPC_MSG_ID_MAINCTL_ENCODING_DRIVE_STARTED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START: return IPC_MSG_ID_MAINCTL_ENCODING_PARK_STARTED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_STOP:
        case IPC_MSG_ID_CAMWRITER_ENCODING_SLEEP_STOP:
        case IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP: return IPC_MSG_ID_MAINCTL_ENCODING_STOPPED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_GSENSOR:
        case IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_GSENSOR: return IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STARTED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_MANUAL:
        case IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_MANUAL: return IPC_MSG_ID_MAINCTL_ENCODING_MANUAL_STARTED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_MOTION: return IPC_MSG_ID_MAINCTL_ENCODING_MOTION_STARTED;
        // 0 means the command has no report; Answer then sends nothing and does not count it as
        // answered.
        default: return 0;
    }
}

// True for reports that open a clip, which need a stopped report later.
bool IsEvent(int report) {
    return report == IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STARTED ||
           report == IPC_MSG_ID_MAINCTL_ENCODING_MANUAL_STARTED || report == IPC_MSG_ID_MAINCTL_ENCODING_MOTION_STARTED;
}

}  // namespace

bool RecorderPeer::Run() {
    // The limit ends a run in which commands and answers keep causing each other.
    for (int round = 0; round < 1000; ++round) {
        if (s_.Pump()) return true;
        bool answered = false;
        for (const IPCMessage& m : s_.TakeIpc()) {
            if (m.type != IPC_MSG_TYPE_CAMWRITER) {
                other_.push_back(m);
                continue;
            }
            commands_.push_back(m);
            // Answer stands first so that it is called for each command; the other way round, the
            // || would skip it after the first success.
            if (!silent_) answered = Answer(m) || answered;
        }
        // Without an answer nothing new has reached the controller, so another pump would bring
        // nothing.
        if (!answered) return false;
    }
    return false;
}

bool RecorderPeer::Answer(const IPCMessage& command) {
    const int report = ReportOf(command.id);
    if (report == 0) return false;
    if (IsEvent(report)) openEvents_.push_back(command);
    s_.Ipc(report, command.data, command.size);
    return true;
}

bool RecorderPeer::Advance(int ms) {
    // The last step may be shorter: 2500 ms becomes 1000, 1000 and 500, each followed by an alive
    // report and a run.
    for (int done = 0; done < ms; done += 1000) {
        s_.Advance(ms - done < 1000 ? ms - done : 1000);
        Alive();
        if (Run()) return true;
    }
    return false;
}

void RecorderPeer::Alive() {
    const uint32_t alive[4] = {1, 1, 0, 0};
    s_.Ipc(IPC_MSG_ID_MAINCTL_ENCODING_ALIVE, alive, sizeof alive);
}

void RecorderPeer::FinishEvents() {
    for (const IPCMessage& e : openEvents_) {
        const bool manual = e.id == IPC_MSG_ID_CAMWRITER_ENCODING_MANUAL ||
                            e.id == IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_MANUAL;
        const bool motion = e.id == IPC_MSG_ID_CAMWRITER_ENCODING_MOTION;
        char name[96];
        // The remainder keeps the seconds field within 00 to 59, so the 61st clip gets 00 again.
        snprintf(name, sizeof name, "/mnt/mmc/%s/20250101_0000%02d_%s_1.avi", manual ? "USER" : "EVENT", clips_++ % 60,
                 manual ? "USR" : "EVT");
        const int id = manual ? IPC_MSG_ID_MAINCTL_ENCODING_MANUAL_STOPPED
                       : motion ? IPC_MSG_ID_MAINCTL_ENCODING_MOTION_STOPPED
                                : IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STOPPED;
        // The size includes the terminating zero. The loop is not pumped here, so a caller has to
        // run it for the reports to take effect.
        s_.Ipc(id, name, static_cast<int>(strlen(name) + 1));
    }
    openEvents_.clear();
}

std::vector<int> RecorderPeer::TakeCommands(bool all) {
    std::vector<int> out;
    for (const IPCMessage& m : commands_) {
        if (!all && (m.id == IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START ||
                     m.id == IPC_MSG_ID_CAMWRITER_ENCODING_OFFREASON_UPDATE)) {
            continue;
        }
        out.push_back(m.id);
    }
    // Commands left out of the result are dropped as well, and a later call with all set will not
    // return them.
    commands_.clear();
    return out;
}

std::vector<IPCMessage> RecorderPeer::TakeOther() {
    std::vector<IPCMessage> out;
    out.swap(other_);
    return out;
}

}  // namespace bbtest
