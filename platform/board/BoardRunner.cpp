/*
 * Starts outside programs in two forms: a command text given to the shell, and an argument list
 * run by fork and exec. On a host the shell form goes through HostCommand, which sets PATH and
 * maps the board paths, and the list form goes through StartChild, which resolves the program and
 * builds its environment. Both write the board's form of the command to the journal before
 * starting it. Streams from BoardPopen are tied to their child in a locked map, so BoardPclose can
 * reap the right one.
 */
#include "BoardRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "BoardJournal.h"
#include "BoardPath.h"

extern char** environ;

namespace {

// '=' and ':' start a word but do not end a path, so the path in if=/dev/fb0 is found after the
// '='.
bool StartsWord(char prev) { return std::strchr(" \t\n'\"=<>|;&(`:", prev) != nullptr; }
bool EndsPath(char c) { return std::strchr(" \t\n'\"|;&)<>`", c) != nullptr; }

// Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an escaped
// quote and opens them again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

// Text for the journal only: the arguments are not quoted, so it cannot be run again as a command.
// The default index -1 hides none.
std::string Joined(const std::vector<std::string>& argv, int secretArg = -1) {
    std::string s;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) s += ' ';
        s += static_cast<int>(i) == secretArg ? std::string("***") : argv[i];
    }
    return s;
}

// Host form of the whole shell invocation, or "" when it must not run.
std::string HostCommand(const char* cmd) {
    if (!BoardIsHost()) return cmd;
    const std::string& root = BoardRoot();
    if (root.empty()) return "";
    // PATH is exported, so the programs the shell starts search the root's bin folder as well.
    return "PATH=" + ShellQuote(root + "/bin") + "; export PATH; " + BoardMapCommand(cmd);
}

std::mutex gPopenMutex;
std::unordered_map<FILE*, pid_t> gPopenPids;

// Environment for a child of the argument-list form, built before fork.
std::vector<std::string> ChildEnv() {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        // The inherited PATH is left out because a second entry is added below, and with two of
        // them the one used would depend on the program reading it.
        if (BoardIsHost() && std::strncmp(*e, "PATH=", 5) == 0) continue;
        env.emplace_back(*e);
    }
    if (BoardIsHost()) env.push_back("PATH=" + BoardRoot() + "/bin");
    return env;
}

// With the root /tmp/b, the bare name ls becomes /tmp/b/bin/ls, while an absolute path goes
// through BoardPath.
std::string ResolveProgram(const std::string& prog) {
    if (!BoardIsHost()) return prog;
    // A relative program path is built from the caller's own path as it was
    // started, which the host found from its working folder: it stays a host
    // path, as the shell form's relative words do.
    if (!prog.empty() && prog[0] != '/' && prog.find('/') != std::string::npos) return prog;
    if (prog.find('/') != std::string::npos) return BoardPath(prog);
    return BoardRoot() + "/bin/" + prog;
}

// outFd, when not -1, becomes the child's standard output.
pid_t StartChild(const std::vector<std::string>& argv, const char* verb, int outFd = -1, int secretArg = -1) {
    if (argv.empty()) return -1;
    if (BoardIsHost() && BoardRoot().empty()) return -1;
    BoardJournal("%s %s", verb, Joined(argv, secretArg).c_str());
    const std::string prog = ResolveProgram(argv[0]);
    // Checked before the fork, so the caller gets -1 for a missing program instead of a child that
    // exits with 127.
    if (BoardIsHost() && access(prog.c_str(), X_OK) != 0) {
        BoardJournal("notfound %s", argv[0].c_str());
        return -1;
    }
    // Everything that allocates is done before fork: in a process with several threads the child
    // may find the heap locked. The pointer lists point into argv and envs, which must stay
    // unchanged until the exec.
    std::vector<std::string> envs = ChildEnv();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The copy made by dup2 stays open across exec, while the pipe's own descriptors are
        // close-on-exec and vanish.
        if (outFd >= 0) dup2(outFd, STDOUT_FILENO);
        if (BoardIsHost()) {
            execve(prog.c_str(), args.data(), envp.data());
        } else {
            execvp(prog.c_str(), args.data());
        }
        // _exit keeps the child from flushing stdio buffers copied from the parent; 127 is the
        // shell's code for a command not found.
        _exit(127);
    }
    return pid;
}

}  // namespace

