// History library of the platform: the drive and GPS history databases the
// phone application downloads. Host: SQLite files at the card's paths
// ("/mnt/mmc/CONFIG/.history-drive.db", ".history-gps.db"). The controller's
// once-a-second calls add rows, each call's pending rows are committed at
// once; rows that cannot be written (no card, the file locked) stay pending
// (a bounded number) for the next call. Every call is also kept as text for
// tests.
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

// Board paths of the two databases.
extern const char* const kHistoryDrivePath;
extern const char* const kHistoryGpsPath;

// Rows are added between history_init (or history_restart, history_restore)
// and history_suspend (or history_terminate).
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
// Around a card format: copies the databases to the unit's own storage and
// back onto the card.
int history_backup();
int history_restore();
// Writes this process's pending rows into the database file before it is
// read. -1 when the database is not there (no card) or is being written by
// another process, so what is read now would not be whole.
int history_sync_drive();
int history_sync_gps();

// Tests: the calls so far as "name(args)", oldest first; the record is emptied.
std::vector<std::string> HistoryCallsTake();
