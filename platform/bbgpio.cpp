#include "bbgpio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "BoardJournal.h"
#include "BoardPath.h"

struct BbGpio {
    int n;
    std::string dir;
    std::string value;  // dir + "/value"
    // On a host: the level this handle last drove and the value file it left,
    // so driving the same level again, which changes nothing on the board,
    // costs one look at the file instead of a new file and a rename. Every
    // drive is journaled all the same.
    std::mutex mutex;
    int driven = -1;
    struct stat left {};
};

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

struct BbAdc {
    int ch;
};

BbGpio* bbGpioInit(int n) {
    if (n < 0) return nullptr;
    std::string dir = "/sys/class/gpio/gpio" + std::to_string(n);
    struct stat st {};
    if (BoardStat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto* gpio = new BbGpio;
    gpio->n = n;
    gpio->dir = dir;
    gpio->value = dir + "/value";
    return gpio;
}

int bbGpioDirection(BbGpio* gpio, int dir, int value) {
    if (gpio == nullptr) return -1;
    if (!BoardWriteText((gpio->dir + "/direction").c_str(), dir == 1 ? "out\n" : "in\n")) return -1;
    if (dir == 1) return bbGpioSetValue(gpio, value);
    return 1;
}

int bbGpioSetValue(BbGpio* gpio, int value) {
    if (gpio == nullptr) return -1;
    const int v = value != 0 ? 1 : 0;
    const std::string& path = gpio->value;
    std::lock_guard<std::mutex> lock(gpio->mutex);
    struct stat now {};
    // Anyone else's write of the line (boardctl, another handle) leaves another file.
    const char* text = v != 0 ? "1\n" : "0\n";
    if (BoardIsHost() && gpio->driven == v && BoardStat(path.c_str(), &now) == 0 && SameFile(now, gpio->left)) {
        if (!BoardRoot().empty()) BoardJournalAttr(path.c_str(), text);
        BoardJournal("gpio %d %d", gpio->n, v);
        return 1;
    }
    gpio->driven = -1;
    if (!BoardWriteText(path.c_str(), text)) return -1;
    BoardJournal("gpio %d %d", gpio->n, v);
    if (BoardIsHost() && BoardStat(path.c_str(), &gpio->left) == 0) gpio->driven = v;
    return 1;
}

// One read of the value file, as a poll of the line costs on the board.
int bbGpioGetValue(BbGpio* gpio) {
    if (gpio == nullptr) return -1;
    const int fd = BoardOpen(gpio->value.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    close(fd);
    if (n != 1) return -1;
    return c == '0' ? 0 : 1;
}

void bbGpioDeinit(BbGpio* gpio) { delete gpio; }

BbAdc* bbAdcInit(int ch) { return ch < 0 ? nullptr : new BbAdc{ch}; }

void bbAdcDeinit(BbAdc* adc) { delete adc; }
