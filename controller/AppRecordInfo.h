// The builder of camwriterInfo, the record with which the controller
// configures the recorder: rebuilt from the settings store and the drivers
// before every start, changed field by field for single commands. App Ui
// thread; every access holds AppRecordInfoLock(), which a caller keeps
// across a rebuild and the send of the same command.
#pragma once

// init 1 also takes the clock's time; liveOnly > 0 selects the live-only
// picture layout (picture type 2).
void AppRecordInfoUpdate(int init, int liveOnly);
// The rear table: connection, order and width per rear channel.
void AppRearCamInfoUpdate();
// The motion part, from the settings when parking records on motion.
void AppMotionInfoUpdate();
// The HDR timer: picks HDR at night and linear by day when the timer is on;
// a change after start rebuilds the record and restarts the recording.
void AppHdrTimerCheck(int init, int acc);
// The HDR state the next build uses: 0 none, 1 HDR, 2 linear.
int AppGetHdrState();
void AppSetHdrState(int state);
int AppGetRearConnect();
void AppRearCamInfoDump(int level);
// Sends the reason of the coming recording stop to the recorder at once.
void SetRecordOffReason(int reason);
