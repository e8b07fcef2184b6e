/*
 * Plays the loss of power and the reboot of the board on a host, and does nothing on the board
 * itself. The processes to end are found by scanning /proc: programs of this board root first,
 * then their descendants and those of this process. They are killed and waited for, the power-loss
 * hook runs on a power-off, and the process then leaves through BoardHostExit with a code telling
 * what happened.
 */
#include "BoardPower.h"

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "BoardDefaults.h"
#include "BoardJournal.h"
#include "BoardPath.h"

namespace {

// Atomic, so one thread can set the hook while another loads it, without a lock.
std::atomic<void (*)()> gPowerLossHook{nullptr};

struct Proc {
    int ppid = 0;
    bool live = false;
    bool boardProgram = false;  // one of the board's programs, of this board root
};

// Returns at most max bytes, or an empty string when the file cannot be opened, for instance
// because the process has ended meanwhile.
std::string ReadProc(int pid, const char* what, size_t max) {
    std::string out;
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/" + what).c_str(), "re");
    if (f == nullptr) return out;
    out.resize(max);
    out.resize(fread(&out[0], 1, max, f));
    fclose(f);
    return out;
}

bool IsBoardProgram(int pid) {
    std::string comm = ReadProc(pid, "comm", 64);
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    bool named = false;
    for (const char* const* p = kBoardPrograms; *p != nullptr && !named; ++p) {
        // The kernel keeps only 15 characters of a program's name in comm, so a longer name is cut
        // the same way before comparing.
        named = comm == std::string(*p).substr(0, 15);
    }
    if (!named) return false;
    // The name alone could belong to another board root's program, so the environment must name
    // this root too. Its entries are separated by zero bytes.
    const std::string env = ReadProc(pid, "environ", 1 << 16);
    const std::string want = "BB_BOARD_ROOT=" + BoardRoot();
    for (size_t at = 0; at < env.size();) {
        size_t end = env.find('\0', at);
        if (end == std::string::npos) end = env.size();
        std::string var = env.substr(at, end - at);
        while (var.size() > want.size() && var.back() == '/') var.pop_back();
        if (var == want) return true;
        at = end + 1;
    }
    return false;
}

std::map<int, Proc> Processes() {
    std::map<int, Proc> all;
    DIR* d = opendir("/proc");
    if (d == nullptr) return all;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid <= 0) continue;
        const std::string stat = ReadProc(static_cast<int>(pid), "stat", 512);
        // The program name stands in parentheses and may hold spaces or a ')', so the last ')' is
        // taken. In "42 (a) b) S 7" the state S is two characters after it and the parent 7 starts
        // four after it.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        Proc p;
        const char state = stat[close + 2];
        p.live = state != 'Z' && state != 'X';
        p.ppid = atoi(stat.c_str() + close + 4);
        p.boardProgram = p.live && IsBoardProgram(static_cast<int>(pid));
        all[static_cast<int>(pid)] = p;
    }
    closedir(d);
    return all;
}

// What losing the board's power ends: every program of this board root, and
// everything they or this process started, this process aside.
std::set<int> BoardProcesses() {
    const std::map<int, Proc> all = Processes();
    const int self = static_cast<int>(getpid());
    std::set<int> found;
    for (const auto& [pid, p] : all) {
        if (p.boardProgram) found.insert(pid);
    }
    // This process joins the set so that its own children count as found, and is taken out again
    // at the end.
    found.insert(self);
    // Passes repeat until one adds nothing: the map runs by pid, and a child can have a lower pid
    // than its parent once the numbers have wrapped.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, p] : all) {
            if (p.live && found.count(p.ppid) != 0 && found.insert(pid).second) grew = true;
        }
    }
    found.erase(self);
    return found;
}

// A host cannot cut its power: the board's programs are killed at once, as
// the cut would end them, and waited for, so none outlives the board.
void EndBoardPrograms() {
    // A program may start another between the listing and the kill, so each round lists again, up
    // to five times.
    for (int round = 0; round < 5; ++round) {
        const std::set<int> pids = BoardProcesses();
        if (pids.empty()) return;
        for (int pid : pids) kill(pid, SIGKILL);
        // Waits up to 100 times 10 ms, about a second. A zombie counts as ended, since it stays in
        // /proc until its parent reaps it.
        for (int waited = 0; waited < 100; ++waited) {
            bool left = false;
            for (int pid : pids) {
                const std::string stat = ReadProc(pid, "stat", 512);
                const size_t close = stat.rfind(')');
                left = left || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
                                stat[close + 2] != 'X');
            }
            if (!left) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

}  // namespace

// _exit does not flush the standard streams, so they are flushed here first.
void BoardHostExit(int code, const char* what) {
    fflush(stdout);
    fflush(stderr);
    BoardJournalFinal(what);
    _exit(code);
}

void BoardSetPowerLossHook(void (*hook)()) { gPowerLossHook.store(hook); }

void BoardPowerReleased() {
    if (!BoardIsHost()) return;
    std::string held;
    // A missing or empty file counts as no supply, and the power-off goes on.
    if (BoardReadText("/run/dc_in", &held, 16) && !held.empty() && held[0] == '1') {
        BoardJournal("power off: held by DC in");
        return;
    }
    EndBoardPrograms();
    // After the programs: one still running could make the queue again.
    if (void (*hook)() = gPowerLossHook.load()) hook();
    BoardHostExit(kBoardExitPowerOff, "power off");
}

// Unlike a power-off, this neither looks at run/dc_in nor runs the hook.
void BoardRebooted() {
    if (!BoardIsHost()) return;
    EndBoardPrograms();
    BoardHostExit(kBoardExitReboot, "reboot");
}
