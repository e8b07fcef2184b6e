/*
 * Brings the panel program up, keeps its main thread waiting, and takes it down again. GuiMain
 * checks the command line, sets up the log, messages and timers, and calls GuiInit, which opens
 * the display and the screens before it starts the two worker threads. The main thread then only
 * reads system messages until one of three ids ends the loop and GuiShutdown undoes the start-up.
 * Start-up and teardown share the file's surfaces, fonts and "made" flags under gLifeLock. The
 * flags tell the teardown which threads exist to be joined.
 */
#include "GuiProcess.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <getopt.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "BbArgs.h"
#include "BoardPath.h"
#include "FileList.h"
#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiIpcThread.h"
#include "GuiLog.h"
#include "GuiUiThread.h"
#include "SystemMessage.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace {

const char kLine40[] = "----------------------------------------";

struct StartWord {
    const char* word;
    int32_t mode;
};

// DRIVE and NORMAL share mode 5, so a number cannot always be turned back into one word. The usage
// text lists only part of these words; the others are accepted all the same.
const StartWord kStartWords[] = {
    {"POWERON", 0},  {"INITPOWERON", 1}, {"POWEROFF", 2},   {"RESET", 3},     {"CALIBRATION", 4}, {"DRIVE", 5},
    {"NORMAL", 5},   {"PARK", 6},        {"PLAY", 7},       {"SETTING", 8},   {"NOSD", 9},        {"NOTSUPPORTSD", 10},
    {"SDERROR", 11}, {"SDFORMAT", 12},   {"SDREVERSE", 13}, {"SDSELECT", 14}, {"UPGRADE", 15},    {"UPGRADE_MODE", 16},
    {"EVENT", 17},   {"SLEEP", 18},      {"POPUP", 19},     {"CAPTURE", 20},  {"IMAGE", 21},      {"IMG", 22},
    {"KS", 23},      {"FBTEST", 24},     {"ONGPS", 25},     {"SPEEDCAM", 26},
};

// The host display: SDL's dummy driver reports no mode before one is set.
constexpr int kHostWidth = 480;
constexpr int kHostHeight = 320;
constexpr int kHostBpp = 32;

// Holds at most 127 characters and a terminating zero. The initial text stands until
// GuiSetCurrPath runs.
char gCurrPath[128] = "/mnt/blackbox/bin/";
SDL_Surface* gScreen = nullptr;
// The off-screen picture. Its pixels live in gDrawBuffer, which SDL does not own, so the two are
// released separately and the surface goes first.
SDL_Surface* gDraw = nullptr;
void* gDrawBuffer = nullptr;
TTF_Font* gFonts[GUI_FONT_SLOTS] = {};
// Atomic because the getter and setter take no lock and may be called from different threads.
std::atomic<int32_t> gExitSleep{0};
pthread_t gUiThread;
pthread_t gIpcThread;
// True only while gUiThread names a thread that has not been joined; a pthread_t has no portable
// empty value to test instead. gIpcThreadMade does the same for gIpcThread.
bool gUiThreadMade = false;
bool gIpcThreadMade = false;
// Held by the start-up and the teardown: a terminate that arrives while
// GuiInit runs waits for it rather than freeing what it is building.
std::mutex gLifeLock;
void (*gTouchStart)() = nullptr;
void (*gTouchStop)() = nullptr;
// Set once the start function has run, so the teardown never stops a reader that was not started.
bool gTouchStarted = false;

// A true-colour format has no palette, so the pointer is tested before its colour count is read.
void DumpFormat(const SDL_PixelFormat* f, int pitch) {
    GuiLog(3, "palette %p, colors %d, bits %d, bytes %d\n", static_cast<const void*>(f->palette),
           f->palette != nullptr ? f->palette->ncolors : 0, f->BitsPerPixel, f->BytesPerPixel);
    GuiLog(3, "loss %d %d %d %d, shift %d %d %d %d\n", f->Rloss, f->Gloss, f->Bloss, f->Aloss, f->Rshift, f->Gshift,
           f->Bshift, f->Ashift);
    GuiLog(3, "mask %08x %08x %08x %08x, key %08x, alpha %d, pitch %d\n", f->Rmask, f->Gmask, f->Bmask, f->Amask,
           f->colorkey, f->alpha, pitch);
}

}  // namespace

// Compares whole words and case: "PARK" gives 6, while "park" and a null pointer give -1.
int32_t GuiStartModeOf(const char* word) {
    if (word == nullptr) return -1;
    for (const StartWord& w : kStartWords) {
        if (strcmp(w.word, word) == 0) return w.mode;
    }
    return -1;
}

