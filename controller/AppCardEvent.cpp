#include "AppCardEvent.h"

// Until these events are built each handler logs its event and goes on.
int AppUiSystemSdInsert(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdRemove(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdEmpty(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdError(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdMountError(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdStatus(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdNotSupport(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdNeedFormat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdFormatNotiByGui(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdFormatByGui(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdFormatCancel(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFolderEmptyByGui(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdReverseInsert(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdExfat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdNeedFormatUpgradeCheck(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdReInsert(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdWriteProtectError(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiSdWaitFormat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFirmwareUpgrade(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFormatAlarm(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingSd1NeedFormat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingSd2NeedFormat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiEncodingSdAllNeedFormat(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUi1chRecordCheckPopup(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFirmwareupgradeCheckPopup(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiNonformatfreeFormatCheckPopup(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFormatSuccessCheckPopup(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiFormatFailCheckPopup(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiCalibrationDone(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiCalibrationDoneRecordStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }
