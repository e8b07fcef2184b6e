// The controller's answers to the phone application and its clock
// corrections, settled on the IPC App thread without the event loop.
#pragma once

#include "IpcMessage.h"

// The first line of "/sys/class/net/<iface>/address" into buf (empty when it
// cannot be read, or the name is no plain interface name); returns buf.
char* AppWifiGetMacAddress(char* buf, int size, const char* iface);

// All of these run on the IPC App thread.
// IPC_MSG_ID_MAINCTL_ENCODING_RTC_UPDATE: the clock from the newest recording.
void AppIpcRtcUpdate(const IPCMessage& msg);
// IPC_MSG_ID_MAINCTL_NETWORK_GET_INFORMATION: answers the device information.
void AppIpcGetInformation(const IPCMessage& msg);
// IPC_MSG_ID_MAINCTL_NETWORK_SET_INFORMATION: the clock from the phone.
void AppIpcSetInformation(const IPCMessage& msg);
// IPC_MSG_ID_MAINCTL_NETWORK_GET_STATUS: answers the status.
void AppIpcGetStatus(const IPCMessage& msg);
// The driver-assistance lines: get and set, LDWS and ADAS forms.
void AppIpcLdwsGet(const IPCMessage& msg);
void AppIpcLdwsSet(const IPCMessage& msg);
void AppIpcAdasGet(const IPCMessage& msg);
void AppIpcAdasSet(const IPCMessage& msg);
