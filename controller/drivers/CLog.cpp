/*
 * Keeps two kinds of log under /mnt/mmc/CONFIG. The five text logs are append-only files: Open
 * raises a flag per file, then the worker's Cycle adds voltage and temperature lines while GPS,
 * G-sensor and OBD lines arrive through the push methods, all ending in Write under m_files. The
 * boot log is a block of fixed-size slots held in m_image; BootEnable loads or creates it, and
 * BootLogPush refuses records until that has succeeded, then changes the image and saves it whole.
 * m_protect, set by LogProtect, stops new records in both kinds.
 */
#include "CLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppShared.h"
#include "BoardPath.h"
#include "CBattery.h"
#include "CLcd.h"
#include "CTemp.h"
#include "DeviceDrv.h"
#include "appprocess.h"

namespace {

constexpr int kPeriodMs = 10000;
constexpr const char* kFolder = "/mnt/mmc/CONFIG";
constexpr const char* kBootLog = "/mnt/mmc/CONFIG/boot.log";
constexpr const char* kBootSwitch = "/mnt/mmc/CONFIG/bootlog.txt";

// Shared by all CLog objects; null means the system clock. Atomic, as SetClock may run while the
// worker is stamping a line.
std::atomic<time_t (*)()> gClock{nullptr};

struct tm Now() {
    time_t (*clock)() = gClock.load();
    const time_t t = clock != nullptr ? clock() : Clock_GetSystemTime();
    struct tm tm {};
    localtime_r(&t, &tm);
    return tm;
}

// "[YYYY/MM/DD-hh:mm:ss]" of now.
std::string Stamp() {
    const struct tm tm = Now();
    char s[64];
    // Exactly 21 characters for a four-digit year, which the text offset of 22 in CreateOrLoad
    // relies on.
    snprintf(s, sizeof s, "[%04d/%02d/%02d-%02d:%02d:%02d]", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
             tm.tm_min, tm.tm_sec);
    return s;
}

struct TextLog {
    const char* file;
    const char* word;    // in the open, push and write lines
    const char* opener;  // the operation named by the protect line
};
// Open indexes this table with a Text value, so the rows and that enum must keep the same order.
constexpr TextLog kLogs[] = {{"gpslog.txt", "GPS", "GpsEnable"},
                             {"voltagelog.txt", "Voltage", "VoltageEnable"},
                             {"templog.txt", "Temperature", "TemperatureEnable"},
                             {"gsensorlog.txt", "GSensor", "GSensorEnable"},
                             {"obdlog.txt", "OBD", "OBDEnable"}};

std::string LogPath(const char* file) { return std::string(kFolder) + "/" + file; }

}  // namespace

CLog::CLog(int id, const char* name, CBattery* battery, CTemp* temp, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_LOG", false), m_battery(battery), m_temp(temp), m_withThread(thread) {
    m_image = static_cast<char*>(bbMemAlloc(kBootLogSize));
    if (m_image != nullptr) memset(m_image, 0, kBootLogSize);
    DrvDebug(0, "%s, ID:%d, Dbg:%d, Kmsg:%d, LogSize:%d, LogMax:%d\n", GetName(), m_id, m_debug.load(), 0,
             kBootLogSize, kBootLogMax);
    Create();
}

CLog::~CLog() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
    bbMemFree(m_image);
    m_image = nullptr;
}

void CLog::SetClock(time_t (*clock)()) { gClock.store(clock); }

int CLog::Create() {
    m_info = AppGetInfo();
    m_protect.store(0);
    if (!m_withThread) return CDriverCommon::Create();
    return StartThread(kPeriodMs, &CLog::LogThreadMain);
}

int CLog::Destroy() {
    CDriverCommon::Destroy();
    if (IsLogOpen() != 0) LogClose();
    return 1;
}

void* CLog::LogThreadMain(void* self) {
    static_cast<CLog*>(self)->LogThread();
    return nullptr;
}

void CLog::LogThread() {
    DrvDebug(0, "start Thread\n");
    while (PeriodWait()) Cycle();
    DrvDebug(2, "end Thread\n");
}

