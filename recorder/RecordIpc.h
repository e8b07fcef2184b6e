// The recorder's IPC layer: the senders of its reports (to mainctl, type
// 1000, and to its own HTTP and streaming threads, 7000 and 8000), the
// senders of its in-process messages, and the IPCRecord thread that turns
// the controller's commands (type 4000) into internal messages. Every sender
// may be called from any thread; each sends at most 800 data bytes.
#pragma once

#include <ctime>

#include "FileRemoveInfo.h"
#include "IpcMessage.h"

int RecordIpcSendInfo(int id);  // the live record
int RecordIpcSendId(int type, int id);
int RecordIpcSendParam(int id, int value);
int RecordIpcSendParam2(int id, int a, int b);
int RecordIpcSendData(int id, const void* data, int length);
int RecordIpcSend(int type, int id, int length, const void* data);
// The name cut to 799 bytes, always terminated; no name gives size 0.
int RecordIpcSendFileName(int id, const char* name);
int RecordIpcSendBuffer(int type, int id, const void* data, int length);
int RecordIpcSendRtcUpdate(const struct tm& tm);
// Drops what waits on its own queue.
void RecordIpcClear();
// The record that ends this process's IPCRecord thread: id -1 with the pid.
int RecordIpcSendStop();

int RecordSysSend(int id);
int RecordSysSendParam(int id, int value);
int RecordThreadSend(int id);
int RecordFileRemoveCommand(int id, const FILE_REMOVE_INFO& info);

// The thread body of "IPCRecord".
void* IPCRecordInterfaceThread(void* arg);
// Handles one received record; false when it was the stop record (-1).
// Bad records (a size outside 0..800, a payload shorter than the record a
// command needs, an unusable information record) are logged and refused.
bool RecordIpcHandle(const IPCMessage& msg);
// The timer service's callback: posts the expiry to its own queue (4065).
void RecordTimerCallback(int id);