void GuiPrintUsage() {
    static const char* const kUsage[] = {
        kLine40,
        "Usage: ./panelview [OPTION]",
        kLine40,
        "-h              : help",
        "-s [Start Mode] : gui start mode",
        "CALIBRATION     : calibration gui",
        "DRIVE           : drive record start gui",
        "PARK            : park record start gui",
        "PLAY            : play list gui",
        "SETTING         : setting gui",
        "NOSD            : no sd gui",
        "NOTSUPPORTSD    : not support sd gui",
        "SDERROR         : sd error gui",
        "SDFORMAT        : sd format gui",
        "POWERON         : power on gui",
        "POWEROFF        : power off gui",
        "RESET           : reset gui",
        "UPGRADE         : firmware upgrade gui",
        "EVENT           : event notificaton",
        "SLEEP           : power on wait.",
        "IMAGE           : image viewer",
        "IMG             : resource validation test",
        "POPUP           : show all popups",
        "CAPTURE         : capture(bmp image) all popups",
    };
    for (const char* line : kUsage) printf("%s\n", line);
}

void GuiPrintBanner() {
    printf("%s\n", kLine40);
    printf(" Blackbox Gui Info\n");
    printf("%s\n", kLine40);
    printf(" Build   - %s, %s\n", __DATE__, __TIME__);
    // The three numbers print as "0.20"; the last two stand side by side without a dot.
    printf(" Version - %d.%d%d\n", 0, 2, 0);
    printf("%s\n", kLine40);
}

// The defaults are written first, so the options are complete on every return path: model
// TALO_FHD, mode -1 for no start mode, and no help.
void GuiParseOptions(int argc, char** argv, GuiOptions* out) {
    memset(out->modelName, 0, sizeof out->modelName);
    strncpy(out->modelName, "TALO_FHD", sizeof out->modelName - 1);
    out->startMode = -1;
    out->help = false;
    if (argc < 2) return;
    if (BbArgAsksHelp(argc, argv)) {
        GuiPrintUsage();
        out->help = true;
        return;
    }
    // getopt keeps its position in a global, so it is set back to the first argument before
    // scanning.
    optind = 1;
    // Keeps getopt from printing its own errors. An unknown option comes back as '?', matches no
    // branch below and is passed over.
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "hn:s:")) != -1) {
        if (c == 'h') {
            GuiPrintUsage();
            out->help = true;
            return;
        }
        if (c == 'n') {
            // Clearing the array and copying at most 31 characters keeps the last byte zero, so a
            // longer name is cut but still terminated.
            memset(out->modelName, 0, sizeof out->modelName);
            strncpy(out->modelName, optarg, sizeof out->modelName - 1);
        } else if (c == 's') {
            const int32_t mode = GuiStartModeOf(optarg);
            // An unknown word leaves the mode as it was: "-s PARK -s FOO" stays at 6, whereas "-s
            // PARK -s PLAY" ends at 7.
            if (mode < 0) continue;
            out->startMode = mode;
            printf("Start Mode - %s(%d)\n", optarg, mode);
            if (mode == 21) printf("***** Image Viewer Mode *****\n");
        }
    }
}

// Copies text into the program directory, cut to fit its 128 bytes.
void SetCurrPath(const std::string& text) {
    // The length is capped at 127, so the terminating zero written below lands at index 127 at the
    // latest.
    const size_t n = text.size() < sizeof gCurrPath - 1 ? text.size() : sizeof gCurrPath - 1;
    memcpy(gCurrPath, text.data(), n);
    gCurrPath[n] = '\0';
}

// Cuts the program name off the path and makes a leading dot absolute. With working directory
// /tmp, "./panelview" gives "/tmp", "./bin/panelview" gives "/tmp/bin", and "/opt/bin/panelview"
// gives "/opt/bin". A path without a slash, or a null one, selects the fixed board directory.
void GuiSetCurrPath(const char* path) {
    char cwd[128] = "";
    // getcwd leaves the buffer undefined when it fails, for example when the path needs more than
    // 128 bytes, so it is reset to an empty string.
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
    if (slash == nullptr) {
        SetCurrPath("/mnt/blackbox/bin/");
    } else {
        const std::string dir(path, static_cast<size_t>(slash - path));
        char real[PATH_MAX];
        if (dir.compare(0, 2, "..") == 0 && realpath(dir.c_str(), real) != nullptr) {
            // "../bin" would otherwise become the working directory followed
            // by "./bin"; its resolved form names the folder itself.
            SetCurrPath(real);
        } else if (!dir.empty() && dir[0] == '.') {
            SetCurrPath(std::string(cwd) + dir.substr(1));
        } else {
            SetCurrPath(dir);
        }
    }
    GuiLog(-1, "Gui Curr Path:%s(%s, %s)\n", gCurrPath, cwd, path != nullptr ? path : "");
}

