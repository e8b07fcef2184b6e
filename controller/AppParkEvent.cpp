/*
 * Keeps the G-sensor and motion counts of a parking period across power loss, in a small text
 * record on the card, and publishes them in MAINCTL_INFO. AppParkEventLoad opens a period,
 * AppParkEventSave writes the running counters of AppState to the record, and AppParkEventCount
 * closes the period and deletes the record. AppGetParkDuration has to run before
 * AppParkEventNotiWithoutGUI, which zeroes the times it reads. MAINCTL_INFO is used under
 * AppInfoLock, while the counters in AppState have no lock here and rely on a single thread.
 */
#include "AppParkEvent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "AppDebug.h"
#include "AppShared.h"
#include "AppUiMsg.h"
#include "AppUiThread.h"
#include "BoardPath.h"
#include "appprocess.h"
#include "setting.h"

namespace {

// Four lines with seven-digit counts take 20 + 8 + 8 + 20 = 56 bytes, so the text fits.
// AppParkEventSave keeps the start of an earlier record only when it can read exactly this size.
constexpr size_t kRecordSize = 128;
// ParseTime reads this layout back, and AppParkEventSave repeats it as a literal for the last
// line, so the three have to change together.
constexpr const char* kTimeFormat = "%04d/%02d/%02d %02d:%02d:%02d";
constexpr int kCountMax = 1000000;  // more events than a parking period can hold

std::string RecordPath() { return std::string("/mnt/mmc") + "/" + "CONFIG" + "/" + "parkevent.txt"; }

MAINCTL_TIME ToTime(const struct tm& t) {
    MAINCTL_TIME m{};
    m.year = t.tm_year + 1900;
    m.month = static_cast<uint8_t>(t.tm_mon + 1);
    m.day = static_cast<uint8_t>(t.tm_mday);
    m.hour = static_cast<uint8_t>(t.tm_hour);
    m.minute = static_cast<uint8_t>(t.tm_min);
    m.second = static_cast<uint8_t>(t.tm_sec);
    return m;
}

MAINCTL_TIME Now() {
    struct tm t {};
    Clock_GetSystemTimeTM(&t);
    return ToTime(t);
}

std::string TimeText(const MAINCTL_TIME& m) {
    char text[64];
    snprintf(text, sizeof text, kTimeFormat, m.year, m.month, m.day, m.hour, m.minute, m.second);
    return text;
}

// A time line as the record writes it, with calendar ranges checked: a
// damaged record yields no time rather than a wrong one.
bool ParseTime(const std::string& line, MAINCTL_TIME* out) {
    int y, mo, d, h, mi, s;
    char tail = 0;
    // The trailing %c catches extra text: a good line gives 6 conversions, while "2025/01/02
    // 03:04:05x" gives 7 and is refused.
    if (sscanf(line.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    if (y < 1900 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 ||
        mi < 0 || s < 0) {
        return false;
    }
    *out = MAINCTL_TIME{y,
                        static_cast<uint8_t>(mo),
                        static_cast<uint8_t>(d),
                        static_cast<uint8_t>(h),
                        static_cast<uint8_t>(mi),
                        static_cast<uint8_t>(s)};
    return true;
}

// A count line: decimal digits only, within what a parking period can hold.
bool ParseCount(const std::string& line, int* out) {
    // Seven characters are enough for 1000000 and keep strtol far from overflow; 1000001 passes
    // here and falls to the limit check below.
    if (line.empty() || line.size() > 7 || line.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = strtol(line.c_str(), nullptr, 10);
    if (v > kCountMax) return false;
    *out = static_cast<int>(v);
    return true;
}

bool Exists(const std::string& p) {
    struct stat st {};
    return BoardStat(p.c_str(), &st) == 0;
}

// The whole record at offset 0, synchronously.
bool WriteRecord(const std::string& path, const char* record, const char* openError) {
    // Without O_CREAT the file must exist already, so AppParkEventSave creates it first. O_SYNC
    // matters because the power may go right after a save.
    const int fd = BoardOpen(path.c_str(), O_RDWR | O_SYNC, 0666);
    if (fd < 0) {
        APP_LOG(-1, openError, errno, strerror(errno));
        return false;
    }
    const bool ok = pwrite(fd, record, kRecordSize, 0) == static_cast<ssize_t>(kRecordSize);
    close(fd);
    return ok;
}

// Overwrites the record with zeros but keeps the file, so a later AppParkEventLoad finds no line
// and AppParkEventSave no start time to keep.
void Clear(const std::string& path) {
    const char zeros[kRecordSize] = {};
    if (WriteRecord(path, zeros, "Park Event Clear Open Error. error:%d(%s)\n")) APP_LOG(0, "Park Event Clear\n");
}

// The next line without its line end; false when no line end is left in
// the text.
bool NextLine(const std::string& text, size_t* pos, std::string* line) {
    if (*pos >= text.size()) return false;
    size_t end = text.find('\n', *pos);
    // A last line without its line feed counts as missing, so a record cut off in the middle is
    // not read as complete.
    if (end == std::string::npos) return false;
    *line = text.substr(*pos, end - *pos);
    *pos = end + 1;
    return true;
}

}  // namespace

// Append mode creates a missing file without emptying an existing one; ftruncate then brings it to
// size, filling with zeros. A failed resize is only logged, since a record write fills all 128
// bytes itself.
int AppParkEventFileCreate(const char* path) {
    FILE* f = BoardFopen(path, "ab");
    if (f == nullptr) {
        APP_LOG(-1, "[Park Event] %s create failed errno(%d)\n", path, errno);
        return 0;
    }
    if (ftruncate(fileno(f), static_cast<off_t>(kRecordSize)) == 0) {
        APP_LOG(0, "[Park Event] %s create\n", path);
    } else {
        APP_LOG(-1, "[Park Event] %s truncate error (%d)\n", path, errno);
    }
    fclose(f);
    return 1;
}

int AppParkEventSave() {
    const std::string path = RecordPath();
    MAINCTL_TIME start{};
    int recordMode;
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        recordMode = AppGetInfo()->recordMode;
        start = AppGetInfo()->parkStartTime;
    }
    // In drive mode, counts left from parking must not be picked up by the next AppParkEventLoad.
    if (recordMode == 0) {
        if (Exists(path)) Clear(path);
        return 0;
    }
    AppLoopState& st = AppState();
    std::string first = TimeText(start) + "\n";
    if (st.parkGsensorCount < 1 && st.parkMotionCount < 1 && GetSleepMode() == 0) {
        APP_LOG(3, "Park Event is none. skip save.\n");
        return 0;
    }
    if (Exists(path)) {
        const int fd = BoardOpen(path.c_str(), O_RDONLY);
        if (fd < 0) {
            APP_LOG(-1, "Park Event File Open Error:%d(%s)\n", errno, strerror(errno));
        } else {
            char buf[kRecordSize];
            const ssize_t n = pread(fd, buf, sizeof buf, 0);
            close(fd);
            const char* nl =
                n == static_cast<ssize_t>(kRecordSize) ? static_cast<const char*>(memchr(buf, '\n', n)) : nullptr;
            MAINCTL_TIME kept{};
            // The first save of a parking period set line 1; later saves keep it,
            // unless it is not a time at all.
            if (nl != nullptr && buf[0] != '\0') {
                std::string line(buf, static_cast<size_t>(nl - buf));
                if (line.size() > 30) line.resize(30);
                if (ParseTime(line, &kept)) {
                    first = line + "\n";
                    APP_LOG(3, "Park Event File is exist. power on:%s\n", first.c_str());
                }
            }
        }
    } else {
        AppParkEventFileCreate(path.c_str());
        APP_LOG(3, "Park Event File is not exist.\n");
    }
    const MAINCTL_TIME now = Now();
    char record[kRecordSize + 64] = {};
    snprintf(record, sizeof record, "%s%d\n%d\n%04d/%02d/%02d %02d:%02d:%02d\n", first.c_str(), st.parkGsensorCount,
             st.parkMotionCount, now.year, now.month, now.day, now.hour, now.minute, now.second);
    // AppParkEventLoad takes the text up to the first zero byte, so zeros must follow it. With
    // counts 3 and 1 the text has 20 + 2 + 2 + 20 = 44 bytes and 84 zeros fill the record.
    memset(record + strnlen(record, kRecordSize), 0, sizeof record - strnlen(record, kRecordSize));
    if (!WriteRecord(path, record, "Park Event Create Error. error:%d(%s)\n")) return 0;
    APP_LOG(0, "Park Event Save. G:%d, M:%d, %s\n", st.parkGsensorCount, st.parkMotionCount, record);
    return 1;
}

// Resets the counters and the published values first, so an early return leaves a fresh period
// that starts now with no events.
int AppParkEventLoad(int fill) {
    AppLoopState& st = AppState();
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* info = AppGetInfo();
        info->parkStartTime = Now();
        info->parkEndTime = MAINCTL_TIME{};
        info->parkGsensorEventNum = 0;
        info->parkMotionEventNum = 0;
    }
    st.parkGsensorCount = 0;
    st.parkMotionCount = 0;
    const std::string path = RecordPath();
    if (!Exists(path)) {
        APP_LOG(3, "Park Event File is not exist.\n");
        return 0;
    }
    std::string text;
    // A failed read becomes empty text and leaves through the missing first line below.
    if (!BoardReadText(path.c_str(), &text, kRecordSize)) {
        APP_LOG(-1, "Park Event File Open(%s) Error:%d(%s)\n", path.c_str(), errno, strerror(errno));
        text.clear();
    }
    // Up to the first zero byte: a cleared record holds no line at all.
    text.resize(strnlen(text.c_str(), text.size()));
    static const struct {
        const char* text;
        int level;
    } kMissing[] = {{"Park Event File On Time Rear Error:%d(%s)\n", 3},
                    {"Park Event File Gsensor Num Rear Error:%d(%s)\n", 3},
                    {"Park Event File Motion Num Rear Error:%d(%s)\n", 3},
                    {"Park Event File Off Time Rear Error:%d(%s)\n", -1}};
    std::string lines[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (!NextLine(text, &pos, &lines[i])) {
            APP_LOG(kMissing[i].level, kMissing[i].text, errno, strerror(errno));
            return 0;
        }
    }
    MAINCTL_TIME on{}, off{};
    int g = 0, m = 0;
    // All four lines are parsed into locals before anything is stored, so damage in one line
    // cannot leave a mix of old and new values.
    if (!ParseTime(lines[0], &on) || !ParseCount(lines[1], &g) || !ParseCount(lines[2], &m) ||
        !ParseTime(lines[3], &off)) {
        // Damaged: read as no events, never as whatever the bytes spell.
        APP_LOG(-1, "Park Event File is broken. ignored.\n");
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* info = AppGetInfo();
        info->parkStartTime = on;
        info->parkEndTime = off;
        info->parkGsensorEventNum = g;
        info->parkMotionEventNum = m;
    }
    APP_LOG(0, "Park Event Load. G:%d, M:%d, %s ~ %s\n", g, m, TimeText(on).c_str(), TimeText(off).c_str());
    const int any = g > 0 || m > 0 ? 1 : 0;
    // With fill 1 the counters resume and the record stays, keeping its start time for the next
    // save. Otherwise the counts live on only in MAINCTL_INFO, and the record is cleared so that a
    // second load does not report them again.
    if (fill == 1) {
        st.parkGsensorCount = g;
        st.parkMotionCount = m;
        APP_LOG(0, "Park Event Start Number G:%d, M:%d\n", g, m);
        return any;
    }
    Clear(path);
    return any;
}

// The order matters: the 90-second rule lowers the counter, the result goes to MAINCTL_INFO, and
// only then are the counters reset.
int AppParkEventCount() {
    AppLoopState& st = AppState();
    const MAINCTL_TIME end = Now();
    if (st.parkGsensorCount > 0) {
        APP_LOG(0, "Park Event Count (%d)\n", st.parkGsensorCount);
        const int32_t now = static_cast<int32_t>(Clock_GetSystemTime());
        int32_t t = 0;
        // Events in the last 90 s of the period came with the driver's return.
        while (TimestampQueuePop(&st.parkGsensorTimes, &t) != 0) {
            // With now at 1000, an event at 950 is 50 s old and is taken off, one at 900 is 100 s
            // old and stays, and one at 1010, after the clock moved back, stays too. The test
            // above 0 keeps the counter from going negative when the queue holds more times than
            // were counted.
            if (st.parkGsensorCount > 0 && t <= now && now - t <= 90) {
                st.parkGsensorCount--;
                APP_LOG(0, "Park Event Count Skip (%d)\n", st.parkGsensorCount);
            }
        }
    }
    MAINCTL_TIME start{};
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* info = AppGetInfo();
        info->parkEndTime = end;
        info->parkGsensorEventNum = st.parkGsensorCount;
        info->parkMotionEventNum = st.parkMotionCount;
        start = info->parkStartTime;
    }
    APP_LOG(0, "Park Event:%d, Motion:%d, ON:%s ~ OFF:%s\n", st.parkGsensorCount, st.parkMotionCount,
            TimeText(start).c_str(), TimeText(end).c_str());
    st.parkGsensorCount = 0;
    st.parkMotionCount = 0;
    const std::string path = RecordPath();
    // A record left on the card would hand this period's start and counts to the next one.
    if (Exists(path)) {
        if (BoardUnlink(path.c_str()) == 0) {
            APP_LOG(3, "Park Event File Delete Success. - %s\n", path.c_str());
        } else {
            APP_LOG(-1, "Park Event File Delete(%s) Error:%d(%s)\n", path.c_str(), errno, strerror(errno));
        }
        BoardSync(path.c_str());
    }
    return 1;
}

