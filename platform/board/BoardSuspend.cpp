/*
 * Plays one suspend of a host board by taking the next line off the wake-up script and applying
 * its words from left to right. Each word becomes a change of the clock, of an input file or of an
 * interrupt count. The shortened script is stored before the first word is applied.
 */
#include "BoardSuspend.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

#include "BoardClock.h"
#include "BoardI2cChip.h"
#include "BoardInit.h"
#include "BoardJournal.h"
#include "BoardPath.h"
#include "BoardPower.h"

namespace {

constexpr const char* kScript = "/run/wakeup";
constexpr const char* kInterrupts = "/proc/interrupts";

// Adds n to the count of the first /proc/interrupts line naming name, or
// appends such a line.
void CountInterrupts(const std::string& name, long long n) {
    std::string text;
    BoardReadText(kInterrupts, &text);
    std::istringstream in(text);
    std::string out, line;
    bool done = false;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        // The search starts at the colon, so the interrupt's own label cannot match; only the
        // first match is counted.
        if (!done && colon != std::string::npos && line.find(name, colon) != std::string::npos) {
            size_t a = colon + 1;
            while (a < line.size() && line[a] == ' ') ++a;
            size_t b = a;
            while (b < line.size() && isdigit(static_cast<unsigned char>(line[b]))) ++b;
            // For "99:   5  edge  acc" and n = 3, a and b enclose the "5", which becomes 8 while
            // the text around it stays. A line without digits there counts from 0.
            const long long count = atoll(line.substr(a, b - a).c_str()) + n;
            line = line.substr(0, a) + std::to_string(count) + line.substr(b);
            done = true;
        }
        out += line + "\n";
    }
    if (!done) out += " 99:          " + std::to_string(n) + "  sunxi_pio_edge  " + name + "\n";
    BoardWriteText(kInterrupts, out);
}

void Apply(const std::string& key, const std::string& value) {
    const std::string root = BoardRoot();
    if (key == "seconds") {
        BoardSetWallTime(BoardWallTime() + atol(value.c_str()));
        BoardI2cClockPass(atol(value.c_str()));
    } else if (key == "ignition" && (value == "on" || value == "off")) {
        // The ignition input reads 0 or less while the ignition is on.
        BoardSetValue(root, "/sys/devices/platform/soc/gpiokey/acc_raw", value == "on" ? "0" : "1");
    } else if (key == "voltage") {
        BoardSetValue(root, "/sys/devices/platform/gpadc_iio/gp1data", std::to_string(BoardAdcForVolts(atof(value.c_str()))));
    } else if (key == "gint") {
        CountInterrupts("gsensor", atoll(value.c_str()));
    } else if (key == "accint") {
        CountInterrupts("acc", atoll(value.c_str()));
    } else if (key == "shock") {
        if (atoi(value.c_str()) > 0) BoardI2cShockBus("/dev/i2c-3");
    } else if (key == "temp") {
        // The file holds thousandths of a degree: temp=45 is written as 45000. A fraction in the
        // script is dropped.
        BoardSetValue(root, "/sys/devices/virtual/thermal/thermal_zone0/temp", std::to_string(atol(value.c_str()) * 1000));
    } else {
        // An ignition value other than on or off ends here too; the rest of the line still
        // applies.
        BoardJournal("wake: %s=%s not understood, ignored", key.c_str(), value.c_str());
    }
}

}  // namespace

void BoardSuspendToMem() {
    if (!BoardIsHost()) return;
    std::string script;
    BoardReadText(kScript, &script);
    // Blank lines are no wake-ups.
    size_t start = script.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) BoardHostExit(kBoardExitSleep, "sleep");
    // Goes back to the start of the line: in "\n  seconds=5" the first character found is at 3,
    // the newline before it at 0, so the line starts at 1.
    start = script.rfind('\n', start);
    start = start == std::string::npos ? 0 : start + 1;
    const size_t end = script.find('\n', start);
    const std::string line = script.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Drops the blank lines passed over as well as the line itself.
    BoardWriteText(kScript, end == std::string::npos ? "" : script.substr(end + 1));
    BoardJournal("wake %s", line.c_str());
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word == "-") continue;
        const size_t eq = word.find('=');
        // A word without "=" gets an empty value, which the number conversions read as 0: a bare
        // "shock" does nothing.
        Apply(word.substr(0, eq), eq == std::string::npos ? "" : word.substr(eq + 1));
    }
}
