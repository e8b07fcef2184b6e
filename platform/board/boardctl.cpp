// boardctl: makes a host board root and changes its values while the system
// runs in it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoardCard.h"
#include "BoardInit.h"
#include "BoardVolume.h"
#include "boardctl_screen.h"

namespace {

int Usage() {
    fprintf(stderr,
            "usage: boardctl init DIR\n"
            "       boardctl [-r DIR] ignition on|off\n"
            "       boardctl [-r DIR] voltage VOLTS\n"
            "       boardctl [-r DIR] gpio N VALUE\n"
            "       boardctl [-r DIR] set BOARD_PATH VALUE\n"
            "       boardctl [-r DIR] get BOARD_PATH\n"
            "       boardctl [-r DIR] journal\n"
            "       boardctl [-r DIR] volume DEVICE [KEY=VALUE ...]\n"
            "       boardctl [-r DIR] card remove|insert\n"
            "       boardctl [-r DIR] screen FILE.png\n"
            "DIR defaults to $BB_BOARD_ROOT.\n");
    return 2;
}

bool Set(const std::string& root, const std::string& path, const std::string& value) {
    if (!BoardSetValue(root, path, value)) {
        fprintf(stderr, "boardctl: cannot write %s below %s\n", path.c_str(), root.c_str());
        return false;
    }
    return true;
}

int Cat(const std::string& path) {
    FILE* f = fopen(path.c_str(), "re");
    if (f == nullptr) {
        fprintf(stderr, "boardctl: cannot read %s\n", path.c_str());
        return 1;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) fwrite(buf, 1, n, stdout);
    fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    std::string root;
    if (i + 1 < argc && strcmp(argv[i], "-r") == 0) {
        root = argv[i + 1];
        i += 2;
    }
    if (i >= argc) return Usage();
    const std::string verb = argv[i++];
    const int left = argc - i;

    if (verb == "init") {
        if (left != 1) return Usage();
        std::string error;
        if (!BoardInit(argv[i], "", &error)) {
            fprintf(stderr, "boardctl: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    if (root.empty()) {
        const char* env = getenv("BB_BOARD_ROOT");
        if (env == nullptr || *env == '\0') {
            fprintf(stderr, "boardctl: no board root (-r DIR or BB_BOARD_ROOT)\n");
            return 2;
        }
        root = env;
    }

    if (verb == "ignition" && left == 1) {
        const std::string v = argv[i];
        if (v != "on" && v != "off") return Usage();
        // The ignition input reads 0 or less while the ignition is on.
        return Set(root, "/sys/devices/platform/soc/gpiokey/acc_raw", v == "on" ? "0" : "1") ? 0 : 1;
    }
    if (verb == "voltage" && left == 1) {
        char* end = nullptr;
        double volts = strtod(argv[i], &end);
        if (end == argv[i] || *end != '\0' || volts < 0 || volts > 40) return Usage();
        return Set(root, "/sys/devices/platform/gpadc_iio/gp1data", std::to_string(BoardAdcForVolts(volts))) ? 0 : 1;
    }
    if (verb == "gpio" && left == 2) {
        const std::string n = argv[i];
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return Usage();
        return Set(root, "/sys/class/gpio/gpio" + n + "/value", argv[i + 1]) ? 0 : 1;
    }
    if (verb == "set" && left == 2) {
        if (argv[i][0] != '/') return Usage();
        return Set(root, argv[i], argv[i + 1]) ? 0 : 1;
    }
    if (verb == "get" && left == 1) {
        if (argv[i][0] != '/') return Usage();
        return Cat(root + argv[i]);
    }
    if (verb == "journal" && left == 0) return Cat(root + "/run/journal.log");
    if (verb == "volume" && left >= 1) {
        // A card's figures: printed, or changed one KEY=VALUE at a time.
        const std::string device = argv[i];
        if (left == 1) {
            const std::string text = BoardVolumeText(root, device);
            if (text.empty()) {
                fprintf(stderr, "boardctl: no volume %s\n", device.c_str());
                return 1;
            }
            fputs(text.c_str(), stdout);
            return 0;
        }
        for (int k = i + 1; k < argc; ++k) {
            const char* eq = strchr(argv[k], '=');
            if (eq == nullptr) return Usage();
            std::string error;
            if (!BoardVolumeSet(root, device, std::string(argv[k], static_cast<size_t>(eq - argv[k])), eq + 1, &error)) {
                fprintf(stderr, "boardctl: %s\n", error.c_str());
                return 1;
            }
        }
        return 0;
    }
    if (verb == "card" && left == 1) {
        // Takes the card out of its slot or puts it back, with the hot-plug
        // events the kernel would send.
        const std::string v = argv[i];
        if (v != "remove" && v != "insert") return Usage();
        std::string error, warning;
        const bool ok = v == "remove" ? BoardCardRemove(root, &error, &warning) : BoardCardInsert(root, &error, &warning);
        if (!ok) {
            fprintf(stderr, "boardctl: %s\n", error.c_str());
            return 1;
        }
        if (!warning.empty()) fprintf(stderr, "boardctl: the card is %s; %s\n", v == "remove" ? "out" : "in", warning.c_str());
        return 0;
    }
    if (verb == "screen" && left == 1) return BoardctlScreen(root, argv[i]);
    return Usage();
}