const char* GuiGetCurrPath() { return gCurrPath; }

SDL_Surface* GuiGetDrawSurface() { return gDraw; }
SDL_Surface* GuiGetScreenSurface() { return gScreen; }
GuiFontTable GuiGetFontTable() { return gFonts; }
int32_t GuiGetExitSleep() { return gExitSleep.load(); }
void GuiSetExitSleep(int32_t on) { gExitSleep.store(on); }

int SDLInit() {
#ifdef BB_TARGET_BOARD
    setenv("SDL_VIDEODRIVER", "fbcon", 1);
#else
    // A host has no frame-buffer console: SDL draws into memory and the pan
    // writes the picture into the board root's frame buffer file.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
#endif
    // SDL reads these variables while it starts its video driver, so they must be set before
    // SDL_Init. The final 1 replaces a value inherited from the environment.
    setenv("SDL_FBDEV", BoardPath("/dev/fb0").c_str(), 1);
    setenv("SDL_NOMOUSE", "1", 1);
    GuiLog(0, "%s\n", kLine40);
    GuiLog(0, " SDL Version\n");
    GuiLog(0, "%s\n", kLine40);
    const SDL_version* sdl = SDL_Linked_Version();
    const SDL_version* img = IMG_Linked_Version();
    GuiLog(0, "compile SDL version %d.%d.%d\n", 1, 2, 15);
    GuiLog(0, "linked\tSDL version %d.%d.%d\n", sdl->major, sdl->minor, sdl->patch);
    GuiLog(0, "compile SDL image version %d.%d.%d\n", 1, 2, 12);
    GuiLog(0, "linked\tSDL image version %d.%d.%d\n", img->major, img->minor, img->patch);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        GuiLog(-1, "SDL_Init() Error : %s\n", SDL_GetError());
        return 0;
    }
    GuiLog(0, "SDL_Init() OK\n");
    // IMG_Init returns the set of loaders that are ready, so the PNG bit itself is tested rather
    // than the whole result.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        GuiLog(-1, "IMG_Init() Error : %s\n", IMG_GetError());
        return 0;
    }
    GuiLog(0, "IMG_Init() OK\n");
    SDL_ShowCursor(0);
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    GuiLog(0, "SDL_HWSURFACE(Double Buffer) init.\n");
    int w = info->current_w, h = info->current_h, bpp = info->vfmt->BitsPerPixel;
    // One unusable value replaces all three: a 16-bit display is opened at 480 by 320 with 32
    // bits, whatever size it reported.
    if (w <= 0 || h <= 0 || bpp < 32) {
        w = kHostWidth;
        h = kHostHeight;
        bpp = kHostBpp;
    }
    gScreen = SDL_SetVideoMode(w, h, bpp, SDL_FULLSCREEN | SDL_NOFRAME | SDL_HWSURFACE);
    if (gScreen == nullptr) {
        GuiLog(-1, "SDL_SetVideoMode() Error : %s\n", SDL_GetError());
        return 0;
    }
    GuiSetAlpha(gScreen, 255);
    GuiSetColorKey(gScreen, GuiGetIndexColor(gScreen, GUI_COLOR_KEY_INDEX));
    GuiLog(0, "Video Info. w = %d, h = %d, pixel = %d\n", info->current_w, info->current_h, info->vfmt->BitsPerPixel);
    GuiLog(0, "Surface Info. w = %d, h = %d, pixel = %d\n", gScreen->w, gScreen->h, gScreen->format->BitsPerPixel);

    const SDL_PixelFormat* f = gScreen->format;
    const int bytes = f->BytesPerPixel;
    // The cast makes the product a size_t before it can overflow an int. A 480 by 320 screen with
    // 4 bytes a pixel needs 614400 bytes. Clearing them gives the first picture a defined content.
    gDrawBuffer = bbMemAlloc(static_cast<size_t>(gScreen->w) * gScreen->h * bytes);
    if (gDrawBuffer != nullptr) memset(gDrawBuffer, 0, static_cast<size_t>(gScreen->w) * gScreen->h * bytes);
    // The drawing surface always carries alpha in its top byte: the layer's
    // pixel rules read it, and the video format of a host display has none.
    const Uint32 amask = bytes == 4 && f->Amask == 0 ? ~(f->Rmask | f->Gmask | f->Bmask) : f->Amask;
    // The pitch is exactly width times bytes, 1920 for 480 pixels of 4 bytes, because the buffer
    // has no padding between rows. The colour masks match the screen's.
    gDraw = gDrawBuffer != nullptr ? SDL_CreateRGBSurfaceFrom(gDrawBuffer, gScreen->w, gScreen->h, f->BitsPerPixel,
                                                              gScreen->w * bytes, f->Rmask, f->Gmask, f->Bmask, amask)
                                   : nullptr;
    if (gDraw == nullptr) {
        GuiLog(-1, "CreateRGBSurface failed: %s\n", SDL_GetError());
    } else {
        // Alpha 255 without source-alpha blending: an update copies the
        // drawing surface's pixels as they are and skips the colour key, so
        // areas painted in colour 14 stay transparent on the screen. (With
        // blending, SDL would ignore the key of a surface that has alpha.)
        SDL_SetAlpha(gDraw, 0, 255);
        GuiSetColorKey(gDraw, GuiGetIndexColor(gDraw, GUI_COLOR_KEY_INDEX));
        GuiSetBlitSurface(gScreen);
    }
    char driver[64] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    GuiLog(3, "SDL video driver name        - %s\n", driver);
    DumpFormat(gScreen->format, gScreen->pitch);
    // The resource font at the four slot sizes; a missing file leaves its
    // slots empty and every text there only logs.
    GuiFontOpen(gFonts);
    return 1;
}