void CLog::Cycle() {
    if (m_enable.load() == 0 || m_protect.load() != 0) return;
    if (m_open[kVoltage].load() == 0 && m_open[kTemp].load() == 0) return;
    // The flags above are read without the lock and can change before it is held, hence the second
    // look at each one below.
    std::lock_guard<std::mutex> lock(m_files);
    char line[512];
    if (m_battery != nullptr && m_open[kVoltage].load() != 0) {
        snprintf(line, sizeof line, ",%02.1f V, ADC:%s\r\n", static_cast<double>(m_battery->GetVoltage()),
                 m_battery->GetAdcText().c_str());
        Write(kVoltage, line, "Voltage");
    }
    if (m_temp != nullptr && m_open[kTemp].load() != 0) {
        int mem = 0, cpu = 0;
        {
            // Taken inside m_files; code that needs both locks must keep this order, or two
            // threads can block each other.
            std::lock_guard<std::mutex> info(AppInfoLock());
            if (m_info != nullptr) {
                // Whole percent, rounded down: 300 of 512 MB gives 58. The LL factor keeps the
                // product from overflowing an int, and a total of 0 leaves 0.
                if (m_info->memTotalMB != 0) mem = static_cast<int>(m_info->memUsedMB * 100LL / m_info->memTotalMB);
                cpu = m_info->cpuUser + m_info->cpuSystem;
            }
        }
        // Copied once so that the null test and the call see the same pointer; without a driver
        // the text is "on".
        CLcd* lcd = lcdDrv;
        snprintf(line, sizeof line, ",TEMP:%03d'C, CPU:%03d'C, ISP:%03d'C LCD:%d, Mem:%03d%%, Cpu:%03d%%, LCD(%s) \r\n",
                 m_temp->GetTemperature(), m_temp->GetCpuTemperature(), m_temp->GetIspTemperature(),
                 m_temp->GetLcdTemperature(), mem, cpu, lcd != nullptr && lcd->IsLcdOff() != 0 ? "off" : "on");
        Write(kTemp, line, "Temperature");
    }
}

// The caller holds m_files and has seen the flag up, so m_fd is valid. rest brings its own leading
// comma and line end; only the stamp is added.
void CLog::Write(Text which, const char* rest, const char* word) {
    const std::string line = Stamp() + rest;
    DrvDebug(3, "%s Log push data:%s", word, line.c_str());
    // The line goes out in a single call, so that with O_APPEND it lands at the end of the file in
    // one piece; a short write is logged, not continued.
    const ssize_t n = write(m_fd[which], line.data(), line.size());
    if (n < static_cast<ssize_t>(line.size())) {
        DrvDebug(-1, "%s Log write error. error:%d(%s)\n", word, errno, strerror(errno));
    }
}

int CLog::Open(Text which) {
    const char* word = kLogs[which].word;
    if (m_protect.load() >= 1) {
        // A closed log stays closed; one already open keeps its flag, so its
        // descriptor is not lost to the close.
        DrvDebug(-1, "[BOOT LOG] %s protect\n", kLogs[which].opener);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_files);
    // Tested under the lock, so two callers enabling the same log cannot both open it and lose one
    // descriptor.
    if (m_open[which].load() != 0) return 1;
    const std::string path = LogPath(kLogs[which].file);
    // O_APPEND keeps the lines of earlier sessions, and O_SYNC makes each write wait for the
    // storage, so a power cut does not take lines still sitting in the cache.
    const int fd = BoardOpen(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_open[which].store(0);
        DrvDebug(-1, "%s Log %s open. Disable(%d). error:%d(%s)\n", word, path.c_str(), 0, errno, strerror(errno));
        return 0;
    }
    // Descriptor first, flag second, since the flag is what tells the other methods that m_fd may
    // be used.
    m_fd[which] = fd;
    m_open[which].store(1);
    DrvDebug(0, "%s Log %s open. Enable(%d)\n", word, path.c_str(), 1);
    const std::string start = Stamp() + " Start\r\n";
    DrvDebug(3, "%s Log start - %s", word, start.c_str());
    if (write(fd, start.data(), start.size()) < 0) DrvDebug(-1, "%s Log write error. error:%d(%s)\n", word, errno, strerror(errno));
    return 1;
}

int CLog::GpsEnable() { return Open(kGps); }
int CLog::VoltageEnable() { return Open(kVoltage); }
int CLog::TemperatureEnable() { return Open(kTemp); }
int CLog::GSensorEnable() { return Open(kGsensor); }
int CLog::OBDEnable() { return Open(kObd); }

