#include "BoardI2c.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BoardChange.h"
#include "BoardI2cChip.h"
#include "BoardJournal.h"
#include "BoardPath.h"

namespace {

// A bus table as last read, and which file it was read from: boardctl writes a
// table beside the old one and renames it, so a new table is a new file.
struct Table {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    std::map<int, std::string> chips;
    // The board values' count and root when the file was last looked at.
    std::string root;
    int64_t count = -1;
};

// The board values' change count when a bus last looked for a shock mark.
struct ShockSeen {
    std::string root;
    int64_t count = -1;
};

// Where a message to an address goes: a chip and the address's offset from
// the chip's own, as of a generation of the chips.
struct Route {
    uint64_t generation = 0;
    BoardI2cChip* chip = nullptr;
    int offset = 0;
};

// One bus: its table, its chips, the routes of its addresses, and the host
// path of its device under the root it was last opened in.
struct Bus {
    std::string path;
    Table table;
    ShockSeen shockSeen;
    std::map<int, std::unique_ptr<BoardI2cChip>> chips;
    Route routes[128];
    std::string hostRoot, hostPath;
};

struct Buses {
    std::recursive_mutex mutex;
    std::map<std::string, Bus> buses;
    // The bus of each open descriptor, indexed by descriptor.
    std::vector<Bus*> openBus;
    std::set<std::string> clashes;
    // Moves whenever a chip is made or taken off a bus: the routes are
    // looked up again.
    uint64_t generation = 1;
    Bus* last = nullptr;  // the bus of the last lookup by path
};

Buses& TheBuses() {
    static Buses* b = new Buses;  // outlives the driver threads at exit
    return *b;
}

Bus& BusOf(const char* path) {
    Buses& b = TheBuses();
    // A driver opens the same bus again and again.
    if (b.last != nullptr && b.last->path == path) return *b.last;
    Bus& bus = b.buses[path];
    if (bus.path.empty()) bus.path = path;
    b.last = &bus;
    return bus;
}

// "<hex address> <model>" lines: address -> model, first one wins.
std::map<int, std::string> ParseTable(const std::string& bus, const std::string& text) {
    std::map<int, std::string> table;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        char* rest = nullptr;
        const long addr = strtol(line.c_str(), &rest, 16);
        if (rest == line.c_str() || addr < 0 || addr > 0x7f) continue;
        std::string model;
        for (const char* p = rest; *p != '\0'; ++p) {
            if (*p != ' ' && *p != '\t' && *p != '\r') model += *p;
        }
        if (model.empty()) continue;
        if (!table.emplace(static_cast<int>(addr), model).second) {
            const std::string key = bus + " " + std::to_string(addr);
            if (TheBuses().clashes.insert(key).second) {
                BoardJournal("i2c %s: a second chip at 0x%02lx refused", bus.c_str(), addr);
            }
        }
    }
    return table;
}

// The chip the table names at addr, made or kept; null when none is named.
BoardI2cChip* ChipAt(Bus& bus, const std::map<int, std::string>& table, int addr) {
    auto& chips = bus.chips;
    auto named = table.find(addr);
    auto have = chips.find(addr);
    if (named == table.end()) {
        // A chip taken off the bus starts from power-on when it comes back.
        if (have != chips.end()) {
            chips.erase(have);
            ++TheBuses().generation;
        }
        return nullptr;
    }
    if (have != chips.end() && have->second->Model() == named->second) return have->second.get();
    std::unique_ptr<BoardI2cChip> chip = BoardI2cMakeChip(named->second);
    if (chip == nullptr) return nullptr;
    BoardI2cChip* p = chip.get();
    chips[addr] = std::move(chip);
    ++TheBuses().generation;
    return p;
}

// Where a message to addr goes on the bus with its current table: the chip
// named there, or one named below it whose span takes in addr. Kept until a
// chip is made or taken off, or the table is read again.
const Route& RouteOf(Bus& bus, int addr) {
    Route& r = bus.routes[addr & 0x7f];
    if (r.generation == TheBuses().generation) return r;
    const std::map<int, std::string>& table = bus.table.chips;
    BoardI2cChip* chip = ChipAt(bus, table, addr);
    int offset = 0;
    for (int base = addr - 1; chip == nullptr && base >= 0 && base >= addr - 7; --base) {
        if (table.count(base) == 0) continue;
        BoardI2cChip* below = ChipAt(bus, table, base);
        if (below != nullptr && below->AddressSpan() > addr - base) {
            chip = below;
            offset = addr - base;
        }
    }
    // The lookups above may have made chips: the route is stamped after them.
    r.chip = chip;
    r.offset = offset;
    r.generation = TheBuses().generation;
    return r;
}

std::string ReadTable(int fd) {
    std::string text;
    char buf[1024];
    off_t off = 0;
    for (;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, off);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        off += n;
        // A short read is the end of the table.
        if (static_cast<size_t>(n) < sizeof buf || text.size() > 16384) break;
    }
    return text;
}

// An outside shock waiting for the bus: taken once, felt by each chip.
// The mark is a board value that boardctl sets, so the bus looks for it only
// when the values' count moved (or always, where the root has no counters).
void TakeShock(Bus& bus, int64_t count, const std::string& root) {
    ShockSeen& seen = bus.shockSeen;
    if (count >= 0 && count == seen.count && seen.root == root) return;
    const std::string path = BoardI2cShockPath(bus.path.c_str());
    if (BoardAccess(path.c_str(), F_OK) != 0) {
        seen = {root, count};
        return;
    }
    std::string text;
    // A mark that could not be taken is looked for again at the next transfer.
    if (!BoardReadText(path.c_str(), &text, 64) || BoardUnlink(path.c_str()) != 0) return;
    seen = {root, count};
    const double g = atof(text.c_str());
    BoardJournal("i2c %s: shock %.2f g", bus.path.c_str(), g);
    const std::map<int, std::string> table = bus.table.chips;
    for (const auto& entry : table) {
        if (BoardI2cChip* chip = ChipAt(bus, table, entry.first)) chip->Shock(static_cast<int>(g * 256.0));
    }
}

