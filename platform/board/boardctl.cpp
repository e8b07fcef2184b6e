// boardctl: makes a host board root and changes its values while the system
// runs in it. Each verb is one row of the table below.
#include "boardctl.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BoardCard.h"
#include "BoardInit.h"
#include "BoardNetConfig.h"
#include "BoardVolume.h"
#include "boardctl_key.h"
#include "boardctl_motion.h"
#include "boardctl_screen.h"
#include "boardctl_sensors.h"
#include "boardctl_touch.h"

namespace {

// Declared ahead because kVerbs takes their addresses before the bodies appear. The verbs named
// Boardctl... in the table come from the included headers instead.
int Init(const BoardctlCall& c);
int Ignition(const BoardctlCall& c);
int Voltage(const BoardctlCall& c);
int Gpio(const BoardctlCall& c);
int SetVerb(const BoardctlCall& c);
int GetVerb(const BoardctlCall& c);
int Journal(const BoardctlCall& c);
int Volume(const BoardctlCall& c);
int Card(const BoardctlCall& c);
int Key(const BoardctlCall& c);
int NetConfig(const BoardctlCall& c);
int Gps(const BoardctlCall& c);
int Rearcam(const BoardctlCall& c);
int Screen(const BoardctlCall& c);

// main checks the argument count and, where needsRoot is set, the root before it calls run.
// Handlers rely on this: they index args up to minArgs without looking at the size, so lowering
// minArgs in a row needs a matching check in its handler.
struct Verb {
    const char* name;
    const char* usage;  // the arguments, as the usage shows them
    int minArgs, maxArgs;  // maxArgs -1: no limit
    bool needsRoot;        // false: the verb names its folder itself
    int (*run)(const BoardctlCall&);
};

// The row order is also the order of the usage text. Names have to differ, since the lookup in
// main keeps the last row that matches.
const Verb kVerbs[] = {
    {"init", "init DIR", 1, 1, false, Init},
    {"ignition", "ignition on|off", 1, 1, true, Ignition},
    {"voltage", "voltage VOLTS", 1, 1, true, Voltage},
    {"gpio", "gpio N 0|1", 2, 2, true, Gpio},
    {"set", "set BOARD_PATH VALUE", 2, 2, true, SetVerb},
    {"get", "get BOARD_PATH", 1, 1, true, GetVerb},
    {"journal", "journal", 0, 0, true, Journal},
    {"volume", "volume DEVICE [KEY=VALUE ...]", 1, -1, true, Volume},
    {"card", "card remove|insert", 1, 1, true, Card},
    {"shock", "shock [G]", 0, 1, true, BoardctlShock},
    {"motion", "motion", 0, 0, true, BoardctlMotion},
    {"key", "key manual|mic|wifi|format short|long|hold MS", 2, 3, true, Key},
    {"netconfig", "netconfig FILE", 1, 1, false, NetConfig},
    {"gps", "gps FILE|- [keep-time]", 1, 2, true, Gps},
    {"rearcam", "rearcam plug [CODE]|unplug", 1, 2, true, Rearcam},
    {"screen", "screen FILE.png", 1, 1, true, Screen},
    {"touch", "touch X Y [hold MS]", 2, 4, true, BoardctlTouch},
};

// Goes to stdout when help was asked for and to stderr after a wrong call, so a script reading
// stdout does not take the usage for a value.
void Usage(FILE* out) {
    fprintf(out, "usage: boardctl [-r DIR] VERB [ARGS]\n");
    for (const Verb& v : kVerbs) fprintf(out, "       boardctl %s%s\n", v.needsRoot ? "[-r DIR] " : "", v.usage);
    fprintf(out,
            "DIR defaults to $BB_BOARD_ROOT. VOLTS is the supply as the controller reports it;\n"
            "G is the shock's peak in g (0.1 to 2, default 1.5). gps replays a recorded drive at the\n"
            "board clock's speed, its dates and times moved to the board's now unless keep-time.\n");
}

// Hands the exit code back so that a handler can print its reason and leave in one return
// statement.
int Vprint(int code, const char* format, va_list ap) {
    fputs("boardctl: ", stderr);
    vfprintf(stderr, format, ap);
    fputc('\n', stderr);
    return code;
}

// Prints its own failure, so callers only turn false into exit code 1 and add no second message.
bool Set(const std::string& root, const std::string& path, const std::string& value) {
    if (!BoardSetValue(root, path, value)) {
        BoardctlFail("cannot write %s%s", root.c_str(), path.c_str());
        return false;
    }
    return true;
}

// A board path that stays below the root, or a refusal already printed.
bool BoardPathArg(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        BoardctlRefuse("'%s' is not a board path (it starts with /)", path.c_str());
        return false;
    }
    // The added slashes let one search find ".." as a whole component anywhere, the end included:
    // "/run/.." becomes "//run/../" and is refused, while "/run/a..b" passes.
    if (("/" + path + "/").find("/../") != std::string::npos) {
        BoardctlRefuse("'%s' leaves the board root", path.c_str());
        return false;
    }
    return true;
}

