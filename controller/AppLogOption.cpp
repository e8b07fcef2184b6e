/*
 * Switches diagnostic logs on according to which files exist in the card's CONFIG directory. The
 * first AppLogOptionCheck looks for the files, opens the matching logs and remembers them in
 * gSwitch; later calls reopen logs from gSwitch without looking at the card. AppLogClose shuts the
 * logs but leaves gSwitch alone, so the next check can bring them back. AppLogOptionReset makes
 * the next check read the files again.
 */
#include "AppLogOption.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppDebug.h"
#include "AppRecordState.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "BoardPath.h"
#include "DeviceDrv.h"
#include "timer.h"

namespace {

constexpr char kConsole[] = "/dev/console";

struct LogSwitches {
    bool gps, voltage, temperature, boot, system, gsensor, obd;
};
// Remembers which logs the first check opened; AppLogClose also uses it to tell whether standard
// output was moved.
LogSwitches gSwitch{};
int gChecked = 0;
int gWakeupSeconds = 30;

std::string InConfig(const char* name) { return std::string("/mnt/mmc/CONFIG/") + name; }

// Only existence counts; an empty file switches its log on as well.
bool Present(const std::string& path) { return BoardAccess(path.c_str(), F_OK) == 0; }

// Standard output onto a board file, appended.
bool Redirect(const char* path) {
    // Writes what is still buffered to the old destination before the stream moves.
    fflush(stdout);
    return freopen(BoardPath(path).c_str(), "a", stdout) != nullptr;
}

void GpsLog(CLog* log) {
    log->GpsEnable();
    // The driver pointer is read once into a local, and a null one is skipped.
    if (CGps* gps = gpsDrv) gps->SetLogEnable(1);
}

void VoltageLog(CLog* log) {
    log->VoltageEnable();
    log->Enable();
}

void TemperatureLog(CLog* log) {
    log->TemperatureEnable();
    log->Enable();
}

void GsensorLog(CLog* log) {
    log->GSensorEnable();
    if (CGsensor* g = gsensorDrv) g->SetLogEnable(1);
}

// The boot counters of MAINCTL_INFO go to the log driver and come back.
void BootLog(CLog* log) {
    const MAINCTL_INFO info = AppRecordStateGet();
    int boot = info.bootCount;
    int off = info.offCount;
    log->BootEnable(info.bootCountOn, &boot, &off);
    // Writes back just the two counters rather than the whole copy taken above, which would undo
    // changes made to other fields meanwhile.
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        i.bootCount = boot;
        i.offCount = off;
    });
}

void WakeupSwitches() {
    // Starts from off, so a missing file leaves the test disabled.
    AppSetAutoWakeupTest(0, gWakeupSeconds);
    const std::string wakeup = InConfig("autowakeup.txt");
    if (Present(wakeup)) {
        if (FILE* f = BoardFopen(wakeup.c_str(), "r")) {
            char line[129];
            // The first line is the duration: "45" gives 45, an empty file gives 30, and text
            // without a leading number gives 0 through atoi. If the file cannot be opened, the
            // earlier value stays.
            gWakeupSeconds = fgets(line, 128, f) != nullptr ? atoi(line) : 30;
            fclose(f);
        }
        AppSetAutoWakeupTest(1, gWakeupSeconds);
        APP_LOG(0, ">>>>>>>autoWakeupCheck: %d, autoWakeupDuration: %d <<<<<<<<\n", 1, gWakeupSeconds);
    }
    const bool radar = Present(InConfig("radar_debug.txt"));
    AppSetRadarDebug(radar ? 1 : 0);
    if (radar) APP_LOG(0, "Radar debug Check : %d \n", 1);
}

}  // namespace

int AppLogOptionCheck() {
    CLog* log = logDrv;
    if (gChecked != 0) {
        APP_LOG(-1, "AppLogOptionCheck skip. already checked.\n");
        if (log != nullptr) {
            if (gSwitch.gps) GpsLog(log);
            if (gSwitch.voltage) VoltageLog(log);
            if (gSwitch.temperature) TemperatureLog(log);
            if (gSwitch.gsensor) GsensorLog(log);
            if (gSwitch.obd) log->OBDEnable();
        }
        return 1;
    }
    gSwitch = LogSwitches{};
    if (log != nullptr) {
        // In this order; each file switches its log on.
        const struct {
            const char* file;
            const char* line;
            bool LogSwitches::*on;
            void (*open)(CLog*, const std::string& path);
        } kLogs[] = {
            {"gpslog.txt", "GPS Log Generate. %s\n", &LogSwitches::gps, [](CLog* l, const std::string&) { GpsLog(l); }},
            {"voltagelog.txt", "Voltage Log Generate. %s\n", &LogSwitches::voltage,
             [](CLog* l, const std::string&) { VoltageLog(l); }},
            {"templog.txt", "Temperature Log Generate. %s\n", &LogSwitches::temperature,
             [](CLog* l, const std::string&) { TemperatureLog(l); }},
            {"bootlog.txt", "Boot Log Generate. %s\n", &LogSwitches::boot, [](CLog* l, const std::string&) { BootLog(l); }},
            {"systemlog.txt", "System Log Generate. %s\n", &LogSwitches::system,
             [](CLog*, const std::string& path) {
                 if (!Redirect(path.c_str())) {
                     APP_LOG(0, "System Log(%s) Generate Error:%d(%s)\n", path.c_str(), errno, strerror(errno));
                 }
             }},
            {"gsensorlog.txt", "GSensor Log Generate. %s\n", &LogSwitches::gsensor,
             [](CLog* l, const std::string&) { GsensorLog(l); }},
        };
        for (const auto& entry : kLogs) {
            const std::string path = InConfig(entry.file);
            if (!Present(path)) continue;
            APP_LOG(0, entry.line, path.c_str());
            entry.open(log, path);
            // The member pointer selects the flag to set: for gpslog.txt this is gSwitch.gps.
            gSwitch.*entry.on = true;
        }
    }
    WakeupSwitches();
    gChecked = 1;
    return 0;
}

// Closes nothing; it only forgets what was read.
void AppLogOptionReset() {
    gSwitch = LogSwitches{};
    gChecked = 0;
}

void AppLogClose(int killTestTimers, int keepConsole) {
    if (killTestTimers > 0) {
        KillTimer(APP_TIMER_ID_AUTO_EVENT);
        KillTimer(APP_TIMER_ID_RANDOM_EVENT);
        KillTimer(APP_TIMER_ID_AUTO_TOUCH);
    }
    CLog* log = logDrv;
    if (log != nullptr && log->IsLogOpen() > 0) {
        // The drivers stop logging before the log they feed is disabled and closed.
        if (CGps* gps = gpsDrv) gps->SetLogEnable(0);
        if (CGsensor* g = gsensorDrv) g->SetLogEnable(0);
        log->Disable();
        log->LogClose();
    }
    // Independent of the log driver's state. Redirect runs only when both earlier conditions hold,
    // so output that was never moved is left alone.
    if (keepConsole == 0 && gSwitch.system && !Redirect(kConsole)) {
        APP_LOG(0, "System Log(%s) Generate Error:%d(%s)\n", kConsole, errno, strerror(errno));
    }
}
