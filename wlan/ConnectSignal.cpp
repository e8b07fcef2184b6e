/*
 * Turns SIGINT, SIGTERM, SIGABRT and SIGSEGV into a stop request that the program's loops can see,
 * and provides the pause that such a signal cuts short. ConnectInstallSignals makes the wake pipe
 * before it registers the handler, which prints a report, clears gConnectRun, records the signal
 * in gSignal and writes one byte to the pipe. ConnectSleep polls the other end. Nothing here
 * empties the pipe or resets gSignal, so once a signal has come, later pauses return false.
 */
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "Connect.h"

volatile sig_atomic_t gConnectRun = 0;

namespace {

// The handler wakes the monitor's pauses through this pipe, so a signal that
// comes just before a pause still cuts it short.
int gWake[2] = {-1, -1};
volatile sig_atomic_t gSignal = 0;
ConnectSleepHook gHook = nullptr;
void* gHookCtx = nullptr;

struct SignalText {
    int sig;
    const char* description;
    const char* line;
};

constexpr SignalText kTexts[] = {
    {SIGINT, "Interrupt", "mainctl SIGINT..\n"},
    {SIGABRT, "Aborted", "mainctl SIGABRT..\n"},
    {SIGSEGV, "Segmentation fault", "mainctl SIGSEGV..\n"},
    {SIGTERM, "Terminated", "mainctl SIGTERM..\n"},
};

// Only write(2) here: the handler may interrupt stdio.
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
    const bool negative = v < 0;
    // Unsigned negation gives the magnitude even for INT_MIN, where -v would overflow.
    unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *--p = '-';
    Put(p);
}

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void ConnectSignalHandler(int sig) {
    // The interrupted code may be about to read errno, and the writes below can change it.
    const int savedErrno = errno;
    const SignalText* text = nullptr;
    for (const SignalText& t : kTexts) {
        if (t.sig == sig) text = &t;
    }
    Put("wlanlink Aborted by signal ");
    Put(text != nullptr ? text->description : "Unknown signal");
    Put(" (");
    PutNumber(sig);
    Put(")..\n");
    if (text != nullptr) {
        Put(text->line);
    } else {
        Put("mainctl unknown signal(");
        PutNumber(sig);
        Put(")..\n");
    }
    gConnectRun = 0;
    gSignal = sig;
    if (gWake[1] >= 0) {
        // The pipe is nonblocking, so a full one fails this write instead of hanging the handler.
        const ssize_t ignored = write(gWake[1], "s", 1);
        (void)ignored;
    }
    if (sig == SIGSEGV || sig == SIGABRT) {
        // Nothing can go on after these: end the way the signal ends a process.
        signal(sig, SIG_DFL);
        // The signal is blocked while its handler runs, so this one stays pending and ends the
        // process when the handler returns.
        raise(sig);
    } else {
        // From here a second SIGINT or SIGTERM is ignored and cannot interrupt the shutdown that
        // the first one began.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, nullptr);
        sigaction(SIGTERM, &ignore, nullptr);
    }
    errno = savedErrno;
}

void ConnectInstallSignals() {
    if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = ConnectSignalHandler;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a pause or a wait for an outside program returns at once.
    for (int sig : {SIGINT, SIGTERM, SIGABRT, SIGSEGV}) sigaction(sig, &sa, nullptr);
}

bool ConnectSignalled() { return gSignal != 0; }

void ConnectSetSleepHook(ConnectSleepHook hook, void* ctx) {
    gHook = hook;
    gHookCtx = ctx;
}

bool ConnectSleep(int ms) {
    if (gHook != nullptr) {
        gHook(ms, gHookCtx);
        return !ConnectSignalled();
    }
    const int64_t end = NowMs() + ms;
    for (;;) {
        if (ConnectSignalled()) return false;
        const int64_t left = end - NowMs();
        if (left <= 0) return true;
        // Without a pipe the descriptor is -1, which poll ignores, leaving a plain timed wait.
        pollfd p{gWake[0], POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r > 0) return false;
        // After EINTR the loop works out the time left from the fixed end, so interruptions do not
        // lengthen the pause.
        if (r < 0 && errno != EINTR) return true;
    }
}
