#include "AppRecordMode.h"

// Until these events are built each handler logs its event and goes on.
int AppUiBatteryAccIn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiBatteryAccOut(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiBatteryAccOutDelay(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiParkDelayCancel(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRecordStartByGui(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRecordStopByGui(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRecordErrorRestart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiDriveStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGotoDriveByGui(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiDriveStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiParkStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGotoParkByGui(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiParkStartNoti(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiParkSaveStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiParkStop(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingDriveStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingParkStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingStopped(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingRestarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingParkToDriveDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingDriveToParkDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingDriveRestarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingParkRestarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingLiveStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingLiveStopped(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingRtcUpdate(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingError(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingAlive(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingFilecount(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingErrorRestarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingErrorReport(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingRunUpdate(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingFileOpen(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFilemanFixedFileProduceDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFrontSensorError(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRearSensorError(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }
