/*
 * Starts the sibling programs, takes signals and drives the process from one run of the event loop
 * to the next until power off, reboot or sleep. The starters join the directory kept by
 * AppSetCurrPath with a program name, so that call has to come before them. Interrupt and
 * terminate travel from NotifySignal through a pipe to SignalThread, which runs AppSignalHandler,
 * while the fatal signals end in FatalSignal. AppRunLoop takes the other way out, through
 * AppPowerOffTail. Both teardowns call AppDestroy and then DeInit, and gSignalsIgnored keeps a
 * late signal from starting another one.
 */
#include "AppShell.h"

#include <fcntl.h>
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "AppDebug.h"
#include "AppDestroy.h"
#include "AppPower.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "AppUiThread.h"
#include "BbArgs.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "DeviceDrv.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

constexpr const char* kDefaultDir = "/mnt/blackbox/bin/";
constexpr size_t kCommandSize = 128;
constexpr const char* kLine40 = "----------------------------------------";

// Goes into the panelview command line, so AppSetModelName has to run before AppRunPanelview.
char gModelName[32];
int gChipId = 0;
std::string gCurrPath;
int gStartType = 0;
int gUpgradeMode = 0;
int gSystemInited = 0;
std::atomic<int> gQuickPowerOff{0};
std::atomic<int> gPromptForce{0};

