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
#include "BoardPath.h"
#include "RecordDebug.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "fontyuv.h"
#include "qzxcore.h"

namespace {

// Read by both the text callback and the bench overlay. A value above 0 adds the temperature,
// while 0 or a negative value leaves it out.
std::atomic<int> gTempOn{0};
// System tick of the bench overlay's previous line, 0 after a stop or pause.
std::atomic<uint64_t> gIspLastTick{0};

// Bound of the line RECORD_KXR_IspInfoCallback formats, so the buffer the engine passes there must
// hold at least 160 bytes.
constexpr int kIspLineBytes = 160;
constexpr size_t kDebugLineChars = 63;
constexpr size_t kDebugFileBytes = 4096;

// Indexed with reason - 1, so the order is part of the meaning: reason 3 gives "ACC-OFF ". The
// trailing spaces separate an entry from whatever follows.
const char* const kOffReasons[] = {"DC-OUT ",    "KEY-OFF ", "ACC-OFF ", "LOW-VOLT ", "HIGH-TEMP ", "TIME-OFF ",
                                   "ACC-IN ",    "ACC-OUT ", "REAR-IN ", "REAR-OUT ", "ERROR ",     "RESET "};
// Bits 2 and 3 of the status byte. Either one is enough for the speed to appear.
constexpr uint8_t kGpsBits = 12;
constexpr double kMilesPerKm = 0.621371;

void Append(std::string& line, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 64-byte piece first, so a single call adds at most 63 characters and cuts the
// rest. Longer text needs several calls.
void Append(std::string& line, const char* fmt, ...) {
    char piece[64];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(piece, sizeof piece, fmt, ap);
    va_end(ap);
    line += piece;
}

}  // namespace

// Returns the length without the terminator, or -1 for a null buffer or a size below 2. That size
// check also keeps the unsigned size - 2 further down from wrapping around.
int RECORD_KXR_MakeOsdText(char* buffer, int size, int rear, int tempFlag, int reason) {
    if (buffer == nullptr || size < 2) return -1;
    uint8_t temperature, status, speed, speedUnit;
    uint16_t voltage;
    {
        // The lock covers the copying alone, so the values belong together and the formatting runs
        // without holding up other users of the record data.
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
    // The voltage is held in tenths: 138 prints as "13.8V ".
    Append(line, "%02.1fV ", voltage / 10.0);
    if ((status & kGpsBits) != 0) {
        // The stored speed is in km/h and the cast drops the fraction: 100 becomes 62.1371 and
        // prints as "062MI/H ".
        if (speedUnit != 0)
            Append(line, "%03dMI/H ", static_cast<int>(speed * kMilesPerKm));
        else
            Append(line, "%03dKM/H ", static_cast<int>(speed));
    }
    if (reason >= 1 && reason <= 12) line += kOffReasons[reason - 1];
    // Cuts the line to size - 2 characters. With a size of 64, 62 characters are kept and the
    // terminator goes to index 62.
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

int RECORD_KXR_DrawDebugText(void* frame, const char* text, int width, int height, int tempFlag) {
    if (frame == nullptr || text == nullptr || width <= 0 || height <= 0) return -1;
    const std::string path = RecordGetIspDataPath();
    if (!path.empty() && path[0] == '/') {
        if (FILE* f = BoardFopen(path.c_str(), "r")) {
            // The head of the file is enough for the lines a frame holds,
            // whatever the file is.
            char head[kDebugFileBytes];
            const size_t n = fread(head, 1, sizeof head, f);
            fclose(f);
            APP_FONT_POS at{10, 10, 0xffff, 0, width, height};
            AppFontDraw_YUV(frame, path.c_str(), &at);
            // The test runs before at.y moves down by 20, so a line is drawn at height - 50 at the
            // lowest, 20 above the bottom line at height - 30.
            for (size_t from = 0; from < n && at.y + 40 <= height - 30;) {
                size_t end = from;
                while (end < n && head[end] != '\n') ++end;
                // A line over 63 characters is cut and its remainder skipped, because from moves
                // past the newline. The '\r' is dropped just when the whole line fits, as
                // otherwise the last kept character is not the line's end.
                size_t len = std::min<size_t>(end - from, kDebugLineChars);
                if (len > 0 && end - from <= kDebugLineChars && head[from + len - 1] == '\r') --len;
                const std::string line(head + from, len);
                at.y += 20;
                AppFontDraw_YUV(frame, line.c_str(), &at);
                from = end + 1;
            }
        }
    }
    // The extra 16 bytes leave room for the temperature suffix, at most " 255'C", after a full
    // overlay line.
    char last[kIspLineBytes + 16];
    if (tempFlag > 0) {
        uint8_t temperature;
        {
            std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
            temperature = RecordUserData().temperature;
        }
        snprintf(last, sizeof last, "%s %d'C", text, temperature);
    } else {
        snprintf(last, sizeof last, "%s", text);
    }
    const APP_FONT_POS bottom{0, height - 30, 0xffff, 128, width, height};
    return AppFontDraw_YUV_Double(frame, last, &bottom);
}

// With fill 0 a new statistics line is written to buffer and drawn. Any other value draws the text
// the buffer already holds, so a fill 0 call has to come first.
int RECORD_KXR_IspInfoCallback(void* frame, char* buffer, int fill, int width, int height) {
    if (buffer == nullptr) return -1;
    if (fill == 0) {
        ISP_INFO isp{};
        isp_get_info(0, &isp);
        const uint64_t tick = QZX_GetSystemTick();
        // Storing the new tick and fetching the old one is a single step, so a reset from another
        // thread cannot slip in between.
        const uint64_t last = gIspLastTick.exchange(tick);
        // Ticks 5000 after 4967 give 33. The first line after a reset, or a tick that went
        // backwards, gives 0 instead of a huge unsigned difference.
        const uint64_t since = last != 0 && tick >= last ? tick - last : 0;
        snprintf(buffer, kIspLineBytes,
                 "[%s] ts:%08llu(%llu) br:%05d iso:%05d exp:%05d gain:%05d temp:%05d pltm:%05d pltm2:%05d",
                 RecordGetIspVersion().c_str(), static_cast<unsigned long long>(tick),
                 static_cast<unsigned long long>(since), isp.brightness, isp.iso, isp.exposure, isp.gain,
                 isp.temperature, isp.pltm, isp.pltm2);
    }
    return RECORD_KXR_DrawDebugText(frame, buffer, width, height, gTempOn.load());
}

int RECORD_KXR_IspTextCallback(void* frame, const char* text, int x, int y, int width, int height) {
    const APP_FONT_POS at{x, y, 0xffff, 128, width, height};
    return AppFontDraw_YUV_Double(frame, text, &at);
}

void RECORD_KXR_IspTimeReset() { gIspLastTick.store(0); }
