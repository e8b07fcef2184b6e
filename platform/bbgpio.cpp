#include "bbgpio.h"

#include <sys/stat.h>

#include <string>

#include "BoardJournal.h"
#include "BoardPath.h"

struct BbGpio {
    int n;
    std::string dir;
};

struct BbAdc {
    int ch;
};

BbGpio* bbGpioInit(int n) {
    if (n < 0) return nullptr;
    std::string dir = "/sys/class/gpio/gpio" + std::to_string(n);
    struct stat st {};
    if (BoardStat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    return new BbGpio{n, dir};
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
    if (!BoardWriteText((gpio->dir + "/value").c_str(), v != 0 ? "1\n" : "0\n")) return -1;
    BoardJournal("gpio %d %d", gpio->n, v);
    return 1;
}

int bbGpioGetValue(BbGpio* gpio) {
    if (gpio == nullptr) return -1;
    std::string text;
    if (!BoardReadText((gpio->dir + "/value").c_str(), &text, 16) || text.empty()) return -1;
    return text[0] == '0' ? 0 : 1;
}

void bbGpioDeinit(BbGpio* gpio) { delete gpio; }

BbAdc* bbAdcInit(int ch) { return ch < 0 ? nullptr : new BbAdc{ch}; }

void bbAdcDeinit(BbAdc* adc) { delete adc; }