// The handled signals, in the order they are registered.
constexpr int kSignals[] = {SIGKILL, SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Never cleared once set. SignalThread tests it because a byte may already wait in the pipe when
// the handlers are switched to ignore.
std::atomic<bool> gSignalsIgnored{false};
// SignalThread reads end 0 and NotifySignal writes end 1; -1 means the pipe has not been created
// yet.
int gSignalPipe[2] = {-1, -1};

// Runs "<directory>/<program><tail>" through the shell; refuses a line that
// does not fit the command buffer.
// Set when the signal path's teardown begins: the event loop still runs
// meanwhile, and a program it started after the teardown's kill would be
// left running. A start in progress finishes before the teardown goes on.
std::atomic<bool> gTearingDown{false};
std::mutex gStartMutex;

int RunProgram(const char* program, const char* tail) {
    // Held until BoardShell returns, so AppSignalHandler, which takes the same lock to set
    // gTearingDown, sees a start either finished or refused.
    std::lock_guard<std::mutex> lock(gStartMutex);
    if (gTearingDown.load()) {
        APP_LOG(-1, "%s not started: the application is stopping\n", program);
        return 0;
    }
    char cmd[kCommandSize];
    const int n = snprintf(cmd, sizeof cmd, "%s/%s%s", gCurrPath.c_str(), program, tail);
    // snprintf returns the length it wanted without the terminating zero, so 127 characters still
    // fit and 128 are refused. A cut line would lose its trailing "&" or run the wrong path.
    if (n < 0 || static_cast<size_t>(n) >= sizeof cmd) {
        APP_LOG(-1, "command for %s does not fit %zu bytes: not run\n", program, kCommandSize);
        return 0;
    }
    APP_LOG(0, "%s\n", cmd);
    BoardShell(cmd);
    return 1;
}

// Uses write instead of printf because FatalSignal calls it inside a signal handler, where stdio
// may be interrupted halfway. A short write continues with the rest; an error drops the remaining
// text.
void WriteAll(const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Fills the buffer from its end backwards: 11 puts the zero at index 15 and the digits at 14 and
// 13, then prints from 13. A negative value prints as 0, and the do loop makes sure 0 itself gets
// a digit.
void WriteNumber(int v) {
    char buf[16];
    int i = sizeof buf;
    buf[--i] = '\0';
    unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
    do {
        buf[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0 && i > 0);
    WriteAll(buf + i);
}

// Segmentation fault, bus error, floating-point error, illegal instruction
// and abort: only what is safe inside a handler, then the end.
void FatalSignal(int sig) {
    // Comes first so that a further fault while reporting ends the process instead of entering
    // this handler again.
    for (int s : kSignals) signal(s, SIG_IGN);
    gSignalsIgnored.store(true);
    const char* text = "Unknown signal";
    const char* line = "Mainctl unknown signal..\n";
    switch (sig) {
        case SIGILL: text = "Illegal instruction"; line = "Mainctl SIGILL..\n"; break;
        case SIGABRT: text = "Aborted"; line = "Mainctl SIGABRT..\n"; break;
        case SIGBUS: text = "Bus error"; line = "Mainctl SIGBUS..\n"; break;
        case SIGFPE: text = "Floating point exception"; line = "Mainctl SIGFPE..\n"; break;
        case SIGSEGV: text = "Segmentation fault"; line = "Mainctl SIGSEGV..\n"; break;
        default: break;
    }
    WriteAll("Mainctl Aborted by signal ");
    WriteAll(text);
    WriteAll(" (");
    WriteNumber(sig);
    WriteAll(")..\n");
    WriteAll(line);
    API_PrintCallStack();
    // Skips destructors, exit handlers and stdio flushing, which must not run inside a signal
    // handler.
    _exit(1);
}

// The terminating signals reach the signal thread through a pipe.
void NotifySignal(int sig) {
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // put back after the write.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    ssize_t n = write(gSignalPipe[1], &b, 1);
    (void)n;
    errno = saved;
}

// Runs the teardown as ordinary thread code, so AppSignalHandler may take mutexes and call printf.
// An interrupted read is repeated; any other failure or a closed pipe ends the thread.
// AppSignalHandler does not return, so at most one byte leads to a teardown.
void* SignalThread(void*) {
    for (;;) {
        unsigned char b = 0;
        ssize_t n = read(gSignalPipe[0], &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return nullptr;
        if (gSignalsIgnored.load()) continue;
        AppSignalHandler(b);
    }
}

}  // namespace

void AppSetModelName() {
    snprintf(gModelName, sizeof gModelName, "%s", "TALO_FHD");
    APP_LOG(-1, "MODEL : %s(%s)\n", gModelName, gModelName);
}

const char* AppGetModelName() { return gModelName; }

void AppSetChipID() {
    gChipId = 2;
    APP_LOG(-1, "AppSetChipID : %d\n", gChipId);
}

int AppGetChipID() { return gChipId; }

// With the working directory "/mnt", "/opt/mainctl" gives "/opt", "./mainctl" gives "/mnt",
// "./bin/mainctl" gives "/mnt/bin" and "../bin/mainctl" gives "/mnt/../bin". A bare "mainctl" or a
// null argv0 gives the default directory.
std::string AppCurrPathOf(const char* argv0, const std::string& cwd) {
    const char* slash = argv0 != nullptr ? strrchr(argv0, '/') : nullptr;
    if (slash == nullptr) return kDefaultDir;
    const std::string cut(argv0, static_cast<size_t>(slash - argv0));
    // "../x" would otherwise become "<cwd>./x": a path that is not there.
    if (cut.compare(0, 2, "..") == 0) return cwd + "/" + cut;
    if (!cut.empty() && cut[0] == '.') return cwd + cut.substr(1);
    return cut;
}

void AppSetCurrPath(const char* argv0) {
    char cwd[512] = "";
    // The buffer's content is undefined after a failed getcwd, so it is emptied before it is used
    // as a string.
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    gCurrPath = BoardUnmapPath(AppCurrPathOf(argv0, cwd));
    const char* slash = argv0 != nullptr ? strrchr(argv0, '/') : nullptr;
    const std::string cut = slash != nullptr ? std::string(argv0, static_cast<size_t>(slash - argv0)) : "";
    APP_LOG(-1, "App Curr Path:%s(%s, %s)\n", gCurrPath.c_str(), cwd, cut.c_str());
}

const char* AppGetCurrPath() { return gCurrPath.c_str(); }

// Needs AppSetCurrPath first, since a type of 1 or more may start camwriter from that directory.
// Values below 1 are all stored as 0.
void AppSetStartType(int type) {
    if (type < 1) {
        gStartType = 0;
        return;
    }
    gStartType = type;
    if (AppIsRunning("camwriter") < 0) {
        APP_LOG(0, "MAINCTL run CAMWRITER.\n");
        AppRunCamwriter();
    }
}

int AppGetStartType() { return gStartType; }

void AppSetUpgradeMode() { gUpgradeMode = 1; }

int AppGetUpgradeMode() { return gUpgradeMode; }

void AppSetSystemInited(int inited) { gSystemInited = inited; }

int AppGetSystemInited() { return gSystemInited; }

void AppSetQuickPowerOff(int on) { gQuickPowerOff.store(on); }

int AppGetQuickPowerOff() { return gQuickPowerOff.load(); }

void AppSetPromptForce(int on) { gPromptForce.store(on); }

int AppGetPromptForce() { return gPromptForce.load(); }

CAMWRITER_INFO* AppGetRecordInfo() { return &camwriterInfo; }

int AppRunCamwriter() { return RunProgram("camwriter", " &"); }

int AppRunCamwriterFactory() { return RunProgram("camwriter", " -r2 -c2 -f1 &"); }

int AppRunWlanlink() {
    if (CWifi* wifi = wifiDrv) {
        {
            // The lock covers only the two fields and is released before the driver call, so other
            // users of the record do not wait for the hardware.
            std::lock_guard<std::mutex> lock(AppInfoLock());
            AppGetInfo()->wifiPower = 0;
            AppGetInfo()->wifiPowerFlag = 0;
        }
        wifi->SetPower(0);
        if (CLed* led = ledDrv) led->SetWifiStatus(0);
    } else {
        APP_LOG(-1, "wifiDrv is NULL, call DeviceDrvInit() first!\n");
    }
    // A running wlanlink also gives 0, so 0 does not by itself mean that a start failed.
    if (AppIsRunning("wlanlink") != -1) return 0;
    return RunProgram("wlanlink", " &");
}

int AppRunClipview() { return RunProgram("clipview", " &"); }

// The tail reads for example " -nTALO_FHD -sPOWERON &". With the longest name of 31 characters and
// INITPOWERON it takes 50 characters, which fits the 64 bytes.
int AppRunPanelview() {
    char tail[64];
    snprintf(tail, sizeof tail, " -n%s -s%s &", gModelName, gSystemInited > 0 ? "INITPOWERON" : "POWERON");
    return RunProgram("panelview", tail);
}

void AppPrintBanner() {
    printf("==================================================\n");
    printf(" QX& Blackbox \n");
    // The three numbers print as major, dot and two digits: 1, 0, 3 gives 1.03.
    printf(" %s - %s(Version - %01d.%01d%01d) \n", "QX&", gModelName, 1, 0, 3);
    printf(" DDR 256M & 512M \n");
    printf("==================================================\n");
    printf("%s\n", kLine40);
    printf(" Blackbox Application Info\n");
    printf(" Build   - %s, %s\n", __DATE__, __TIME__);
    printf(" Version - %d.%d%d\n", 0, 2, 0);
    printf("%s\n", kLine40);
}

namespace {

void PrintUsage() {
    printf("%s\n", kLine40);
    printf("Usage: ./mainctl [OPTION]\n");
    printf("%s\n", kLine40);
    printf("-h\t\t\t\t: help\n");
    printf("-s [Start Mode] : app start mode\n");
    printf("PLAY\t\t\t: player\n");
}

}  // namespace

int AppCheckOptions(int argc, char** argv) {
    // The option letters repeat the string given to getopt in AppParseOptions; a new option has to
    // be added in both.
    static const BbArgRules kRules = {"mainctl", "hs:", "", "mainctl [-h] [-s PLAY|IMAGE|UPGRADE]", true};
    return BbArgCheck(kRules, argc, argv);
}

int AppParseOptions(int argc, char** argv) {
    if (argc < 2) {
        printf("blackbox normal mode.\n");
        return 1;
    }
    // Answered before any option acts, because "-s PLAY" can already start camwriter while the
    // options are being read.
    if (BbArgAsksHelp(argc, argv)) {
        PrintUsage();
        return 0;
    }
    // getopt keeps its position in a global, so the scan is set back to the first argument; opterr
    // 0 silences its own messages. An unknown word after -s changes nothing here.
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "hs:")) != -1) {
        if (c == 's') {
            if (strcmp(optarg, "PLAY") == 0) {
                AppSetStartType(1);
                printf("blackbox player mode.\n");
            } else if (strcmp(optarg, "IMAGE") == 0) {
                AppSetStartType(2);
                printf("blackbox image viewer mode.\n");
            } else if (strcmp(optarg, "UPGRADE") == 0) {
                AppSetUpgradeMode();
                printf("blackbox upgrade mode.\n");
            }
        } else if (c == 'h') {
            PrintUsage();
            return 0;
        }
    }
    return 1;
}