// Copies the bytes as they are and adds no newline, so the output matches the file exactly.
int Cat(const std::string& path) {
    FILE* f = fopen(path.c_str(), "re");
    if (f == nullptr) return BoardctlFail("cannot read %s: %s", path.c_str(), strerror(errno));
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) fwrite(buf, 1, n, stdout);
    fclose(f);
    return 0;
}

// Names in a folder of the root whose entries start with prefix and end with
// suffix, the prefix and suffix cut off, sorted.
std::string Listing(const std::string& dir, const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // Strictly longer, so that something is left once both ends are cut: with prefix
            // "gpio", the entry "gpio200" gives "200" and a bare "gpio" is skipped.
            if (n.size() > prefix.size() + suffix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
                names.push_back(n.substr(prefix.size(), n.size() - prefix.size() - suffix.size()));
            }
        }
        closedir(d);
    }
    // Shorter names first puts plain numbers in numeric order: 9 comes before 10, where a text
    // comparison alone would put 10 first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    // A folder that cannot be opened ends here too, as "none", because the list then stays empty.
    return out.empty() ? "none" : out;
}

int Init(const BoardctlCall& c) {
    std::string error;
    if (!BoardInit(c.args[0], "", &error)) return BoardctlFail("%s", error.c_str());
    return 0;
}

int Ignition(const BoardctlCall& c) {
    const std::string& v = c.args[0];
    if (v != "on" && v != "off") return BoardctlRefuse("ignition: '%s' is neither on nor off", v.c_str());
    // The ignition input reads 0 or less while the ignition is on.
    return Set(c.root, "/sys/devices/platform/soc/gpiokey/acc_raw", v == "on" ? "0" : "1") ? 0 : 1;
}

int Voltage(const BoardctlCall& c) {
    const char* text = c.args[0].c_str();
    char* end = nullptr;
    errno = 0;
    const double volts = strtod(text, &end);
    // The whole text has to be a number: "12V" stops at the V and is refused, as is an empty
    // argument. The range is written as a negated test so that "nan", which strtod accepts, fails
    // it as well.
    if (end == text || *end != '\0' || errno != 0 || !(volts >= 0 && volts <= 40)) {
        return BoardctlRefuse("voltage: '%s' is not a number of volts from 0 to 40", text);
    }
    // The file holds the converter's reading, not volts, so the supply voltage is converted before
    // it is written.
    return Set(c.root, "/sys/devices/platform/gpadc_iio/gp1data", std::to_string(BoardAdcForSupply(volts))) ? 0 : 1;
}

