// The text line the engine burns into every frame: product, date and time,
// camera, temperature, supply voltage, speed with a GPS fix, and the reason
// of the last power-off.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "BoardClock.h"
#include "RecordKxr.h"
#include "RecordShared.h"

namespace {

std::atomic<int> gTempOn{0};

const char* const kOffReasons[] = {"DC-OUT ",    "KEY-OFF ", "ACC-OFF ", "LOW-VOLT ", "HIGH-TEMP ", "TIME-OFF ",
                                   "ACC-IN ",    "ACC-OUT ", "REAR-IN ", "REAR-OUT ", "ERROR ",     "RESET "};
constexpr uint8_t kGpsBits = 12;
constexpr double kMilesPerKm = 0.621371;

void Append(std::string& line, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& line, const char* fmt, ...) {
    char piece[64];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(piece, sizeof piece, fmt, ap);
    va_end(ap);
    line += piece;
}

}  // namespace

int RECORD_KXR_MakeOsdText(char* buffer, int size, int rear, int tempFlag, int reason) {
    if (buffer == nullptr || size < 2) return -1;
    uint8_t temperature, status, speed, speedUnit;
    uint16_t voltage;
    {
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        const USERDATA_INFO& u = RecordUserData();
        temperature = u.temperature;
        status = u.status;
        speed = u.gpsSpeed;
        voltage = u.voltage;
        speedUnit = RecordLive().speedUnit;
    }
    const time_t now = BoardWallTime();
    struct tm t;
    localtime_r(&now, &t);
    std::string line = " ";
    Append(line, "[ARDENO %s V%d.%d%d] ", "TALO_FHD", 1, 0, 3);
    Append(line, "%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
           t.tm_sec);
    Append(line, "%c ", rear != 0 ? 'R' : 'F');
    if (tempFlag > 0) Append(line, "%d'C ", temperature);
    Append(line, "%02.1fV ", voltage / 10.0);
    if ((status & kGpsBits) != 0) {
        if (speedUnit != 0)
            Append(line, "%03dMI/H ", static_cast<int>(speed * kMilesPerKm));
        else
            Append(line, "%03dKM/H ", static_cast<int>(speed));
    }
    if (reason >= 1 && reason <= 12) line += kOffReasons[reason - 1];
    const size_t keep = std::min(line.size(), static_cast<size_t>(size) - 2);
    memcpy(buffer, line.data(), keep);
    buffer[keep] = '\0';
    return static_cast<int>(keep);
}

int RECORD_KXR_OsdTextCallback(char* buffer, int size, int rear) {
    int reason;
    {
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        reason = RecordLive().offReason;
    }
    return RECORD_KXR_MakeOsdText(buffer, size, rear, gTempOn.load(), reason);
}

void RECORD_KXR_SetTempOn(int flag) { gTempOn.store(flag); }
