// RecordThread: the one thread that takes the recorder's recording
// decisions. It executes the internal messages (type 200) in arrival order
// and keeps its state in the live information record.
#pragma once

#include <cstdint>

#include "CamwriterInfo.h"
#include "SystemMessage.h"

// The thread body of "RecordThread".
void* RecordThread(void* arg);
// Executes one internal message and frees its payload; false after the
// messages that end the thread (-1, the power-off stop).
bool RecordExecute(const SystemMessage& msg);

struct RecordRearStatus {
    uint8_t rearTotal;
    uint8_t rearConnect[3];
    uint8_t rearIndex[3];
    int32_t rearResolution[3];
};
RecordRearStatus RecordRearStatusOf(const CAMWRITER_INFO& info);

// 0 ready, above 0 a card needs formatting (1, 2, 3 both), below 0 no card.
int RecordEncoderInit(const RecordRearStatus& rear, int* fileCount);
// Returns 1. *resumed (when given) tells that a paused park recording was
// resumed instead of started anew.
int RecordStart(int recordMode, const CAMWRITER_TIMELAPSE& timelapse, uint16_t volume, bool* resumed = nullptr);
// finish 1 normal stop, 2 sleep pause, 0 stop before a restart. Returns 1.
int RecordStop(int finish, int recordMode, const CAMWRITER_TIMELAPSE& timelapse);
int RecordPowerOffStop();
int LiveOff();
int LiveOn();
int RecordDeinit();
int RecordDriveToMotion();
int RecordDriveToTimelapse();
int RecordMotionToDrive();
int RecordTimelapseToDrive();
int RecordEncoderReinit(const RecordRearStatus& rear);
int RecordDriveStop();
int RecordDriveStart();
int RecordMotionStop();
int RecordMotionStart();
int RecordTimelapseStop();
int RecordTimelapseStart();
int RecordDriveToTimelapseWithArg(int a, int b, int value);
int RecordSetBitrateMode(int mode);
int RecordSetSeamless();

// The last motion report time (seconds), reset by every start and switch.
int64_t RecordLastMotionTime();
void RecordSetLastMotionTime(int64_t t);
// Clears the thread's own state (tests).
void RecordThreadReset();
