/*
 * Takes the recorder process from its command line to shutdown: options become start values, the
 * shared settings record is filled, the worker threads are started, and the main thread then waits
 * for an exit message. In wait mode RecordInit stops at defaults, timer 1 and the threads; with
 * options it also configures the channels and starts recording or live itself. RecordProcessRun
 * links the parts: the signal code or an exit message clears it, and RecordMainLoop leaves when it
 * reads zero. Signals have to be set up before any thread exists, and RecordShutdown ends the
 * threads before it removes the message queues they are woken through.
 */
#include "RecordInit.h"

#include <execinfo.h>
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "BbArgs.h"
#include "BoardClock.h"
#include "CalendarTime.h"
#include "RecordDebug.h"
#include "RecordIpc.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "RecordNet.h"
#include "RecordShared.h"
#include "RecordThread.h"
#include "SystemMessage.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "qzxcore.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

const char kDashes[] = "----------------------------------------";
void* gRecordThread = nullptr;
void* gIpcThread = nullptr;
std::thread gSignalThread;
// Polled by SignalLoop between waits, so a stop request is noticed within about 100 ms.
std::atomic<bool> gSignalStop{false};

const char* FatalText(int sig) {
    switch (sig) {
        case SIGILL: return "Camwriter SIGILL..";
        case SIGABRT: return "Camwriter SIGABRT..";
        case SIGBUS: return "Camwriter SIGBUS..";
        case SIGFPE: return "Camwriter SIGFPE..";
        case SIGSEGV: return "Camwriter SIGSEGV..";
        default: return "Camwriter signal..";
    }
}

// Uses write() because printf may hold a lock or a half-filled buffer at the moment of the fault.
void WriteText(const char* s) {
    ssize_t r = write(STDOUT_FILENO, s, strlen(s));
    (void)r;
}

// Only what is safe in a handler: fixed texts, the stack, then the default
// action, so a fault cannot return to the faulting instruction.
void FatalHandler(int sig) {
    WriteText("\n\nCamwriter Aborted by signal (fatal)..\n");
    WriteText(FatalText(sig));
    WriteText("\n");
    void* frames[64];
    int n = backtrace(frames, 64);
    // Writes straight to the descriptor; backtrace_symbols would allocate, which can hang or fault
    // again if the heap is damaged.
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    WriteText("\n");
    RecordProcessRun().store(0);
    // The default action must be back before raise, or this handler would be entered again. The
    // process then ends with the original signal, so its parent sees the real cause.
    signal(sig, SIG_DFL);
    raise(sig);
}

// Takes the signals synchronously on an ordinary thread, so printf and the wake call are allowed
// here, unlike in FatalHandler. The loop goes on after a signal and ends only through gSignalStop.
void SignalLoop() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    while (!gSignalStop.load()) {
        timespec wait{0, 100 * 1000 * 1000};
        int sig = sigtimedwait(&set, nullptr, &wait);
        // A timeout and an interrupted wait both come back negative and only lead to another look
        // at the stop flag.
        if (sig < 0) continue;
        printf("\n\nCamwriter Aborted by signal %s (%d)..\n", strsignal(sig), sig);
        printf("%s\n", sig == SIGINT ? "Camwriter SIGINT.." : "Camwriter SIGTERM..");
        printf("\n");
        fflush(stdout);
        // Cleared before the wake, so that a main loop returning from its receive already finds
        // zero at its loop test.
        RecordProcessRun().store(0);
        SystemMessageWake();
    }
}

