// The record layer's side of events and of the engine's reports: the
// functions the engine adapter calls back on the engine's threads, and the
// internal messages of events, snapshots and small controls.
#pragma once

#include "SystemMessage.h"

// Internal messages of events, snapshots and controls (226-255, 260).
void RecordEventMessage(const SystemMessage& msg);

// An event of type 1 G-sensor, 2 motion or 3 manual; 1 when it started.
// A high-priority event does not wait for a running one.
int RecordEventStart(int type, bool highPriority);
// A picture of the running event's kind; 1 when it was asked for.
int RecordSnapshot();
// A file the engine finished: kind 1, 2, 4, 8, 16 or 32. Returns 1.
int RecordFileClose(int kind, int channel, const char* name);
int RecordMotionDetected(int channel, int state);
// Engine stop error: off reason and the 1119 report.
void StopCallBack(int error, const char* text);
// 1129 with the type, then the exit message that ends the recorder.
int ErrorReport(int type);
void RecordStopOverwrite();
// Timer 5 around a long card scan.
void RecordVpmStart();
void RecordVpmStop();
void RecordNetReadyStatus(int status);
int RecordGetBoardType();
void RecordSetUserDataRate(int rate);
void RecordGetBitrates(int drive[4], int park[4]);
