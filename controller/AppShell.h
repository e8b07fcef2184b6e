// The controller's process shell: identity and start options, the starters of
// the other programs, signals, the outer run loop that turns the event loop's
// exit command into power off, reboot, sleep or another run, and the exit
// path. Main thread unless said otherwise.
#pragma once

#include <string>

#include "CamwriterInfo.h"

// "TALO_FHD", logged as "MODEL : %s(%s)".
void AppSetModelName();
const char* AppGetModelName();
// 2.
void AppSetChipID();
int AppGetChipID();

// The program directory from argv[0]; every program the controller starts
// is "<directory>/<name>". On a host a directory below the board root is
// kept as its board path.
void AppSetCurrPath(const char* argv0);
const char* AppGetCurrPath();
// The rule itself: with a "/" the text up to the last one, a leading "."
// replaced by the working directory; without one "/mnt/blackbox/bin/".
std::string AppCurrPathOf(const char* argv0, const std::string& cwd);

// 0 normal, 1 player, 2 image viewer; 1 or more also starts camwriter when
// it does not run.
void AppSetStartType(int type);
int AppGetStartType();
void AppSetUpgradeMode();
int AppGetUpgradeMode();
void AppSetSystemInited(int inited);
int AppGetSystemInited();

// While set no prompt is played.
void AppSetQuickPowerOff(int on);
int AppGetQuickPowerOff();
// Lets a prompt play although prompts are switched off (a volume test).
void AppSetPromptForce(int on);
int AppGetPromptForce();

CAMWRITER_INFO* AppGetRecordInfo();

// The starters: each command line is built in 128 bytes and run through the
// shell in the background; a line that would not fit is not run. Return 1
// when run, 0 when not.
int AppRunCamwriter();
int AppRunCamwriterFactory();
// Switches the Wi-Fi power off and hands it to wlanlink, started only when
// no wlanlink runs.
int AppRunWlanlink();
int AppRunClipview();
int AppRunPanelview();

// The banner on standard output.
void AppPrintBanner();
// The start options ("hs:"). Returns 0 after "-h" printed the usage (the
// program then ends with 0), else 1.
int AppParseOptions(int argc, char** argv);
// Refuses a wrong command line before anything runs: 0 to go on, else the
// exit code (2) after the refusal on standard error.
int AppCheckOptions(int argc, char** argv);

// Interrupt and terminate are taken by a thread of their own, which runs the
// teardown of AppSignalHandler; the fatal signals keep a minimal handler.
void AppSignalInit();
// The teardown after a signal; ends the process with 1.
[[noreturn]] void AppSignalHandler(int sig);
// Every handled signal is ignored from now on.
void unregister_signal();
void AppBootLogSignal(int sig);
// Kills clipview and wlanlink, disables the drivers, removes the timers and
// both queues.
void DeInit();
// Puts the sunrise and sunset pair back to its defaults when sunrise is not
// earlier than sunset. Returns 1 when it repaired them.
int AppHdrTimeCheck();

// The outer run loop and the power-off tail; neither returns.
[[noreturn]] void AppRunLoop();
[[noreturn]] void AppPowerOffTail(int powerMode);