int CLog::IsGpsLogOpen() { return m_open[kGps].load(); }
int CLog::IsVoltageLogOpen() { return m_open[kVoltage].load(); }
int CLog::IsTemperatureLogOpen() { return m_open[kTemp].load(); }
int CLog::IsGSensorLogOpen() { return m_open[kGsensor].load(); }
int CLog::IsOBDLogOpen() { return m_open[kObd].load(); }
int CLog::IsBootLogEnabled() { return m_bootEnabled.load(); }
int CLog::IsBootLogReady() { return m_bootReady.load(); }

int CLog::IsLogOpen() {
    for (const auto& o : m_open) {
        if (o.load() != 0) return 1;
    }
    return 0;
}

int CLog::Push(Text which, const char* rest, const char* word) {
    if (m_open[which].load() == 0 || m_protect.load() != 0) {
        if (which == kGps) {
            DrvDebug(-1, "GPS Log is not enable. push data:%s\n", rest);
        } else {
            DrvDebug(-1, "%s Log is not enable\n", word);
        }
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_files);
    // LogClose may have closed the file between the first test and the lock; without this second
    // test the write would go to descriptor -1.
    if (m_open[which].load() == 0) return 0;
    Write(which, rest, word);
    return 1;
}

// text must bring its own line end; only the comma is put in front.
int CLog::GpsPush(const char* text) {
    if (text == nullptr) return 0;
    return Push(kGps, (std::string(",") + text).c_str(), "GPS");
}

int CLog::OBDPush(const char* text) {
    if (text == nullptr) return 0;
    return Push(kObd, (std::string(",") + text).c_str(), "OBD");
}

int CLog::GSensorPush(float x, float y, float z) {
    char line[128];
    snprintf(line, sizeof line, ",X:%1.3f,Y:%1.3f,Z:%1.3f\r\n", static_cast<double>(x), static_cast<double>(y),
             static_cast<double>(z));
    return Push(kGsensor, line, "GSensor");
}

int CLog::GSensorRawPush(int x0, int x1, int x2, int y0, int y1, int y2, int z0, int z1, int z2) {
    char line[160];
    snprintf(line, sizeof line, ",X:%d %d %d, Y:%d %d %d, Z:%d %d %d\r\n", x0, x1, x2, y0, y1, y2, z0, z1, z2);
    return Push(kGsensor, line, "GSensor");
}

int CLog::GSensorEventPush(const char* label, int x, int y, int z, float gx, float gy, float gz) {
    char line[200];
    snprintf(line, sizeof line, ", %s : x:%d,y:%d,z:%d(x:%1.2f,y:%1.2f,z:%1.2f\r\n", label != nullptr ? label : "", x, y, z,
             static_cast<double>(gx), static_cast<double>(gy), static_cast<double>(gz));
    return Push(kGsensor, line, "GSensor");
}

// data needs 128 readable bytes but no terminator, as both the write and the log line stop at 128.
// The file must already exist: without O_CREAT a missing one gives 0.
int CLog::BootCountSave(const char data[128]) {
    const std::string path = LogPath("bootonoff_count.txt");
    const int fd = BoardOpen(path.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) return 0;
    const bool ok = pwrite(fd, data, 128, 0) == 128;
    close(fd);
    BoardSync(path.c_str());
    DrvDebug(0, "[BOOT LOG] save:%.128s", data);
    return ok ? 1 : 0;
}

int CLog::Wait(int ms) {
    if (ms <= 0) return 1;
    return StepWait(ms) ? 1 : 0;
}

// Closes this one log and leaves the others running; unlike LogClose it does not look at
// m_protect.
int CLog::GSensorLogEnd() {
    std::lock_guard<std::mutex> lock(m_files);
    if (m_open[kGsensor].load() == 0) return 0;
    const std::string end = Stamp() + " End\r\n";
    if (write(m_fd[kGsensor], end.data(), end.size()) < 0) DrvDebug(-1, "GSensor Log write error\n");
    close(m_fd[kGsensor]);
    m_fd[kGsensor] = -1;
    m_open[kGsensor].store(0);
    return 1;
}