// Overlays the defaults for a start without wait mode. It expects a record fresh from
// RecordDefaults, because rearTotal is counted up from its present value.
void FillDirectStart(CAMWRITER_INFO& r, int recordMode, const uint8_t rearFlags[3], int timelapsePark) {
    for (int i = 0; i < 3; ++i) r.rearConnect[i] = rearFlags[i];
    r.timelapse.timelapsePark = static_cast<uint8_t>(timelapsePark);
    for (int ch = 0; ch < 4; ++ch) {
        // Preloaded with the stored size, which therefore remains if the call writes nothing.
        int w = r.resolution.captureWidth[ch], h = r.resolution.captureHeight[ch];
        RECORD_KXR_GetResolution(ch, &w, &h);
        r.resolution.captureWidth[ch] = r.resolution.driveEncWidth[ch] = r.resolution.parkEncWidth[ch] = w;
        r.resolution.captureHeight[ch] = r.resolution.driveEncHeight[ch] = r.resolution.parkEncHeight[ch] = h;
        r.fps.driveCapFPS[ch] = r.fps.parkCapFPS[ch] = 30;
        r.fps.driveEncFPS[ch] = r.fps.parkEncFPS[ch] = 1;
        r.timelapse.timelapseDriveCapFPS[ch] = r.timelapse.timelapseParkCapFPS[ch] = 30;
        r.timelapse.timelapseDrivePlayFPS[ch] = 0;
        r.timelapse.timelapseParkPlayFPS[ch] = 15;
    }
    // Live, mode 2, is stored as 0; RecordInit chooses the live path from its own argument, not
    // from this field.
    r.recordMode = recordMode < 2 ? recordMode : 0;
    r.timelapse.timelapseParkDuration = 100;
    // Connected rears are numbered without gaps from 1, and that number also picks the channel
    // whose width is copied. Flags 1,0,1 give rearTotal 2, indexes 1 and 2 for the first and third
    // entry, and the widths of channels 1 and 2; the middle entry keeps its resolution of -1.
    for (int i = 0; i < 3; ++i) {
        if (r.rearConnect[i] != 1) continue;
        ++r.rearTotal;
        r.rearIndex[i] = r.rearTotal;
        r.rearResolution[i] = r.resolution.captureWidth[r.rearTotal];
    }
}

}  // namespace

void RecordPrintBanner() {
    printf("%s\n Blackbox Recorder Info\n%s\n", kDashes, kDashes);
    printf(" Build   - %s, %s\n", __DATE__, __TIME__);
    printf(" Version - %d.%d%d\n", 0, 2, 0);
    printf("%s\n", kDashes);
    fflush(stdout);
}

void RecordPrintUsage() {
    printf("%s\nUsage: ./camwriter [OPTION]\n%s\n", kDashes, kDashes);
    printf("-h       : help\n");
    printf("-r [0~2] : 0-drive,1-park,2-live\n");
    printf("-c [0,1] : 0-front,1-front+rear,2-front+rear+rear\n");
    printf("-t [0,1] : 0-motion,1-timelapse\n");
    printf("-f [0,1] : 0-factory off,1-factory on\n");
    fflush(stdout);
}

void RecordPrintClosingBanner() {
    printf("%s\n            record stoppped             \n%s\n", kDashes, kDashes);
    fflush(stdout);
}

int RecordCheckOptions(int argc, char** argv) {
    // The option string is repeated in the getopt call of RecordParseOptions, so a new option has
    // to be added in both places.
    static const BbArgRules kRules = {"camwriter", "hr:c:t:f:", "rctf", "camwriter [-h] [-r 0-2] [-c 0-3] [-t 0|1] [-f 0|1]",
                                    true};
    return BbArgCheck(kRules, argc, argv);
}

