/*
 * Runs the parking sleep cycle and keeps the state around it. AppPowerOnWait alternates
 * AppEnterSleep, which suspends the board, with AppExitSleep, which works out from supply,
 * ignition, interrupt counts and elapsed time why it is awake. Entry stores the time and the two
 * interrupt counts that exit compares against, so an exit evaluation is only meaningful after an
 * entry. A wake that looks like the plain timer goes on to AppWakeupVoltageCheck, whose code
 * decides whether to sleep again. The record copies and the core voltage stepping are called
 * separately, but every sleep entry and exit puts the voltage step back to its maximum.
 */
#include "AppSleep.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppParkEvent.h"
#include "AppShared.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "BoardSuspend.h"
#include "DeviceDrv.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

constexpr const char* kInterrupts = "/proc/interrupts";
constexpr int kWakeupMs = 1800000;
// An elapsed time of 29 min 24 s or less is an early wake. The 30-minute timer gives about 1800 s,
// which leaves 36 s of margin for rounding and clock drift.
constexpr int kEarlyWakeSec = 1764;
// Compared with >, so at whole milliseconds the check ends once 5000 ms have passed.
constexpr int kCheckMs = 4999;
constexpr int kCheckStepMs = 100;
constexpr int kCoreMax = 92;
constexpr int kCoreMin = 86;
constexpr int kHotDegrees = 70;

int gSleepMode = 0;
int gWakeType = 0;
int gSleepReason = 0;
int gFastWakeup = 0;
int gWakeupStartReport = 0;
int gSleepWakeupFlag = 0;
int gSleepCount = 0;
// Written by AppEnterSleep just before the suspend and compared by AppExitSleep. AppExitSleep also
// moves the G-sensor count forward before the voltage check, and the time when the clock chip was
// reset.
int64_t gEntryTime = 0;
int gGsensorBase = 0;
int gAccBase = 0;
int gAutoWakeup = 0;
int gAutoWakeupSec = 30;
int gRadarDebug = 0;
int gCoreStep = kCoreMax;

// valid stays false until the first save and is not cleared by a restore, so one copy can serve
// several wakes.
struct SavedRecord {
    CAMWRITER_INFO info;
    bool valid;
};
SavedRecord gDriveCopy{};
SavedRecord gParkCopy{};

uint64_t RealUptime() { return Clock_GetSystemElapseMSEC(); }
void RealWait(int ms) { usleep(static_cast<useconds_t>(ms) * 1000u); }
// The timing of the cycle goes through these two pointers, so a test can run the 5 s check without
// waiting.
uint64_t (*gUptime)() = RealUptime;
void (*gWait)(int) = RealWait;

// Pairs with UpMs for the "%d.%03dsec" logs: 12345 ms prints as 12.345.
int UpSec() { return static_cast<int>(gUptime() / 1000); }
int UpMs() { return static_cast<int>(gUptime() % 1000); }

// A shell command of the sequence, logged before it runs; its result is not looked at.
void Run(const char* tag, const char* cmd) {
    APP_LOG(0, tag, cmd);
    BoardShell(cmd);
}

// Steps are 2 apart, matching the 2 that AppCoreVoltageStep adds or subtracts; a new row has to
// keep that spacing.
struct CoreWord {
    int step;
    const char* volts;
    const char* command;
};
constexpr CoreWord kCoreWords[] = {
    {86, "0.86V", "echo 84A4  > /sys/class/axp/axp_reg"},
    {88, "0.88V", "echo 84A6  > /sys/class/axp/axp_reg"},
    {90, "0.90V", "echo 84A8  > /sys/class/axp/axp_reg"},
    {92, "0.92V", "echo 84AA > /sys/class/axp/axp_reg"},
};

const CoreWord* Word(int step) {
    for (const CoreWord& w : kCoreWords) {
        if (w.step == step) return &w;
    }
    // Null marks a step without a regulator word; callers use it as their range check.
    return nullptr;
}

