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

#include "BoardChange.h"
#include "BoardI2cChip.h"
#include "BoardJournal.h"
#include "BoardPath.h"

namespace {

// Every chip of every bus, and which descriptor belongs to which bus.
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

struct Buses {
    std::recursive_mutex mutex;
    std::map<std::string, ShockSeen> shockSeen;
    std::map<std::string, std::map<int, std::unique_ptr<BoardI2cChip>>> chips;
    std::map<int, std::string> openBus;
    std::map<std::string, Table> tables;
    std::set<std::string> clashes;
};

Buses& TheBuses() {
    static Buses* b = new Buses;  // outlives the driver threads at exit
    return *b;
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
BoardI2cChip* ChipAt(const std::string& bus, const std::map<int, std::string>& table, int addr) {
    auto& chips = TheBuses().chips[bus];
    auto named = table.find(addr);
    auto have = chips.find(addr);
    if (named == table.end()) {
        // A chip taken off the bus starts from power-on when it comes back.
        if (have != chips.end()) chips.erase(have);
        return nullptr;
    }
    if (have != chips.end() && have->second->Model() == named->second) return have->second.get();
    std::unique_ptr<BoardI2cChip> chip = BoardI2cMakeChip(named->second);
    if (chip == nullptr) return nullptr;
    BoardI2cChip* p = chip.get();
    chips[addr] = std::move(chip);
    return p;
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
void TakeShock(const std::string& bus, const std::map<int, std::string>& table, int64_t count) {
    ShockSeen& seen = TheBuses().shockSeen[bus];
    if (count >= 0 && count == seen.count && seen.root == BoardRoot()) return;
    const std::string path = BoardI2cShockPath(bus.c_str());
    if (BoardAccess(path.c_str(), F_OK) != 0) {
        seen = {BoardRoot(), count};
        return;
    }
    std::string text;
    // A mark that could not be taken is looked for again at the next transfer.
    if (!BoardReadText(path.c_str(), &text, 64) || BoardUnlink(path.c_str()) != 0) return;
    seen = {BoardRoot(), count};
    const double g = atof(text.c_str());
    BoardJournal("i2c %s: shock %.2f g", bus.c_str(), g);
    for (const auto& entry : table) {
        if (BoardI2cChip* chip = ChipAt(bus, table, entry.first)) chip->Shock(static_cast<int>(g * 256.0));
    }
}

// The bus's table, read again only when its file changed. A table is a board
// value, so while the values' count stands the file is not looked at; when it
// moved (or the root has no counters) an unchanged file costs one fstat.
const std::map<int, std::string>& TableOf(const std::string& bus, int fd, int64_t count) {
    Table& t = TheBuses().tables[bus];
    if (count >= 0 && count == t.count && t.root == BoardRoot()) return t.chips;
    t.count = count;
    t.root = BoardRoot();
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    if (known && st.st_dev == t.dev && st.st_ino == t.ino && st.st_size == t.size &&
        st.st_mtim.tv_sec == t.mtime.tv_sec && st.st_mtim.tv_nsec == t.mtime.tv_nsec) {
        return t.chips;
    }
    t.chips = ParseTable(bus, ReadTable(fd));
    t.dev = known ? st.st_dev : 0;
    t.ino = known ? st.st_ino : 0;
    t.size = known ? st.st_size : -1;
    t.mtime = known ? st.st_mtim : timespec{};
    return t.chips;
}

}  // namespace

std::string BoardI2cShockPath(const char* busPath) {
    std::string name = busPath != nullptr ? busPath : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return "/run/i2c/" + name + ".shock";
}

int BoardI2cOpen(const char* busPath) {
    const int fd = BoardOpen(busPath, O_RDWR | O_CLOEXEC);
    if (fd < 0 || !BoardIsHost()) return fd;
    Buses& b = TheBuses();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    b.openBus[fd] = busPath;
    return fd;
}

int BoardI2cClose(int fd) {
    if (BoardIsHost()) {
        Buses& b = TheBuses();
        std::lock_guard<std::recursive_mutex> lock(b.mutex);
        b.openBus.erase(fd);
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
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    auto bus = b.openBus.find(fd);
    if (bus == b.openBus.end()) {
        errno = ENOTTY;
        return -1;
    }
    // The board values' count (taken before either file is looked at).
    const int64_t count = BoardChangeCount(BoardChange::kValues);
    const std::map<int, std::string>& table = TableOf(bus->second, fd, count);
    TakeShock(bus->second, table, count);
    for (unsigned i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& m = data->msgs[i];
        int offset = 0;
        BoardI2cChip* chip = ChipAt(bus->second, table, m.addr);
        // An address inside the span of a chip named below it.
        for (int base = m.addr - 1; chip == nullptr && base >= 0 && base >= m.addr - 7; --base) {
            if (table.count(base) == 0) continue;
            BoardI2cChip* below = ChipAt(bus->second, table, base);
            if (below != nullptr && below->AddressSpan() > m.addr - base) {
                chip = below;
                offset = m.addr - base;
            }
        }
        const bool ok = chip != nullptr && chip->Access(offset, (m.flags & I2C_M_RD) != 0, m.buf, m.len);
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
    return ChipAt(busPath, ParseTable(busPath, text), address);
}

void BoardI2cShockBus(const char* busPath) {
    std::string text;
    if (!BoardReadText(busPath, &text, 16384)) return;
    Buses& b = TheBuses();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    const std::map<int, std::string> table = ParseTable(busPath, text);
    for (const auto& entry : table) {
        if (BoardI2cChip* chip = ChipAt(busPath, table, entry.first)) chip->Shock();
    }
}

void BoardI2cTimePassed(long long seconds) {
    Buses& b = TheBuses();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    for (auto& bus : b.chips) {
        for (auto& chip : bus.second) chip.second->TimePassed(seconds);
    }
}

void BoardI2cWallTimeSet(long long seconds) { BoardI2cTimePassed(-seconds); }

std::recursive_mutex& BoardI2cMutex() { return TheBuses().mutex; }
