// Test fixtures: a private board root and message-queue key per test, and
// real processes started in that board root.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bbtest {

// Folder of the built programs (BB_BUILD_DIR/bin).
std::string ProgramDir();
std::string SourceDir();

// A fresh board root made by BoardInit, with its own IPC key; this process's
// BB_BOARD_ROOT and BB_IPC_KEY point at it while it lives. Removes the queue
// and the folder at the end (BB_KEEP_TEST_ROOT=1 keeps the folder).
class TestBoard {
public:
    TestBoard();
    ~TestBoard();
    TestBoard(const TestBoard&) = delete;
    TestBoard& operator=(const TestBoard&) = delete;

    const std::string& Root() const { return root_; }
    int IpcKey() const { return key_; }
    // Host path of a board path.
    std::string Path(const std::string& boardPath) const { return root_ + boardPath; }
    std::string Read(const std::string& boardPath) const;
    void Write(const std::string& boardPath, const std::string& text) const;
    // Lines of the journal so far.
    std::vector<std::string> Journal() const;
    // Environment for a child: BB_BOARD_ROOT, BB_IPC_KEY and the given extras.
    std::vector<std::string> Env(const std::map<std::string, std::string>& extra = {}) const;

private:
    std::string root_;
    int key_ = 0;
    std::string oldRoot_, oldKey_;
    bool hadRoot_ = false, hadKey_ = false;
};

// A program run as a child with its output in a file.
class TestProcess {
public:
    TestProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~TestProcess();  // kills it if still running
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Output (stdout and stderr) so far.
    std::string Output() const;
    // Waits until the output holds text (the time-out is scaled).
    bool WaitOutput(const std::string& text, std::chrono::milliseconds timeout) const;
    void Signal(int sig) const;
    // Waits for the end (the time-out is scaled); returns the exit code,
    // 128 + signal, or -1 on time-out.
    int Wait(std::chrono::milliseconds timeout);
    bool Running();

private:
    pid_t pid_ = -1;
    std::string outPath_;
    int status_ = -1;
    bool reaped_ = false;
};

// How many times longer than on a quiet plain host build a test may wait for
// anything: BB_TEST_TIME_FACTOR when set to a number of 1 or more, else the
// factor the build was configured with (sanitizers and emulation are slower).
double TimeFactor();
// The one deadline of the tests: a wait that takes quiet on a quiet plain
// build, scaled by TimeFactor. Every time-out a test hands a wait goes
// through it (WaitFor, WaitOutput and Wait do so themselves).
std::chrono::milliseconds Deadline(std::chrono::milliseconds quiet);

// Polls cond until true or the (scaled) time-out.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout,
             std::chrono::milliseconds step = std::chrono::milliseconds(10));

// Runs work on a thread of its own and tells whether it ended within the
// (scaled) time-out; returns only once work has ended. For checks that a stop
// wakes a wait: give the wait a length well beyond Deadline(timeout), so that
// the order of the two ends shows it, however slow the host.
bool EndsWithin(const std::function<void()>& work, std::chrono::milliseconds timeout);

// Runs a command line through /bin/sh and returns its output and exit code.
int RunCapture(const std::string& cmd, std::string* out);

// User and system CPU seconds a running process has used, -1 when unknown.
double CpuSeconds(pid_t pid);

}  // namespace bbtest