int Gpio(const BoardctlCall& c) {
    const std::string& n = c.args[0];
    const std::string& v = c.args[1];
    struct stat st {};
    // The digit test comes before stat, so the argument can only ever name one entry of the gpio
    // folder and never a longer path. The message lists the numbers that do exist.
    if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
        stat((c.root + "/sys/class/gpio/gpio" + n).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return BoardctlRefuse("gpio: the board has no GPIO '%s' (it has %s)", n.c_str(),
                              Listing(c.root + "/sys/class/gpio", "gpio", "").c_str());
    }
    if (v != "0" && v != "1") return BoardctlRefuse("gpio: a GPIO's value is 0 or 1, not '%s'", v.c_str());
    return Set(c.root, "/sys/class/gpio/gpio" + n + "/value", v) ? 0 : 1;
}

int SetVerb(const BoardctlCall& c) {
    // BoardPathArg has printed the reason already; only its exit code is left to give.
    if (!BoardPathArg(c.args[0])) return 2;
    return Set(c.root, c.args[0], c.args[1]) ? 0 : 1;
}

int GetVerb(const BoardctlCall& c) {
    if (!BoardPathArg(c.args[0])) return 2;
    // A link below the root may still point out of it.
    const std::string path = c.root + c.args[0];
    char real[PATH_MAX];
    // Resolves every link and fails for a missing file, so the comparison below works on the
    // file's real place.
    if (realpath(path.c_str(), real) == nullptr) return BoardctlFail("cannot read %s: %s", path.c_str(), strerror(errno));
    const std::string r = real;
    // Matching the prefix alone is not enough: with the root "/tmp/b", the path "/tmp/board/x"
    // starts the same way, but its next character is "o" and not "/". The test counts on c.root
    // being resolved too, which FindRoot does.
    if (r.compare(0, c.root.size(), c.root) != 0 || (r.size() > c.root.size() && r[c.root.size()] != '/')) {
        return BoardctlRefuse("%s leads out of the board root (to %s)", c.args[0].c_str(), real);
    }
    return Cat(r);
}

int Journal(const BoardctlCall& c) { return Cat(c.root + "/run/journal.log"); }

int Volume(const BoardctlCall& c) {
    // A card's figures: printed, or changed one KEY=VALUE at a time.
    const std::string& device = c.args[0];
    const std::string text = BoardVolumeText(c.root, device);
    // Checked before any KEY=VALUE is looked at, so a wrong device name is answered with the list
    // of known ones.
    if (text.empty()) {
        return BoardctlFail("volume: no volume '%s' (the board has %s)", device.c_str(),
                              Listing(c.root + "/run/volumes", "", ".vol").c_str());
    }
    if (c.args.size() == 1) {
        fputs(text.c_str(), stdout);
        return 0;
    }
    // Pairs are applied from left to right, each written before the next is looked at. In "ro=1
    // bogus" the first is stored, then the call ends with 2; a refused pair does not undo those
    // before it.
    for (size_t k = 1; k < c.args.size(); ++k) {
        const std::string& a = c.args[k];
        // Splits at the first "=", so a value may contain further ones.
        const size_t eq = a.find('=');
        if (eq == std::string::npos) return BoardctlRefuse("volume: '%s' is not KEY=VALUE", a.c_str());
        std::string error;
        if (!BoardVolumeSet(c.root, device, a.substr(0, eq), a.substr(eq + 1), &error)) {
            return BoardctlFail("%s", error.c_str());
        }
    }
    return 0;
}

int Card(const BoardctlCall& c) {
    // Takes the card out of its slot or puts it back, with the hot-plug
    // events the kernel would send.
    const std::string& v = c.args[0];
    if (v != "remove" && v != "insert") return BoardctlRefuse("card: '%s' is neither remove nor insert", v.c_str());
    std::string error, warning;
    const bool ok = v == "remove" ? BoardCardRemove(c.root, &error, &warning) : BoardCardInsert(c.root, &error, &warning);
    if (!ok) return BoardctlFail("%s", error.c_str());
    // A warning comes with a card that did move, so it is printed but the exit code stays 0.
    if (!warning.empty()) fprintf(stderr, "boardctl: the card is %s; %s\n", v == "remove" ? "out" : "in", warning.c_str());
    return 0;
}

