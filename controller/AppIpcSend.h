// The controller's senders of IPC records to the other programs. Each builds
// a cleared record, fills it and hands it to the message service without
// waiting; payloads beyond 800 bytes are cut. Results are the service's.
#pragma once

#include <cstddef>

// {4000, id, 776, camwriterInfo}, copied under its lock.
int AppIpcSendRecordInfo(int id);
// {4000, id, n, data}: user data, image-signal setting, test list.
int AppIpcSendRecordData(int id, const void* data, int n);
// The per-frame record feed of the user-data driver: nothing before the
// recorder's first start (record status -1). Returns 0.
int AppUserDataCallback(const void* record, int n);
// {4000, 4058, 484, the controller's copy of STREAM_INFO}.
int AppIpcSendStreamInfo();
// {type, id, len, data}; no data or len 0 sends size 0.
int AppIpcSend(int type, int id, int len, const void* data);
// {5000, id, 4 + name length, int32 fileType then the name without its NUL}.
int AppIpcSendWifiFile(int id, int fileType, const char* name);
int AppIpcSendWifi(int id, int n, const void* data);
// {9000, id, n, data}: Wi-Fi on, off and the network record.
int AppIpcSendConnect(int id, int n, const void* data);
// {3000, id, 0}.
int AppIpcSendPlayer(int id);