// The timers and both queues are emptied: nothing from before the sleep may act after it.
void ClearPending() {
    KillAllTimer();
    IPCMessageClear();
    SystemMessageClear();
}

}  // namespace

void AppSetSleepState(int mode, int type) {
    gSleepMode = mode;
    gWakeType = type;
    APP_LOG(0, "Set Sleep Mode:%d, Type:%d\n", mode, type);
}

int AppGetSleepState() { return gSleepMode; }

int AppGetSleepType() { return gWakeType; }

void AppSetSleepReason(int reason) { gSleepReason = reason; }

int AppGetSleepReason() { return gSleepReason; }

void AppSetFastWakeup(int flag) { gFastWakeup = flag; }

int AppGetFastWakeup() { return gFastWakeup; }

void AppKeepWakeupStartReport(int id) { gWakeupStartReport = id; }

int AppTakeWakeupStartReport() {
    const int id = gWakeupStartReport;
    // Zeroed on reading, so a second take returns 0 and one report cannot answer two starts.
    gWakeupStartReport = 0;
    return id;
}

void AppSetSleepWakeupFlag(int flag) { gSleepWakeupFlag = flag; }

int AppGetSleepWakeupFlag() { return gSleepWakeupFlag; }

int AppGetSleepCount() { return gSleepCount; }

void AppSetAutoWakeupTest(int on, int seconds) {
    // Takes effect at the next AppEnterSleep, which turns the seconds into the wake-up timer
    // value.
    gAutoWakeup = on;
    gAutoWakeupSec = seconds;
}

void AppSetRadarDebug(int on) { gRadarDebug = on; }

void AppSleepSetClock(uint64_t (*uptimeMs)(), void (*waitMs)(int ms)) {
    // Each pointer falls back on its own, so a test may replace only one of them.
    gUptime = uptimeMs != nullptr ? uptimeMs : RealUptime;
    gWait = waitMs != nullptr ? waitMs : RealWait;
}

int AppGetInterruptCnt(const char* name) {
    if (name == nullptr) return 0;
    FILE* f = BoardFopen(kInterrupts, "r");
    if (f == nullptr) {
        APP_LOG(-1, "AppGetInterruptCnt. Can't open %s file\n", kInterrupts);
        return 0;
    }
    char line[512];
    int count = 0;
    while (fgets(line, sizeof line, f) != nullptr) {
        // A substring match on the whole line, and the first hit ends the search, so name must not
        // also occur in an earlier line.
        if (strstr(line, name) == nullptr) continue;
        // The search starts at the colon to pass over the interrupt number: "45:  17  0  gsensor"
        // gives 17, not 45.
        const char* p = strchr(line, ':');
        if (p != nullptr) {
            while (*p != '\0' && !isdigit(static_cast<unsigned char>(*p))) ++p;
            long long v = 0;
            for (; isdigit(static_cast<unsigned char>(*p)) && v < 0x7fffffff; ++p) v = v * 10 + (*p - '0');
            count = static_cast<int>(v);
        }
        APP_LOG(0, "AppGetInterruptCnt. %s:%d\n", name, count);
        break;
    }
    fclose(f);
    return count;
}

void AppPowerOnWait(AppExitCommand* exit) {
    int code;
    do {
        ++gSleepCount;
        // The result is not used: after a refused suspend AppExitSleep still runs, and its own
        // supply and ignition readings produce the code.
        AppEnterSleep();
        code = AppExitSleep();
        APP_LOG(0, "stop App PowerOnWait. exit sleep:%d\n", code);
    } while (code == 1);
    exit->subtype = 0;
    // Only 6 and 5 lead to their own exit commands; 2, 3, 4 and 8 all end as 0, resume.
    if (code == 6) {
        if (CLog* log = logDrv) log->BootLogPush(1, 10, 0);
        exit->command = 8;
    } else if (code == 5) {
        exit->command = 4;
    } else {
        exit->command = 0;
    }
    APP_LOG(0, "stop App PowerOnWait. command:%d\n", exit->command);
}

int AppEnterSleep() {
    // In the test mode 30 s becomes 30000 ms; otherwise it is 30 minutes.
    const int wakeupMs = gAutoWakeup != 0 ? gAutoWakeupSec * 1000 : kWakeupMs;
    gCoreStep = kCoreMax;
    AppSetCoreVoltage(kCoreMax);
    gSleepWakeupFlag = 1;
    // Stays disabled through the suspend until AppExitSleep enables it again.
    if (CBattery* b = batteryDrv) b->Disable();
    char cmd[128];
    snprintf(cmd, sizeof cmd, "echo sleep > %s", "/sys/devices/platform/n5/state");
    Run("[R526 Enter Sleep] %s\n", cmd);
    Run("[R526 Enter Sleep] %s\n", "echo 0 > /sys/devices/platform/soc/pmu0/pmu_ws");
    DeviceDrvWatchdogPowerOffCancel(0);
    snprintf(cmd, sizeof cmd, "echo %d > /sys/power/sunxi_debug/time_to_wakeup_ms", wakeupMs);
    Run("[R526 Enter Sleep] %s\n", cmd);
    if (gRadarDebug == 0) {
        if (CGsensor* g = gsensorDrv) g->SetWakeupMode(0);
    }
    // Read after the G-sensor mode is set and before the suspend, so a later interrupt shows as a
    // changed count.
    gGsensorBase = AppGetInterruptCnt("gsensor");
    gAccBase = AppGetInterruptCnt("acc");
    gEntryTime = static_cast<int64_t>(Clock_GetSystemTime());
    APP_LOG(-1, "[Enter Sleep] time: %d.%03dsec. system time:%llu\n", UpSec(), UpMs(),
            static_cast<unsigned long long>(gEntryTime));

    // Without a battery driver the defaults, supply present and ignition off, let the suspend go
    // ahead.
    CBattery* battery = batteryDrv;
    const int dc = battery != nullptr ? battery->CheckDC() : 1;
    int acc = battery != nullptr ? battery->ReadAccRaw() : 0;
    if (acc > 0 || dc == 0) {
        if (acc <= 0) {
            APP_LOG(-1, "[R526 Enter Sleep] DC or ACC Error dc:%d, acc:%d\n", 0, acc);
            return 1;
        }
        // An ignition reading must last 500 ms to refuse the sleep; one that has dropped by then
        // is ignored. battery is not null here, because without it acc is 0 and dc is 1 and this
        // block is not entered.
        gWait(500);
        acc = battery->ReadAccRaw();
        if (acc > 0) {
            APP_LOG(-1, "[R526 Enter Sleep] DC or ACC Error dc:%d, acc:%d\n", dc, acc);
            return 1;
        }
        APP_LOG(-1, "[R526 Enter Sleep] Radar Acc ON Continue Sleep mode dc:%d, acc:%d\n", dc, acc);
    }
    // The parking G-sensor events after the ignition went off count again.
    AppState().parkStartDelay = 0;
    Run("[R526 pmic watchdog thread stop] %s \n", "echo 1 > /sys/devices/platform/pmic-watchdog/refresh");
    Run("[R526 pmic watchdog thread stop] %s \n", "echo sleep > /sys/devices/platform/pmic-watchdog/status");
    const char* mem = "echo mem > /sys/power/state";
    APP_LOG(0, "[R526 Enter Sleep] %s, gsensor_int:%d, acc_int:%d\n", mem, gGsensorBase, gAccBase);
    // The board suspends inside this command and returns from it awake.
    BoardShell(mem);
    BoardSuspendToMem();
    return 0;
}

int AppWakeupVoltageCheck() {
    CBattery* battery = batteryDrv;
    CTemp* temp = tempDrv;
    const int type = battery != nullptr ? battery->GetVolType() : 12;
    // A power-off temperature of 80, for example, gives a limit of 60. Without a sensor the limit
    // is -20 and the reading 0, so the cooled-down result cannot occur.
    const int coolLimit = (temp != nullptr ? temp->GetPowerOffTemp() : 0) - 20;
    const uint64_t start = gUptime();
    APP_LOG(0, "[R526 Exit Sleep] Start Check Voltage\n");
    int acc = 0, dc = 1, degrees = 0;
    float volt = 0.0f;
    // Samples every 100 ms until the time is up, the supply goes or the ignition reads non-zero.
    // The last dc and acc samples are kept and decide the result below.
    for (;;) {
        acc = battery != nullptr ? battery->ReadAccRaw() : 0;
        volt = battery != nullptr ? battery->GetVoltage() : 0.0f;
        dc = battery != nullptr ? battery->GetDCStatus() : 1;
        degrees = temp != nullptr ? temp->GetTemperature() : 0;
        gWait(kCheckStepMs);
        if (gUptime() - start > static_cast<uint64_t>(kCheckMs)) {
            APP_LOG(0, "[R526 Exit Sleep] Stop Check Voltage.\n");
            break;
        }
        APP_LOG(0, "[R526 Exit Sleep] Wait Check Voltage. dc:%d, acc:%d, type:%dV, volt:%02.1fV, temp:%dC/%dC\n", dc, acc,
                type, volt, degrees, coolLimit);
        if (dc <= 0 || acc != 0) break;
    }
    volt = battery != nullptr ? battery->GetVoltage() : 0.0f;
    degrees = temp != nullptr ? temp->GetTemperature() : 0;
    const float cutoff = GetLowBatteryVoltageValue(type);
    // Both values are cut to tenths before comparing. With a cut-off of 11.5 V (115), 11.57 V also
    // gives 115 and passes, while 11.49 V gives 114 and returns 6.
    const int volt10 = static_cast<int>(volt * 10.0f);
    const int cutoff10 = static_cast<int>(cutoff * 10.0f);
    int code = 1;
    if (volt10 < cutoff10) {
        AppParkEventSave();
        code = 6;
    }
    APP_LOG(-1,
            "[R526 Exit Sleep] End Check Voltage. ret:%d, dc:%d, acc:%d, type:%dV, volt:%02.1fV(%d), "
            "cutoff:%02.1fV(%d) temp:%dC/%dC\n",
            code, dc, acc, type, volt, volt10, cutoff, cutoff10, degrees, coolLimit);
    // A lost supply outranks everything, even a low voltage found above; the ignition comes next.
    if (dc == 0) return 5;
    if (acc > 0) {
        AppParkEventSave();
        if (battery != nullptr) battery->SetACC(acc);
        AppSetSleepState(0, 2);
        return 2;
    }
    // Cooling down ends the sleep only if heat caused it (reason 3) and the voltage was good;
    // otherwise code is still 1 or 6.
    if (GetSleepMode() == 0 && gSleepReason == 3 && code == 1 && degrees <= coolLimit) return 8;
    return code;
}

