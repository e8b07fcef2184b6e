// The one runner of outside programs. On the board it is system(), popen()
// and fork/exec. On a host every call is journaled, the shell sees only the
// board root's bin folder on its PATH, board paths in a command text are
// mapped below the root, and without a root nothing runs at all.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

// Shell form, for the commands the system runs through system(): returns the
// wait status as system() does, -1 when the command was not run.
int BoardShell(const char* cmd);
// Shell form without waiting, for a command whose end the caller waits for
// itself (and may cut short): the shell's pid, or -1. The caller reaps it.
pid_t BoardShellSpawn(const char* cmd);
// Shell form with a pipe, for the commands run through popen().
FILE* BoardPopen(const char* cmd, const char* mode);
int BoardPclose(FILE* fp);

// Argument-list form, no shell: for commands whose operands come from the card
// or the phone. A bare program name is looked up in the board root's bin on a
// host (PATH on the board); arguments are passed as they are. Waits and returns
// the exit code, 128 + signal for a killed program, -1 when it could not start.
// secretArg is the index of an argument that is a secret (a pass phrase): the
// journal shows "***" in its place.
int BoardRun(const std::vector<std::string>& argv, int secretArg = -1);
// The same with the program's standard output captured into out (at most
// maxBytes kept, the rest read and dropped).
int BoardRunCapture(const std::vector<std::string>& argv, std::string* out, size_t maxBytes = 4096);
// The same without waiting: returns the child's pid or -1. The caller reaps it.
pid_t BoardSpawn(const std::vector<std::string>& argv);

// Host form of a shell command text: every board path that starts a word is
// mapped below the root. The board's form is the text itself.
std::string BoardMapCommand(const std::string& cmd);