RecordOptions RecordParseOptions(int argc, char** argv) {
    RecordOptions o;
    if (argc <= 1) {
        printf("record wait mode.\n");
        fflush(stdout);
        return o;
    }
    // Any argument at all ends wait mode, even one that getopt does not recognise.
    o.waitMode = 0;
    if (BbArgAsksHelp(argc, argv)) {
        o.help = true;
        RecordPrintUsage();
        return o;
    }
    // getopt keeps its position in globals: optind is set back to 1 so that scanning starts at the
    // first argument, and opterr 0 silences its own error output.
    opterr = 0;
    optind = 1;
    int c;
    while ((c = getopt(argc, argv, "hr:c:t:f:")) != -1) {
        switch (c) {
            case 'h':
                o.help = true;
                RecordPrintUsage();
                return o;
            case 'r':
                // atoi yields 0 for text that is not a number, so such a value selects mode 0.
                o.recordMode = atoi(optarg);
                printf("record mode - %d\n", o.recordMode);
                break;
            case 'c': {
                const int n = atoi(optarg);
                // Row n holds the rear flags for -c n: 2 gives 1,1,0, while 3 and 4 both give
                // 1,1,1. Numbers outside 0 to 4 use the first row, no rear. The third flag also
                // selects the larger file sizes in RecordDefaults.
                const uint8_t flags[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}};
                memcpy(o.rearFlags, n >= 0 && n <= 4 ? flags[n] : flags[0], 3);
                printf("record ch - %d\n", n);
                break;
            }
            case 't':
                o.timelapsePark = atoi(optarg);
                printf("record timelapse - %d\n", o.timelapsePark);
                break;
            case 'f':
                o.factory = atoi(optarg);
                break;
            default:
                break;
        }
    }
    fflush(stdout);
    return o;
}

void RecordSignalHandler() {
    // Blocked here, before any other thread starts, so only the signal
    // thread ever takes them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // New threads inherit this mask, and sigtimedwait needs the signals blocked to collect them
    // reliably.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, FatalHandler);
    // Writing to a closed pipe or socket then fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    gSignalStop.store(false);
    // Assigning to a std::thread that is still joinable terminates the process, so
    // RecordSignalReset must come before a second call.
    gSignalThread = std::thread(SignalLoop);
}

// Joins the signal thread first, which can take about 100 ms. SIGINT and SIGTERM stay blocked and
// SIGPIPE stays ignored afterwards.
void RecordSignalReset() {
    gSignalStop.store(true);
    if (gSignalThread.joinable()) gSignalThread.join();
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SIG_DFL);
}

void RecordDefaults(CAMWRITER_INFO* info, int thirdRear, int factory) {
    CAMWRITER_INFO& r = *info;
    r = CAMWRITER_INFO{};
    RecordVersionText(r.version);
    // -1 marks a rear without a resolution; FillDirectStart replaces it for connected ones.
    for (int i = 0; i < 3; ++i) r.rearResolution[i] = -1;
    for (int ch = 1; ch < 4; ++ch) {
        r.fps.driveCapFPS[ch] = r.fps.parkCapFPS[ch] = 30;
        r.fps.driveEncFPS[ch] = r.fps.parkEncFPS[ch] = 1;
        r.timelapse.timelapseDriveCapFPS[ch] = r.timelapse.timelapseParkCapFPS[ch] = 30;
        r.timelapse.timelapseDrivePlayFPS[ch] = r.timelapse.timelapseParkPlayFPS[ch] = 30;
    }
    r.motion.frontMotionSense = 1;
    r.motion.frontMotionParam[0] = 50;
    r.motion.frontMotionParam[1] = 100;
    r.motion.rearMotionSense[0] = 1;
    r.motion.rearMotionParam[0][0] = 50;
    r.motion.rearMotionParam[0][1] = 100;
    r.bitrate.driveFrontBitrate = r.bitrate.parkFrontBitrate = 7000000;
    r.bitrate.driveRearBitrate = r.bitrate.parkRearBitrate = 5000000;
    // The event size is half the drive size in both layouts: 103219200 / 2 = 51609600, and
    // 189235200 / 2 = 94617600 with a third rear.
    r.fixedSize.fixedDrv[0] = thirdRear == 1 ? 189235200 : 103219200;
    const int event = thirdRear == 1 ? 94617600 : 51609600;
    r.fixedSize.fixedEvt[0] = r.fixedSize.fixedPark[0] = r.fixedSize.fixedUser[0] = event;
    r.fixedSize.fixedJpeg[0] = 524288;
    r.userDataRate = 20;
    r.userDataEnable = 0;
    r.fixedEnable = 1;
    CAMWRITER_SD_RATIO& sd = r.sdRatio[0];
    // The four ratios add up to 100.
    sd.ratioDrive = 60;
    sd.ratioPark = 20;
    sd.ratioEvent = 20;
    sd.ratioManual = 0;
    sd.numManual = 10;
    sd.infEnable = sd.evtEnable = sd.parkEnable = sd.userEnable = 1;
    r.pip.pipPosition = 1;
    r.pip.front = CAMWRITER_PIP_RECT{0, 0, 480, 320, 1, 0, 1, 0, 0};
    r.pip.rear[0] = r.pip.rear[1] = CAMWRITER_PIP_RECT{240, 0, 240, 160, 1, 0, 2, 0, 0};
    r.pip.rear[2] = CAMWRITER_PIP_RECT{240, 0, 240, 0, 1, 0, 2, 0, 0};
    // Factory mode changes only the start x, width and height of the rear pictures; their other
    // values stay as set above.
    if (factory > 0) {
        const int startx[3] = {160, 320, 320};
        for (int i = 0; i < 3; ++i) {
            r.pip.rear[i].startx = startx[i];
            r.pip.rear[i].width = 160;
            r.pip.rear[i].height = 100;
        }
    }
    r.micVolume = 100;
    r.micMute = 0;
    struct tm now {};
    time_t t = BoardWallTime();
    localtime_r(&t, &now);
    r.rtcTm = CalendarTimeFromTm(now);
}

