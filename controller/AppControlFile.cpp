/*
 * Looks for small marker and number files on the card and turns each one found into loop state, a
 * driver call, a setting or a started timer. AppControlFileCheck runs the checks in a fixed order,
 * and most of their results land in AppState() or the record state. That order matters: the reset
 * files come first since they end in a reboot, forced park mode is set before the protection check
 * reads the record mode, and the encoder test flag is set before the last step reports it. With
 * initconfig.txt on the card, that last step never returns.
 */
#include "AppControlFile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppPlay.h"
#include "AppRecordState.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "DeviceDrv.h"
#include "IpcMessage.h"
#include "RecordTestList.h"
#include "SettingTable.h"
#include "setting.h"
#include "timer.h"

namespace {

constexpr char kCard[] = "/mnt/mmc";
constexpr char kConfig[] = "CONFIG";
// Lines are read 128 bytes at a time at most; a longer line reads as more.
constexpr int kLineBytes = 128;
// Four hours: 4 * 3600 * 1000 ms. TimeSet starts the time adjust timer with it after a clock
// change.
constexpr int kTimeAdjustMs = 14400000;

// Builds a path below the CONFIG folder, so "park.txt" becomes "/mnt/mmc/CONFIG/park.txt". InRoot
// does the same for files directly on the card; a file in the wrong one of the two places is not
// found. snprintf cuts a path at 255 characters.
std::string InConfig(const char* name) {
    char path[256];
    snprintf(path, sizeof path, "%s/%s/%s", kCard, kConfig, name);
    return path;
}

std::string InRoot(const char* name) {
    char path[256];
    snprintf(path, sizeof path, "%s/%s", kCard, name);
    return path;
}

bool Present(const std::string& path) { return BoardAccess(path.c_str(), F_OK) == 0; }

// Up to max lines of the file, each without its line end. False when the
// file cannot be opened; an empty file gives no line.
bool ReadLines(const std::string& path, size_t max, std::vector<std::string>* lines) {
    // Emptied before the open, so a caller that ignores the result sees no lines rather than those
    // of an earlier file. ForcedModes relies on this when it reuses one vector for the volume and
    // the brightness.
    lines->clear();
    FILE* f = BoardFopen(path.c_str(), "r");
    if (f == nullptr) return false;
    char buf[kLineBytes + 1];
    // fgets stores at most 127 characters plus the NUL. A line of 200 characters therefore arrives
    // as two entries, of 127 and 73, and both count towards max.
    while (lines->size() < max && fgets(buf, kLineBytes, f) != nullptr) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines->push_back(line);
    }
    fclose(f);
    return true;
}