int AppExitSleep() {
    APP_LOG(-1, "[R526 Wakeup] time: %d.%03dsec\n", UpSec(), UpMs());
    BoardShell("/etc/init.d/S01app restart");
    APP_LOG(0, "[R526 Wakeup] S01app script restart\n");
    // Reverses the watchdog stop that AppEnterSleep wrote before suspending.
    Run("[R526 pmic watchdog thread start] %s \n", "echo wakeup > /sys/devices/platform/pmic-watchdog/status");
    Run("[R526 interupt] %s \n", "echo sleep > /sys/devices/platform/soc/gpiokey/disable_irq_wake");

    // A clock chip that lost its time (the year 2000) gets the entry time
    // plus a minute: the wake then counts as one with no time passed.
    struct tm tm {};
    CRtc* rtc = rtcDrv;
    if (rtc != nullptr && rtc->GetRTCTime(&tm) == 1) {
        // tm_year counts from 1900, so 100 is the year 2000.
        if (tm.tm_year == 100) {
            gEntryTime += 60;
            const time_t t = static_cast<time_t>(gEntryTime);
            localtime_r(&t, &tm);
        }
        rtc->SetSystemRtcTime(&tm, 0);
    }
    // Read after the clock chip's time has been passed on, and after gEntryTime may have moved, so
    // both sides of the comparison belong to the same clock.
    const int64_t now = static_cast<int64_t>(Clock_GetSystemTime());
    int64_t elapsed = 0;
    bool noTime = true;
    if (now > gEntryTime) {
        // Counts both end seconds: entry at 1000 and wake at 1001 gives 2, still "no time", while
        // 1002 gives 3. A clock that stood still or went back leaves elapsed at 0 and noTime true.
        elapsed = now - gEntryTime + 1;
        noTime = elapsed <= 2;
    }
    DeviceDrvWatchdogPowerOffCancel(1);
    APP_LOG(0, "[R526 Wakeup] rtc update time: %d.%03dsec, system time:%llu\n", UpSec(), UpMs(),
            static_cast<unsigned long long>(elapsed));

    CBattery* battery = batteryDrv;
    CGsensor* gsensor = gsensorDrv;
    int gint = AppGetInterruptCnt("gsensor");
    const int accint = AppGetInterruptCnt("acc");
    const int dc = battery != nullptr ? battery->CheckDC() : 1;
    const int acc = battery != nullptr ? battery->ReadAccRaw() : 0;
    if (battery != nullptr) {
        battery->SetACC(acc);
        battery->Enable();
    }
    int evt = gsensor != nullptr ? gsensor->GetWakeupStatus() : 0;

    int code = 0;
    bool timerCheck = false;
    bool report = true;
    // The order is the priority: supply, ignition, then the wake sources. Whatever cannot be named
    // from the counts and the sensor status goes to the timer check.
    if (dc == 0) {
        code = 5;
    } else if (acc > 0) {
        AppParkEventSave();
        AppSetSleepState(0, 2);
        code = 2;
    } else if (accint != gAccBase && evt == 0) {
        // With the ignition off, a changed acc count alone is taken as a motion wake, or as an
        // event wake under radar debug.
        if (gint == gGsensorBase) {
            code = gRadarDebug != 0 ? 3 : 4;
            AppSetSleepState(1, code);
        } else if (noTime) {
            AppSetSleepState(1, 3);
            code = 3;
        } else {
            timerCheck = true;
        }
    } else if (evt == 0 && noTime) {
        // Hardly any time has passed, so it was not the timer; the G-sensor count separates an
        // event from motion.
        code = gint != gGsensorBase ? 3 : 4;
        AppSetSleepState(1, code);
    } else if (evt > 0) {
        AppSetSleepState(1, 3);
        code = 3;
    } else {
        timerCheck = true;
    }
    if (timerCheck) {
        if (elapsed <= kEarlyWakeSec || gint != gGsensorBase) {
            // Woken early by something.
            AppSetSleepState(1, 3);
            code = 3;
        } else {
            if (gsensor != nullptr) gsensor->SetWakeupMode(0);
            // The count starts afresh so that a shock during the voltage check, which can take 5
            // s, is noticed afterwards.
            gGsensorBase = AppGetInterruptCnt("gsensor");
            AppSetSleepState(1, 1);
            const int r = AppWakeupVoltageCheck();
            gint = AppGetInterruptCnt("gsensor");
            evt = gsensor != nullptr ? gsensor->GetWakeupStatus() : 0;
            if (evt > 0 || gint != gGsensorBase) {
                // A shock replaces only "sleep again" and "cooled down"; ignition, lost supply and
                // low voltage keep their own codes.
                if (r == 1 || r == 8) {
                    AppSetSleepState(1, 3);
                    code = 3;
                } else {
                    code = r;
                }
            } else {
                ClearPending();
                if (r == 1) {
                    APP_LOG(0, "[R526 Exit Sleep] AHD RX wakeup skip\n");
                    // The board goes straight back to sleep, so the recorder is not told that the
                    // sleep ended.
                    report = false;
                }
                code = r;
            }
        }
    }
    if (report) {
        // Emptied before the send; the other way round, the clearing could remove the message just
        // queued.
        ClearPending();
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_EXIT_SLEEP);
    }
    // Matches the maximum word that AppEnterSleep wrote, so no new write is needed.
    gCoreStep = kCoreMax;
    APP_LOG(-1,
            "[R526 Exit Sleep] time: %d.%03dsec, ret:%d, evt:%d, dc:%d, acc:%d, gint[%d:%d], accint[%d:%d] \n",
            UpSec(), UpMs(), code, evt, dc, acc, gGsensorBase, gint, gAccBase, accint);
    return code;
}