// The pipe and its reader are set up before the handlers, since NotifySignal writes to the pipe at
// once. Close-on-exec keeps the started programs from inheriting its ends, and the test for -1
// stops a repeated call from making a second pipe and thread.
void AppSignalInit() {
    if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC) == 0) {
        pthread_t t;
        if (pthread_create(&t, nullptr, SignalThread, nullptr) == 0) pthread_detach(t);
    }
    for (int sig : kSignals) {
        if (sig == SIGINT || sig == SIGTERM || sig == SIGKILL) {
            // The system refuses a handler for the kill signal; asking is harmless.
            signal(sig, NotifySignal);
        } else {
            signal(sig, FatalSignal);
        }
    }
}

void unregister_signal() {
    gSignalsIgnored.store(true);
    for (int sig : kSignals) signal(sig, SIG_IGN);
}

// Called from SignalThread. It first blocks further program starts, then ignores further signals,
// and only then takes the application down.
void AppSignalHandler(int sig) {
    {
        std::lock_guard<std::mutex> lock(gStartMutex);
        gTearingDown.store(true);
    }
    printf("Mainctl Aborted by signal %s (%d)..\n", strsignal(sig), sig);
    // The presence of bblog.txt on the card switches the kernel log dump on. BoardShell is called
    // directly because RunProgram refuses from here on.
    if (BoardAccess("/mnt/mmc/bblog.txt", F_OK) == 0) {
        char cmd[kCommandSize];
        snprintf(cmd, sizeof cmd, "dmesg > /mnt/mmc/kernel_log_%d", static_cast<int>(Clock_GetSystemElapseSEC()));
        BoardShell(cmd);
    }
    switch (sig) {
        case SIGINT: printf("Mainctl SIGINT..\n"); break;
        case SIGKILL: printf("Mainctl SIGKILL..\n"); break;
        case SIGTERM: printf("Mainctl SIGTERM..\n"); break;
        case SIGILL: printf("Mainctl SIGILL..\n"); break;
        case SIGABRT: printf("Mainctl SIGABRT..\n"); break;
        case SIGBUS: printf("Mainctl SIGBUS..\n"); break;
        case SIGFPE: printf("Mainctl SIGFPE..\n"); break;
        case SIGSEGV: printf("Mainctl SIGSEGV..\n"); break;
        default: printf("Mainctl unknown signal(%d)..\n", sig); break;
    }
    unregister_signal();
    if (sig != SIGINT && sig != SIGKILL && sig != SIGTERM) API_PrintCallStack();
    AppDestroy(1);
    // Pushed before DeInit, which disables the drivers.
    AppBootLogSignal(sig);
    DeInit();
    printf("%s\n", kLine40);
    printf("          app stoppped in handler       \n");
    printf("%s\n", kLine40);
    // The main thread may still be inside a handler: no destructors run.
    fflush(stdout);
    // _exit does not flush stdio, so the fflush before it is what gets the last lines out.
    _exit(1);
}

