#include "BoardAudio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "BoardPath.h"

namespace {

// The program folder's voice files (board paths) and where the build keeps
// them (below programDir/voicepack).
constexpr const char* kBuiltInWav = "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng";
constexpr const char* kBuiltInVersion = "/mnt/blackbox/res/ardeno_wifi_no_lcd/version.txt";
constexpr const char* kBuiltInUpgrade = "/mnt/blackbox/upgrade/eng";
constexpr const char* kPack = "/mnt/blackbox/other";

// Creates the path one prefix at a time: "/a/b" makes "/a", then "/a/b". A prefix that exists
// already is no error.
bool MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string cur = path.substr(0, i);
            if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// lstat looks at a link itself, so a link whose target is gone still counts as existing and is
// kept.
bool Exists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

bool LinkIfAbsent(const std::string& target, const std::string& link) {
    if (Exists(link)) return true;
    size_t slash = link.rfind('/');
    if (slash != std::string::npos && !MakeDirs(link.substr(0, slash))) return false;
    return symlink(target.c_str(), link.c_str()) == 0;
}

// One link per file, so the folders are the board root's own: replacing the
// pack, or a test replacing a prompt, removes links, never the build's files.
bool LinkFiles(const std::string& fromDir, const std::string& toDir) {
    if (!MakeDirs(toDir)) return false;
    DIR* d = opendir(fromDir.c_str());
    // A source folder that cannot be opened is no failure: the target folder is left without new
    // links.
    if (d == nullptr) return true;
    bool ok = true;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        // The link call stands before "&& ok", so one failure is remembered while the remaining
        // files are still linked.
        ok = LinkIfAbsent(fromDir + "/" + e->d_name, toDir + "/" + e->d_name) && ok;
    }
    closedir(d);
    return ok;
}

bool WriteIfAbsent(const std::string& path, const std::string& text) {
    if (Exists(path)) return true;
    // With O_EXCL, a file that another process creates after the check above makes this fail
    // instead of being overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// How long a wave file sounds, from its fmt and data chunks; 0 when it is
// not one.
long WaveMs(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rbe");
    if (f == nullptr) return 0;
    unsigned char head[12];
    long ms = 0;
    uint32_t byteRate = 0;
    if (fread(head, 1, 12, f) == 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0) {
        unsigned char chunk[8];
        // Walks the chunks, each an 8-byte header of name and little-endian size followed by its
        // body. The fmt chunk has to come before data, since it supplies the byte rate.
        while (fread(chunk, 1, 8, f) == 8) {
            const uint32_t size = Le32(chunk + 4);
            if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                unsigned char fmt[16];
                if (fread(fmt, 1, 16, f) != 16) break;
                byteRate = Le32(fmt + 8);
                // Skips what is left of the chunk beyond the 16 bytes read, plus the pad byte that
                // follows an odd size: size 18 skips 2, size 17 skips 1 + 1.
                if (fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0) break;
            } else if (memcmp(chunk, "data", 4) == 0) {
                // 88200 bytes at 44100 bytes per second give 2000 ms. The product is taken in 64
                // bits because size * 1000 can exceed 32.
                if (byteRate > 0) ms = static_cast<long>(static_cast<uint64_t>(size) * 1000 / byteRate);
                break;
            } else if (fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
                break;
            }
        }
    }
    fclose(f);
    // Capped at 30 s, so a wrong size in a header cannot hold the caller for hours.
    return ms > 30000 ? 30000 : ms;
}

bool CopyFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buf[65536];
    while (ok) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n <= 0) {
            // Zero is the end of the file, a negative count a read error. A short write ends the
            // loop as a failure too.
            ok = n == 0;
            break;
        }
        ok = write(out, buf, static_cast<size_t>(n)) == n;
    }
    close(in);
    // close can report a write error that came late, so its result counts toward the copy.
    if (out >= 0 && close(out) != 0) ok = false;
    return ok;
}

// The version files are opened for writing by the controller: copies, not links.
bool CopyIfAbsent(const std::string& from, const std::string& to) { return Exists(to) || CopyFile(from, to); }

