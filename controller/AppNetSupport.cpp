#include "AppNetSupport.h"

#include "AppDebug.h"
#include "AppUiMsg.h"
#include "PhoneRecords.h"

int AppPostFileEvent(int id, const char* path) {
    APP_LOG(3, "APP_MSG_TYPE_UI Firm Up:%d, filename:%s\n", id, path != nullptr ? path : "");
    return AppUiMsgSendText(id, path);
}

int AppPostNetConfigEvent(int id, const void* record) {
    APP_LOG(3, "APP_MSG_TYPE_UI Net Config:%d\n", id);
    return AppUiMsgSendData(id, record, record != nullptr ? static_cast<int>(sizeof(NetDevice)) : 0);
}

// Until Wi-Fi switching is built the module stays as it is.
int AppWifiOnOff(int on, int audio, int gui) {
    APP_LOG(0, "AppWifiOnOff(on:%d, audio:%d, gui:%d)\n", on, audio, gui);
    return 0;
}
