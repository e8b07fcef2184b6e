// The history databases: the controller's calls become rows of SQLite files
// on the card; rows that cannot be written now (no card folder, another
// process writing) are kept and written later; a reader is told when the
// file cannot be read whole.
#include "history.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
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

// Descriptors of this process open on files whose path starts with prefix.
int OpenOn(const std::string& prefix) {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
        if (len > 0 && std::string(target, static_cast<size_t>(len)).compare(0, prefix.size(), prefix) == 0) ++n;
    }
    if (d != nullptr) closedir(d);
    return n;
}

bool Exists(const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0;
}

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

TEST(History, OneConnectionStaysOpenWhileRowsAreAddedAndTheFileIsWholeAfterTheStop) {
    bbtest::TestBoard board;
    const std::string drive = board.Path(kHistoryDrivePath);
    ASSERT_EQ(history_init(&kInit), 0);
    ASSERT_EQ(history_set_drive(1, 0, 0), 0);
    const int open = OpenOn(drive);
    EXPECT_GE(open, 1);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(history_set_drive(i % 2, 0, 0), 0);
    EXPECT_EQ(OpenOn(drive), open) << "no connection opened per row";
    EXPECT_EQ(Rows(drive, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Rows(drive, "SELECT count(*) FROM drive"), "201");

    // The download's sync puts every row into the database file itself: a
    // copy of that file alone holds them all.
    ASSERT_EQ(history_sync_drive(), 0);
    const std::string copy = board.Path("/tmp/copy.db");
    {
        std::ifstream in(drive, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    EXPECT_EQ(Rows(copy, "SELECT count(*) FROM drive"), "201");

    // The recording's stop: connection ended, no log left beside the file.
    history_suspend();
    EXPECT_EQ(OpenOn(drive), 0);
    EXPECT_FALSE(Exists(drive + "-wal"));
    EXPECT_EQ(Rows(drive, "PRAGMA integrity_check"), "ok");
    history_terminate();
}

TEST(History, AWriterKilledAtAnyPointLeavesAWholeDatabaseWithEveryRowItCommitted) {
    bbtest::TestBoard board;
    const std::string drive = board.Path(kHistoryDrivePath);
    std::mt19937 rng(7);
    long committed = 0;
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            history_init(&kInit);
            // Each row acknowledged once its call says it is written.
            for (;;) {
                if (history_set_drive(1, 0, 0) == 0 && write(fds[1], "x", 1) != 1) _exit(1);
            }
        }
        close(fds[1]);
        const long want = std::uniform_int_distribution<long>(20, 300)(rng);
        long acked = 0;
        char c;
        while (acked < want && read(fds[0], &c, 1) == 1) ++acked;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        while (read(fds[0], &c, 1) == 1) ++acked;
        close(fds[0]);
        committed += acked;
        SCOPED_TRACE(round);
        ASSERT_EQ(Rows(drive, "PRAGMA integrity_check"), "ok");
        // Every acknowledged row, and at most the one in flight more.
        const long rows = std::stol(Rows(drive, "SELECT count(*) FROM drive"));
        EXPECT_GE(rows, committed);
        EXPECT_LE(rows, committed + 1);
        committed = rows;
    }
    // A new start goes on with the same file.
    ASSERT_EQ(history_init(&kInit), 0);
    EXPECT_EQ(history_set_drive(0, 1, 0), 0);
    EXPECT_EQ(Rows(drive, "SELECT count(*) FROM drive"), std::to_string(committed + 1));
    history_terminate();
}