// The number of a line as atoi reads it (leading digits with an optional
// sign, 0 without), held to the range of an int instead of overflowing.
int Number(const std::string& line) {
    errno = 0;
    // strtoll stops at the first character that is not a digit, so "12abc" gives 12, and it
    // saturates instead of wrapping. "99999999999" fits a long long and is then cut to INT_MAX by
    // the check below.
    const long long v = strtoll(line.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Line i's number when the file has it, else def; changed reports a read.
int LineOr(const std::vector<std::string>& lines, size_t i, int def, bool* changed = nullptr) {
    // A line that is there but blank counts as read and gives 0, not def. Only a line past the end
    // of the file gives the default.
    if (changed != nullptr) *changed = i < lines.size();
    return i < lines.size() ? Number(lines[i]) : def;
}

// Seconds to milliseconds without overflow; 0 or less leaves the timer off.
int Ms(int seconds) {
    // The product is formed in 64 bits and then clamped. 2147483 seconds still fit as 2147483000
    // ms, while 2147484 seconds would pass INT_MAX and become INT_MAX.
    const long long ms = static_cast<long long>(seconds) * 1000;
    if (ms > INT_MAX) return INT_MAX;
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// Both texts are printf formats: done takes the path, failed takes the path, the errno number and
// its text. A failed delete is only logged and the caller goes on; the sync follows in either
// case.
void Deleted(const std::string& path, const char* done, const char* failed) {
    if (BoardUnlink(path.c_str()) == 0) {
        APP_LOG(0, done, path.c_str());
    } else {
        APP_LOG(-1, failed, path.c_str(), errno, strerror(errno));
    }
    BoardSync(kCard);
}

// Fetched anew at each call, so a caller sees a mode that ForcedModes has set in the meantime.
// Protection treats the value 1 as parking.
int RecordMode() { return AppRecordStateGet().recordMode; }

// Raised by several test files and not lowered again in these checks. InitConfig reads it at the
// end to print its banner.
void SetEncoderTest() { AppState().encoderTestMode = 1; }

// The touch calibration file the screens write, named by TSLIB_CALIBFILE:
// without it the next start of the screens asks for a new calibration.
void DeleteCalibration() {
    const char* calib = getenv("TSLIB_CALIBFILE");
    // An unset variable, an empty one and a name without a file all mean that there is nothing to
    // delete.
    if (calib == nullptr || *calib == '\0' || !Present(calib)) return;
    Deleted(calib, "%s calibration file delete success.\n", "%s calibration file delete error:%d(%s)\n");
}

// Handles two requests of different reach. touch.txt drops only the touch calibration and lets the
// start go on; clear.txt also deletes the internal and the card's config.bin and then reboots.
// Each request file is deleted before the work it asks for, so that the next start does not find
// it and repeat the job.
void TouchAndReset() {
    const std::string touch = InConfig("touch.txt");
    if (Present(touch)) {
        Deleted(touch, "%s clear file delete success.\n", "%s clear file delete error:%d(%s)\n");
        DeleteCalibration();
    }
    const std::string clear = InConfig("clear.txt");
    if (!Present(clear)) return;
    Deleted(clear, "%s clear file delete success.\n", "%s clear file delete error:%d(%s)\n");
    DeleteCalibration();
    const std::string internal = "/mnt/userdata/config.bin";
    Deleted(internal, "%s internal config file delete success.\n", "%s internal config file delete error:%d(%s)\n");
    Deleted(InConfig("config.bin"), "%s mmc config file delete success.\n",
            "%s mmc config file delete error:%d(%s)\n");
    DeviceDrvSystemReboot();
    sleep(3);
}

// A test file's first numbers: def[i] where line i is missing; changed[i]
// (when not null) is logged with the number a line gave. False when the
// file is absent.
bool TestNumbers(const std::string& path, const std::vector<int>& def, const std::vector<const char*>& changed,
                 std::vector<int>* out) {
    if (!Present(path)) return false;
    std::vector<std::string> lines;
    // The result is ignored on purpose of the defaults: a file that exists but cannot be opened,
    // or is empty, still returns true with every number from def. The presence of the file alone
    // switches the test on. At most def.size() lines are read, so further lines have no effect.
    ReadLines(path, def.size(), &lines);
    out->clear();
    for (size_t i = 0; i < def.size(); ++i) {
        bool read = false;
        out->push_back(LineOr(lines, i, def[i], &read));
        if (read && i < changed.size() && changed[i] != nullptr) APP_LOG(0, changed[i], out->back());
    }
    return true;
}

// Serves two files that share one timer and one pair of state fields. AppControlFileCheck calls it
// for autoevent.txt with kind 0 and then for autogsensor.txt with kind 0x1000, so with both files
// present the second one's period and kind are what remains. A blank first line gives 0 seconds,
// which leaves the timer off.
void AutoEvent(const char* name, int kind) {
    const std::string path = InConfig(name);
    std::vector<int> v;
    if (!TestNumbers(path, {50}, {"Auto Event duration changed:%d sec\n"}, &v)) return;
    AppTestState& t = AppState().test;
    t.autoEventSec = v[0];
    t.autoEventKind = kind;
    StartTimer(APP_TIMER_ID_AUTO_EVENT, Ms(t.autoEventSec));
    APP_LOG(0, "Auto Event Generate. %s, Type:%x, Duration:%d\n", path.c_str(), static_cast<unsigned>(kind),
            t.autoEventSec);
}

void RandomEvent() {
    const std::string path = InConfig("randomevent.txt");
    std::vector<int> v;
    if (!TestNumbers(path, {10, 50}, {"Random Event Min changed:%d sec\n", "Random Event Max changed:%d sec\n"}, &v)) {
        return;
    }
    int min = v[0], max = v[1];
    // Guards the modulo below, which needs a span above zero. A pair such as 60 and 20, or two
    // equal numbers, is replaced as a whole by 10 and 50.
    if (max <= min) {
        min = 10;
        max = 50;
    }
    srand(static_cast<unsigned>(time(nullptr)));
    // The difference is taken in 64 bits because a negative minimum with a large maximum could
    // pass the range of an int. The maximum itself is not reached: with 10 and 50 the span is 40
    // and the duration lies from 10 to 49 seconds.
    const long long span = static_cast<long long>(max) - min;
    const int duration = static_cast<int>(min + rand() % span);
    AppTestState& t = AppState().test;
    t.randomEventMinSec = min;
    t.randomEventMaxSec = max;
    // The same field that AutoEvent writes, so a random event file replaces the kind 0x1000 left
    // by autogsensor.txt.
    t.autoEventKind = 0;
    StartTimer(APP_TIMER_ID_RANDOM_EVENT, Ms(duration));
    APP_LOG(0, "Random Event Generate. %s, Type:%d, Min:%d, Max:%d, duration:%d\n", path.c_str(), 0, min, max,
            duration);
}

// Lines are the period in seconds, then x, then y. A file with only the period touches at 0, 0,
// and an empty file does so with a period of 50 seconds.
void AutoTouch() {
    const std::string path = InConfig("autotouch.txt");
    std::vector<int> v;
    if (!TestNumbers(path, {50, 0, 0},
                     {"Auto Touch duration changed:%d sec\n", "Auto Touch x changed:%d sec\n", "Auto Touch y changed:%d sec\n"},
                     &v)) {
        return;
    }
    AppTestState& t = AppState().test;
    t.autoTouchSec = v[0];
    t.autoTouchX = v[1];
    t.autoTouchY = v[2];
    StartTimer(APP_TIMER_ID_AUTO_TOUCH, Ms(t.autoTouchSec));
    APP_LOG(0, "Auto Touch Generate. %s, %d X %d, Duration:%d\n", path.c_str(), t.autoTouchX, t.autoTouchY,
            t.autoTouchSec);
}

void AutoPark() {
    const std::string path = InConfig("autopark.txt");
    std::vector<int> v;
    if (!TestNumbers(path, {300}, {"Auto Park Change duration changed:%d sec\n"}, &v)) return;
    AppTestState& t = AppState().test;
    t.autoChangeSec = v[0];
    // Keeps the record mode of this moment as the state the change test begins from.
    t.autoChangeState = RecordMode();
    StartTimer(APP_TIMER_ID_AUTO_DRIVE_PARK_CHANGE, Ms(t.autoChangeSec));
    APP_LOG(0, "Auto Park Change Generate. %s, Type:%d, Duration:%d\n", path.c_str(), t.autoChangeState,
            t.autoChangeSec);
}

void AutoStartStop() {
    const std::string path = InConfig("autostartstop.txt");
    std::vector<int> v;
    if (!TestNumbers(path, {90, 90},
                     {"Auto Record startstop start duration changed:%d sec\n",
                      "Auto Record startstop stop duration changed:%d sec\n"},
                     &v)) {
        return;
    }
    AppTestState& t = AppState().test;
    t.startStopSec[0] = v[0];
    t.startStopSec[1] = v[1];
    StartTimer(APP_TIMER_ID_AUTO_START_STOP, Ms(t.startStopSec[1]));
    SetEncoderTest();
    APP_LOG(0, "Auto Record startstop Generate. %s, Start:%d, Stop:%d\n", path.c_str(), t.startStopSec[0],
            t.startStopSec[1]);
}

// autorestart, autoch and autoreset: one period, an encoder test.
void AutoRecordTest(const char* name, int def, int timer, const char* changedLine, const char* generateLine) {
    const std::string path = InConfig(name);
    std::vector<int> v;
    if (!TestNumbers(path, {def}, {changedLine}, &v)) return;
    // Here the period goes into the timer alone and is not kept in the test state, unlike in the
    // checks above. changedLine must take one %d, and generateLine a %s and a %d.
    StartTimer(timer, Ms(v[0]));
    SetEncoderTest();
    APP_LOG(0, generateLine, path.c_str(), v[0]);
}

void ParkTimeOut() {
    AppLoopState& st = AppState();
    // 0 stands for no override and is set first, so a missing, unreadable or empty file ends up
    // there. This check has no default period, unlike those built on TestNumbers. A line "30"
    // gives 30000 ms, a negative one 0.
    st.parkTimeOutOverride = 0;
    const std::string path = InConfig("parktimeout.txt");
    if (!Present(path)) return;
    std::vector<std::string> lines;
    if (!ReadLines(path, 1, &lines) || lines.empty()) return;
    st.parkTimeOutOverride = Ms(Number(lines[0]));
    APP_LOG(0, "park timeout duration :%d msec\n", st.parkTimeOutOverride);
}

void AutoAdas() {
    std::vector<int> v;
    if (!TestNumbers(InConfig("autoadas.txt"), {0, 0}, {}, &v)) return;
    AppTestState& t = AppState().test;
    t.ldwsMs = Ms(v[0]);
    t.stopGoMs = Ms(v[1]);
    APP_LOG(0, "auto adas ldws duration :%d msec\n", t.ldwsMs);
    APP_LOG(0, "auto adas stop&go duration :%d msec\n", t.stopGoMs);
    if (t.ldwsMs > 0) StartTimer(APP_TIMER_ID_AUTO_LDWS, t.ldwsMs);
    if (t.stopGoMs > 0) StartTimer(APP_TIMER_ID_AUTO_STOP_GO, t.stopGoMs);
}

void AutoLcd() {
    AppLoopState& st = AppState();
    // -1 marks the test as off; a period of seconds replaces it only when the file can be opened.
    st.testLcdOnOff = -1;
    const std::string path = InConfig("autolcd.txt");
    if (!Present(path)) return;
    std::vector<std::string> lines;
    if (!ReadLines(path, 1, &lines)) return;
    int seconds = LineOr(lines, 0, 0);
    // Large values are held at 1000, but small ones jump to 20 rather than to the limit of 10. So
    // 5000 gives 1000, 10 stays 10, and 9, a negative number or an empty file give 20.
    if (seconds > 1000) seconds = 1000;
    if (seconds < 10) seconds = 20;
    st.testLcdOnOff = seconds;
    APP_LOG(0, "LCD OnOff Time Set:%d\n", seconds);
    StartTimer(43, Ms(seconds));
}

// Every prompt in turn at one volume, each played out before the next is
// queued (the queue holds 20).
void AudioTest() {
    std::vector<int> v;
    if (!TestNumbers(InConfig("audio_test.txt"), {100}, {}, &v)) return;
    // Held to 0 to 100 before it reaches the audio driver. An empty file plays at the default of
    // 100.
    const int volume = v[0] < 0 ? 0 : (v[0] > 100 ? 100 : v[0]);
    APP_LOG(0, "Audio File Test. volume:%d\n", volume);
    CAudio* audio = audioDrv;
    if (audio == nullptr) return;
    audio->PlayAll(volume);
}

// Lines come in pairs, a step's name and then its seconds, so the 20 lines read fill at most the
// 10 steps. A last line without a partner is dropped: five lines give two steps. Only a list of
// two or more steps is sent to the recorder.
void AutoRecordChange() {
    const std::string path = InConfig("autorecchange.txt");
    if (!Present(path)) return;
    std::vector<std::string> lines;
    ReadLines(path, 20, &lines);
    // Zeroed at the start. strncpy writes no NUL when a name fills the 7 bytes it may copy, so the
    // last byte of the name must already be 0.
    RECORD_TEST_LIST list{};
    for (size_t i = 0; i + 1 < lines.size() && list.count < 10; i += 2) {
        RECORD_TEST_STEP& step = list.step[list.count++];
        // The recorder compares the word as text: at most 7 bytes and a NUL.
        strncpy(step.name, lines[i].c_str(), sizeof step.name - 1);
        step.seconds = Number(lines[i + 1]);
    }
    if (list.count >= 2) {
        AppIpcSend(IPC_MSG_TYPE_CAMWRITER, IPC_MSG_ID_CAMWRITER_TEST_REC_CHANGE, sizeof list, &list);
        // Only the log stops at a step of 0 seconds; the message above carries the whole list.
        for (int i = 0; i < list.count && list.step[i].seconds != 0; ++i) {
            APP_LOG(0, "AUTO-REC-CHANGE [%d] %s : %d sec\n", i, list.step[i].name, list.step[i].seconds);
        }
    }
    APP_LOG(0, "AUTO-REC-CHANGE : Auto Record Change Started. %s\n", path.c_str());
}

// Sets the overrides that hold for this run. Most are first put to their "no override" value, 0 or
// -1, and changed only when their file is there. What other parts read from the record state is
// written through AppRecordStateEdit as well as to the loop state.
void ForcedModes() {
    AppLoopState& st = AppState();
    st.forcedParkRecord = 0;
    if (Present(InConfig("park.txt"))) {
        st.forcedParkRecord = 1;
        // The mode itself is changed, not only the flag, so RecordMode() returns 1 from here on
        // and Protection takes its parking branches.
        AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordMode = 1; });
        APP_LOG(0, "Forced Park Recording.(%d)\n", st.forcedParkRecord);
    }
    st.forcedNightVision = 0;
    if (Present(InConfig("nightvision.txt"))) {
        st.forcedNightVision = 1;
        APP_LOG(0, "Forced night vision on(%d)\n", st.forcedNightVision);
    }
    // The recorder reads the file itself.
    if (Present(InRoot("isp_config"))) APP_LOG(0, "Forced isp config(%d)\n", 1);

    const std::string hdr = InConfig("hdr_on.txt");
    if (!Present(hdr)) {
        // -1 means no override. With the file present, the number 1 switches on and any other
        // number switches off.
        st.hdrOverride = -1;
    } else {
        std::vector<std::string> lines;
        // Unreadable or without a line: the switch stays as it was.
        if (ReadLines(hdr, 1, &lines) && !lines.empty()) st.hdrOverride = Number(lines[0]) == 1 ? 1 : 0;
    }
    APP_LOG(0, "hdr on/off - %d\n", st.hdrOverride);

    const bool tempOn = Present(InConfig("tempon.txt"));
    const bool voltageOn = Present(InConfig("voltageon.txt"));
    const std::string lcdon = InConfig("lcdon.txt");
    st.lcdAlwaysOn = Present(lcdon) ? 1 : 0;
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        i.tempOn = tempOn ? 1 : 0;
        i.voltageOn = voltageOn ? 1 : 0;
        i.lcdAlwaysOn = static_cast<uint8_t>(st.lcdAlwaysOn);
    });
    if (tempOn) APP_LOG(0, "Display Temp on LCD & OSD(%d)\n", 1);
    if (voltageOn) APP_LOG(0, "Display Volage on LCD & OSD(%d)\n", 1);
    if (st.lcdAlwaysOn != 0) APP_LOG(0, "LCD always on(%d). %s\n", st.lcdAlwaysOn, lcdon.c_str());

    st.testVolume = -1;
    std::vector<std::string> lines;
    if (ReadLines(InConfig("volume.txt"), 1, &lines) && !lines.empty()) {
        int v = Number(lines[0]);
        if (v > 100) v = 100;
        // A negative level would drive the mixer below its range: it mutes.
        if (v < 0) v = 0;
        CSpeaker* speaker = speakerDrv;
        // Volume 0 goes through Mute and anything above it through Unmute first, and the level is
        // set in both cases. A line of 150 ends as 100, one of -5 as a muted 0.
        if (v > 0) {
            speaker->Unmute();
        } else {
            speaker->Mute();
        }
        speaker->SetVolume(v);
        st.testVolume = v;
        APP_LOG(0, "Speaker Volume Set:%d\n", v);
    }
    st.testBrightness = -1;
    if (ReadLines(InConfig("brightness.txt"), 1, &lines) && !lines.empty()) {
        int v = Number(lines[0]);
        if (v > 100) v = 100;
        if (v < 0) v = 0;
        lcdDrv->SetBrightness(v);
        st.testBrightness = v;
        APP_LOG(0, "LCD Brightness Set:%d\n", v);
    }
}

