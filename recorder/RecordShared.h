// What the recorder's threads share: the message types and ids of its own
// queue, the live and staging information records, the settings the IPC
// thread holds for RecordThread, and the run flags. One recursive lock guards
// every record here; it is never held across an engine call, since the
// engine's callbacks take it from their own threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "CamwriterInfo.h"
#include "PhoneRecords.h"
#include "RecordLayout.h"
#include "UserdataInfo.h"

constexpr int RECORD_MSG_TYPE_SYSTEM = 100;
constexpr int RECORD_MSG_ID_SYSTEM_EXIT = 101;
constexpr int RECORD_MSG_TYPE_RECORD = 200;

enum RecordMsgId : int32_t {
#define X(value, name) name = value,
#include "RecordMsgIds.def"
#undef X
};
// Name of an internal id; nullptr when it names nothing.
const char* RecordMsgName(int id);

// The recorder's version text "0.20", written into every staged record.
void RecordVersionText(char out[12]);

std::recursive_mutex& RecordInfoLock();
// These references are used with RecordInfoLock held.
CAMWRITER_INFO& RecordLive();
CAMWRITER_INFO& RecordStaging();
CAMWRITER_PIP& RecordPendingPip();
uint16_t& RecordPendingVolume();  // low byte volume, high byte mute
STREAM_INFO& RecordStreamInfo();
USERDATA_INFO& RecordUserData();

// A copy of the live record, taken under the lock.
CAMWRITER_INFO RecordGetInfo();
// Runs f(live record) under the lock.
template <class F>
auto RecordEditInfo(F&& f) {
    std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
    return f(RecordLive());
}
// The 16-byte alive status the engine keeps current (four frame counters,
// read and written with atomic accesses).
uint32_t* RecordGetAliveStatus();

// Run flags of the main loop, RecordThread and IPCRecord.
std::atomic<int>& RecordProcessRun();
std::atomic<int>& RecordThreadRun();
std::atomic<int>& RecordIpcRun();

// Resets every shared record to zero (start-up and tests).
void RecordSharedReset();
