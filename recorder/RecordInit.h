// The recorder's process shell: command line, banners, signals, record
// control start-up and shutdown, and the main thread's exit wait.
#pragma once

#include <cstdint>

#include "CamwriterInfo.h"

struct RecordOptions {
    int waitMode = 1;  // no arguments: everything comes as IPC commands
    int recordMode = 0;  // 0 drive, 1 park, 2 live view only
    uint8_t rearFlags[3] = {0, 0, 0};
    int timelapsePark = 0;
    int factory = 0;
    bool help = false;
};

void RecordPrintBanner();
void RecordPrintUsage();
void RecordPrintClosingBanner();
// Parses "hr:c:t:f:" (a command line RecordCheckOptions let through; "--help"
// is -h). Prints what it sets.
RecordOptions RecordParseOptions(int argc, char** argv);
// Refuses a wrong command line before anything is opened: 0 to go on, else
// the exit code (2) after the refusal on standard error.
int RecordCheckOptions(int argc, char** argv);

// Interrupt and terminate are taken on a thread of their own, which prints
// the abort lines and clears the process run flag; the fatal signals print
// and end the process. SIGPIPE is ignored.
void RecordSignalHandler();
void RecordSignalReset();

// The built-in live record.
void RecordDefaults(CAMWRITER_INFO* info, int thirdRear, int factory);

// 0, or -1 when a direct live start finds the card in error.
int RecordInit(int waitMode, int recordMode, const uint8_t rearFlags[3], int timelapsePark, int factory);
// The main thread's wait for an exit request (steps 6 and 7 of the start).
void RecordMainLoop();
void RecordShutdown(int command, int param);
void RecordDestroy();
