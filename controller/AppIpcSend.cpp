/*
 * Packs commands and data into fixed-size IPC messages of the recorder, player, Wi-Fi and connect
 * types. Shared records are copied under their own lock and sent after it is released, so a slow
 * send does not hold up threads that need the record.
 */
#include "AppIpcSend.h"

#include <algorithm>
#include <cstring>

#include "AppDebug.h"
#include "AppShared.h"
#include "ipcmessage.h"

namespace {

int Send(int type, int id, int n, const void* data) {
    IPCMessage m;
    // Clears the whole message, so unused data bytes are 0 and a call without data keeps size 0.
    memset(&m, 0, sizeof m);
    m.type = type;
    m.id = id;
    if (data != nullptr && n > 0) {
        // Longer data is cut to IPC_MSG_DATA_MAX so that the copy stays inside m.data.
        m.size = std::min(n, IPC_MSG_DATA_MAX);
        memcpy(m.data, data, static_cast<size_t>(m.size));
    }
    return IPCMessageSend(&m);
}

}  // namespace

int AppIpcSendRecordInfo(int id) {
    IPCMessage m;
    memset(&m, 0, sizeof m);
    m.type = IPC_MSG_TYPE_CAMWRITER;
    m.id = id;
    m.size = sizeof(CAMWRITER_INFO);
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        // Copied straight into the message in one hold of the lock, so the recorder gets a
        // consistent record; CAMWRITER_INFO must fit into m.data.
        memcpy(m.data, &camwriterInfo, sizeof camwriterInfo);
    }
    APP_LOG(3, "IPC_MSG_TYPE_CAMWRITER - command:%d, type:%d, id:%d, size:%d", id, m.type, m.id, m.size);
    return IPCMessageSend(&m);
}

int AppIpcSendRecordData(int id, const void* data, int n) {
    APP_LOG(3, "IPC_MSG_TYPE_CAMWRITER - user data command:%d, type:%d, id:%d, size:%d", id,
            IPC_MSG_TYPE_CAMWRITER, id, n);
    return Send(IPC_MSG_TYPE_CAMWRITER, id, n, data);
}

int AppUserDataCallback(const void* record, int n) {
    int status;
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        status = camwriterInfo.recordStatus;
    }
    // With recordStatus -1 the data is dropped, and the callback still returns 0.
    if (status != -1) AppIpcSendRecordData(IPC_MSG_ID_CAMWRITER_ENCODING_USERDATA_UPDATE, record, n);
    return 0;
}

int AppIpcSendStreamInfo() {
    STREAM_INFO copy;
    {
        std::lock_guard<std::mutex> lock(AppStreamInfoLock());
        copy = *AppGetStreamInfo();
    }
    return Send(IPC_MSG_TYPE_CAMWRITER, IPC_MSG_ID_CAMWRITER_NETWORK_STREAM_INFO, sizeof copy, &copy);
}

int AppIpcSend(int type, int id, int len, const void* data) { return Send(type, id, len, data); }

int AppIpcSendWifiFile(int id, int fileType, const char* name) {
    const char* n = name != nullptr ? name : "";
    APP_LOG(0, "IPC_MSG_TYPE_WIFI - command:%d, fileType:%d, filename:%s\n", id, fileType, n);
    uint8_t buf[IPC_MSG_DATA_MAX];
    const int32_t ft = fileType;
    memcpy(buf, &ft, sizeof ft);
    // The name goes without its ending zero and is cut to the room the 4-byte file type leaves.
    // Type 8 with "a.avi" gives 4 + 5 = 9 bytes.
    const size_t len = std::min(strlen(n), sizeof buf - sizeof ft);
    memcpy(buf + sizeof ft, n, len);
    return Send(IPC_MSG_TYPE_WIFI, id, static_cast<int>(sizeof ft + len), buf);
}

int AppIpcSendWifi(int id, int n, const void* data) { return Send(IPC_MSG_TYPE_WIFI, id, n, data); }

int AppIpcSendConnect(int id, int n, const void* data) {
    APP_LOG(3, "IPC_MSG_TYPE_CONNECT - command:%d, size:%d\n", id, n);
    return Send(IPC_MSG_TYPE_CONNECT, id, n, data);
}

int AppIpcSendPlayer(int id) {
    APP_LOG(3, "IPC_MSG_TYPE_CLIPVIEW - %d", id);
    return Send(IPC_MSG_TYPE_CLIPVIEW, id, 0, nullptr);
}
