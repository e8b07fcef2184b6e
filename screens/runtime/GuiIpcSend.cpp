/*
 * Packs an id and an optional payload into an IPCMessage and passes it to IPCMessageSend. Each
 * public function picks the destination type and the payload layout, and the shared Send helper
 * builds the record on the stack and returns the send's result unchanged. Nothing is kept between
 * calls.
 */
#include "GuiIpcSend.h"

#include <cstring>

#include "GuiLog.h"
#include "IpcMessage.h"
#include "ipcmessage.h"

namespace {

int Send(int32_t type, int32_t id, const void* data, int32_t size) {
    IPCMessage msg;
    // Clears the whole record, so bytes beyond a short payload go out as zeros rather than stack
    // leftovers.
    memset(&msg, 0, sizeof msg);
    msg.type = type;
    msg.id = id;
    msg.size = size;
    // The size must not exceed msg.data. A null data pointer is allowed only with size 0, which
    // skips the copy.
    if (size > 0) memcpy(msg.data, data, static_cast<size_t>(size));
    return IPCMessageSend(&msg);
}

}  // namespace

int GuiIpcSendSelf(int32_t id) {
    GuiLog(3, "IPC_MSG_TYPE_PANELVIEW - %d\n", id);
    return Send(IPC_MSG_TYPE_PANELVIEW, id, nullptr, 0);
}

int GuiIpcSendSelfParam(int32_t id, int32_t param) {
    return Send(IPC_MSG_TYPE_PANELVIEW, id, &param, sizeof param);
}

int GuiIpcSendPlayer(int32_t id) {
    GuiLog(3, "IPC_MSG_TYPE_CLIPVIEW - %d\n", id);
    return Send(IPC_MSG_TYPE_CLIPVIEW, id, nullptr, 0);
}

int GuiIpcSendPlayerParam(int32_t id, int32_t p1) {
    GuiLog(3, "IPC_MSG_TYPE_CLIPVIEW param - %d, %d\n", id, p1);
    return Send(IPC_MSG_TYPE_CLIPVIEW, id, &p1, sizeof p1);
}

int GuiIpcSendPlayerPlay(int32_t id, const PlayerInfo& info) {
    GuiLog(3, "IPC_MSG_TYPE_CLIPVIEW play - %d\n", id);
    return Send(IPC_MSG_TYPE_CLIPVIEW, id, &info, sizeof info);
}

int GuiIpcSendPlayerZoom(int32_t id, const int32_t values[PLAYER_ZOOM_WORDS]) {
    GuiLog(3, "IPC_MSG_TYPE_CLIPVIEW play - %d\n", id);
    // An array parameter is really a pointer, so sizeof values would give the pointer's size; the
    // length is therefore worked out from the word count.
    return Send(IPC_MSG_TYPE_CLIPVIEW, id, values, PLAYER_ZOOM_WORDS * sizeof(int32_t));
}

int GuiIpcSendPlayerData(int32_t id, const uint8_t block[256]) {
    GuiLog(3, "IPC_MSG_TYPE_CLIPVIEW play - %d\n", id);
    return Send(IPC_MSG_TYPE_CLIPVIEW, id, block, 256);
}

int GuiIpcSendController(int32_t id) {
    GuiLog(3, "IPC_MSG_TYPE_MAINCTL - %d\n", id);
    return Send(IPC_MSG_TYPE_MAINCTL, id, nullptr, 0);
}

int GuiIpcSendControllerParam(int32_t id, int32_t p1) {
    GuiLog(3, "IPC_MSG_TYPE_MAINCTL param - %d, %d\n", id, p1);
    return Send(IPC_MSG_TYPE_MAINCTL, id, &p1, sizeof p1);
}

int GuiIpcSendControllerParam2(int32_t id, int32_t p1, int32_t p2) {
    GuiLog(3, "IPC_MSG_TYPE_MAINCTL param - %d, %d, %d\n", id, p1, p2);
    // Parameters travel in argument order: p1 is word 0 and p2 is word 1.
    const int32_t v[2] = {p1, p2};
    return Send(IPC_MSG_TYPE_MAINCTL, id, v, sizeof v);
}

int GuiIpcSendControllerParam3(int32_t id, int32_t p1, int32_t p2, int32_t p3) {
    GuiLog(3, "IPC_MSG_TYPE_MAINCTL param - %d, %d, %d, %d\n", id, p1, p2, p3);
    const int32_t v[3] = {p1, p2, p3};
    return Send(IPC_MSG_TYPE_MAINCTL, id, v, sizeof v);
}

int GuiIpcSendRecorder(int32_t id, const FILE_REMOVE_INFO& info) {
    // The precision caps the logged path at 128 characters, even if no terminator comes earlier.
    GuiLog(3, "IPC_MSG_TYPE_CAMWRITER : %.128s\n", info.path);
    return Send(IPC_MSG_TYPE_CAMWRITER, id, &info, sizeof info);
}
