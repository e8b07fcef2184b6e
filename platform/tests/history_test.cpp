// The history databases: the controller's calls become rows of SQLite files
// on the card; rows that cannot be written now (no card folder, another
// process writing) are kept and written later; a reader is told when the
// file cannot be read whole.
#include "history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "TestBoard.h"

namespace {

// "col,col|col,col|..." of every row of the query, or "error".
std::string Rows(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "error";
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) out = "error";
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
        if (!out.empty()) out += "|";
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (i > 0) out += ",";
            const unsigned char* t = sqlite3_column_text(st, i);
            out += t != nullptr ? reinterpret_cast<const char*>(t) : "null";
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Another process's write under way: a connection holding the write lock.
struct Writer {
    explicit Writer(const std::string& file) {
        sqlite3_open(file.c_str(), &db);
        ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Writer() {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    bool ok = false;
};

const HISTORY_INIT_INFO kInit = {{1, 4, 180, 1, 0}};

}  // namespace

TEST(History, CallsBecomeRowsKeptUntilTheyCanBeWritten) {
    bbtest::TestBoard board;
    const std::string drive = board.Path(kHistoryDrivePath), gps = board.Path(kHistoryGpsPath);
    // Before the start nothing is written, and nothing is there to read.
    EXPECT_EQ(history_set_drive(1, 0, 0), -1);
    EXPECT_EQ(history_sync_drive(), -1);

    ASSERT_EQ(history_init(&kInit), 0);
    EXPECT_EQ(history_set_drive(1, 0, 0), 0);
    EXPECT_EQ(history_set_drive(0, 1, 0), 0);
    EXPECT_EQ(history_set_gps(37.5f, 127.25f, 1, 1, 88, 1, 1), 0);
    EXPECT_EQ(history_set_off(11), 0);
    EXPECT_EQ(Rows(drive, "SELECT drive, gsensor, motion FROM drive ORDER BY rowid"), "1,0,0|0,1,0");
    EXPECT_EQ(Rows(drive, "SELECT reason FROM poweroff"), "11");
    EXPECT_EQ(Rows(gps, "SELECT latitude, longitude, drive, fix, speed, north, east FROM gps"),
              "37.5,127.25,1,1,88,1,1");
    EXPECT_NE(Rows(drive, "SELECT time FROM drive WHERE time > 1000000000"), "");
    EXPECT_EQ(history_sync_drive(), 0);
    EXPECT_EQ(history_sync_gps(), 0);

    // Suspended (recording stopped): no rows until the restart.
    history_suspend();
    EXPECT_EQ(history_set_drive(1, 0, 1), -1);
    history_restart();
    EXPECT_EQ(history_set_drive(1, 0, 1), 0);
    EXPECT_EQ(Rows(drive, "SELECT count(*) FROM drive"), "3");

    {
        // Another process writing: the row waits, a reader is refused.
        Writer w(drive);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(history_set_drive(1, 1, 0), -1);
        EXPECT_EQ(history_sync_drive(), -1);
        EXPECT_EQ(history_sync_gps(), 0);
    }
    EXPECT_EQ(history_set_drive(1, 0, 0), 0);
    EXPECT_EQ(Rows(drive, "SELECT gsensor FROM drive ORDER BY rowid"), "0|1|0|1|0");

    // The card away: rows are kept, none is written anywhere, a reader is
    // refused; back, the kept rows come first.
    const std::string config = board.Path("/mnt/mmc/CONFIG"), away = board.Path("/mnt/mmc/CONFIG.away");
    ASSERT_EQ(rename(config.c_str(), away.c_str()), 0);
    EXPECT_EQ(history_set_gps(1.0f, 2.0f, 1, 1, 10, 1, 1), -1);
    EXPECT_EQ(history_set_gps(1.0f, 2.0f, 1, 1, 20, 1, 1), -1);
    EXPECT_EQ(history_sync_gps(), -1);
    struct stat st;
    EXPECT_NE(stat(config.c_str(), &st), 0);
    ASSERT_EQ(rename(away.c_str(), config.c_str()), 0);
    EXPECT_EQ(history_set_gps(1.0f, 2.0f, 1, 1, 30, 1, 1), 0);
    EXPECT_EQ(Rows(gps, "SELECT speed FROM gps ORDER BY rowid"), "88|10|20|30");
    history_terminate();
}

TEST(History, AFormatKeepsTheDatabasesThroughTheBackup) {
    bbtest::TestBoard board;
    const std::string drive = board.Path(kHistoryDrivePath);
    ASSERT_EQ(history_init(&kInit), 0);
    ASSERT_EQ(history_set_drive(1, 0, 0), 0);
    history_terminate();
    EXPECT_EQ(history_set_drive(1, 0, 0), -1);
    EXPECT_EQ(history_backup(), 0);
    ASSERT_EQ(remove(drive.c_str()), 0);  // the format
    EXPECT_EQ(history_restore(), 0);
    EXPECT_EQ(history_set_drive(0, 0, 0), 0);
    EXPECT_EQ(Rows(drive, "SELECT drive FROM drive ORDER BY rowid"), "1|0");
    history_terminate();
}