// Releases in order of dependence: fonts before TTF_Quit, which they must not outlive, and the
// blit target is cleared before the surfaces go. Pointers are reset to null, so later calls to the
// getters do not return freed surfaces.
void SDLDestroy() {
    GuiLog(0, "SDLDestroy Start.\n");
    GuiFontClose(gFonts);
    if (TTF_WasInit() != 0) TTF_Quit();
    GuiSetBlitSurface(nullptr);
    if (gDraw != nullptr) SDL_FreeSurface(gDraw);
    gDraw = nullptr;
    if (gDrawBuffer != nullptr) bbMemFree(gDrawBuffer);
    gDrawBuffer = nullptr;
    if (gScreen != nullptr) SDL_FreeSurface(gScreen);
    gScreen = nullptr;
    IMG_Quit();
    GuiLog(0, "IMG_Quit\n");
    SDL_Quit();
    GuiLog(0, "SDLDestroy End.\n");
}

// Only stores the pair, so it has to be called before GuiInit for the reader to be started.
void GuiSetTouchReader(void (*start)(), void (*stop)()) {
    gTouchStart = start;
    gTouchStop = stop;
}

// Builds in order of need: display, settings, SDL, screens, touch reader, then the threads that
// use them. A failed settings load is only logged, but a failed SDLInit returns before any screen
// or thread is made, leaving both thread flags false.
void GuiInit(int32_t startMode) {
    std::lock_guard<std::mutex> lock(gLifeLock);
    GuiOpenDisplay();
    KillAllTimer();
    if (SettingBackupLoad() < 1) {
        GuiLog(0, "GUI backup config load Fail.\n");
    } else {
        GuiLog(0, "GUI backup config load Success.\n");
    }
    if (SDLInit() == 0) {
        GuiLog(-1, "SDLInit fail\n");
        return;
    }
    GuiAppClearStatus();
    FileListInit();
    GuiAppCreate();
    if (gTouchStart != nullptr) {
        gTouchStart();
        gTouchStarted = true;
    }

    // Raised before the thread is created, because the new thread may run before pthread_create
    // returns and must not find the flag still at 0.
    GuiUiThreadRunFlag().store(1);
    int rc = pthread_create(&gUiThread, nullptr, GuiUiThread, nullptr);
    // pthread_create returns the error number itself and does not set errno, so strerror is given
    // rc.
    if (rc != 0) {
        GuiLog(-1, "GuiInit - create error:%d(%s)\n", rc, strerror(rc));
    } else {
        gUiThreadMade = true;
        GuiLog(0, "GuiInit - create ok : pid - %d, tid - %ld, param:%d\n", 0, static_cast<long>(gUiThread), startMode);
        // The request thread clears the play-list block as it starts; the
        // start mode, which may fill that block, runs only after it.
        GuiUiThreadWaitStart();
    }
    GuiIpcThreadRunFlag().store(1);
    // The mode travels inside the pointer value, so there is no argument object to keep alive or
    // free; going through intptr_t also preserves -1.
    rc = pthread_create(&gIpcThread, nullptr, GuiIpcThread, reinterpret_cast<void*>(static_cast<intptr_t>(startMode)));
    if (rc != 0) {
        GuiLog(-1, "IPC Gui Interface - create error:%d(%s)\n", rc, strerror(rc));
        return;
    }
    gIpcThreadMade = true;
    GuiLog(0, "IPC Gui Interface - create ok : pid - %d, tid - %ld, param:%d\n", 0, static_cast<long>(gIpcThread),
           startMode);
}