// The bus's table, read again only when its file changed. A table is a board
// value, so while the values' count stands the file is not looked at; when it
// moved (or the root has no counters) an unchanged file costs one fstat.
void LoadTable(Bus& bus, int fd, int64_t count, const std::string& root) {
    Table& t = bus.table;
    if (count >= 0 && count == t.count && t.root == root) return;
    t.count = count;
    t.root = root;
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    if (known && st.st_dev == t.dev && st.st_ino == t.ino && st.st_size == t.size &&
        st.st_mtim.tv_sec == t.mtime.tv_sec && st.st_mtim.tv_nsec == t.mtime.tv_nsec) {
        return;
    }
    t.chips = ParseTable(bus.path, ReadTable(fd));
    t.dev = known ? st.st_dev : 0;
    t.ino = known ? st.st_ino : 0;
    t.size = known ? st.st_size : -1;
    t.mtime = known ? st.st_mtim : timespec{};
    // Routes follow the new table.
    ++TheBuses().generation;
}

}  // namespace

std::string BoardI2cShockPath(const char* busPath) {
    std::string name = busPath != nullptr ? busPath : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return "/run/i2c/" + name + ".shock";
}

int BoardI2cOpen(const char* busPath) {
    if (!BoardIsHost() || busPath == nullptr) return BoardOpen(busPath, O_RDWR | O_CLOEXEC);
    Buses& b = TheBuses();
    const std::string& root = BoardRoot();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    Bus& bus = BusOf(busPath);
    int fd;
    if (!root.empty() && bus.hostRoot == root && !bus.hostPath.empty()) {
        // The device's host path as mapped at the bus's last open in this root.
        fd = open(bus.hostPath.c_str(), O_RDWR | O_CLOEXEC);
    } else {
        fd = BoardOpen(busPath, O_RDWR | O_CLOEXEC);
        bus.hostRoot = root;
        bus.hostPath = root.empty() ? std::string() : BoardPath(busPath);
    }
    if (fd < 0) return fd;
    if (static_cast<size_t>(fd) >= b.openBus.size()) b.openBus.resize(static_cast<size_t>(fd) + 16, nullptr);
    b.openBus[static_cast<size_t>(fd)] = &bus;
    return fd;
}

int BoardI2cClose(int fd) {
    if (BoardIsHost() && fd >= 0) {
        Buses& b = TheBuses();
        std::lock_guard<std::recursive_mutex> lock(b.mutex);
        if (static_cast<size_t>(fd) < b.openBus.size()) b.openBus[static_cast<size_t>(fd)] = nullptr;
    }
    return close(fd);
}

int BoardI2cTransfer(int fd, struct i2c_rdwr_ioctl_data* data) {
    if (!BoardIsHost()) return ioctl(fd, I2C_RDWR, data);
    if (data == nullptr || data->msgs == nullptr || data->nmsgs == 0 || data->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
        errno = EINVAL;
        return -1;
    }
    Buses& b = TheBuses();
    // The board values' count (taken before either file is looked at).
    const int64_t count = BoardChangeCount(BoardChange::kValues);
    const std::string& root = BoardRoot();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    Bus* bus = fd >= 0 && static_cast<size_t>(fd) < b.openBus.size() ? b.openBus[static_cast<size_t>(fd)] : nullptr;
    if (bus == nullptr) {
        errno = ENOTTY;
        return -1;
    }
    LoadTable(*bus, fd, count, root);
    TakeShock(*bus, count, root);
    for (unsigned i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& m = data->msgs[i];
        const Route& r = RouteOf(*bus, m.addr);
        const bool ok = r.chip != nullptr && r.chip->Access(r.offset, (m.flags & I2C_M_RD) != 0, m.buf, m.len);
        if (!ok) {
            errno = ENXIO;
            return -1;
        }
    }
    return static_cast<int>(data->nmsgs);
}

BoardI2cChip* BoardI2cFindChip(const char* busPath, int address) {
    std::string text;
    if (!BoardReadText(busPath, &text, 16384)) return nullptr;
    Buses& b = TheBuses();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    return ChipAt(BusOf(busPath), ParseTable(busPath, text), address);
}

void BoardI2cShockBus(const char* busPath) {
    std::string text;
    if (!BoardReadText(busPath, &text, 16384)) return;
    Buses& b = TheBuses();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    Bus& bus = BusOf(busPath);
    const std::map<int, std::string> table = ParseTable(busPath, text);
    for (const auto& entry : table) {
        if (BoardI2cChip* chip = ChipAt(bus, table, entry.first)) chip->Shock();
    }
}

void BoardI2cTimePassed(long long seconds) {
    Buses& b = TheBuses();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    for (auto& bus : b.buses) {
        for (auto& chip : bus.second.chips) chip.second->TimePassed(seconds);
    }
}

void BoardI2cWallTimeSet(long long seconds) { BoardI2cTimePassed(-seconds); }

std::recursive_mutex& BoardI2cMutex() { return TheBuses().mutex; }