// aplay [-t wav | -twav | -v ...] FILE: keeps a copy numbered in play order
// and the board path it was given, then lasts as long as the sound.
int Aplay(char** argv) {
    const char* file = nullptr;
    for (int i = 1; argv[i] != nullptr; ++i) {
        // "-t" takes the next word as its value, while "-twav" is one word and is passed over by
        // its dash. The last word without a dash is the file.
        if (strcmp(argv[i], "-t") == 0 && argv[i + 1] != nullptr) {
            ++i;
        } else if (argv[i][0] != '-') {
            file = argv[i];
        }
    }
    if (file == nullptr) {
        fprintf(stderr, "aplay: no file given\n");
        return 1;
    }
    // A shell command reaches it with the path already mapped below the root.
    const std::string boardFile = BoardUnmapPath(file);
    file = boardFile.c_str();
    const std::string host = BoardPath(file);
    if (access(host.c_str(), R_OK) != 0) {
        fprintf(stderr, "aplay: %s: %s\n", file, strerror(errno));
        return 1;
    }
    const std::string dir = BoardAudioPlayedDir();
    if (!MakeDirs(dir)) return 1;
    const int log = open((dir + "/played.log").c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return 1;
    // The log's lock numbers the copies when several players run at once.
    flock(log, LOCK_EX);
    int count = 0;
    char c;
    // The duplicate shares the log's open file, so closing it leaves the lock held. Reading moves
    // the shared offset, but O_APPEND still puts the new line at the end.
    FILE* f = fdopen(dup(log), "re");
    if (f != nullptr) {
        while (fread(&c, 1, 1, f) == 1) count += c == '\n' ? 1 : 0;
        fclose(f);
    }
    const char* base = strrchr(file, '/');
    char name[512];
    // With two lines in the log, "/x/beep.wav" is kept as "0003-beep.wav".
    snprintf(name, sizeof name, "%04d-%s", count + 1, base != nullptr ? base + 1 : file);
    // The copy is made under the lock and before its log line. The line is written even when the
    // copy fails, so the number is used up and not given to the next player.
    const bool copied = CopyFile(host, dir + "/" + name);
    char line[1200];
    const int n = snprintf(line, sizeof line, "%d %s\n", count + 1, file);
    const bool logged = n > 0 && write(log, line, static_cast<size_t>(n)) == n;
    flock(log, LOCK_UN);
    close(log);
    if (!copied || !logged) return 1;
    const long ms = WaveMs(host);
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted sleep leaves the remaining time in left, and the loop goes on with that. A
    // sound of 1250 ms starts as 1 s and 250000000 ns.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

int Amixer(char** argv) {
    const std::string conf = BoardPath("/etc/asound.conf");
    // Without the root's configuration it would be the host's own mixer.
    if (access(conf.c_str(), R_OK) != 0) {
        fprintf(stderr, "amixer: no /etc/asound.conf in the board root\n");
        return 1;
    }
    // ALSA reads the files in order, so the root's definitions come after the stock ones and can
    // override them.
    const std::string path = "/usr/share/alsa/alsa.conf:" + conf;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // On success execv does not return; what follows runs only when the tool could not be started,
    // with the shell's code 127 for that.
    execv("/usr/bin/amixer", argv);
    fprintf(stderr, "amixer: host tool not found\n");
    return 127;
}

}  // namespace

std::string BoardAudioPlayedDir() { return BoardPath("/run/audio"); }

int BoardAudioStub(const std::string& name, char** argv) {
    if (name == "aplay") return Aplay(argv);
    if (name == "amixer") return Amixer(argv);
    return -1;
}

bool BoardAudioInit(const std::string& root, const std::string& programDir, std::string* error) {
    // Reads errno when called, so it has to follow the failed call with nothing in between that
    // could change errno.
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + strerror(errno);
        return false;
    };
    if (!MakeDirs(root + "/etc") || !MakeDirs(root + "/run/audio")) return fail("cannot create the audio folders");
    // "!default" replaces the stock default instead of merging with it. The file plugin passes the
    // sound on to the null device, so it is written to the file and nothing is heard.
    const std::string conf =
        "# Host audio of this board root: the codec's mixer keeps its values in\n"
        "# /run/mixer, and what is played goes to a file.\n"
        "ctl_type.bbmixer { lib \"" +
        programDir +
        "/libasound_module_ctl_bbmixer.so\" }\n"
        "ctl.!default { type bbmixer file \"" +
        root +
        "/run/mixer\" }\n"
        "pcm.!default { type file slave.pcm \"null\" file \"" +
        root + "/run/audio/pcm.wav\" format \"wav\" }\n";
    if (!WriteIfAbsent(root + "/etc/asound.conf", conf)) return fail("cannot write /etc/asound.conf");

    const std::string pack = programDir + "/voicepack";
    if (!Exists(pack + "/wav")) return true;  // a build without its voice prompts
    // Stops at the first step that fails. Since existing entries are kept, a later run passes over
    // the finished ones and completes the rest.
    const bool ok =
        LinkFiles(pack + "/wav", root + kBuiltInWav) && LinkFiles(pack + "/upgrade", root + kBuiltInUpgrade) &&
        CopyIfAbsent(pack + "/version.txt", root + kBuiltInVersion) &&
        LinkFiles(pack + "/wav", root + kPack + "/wav") && LinkFiles(pack + "/upgrade", root + kPack + "/upgrade") &&
        CopyIfAbsent(pack + "/version.txt", root + kPack + "/version.txt");
    return ok ? true : fail("cannot link the voice prompts");
}
