// The IPC App thread: the controller's only reader of the message service.
// It takes every record addressed to IPC_MSG_TYPE_MAINCTL, answers what it
// can from data at hand, keeps the recorder's information record and the
// stream and network records, and re-posts the rest as controller events in
// the order the records arrived.
#pragma once

#include <pthread.h>

#include "IpcMessage.h"
#include "PhoneRecords.h"

// Starts the thread with its run flag set: 0, or the pthread error.
int AppIpcThreadStart();
pthread_t AppIpcThreadId();
bool AppIpcThreadExists();
// Clears the run flag, waits 1 ms and joins; the thread ends within one
// receive and 10 ms.
void AppIpcThreadStop();
// The thread function.
void* AppIpcThread(void* arg);

// For the calling thread, one of the two that take the controller's messages
// (this thread and the event loop): nice -10, so that when a record or an
// event wakes it, it takes a CPU from busy processes at once instead of
// waiting out their time slices (a few milliseconds each, per hop); it works
// microseconds per message. Processes and threads it starts begin at the
// normal level again. Without the right to raise it, nothing changes.
void AppPromptThread();

// What the thread does with one record (tests call it directly).
void AppIpcHandle(const IPCMessage& msg);
// The network configuration the thread keeps (IPC App thread only).
NET_CONFIGURATION AppIpcNetConfiguration();