void DisplayAndWifi() {
    AppLoopState& st = AppState();
    const bool sysInfo = Present(InConfig("sys_info.txt"));
    // Written in both cases, so a removed file clears the flag at the next check instead of
    // leaving it set. The two WiFi flags below work the same way.
    AppRecordStateEdit([&](MAINCTL_INFO& i) { i.systemInfoOn = sysInfo ? 1 : 0; });
    if (sysInfo) APP_LOG(0, "SYSTEM info(%d)\n", 1);
    if (Present(InRoot("open.txt"))) {
        APP_LOG(0, "OPEN LOG Enable(%d)\n", 1);
        gpsDrv->SetAlwaysPowerOn(1);
    }
    st.wifiTimeoutDisable = Present(InRoot("wifion.txt")) ? 1 : 0;
    if (st.wifiTimeoutDisable != 0) APP_LOG(0, "WIFI Timeout Disable(%d)\n", 1);
    st.wifiOnStart = Present(InRoot("wifipwron.txt")) ? 1 : 0;
    if (st.wifiOnStart != 0) APP_LOG(0, "WIFI Power ON(%d)\n", 1);
}

void TempSet() {
    const std::string path = InConfig("tempset.txt");
    if (!Present(path)) return;
    std::vector<std::string> lines;
    if (!ReadLines(path, 6, &lines)) return;
    int32_t limits[SettingModel::kHighTempCount] = {};
    // The limits start from the current values, so a short file changes only the first ones. Two
    // lines replace powerOn and powerOff and leave the other seven. The initialiser is positional
    // and depends on the order of the members in TEMP_LIMIT_INFO.
    GetHighTempValue(limits);
    TEMP_LIMIT_INFO l{limits[0], limits[1], limits[2], limits[3], limits[4],
                      limits[5], limits[6], limits[7], limits[8]};
    struct Field {
        int32_t* value;
        const char* line;
    };
    // The order of this table is the order of the lines in the file. It must keep at least as many
    // entries as the 6 lines asked for above, because the loop below indexes it by line number
    // without a check of its own. A blank line sets its limit to 0.
    const Field fields[] = {
        {&l.powerOn, "Temp Set - powerOnTemp:%d\n"},   {&l.powerOff, "Temp Set - powerOffTemp:%d\n"},
        {&l.clockDown, "Temp Set - clockDownTemp:%d\n"}, {&l.clockUp, "Temp Set - clockUpTemp:%d\n"},
        {&l.lcdOn, "Temp Set - lcdOnTemp:%d\n"},       {&l.lcdOff, "Temp Set - lcdOffTemp:%d\n"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        *fields[i].value = Number(lines[i]);
        APP_LOG(0, fields[i].line, *fields[i].value);
    }
    tempDrv->SetTemperatureLimit(l);
}

void Protection() {
    AppLoopState& st = AppState();
    // Needs ForcedModes to have run, or a mode forced by park.txt would not count. For both
    // protections the disabling file wins over parking; with neither, the driver's event setting
    // is left alone.
    const bool parking = RecordMode() == 1;
    const std::string lowvol = InConfig("lowvol_disable.txt");
    if (Present(lowvol)) {
        // The flag is 1 when the power-off is disabled by the file, in spite of its name.
        // highTempProtected below has the same sense.
        st.lowVoltageProtected = 1;
        APP_LOG(0, "Low Voltage Power Off Disable(%d). %s\n", 1, lowvol.c_str());
        batteryDrv->SetLowVoltageEvent(0);
    } else if (parking) {
        batteryDrv->SetLowVoltageEvent(1);
    }
    const std::string hightemp = InConfig("hightemp_disable.txt");
    if (Present(hightemp)) {
        st.highTempProtected = 1;
        APP_LOG(0, "High Temp Power Off Disable(%d). %s\n", 1, hightemp.c_str());
        tempDrv->SetHighTempEvent(0);
    } else if (parking) {
        tempDrv->SetHighTempEvent(1);
    }
    const std::string event = InConfig("event_disable.txt");
    st.eventDisable = Present(event) ? 1 : 0;
    if (st.eventDisable != 0) APP_LOG(0, "Gsensor & Motion Event are disable(%d). %s\n", 1, event.c_str());
    const std::string factory = InConfig("factory.txt");
    if (Present(factory)) {
        APP_LOG(0, "Factory Mode Enable. %s\n", factory.c_str());
        st.factoryMode = 1;
        AppRecordStateEdit([](MAINCTL_INFO& i) { i.factoryFlag = 1; });
        // Must stay after the two checks above: parking may just have switched these events on,
        // and factory mode turns both off again.
        batteryDrv->SetLowVoltageEvent(0);
        tempDrv->SetHighTempEvent(0);
        rearcamDrv->Enable();
        ledDrv->SetSecurityMode(3);
        ledDrv->SetStatusMode(28);
    }
}

void TimeSet() {
    const std::string path = InConfig("timeset.txt");
    if (!Present(path)) return;
    std::vector<std::string> lines;
    ReadLines(path, 1, &lines);
    const std::string text = lines.empty() ? std::string() : lines[0];
    APP_LOG(0, "Timeset found. time:%s\n", text.c_str());
    // Zeroed because strptime fills only the fields its format names.
    struct tm tm {};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    if (end == nullptr) {
        APP_LOG(-1, "Timeset parsing error. time:%s\n", text.c_str());
    } else if (tm.tm_year + 1900 < 2025 || tm.tm_year + 1900 > 2037) {
        APP_LOG(-1, "Timeset invalid time. %04d/%02d/%02d-%02d:%02d:%02d\n", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    } else {
        APP_LOG(0, "Timeset Update. %04d/%02d/%02d-%02d:%02d:%02d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
        CRtc* rtc = rtcDrv;
        rtc->SetSystemRtcTime(&tm, 1);
        rtc->ClearResetStatus();
        StartTimer(APP_TIMER_ID_TIME_ADJUST, kTimeAdjustMs);
    }
    // A bad time goes too, so that it is not tried at every start.
    Deleted(path, "Timeset %s file delete success.\n", "Timeset %s file delete error:%d(%s)\n");
}

void OneShot() {
    const std::string format = InConfig("format.txt");
    if (Present(format)) {
        APP_LOG(0, "PC Viewer delete all files.(%s)\n", format.c_str());
        Deleted(format, "%s file delete success.\n", "%s file delete error:%d(%s)\n");
    }
    const std::string list = InRoot("delete_list.txt");
    if (Present(list)) {
        APP_LOG(0, "KS delete list is found.(%s)\n", list.c_str());
        Deleted(list, "%s file delete success.\n", "%s file delete error:%d(%s)\n");
    }
    // The clock file is handled like the two before it and is deleted after one use.
    // kernel_debug.txt below is not deleted, so it acts at each start while it is on the card.
    TimeSet();
    const std::string kernel = InConfig("kernel_debug.txt");
    if (Present(kernel)) {
        std::vector<std::string> lines;
        ReadLines(kernel, 1, &lines);
        // Only a number reaches the shell.
        char cmd[64];
        // An empty file gives level 8, which lets kernel messages of all levels, debug included,
        // reach the console. The longest number has 11 characters, which makes a command of 42 and
        // fits the buffer.
        snprintf(cmd, sizeof cmd, "echo %d > /proc/sys/kernel/printk", LineOr(lines, 0, 8));
        BoardShell(cmd);
    }
}

void BootCount() {
    const std::string boot = InConfig("bootcount.txt");
    const bool on = Present(boot);
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        i.bootCountOn = on ? 1 : 0;
        i.bootCount = 0;
        i.offCount = 0;
        i.sleepCount = 0;
    });
    if (on) APP_LOG(0, "Boot Count On(%d). %s\n", 1, boot.c_str());
    const std::string mv = InConfig("mvbootcount.txt");
    const bool mvOn = Present(mv);
    // The second edit only ever raises bootCountOn, so either of the two files is enough to switch
    // it on. Writing 0 here without mvbootcount.txt would undo the first file.
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        if (mvOn) i.bootCountOn = 1;
        i.firmBootCountOn = 0;
    });
    if (mvOn) APP_LOG(0, "Morvik Boot Count On(%d). %s\n", 1, mv.c_str());
}