int CLog::LogClose() {
    Call("LogClose()");
    // Protection leaves descriptors and flags as they are, so open logs go on where they stopped
    // after LogProtect(0).
    if (m_protect.load() > 0) {
        DrvDebug(-1, "[BOOT LOG] LogClose protect\n");
        return 0;
    }
    if (IsLogOpen() == 0) return 0;
    DrvDebug(0, "LogClose. GPS:%d, Voltage:%d, Temp:%d, Boot:%d, Gsensor:%d, OBD:%d\n", m_open[kGps].load(),
             m_open[kVoltage].load(), m_open[kTemp].load(), m_bootEnabled.load(), m_open[kGsensor].load(),
             m_open[kObd].load());
    {
        std::lock_guard<std::mutex> lock(m_files);
        for (int i = 0; i < kTexts; ++i) {
            if (m_open[i].load() == 0) continue;
            m_open[i].store(0);
            const std::string end = Stamp() + " End\r\n";
            if (write(m_fd[i], end.data(), end.size()) < 0) DrvDebug(-1, "%s Log write error\n", kLogs[i].word);
            close(m_fd[i]);
            m_fd[i] = -1;
        }
    }
    // Done after the lock is released, so a slow card does not hold up the push methods.
    BoardSync(kFolder);
    return 1;
}

int CLog::LogProtect(int value) {
    Call("LogProtect(%d)", value);
    m_protect.store(value);
    DrvDebug(0, "\n\n LogProtect(%d)\n\n", value);
    return 0;
}

// Builds the text part of a boot record, laid out for 26 columns: with 12.3 V, 25 degrees and one
// rear camera, type 0 gives "BOOT 12.3V 025`C 2CH" and six spaces, 20 + 6. Wider numbers make it
// longer, and BootLogPush cuts the record to its slot. An empty result means a type without a
// text.
std::string CLog::RecordText(int type, int code, float volt, int temp, int rearCount) {
    static const char* const kFixed[32] = {
        nullptr,      "DRIVE ON",   "PARK ON",      nullptr,     nullptr,    "REAR IN", "REAR OUT", "OFF-DC OUT",
        "OFF-KEY",    "OFF-ACC OUT", nullptr,       nullptr,     nullptr,    nullptr,   nullptr,    "RESET",
        nullptr,      nullptr,      nullptr,        "STOP-ERROR", nullptr,   nullptr,   "ENC-DEAD", nullptr,
        nullptr,      "FORMAT",     "PARK GSENSOR EVT", "WIFI IN", "WIFI OUT", "WIFI DETECT", "NO WIFI", nullptr};
    const double v = static_cast<double>(volt);
    char s[64] = {};
    if (type < 0 || type > 31) return "";
    if (kFixed[type] != nullptr) {
        snprintf(s, sizeof s, "%-26s", kFixed[type]);
        return s;
    }
    switch (type) {
        case 0: snprintf(s, sizeof s, "BOOT %02.1fV %03d`C %dCH      ", v, temp, rearCount + 1); break;
        case 3: snprintf(s, sizeof s, "DRIVE TO PARK %02.1fV %03d`C ", v, temp); break;
        case 4: snprintf(s, sizeof s, "PARK TO DRIVE %02.1fV %03d`C ", v, temp); break;
        case 10: snprintf(s, sizeof s, "OFF-LOW VOLT %02.1fV %03d`C  ", v, temp); break;
        case 11: snprintf(s, sizeof s, "OFF-TIME OUT %02.1fV %03d`C  ", v, temp); break;
        case 12: snprintf(s, sizeof s, "OFF-HIGH TEMP %02.1fV %03d`C ", v, temp); break;
        case 13: snprintf(s, sizeof s, "RESET-PARK %02.1fV %03d`C    ", v, temp); break;
        case 14: snprintf(s, sizeof s, "RESET-DRIVE %02.1fV %03d`C   ", v, temp); break;
        case 18:
            // Code 0 counts as no code here, while the four error types below print it, as in
            // ENC-ERROR(0000).
            if (code >= 1) {
                snprintf(s, sizeof s, "START-ERROR:%04x          ", static_cast<unsigned>(code));
            } else {
                snprintf(s, sizeof s, "%-26s", "START-ERROR");
            }
            break;
        case 20:
        case 21:
        case 23:
        case 24: {
            // Each with its own trailing spaces: a code of more digits makes the text longer.
            const char* plain = type == 20 ? "ENC-ERROR" : type == 21 ? "SIG-ERROR" : type == 23 ? "BB-ERROR" : "GUI-ERROR";
            const char* coded = type == 20   ? "ENC-ERROR(%04x)           "
                                : type == 21 ? "SIG-ERROR(%04x)           "
                                : type == 23 ? "BB-ERROR(%04x)            "
                                             : "GUI-ERROR(%04x)           ";
            if (code >= 0) {
                snprintf(s, sizeof s, coded, static_cast<unsigned>(code));
            } else {
                snprintf(s, sizeof s, "%-26s", plain);
            }
            break;
        }
        case 31: snprintf(s, sizeof s, "SLEEP IN %02.1fV %03d`C      ", v, temp); break;
        // Types 16 and 17 are in range but have no text; the caller refuses them.
        default: return "";
    }
    return s;
}