int AppSaveWakeupRecordInfo(int recordMode) {
    // Any mode other than 0 goes to the parking copy.
    SavedRecord& copy = recordMode == 0 ? gDriveCopy : gParkCopy;
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    copy.info = camwriterInfo;
    copy.valid = true;
    return 1;
}

int AppRestoreWakeupRecordInfo() {
    CBattery* battery = batteryDrv;
    // Without a battery driver the ignition counts as off and the parking copy is chosen; a
    // negative reading fits neither.
    const int acc = battery != nullptr ? battery->GetACC() : 0;
    const SavedRecord* copy = nullptr;
    const char* what = nullptr;
    if (gDriveCopy.valid && acc > 0) {
        copy = &gDriveCopy;
        what = "[Fast Drive Wakeup] time: %d.%03dsec\n";
    } else if (gParkCopy.valid && acc == 0) {
        copy = &gParkCopy;
        what = "[Fast Park Wakeup] time: %d.%03dsec\n";
    }
    if (copy == nullptr) return 0;
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        camwriterInfo = copy->info;
    }
    APP_LOG(0, what, UpSec(), UpMs());
    return 1;
}

void AppSetCoreVoltage(int step) {
    // Does not update gCoreStep; a caller that changes the step must set it too.
    const CoreWord* w = Word(step);
    if (w == nullptr) {
        APP_LOG(-1, "[SYS VOLTAGE] target voltage error:%d/%d\n", step, kCoreMin);
        return;
    }
    BoardShell(w->command);
    APP_LOG(0, "[SYS VOLTAGE] %s\n", w->volts);
}

int AppGetCoreVoltageStep() { return gCoreStep; }

int AppCoreVoltageStep() {
    int eventStatus, recordStatus;
    {
        // Both states are copied under one lock so that they belong to the same moment; the shell
        // command runs after its release.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        eventStatus = AppGetInfo()->eventStatus;
        recordStatus = AppGetInfo()->recordStatus;
    }
    if (eventStatus == 1 || eventStatus == 3) {
        APP_LOG(-1, "[SYS VOLTAGE] record status is event. skip\n");
        return 0;
    }
    if (recordStatus != 1) {
        APP_LOG(-1, "[SYS VOLTAGE] record status is stopped. skip\n");
        return 0;
    }
    CTemp* temp = tempDrv;
    const bool hot = (temp != nullptr ? temp->GetTemperature() : 0) >= kHotDegrees;
    const int from = gCoreStep;
    // Already at the end of the range counts as evaluated, not skipped.
    if (hot ? from <= kCoreMin : from >= kCoreMax) {
        APP_LOG(0, hot ? "[SYS VOLTAGE] DOWN done\n" : "[SYS VOLTAGE] UP done\n");
        return 1;
    }
    // One step per call: at 71 degrees 92 becomes 90, then 88 and 86 on later calls. Below 70
    // degrees, or without a sensor, it climbs back the same way.
    const int to = hot ? from - 2 : from + 2;
    if (Word(from) == nullptr || Word(to) == nullptr) {
        APP_LOG(-1, hot ? "[SYS VOLTAGE] target voltage DOWN error:%d/%d\n" : "[SYS VOLTAGE] target voltage UP error:%d/%d\n",
                from, kCoreMin);
        return 0;
    }
    APP_LOG(0, "[SYS VOLTAGE] %s %s => %s\n", hot ? "DOWN" : "UP", Word(from)->volts, Word(to)->volts);
    gCoreStep = to;
    AppSetCoreVoltage(to);
    return 1;
}