// Returns -1 only when the encoder init for live gives a negative result, and then neither thread
// is created. A failed thread creation is only logged and still returns 0.
int RecordInit(int waitMode, int recordMode, const uint8_t rearFlags[3], int timelapsePark, int factory) {
    RecordLog(0, "BBInfo %s, %s, %d.%d%d\n", "QX&", "TALO_FHD", 1, 0, 3);
    RECORD_KXR_LogInit();
    RecordDebugConfigLoad();
    KillTimer(0);
    KillTimer(5);
    RecordLog(0, "RecordInit. recordWaitMode:%d,recordMode:%d,timelapse:%d,factory:%d sizeof:%d\n", waitMode,
              recordMode, timelapsePark, factory, static_cast<int>(sizeof(CAMWRITER_INFO)));
    for (int i = 1; i <= 2; ++i) RecordLog(0, "RecordInit. rear[%d]:%d\n", i, rearFlags[i]);
    RecordThreadReset();
    RecordSharedReset();
    RecordEditInfo([&](CAMWRITER_INFO& r) { RecordDefaults(&r, rearFlags[2], factory); });
    RecordInfoDumpIfDebug();
    StartTimer(1, 1000);
    if (waitMode == 0) {
        // The lambda returns by value, so r is a copy taken after the edit and does not follow
        // later changes to the shared record.
        const CAMWRITER_INFO r = RecordEditInfo([&](CAMWRITER_INFO& live) {
            FillDirectStart(live, recordMode, rearFlags, timelapsePark);
            return live;
        });
        int fileCount = 0;
        if (recordMode < 2) {
            const int result = RecordEncoderInit(RecordRearStatusOf(r), &fileCount);
            if (result <= 0) {
                RecordIpcSendParam(IPC_MSG_ID_MAINCTL_ENCODING_FILECOUNT, fileCount);
                // Volume sits in the low byte and mute in the next: volume 100 gives 100, and 356
                // when muted.
                RecordStart(r.recordMode, r.timelapse, static_cast<uint16_t>(r.micVolume | (r.micMute << 8)));
                // Read again because r dates from before the encoder init and RecordStart.
                const CAMWRITER_INFO now = RecordGetInfo();
                if (now.userDataEnable && now.userDataRate > 0) {
                    // A rate of 20 gives an interval of 50. The test above also keeps a zero rate
                    // out of the division.
                    StartTimer(0, 1000 / now.userDataRate);
                } else {
                    RecordEditInfo([](CAMWRITER_INFO& live) { live.userDataEnable = 0; });
                }
                RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_STARTED);
            } else {
                // A positive result is added to the base id, so result 2 is reported as the base
                // plus 2.
                RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_SIGNAL_ERROR + result);
            }
        } else {
            const int result = RecordEncoderInit(RecordRearStatusOf(r), &fileCount);
            if (result > 0) RecordLog(-1, "Live Start Encoder Error. SD need format. ret(%d)\n", result);
            if (result < 0) {
                RecordLog(-1, "Live Start Encoder Error. SD Error. ret(%d)\n", result);
                return -1;
            }
            LiveOn();
            RecordIpcSendInfo(IPC_MSG_ID_MAINCTL_ENCODING_LIVE_STARTED);
        }
    }
    // Each run flag is set before its thread is created, so the new thread cannot read a stale
    // zero and quit at once.
    RecordThreadRun().store(1);
    gRecordThread = QZX_ThreadCreate("RecordThread", 0, 524288, RecordThread, nullptr);
    if (gRecordThread == nullptr) RecordLog(-1, "RecordThread - create error:%d(%s)\n", errno, strerror(errno));
    RecordIpcRun().store(1);
    gIpcThread = QZX_ThreadCreate("IPCRecord", 0, 0, IPCRecordInterfaceThread, nullptr);
    if (gIpcThread == nullptr) {
        RecordLog(-1, "IPCRecordInterfaceThread - create error:%d(%s)\n", errno, strerror(errno));
    }
    return 0;
}