bool CLog::SaveImage() {
    int fd = BoardOpen(kBootLog, O_RDWR | O_SYNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        fd = BoardOpen(kBootLog, O_RDWR | O_CREAT | O_SYNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            DrvDebug(0, "[BOOT LOG] save failed");
            return false;
        }
    }
    // The whole image is written over the old one from offset 0. Cutting to size only after a full
    // write drops the tail of a file that was longer, while a failed write does not shorten it.
    const bool ok = pwrite(fd, m_image, kBootLogSize, 0) == kBootLogSize;
    if (ok && ftruncate(fd, kBootLogSize) != 0) DrvDebug(-1, "[BOOT LOG] %s truncate error (%d)\n", kBootLog, errno);
    close(fd);
    BoardSync(kBootLog);
    return ok;
}

// Adds one record to the image and saves it. The text is built and logged even when protection or
// a disabled boot log keeps it from being stored, which returns 0. After a closing record, later
// ones return 1 but are not stored until CreateOrLoad has run again.
int CLog::BootLogPush(int close, int type, int code) {
    Call("BootLogPush(%d,%d,%d)", close, type, code);
    if (m_bootReady.load() == 0 || m_image == nullptr) {
        DrvDebug(0, "BootLogPush Error. Boot Log is not ready\n");
        return 0;
    }
    const float volt = m_battery != nullptr ? m_battery->GetVoltage() : 0.0f;
    const int temp = m_temp != nullptr ? m_temp->GetTemperature() : 0;
    const std::string text = RecordText(type, code, volt, temp, type == 0 ? DeviceDrvRearCamCount() : 0);
    if (text.empty()) {
        DrvDebug(-1, "Boot Log Type is invalid(%d):%-26s\n", type, "UNKNOWN");
        return 0;
    }
    const std::string record = Stamp() + " " + text + "\r\n";
    DrvDebug(0, "\n\n[BOOT LOG(%d)] %s\n", m_protect.load(), record.c_str());
    if (m_protect.load() > 0 || m_bootEnabled.load() == 0) return 0;
    if (!m_closed) {
        if (m_count < kBootLogMax) {
            ++m_count;
        } else {
            // Full: slots 2 to kBootLogMax move down by one over the oldest record, m_count stays,
            // and the new record takes the last slot. The ranges overlap, hence memmove; slot 0 is
            // the header and does not move.
            memmove(m_image + kBootLogSlot, m_image + 2 * kBootLogSlot, (kBootLogMax - 1) * kBootLogSlot);
        }
        char header[kBootLogSlot + 1];
        // Four digits, 44 spaces and CR LF make 50 characters, the same as a record: 21 of stamp,
        // a space, 26 of text and CR LF.
        snprintf(header, sizeof header, "%04d%44s\r\n", m_count, "");
        memcpy(m_image, header, kBootLogSlot);
        char* slot = m_image + m_count * kBootLogSlot;
        memset(slot, 0, kBootLogSlot);
        memcpy(slot, record.data(), record.size() < kBootLogSlot ? record.size() : kBootLogSlot);
        if (SaveImage()) DrvDebug(0, "[BOOT LOG] save:%s", record.c_str());
    }
    // Set after the save, so the closing record itself is still written.
    if (close == 1) m_closed = true;
    return 1;
}

