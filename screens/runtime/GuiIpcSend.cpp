#include "GuiIpcSend.h"

#include <cstring>

#include "IpcMessage.h"
#include "ipcmessage.h"

namespace {

int Send(int32_t type, int32_t id, const void* data, int32_t size) {
    IPCMessage msg;
    memset(&msg, 0, sizeof msg);
    msg.type = type;
    msg.id = id;
    msg.size = size;
    if (size > 0) memcpy(msg.data, data, static_cast<size_t>(size));
    return IPCMessageSend(&msg);
}

}  // namespace

int GuiIpcSendController(int32_t id) { return Send(IPC_MSG_TYPE_MAINCTL, id, nullptr, 0); }

int GuiIpcSendControllerParam(int32_t id, int32_t param) {
    return Send(IPC_MSG_TYPE_MAINCTL, id, &param, sizeof param);
}

int GuiIpcSendSelfParam(int32_t id, int32_t param) { return Send(IPC_MSG_TYPE_PANELVIEW, id, &param, sizeof param); }
