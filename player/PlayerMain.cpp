// clipview's process: start-up, the command-line play, the wait for a
// signal, and the clean-up.
#include <fcntl.h>
#include <getopt.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "BbArgs.h"
#include "Player.h"
#include "SystemMessage.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

// The handler may run on any of the player's threads: a lock-free atomic,
// not a plain flag, carries its word to the main thread.
std::atomic<int> gWait{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set in a signal handler");
bool gTrace = false;
int gSavedOut = -1;
int gSavedErr = -1;

const char kDashes[] = "----------------------------------------";
const char kOptions[] = "Hf:s:z:x:y:w:h:d:e:c:t:";

constexpr int kSignals[] = {SIGKILL, SIGINT, SIGTERM, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Only write(2) in the handler: it may interrupt stdio.
void Put(const char* s) {
    size_t left = strlen(s);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, s, left);
        if (n <= 0) return;
        s += n;
        left -= static_cast<size_t>(n);
    }
}

void PutNumber(int v) {
    char buf[16];
    char* p = buf + sizeof buf;
    *--p = '\0';
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    Put(p);
}

void PlayerSignalIgnore() {
    for (int sig : kSignals) {
        if (sig != SIGKILL) signal(sig, SIG_IGN);
    }
}

void PlayerSignalHandler(int sig) {
    const int saved = errno;
    Put("Clipview Aborted by signal ");
    Put(strsignal(sig) != nullptr ? strsignal(sig) : "?");
    Put(" (");
    PutNumber(sig);
    Put(")..\n");
    PlayerSignalIgnore();
    bool fatal = true;
    switch (sig) {
        case SIGINT: Put("Clipview SIGINT..\n"); fatal = false; break;
        case SIGKILL: Put("Clipview SIGKILL..\n"); fatal = false; break;
        case SIGTERM: Put("Clipview SIGTERM..\n"); fatal = false; break;
        case SIGILL: Put("Clipview SIGILL..\n"); break;
        case SIGABRT: Put("Clipview SIGABRT..\n"); break;
        case SIGBUS: Put("Clipview SIGBUS..\n"); break;
        case SIGFPE: Put("Clipview SIGFPE..\n"); break;
        case SIGSEGV: Put("Clipview SIGSEGV..\n"); break;
        default:
            Put("Clipview unknown signal(");
            PutNumber(sig);
            Put(")..\n");
            break;
    }
    if (fatal) {
        // Nothing can go on after a fault: the stack, then the end.
        API_PrintCallStack();
        _exit(1);
    }
    gWait.store(0);
    errno = saved;
}

// Interrupt and terminate are taken by this thread (blocked everywhere else),
// so the end of the main thread's wait can be signalled from a normal thread:
// a handler could not take the in-process queue's lock.
void SignalWaiter() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    while (sigwait(&set, &sig) == 0) {
        PlayerSignalHandler(sig);
        SystemMessageWake();
    }
}

void StartSignalWaiter() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(SignalWaiter).detach();
}

void InstallSignals() {
    for (int sig : kSignals) {
        struct sigaction sa {};
        sa.sa_handler = PlayerSignalHandler;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);  // SIGKILL cannot be caught: refused, as on the board
    }
}

// Output goes to /dev/null until the end banner unless PLAY_TRACE is set.
// Pointed elsewhere rather than closed, so no file opened later gets
// descriptor 1 or 2 and the player's lines in it.
void QuietOutput() {
    fflush(stdout);
    fflush(stderr);
    gSavedOut = dup(STDOUT_FILENO);
    gSavedErr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

void RestoreOutput() {
    if (gSavedOut < 0) return;
    fflush(stdout);
    fflush(stderr);
    dup2(gSavedOut, STDOUT_FILENO);
    dup2(gSavedErr, STDERR_FILENO);
    close(gSavedOut);
    close(gSavedErr);
    gSavedOut = gSavedErr = -1;
}

void Banner() {
    printf("%s\n", kDashes);
    printf(" Blackbox Player Info\n");
    printf("%s\n", kDashes);
    printf(" Build   - %s, %s\n", __DATE__, __TIME__);
    printf(" Version - %d.%d%d\n", 0, 2, 0);
    printf("%s\n", kDashes);
}

void EndBanner(int code) {
    printf("%s\n", kDashes);
    printf("            player terminated(%d)        \n", code);
    printf("%s\n", kDashes);
    fflush(stdout);
}

void Usage() {
    printf("%s\n", kDashes);
    printf("Usage: ./clipview [OPTION] [FILE]\n");
    printf("-H                   : help\n");
    printf("-f [FILE]            : play file path\n");
    printf("-s [%d(REW)~%d(FF)]  : play Speed\n", -4, 4);
    printf("-z [%d(1X)~%d(4X)]   : zoom Step\n", 0, 2);
    printf("-x [0~width]         : zoom offset x\n");
    printf("-y [0-height]        : zoom offset y\n");
    printf("-w [width]           : zoom source width\n");
    printf("-h [height]          : zoom source height\n");
    printf("-d [width]           : zoom dest width\n");
    printf("-e [height]          : zoom dest height\n");
    printf("-c [2,3]             : play channel. 2 - front, 3 - rear\n");
    printf("%s\n", kDashes);
}

bool EndsInJpg(const char* path) {
    const char* dot = strrchr(path, '.');
    return dot != nullptr && strcasecmp(dot + 1, "jpg") == 0;
}

void SplitPaths(const char* list, PlayerInfo* r) {
    char text[256];
    snprintf(text, sizeof text, "%s", list);
    int slot = 0;
    char* save = nullptr;
    for (char* name = strtok_r(text, ",", &save); name != nullptr && slot < 4; name = strtok_r(nullptr, ",", &save)) {
        if (*name == '\0') continue;
        snprintf(r->filePath[slot], sizeof r->filePath[slot], "%.63s", name);
        ++slot;
    }
    r->playFileType = EndsInJpg(r->filePath[0]) ? 1 : 0;
    for (int i = 0; i < slot; ++i) printf("player filepath - %s, type:%d\n", r->filePath[i], r->playFileType);
}

// Running the command-line play, then the play control's IPC thread.
int CommandLinePlay(const PlayerInfo& request) {
    if (request.filePath[0][0] == '\0') return 1;
    const int ok = PlayerPlay(request);
    if (ok) PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_START);
    return ok;
}

