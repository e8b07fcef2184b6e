#include "boardctl_touch.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BoardPath.h"
#include "BoardSerial.h"
#include "BoardTouch.h"
#include "boardctl.h"

namespace {

constexpr int kDisplayWidth = 480, kDisplayHeight = 320;
// The reader's calibrated frame is the portrait panel: display x is panel
// y, display y is the panel width less panel x.
constexpr int kPanelWidth = 320;
constexpr int kTapMs = 100;
constexpr int kMaxHoldMs = 60000;
// A pressed panel reports a sample about every 20 ms.
constexpr int kSampleMs = 20;
constexpr char kDefaultDevice[] = "/dev/ttyTS0";
constexpr char kDefaultCalibFile[] = "/mnt/userdata/pointercal";

bool ParseInt(const char* text, long low, long high, long* out) {
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// tslib's linear module: x = (p2 + p0 rx + p1 ry) / p6, y = (p5 + p3 rx + p4 ry) / p6.
struct Linear {
    int64_t p[7];
    void Apply(int64_t rx, int64_t ry, int64_t* x, int64_t* y) const {
        *x = (p[2] + p[0] * rx + p[1] * ry) / p[6];
        *y = (p[5] + p[3] * rx + p[4] * ry) / p[6];
    }
};

// The panel's own raw mapping, before any calibration: its 12-bit readings
// span the 320 x 480 panel, as pointercal's linear terms (panel = raw x 320 /
// 4096, raw y x 480 / 4096).
constexpr Linear kNominal{{320 * 65536 / 4096, 0, 0, 0, 480 * 65536 / 4096, 0, 65536}};

bool ReadLinear(const char* path, Linear* lin) {
    std::string text;
    if (!BoardReadText(path, &text, 4096)) return false;
    const char* at = text.c_str();
    for (int64_t& v : lin->p) {
        char* end = nullptr;
        errno = 0;
        v = strtoll(at, &end, 10);
        if (end == at || errno != 0) return false;
        at = end;
    }
    return lin->p[6] != 0;
}

// The raw sample that the calibration takes to the calibrated point (sx, sy):
// the inverse of the 2x2 and the offset, aimed at the middle of the point and
// checked with tslib's own integer sums.
bool Invert(const Linear& lin, int sx, int sy, int* rx, int* ry) {
    const double a = static_cast<double>(lin.p[0]), b = static_cast<double>(lin.p[1]);
    const double c = static_cast<double>(lin.p[3]), d = static_cast<double>(lin.p[4]);
    const double det = a * d - b * c;
    if (std::fabs(det) < 1e-9) return false;
    const double half = static_cast<double>(lin.p[6]) / 2;
    const double u = sx * static_cast<double>(lin.p[6]) + half - static_cast<double>(lin.p[2]);
    const double v = sy * static_cast<double>(lin.p[6]) + half - static_cast<double>(lin.p[5]);
    const double fx = (d * u - b * v) / det, fy = (a * v - c * u) / det;
    // A raw sample is 16 bits.
    if (!(fx > -4 && fx < 0x10003 && fy > -4 && fy < 0x10003)) return false;
    const long gx = std::lround(fx), gy = std::lround(fy);
    for (int r = 0; r <= 3; ++r) {
        for (long x = gx - r; x <= gx + r; ++x) {
            for (long y = gy - r; y <= gy + r; ++y) {
                if (x < 0 || y < 0 || x > 0xffff || y > 0xffff) continue;
                int64_t cx = 0, cy = 0;
                lin.Apply(x, y, &cx, &cy);
                if (cx == sx && cy == sy) {
                    *rx = static_cast<int>(x);
                    *ry = static_cast<int>(y);
                    return true;
                }
            }
        }
    }
    return false;
}

bool PutSample(int fd, bool pressed, int x, int y) {
    const auto p = BoardTouchPacket(pressed, x, y);
    return write(fd, p.data(), p.size()) == static_cast<ssize_t>(p.size());
}

}  // namespace

int BoardctlTouch(const BoardctlCall& c) {
    const std::vector<std::string>& a = c.args;
    long x = 0, y = 0, hold = kTapMs;
    if (a.size() != 2 && a.size() != 4) return BoardctlRefuse("usage: boardctl touch X Y [hold MS]");
    if (!ParseInt(a[0].c_str(), 0, kDisplayWidth - 1, &x) || !ParseInt(a[1].c_str(), 0, kDisplayHeight - 1, &y))
        return BoardctlRefuse("%s %s is not a point of the %dx%d display", a[0].c_str(), a[1].c_str(), kDisplayWidth,
                              kDisplayHeight);
    if (a.size() == 4 && (a[2] != "hold" || !ParseInt(a[3].c_str(), 1, kMaxHoldMs, &hold)))
        return BoardctlRefuse("usage: boardctl touch X Y [hold MS] (MS from 1 to %d)", kMaxHoldMs);

    BoardSetRoot(c.root);
    const char* calib = getenv("TSLIB_CALIBFILE");
    if (calib == nullptr || *calib == '\0') calib = kDefaultCalibFile;
    // A board without a calibration file (a fresh one, or after the card's
    // touch.txt) is touched through the panel's nominal mapping: that is what
    // its first calibration reads.
    Linear lin = kNominal;
    struct stat st {};
    if (BoardStat(calib, &st) == 0 && !ReadLinear(calib, &lin))
        return BoardctlFail("no usable touch calibration in %s (remove it to touch the uncalibrated panel)", calib);
    int rx = 0, ry = 0;
    if (!Invert(lin, kPanelWidth - static_cast<int>(y), static_cast<int>(x), &rx, &ry))
        return BoardctlFail("the calibration in %s maps no panel sample to %ld %ld", calib, x, y);

    const char* device = getenv("TSLIB_TSDEVICE");
    if (device == nullptr || *device == '\0') device = kDefaultDevice;
    std::string why;
    const int fd = BoardSerialAttach(device, &why);
    if (fd < 0) return BoardctlFail("%s (is panelview running?)", why.c_str());
    signal(SIGPIPE, SIG_IGN);
    bool ok = PutSample(fd, true, rx, ry);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(hold);
    while (ok && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
        if (std::chrono::steady_clock::now() < end) ok = PutSample(fd, true, rx, ry);
    }
    ok = ok && PutSample(fd, false, rx, ry);
    close(fd);
    return ok ? 0 : BoardctlFail("the touch port %s closed", device);
}
