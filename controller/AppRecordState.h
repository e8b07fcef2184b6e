// What the recording handlers share: the recording state of MAINCTL_INFO
// (record mode and status, event, snapshot and driver-assistance state)
// read and changed under the record's lock, and small helpers for timers,
// event texts and the exit command. Event loop thread.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>

#include "MainctlInfo.h"
#include "SystemMessage.h"

struct AppExitCommand;

// A copy of the whole record.
MAINCTL_INFO AppRecordStateGet();
// Runs edit on the record under its lock; edit must not take other locks.
void AppRecordStateEdit(const std::function<void(MAINCTL_INFO&)>& edit);
// Record, event, snapshot and driver-assistance state := 0.
void AppRecordStateClear();
// Kills each of the App timers.
void AppKillTimers(std::initializer_list<int> ids);
// The text an event carries (param2 bytes, up to its first zero byte) in a
// zeroed buffer of size bytes; no payload gives "". False when the text
// did not fit and was cut.
bool AppMsgText(const SystemMessage& msg, char* buf, size_t size);
// Ends the event loop with {command, subtype}; returns 1.
int AppExitWith(AppExitCommand* exit, int command, int subtype);
