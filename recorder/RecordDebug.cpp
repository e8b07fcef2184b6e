/*
 * Reads optional control files from the card into a few globals, and runs a scripted record-change
 * test on its own thread. Each loader does its file work first and then stores the results under
 * gMu, so the getters, which take the same lock, do not wait for the card. The version search runs
 * later, on request, and depends on the debug mode that the loader or the setter left. The test
 * part shares nothing with the settings: it has its own mutex, a condition variable and a
 * generation counter, through which a new list or a stop reaches the running thread.
 */
#include "RecordDebug.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "BoardClock.h"
#include "BoardPath.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "RecordShared.h"
#include "qzxcore.h"

namespace {

constexpr const char* kCard = "/mnt/mmc";
constexpr const char* kConfig = "CONFIG";
constexpr const char* kIspConfig = "/mnt/mmc/isp_config/";

// Written at start by RecordInit's thread; the version may be read again by
// the IPC thread, so everything sits under one lock.
std::mutex gMu;
// 0 is off. A present isp_debug.txt gives at least 1, and a number above 1 in its first line is
// taken as it stands; RecordSetIspDebugMode can replace the value later.
int gIspDebugMode = 0;
// Set when the first line of isp_debug.txt is an absolute path that exists, otherwise empty.
std::string gIspDataPath;
std::string gOpdFile;
int gCodecClockEnable = 0;
// 0 while not enabled, otherwise a multiple of 24 that is at least 312. The default of 408 is 17
// steps of 24.
int gCodecClock = 0;
int gCodecTrick = 0;
std::string gIspVersion;
// Tells a version file with an empty first line, which counts as read, from no version read at
// all.
bool gIspVersionRead = false;

std::string ConfigFile(const char* name) { return std::string(kCard) + "/" + kConfig + "/" + name; }

bool Readable(const std::string& dir) { return BoardAccess(dir.c_str(), R_OK) == 0; }

// What `find DIR -name PATTERN` prints first: a depth-first walk in the
// folder's own order, without a shell.
std::string FindFirst(const std::string& dir, const char* pattern, int depth = 0) {
    // A folder that cannot be opened counts as one without a match, so the walk goes on with its
    // neighbours.
    DIR* d = BoardOpendir(dir.c_str());
    if (d == nullptr) return "";
    std::string found;
    while (found.empty()) {
        dirent* e = readdir(d);
        if (e == nullptr) break;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::string path = dir;
        // Callers pass folders with and without a trailing slash; this keeps the result free of
        // double ones.
        if (path.empty() || path.back() != '/') path += '/';
        path += e->d_name;
        // The name is tested before the type, so a folder whose own name matches is returned
        // itself and not entered.
        if (fnmatch(pattern, e->d_name, 0) == 0) {
            found = path;
            break;
        }
        struct stat st {};
        // lstat does not follow links, so a link to a parent folder cannot send the walk round in
        // circles. The depth limit lets it enter folders up to 8 levels below the start, which
        // also bounds the folders held open at once.
        if (depth < 8 && BoardLstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) found = FindFirst(path, pattern, depth + 1);
    }
    closedir(d);
    return found;
}

// The first line of a file, without its line end; false when unreadable.
bool FirstLine(const std::string& path, size_t max, std::string* out) {
    FILE* f = BoardFopen(path.c_str(), "r");
    if (f == nullptr) return false;
    char buf[256] = "";
    // fgets stores one character less than its size, hence max + 1: a max of 127 reads at most 127
    // characters, and the buffer caps larger values at 255.
    const bool got = fgets(buf, static_cast<int>(std::min(sizeof buf, max + 1)), f) != nullptr;
    fclose(f);
    // Cuts at the first CR or LF, so files with Windows line ends give the same text. An empty
    // file leaves buf empty and still counts as readable.
    buf[strcspn(buf, "\r\n")] = '\0';
    *out = got ? buf : "";
    return true;
}

// The presence of the file alone switches the mode on; its first line refines it. "/mnt/mmc/x"
// keeps mode 1 and sets the data path if that path exists, "3" gives mode 3, while "0", "1" or
// plain words leave mode 1.
void LoadIspDebug() {
    const std::string path = ConfigFile("isp_debug.txt");
    int mode = 0;
    std::string dataPath;
    std::string line;
    if (BoardAccess(path.c_str(), F_OK) == 0) {
        mode = 1;
        if (FirstLine(path, 127, &line) && !line.empty()) {
            if (line[0] == '/') {
                struct stat st {};
                if (BoardStat(line.c_str(), &st) == 0) dataPath = line;
            } else {
                const int value = atoi(line.c_str());
                if (value > 1) mode = value;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(gMu);
        gIspDebugMode = mode;
        gIspDataPath = dataPath;
    }
    RecordLog(0, ">>>>>>>record_isp_debug_mode:%d<<<<<<<<\n", mode);
}

// Without a readable folder the stored name stays as it was; with one, a search that finds nothing
// stores an empty name.
void LoadOpd() {
    if (!Readable(kIspConfig)) return;
    const std::string found = FindFirst(kIspConfig, "*_opd_*.ini");
    {
        std::lock_guard<std::mutex> lock(gMu);
        gOpdFile = found;
    }
    RecordLog(0, " record_isp_opd_test_mode: %s\n", found.c_str());
}

void LoadCodecClock() {
    int enable = 0, clock = 0;
    const std::string path = ConfigFile("codec-clk.txt");
    FILE* f = BoardFopen(path.c_str(), "r");
    if (f == nullptr) {
        // No file means the default clock, enabled. A file without a usable line is different:
        // both values then stay 0.
        clock = 408;
        enable = 1;
    } else {
        char line[128];
        while (fgets(line, sizeof line, f) != nullptr) {
            // Section headers and remarks are passed over. Lines that do not begin with a number
            // read as 0 and are dropped by the check below, so the first positive value wins.
            if (line[0] == '[' || line[0] == '#') continue;
            // Read wide and held to int: no value of the file overflows.
            const long long value = std::min<long long>(strtoll(line, nullptr, 10), INT_MAX);
            if (value <= 0) continue;
            // Whole steps of 24 (the largest an int holds at most), and no
            // slower than 312.
            const long long steps = std::min<long long>((value + 23) / 24, INT_MAX / 24);
            // Rounds up to the next step: 400 gives (400 + 23) / 24 = 17 steps, so 408, and 500
            // gives 21 steps, so 504. A small value such as 100 gives 120 and is raised to 312,
            // itself 13 steps.
            clock = static_cast<int>(std::max<long long>(312, steps * 24));
            enable = 1;
            break;
        }
        fclose(f);
    }
    {
        std::lock_guard<std::mutex> lock(gMu);
        gCodecClockEnable = enable;
        gCodecClock = clock;
    }
    if (enable) RecordLog(0, "\033[33mCodec Clock Set: %d\033[0m\n", clock);
}

void LoadCodecTrick() {
    const bool exists = BoardAccess(ConfigFile("codec-trick.txt").c_str(), F_OK) == 0;
    {
        std::lock_guard<std::mutex> lock(gMu);
        gCodecTrick = 1;
    }
    RecordLog(0, "\033[33m%s\033[0m\n", exists ? "Codec Tricky Set!" : "Codec Tricky Enabled!");
}

}  // namespace

// The loaders do not depend on each other's results, so their order matters to the log alone.
void RecordDebugConfigLoad() {
    LoadIspDebug();
    LoadOpd();
    LoadCodecClock();
    LoadCodecTrick();
}

// Searches the folders in the order listed, those on the card first, so a tuning file there wins
// over the ones installed on the board. A folder that is unreadable or has no match passes the
// search on to the next. With the debug mode at 0 nothing is searched.
const char* RecordReadIspVersion(int flag) {
    if (RecordGetIspDebugMode() == 0) return nullptr;
    const char* const folders[] = {kIspConfig, "/mnt/mmc/apifile",
                                   flag != 0 ? "/mnt/blackbox/bin/isp-ini/wdr" : "/mnt/blackbox/bin/isp-ini/linear",
                                   "/mnt/blackbox/bin/isp-ini/license-plate", "/mnt/blackbox/bin/isp-ini/ultra-night"};
    for (const char* folder : folders) {
        if (!Readable(folder)) continue;
        const std::string name = FindFirst(folder, "*ver*.txt");
        if (name.empty()) continue;
        std::string version;
        // A version file that cannot be read ends the search.
        if (!FirstLine(name, 31, &version)) return nullptr;
        RecordLog(0, "\033[32mISP Tuning Version: %s\033[0m\n", version.c_str());
        std::lock_guard<std::mutex> lock(gMu);
        gIspVersion = version;
        gIspVersionRead = true;
        return gIspVersion.c_str();
    }
    return nullptr;
}

int RecordGetIspDebugMode() {
    std::lock_guard<std::mutex> lock(gMu);
    return gIspDebugMode;
}

void RecordSetIspDebugMode(int value) {
    std::lock_guard<std::mutex> lock(gMu);
    gIspDebugMode = value;
}

// Returns a copy, so the caller's text stays as it is when a later read replaces the version.
std::string RecordGetIspVersion() {
    std::lock_guard<std::mutex> lock(gMu);
    return gIspVersionRead ? gIspVersion : std::string();
}

std::string RecordGetIspOpdFile() {
    std::lock_guard<std::mutex> lock(gMu);
    return gOpdFile;
}

std::string RecordGetIspDataPath() {
    std::lock_guard<std::mutex> lock(gMu);
    return gIspDataPath;
}

int RecordGetCodecClockEnable() {
    std::lock_guard<std::mutex> lock(gMu);
    return gCodecClockEnable;
}

int RecordGetCodecClock() {
    std::lock_guard<std::mutex> lock(gMu);
    return gCodecClock;
}

int RecordGetCodecTrick() {
    std::lock_guard<std::mutex> lock(gMu);
    return gCodecTrick;
}

// Works on one copy of the record, so the lines belong to the same moment even if the record
// changes while they are printed.
void RecordInfoDump() {
    const CAMWRITER_INFO r = RecordGetInfo();
    // The version field may fill its array without a terminator; the extra zeroed byte ends the
    // text in that case.
    char version[sizeof r.version + 1] = "";
    memcpy(version, r.version, sizeof r.version);
    RecordLog(3, "camwriterInfo.version             = %s\n", version);
    RecordLog(3, "camwriterInfo.recordMode          = %d\n", r.recordMode);
    RecordLog(3, "camwriterInfo.realParkMode        = %d\n", r.realParkMode);
    RecordLog(3, "camwriterInfo.recordStatus        = %d\n", r.recordStatus);
    RecordLog(3, "camwriterInfo.eventStatus         = %d\n", r.eventStatus);
    RecordLog(3, "camwriterInfo.snapshotStatus      = %d\n", r.snapshotStatus);
    RecordLog(3, "camwriterInfo.fixedSizeMode       = %d\n", r.fixedSizeMode);
    RecordLog(3, "camwriterInfo.rearTotal           = %d\n", r.rearTotal);
    for (int i = 0; i < 3; ++i) RecordLog(3, "camwriterInfo.rearConnect[%d]   = %d\n", i, r.rearConnect[i]);
    for (int i = 0; i < 3; ++i) RecordLog(3, "camwriterInfo.rearIndex[%d]     = %d\n", i, r.rearIndex[i]);
    for (int i = 0; i < 3; ++i) RecordLog(3, "camwriterInfo.rearResolution[%d] = %d\n", i, r.rearResolution[i]);
    RecordLog(3, "camwriterInfo.memoryManage        = %d\n", r.memoryManage);
    for (int i = 0; i < 4; ++i) {
        RecordLog(3, "camwriterInfo.fps.driveCapFPS[%d]                = %d\n", i, r.fps.driveCapFPS[i]);
        RecordLog(3, "camwriterInfo.fps.parkCapFPS[%d]                 = %d\n", i, r.fps.parkCapFPS[i]);
    }
    for (int i = 0; i < 4; ++i) {
        RecordLog(3, "camwriterInfo.resolution.captureWidth[%d]        = %d\n", i, r.resolution.captureWidth[i]);
        RecordLog(3, "camwriterInfo.resolution.captureHeight[%d]       = %d\n", i, r.resolution.captureHeight[i]);
    }
    RecordLog(3, "camwriterInfo.durationDrive       = %d\n", r.durationDrive);
    RecordLog(3, "camwriterInfo.durationDriveTimelapse = %d\n", r.durationDriveTimelapse);
    RecordLog(3, "camwriterInfo.durationParkTimelapse  = %d\n", r.durationParkTimelapse);
    for (int i = 0; i < 2; ++i) {
        RecordLog(3, "camwriterInfo.durationEvent[%d]    = %d\n", i, r.durationEvent[i]);
        RecordLog(3, "camwriterInfo.durationPark[%d]     = %d\n", i, r.durationPark[i]);
        RecordLog(3, "camwriterInfo.durationUser[%d]     = %d\n", i, r.durationUser[i]);
        RecordLog(3, "camwriterInfo.durationParkEvent[%d] = %d\n", i, r.durationParkEvent[i]);
    }
    RecordLog(3, "camwriterInfo.userDataRate        = %d\n", r.userDataRate);
    RecordLog(3, "camwriterInfo.userDataEnable      = %d\n", r.userDataEnable);
    RecordLog(3, "camwriterInfo.speedUnit           = %d\n", r.speedUnit);
    RecordLog(3, "camwriterInfo.fixedEnable         = %d\n", r.fixedEnable);
    for (int i = 0; i < 2; ++i) {
        RecordLog(3, "camwriterInfo.sdRatio[%d].ratioDrive      = %d\n", i, r.sdRatio[i].ratioDrive);
        RecordLog(3, "camwriterInfo.sdRatio[%d].ratioEvent      = %d\n", i, r.sdRatio[i].ratioEvent);
        RecordLog(3, "camwriterInfo.sdRatio[%d].ratioPark       = %d\n", i, r.sdRatio[i].ratioPark);
    }
    RecordLog(3, "camwriterInfo.tempOn              = %d\n", r.tempOn);
    RecordLog(3, "camwriterInfo.adas                = %d\n", r.adas);
    RecordLog(3, "camwriterInfo.offReason           = %d\n", r.offReason);
    RecordLog(3, "camwriterInfo.pip.front.startx= %d\n", r.pip.front.startx);
    RecordLog(3, "camwriterInfo.pip.front.starty= %d\n", r.pip.front.starty);
    for (int i = 0; i < 3; ++i) {
        RecordLog(3, "camwriterInfo.pip.rear[%d].startx= %d\n", i, r.pip.rear[i].startx);
        RecordLog(3, "camwriterInfo.pip.rear[%d].starty= %d\n", i, r.pip.rear[i].starty);
    }
    RecordLog(3, "camwriterInfo.micVolume           = %d\n", r.micVolume);
    RecordLog(3, "camwriterInfo.micMute             = %d\n", r.micMute);
    for (int i = 0; i < 3; ++i) RecordLog(3, "camwriterInfo.sdDiskInfo[%d]     = %d\n", i, r.sdDiskInfo[i]);
    RecordLog(3, "camwriterInfo.returnMute          = %d\n", r.returnMute);
    // struct tm counts years from 1900 and months from 0, hence the two additions.
    RecordLog(3, "camwriterInfo.rtcTm               = %04d/%02d/%02d - %02d:%02d:%02d\n", r.rtcTm.tm_year + 1900,
              r.rtcTm.tm_mon + 1, r.rtcTm.tm_mday, r.rtcTm.tm_hour, r.rtcTm.tm_min, r.rtcTm.tm_sec);
}

void RecordInfoDumpIfDebug() {
    // Matches the level 3 of the dump's lines: below it the copy and the formatting are spared.
    if (RecordLogLevel() > 2) RecordInfoDump();
}

namespace {

std::mutex gTestMu;
std::condition_variable gTestCv;
RECORD_TEST_LIST gTest{};
// A change of this number tells the thread that its copy of the list is out of date, even if the
// new list has the same content.
uint64_t gTestGeneration = 0;  // counts the lists given
void* gTestThread = nullptr;
bool gTestStop = false;

void* TestEntry(void* arg) { return thread_pid_rec_test(arg); }

// Call with gTestMu held, since gTestStop is a plain bool under that lock.
bool TestRunning() { return !gTestStop && RecordThreadRun().load() != 0; }

}  // namespace

void RecordTestListSet(const RECORD_TEST_LIST& in) {
    RECORD_TEST_LIST list = in;
    list.count = std::max(0, std::min(list.count, 10));
    // For an empty list the maximum makes 0 the one cursor accepted; for 3 steps a cursor of 3 or
    // more, or below 0, restarts at the first step.
    if (list.current < 0 || list.current >= std::max(list.count, 1)) list.current = 0;
    std::lock_guard<std::mutex> lock(gTestMu);
    gTest = list;
    ++gTestGeneration;
    // Wakes a thread idling on an empty list. One that is waiting out a step goes back to waiting
    // and takes the new list afterwards.
    gTestCv.notify_all();
    if (gTestThread != nullptr) return;
    gTestStop = false;
    // Created under the lock, so two callers cannot start two threads; the new thread waits for
    // the lock until this function returns. After a failure the handle stays null and the next
    // list tries again.
    gTestThread = QZX_ThreadCreate("RecordTest", 0, 0, TestEntry, nullptr);
    if (gTestThread == nullptr) RecordLog(-1, "thread_pid_rec_test - create error:%d(%s)\n", errno, strerror(errno));
}

void RecordTestStop() {
    void* thread;
    {
        std::lock_guard<std::mutex> lock(gTestMu);
        gTestStop = true;
        gTestCv.notify_all();
        // The handle is taken over under the lock, but the join comes after it is released: the
        // thread needs the lock to return from its wait, and joining with it held would never end.
        thread = gTestThread;
        gTestThread = nullptr;
    }
    QZX_ThreadDelete(thread);
}

// Runs the step under the cursor and moves the cursor on, going back to 0 after the last. A name
// that matches none of the five calls nothing in the engine but still takes its seconds, so it
// acts as a pause.
int RecordTestStep(RECORD_TEST_LIST* list) {
    if (list->count <= 0) return 0;
    if (list->current < 0 || list->current >= list->count) list->current = 0;
    const RECORD_TEST_STEP& step = list->step[list->current];
    char name[sizeof step.name + 1] = "";
    memcpy(name, step.name, sizeof step.name);
    RecordLog(0, "AUTO-REC-CHANGE --------------\n");
    RecordLog(0, "AUTO-REC-CHANGE  %s : %d sec\n", name, step.seconds);
    RecordLog(0, "AUTO-REC-CHANGE --------------\n");
    if (strcmp(name, "INF") == 0) {
        RECORD_KXR_Drive_Start();
    } else if (strcmp(name, "EVT") == 0) {
        RECORD_KXR_EventStart(1);
    } else if (strcmp(name, "MAN") == 0) {
        RECORD_KXR_EventStart(3);
    } else if (strcmp(name, "PRK") == 0) {
        RECORD_KXR_Drive_Stop();
    } else if (strcmp(name, "MOT") == 0) {
        RECORD_KXR_EventStart(2);
    }
    list->current = (list->current + 1) % list->count;
    // step still refers to the entry just run, not to the one the cursor now points at. Negative
    // seconds count as no wait.
    return std::max(0, step.seconds);
}

void* thread_pid_rec_test(void*) {
    using namespace std::chrono;
    std::unique_lock<std::mutex> lock(gTestMu);
    while (TestRunning()) {
        // Idle until a list with steps comes or the recorder stops.
        if (gTest.count <= 0) {
            gTestCv.wait(lock);
            continue;
        }
        // The step works on a copy with the lock released, so that a new list or a stop is not
        // held up by the engine calls.
        RECORD_TEST_LIST list = gTest;
        const uint64_t generation = gTestGeneration;
        lock.unlock();
        const int seconds = RecordTestStep(&list);
        lock.lock();
        // A list that came during the step keeps its own place.
        if (gTestGeneration == generation) gTest.current = list.current;
        // The step's seconds on the board clock, so sped-up boards step faster.
        const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                     duration<double>(seconds / BoardClockSpeed()));
        // The condition is checked before sleeping as well, so a stop asked during the step ends
        // the thread without the wait. A step of 30 seconds at clock speed 10 waits 3.
        gTestCv.wait_until(lock, until, [] { return !TestRunning(); });
    }
    return nullptr;
}

void RecordDumpAudioCallback(const char* text) {
    RecordLog(0, "\033[33m%s (done: %s)\033[0m\n", "RecordDumpAudioCallback", text != nullptr ? text : "");
}