// "+hh:mm" or "-hh:mm" as seconds east of UTC. Every other character is
// skipped with its log line; a field stops growing at 4 digits, so no digit
// run can overflow.
void GmtSet() {
    const std::string path = InRoot("gmt.txt");
    if (!Present(path)) return;
    FILE* f = BoardFopen(path.c_str(), "r");
    if (f == nullptr) return;
    char buf[kLineBytes + 1] = {};
    const bool read = fgets(buf, kLineBytes, f) != nullptr;
    fclose(f);
    if (!read) return;
    int sign = 1, hours = 0, minutes = 0;
    // Points at the number that digits are added to; a colon moves it from the hours to the
    // minutes. The sign is kept apart and applied at the end, so it covers both parts.
    int* field = &hours;
    for (const char* c = buf; *c != '\0'; ++c) {
        if (*c == '+') {
            sign = 1;
        } else if (*c == '-') {
            sign = -1;
        } else if (*c == ':') {
            field = &minutes;
        } else if (*c >= '0' && *c <= '9' && *field < 1000) {
            *field = *field * 10 + (*c - '0');
        } else {
            APP_LOG(0, "Read GMT Time Error:%c\n", *c);
        }
    }
    // "+09:30" gives (9 * 60 + 30) * 60 = 34200 and "-03:30" gives -12600. Even 9999 in both
    // fields comes to 36596340, well within an int.
    const int offset = sign * (hours * 60 + minutes) * 60;
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    APP_LOG(0, "Read GMT Time:%s, %+d(%d:%d)\n", line.c_str(), offset, hours, minutes);
    SetNetTimeZoneSettingValue(CompareTimeZoneValue(offset));
    SetSettingUpdate();
    // The new zone is already in the settings and marked as an update; it is saved at once only
    // when the card is ready.
    if (sdcardDrv->SDReady(0) > 0) SettingSave(1);
}

