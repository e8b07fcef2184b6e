#include "AppSensorEvent.h"

#include <atomic>

namespace {

std::atomic<int> gGpsTimeSynced{0};

}  // namespace

void AppSetGpsTimeSynced(int synced) { gGpsTimeSynced.store(synced); }

int AppGetGpsTimeSynced() { return gGpsTimeSynced.load(); }

// Until these events are built each handler logs its event and goes on.
int AppUiTempClear(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTempLcdOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTempLcdOffLcdOnSkip(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTempLcdOffNoti(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTempPowerOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTempPowerOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTempAutoLcdOffEnable(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTempAutoLcdOffDisable(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiBatteryLowVoltage(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiBatteryParkTimeout(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiBatteryDcOut(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiBatteryDcIn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGpsConnect(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGpsDisconnect(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGpsPoweroff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGpsReceiveOk(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGpsTimeSync(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRearGearOn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRearGearOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRearIn(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRearOut(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiRearDifferent(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiTimeChange(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiGpsColdStart(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }

int AppUiBatCutVoltUnlimitNoti(const SystemMessage& msg, AppExitCommand* exit) { return AppUiPending(msg, exit); }
