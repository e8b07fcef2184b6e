// Message service, in-process side: one queue per process that its threads
// post to and its deciding thread takes from, by message type, in order.
// Host: a mutex, a condition variable and a list; the key only names it.
#pragma once

#include "SystemMessage.h"

// Opens the process's queue. Returns 1.
int SystemMessageInit(int key, const char* name);
// Posts a copy of the record; the payload pointer travels as a value. Any
// thread. Returns 1, or -1 when the queue is not open.
int SystemMessageSend(const SystemMessage* msg);
// Takes the oldest message of that type: 1 when taken, 0 when none.
int SystemMessageReceive(SystemMessage* msg, int type, int flag);
// The same, waiting until a message of that type is posted: 1 taken; 0 when
// SystemMessageWake ended the wait or the queue is closed.
int SystemMessageReceiveBlocked(SystemMessage* msg, int type);
// Ends every wait under way (for a thread being stopped: clear its run flag,
// wake, join).
void SystemMessageWake();
// Drops every waiting message and frees its payload.
int SystemMessageClear();
// Drops every waiting message, frees the payloads and closes the queue.
int SystemMessageRemove();
// Number of waiting messages (tests, logs).
int SystemMessageCount();
