/*
 * Runs the system commands that bring up the dongle's interface, start or stop the access point
 * and start or stop the station address client. ConnectApUp sets the interface address, pauses,
 * then calls ConnectApStart, which builds its command from the texts loaded into gConnect. Two
 * flags in gConnect record what was started, and a stop without its flag only logs.
 */
#include <cstdio>
#include <string>

#include "BoardRunner.h"
#include "Connect.h"
#include "ConnectText.h"

namespace {

constexpr int kIfconfigPauseMs = 1000;
// Digits of the last three octets in "xx:xx:xx:xx:xx:xx".
constexpr int kMacDigits[] = {9, 10, 12, 13, 15, 16};

// The APIP value up to its last "." (the whole value when it has none).
std::string Subnet() {
    const std::string ip = gConnect.text[kConnectApip];
    // Of a.b.c.d this leaves a.b.c; ConnectApUp adds ".1" to it, while control_ap gets the three
    // parts alone.
    const size_t dot = ip.rfind('.');
    return dot == std::string::npos ? ip : ip.substr(0, dot);
}

}  // namespace

int ConnectApUp() {
    const std::string subnet = Subnet();
    ConnectLog(0, "ifconfig:%s\n",
               ("ifconfig " + std::string(gConnect.iface) + " " + subnet + ".1 netmask 255.255.255.0 up").c_str());
    BoardRun({"ifconfig", gConnect.iface, subnet + ".1", "netmask", "255.255.255.0", "up"});
    ConnectSleep(kIfconfigPauseMs);
    return ConnectApStart() == 1 ? 1 : 0;
}

int ConnectApStart() {
    int lowest = 1;
    int highest = 11;
    ConnectChannelRange(&lowest, &highest);
    printf("Min_Channel : %d, Max_Channel : %d\n", lowest, highest);
    fflush(stdout);
    const std::string subnet = Subnet();
    std::string name = ConnectUnquotedName(gConnect.ssid);
    if (gConnect.macSuffix) {
        char mac[256];
        if (ConnectGetMacAddress(mac, sizeof mac) != 1) {
            ConnectLog(-1, "address File is not existed!\n");
            // The 0 goes up through ConnectApUp, and the monitor's Poll then falls back to the
            // no-dongle state.
            return 0;
        }
        name += '_';
        for (int pos : kMacDigits) {
            const char c = mac[pos];
            // A text ending in "ab:cd:ef" adds "_abcdef" to the name. An empty text stops the loop
            // at its first digit, so the name then ends in "_".
            if (c == '\0' || c == '\n' || c == '\r') break;
            name += c;
        }
    }
    const std::string pass = ConnectUnquotedPass(gConnect.wpapsk);
    const std::string lo = std::to_string(lowest);
    const std::string hi = std::to_string(highest);
    // The pass phrase stays out of the log line.
    ConnectLog(0, "start ap:%s\n", ("control_ap start " + subnet + " \"" + name + "\" " + lo + " " + hi).c_str());
    // Counted from zero, the pass phrase is item 4 of this list, the number passed after it; keep
    // the two in step when the arguments change.
    BoardRun({"control_ap", "start", subnet, name, pass, lo, hi}, 4);
    gConnect.apRunning = 1;
    return 1;
}

void ConnectApStop() {
    if (!gConnect.apRunning) {
        ConnectLog(-1, "ap is not run\n");
        return;
    }
    ConnectLog(0, "stop ap:%s\n", "control_ap stop");
    BoardRun({"control_ap", "stop"});
    gConnect.apRunning = 0;
}

void ConnectDhcpStart() {
    constexpr int kLimitSeconds = 60;
    char line[128];
    snprintf(line, sizeof line, "dhcpcd -t %d %s", kLimitSeconds, gConnect.iface);
    ConnectLog(0, "start dhcpcd:%s\n", line);
    BoardRun({"dhcpcd", "-t", std::to_string(kLimitSeconds), gConnect.iface});
    gConnect.dhcpRunning = 1;
}

void ConnectDhcpStop() {
    if (!gConnect.dhcpRunning) {
        ConnectLog(-1, "dhcpcd is not run\n");
        return;
    }
    ConnectLog(0, "stop dhcpcd:%s\n", "killall dhcpcd");
    BoardRun({"killall", "dhcpcd"});
    gConnect.dhcpRunning = 0;
}
