#include "AppEventRecord.h"

// Until these events are built each handler logs its event and goes on.
int AppUiManual(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiManualEnd(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSnapshot(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSnapshotEnd(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGsensor(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGsensorEnd(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiMotion(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiMotionStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiMotionEnd(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingGsensorStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingGsensorStopped(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingManualStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingManualStopped(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingMotionRequest(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingMotionStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingMotionStopped(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingSnapshotStarted(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingSnapshotStopped(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingParkTimelapseStopped(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingInfRecDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }
