// The event loop's handlers of driver-assistance warnings and their region settings.
// Each takes one event (the loop frees its payload afterwards) and returns 1
// when the loop ends with the exit command it wrote, else 0.
#pragma once

#include "AppUiThread.h"

// APP_MSG_ID_UI_LDWS, APP_MSG_ID_UI_LDWS_2
int AppUiLdws(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LDWS_END
int AppUiLdwsEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FCWS
int AppUiFcws(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_FCWS_END
int AppUiFcwsEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_STOP_GO
int AppUiStopGo(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_STOP_GO_END
int AppUiStopGoEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_RCWS
int AppUiRcws(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_RCWS_END
int AppUiRcwsEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PCWS
int AppUiPcws(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PCWS_END
int AppUiPcwsEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PCWS_REAR
int AppUiPcwsRear(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_PCWS_REAR_END
int AppUiPcwsRearEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SIGNAL_END
int AppUiSignalEnd(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_SIGNAL
int AppUiSignal(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_LDWS_ANGLE_TEST
int AppUiLdwsAngleTest(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE
int AppUiNetworkAdasSetUpdate(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_KEY_ENABLE
int AppUiKeyEnable(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL
int AppUiAdasFrontRegionVertical(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON
int AppUiAdasFrontRegionHorizon(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL
int AppUiAdasRearRegionVertical(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ADAS_REAR_REGION_HORIZON
int AppUiAdasRearRegionHorizon(const SystemMessage& msg, AppExitCommand* exit);
// APP_MSG_ID_UI_ADAS_REGION_SAVE
int AppUiAdasRegionSave(const SystemMessage& msg, AppExitCommand* exit);
