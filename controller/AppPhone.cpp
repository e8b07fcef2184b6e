#include "AppPhone.h"

#include "AppDebug.h"

namespace {

// Until the answers are built a request only logs; the phone's wait then
// runs out on its own.
void Pending(const IPCMessage& msg) {
    const char* name = IpcMsgName(msg.id);
    APP_LOG(2, "app ipc msg : %s\n", name != nullptr ? name : "?");
}

}  // namespace

void AppIpcRtcUpdate(const IPCMessage& msg) { Pending(msg); }

void AppIpcGetInformation(const IPCMessage& msg) { Pending(msg); }

void AppIpcSetInformation(const IPCMessage& msg) { Pending(msg); }

void AppIpcGetStatus(const IPCMessage& msg) { Pending(msg); }

void AppIpcLdwsGet(const IPCMessage& msg) { Pending(msg); }

void AppIpcLdwsSet(const IPCMessage& msg) { Pending(msg); }

void AppIpcAdasGet(const IPCMessage& msg) { Pending(msg); }

void AppIpcAdasSet(const IPCMessage& msg) { Pending(msg); }
