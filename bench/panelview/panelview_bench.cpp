// panelview benchmark: a full-screen redraw of a window holding every
// component kind, pushed to the screen and the frame buffer, against a bare
// SDL fill and blit of the same surface; then panelview's idle CPU time and
// peak resident size on a board root.
//
// usage: bin/panelview_bench [frames] [idle seconds]   (from the build folder)
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "BoardInit.h"
#include "BoardPath.h"
#include "CWindowBase.h"
#include "GuiApi.h"
#include "ProcStat.h"
#include "setting.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the fraction, since a redraw may take less than a whole millisecond: 1,500,000 ns comes
// back as 1.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Folder of the running binary, read from the process's own link, so the result does not depend on
// the current directory. readlink adds no terminator: one byte of the buffer is held back and the
// zero is written at n. "/x/bin/panelview_bench" gives "/x/bin"; a failed read gives ".".
std::string SelfDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = '\0';
    std::string s = buf;
    return s.substr(0, s.rfind('/'));
}

// Fills the window back to front: the two full-size backgrounds go in first, then the smaller
// parts that lie within their 480 x 320 area.
void AddWindow(CWindowBase& w) {
    const RectInfo back{-1, 0, 0, 480, 320, 0, 25, 25, 25, 0, nullptr};
    w.AddComponent(COMPONENT_TYPE_RECT, &back);
    const ImageInfo bg{-1, 0, 0, 480, 320, 0, -1, -1, -1, 0, 0, 38, 38, 38, 0, nullptr};
    w.AddComponent(COMPONENT_TYPE_IMAGE, &bg);
    // The buttons start at x = 25, 135, 245 and 355 and are 85 wide, so the last ends at 440,
    // inside the 480 of the window.
    for (int i = 0; i < 4; ++i) {
        const ButtonInfo b{-1,
                           25 + 110 * i,
                           194,
                           85,
                           85,
                           0,
                           14,
                           14,
                           14,
                           25 + 110 * i,
                           194,
                           26 + 2 * i,
                           27 + 2 * i,
                           27 + 2 * i,
                           25 + 110 * i,
                           255,
                           85,
                           20,
                           1,
                           1,
                           16,
                           0,
                           0,
                           0,
                           0 + i,
                           0 + i,
                           0 + i,
                           101 + i,
                           nullptr};
        w.AddComponent(COMPONENT_TYPE_BUTTON, &b);
    }
    // Two touching halves: the first covers x 14 to 239, the second 239 to 464.
    for (int i = 0; i < 2; ++i) {
        const BGButtonInfo b{-1,
                             14 + 225 * i,
                             100,
                             225,
                             77,
                             0,
                             312 + 2 * i,
                             313 + 2 * i,
                             312 + 2 * i,
                             30 + 225 * i,
                             105,
                             326,
                             326,
                             326,
                             110 + 225 * i,
                             110,
                             120,
                             40,
                             1,
                             1,
                             20,
                             1,
                             1,
                             1,
                             26 + i,
                             26 + i,
                             26 + i,
                             400 + i,
                             nullptr};
        w.AddComponent(COMPONENT_TYPE_BGBUTTON, &b);
    }
    // Three 140-wide strips at x = 10, 160 and 310, each with a small image of its own placed 40
    // lines lower at the same x.
    for (int i = 0; i < 3; ++i) {
        const RectInfo r{-1, 10 + 150 * i, 10, 140, 30, 0, 33, 33, 33, 0, nullptr};
        w.AddComponent(COMPONENT_TYPE_RECT, &r);
        const ImageInfo img{-1, 10 + 150 * i, 50, 24, 20, 0, -1, -1, -1, 0, 0, 6 + i, 6 + i, 6 + i, 0, nullptr};
        w.AddComponent(COMPONENT_TYPE_IMAGE, &img);
    }
    // Text rows at y = 40, 70, 100, 130 and 160. The varying fields run through 0, 1, 2, 0, 1 and
    // through 14 to 22, so the rows do not all ask for the same drawing.
    for (int i = 0; i < 5; ++i) {
        const StringInfo s{-1,    10,         40 + 30 * i, 460, 24, 0,       -1,      -1,      -1, 1,
                           i % 3, 14 + 2 * i, 0,           0,   0,  219 + i, 219 + i, 219 + i, 0,  nullptr};
        w.AddComponent(COMPONENT_TYPE_STRING, &s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? atoi(argv[1]) : 200;
    const int idle = argc > 2 ? atoi(argv[2]) : 10;
    char tmpl[] = "/tmp/panelview_bench.XXXXXX";
    // mkdtemp writes the final name into tmpl itself, which is why that is a writable array and is
    // copied to root only afterwards.
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string root = tmpl;
    std::string error;
    if (!BoardInit(root, SelfDir(), &error)) {
        fprintf(stderr, "board root: %s\n", error.c_str());
        return 1;
    }
    // The low 20 bits of the process id go under a fixed prefix, so runs whose ids differ there
    // get different queues: pid 0x1234 gives 0x3A001234.
    const int key = 0x3A000000 + (getpid() & 0xFFFFF);
    // Root and key go into the environment because the panelview started further down inherits
    // them through execl.
    setenv("BB_BOARD_ROOT", root.c_str(), 1);
    setenv("BB_IPC_KEY", std::to_string(key).c_str(), 1);
    BoardSetRoot(root);
    // SDL picks its video driver in SDL_Init, so the dummy one, which needs no display, has to be
    // named before that call.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface* screen = SDL_SetVideoMode(480, 320, 32, SDL_FULLSCREEN | SDL_NOFRAME | SDL_HWSURFACE);
    SDL_Surface* draw = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 320, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    GuiSetAlpha(screen, 255);
    // Flag 0 turns off alpha blending for blits from this surface, which has an alpha mask; the
    // blit in the bare loop is then a plain copy.
    SDL_SetAlpha(draw, 0, 255);
    GuiSetColorKey(draw, 0xFF010203);
    GuiSetBlitSurface(screen);
    SettingSetDebeg(0, "TALO_FHD", "Gui-Config");
    SetLanguageTypeValue(1);
    TTF_Font* fonts[GUI_FONT_SLOTS] = {};
    GuiFontOpen(fonts);
    // The window's own log lines are not part of the figure.
    setenv("BB_DEBUG_DRAW", "-2", 1);
    {
        // The window has a scope of its own: it is built on draw and fonts, and is destroyed
        // before the fonts are closed.
        CWindowBase w(0, "Bench", 0, 0, 480, 320, draw, fonts);
        AddWindow(w);
        // One untimed redraw first keeps first-use costs, such as loading, out of the mean.
        w.Draw(1);
        const auto t0 = Clock::now();
        for (int i = 0; i < frames; ++i) w.Draw(1);
        const double windowMs = Ms(Clock::now() - t0) / frames;

        const auto t1 = Clock::now();
        for (int i = 0; i < frames; ++i) {
            // The colour alternates between 0xFF1D1D1D and 0xFF1D1D1E, so successive fills differ.
            // This loop does no pan, so the printed factor compares a pushed and panned redraw
            // with drawing alone.
            SDL_FillRect(draw, nullptr, 0xFF1D1D1D + static_cast<Uint32>(i & 1));
            SDL_BlitSurface(draw, nullptr, screen, nullptr);
        }
        const double bareMs = Ms(Clock::now() - t1) / frames;
        const auto t2 = Clock::now();
        for (int i = 0; i < frames; ++i) GuiPanDisplay();
        const double panMs = Ms(Clock::now() - t2) / frames;
        printf(
            "full-screen redraw, %d components of 5 kinds, pushed and panned: %.3f ms a frame\n",
            w.ComponentCount(0) + w.ComponentCount(1) + w.ComponentCount(2) + w.ComponentCount(3) + w.ComponentCount(4),
            windowMs);
        printf("bare SDL fill and blit of the same surface:                        %.3f ms a frame (x%.1f)\n", bareMs,
               windowMs / bareMs);
        printf("of which the frame-buffer pan (write of 614,400 bytes):            %.3f ms\n", panMs);
    }
    GuiFontClose(fonts);

    const std::string program = root + "/mnt/blackbox/bin/panelview";
    const std::string out = root + "/panelview.out";
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // The new stdout stays open across exec, so the program's output lands in the file that
        // the parent polls.
        freopen(out.c_str(), "w", stdout);
        execl(program.c_str(), "panelview", "-s", "NORMAL", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the exit handlers copied from the parent
        // unrun.
        _exit(127);
    }
    // Start-up done when its event thread runs.
    for (int i = 0; i < 500; ++i) {
        // The file is read from its beginning on each turn. 500 turns of 10 ms bound the wait at
        // about 5 s plus the reading; after that the measurement starts in either case.
        std::ifstream f(out);
        std::string text((std::istreambuf_iterator<char>(f)), {});
        if (text.find("run IPC Gui Thread") != std::string::npos) break;
        usleep(10000);
    }
    const long hz = sysconf(_SC_CLK_TCK);
    // CPU time is the difference of two tick counts over the idle span, so start-up is left out.
    // With 100 ticks a second, 5 ticks in 10 s are 0.05 s, or 0.5 %.
    const long long before = bbtest::ProcCpuTicks(pid);
    const auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    const long long used = bbtest::ProcCpuTicks(pid) - before;
    // The measured span is the divisor, since a sleep may last longer than asked.
    const double wall = Ms(Clock::now() - w0) / 1000.0;
    printf("panelview idle for %.1f s: CPU %.2f s (%.2f %%), peak resident %ld KiB\n", wall,
           static_cast<double>(used) / hz, 100.0 * static_cast<double>(used) / hz / wall,
           bbtest::ProcStatusKb(pid, "VmHWM:"));
    // The peak has been read by now: an exited process no longer shows its memory lines. Waiting
    // for the exit also comes before the queue and the folder are removed.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // A System V queue outlives the processes that used it. Without IPC_CREAT this call finds an
    // existing queue but makes none.
    const int q = msgget(static_cast<key_t>(key), 0);
    if (q >= 0) msgctl(q, IPC_RMID, nullptr);
    std::string cmd = "rm -rf '" + root + "'";
    return system(cmd.c_str()) == 0 ? 0 : 1;
}