void AppBootLogSignal(int sig) {
    if (CLog* log = logDrv) log->BootLogPush(1, 23, sig);
}

// Shared end of the signal path and the power-off path. The two programs are killed before the
// drivers, timers and queues go away.
void DeInit() {
    printf("MAINCTL kill CLIPVIEW.\n");
    KillApp("clipview", AppIsRunning("clipview"));
    printf("MAINCTL kill WLANLINK.\n");
    KillApp("wlanlink", AppIsRunning("wlanlink"));
    DeviceDrvDisableAll();
    TimerDestroy();
    IPCMessageRemove();
    SystemMessageRemove();
}

int AppHdrTimeCheck() {
    // Equal values count as wrong too: 6 and 18 stay, while 18 and 18 or 19 and 6 are replaced.
    if (GetSunriseTIme() < GetSunsetTIme()) return 0;
    SetSunriseTIme(GetSettingDefaultValue(40));
    SetSunsetTIme(GetSettingDefaultValue(41));
    SetSettingUpdate();
    CSDcard* sd = sdcardDrv;
    // Without a ready card the defaults are set but SettingSave is not called; the result is 1
    // either way.
    if (sd != nullptr && sd->SDReady(0) > 0) SettingSave(1);
    return 1;
}

void AppRunLoop() {
    // Lives outside the loop, so one object serves the event loop, the power-off call and the wait
    // during sleep.
    AppExitCommand exit{};
    for (;;) {
        AppUiThreadRun(&exit);
        // No exit command means a plain power off; the tail does not return, so the code below
        // sees only commands above 0.
        if (exit.command <= 0) AppPowerOffTail(1);
        // The power-off watchdog is set before the teardown starts. Command 10 with sleep reason 3
        // gives it an explicit time of 10; the others use the setter without one.
        if (exit.command == 10 && AppGetSleepReason() == 3) {
            DeviceDrvWatchdogPowerOffSetTime(10);
        } else {
            DeviceDrvWatchdogPowerOffSet();
        }
        AppDestroy(0);
        const int mode = AppSystemPowerOff(exit.command, exit.subtype);
        printf("AppSystemPowerOff - power_mode : %d\n", mode);
        // Mode 3 is sleep: the watchdog set above is cancelled, then AppPowerOnWait blocks and
        // reuses the exit record. A command above 0 from it means power off; otherwise the event
        // loop runs again.
        if (mode == 3) {
            DeviceDrvWatchdogPowerOffCancel(1);
            printf("\n--------------------------\n");
            printf("     Enter Sleep Mode     \n");
            printf("--------------------------\n\n");
            AppPowerOnWait(&exit);
            if (exit.command > 0) {
                printf("\n------------------------------------\n");
                printf("     Exit Sleep Mode(Power Off)     \n");
                printf("------------------------------------\n");
                AppPowerOffTail(1);
            }
            printf("\n----------------------------------\n");
            printf(DeviceDrvGetACCRaw() > 0 ? "\t Exit Sleep Mode(Restart)\t  \n" : "\tExit Sleep Mode(Ongoing)\n");
            printf("----------------------------------\n");
            DeviceDrvFastWakeup();
            continue;
        }
        DeviceDrvWatchdogOff();
        // Mode 1 powers off and 2 reboots, neither coming back. Any other value falls through to
        // another run of the event loop.
        if (mode == 1 || mode == 2) AppPowerOffTail(mode);
    }
}

