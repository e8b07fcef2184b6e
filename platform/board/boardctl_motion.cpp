#include "boardctl_motion.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "BoardI2c.h"
#include "BoardInit.h"

namespace {

constexpr const char* kGsensorBus = "/dev/i2c-3";
// The recording engine looks for a motion mark about once a second.
constexpr const char* kMotionMark = "/run/qenbb/motion";

// Puts a mark for a running program and waits for it to be taken. A mark no
// one takes is removed again, so it cannot fire later by surprise.
bool Handed(const std::string& root, const std::string& boardPath, const std::string& value, int waitMs) {
    if (!BoardSetValue(root, boardPath, value)) return false;
    const std::string path = root + boardPath;
    for (int waited = 0; waited < waitMs; waited += 20) {
        if (access(path.c_str(), F_OK) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Taken between the last look and now: unlink finds nothing.
    return unlink(path.c_str()) != 0;
}

}  // namespace

int BoardctlShock(const BoardctlCall& c) {
    double g = 1.5;
    if (!c.args.empty()) {
        const char* text = c.args[0].c_str();
        char* end = nullptr;
        g = strtod(text, &end);
        // The chips measure up to 2 g.
        if (end == text || *end != '\0' || !std::isfinite(g) || g < 0.1 || g > 2.0) {
            return BoardctlRefuse("shock: '%s' is not a peak in g from 0.1 to 2", text);
        }
    }
    char value[32];
    snprintf(value, sizeof value, "%.3f", g);
    if (!Handed(c.root, BoardI2cShockPath(kGsensorBus), value, 2000)) {
        return BoardctlFail("no program reads the G-sensor on %s: the shock went unfelt", kGsensorBus);
    }
    return 0;
}

int BoardctlMotion(const BoardctlCall& c) {
    if (!Handed(c.root, kMotionMark, "1", 3000)) {
        return BoardctlFail("no recording watches for motion (the recorder does only while parking with motion "
                            "detection on): the motion went unseen");
    }
    return 0;
}