int CLog::BootEnable(int countSwitch, int* bootCount, int* offCount) {
    Call("BootEnable(%d)", countSwitch);
    // Cleared first so that each early return leaves 0 in both.
    if (bootCount != nullptr) *bootCount = 0;
    if (offCount != nullptr) *offCount = 0;
    if (m_protect.load() >= 1) {
        m_bootEnabled.store(0);
        DrvDebug(-1, "[BOOT LOG] BootEnable protect\n");
        return 0;
    }
    if (BoardAccess(kBootSwitch, F_OK) != 0) {
        m_bootEnabled.store(0);
        DrvDebug(-1, "Boot Log %s open. Disable(%d). error:%d(%s)\n", kBootSwitch, 0, errno, strerror(errno));
        return 0;
    }
    m_bootEnabled.store(1);
    DrvDebug(0, "Boot Log %s open. Enable(%d)\n", kBootSwitch, 1);
    return CreateOrLoad(countSwitch, bootCount, offCount);
}

// Brings m_image in line with the file, or makes both new with a count of 0, and then records this
// boot. m_bootReady stays 0 until the image is complete, so BootLogPush refuses records in between
// and after a failure.
int CLog::CreateOrLoad(int countSwitch, int* bootCount, int* offCount) {
    m_bootReady.store(0);
    if (m_image == nullptr) return 0;
    memset(m_image, 0, kBootLogSize);
    if (m_protect.load() > 0) {
        DrvDebug(-1, "[BOOT LOG] CreatBootLog protect\n");
        return 0;
    }
    int boots = 0, offs = 0;
    const int fd = BoardOpen(kBootLog, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int made = BoardOpen(kBootLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (made < 0) {
            DrvDebug(-1, "[BOOT LOG] %s create failed errno(%d)\n", kBootLog, errno);
            DrvDebug(0, "[BOOT LOG] create failed\n");
            return 0;
        }
        if (ftruncate(made, kBootLogSize) != 0) {
            DrvDebug(-1, "[BOOT LOG] %s truncate error (%d)\n", kBootLog, errno);
        } else {
            DrvDebug(0, "[BOOT LOG] %s create\n", kBootLog);
        }
        ::close(made);
        m_count = 0;
        char header[kBootLogSlot + 1];
        snprintf(header, sizeof header, "%04d%44s\r\n", 0, "");
        memcpy(m_image, header, kBootLogSlot);
        SaveImage();
    } else {
        DrvDebug(0, "[BOOT LOG] %s exist\n", kBootLog);
        ssize_t got = 0;
        // read may return less than asked for; a short file leaves the rest of the image at the
        // zeros set above.
        while (got < kBootLogSize) {
            const ssize_t n = read(fd, m_image + got, static_cast<size_t>(kBootLogSize - got));
            if (n <= 0) break;
            got += n;
        }
        ::close(fd);
        // A count that is not a number or below 0 reads as none.
        char digits[5] = {};
        memcpy(digits, m_image, 4);
        char* end = nullptr;
        const long c = strtol(digits, &end, 10);
        // strtol must use up all four characters: "0012" gives 12, while "00x1" stops early and
        // gives 0. A larger count is capped, since it indexes slots in the loop below.
        m_count = end == digits + 4 && c > 0 ? static_cast<int>(c > kBootLogMax ? kBootLogMax : c) : 0;
        if (countSwitch > 0) {
            for (int i = 1; i <= m_count; ++i) {
                // Skips the 21-character stamp and the space. "OFF-" matches the texts that begin
                // so, such as OFF-KEY or OFF-LOW VOLT.
                const char* text = m_image + i * kBootLogSlot + 22;
                if (strncmp(text, "BOOT", 4) == 0) ++boots;
                if (strncmp(text, "OFF-", 4) == 0) ++offs;
            }
        }
    }
    if (bootCount != nullptr) *bootCount = boots;
    if (offCount != nullptr) *offCount = offs;
    m_closed = false;
    m_bootReady.store(1);
    DrvDebug(0, "[BOOT LOG] total count:%d, bootCount:%d, offCount:%d\n", m_count, boots, offs);
    // Comes last: it needs m_bootReady at 1 and m_closed false, and the counts handed back thus
    // leave out the BOOT record of this start.
    BootLogPush(0, 0, 0);
    return 1;
}
