// The stand-ins of a host board root's bin folder: one program, linked under
// the name of every outside program the system runs. A program with effects
// (reboot, mount, insmod, ...) is only journaled; a file tool (rm, dd, tar,
// ...) gets its board paths mapped below the root and runs on the host; the
// card's (mount, mount.exfat, mkfs.fat) and the network's keep their models
// (BoardCard.h, BoardNet.h); a test
// scripts an answer by putting run/stubs/<name>.out and run/stubs/<name>.rc
// below the root.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BoardAudio.h"
#include "BoardCard.h"
#include "BoardJournal.h"
#include "BoardNet.h"
#include "BoardPath.h"
#include "BoardStubs.h"

namespace {

std::string MapArg(const std::string& a) {
    if (!a.empty() && a[0] == '/') return BoardPath(a);
    // dd's if=/of= operands
    size_t eq = a.find('=');
    if (eq != std::string::npos && eq + 1 < a.size() && a[eq + 1] == '/' &&
        a.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == eq) {
        return a.substr(0, eq + 1) + BoardPath(a.substr(eq + 1));
    }
    return a;
}

int Scripted(const std::string& name) {
    std::string base = BoardRoot() + "/run/stubs/" + name;
    if (FILE* f = fopen((base + ".out").c_str(), "re")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) fwrite(buf, 1, n, stdout);
        fclose(f);
    }
    int rc = 0;
    if (FILE* f = fopen((base + ".rc").c_str(), "re")) {
        if (fscanf(f, "%d", &rc) != 1) rc = 0;
        fclose(f);
    }
    return rc;
}

bool HasScript(const std::string& name) {
    const std::string base = BoardRoot() + "/run/stubs/" + name;
    return access((base + ".out").c_str(), F_OK) == 0 || access((base + ".rc").c_str(), F_OK) == 0;
}

int RunHostTool(const std::string& name, char** argv) {
    std::vector<std::string> args;
    args.push_back(name);
    for (int i = 1; argv[i] != nullptr; ++i) args.push_back(MapArg(argv[i]));
    std::vector<char*> cargs;
    for (auto& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        std::string p = std::string(dir) + name;
        if (access(p.c_str(), X_OK) == 0) {
            execv(p.c_str(), cargs.data());
        }
    }
    fprintf(stderr, "%s: host tool not found\n", name.c_str());
    return 127;
}

}  // namespace

int main(int argc, char** argv) {
    const char* slash = strrchr(argv[0], '/');
    std::string name = slash != nullptr ? slash + 1 : argv[0];
    if (BoardRoot().empty()) {
        fprintf(stderr, "%s: no BB_BOARD_ROOT, refusing to run\n", name.c_str());
        return 126;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int secret = BoardNetSecretArg(name, args);
    std::string line = name;
    for (size_t i = 0; i < args.size(); ++i) {
        line += ' ';
        line += static_cast<int>(i) == secret ? std::string("***") : args[i];
    }
    BoardJournal("stub %s", line.c_str());
    const BoardStubKind kind = BoardStubKindOf(name);
    if (kind == BoardStubKind::kHostTool) {
        if (name == "date") {
            for (int i = 1; i < argc; ++i) {
                if (strcmp(argv[i], "-s") == 0 || strncmp(argv[i], "--set", 5) == 0) return Scripted(name);
            }
        }
        return RunHostTool(name, argv);
    }
    // The card and network stand-ins keep the board root's model up to date;
    // a scripted answer, when a test gave one, replaces the model's.
    const bool scripted = HasScript(name);
    if (!scripted) {
        const int rc = BoardAudioStub(name, argv);
        if (rc >= 0) return rc;
    }
    if (!scripted) {
        const int rc = BoardCardStub(name, args);
        if (rc >= 0) return rc;
    }
    if (!(scripted && name == "iwgetid")) {
        const int rc = BoardNetStub(name, args);
        if (rc >= 0 && !scripted) return rc;
    }
    return Scripted(name);
}
