// The controller's records that several of its threads share, each with the
// lock that serialises every access to it. Order when two are needed: the
// camwriterInfo lock, then the MAINCTL_INFO lock (a rebuild of the record
// reads the information record while it holds its own lock).
#pragma once

#include <mutex>

#include "CamwriterInfo.h"
#include "MainctlInfo.h"
#include "PhoneRecords.h"

// The recorder information record: rebuilt by the event loop, overwritten by
// the IPC App thread with the recorder's copy, copied by the senders.
// Recursive: a rebuild and the send of the same command hold it together.
extern CAMWRITER_INFO camwriterInfo;
std::recursive_mutex& AppRecordInfoLock();

// The controller information record, for whole-record access.
MAINCTL_INFO* AppGetInfo();
std::mutex& AppInfoLock();

// The controller's copy of the streaming record.
STREAM_INFO* AppGetStreamInfo();
std::mutex& AppStreamInfoLock();
