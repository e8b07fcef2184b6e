/*
 * Gives a test a private board root and System V queue key, and runs programs against them as
 * children. TestBoard publishes both values through the environment and BoardSetRoot, Env puts
 * them into a child's variables, and TestProcess passes those to execve. Wait, WaitOutput and
 * EndsWithin all poll through WaitFor, which scales its time-out with Deadline. The environment
 * and root belong to the whole process, so boards that overlap must be destroyed in reverse order
 * for the earlier values to come back.
 */
#include "TestBoard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "BoardInit.h"
#include "BoardPath.h"

extern char** environ;

namespace bbtest {

namespace {

// A variable that is set but empty counts as unset.
std::string GetEnv(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

// Keys unique per process and per board: pid in the high bits.
int NextKey() {
    static std::atomic<int> counter{0};
    // The low 22 bits of the pid sit above a 6-bit counter, so the key stays positive, at most
    // 0x2fffffff. Pid 1000 gets 0x2000fa00 for its first board and 0x2000fa01 for its second; the
    // 65th board repeats the first key.
    return 0x20000000 + ((static_cast<int>(getpid()) & 0x3fffff) << 6) + (counter++ & 0x3f);
}

}  // namespace

std::string ProgramDir() { return GetEnv("BB_BUILD_DIR", ".") + "/bin"; }
std::string SourceDir() { return GetEnv("BB_SOURCE_DIR", "."); }

TestBoard::TestBoard() {
    std::string tmpl = GetEnv("TMPDIR", "/tmp") + "/bbroot.XXXXXX";
    // mkdtemp writes the final name into its argument, hence a writable copy with its own end
    // mark.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::string error;
    if (!BoardInit(buf.data(), ProgramDir(), &error)) throw std::runtime_error("BoardInit: " + error);
    char real[4096];
    // Resolves symbolic links so that the root has one absolute spelling; if that fails, the name
    // from mkdtemp is kept.
    root_ = realpath(buf.data(), real) != nullptr ? real : buf.data();
    key_ = NextKey();
    // A queue left at this key by an earlier process of the same pid (or by a
    // program that outlived its test) is not ours to read.
    if (int stale = msgget(static_cast<key_t>(key_), 0); stale >= 0) msgctl(stale, IPC_RMID, nullptr);
    // Saved before the variables are overwritten. The flags tell an unset variable from an empty
    // one, so the destructor can restore either state.
    if (const char* r = getenv("BB_BOARD_ROOT")) {
        hadRoot_ = true;
        oldRoot_ = r;
    }
    if (const char* k = getenv("BB_IPC_KEY")) {
        hadKey_ = true;
        oldKey_ = k;
    }
    setenv("BB_BOARD_ROOT", root_.c_str(), 1);
    setenv("BB_IPC_KEY", std::to_string(key_).c_str(), 1);
    BoardSetRoot(root_);
}

TestBoard::~TestBoard() {
    // Without IPC_CREAT this only looks the queue up, so a board whose queue was never made has
    // nothing to remove.
    int qid = msgget(static_cast<key_t>(key_), 0);
    if (qid >= 0) msgctl(qid, IPC_RMID, nullptr);
    if (hadRoot_) {
        setenv("BB_BOARD_ROOT", oldRoot_.c_str(), 1);
    } else {
        unsetenv("BB_BOARD_ROOT");
    }
    if (hadKey_) {
        setenv("BB_IPC_KEY", oldKey_.c_str(), 1);
    } else {
        unsetenv("BB_IPC_KEY");
    }
    BoardSetRoot(hadRoot_ ? oldRoot_ : "");
    if (GetEnv("BB_KEEP_TEST_ROOT", "") != "1" && !root_.empty()) {
        std::string out;
        RunCapture("rm -rf '" + root_ + "'", &out);
    }
}

std::string TestBoard::Read(const std::string& boardPath) const {
    // A missing file reads as empty text, so Journal returns no lines until the journal exists.
    std::ifstream in(Path(boardPath), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TestBoard::Write(const std::string& boardPath, const std::string& text) const {
    if (!BoardSetValue(root_, boardPath, text)) throw std::runtime_error("cannot write " + boardPath);
}

std::vector<std::string> TestBoard::Journal() const {
    std::vector<std::string> lines;
    std::istringstream in(Read("/run/journal.log"));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> TestBoard::Env(const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = strchr(*e, '=');
        if (eq != nullptr) vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    // The order decides who wins: inherited variables first, then this board's values, then the
    // extras, which can therefore replace even the root or the key.
    vars["BB_BOARD_ROOT"] = root_;
    vars["BB_IPC_KEY"] = std::to_string(key_);
    for (const auto& [k, v] : extra) vars[k] = v;
    std::vector<std::string> env;
    for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
    return env;
}

TestProcess::TestProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    char tmpl[] = "/tmp/bbproc.XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    outPath_ = tmpl;
    // The pointers refer to the caller's strings, and both arrays must end with a null. They are
    // built before fork because the child of a threaded process may make only async-signal-safe
    // calls until execve.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // A process group of its own lets the destructor kill the child together with whatever it
        // started in that group.
        setpgid(0, 0);
        // Both streams share one open file and thus one offset, so they append in turn and do not
        // overwrite each other.
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        // execve does not search PATH, so the first argument must be a path. It returns only on
        // failure; _exit then ends the child without running the parent's exit handlers or
        // flushing its copied buffers.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(fd);
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

TestProcess::~TestProcess() {
    if (Running()) {
        // The negative pid addresses the whole group. The Wait after it collects the child so that
        // no zombie remains.
        kill(-pid_, SIGKILL);
        Wait(std::chrono::milliseconds(5000));
    }
    unlink(outPath_.c_str());
}

std::string TestProcess::Output() const {
    std::ifstream in(outPath_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TestProcess::WaitOutput(const std::string& text, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return Output().find(text) != std::string::npos; }, timeout);
}

void TestProcess::Signal(int sig) const {
    // Reaches the child alone, not its group.
    if (pid_ > 0) kill(pid_, sig);
}

int TestProcess::Wait(std::chrono::milliseconds timeout) {
    // waitpid hands out an exit status only once, so Wait and Running share the stored one. After
    // a time-out nothing is stored, and Wait can be called again.
    if (reaped_) return status_;
    bool done = WaitFor(
        [&] {
            int st = 0;
            pid_t r = waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                // Exit code 3 stays 3, while death by SIGKILL (9) gives 137.
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return true;
            }
            return false;
        },
        timeout, std::chrono::milliseconds(5));
    return done ? status_ : -1;
}

bool TestProcess::Running() {
    if (reaped_ || pid_ <= 0) return false;
    int st = 0;
    // Returns 0 while the child still runs. If it has ended, this call collects it and keeps the
    // status for a later Wait.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return true;
}

double TimeFactor() {
    // Worked out once per process, so later changes to the variable have no effect.
    static const double factor = [] {
        const char* env = getenv("BB_TEST_TIME_FACTOR");
        char* end = nullptr;
        const double v = env != nullptr ? strtod(env, &end) : 0.0;
        // The whole value must be a number: "2.5" is taken, while "2x", an empty value and "0.5"
        // fall back to the build's factor.
        if (env != nullptr && end != env && *end == '\0' && v >= 1.0) return v;
        return static_cast<double>(BB_BUILD_TIME_FACTOR);
    }();
    return factor;
}

std::chrono::milliseconds Deadline(std::chrono::milliseconds quiet) {
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(quiet.count()) * TimeFactor()));
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout, std::chrono::milliseconds step) {
    // The steady clock keeps changes of the system time out of the wait.
    const auto end = std::chrono::steady_clock::now() + Deadline(timeout);
    for (;;) {
        // Checked before the clock, so a zero time-out still tests once, and a condition that
        // comes true during the last sleep counts.
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}

bool EndsWithin(const std::function<void()>& work, std::chrono::milliseconds timeout) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        work();
        done.store(true);
    });
    const bool ended = WaitFor([&] { return done.load(); }, timeout);
    // The thread uses this function's locals by reference, so it must end before they go. Work
    // that never ends blocks here, whatever the time-out.
    t.join();
    return ended;
}

// Only standard output is captured; a command that wants its errors too must add 2>&1. The result
// is -1 when the shell cannot be started or dies by a signal.
int RunCapture(const std::string& cmd, std::string* out) {
    out->clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = strtoull(field.c_str(), nullptr, 10);
    }
    // Ticks become seconds by the system's tick rate: 250 ticks at 100 per second give 2.5.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bbtest