void RecordMainLoop() {
    while (RecordProcessRun().load() != 0) {
        SystemMessage m{};
        if (SystemMessageReceiveBlocked(&m, RECORD_MSG_TYPE_SYSTEM) <= 0) {
            // Covers wakes as well as failures; the pause keeps a receive that fails repeatedly
            // from spinning, and the loop test then sees a cleared run flag.
            usleep(10 * 1000);
            continue;
        }
        // The receiver owns the data block. It is freed before the id is checked, so messages that
        // are skipped do not leak.
        if (m.data != nullptr) bbMemFree(m.data);
        if (m.id != RECORD_MSG_ID_SYSTEM_EXIT) continue;
        printf("record control msg : RECORD_MSG_ID_SYSTEM_EXIT(%d)\n", m.param1);
        fflush(stdout);
        // A positive param1 is itself the id of the message to send on; zero or less just ends the
        // loop.
        if (m.param1 > 0) {
            RecordIpcSendParam(m.param1, 0);
            // Waits to be killed by the controller's power-off; a signal
            // still ends it in order.
            while (RecordProcessRun().load() != 0) usleep(100 * 1000);
            break;
        }
        RecordProcessRun().store(0);
    }
    RecordIpcSendStop();
}

void RecordDestroy() {
    KillTimer(0);
    KillTimer(1);
    // The threads end first, so that the engine is taken down by one thread.
    RecordThreadRun().store(0);
    // The flag is already zero here, so a thread woken from its wait finds it and does not go back
    // to waiting. The IPC thread below is stopped in the same order, through its own queue.
    SystemMessageWake();
    RecordTestStop();
    QZX_ThreadDelete(gRecordThread);
    gRecordThread = nullptr;
    RecordLog(0, "RecordDestroy\n");
    RecordIpcRun().store(0);
    IPCMessageWake(IPC_MSG_TYPE_CAMWRITER);
    QZX_ThreadDelete(gIpcThread);
    gIpcThread = nullptr;
    RecordLog(0, "IPC Record Destroy\n");
    RECORD_NET_HttpStop();
    RECORD_NET_StreamStop();
    RecordDeinit();
    RECORD_KXR_LogDeinit();
}

// The command goes out after the teardown but before the queues are removed, as it still needs
// them. A command below 1 sends nothing.
void RecordShutdown(int command, int param) {
    RecordDestroy();
    TimerDestroy();
    if (command >= 1) RecordIpcSendParam(command, param);
    SystemMessageRemove();
    IPCMessageDeinit();
}
