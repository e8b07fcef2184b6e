// Signals of panelview. Interrupt and terminate only wake a thread of their
// own, which prints the lines and runs the teardown outside any handler; the
// fatal signals print, report to the controller and end in their handler
// without the teardown, which could join the very thread that faulted.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "GuiIpcSend.h"
#include "GuiProcess.h"
#include "GuiUiThread.h"
#include "IpcMessage.h"
#include "appprocess.h"

namespace {

const int kSignals[] = {SIGKILL, SIGINT, SIGTERM, SIGABRT, SIGSEGV};
const char kLine40[] = "----------------------------------------";

int gPipe[2] = {-1, -1};
std::atomic<int> gFatal{0};

void IgnoreAll() {
    for (int sig : kSignals) signal(sig, SIG_IGN);
}

void Notify(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (write(gPipe[1], &b, 1) < 0) {
        // Nothing else can be done inside a handler.
    }
    errno = saved;
}

// After the first line: the report to the controller and the end.
void FatalRest(int sig) {
    if (sig == SIGABRT) {
        printf("Panelview SIGABRT..\n");
    } else if (sig == SIGSEGV) {
        printf("Panelview SIGSEGV..\n");
    } else {
        printf("Panelview unknown signal(%d)..\n", sig);
    }
    IgnoreAll();
    // The player goes with the program that started it, a faulted one too.
    GuiUiSignalPlayer();
    API_PrintCallStack();
    printf("gui process send IPC_MSG_ID_MAINCTL_GUI_SIG_ERROR msg in handler\n");
    GuiIpcSendControllerParam(IPC_MSG_ID_MAINCTL_GUI_SIG_ERROR, sig);
    printf("%s\n", kLine40);
    printf("         gui stoppped in handler        \n");
    printf("%s\n", kLine40);
    fflush(stdout);
    _exit(1);
}

void Fatal(int sig) {
    if (gFatal.exchange(1) != 0) _exit(1);
    printf("Panelview Aborted by signal %s (%d)..\n", strsignal(sig), sig);
    FatalRest(sig);
}

void* SignalThread(void*) {
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = read(gPipe[0], &b, 1);
        if (n == 1) {
            GuiSignalHandler(b);
        } else if (n < 0 && errno != EINTR) {
            return nullptr;
        }
    }
}

}  // namespace

void GuiSignalInit() {
    if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC) == 0) {
        pthread_t t;
        if (pthread_create(&t, nullptr, SignalThread, nullptr) == 0) pthread_detach(t);
    }
    for (int sig : kSignals) {
        // The system refuses a handler for the kill signal; asking is harmless.
        if (sig == SIGINT || sig == SIGTERM || sig == SIGKILL) {
            signal(sig, Notify);
        } else {
            signal(sig, Fatal);
        }
    }
}

void GuiSignalHandler(int sig) {
    printf("Panelview Aborted by signal %s (%d)..\n", strsignal(sig), sig);
    if (sig == SIGINT) {
        printf("Panelview SIGINT..\n");
        return;
    }
    if (sig != SIGTERM && sig != SIGKILL) {
        FatalRest(sig);
        return;
    }
    printf(sig == SIGTERM ? "Panelview SIGTERM..\n" : "Panelview SIGKILL..\n");
    IgnoreAll();
    GuiShutdown();
    printf("%s\n", kLine40);
    printf("         gui stoppped in handler        \n");
    printf("%s\n", kLine40);
    fflush(stdout);
    _exit(1);
}
