/*
 * Finds the dongle in the kernel's USB device list, reads the interface's IP and MAC addresses,
 * checks the running network name, loads the driver modules and switches the power line. The
 * monitor repeats the detection, address and name checks, while the modules are loaded once at
 * start-up. Results differ on failure: ConnectGetIpAddress gives -1, the other checks 0. The power
 * handle and the last name answer stay in gConnect for later calls.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BoardNet.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "Connect.h"
#include "ConnectText.h"
#include "bbgpio.h"

namespace {

constexpr char kUsbDevices[] = "/sys/kernel/debug/usb/devices";
constexpr int kNameTries = 10;
constexpr int kNameRetryMs = 100;

// A run of blanks or tabs counts as one separator, so "a.ko  x=1" gives two words and a blank text
// gives none.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        const size_t b = s.find_first_not_of(" \t", i);
        if (b == std::string::npos) break;
        const size_t e = s.find_first_of(" \t", b);
        words.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        i = e == std::string::npos ? s.size() : e;
    }
    return words;
}

}  // namespace

int ConnectDongleDetect(int verbose) {
    if (BoardAccess(kUsbDevices, F_OK) != 0) {
        ConnectLog(-1, "%s file is not exist\n", kUsbDevices);
        return 0;
    }
    int result = 0;
    if (FILE* f = BoardFopen(kUsbDevices, "r")) {
        char line[256];
        while (fgets(line, sizeof line, f) != nullptr) {
            // A later match replaces an earlier one, except that 902d ends the search at once.
            if (strstr(line, "ProdID=8179") != nullptr) {
                result = 0x8179;
            } else if (strstr(line, "ProdID=c821") != nullptr) {
                result = 0xc821;
            } else if (strstr(line, "ProdID=c811") != nullptr) {
                result = 0xc811;
            } else if (strstr(line, "ProdID=902d") != nullptr) {
                result = 0x902d;
                break;
            }
            // The kernel lists a device's product text after its ProdID line, so by the time a
            // wlan product is reached its ID has been seen, and reading can stop.
            if (strcasestr(line, "product") != nullptr && strcasestr(line, "wlan") != nullptr) break;
        }
        fclose(f);
    }
    if (result > 0) {
        // Logged in decimal: 0x8179 appears as 33145.
        if (verbose) ConnectLog(0, "WIFI DONGLE ProdID : %d\n", result);
        return result;
    }
    if (verbose) ConnectLog(0, "WIFI DONGLE is not detect\n");
    return 0;
}

int ConnectGetIpAddress(const char* iface, char* text, size_t textSize) {
    char name[16];  // the kernel's interface names hold at most 15 characters
    ConnectCopyCut(name, sizeof name, iface);
    std::string address;
    if (!BoardIfAddr(name, &address)) {
        ConnectLog(-1, "ioctl() SIOCGIFADDR error\n");
        return -1;
    }
    ConnectCopyCut(text, textSize, address.c_str());
    return 1;
}

int ConnectGetMacAddress(char* text, int length) {
    char path[128];
    snprintf(path, sizeof path, "/sys/class/net/%s/address", gConnect.iface);
    FILE* f = BoardFopen(path, "r");
    if (f == nullptr) {
        printf("%s open fail\n", path);
        fflush(stdout);
        return 0;
    }
    // Cleared first, so a read that yields nothing leaves an empty text although the result is
    // still 1; ConnectApStart relies on this when it picks out the digits.
    memset(text, 0, static_cast<size_t>(length));
    if (fgets(text, length, f) != nullptr) ConnectLog(0, "WIFI MAC ADDRESS:%s", text);
    fclose(f);
    return 1;
}

int ConnectCheckApName(const char* name, int length) {
    std::string last;
    for (int i = 0; i < kNameTries; ++i) {
        std::string out;
        // A missing answer costs a pause of 100 ms, up to a second over ten tries; a wrong name is
        // asked for again without a pause.
        if (BoardRunCapture({"iwgetid", "-r"}, &out, 1024) < 0 || out.empty()) {
            ConnectSleep(kNameRetryMs);
            continue;
        }
        last = out.substr(0, out.find('\n'));
        // Kept even when it does not match, because the monitor's status line prints it.
        snprintf(gConnect.nameAnswer, sizeof gConnect.nameAnswer, "\"%s\"", last.c_str());
        // The closing quote of the stored name is not compared, so the running
        // name may go on after it (the MAC digits).
        if (length > 1 && strncmp(gConnect.nameAnswer, name, static_cast<size_t>(length - 1)) == 0) return 1;
    }
    ConnectLog(0, "AP is not detect : %s\n", last.c_str());
    return 0;
}

// "a.ko,b.ko x=1" runs insmod a.ko, then insmod b.ko x=1. The order in the text matters, since
// insmod does not load the modules another one depends on. Empty pieces between commas are
// skipped.
void ConnectLoadDrivers() {
    char value[kConnectTextMax + 1];
    ConnectCopyCut(value, sizeof value, gConnect.text[kConnectApDriver]);
    const std::string all = value;
    size_t start = 0;
    for (;;) {
        const size_t comma = all.find(',', start);
        const std::string piece = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::vector<std::string> argv = Words(piece);
        if (!argv.empty()) {
            ConnectLog(0, "ap driver:%s\n", ("insmod " + piece).c_str());
            argv.insert(argv.begin(), "insmod");
            BoardRun(argv);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

void ConnectPower(int on) {
    // The handle is taken once and reused; ConnectMain releases it at the end. After a failed
    // attempt it stays null, so the next switch tries again.
    if (gConnect.power == nullptr) {
        gConnect.power = bbGpioInit(kConnectPowerGpio);
        if (gConnect.power == nullptr) {
            ConnectLog(-1, "WIFI POWER bbGpioInit(%d) returns NULL!\n", kConnectPowerGpio);
            return;
        }
    }
    bbGpioDirection(gConnect.power, 1, on);
    bbGpioSetValue(gConnect.power, on);
    ConnectLog(0, "WIFI POWER %s\n", on ? "ON" : "OFF");
}
