// The event loop's handlers of event recordings: G-sensor, motion and manual events, snapshots and their reports.
// Each takes one event (the loop frees its payload afterwards) and returns 1
// when the loop ends with the exit command it wrote, else 0.
#pragma once

#include "AppUiThread.h"

// APP_MSG_ID_UI_MANUAL, APP_MSG_ID_UI_MANUAL_2
int AppUiManual(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_MANUAL_END
int AppUiManualEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SNAPSHOT, APP_MSG_ID_UI_SNAPSHOT_2
int AppUiSnapshot(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SNAPSHOT_END
int AppUiSnapshotEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GSENSOR, APP_MSG_ID_UI_GSENSOR_2
int AppUiGsensor(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_GSENSOR_END
int AppUiGsensorEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_MOTION, APP_MSG_ID_UI_MOTION_2
int AppUiMotion(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_MOTION_START
int AppUiMotionStart(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_MOTION_END
int AppUiMotionEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED
int AppUiEncodingGsensorStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED
int AppUiEncodingGsensorStopped(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_MANUAL_STARTED
int AppUiEncodingManualStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED
int AppUiEncodingManualStopped(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_MOTION_REQUEST
int AppUiEncodingMotionRequest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_MOTION_STARTED
int AppUiEncodingMotionStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_MOTION_STOPPED
int AppUiEncodingMotionStopped(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_SNAPSHOT_STARTED
int AppUiEncodingSnapshotStarted(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_SNAPSHOT_STOPPED
int AppUiEncodingSnapshotStopped(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED
int AppUiEncodingParkTimelapseStopped(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ENCODING_INF_REC_DONE
int AppUiEncodingInfRecDone(const SystemMessage& msg, AppExitCommand* exit);