// Stops the watchdog and tears the application down before signals are ignored and DeInit removes
// the drivers, timers and queues. Power mode 1 switches off; any other value reboots.
void AppPowerOffTail(int powerMode) {
    printf("mainctl DeviceDrvWatchdogOff\n");
    DeviceDrvWatchdogOff();
    printf("mainctl AppDestroy\n");
    AppDestroy(1);
    printf("mainctl unregister_signal\n");
    unregister_signal();
    printf("mainctl DeInit\n");
    DeInit();
    printf("%s\n", kLine40);
    printf("      End Of Blackbox Application(%d)   \n", powerMode);
    printf("%s\n", kLine40);
    DeviceDrvWatchdogRunExt();
    CSDcard* sd = sdcardDrv;
    // Writes cached file data out before the power goes, when a card is ready.
    if (sd != nullptr && sd->SDReady(0) > 0) sync();
    DeviceDrvPowerReady();
    // Repeats every 100 ms because the system may stay alive after a request. In mode 1, attempts
    // 0 to 4 only ask for power off; from attempt 5, about half a second in, each round also asks
    // for a reboot.
    for (int attempt = 0;; ++attempt) {
        if (powerMode == 1) {
            printf("System power off(%d)\n", attempt);
            DeviceDrvPowerOff();
            if (attempt >= 5) {
                printf("System reboot(Tried power off. but system alive because of DC in)\n");
                DeviceDrvSystemReboot();
            }
        } else {
            printf("System reboot\n");
            DeviceDrvSystemReboot();
        }
        usleep(100 * 1000);
    }
}
