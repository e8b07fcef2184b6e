#include "BoardNet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "BoardPath.h"

namespace {

constexpr char kApName[] = "/run/net/ap_ssid";
constexpr char kApPass[] = "/run/net/ap_psk";

bool IsIpv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// The name becomes part of a board path: one plain path component only.
bool InterfaceExists(const std::string& name) {
    // IFNAMSIZ counts the closing null, so a name of that length is already too long for the
    // kernel.
    if (name.empty() || name.size() >= IFNAMSIZ || name.find('/') != std::string::npos || name == "." ||
        name == "..") {
        return false;
    }
    struct stat st {};
    return BoardStat(("/sys/class/net/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string AddressFile(const std::string& iface) { return "/run/net/" + iface + ".ipv4"; }

bool WriteModel(const std::string& path, const std::string& text) {
    // The result is ignored because the folder usually exists already; if it cannot be made, the
    // write below fails and reports it.
    BoardMkdir("/run/net", 0755);
    return BoardWriteText(path.c_str(), text + "\n");
}

std::string FirstLine(const char* path) {
    std::string text;
    if (!BoardReadText(path, &text, 256)) return "";
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

int Ifconfig(const std::vector<std::string>& args) {
    if (args.empty()) return 0;
    const std::string& iface = args[0];
    if (!InterfaceExists(iface)) {
        fprintf(stderr, "ifconfig: %s: error fetching interface information: Device not found\n", iface.c_str());
        return 1;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "netmask" || args[i] == "broadcast") {
            ++i;
        } else if (args[i] == "down") {
            BoardUnlink(AddressFile(iface).c_str());
        } else if (IsIpv4(args[i])) {
            if (!WriteModel(AddressFile(iface), args[i])) return 1;
        }
    }
    return 0;
}

bool WriteSecret(const char* path, const std::string& text) {
    BoardMkdir("/run/net", 0755);
    // The old file goes first, since opening an existing one would keep its mode; O_EXCL then
    // ensures that the file is new and made with 0600.
    BoardUnlink(path);
    const int fd = BoardOpen(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    const std::string line = text + "\n";
    const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return close(fd) == 0 && ok;
}

int ControlAp(const std::vector<std::string>& args) {
    if (args.size() >= 4 && args[0] == "start") {
        // args[1], the subnet, and whatever follows the pass phrase are accepted but not used by
        // the model. The name is written first, and if that fails the pass phrase is not written.
        return WriteModel(kApName, args[2]) && WriteSecret(kApPass, args[3]) ? 0 : 1;
    }
    if (!args.empty() && args[0] == "stop") {
        BoardUnlink(kApName);
        BoardUnlink(kApPass);
        return 0;
    }
    fprintf(stderr, "usage: control_ap start SUBNET NAME PASSPHRASE MIN MAX | control_ap stop\n");
    return 1;
}

int Iwgetid(const std::vector<std::string>& args) {
    const std::string name = FirstLine(kApName);
    if (name.empty()) return 255;  // not associated: no output
    bool raw = false;
    for (const auto& a : args) raw |= a == "-r";
    if (raw) {
        printf("%s\n", name.c_str());
    } else {
        printf("ESSID:\"%s\"\n", name.c_str());
    }
    return 0;
}

}  // namespace

bool BoardIfAddr(const char* iface, std::string* dotted) {
    if (iface == nullptr || dotted == nullptr) return false;
    if (BoardIsHost()) {
        if (!InterfaceExists(iface)) return false;
        const std::string addr = FirstLine(AddressFile(iface).c_str());
        // A missing, empty or malformed address file counts as no address, and *dotted stays as it
        // was.
        if (!IsIpv4(addr)) return false;
        *dotted = addr;
        return true;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", iface);  // at most 15 characters
    ifr.ifr_addr.sa_family = AF_INET;
    const int r = ioctl(fd, SIOCGIFADDR, &ifr);
    close(fd);
    if (r != 0) return false;
    char text[INET_ADDRSTRLEN] = "";
    sockaddr_in sin{};
    memcpy(&sin, &ifr.ifr_addr, sizeof sin);
    if (inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text) == nullptr) return false;
    *dotted = text;
    return true;
}

int BoardNetSecretArg(const std::string& name, const std::vector<std::string>& args) {
    // Has to match ControlAp, which takes the pass phrase from args[3] under the same condition.
    return name == "control_ap" && args.size() >= 4 && args[0] == "start" ? 3 : -1;
}

int BoardNetStub(const std::string& name, const std::vector<std::string>& args) {
    if (name == "ifconfig") return Ifconfig(args);
    if (name == "control_ap") return ControlAp(args);
    if (name == "iwgetid") return Iwgetid(args);
    return -1;
}