// Takes no lock itself: GuiShutdown already holds gLifeLock, which is not recursive. Flags and
// pointers are reset along the way, so threads already joined are not joined twice.
void GuiDestroy() {
    if (gUiThreadMade) {
        // The flag drops before the wake-up, so that the thread, once roused from its wait, finds
        // 0. The IPC thread below is stopped in the same order.
        GuiUiThreadRunFlag().store(0);
        SystemMessageWake();
        pthread_join(gUiThread, nullptr);
        gUiThreadMade = false;
        GuiLog(0, "GuiDestroy\n");
    }
    if (gIpcThreadMade) {
        GuiIpcThreadRunFlag().store(0);
        IPCMessageWake(IPC_MSG_TYPE_PANELVIEW);
        pthread_join(gIpcThread, nullptr);
        gIpcThreadMade = false;
        GuiLog(0, "IPC Gui Destroy\n");
    }
    // Nothing starts a player now.
    GuiUiStopPlayers();
    // After the screens' threads, which let go of and take back the reader
    // around a calibration.
    if (gTouchStarted && gTouchStop != nullptr) gTouchStop();
    gTouchStarted = false;
    // The screens go only after both joins, since the IPC thread is the one that calls them.
    GuiAppDestroy();
    FileListDeinit();
    GuiCloseDisplay();
    GuiCloseFrameBuffer();
    // Either surface shows that SDL got as far as a video mode; without one there is nothing drawn
    // to release here.
    if (gScreen != nullptr || gDraw != nullptr) SDLDestroy();
}

// Waits for a GuiInit in progress, then stops the threads first. The message queue is removed last
// because GuiDestroy still needs it to wake the request thread.
void GuiShutdown() {
    std::lock_guard<std::mutex> lock(gLifeLock);
    GuiDestroy();
    TimerDestroy();
    SystemMessageRemove();
}

int GuiMain(int argc, char** argv) {
    // A wrong command line is refused before anything is opened.
    static const BbArgRules kRules = {"panelview", "hn:s:", "", "panelview [-h] [-n MODEL] [-s START_MODE]", true};
    if (const int wrong = BbArgCheck(kRules, argc, argv)) return wrong;
    // Lines reach a pipe or file as they are printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // GuiLog drops every line until this has run, and GuiSetCurrPath below already logs.
    GuiDebugInit();
    GuiOptions opt;
    GuiPrintBanner();
    GuiSetCurrPath(argc > 0 ? argv[0] : nullptr);
    GuiParseOptions(argc, argv, &opt);
    // Help ends the program before the signals, message queues, timers and display are set up, so
    // there is nothing to tear down.
    if (opt.help) return 0;
    GuiSignalInit();
    SettingSetDebeg(0, opt.modelName, "Gui-Config");
    IPCMessageInit(0, "Panelview");
    SystemMessageInit(GUI_MSG_KEY, "Panelview");
    TimerInit("Gui", 55, [](int id) { GuiTimerCallback(id); });
    printf("Gui start. type:%d\n", opt.startMode);
    GuiInit(opt.startMode);

    for (;;) {
        SystemMessage msg{};
        // A result below 1 means no message was read; the short sleep keeps a repeated failure
        // from spinning the processor.
        if (SystemMessageReceiveBlocked(&msg, APP_MSG_TYPE_UI) < 1) {
            usleep(1000);
            continue;
        }
        // The three ids differ only in the line they print; each leaves the loop for the same
        // shutdown. Other ids are ignored and the wait goes on.
        if (msg.id == 101) {
            puts("Gui control msg : GUI_MSG_ID_SYSTEM_EXIT");
            break;
        }
        if (msg.id == 102) {
            puts("Gui control msg : GUI_MSG_ID_SYSTEM_RESET");
            break;
        }
        if (msg.id == 103) {
            puts("Gui control msg : GUI_MSG_ID_SYSTEM_POWER_OFF");
            break;
        }
    }
    GuiShutdown();
    printf("%s\n", kLine40);
    printf("               gui stoppped             \n");
    printf("%s\n", kLine40);
    return 1;
}
