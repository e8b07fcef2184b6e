#include "BoardStubs.h"

#include <iterator>

namespace {

struct Row {
    const char* name;
    BoardStubKind kind;
};

// Links only for tools that touch no path of their own accord.
constexpr Row kRows[] = {
    {"sh", BoardStubKind::kLink},         {"echo", BoardStubKind::kLink},
    {"printf", BoardStubKind::kLink},     {"grep", BoardStubKind::kLink},
    {"sed", BoardStubKind::kLink},        {"awk", BoardStubKind::kLink},
    {"cut", BoardStubKind::kLink},        {"tr", BoardStubKind::kLink},
    {"wc", BoardStubKind::kLink},         {"sleep", BoardStubKind::kLink},
    {"true", BoardStubKind::kLink},       {"false", BoardStubKind::kLink},
    {"test", BoardStubKind::kLink},       {"[", BoardStubKind::kLink},
    {"expr", BoardStubKind::kLink},       {"sort", BoardStubKind::kLink},
    {"uniq", BoardStubKind::kLink},       {"basename", BoardStubKind::kLink},
    {"dirname", BoardStubKind::kLink},    {"ps", BoardStubKind::kLink},
    {"seq", BoardStubKind::kLink},        {"sync", BoardStubKind::kLink},
    {"uname", BoardStubKind::kLink},
    {"cat", BoardStubKind::kHostTool},    {"head", BoardStubKind::kHostTool},
    {"tail", BoardStubKind::kHostTool},   {"ls", BoardStubKind::kHostTool},
    {"rm", BoardStubKind::kHostTool},     {"mkdir", BoardStubKind::kHostTool},
    {"rmdir", BoardStubKind::kHostTool},  {"cp", BoardStubKind::kHostTool},
    {"mv", BoardStubKind::kHostTool},     {"dd", BoardStubKind::kHostTool},
    {"tar", BoardStubKind::kHostTool},    {"touch", BoardStubKind::kHostTool},
    {"chmod", BoardStubKind::kHostTool},  {"find", BoardStubKind::kHostTool},
    {"gzip", BoardStubKind::kHostTool},   {"date", BoardStubKind::kHostTool},
    {"reboot", BoardStubKind::kRecord},   {"poweroff", BoardStubKind::kRecord},
    {"halt", BoardStubKind::kRecord},     {"insmod", BoardStubKind::kRecord},
    {"rmmod", BoardStubKind::kRecord},    {"ifconfig", BoardStubKind::kRecord},
    {"dhcpcd", BoardStubKind::kRecord},   {"control_ap", BoardStubKind::kRecord},
    {"iwgetid", BoardStubKind::kRecord},  {"fw_setenv", BoardStubKind::kRecord},
    {"fw_printenv", BoardStubKind::kRecord}, {"stty", BoardStubKind::kRecord},
    {"hwclock", BoardStubKind::kRecord},  {"amixer", BoardStubKind::kRecord},
    {"aplay", BoardStubKind::kRecord},    {"dmesg", BoardStubKind::kRecord},
    {"fuser", BoardStubKind::kRecord},    {"killall", BoardStubKind::kRecord},
    {"mount", BoardStubKind::kRecord},    {"umount", BoardStubKind::kRecord},
    {"mount.exfat", BoardStubKind::kRecord}, {"mkfs.fat", BoardStubKind::kRecord},
    {"mkfs.vfat", BoardStubKind::kRecord}, {"fsck.fat", BoardStubKind::kRecord},
};

}  // namespace

// Compares whole names, case included, so "mount" and "mount.exfat" are separate rows. The caller
// strips the folder first: "/bin/rm" would find nothing, "rm" gives kHostTool.
BoardStubKind BoardStubKindOf(const std::string& name) {
    for (const Row& r : kRows) {
        if (name == r.name) return r.kind;
    }
    // An unknown name is an ordinary answer, not an error.
    return BoardStubKind::kNone;
}

std::vector<std::string> BoardStubNames() {
    std::vector<std::string> names;
    for (const Row& r : kRows) names.emplace_back(r.name);
    return names;
}
