// Board paths on a host. Every board path (/mnt, /sys, /dev, /etc, the few
// /proc files the system reads) lives below the directory named by
// BB_BOARD_ROOT; unset, the paths are the board's own. Texts (logs, records,
// arguments handed to the system's programs) keep the board paths: only the
// calls that touch the file system go through these functions.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

// The board root, "" when unset. Read once; tests may change it.
const std::string& BoardRoot();
void BoardSetRoot(const std::string& root);
// True on a host build: no root means nothing of the board may be touched.
bool BoardIsHost();

// Host path of a board path. Paths already below the root and the live /proc
// entries (processes, /proc/self, /proc/stat) stay as they are. A relative
// path is taken in the board-side working folder: the process's own when it
// lies in the root, else the root's "/" (so a tool's "./out.txt" started from
// a folder outside the root lands in the root, never beside it).
std::string BoardPath(std::string_view boardPath);
// The board path of a host path below the root (the reverse of BoardPath).
std::string BoardUnmapPath(std::string_view hostPath);
// The board path of the running program, from its path as started (argv[0]),
// for the files the board keeps beside it. On a host that path is the host's,
// found from the host's working folder: below the root it is that file's
// board path; elsewhere (the build folder), and for a bare name, the program
// stands for its link in the board's program folder /mnt/blackbox/bin. Without
// a root, and on the board, argv0 as it is.
std::string BoardProgramPath(const char* argv0);

// The path with repeated slashes and a trailing one dropped ("/mnt//mmc/" is
// "/mnt/mmc"), so paths compare as text.
std::string BoardSqueezePath(std::string_view path);

// A host without a root never writes the machine's own /sys, /dev or /proc.
bool BoardRefusesWrite(const char* path);

int BoardOpen(const char* path, int flags, mode_t mode = 0);
FILE* BoardFopen(const char* path, const char* mode);
int BoardStat(const char* path, struct stat* st);
int BoardLstat(const char* path, struct stat* st);
int BoardAccess(const char* path, int mode);
int BoardMkdir(const char* path, mode_t mode);
int BoardRmdir(const char* path);
int BoardUnlink(const char* path);
int BoardRename(const char* from, const char* to);
DIR* BoardOpendir(const char* path);
int BoardTruncate(const char* path, off_t length);
// Flushes written data to storage: sync() on the board; on a host only the
// file system holding the board path, not every one of the machine.
void BoardSync(const char* path);

// Small text files (sysfs attributes, /proc files, control files).
// Reads at most maxBytes; false when the file cannot be read.
bool BoardReadText(const char* path, std::string* out, size_t maxBytes = 65536);
// Writes the whole text; creates the file with mode 0644. A write to a /sys
// path is also journaled on a host, so tests can see what the board was told.
bool BoardWriteText(const char* path, std::string_view text);
// The journal line of such a /sys write on a host, for a model that keeps
// the value without writing the file again.
void BoardJournalAttr(const char* path, std::string_view text);