void CleanUp() {
    PlayerDestroy();
    TimerDestroy();
    SystemMessageRemove();
    PlayerIpcSkip();
    IPCMessageDeinit();
    PlayerSignalIgnore();
}

}  // namespace

int PlayerParseOptions(int argc, char** argv, PlayerInfo* r) {
    memset(r, 0, sizeof *r);
    r->playSpeed = 1;
    r->pipPos = 1;
    r->pipType = 2;
    r->pip = 2;
    r->sw = r->dw = r->lw = 480;
    r->sh = r->dh = r->lh = 320;
    if (BbArgAsksHelp(argc, argv)) return 1;
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, kOptions)) != -1) {
        const int v = optarg != nullptr ? atoi(optarg) : 0;
        switch (c) {
            case 'H': return 1;
            case 'f': SplitPaths(optarg, r); break;
            case 's': r->playSpeed = v; printf("player playSpeed - %d\n", v); break;
            case 'z': r->zoomStep = v; printf("player zoom Step - %d\n", v); break;
            case 'x': r->x = v; printf("player zoom OffsetX - %d\n", v); break;
            case 'y': r->y = v; printf("player zoom OffsetY - %d\n", v); break;
            case 'w': r->sw = v; printf("player zoom srcwidth - %d\n", v); break;
            case 'h': r->sh = v; printf("player zoom srcheight - %d\n", v); break;
            case 'd': r->dw = v; printf("player zoom dstwidth - %d\n", v); break;
            case 'e': r->dh = v; printf("player zoom dstheight - %d\n", v); break;
            case 'c': r->pipType = v; printf("player pipType - %d\n", v); break;
            default: break;  // -t and unknown options
        }
    }
    return 0;
}

int PlayerMain(int argc, char** argv) {
    // A wrong command line is refused while the output still reaches the
    // terminal, before anything is opened.
    static const BbArgRules kRules = {"clipview", kOptions, "szxywhdec",
                                    "clipview [-H] [-f FILE[,FILE...]] [-s SPEED] [-z STEP] [-x X] [-y Y] [-w W] "
                                    "[-h H] [-d W] [-e H] [-c 2|3]",
                                    true};
    if (const int wrong = BbArgCheck(kRules, argc, argv)) return wrong;
    gTrace = getenv("PLAY_TRACE") != nullptr;
    if (!gTrace) QuietOutput();
    PlayerLogInit();
    Banner();
    PlayerInfo request;
    if (PlayerParseOptions(argc, argv, &request) != 0) {
        // The usage is for the terminal, not for the silenced output.
        RestoreOutput();
        Usage();
        return 0;
    }
    InstallSignals();
    gWait.store(1);
    StartSignalWaiter();
    IPCMessageInit(0, "Clipview");
    SystemMessageInit(PLAYER_MSG_KEY, "Clipview");
    TimerInit("Player", PLAYER_TIMER_COUNT, PlayerTimerCallback);
    PlayerInit();

    if (CommandLinePlay(request) == 0) {
        gWait.store(0);
        // The report goes out while the message service is still attached.
        PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
        CleanUp();
        RestoreOutput();
        EndBanner(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_ERROR);
        return 0;
    }
    PlayerIpcStart();

    while (gWait.load() != 0) {
        SystemMessage msg{};
        if (SystemMessageReceiveBlocked(&msg, PLAYER_MSG_TYPE_SYSTEM) <= 0) continue;
        if (msg.id == PLAYER_MSG_ID_SYSTEM_EXIT) {
            printf("player control msg : PLAYER_MSG_ID_SYSTEM_EXIT(%d)\n", msg.param1);
            break;
        }
    }
    CleanUp();
    RestoreOutput();
    EndBanner(0);
    return 0;
}