// The root a verb works in: -r DIR or $BB_BOARD_ROOT, which must be one.
bool FindRoot(std::string* root) {
    // A folder given with -r wins; the environment is read only without one.
    if (root->empty()) {
        const char* env = getenv("BB_BOARD_ROOT");
        if (env == nullptr || *env == '\0') {
            BoardctlRefuse("no board root (-r DIR or BB_BOARD_ROOT)");
            return false;
        }
        *root = env;
    }
    char real[PATH_MAX];
    // The resolved form replaces what the user typed: absolute, without links or a trailing slash.
    // GetVerb's prefix test depends on that.
    if (realpath(root->c_str(), real) == nullptr || !BoardIsRoot(real)) {
        BoardctlRefuse("%s is not a board root (boardctl init DIR makes one)", root->c_str());
        return false;
    }
    *root = real;
    return true;
}

int Key(const BoardctlCall& c) {
    std::vector<char*> argv;
    // The pointers lead into c.args, which outlives the call. The cast only fits the argv-style
    // signature. No null pointer ends the list, so the callee has to go by the count.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    return BoardctlKey(c.root, static_cast<int>(argv.size()), argv.data());
}

int NetConfig(const BoardctlCall& c) {
    // The built-in network configuration of a program folder, once.
    std::string error;
    if (!BoardWriteNetConfig(c.args[0], &error)) return BoardctlFail("%s", error.c_str());
    return 0;
}

int Screen(const BoardctlCall& c) { return BoardctlScreen(c.root, c.args[0]); }

int Gps(const BoardctlCall& c) {
    // The table allows one or two arguments, so a size of two means the option was given.
    const bool keep = c.args.size() == 2;
    if (keep && c.args[1] != "keep-time") {
        return BoardctlRefuse("gps: '%s' is not keep-time; usage: boardctl gps FILE|- [keep-time]", c.args[1].c_str());
    }
    return BoardctlGps(c.root, c.args[0].c_str(), keep);
}

int Rearcam(const BoardctlCall& c) {
    const int rc = BoardctlRearcam(c.root, c.args[0].c_str(), c.args.size() == 2 ? c.args[1].c_str() : nullptr);
    // Code 2 is turned into the usage line here; other codes pass through unchanged.
    return rc == 2 ? BoardctlRefuse("usage: boardctl rearcam plug [CODE]|unplug") : rc;
}

}  // namespace

int BoardctlRefuse(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int code = Vprint(2, format, ap);
    va_end(ap);
    return code;
}

int BoardctlFail(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int code = Vprint(1, format, ap);
    va_end(ap);
    return code;
}

// Options come first, then the verb, then its arguments. The verb and argument count are checked
// before the root is looked for, so a mistyped call is reported as such even where no board root
// is set.
int main(int argc, char** argv) {
    int i = 1;
    std::string root;
    if (i < argc && (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (i < argc && strcmp(argv[i], "-r") == 0) {
        // An empty folder is refused here because FindRoot takes an empty root as "not given" and
        // would quietly use the environment's.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return BoardctlRefuse("-r needs a folder");
        root = argv[i + 1];
        i += 2;
    }
    if (i >= argc) {
        Usage(stderr);
        return 2;
    }
    const std::string verb = argv[i++];
    const Verb* found = nullptr;
    for (const Verb& v : kVerbs) {
        if (verb == v.name) found = &v;
    }
    if (found == nullptr) {
        BoardctlRefuse("unknown verb '%s'", verb.c_str());
        Usage(stderr);
        return 2;
    }
    BoardctlCall call;
    call.args.assign(argv + i, argv + argc);
    const int n = static_cast<int>(call.args.size());
    // A maxArgs of -1 skips the upper check, as for volume, which takes any number of pairs.
    if (n < found->minArgs || (found->maxArgs >= 0 && n > found->maxArgs)) {
        return BoardctlRefuse("wrong number of arguments; usage: boardctl %s", found->usage);
    }
    // init and netconfig skip this, as the folder they work on is their own argument; init's need
    // not be a board root yet.
    if (found->needsRoot && !FindRoot(&root)) return 2;
    call.root = root;
    return found->run(call);
}