std::string BoardMapCommand(const std::string& cmd) {
    if (BoardRoot().empty()) return cmd;
    std::string out;
    out.reserve(cmd.size() + 64);
    size_t i = 0;
    while (i < cmd.size()) {
        const bool wordStart = (i == 0 || StartsWord(cmd[i - 1]));
        if (cmd[i] == '/' && wordStart && (i + 1 >= cmd.size() || cmd[i + 1] != '/')) {
            size_t j = i;
            while (j < cmd.size() && !EndsPath(cmd[j])) ++j;
            out += BoardPath(cmd.substr(i, j - i));
            i = j;
            continue;
        }
        out += cmd[i++];
    }
    return out;
}

int BoardShell(const char* cmd) {
    if (cmd == nullptr) return -1;
    std::string host = HostCommand(cmd);
    if (host.empty()) {
        return -1;
    }
    BoardJournal("sh %s", cmd);
    return system(host.c_str());
}

// If the shell cannot be started the child exits with 127, which the caller sees when reaping it.
// A failed fork gives -1.
pid_t BoardShellSpawn(const char* cmd) {
    if (cmd == nullptr) return -1;
    const std::string host = HostCommand(cmd);
    if (host.empty()) return -1;
    BoardJournal("sh %s", cmd);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", host.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

FILE* BoardPopen(const char* cmd, const char* mode) {
    if (cmd == nullptr || mode == nullptr) return nullptr;
    std::string host = HostCommand(cmd);
    if (host.empty()) return nullptr;
    BoardJournal("sh %s", cmd);
    const bool reading = mode[0] == 'r';
    int fds[2];
    // Close-on-exec keeps a child started by another thread from holding a pipe end, which would
    // delay the end of file for the reader.
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        if (reading) {
            dup2(fds[1], STDOUT_FILENO);
        } else {
            dup2(fds[0], STDIN_FILENO);
        }
        execl("/bin/sh", "sh", "-c", host.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The child's end must be closed here: while this process held the write end, reading would
    // not come to an end of file.
    close(reading ? fds[1] : fds[0]);
    FILE* fp = fdopen(reading ? fds[0] : fds[1], reading ? "r" : "w");
    if (fp == nullptr) {
        close(reading ? fds[0] : fds[1]);
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gPopenMutex);
    gPopenPids[fp] = pid;
    return fp;
}

int BoardPclose(FILE* fp) {
    if (fp == nullptr) return -1;
    pid_t pid = -1;
    {
        // The entry goes before fclose, because a freed FILE address can be handed out again to a
        // BoardPopen in another thread.
        std::lock_guard<std::mutex> lock(gPopenMutex);
        auto it = gPopenPids.find(fp);
        if (it != gPopenPids.end()) {
            pid = it->second;
            gPopenPids.erase(it);
        }
    }
    // Closed before waiting: a child reading from the pipe may end only at end of file, and
    // waiting first could block both.
    fclose(fp);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

namespace {

// Turns the wait status into one number: exit code 3 gives 3, a program ended by SIGKILL (9) gives
// 137. A wait broken by a signal is taken up again.
int WaitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int BoardRun(const std::vector<std::string>& argv, int secretArg) {
    pid_t pid = StartChild(argv, "run", -1, secretArg);
    if (pid < 0) return -1;
    return WaitExit(pid);
}

int BoardRunCapture(const std::vector<std::string>& argv, std::string* out, size_t maxBytes) {
    if (out != nullptr) out->clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = StartChild(argv, "run", fds[1]);
    // Closed even when the start failed, and before the reading, which ends only when no write end
    // is left open.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    // Read to the end, keeping at most maxBytes, so the child never blocks on a full pipe.
    char buf[1024];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out != nullptr && out->size() < maxBytes) {
            // With 4000 bytes kept of at most 4096, a chunk of 1024 adds only its first 96.
            out->append(buf, std::min(static_cast<size_t>(n), maxBytes - out->size()));
        }
    }
    close(fds[0]);
    return WaitExit(pid);
}

pid_t BoardSpawn(const std::vector<std::string>& argv) { return StartChild(argv, "spawn"); }
