// Message service, inter-process side. Host: the real System V message queue
// (key 12341234, or BB_IPC_KEY), created with mode 0600. On the queue a record
// is one message whose type is the receiver type and whose text is the 808
// bytes behind the type field, as the message script tool writes it.
#pragma once

#include "IpcMessage.h"

// Attaches the process. The owner (flag 1, the controller) raises the queue's
// byte limit as far as the system allows and removes the queue at exit.
// Returns 1, or -1 when the queue cannot be opened.
int IPCMessageInit(int owner, const char* name);
// Queues one record without waiting. Returns 1, or -1 (logged, not retried)
// for an unknown receiver type, a full queue or no queue.
int IPCMessageSend(const IPCMessage* msg);
// Takes the next record of the given type: 1 when taken, 0 when none, -1 on
// error. The flag is accepted for the board's signature; the call never waits.
int IPCMessageReceive(IPCMessage* msg, int type, int flag);
// The same, waiting in the kernel until a record comes: 1 taken; 0 when a
// signal or IPCMessageWake ended the wait; -1 on error (the queue removed).
int IPCMessageReceiveBlocked(IPCMessage* msg, int type);
// Ends the wait of this process's receiver blocked on type, or its next one
// (for a thread being stopped: clear its run flag, wake it, join it).
// Returns 1, or -1 when no wake could be queued.
int IPCMessageWake(int type);
// Drops every waiting record of every type.
int IPCMessageClear();
// Removes the queue (the owner at exit).
int IPCMessageRemove();
// Detaches the process.
int IPCMessageDeinit();
// The key in use (for logs and tests).
int IPCMessageKey();
