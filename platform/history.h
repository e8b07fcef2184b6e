// History library of the platform: the drive and GPS history databases the
// phone application downloads. Host: the calls are accepted and kept as text
// for tests; no database is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Opening values handed over at the event loop's start; their meaning is the
// library's own.
struct HISTORY_INIT_INFO {
    int32_t words[5];
};
struct HISTORY_DATA_INIT_INFO {
    int32_t words[3];
};

int history_init(const HISTORY_INIT_INFO* info);
int history_data_init(const HISTORY_DATA_INIT_INFO* info);
int history_set_drive(int drive, int gsensorEvent, int motionEvent);
int history_set_gps(float latitude, float longitude, int drive, int fix, int speed, int north, int east);
// A 44-byte buffer of the caller.
int history_data_setinfo(const void* info);
int history_set_off(int reason);
int history_suspend();
int history_restart();
int history_terminate();
int history_backup();
int history_restore();
// Writes the pending rows into the database files before they are read.
int history_sync_drive();
int history_sync_gps();

// Tests: the calls so far as "name(args)", oldest first; the record is emptied.
std::vector<std::string> HistoryCallsTake();