void Settings() {
    const std::string language = InRoot("language.txt");
    if (Present(language)) {
        std::vector<std::string> lines;
        // -1 stays when the file gives no line, and a negative number is treated alike: the
        // language is not touched. A line without digits reads as 0 and does set language 0.
        int value = -1;
        if (ReadLines(language, 1, &lines) && !lines.empty()) value = Number(lines[0]);
        if (value >= 0) {
            SetLanguageTypeValue(value);
            SetSettingUpdate();
        }
        APP_LOG(0, "Set language - %d\n", value);
    }
    GmtSet();
    // "record.txt" is only looked for.
    (void)Present(InConfig("record.txt"));
}

void InitConfig() {
    const std::string path = InRoot("initconfig.txt");
    if (!Present(path)) {
        const int test = AppState().encoderTestMode;
        if (test > 0) {
            const std::string line(46, '=');
            APP_LOG(-1, "%s\n", line.c_str());
            APP_LOG(-1, " Encoder Test Mode(%d). Ignore encoder error. \n", test);
            APP_LOG(-1, "%s\n", line.c_str());
        }
        return;
    }
    // Loads the settings first so that the stored time zone can be read, then resets everything to
    // defaults and puts the zone back. The zone is thus the one value carried over. The result is
    // saved only with a card ready.
    const bool card = sdcardDrv->SDReady(0) > 0;
    SettingLoad(card ? 1 : 0);
    const int zone = GetNetTimeZoneSettingValue();
    MakeDefaultSetting();
    SetNetTimeZoneSettingValue(zone);
    if (card) SettingSave(1);
    AppPlayVoice(3, 0);
    APP_LOG(0, "Make init Config File\n");
    printf("Make init Config File\n");
    // Needed because the process never ends normally from here, so text still buffered in stdout
    // would not come out.
    fflush(stdout);
    // The unit is only made ready for its first use: nothing more until the
    // power is removed. The file stays on the card.
    for (;;) pause();
}

}  // namespace