// Takes the counts from MAINCTL_INFO, not from the running counters, so AppParkEventCount or
// AppParkEventLoad has to come first. The clearing at the end makes a second call post nothing.
int AppParkEventNotiWithoutGUI() {
    int g, m;
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        g = AppGetInfo()->parkGsensorEventNum;
        m = AppGetInfo()->parkMotionEventNum;
    }
    APP_LOG(0, "AppParkEventNotiWithoutGUI gsensor:%d, motion:%d\n", g, m);
    int posted = 0;
    // Motion events alone do not post: 0 G-sensor and 5 motion events give no message, while 2 and
    // 5 send both numbers if the setting is 0.
    if (GetParkEventNotiTypeValue() == 0 && g > 0) {
        AppUiMsgSendParam2(APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION, g, m);
        posted = 1;
    }
    AppLoopState& st = AppState();
    st.parkGsensorCount = 0;
    st.parkMotionCount = 0;
    std::lock_guard<std::mutex> lock(AppInfoLock());
    MAINCTL_INFO* info = AppGetInfo();
    info->parkGsensorEventNum = 0;
    info->parkMotionEventNum = 0;
    info->parkStartTime = MAINCTL_TIME{};
    info->parkEndTime = MAINCTL_TIME{};
    return posted;
}

