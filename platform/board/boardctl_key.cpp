/*
 * Presses a key by writing 0 to its GPIO value files, sleeping for the hold time and writing 1
 * again. The call blocks for the whole press, and the release depends on it running to its end.
 * Name and time are checked first, so a wrong call touches no line.
 */
#include "boardctl_key.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BoardInit.h"

namespace {

// The three buttons of this unit: active low GPIO lines.
struct KeyLine {
    const char* name;
    // A key may pull several lines: format is mic's 199 and wifi's 201 together.
    std::vector<int> gpios;
};
const KeyLine kKeys[] = {
    {"manual", {200}},
    {"mic", {199}},
    {"wifi", {201}},
    {"format", {199, 201}},
};

constexpr int kShortMs = 300;   // well inside 100-1999 ms at 100 ms polls
constexpr int kLongMs = 2500;   // past the 2 s long press and its next poll
constexpr int kMaxHoldMs = 600000;

// Writes the lines in list order and stops at the first that fails.
bool SetLines(const std::string& root, const std::vector<int>& gpios, const char* level) {
    for (int n : gpios) {
        if (!BoardSetValue(root, "/sys/class/gpio/gpio" + std::to_string(n) + "/value", level)) {
            fprintf(stderr, "boardctl: cannot write GPIO %d below %s\n", n, root.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int BoardctlKey(const std::string& root, int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string name = argv[0];
    const std::string how = argv[1];
    const KeyLine* key = nullptr;
    for (const KeyLine& k : kKeys) {
        if (name == k.name) key = &k;
    }
    if (key == nullptr) {
        fprintf(stderr, "boardctl: no key %s (manual, mic, wifi, format)\n", name.c_str());
        return 2;
    }
    long ms = 0;
    if (how == "short" && argc == 2) {
        ms = kShortMs;
    } else if (how == "long" && argc == 2) {
        ms = kLongMs;
    } else if (how == "hold" && argc == 3) {
        char* end = nullptr;
        ms = strtol(argv[2], &end, 10);
        // Text after the number is refused, and so is an overflow, since strtol then returns a
        // limit outside the range.
        if (end == argv[2] || *end != '\0' || ms < 1 || ms > kMaxHoldMs) {
            fprintf(stderr, "boardctl: hold time %s is not 1 to %d ms\n", argv[2], kMaxHoldMs);
            return 2;
        }
    } else {
        return 2;
    }
    if (!SetLines(root, key->gpios, "0")) return 1;
    // The longest hold, 600000 ms, makes 600000000 microseconds, which still fits 32 bits.
    usleep(static_cast<useconds_t>(ms) * 1000);
    return SetLines(root, key->gpios, "1") ? 0 : 1;
}
