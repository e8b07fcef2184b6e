// The recorder's bench aids: control files on the card read at start (ISP
// debug mode and data path, the ISP optimisation test file, the codec clock
// and trick), the ISP tuning version, the dump of the live record, the
// automatic record-change test and the audio dump's end.
#pragma once

#include <string>

#include "RecordTestList.h"

// Reads "/mnt/mmc/CONFIG/isp_debug.txt", the first "*_opd_*.ini" below
// "/mnt/mmc/isp_config/", "codec-clk.txt" and "codec-trick.txt"; a missing
// or unreadable file leaves its defaults. Called once by RecordInit.
void RecordDebugConfigLoad();
// The ISP tuning version (first line of the first "*ver*.txt" of the tuning
// folders) when the ISP debug mode is on; null when none. flag 0 looks in the
// linear folder instead of the wdr one.
const char* RecordReadIspVersion(int flag);

int RecordGetIspDebugMode();
void RecordSetIspDebugMode(int value);
// The version read last, "" when none.
std::string RecordGetIspVersion();
std::string RecordGetIspOpdFile();
std::string RecordGetIspDataPath();
int RecordGetCodecClockEnable();
int RecordGetCodecClock();
int RecordGetCodecTrick();

// The live record, one line per field, at debug level 3.
void RecordInfoDump();
void RecordInfoDumpIfDebug();

// The automatic record-change test: the first list starts the thread
// "RecordTest", later ones replace its steps. The count is held to 1..10
// (0 leaves it idle) and the step below it.
void RecordTestListSet(const RECORD_TEST_LIST& list);
// Ends "RecordTest" (at once, also mid-step) and joins it.
void RecordTestStop();
// The body of "RecordTest": runs while the record thread's run flag is set
// and no stop was asked.
void* thread_pid_rec_test(void* arg);
// One step of the list: the engine call of its name, then its seconds.
// Returns the seconds to wait; the list's cursor moves on.
int RecordTestStep(RECORD_TEST_LIST* list);

// The engine's audio dump ended.
void RecordDumpAudioCallback(const char* text);