int AppGetParkDuration() {
    MAINCTL_TIME on{}, off{};
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        on = AppGetInfo()->parkStartTime;
        off = AppGetInfo()->parkEndTime;
    }
    // Turns calendar values back into struct tm offsets; tm_isdst -1 lets mktime work out daylight
    // saving time for that date.
    auto seconds = [](const MAINCTL_TIME& m) {
        struct tm t {};
        t.tm_year = m.year - 1900;
        t.tm_mon = m.month - 1;
        t.tm_mday = m.day;
        t.tm_hour = m.hour;
        t.tm_min = m.minute;
        t.tm_sec = m.second;
        t.tm_isdst = -1;
        return mktime(&t);
    };
    const time_t a = seconds(on), b = seconds(off);
    APP_LOG(0, "Park Duration ON:%s ~ OFF:%s\n", TimeText(on).c_str(), TimeText(off).c_str());
    // 08:00:00 to 09:30:00 on one day gives 5400. Equal times, as after AppParkEventNotiWithoutGUI
    // zeroed both, or a clock set back past the start give 0.
    if (a < b) {
        APP_LOG(0, "Park Duration : %d\n", static_cast<int>(b - a));
        return static_cast<int>(b - a);
    }
    APP_LOG(-1, "AppGetParkDuration Error\n");
    return 0;
}

// Reads the clock at the moment of the call, so it has to run at the start it is meant to log.
void AppLogPowerOnTime() {
    struct tm t {};
    Clock_GetSystemTimeTM(&t);
    APP_LOG(0, "PowerOn Time - %04d/%02d/%02d - %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
            t.tm_min, t.tm_sec);
}