// Runs all checks once, in an order that later steps depend on. AutoPark reads the record mode
// before ForcedModes may change it, Protection reads it afterwards, and InitConfig must be last
// since it may wait forever and its banner needs the encoder test flag from the steps above.
void AppControlFileCheck() {
    TouchAndReset();
    AutoEvent("autoevent.txt", 0);
    AutoEvent("autogsensor.txt", 0x1000);
    RandomEvent();
    AutoTouch();
    AutoPark();
    AutoStartStop();
    AutoRecordTest("autorestart.txt", 90, APP_TIMER_ID_AUTO_RESTART, "Auto Record restart start duration changed:%d sec\n",
                   "Auto Record restart Generate. %s, Sduration:%d\n");
    AutoRecordTest("autoch.txt", 90, APP_TIMER_ID_AUTO_CHANNEL_CHANGE,
                   "Auto Record channel change duration changed:%d sec\n",
                   "Auto Record channel change Generate. %s, duration:%d\n");
    AutoRecordTest("autoreset.txt", 120, APP_TIMER_ID_AUTO_RESET, "Auto Reset duration changed:%d sec\n",
                   "Auto Reset Generate. %s, Value:%d\n");
    ParkTimeOut();
    const std::string encoder = InConfig("encoder_test.txt");
    if (Present(encoder)) {
        SetEncoderTest();
        APP_LOG(0, "Encoder Test Mode. %s, Value:%d\n", encoder.c_str(), 1);
    }
    const std::string speaker = InConfig("speaker_test.txt");
    if (Present(speaker)) {
        StartTimer(APP_TIMER_ID_SPEAKER_TEST, 1000);
        APP_LOG(0, "Auto Speaker Test On. %s\n", speaker.c_str());
    }
    AutoAdas();
    AutoLcd();
    AudioTest();
    AutoRecordChange();
    if (AppGetSleepState() == 0 && AppGetSleepType() == 0) gpsDrv->BootStart();
    ForcedModes();
    DisplayAndWifi();
    TempSet();
    Protection();
    OneShot();
    BootCount();
    Settings();
    InitConfig();
}
