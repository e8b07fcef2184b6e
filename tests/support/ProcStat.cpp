/*
 * Takes process and thread figures from the text files under /proc. Three small parsers read a
 * stat file, a first line or a status field, and the public functions build the paths for them.
 * Processes can vanish between listing and reading, so a file that cannot be opened gives 0, an
 * empty string or -1 instead of an error.
 */
#include "ProcStat.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace bbtest {

namespace {

long long StatTicks(const std::string& path) {
    std::ifstream f(path);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name stands in brackets and may itself hold blanks or brackets, so counting
    // starts after the last one. Skipping ") " lands on field 3, the state; utime and stime are
    // fields 14 and 15.
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; in >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

std::string FirstLine(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

bool IsNumber(const char* name) { return name[0] >= '0' && name[0] <= '9'; }

// The number after a "Key:" line of a status file, -1 when absent.
long long StatusField(const std::string& path, const char* key) {
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        // The key includes its colon. stoll skips the blanks after it and stops at the unit, so
        // "VmRSS:   1234 kB" gives 1234.
        if (line.compare(0, strlen(key), key) == 0) return std::stoll(line.substr(strlen(key)));
    }
    return -1;
}

}  // namespace

long long ProcCpuTicks(pid_t pid) { return StatTicks("/proc/" + std::to_string(pid) + "/stat"); }

std::map<int, std::pair<std::string, long long>> ProcThreadTicks(pid_t pid) {
    std::map<int, std::pair<std::string, long long>> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        if (!IsNumber(e->d_name)) continue;
        const std::string t = dir + "/" + e->d_name;
        // A thread that ends during the walk can show up with an empty name and 0 ticks.
        out[atoi(e->d_name)] = {FirstLine(t + "/comm"), StatTicks(t + "/stat")};
    }
    closedir(d);
    return out;
}

pid_t ProcOfBoard(const char* name, const std::string& root) {
    DIR* d = opendir("/proc");
    if (d == nullptr) return -1;
    pid_t found = -1;
    // Entries in environ end with a zero byte. Including it keeps the root /tmp/a from matching
    // /tmp/ab.
    const std::string want = "BB_BOARD_ROOT=" + root + '\0';
    while (dirent* e = readdir(d)) {
        if (!IsNumber(e->d_name)) continue;
        const std::string p = std::string("/proc/") + e->d_name;
        // The kernel cuts comm to 15 characters, so a longer name never matches.
        if (FirstLine(p + "/comm") != name) continue;
        std::ifstream env(p + "/environ");
        const std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        if (all.find(want) != std::string::npos) {
            found = atoi(e->d_name);
            break;
        }
    }
    closedir(d);
    return found;
}

long ProcStatusKb(pid_t pid, const char* key) {
    return static_cast<long>(StatusField("/proc/" + std::to_string(pid) + "/status", key));
}

long long ThreadVoluntarySwitches(pid_t tid) {
    return StatusField("/proc/self/task/" + std::to_string(tid) + "/status", "voluntary_ctxt_switches:");
}

}  // namespace bbtest
