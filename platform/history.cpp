#include "history.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "BoardClock.h"
#include "BoardPath.h"

const char* const kHistoryDrivePath = "/mnt/mmc/CONFIG/.history-drive.db";
const char* const kHistoryGpsPath = "/mnt/mmc/CONFIG/.history-gps.db";

namespace {

constexpr size_t kKeep = 256;
// Rows kept while the card is away: ten minutes of once-a-second calls.
constexpr size_t kPendingMax = 600;
// How long a write waits for a reader's lock, and a reader for a writer's.
constexpr int kBusyMs = 200;
// Pages of log before they are copied into the database: a minute or two
// of rows, so the log file stays small and is reused in place.
constexpr int kCheckpointPages = 100;
constexpr const char* kBackupFolder = "/mnt/userdata/history";

struct Row {
    const char* insert;
    std::vector<double> values;  // INTEGER columns store whole numbers as integers
};

// One database: its rows not yet written, and the connection kept open on
// it while rows are added, with the prepared inserts.
struct Db {
    Db(const char* p, const char* s) : path(p), schema(s) {}
    const char* path;
    const char* schema;
    std::deque<Row> pending;
    sqlite3* db = nullptr;
    std::string root;  // the board root it was opened under
    dev_t dev = 0;
    ino_t ino = 0;
    std::map<const char*, sqlite3_stmt*> inserts;
};

const char* const kDriveInsert = "INSERT INTO drive(time, drive, gsensor, motion) VALUES(?,?,?,?)";
const char* const kOffInsert = "INSERT INTO poweroff(time, reason) VALUES(?,?)";
const char* const kGpsInsert =
    "INSERT INTO gps(time, latitude, longitude, drive, fix, speed, north, east) VALUES(?,?,?,?,?,?,?,?)";

std::mutex gMutex;
std::deque<std::string> gCalls;
bool gActive = false;
Db gDrive{kHistoryDrivePath,
          "CREATE TABLE IF NOT EXISTS drive(time INTEGER NOT NULL, drive INTEGER, gsensor INTEGER, motion INTEGER);"
          "CREATE TABLE IF NOT EXISTS poweroff(time INTEGER NOT NULL, reason INTEGER);"};
Db gGps{kHistoryGpsPath,
        "CREATE TABLE IF NOT EXISTS gps(time INTEGER NOT NULL, latitude REAL, longitude REAL, drive INTEGER,"
        " fix INTEGER, speed INTEGER, north INTEGER, east INTEGER);"};

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...) {
    char text[160];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (gCalls.size() == kKeep) gCalls.pop_front();
    gCalls.emplace_back(text);
}

std::string ParentOf(const char* path) {
    const std::string p(path);
    return p.substr(0, p.rfind('/'));
}

bool FolderThere(const char* boardPath) {
    struct stat st;
    return BoardStat(ParentOf(boardPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Ends the kept connection; the last one on a database also copies its log
// into the database file and removes the log, so the file is whole again.
void Close(Db& d) {
    for (auto& entry : d.inserts) sqlite3_finalize(entry.second);
    d.inserts.clear();
    if (d.db != nullptr) sqlite3_close(d.db);
    d.db = nullptr;
}

// The kept connection, opened when there is none or the file it is open on
// is no longer the card's (the card was taken away or changed). Caller holds
// gMutex.
//
// A card may lose power at any moment and is a FAT file system without a
// journal of its own, so the journal settings are those of SQLite's
// write-ahead log with normal syncing: a commit appends to the log, a whole
// transaction or none of it survives a crash or a power cut (checksummed log
// frames), and the files are synced only when the log is copied into the
// database. The log is reused in place, so the card's directory and cluster
// chains do not change at each commit as a rollback journal's create and
// delete would; a power cut loses at most the rows since the system last
// wrote its cache back, never the database.
bool Open(Db& d) {
    struct stat st;
    const bool there = BoardStat(d.path, &st) == 0;
    if (d.db != nullptr && there && st.st_dev == d.dev && st.st_ino == d.ino && d.root == BoardRoot()) return true;
    Close(d);
    // No card folder: the card is away; never create one.
    if (!FolderThere(d.path)) return false;
    bool ok = sqlite3_open_v2(BoardPath(d.path).c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(d.db, kBusyMs);
        // Rows are only appended: a few small pages of cache are all it ever
        // reads, and each commit writes one small page to the log. (The page
        // size takes effect on a new file only.)
        sqlite3_db_config(d.db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
        Exec(d.db, "PRAGMA page_size=1024");
        Exec(d.db, "PRAGMA cache_size=8");
        char checkpoint[64];
        snprintf(checkpoint, sizeof checkpoint, "PRAGMA wal_autocheckpoint=%d", kCheckpointPages);
        // A file system without shared memory keeps the rollback journal,
        // then with full syncs.
        sqlite3_stmt* mode = nullptr;
        std::string got;
        if (sqlite3_prepare_v2(d.db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
            sqlite3_step(mode) == SQLITE_ROW) {
            got = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        }
        sqlite3_finalize(mode);
        ok = got == "wal" ? Exec(d.db, "PRAGMA synchronous=NORMAL") && Exec(d.db, checkpoint)
                          : !got.empty() && Exec(d.db, "PRAGMA synchronous=FULL");
        ok = ok && Exec(d.db, d.schema) && BoardStat(d.path, &st) == 0;
    }
    if (!ok) {
        Close(d);
        return false;
    }
    d.root = BoardRoot();
    d.dev = st.st_dev;
    d.ino = st.st_ino;
    return true;
}

sqlite3_stmt* Insert(Db& d, const char* sql) {
    auto it = d.inserts.find(sql);
    if (it != d.inserts.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(d.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) return nullptr;
    d.inserts[sql] = st;
    return st;
}

// Commits every pending row of db in one transaction on the kept
// connection; on any failure the rows stay pending and the connection is
// dropped, so the next call starts afresh. Caller holds gMutex.
bool Flush(Db& d) {
    if (d.pending.empty()) return true;
    if (!Open(d)) return false;
    bool ok = Exec(d.db, "BEGIN IMMEDIATE");
    for (auto it = d.pending.begin(); ok && it != d.pending.end(); ++it) {
        sqlite3_stmt* st = Insert(d, it->insert);
        ok = st != nullptr;
        for (size_t i = 0; ok && i < it->values.size(); ++i)
            ok = sqlite3_bind_double(st, static_cast<int>(i) + 1, it->values[i]) == SQLITE_OK;
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
        if (st != nullptr) sqlite3_reset(st);
    }
    if (ok) ok = Exec(d.db, "COMMIT");
    if (!ok) {
        if (sqlite3_get_autocommit(d.db) == 0) Exec(d.db, "ROLLBACK");
        Close(d);
        return false;
    }
    d.pending.clear();
    return true;
}

int Add(Db& d, const char* insert, std::vector<double> values) {
    if (!gActive) return -1;
    values.insert(values.begin(), static_cast<double>(BoardWallTime()));
    if (d.pending.size() == kPendingMax) d.pending.pop_front();
    d.pending.push_back(Row{insert, std::move(values)});
    return Flush(d) ? 0 : -1;
}

// The rows so far written, then the connection ended: the database file is
// whole on the card (the recording stopped, a format comes).
void Finish(Db& d) {
    Flush(d);
    Close(d);
}

// The database can be read whole now: it is there, no other process holds
// its write lock (a write lock waits for no reader, so a short wait is
// enough), and every committed row is in the database file itself, not only
// in its log.
int Sync(Db& d) {
    Flush(d);
    struct stat st;
    if (BoardStat(d.path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(BoardPath(d.path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, kBusyMs);
        ok = Exec(db, "BEGIN IMMEDIATE");
        if (ok) Exec(db, "ROLLBACK");
    }
    if (ok) {
        // busy is 1 when the copy could not be completed (a writer came).
        sqlite3_stmt* cp = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &cp, nullptr) == SQLITE_OK &&
             sqlite3_step(cp) == SQLITE_ROW && sqlite3_column_int(cp, 0) == 0;
        sqlite3_finalize(cp);
    }
    sqlite3_close(db);
    return ok ? 0 : -1;
}

bool CopyFile(const std::string& from, const std::string& to) {
    FILE* in = BoardFopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    const std::string tmp = to + ".tmp";
    FILE* out = BoardFopen(tmp.c_str(), "wb");
    bool ok = out != nullptr;
    char buf[65536];
    size_t n;
    while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, out) == n;
    ok = ok && !ferror(in);
    fclose(in);
    if (out != nullptr && fclose(out) != 0) ok = false;
    if (ok) ok = BoardRename(tmp.c_str(), to.c_str()) == 0;
    if (!ok) BoardUnlink(tmp.c_str());
    return ok;
}

std::string BackupOf(const char* path) {
    const std::string p(path);
    return std::string(kBackupFolder) + p.substr(p.rfind('/'));
}

}  // namespace

int history_init(const HISTORY_INIT_INFO* info) {
    if (info == nullptr) return -1;
    const int32_t* w = info->words;
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_init(%d,%d,%d,%d,%d)", w[0], w[1], w[2], w[3], w[4]);
    gActive = true;
    return 0;
}

int history_data_init(const HISTORY_DATA_INIT_INFO* info) {
    if (info == nullptr) return -1;
    const int32_t* w = info->words;
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_data_init(%d,%d,%d)", w[0], w[1], w[2]);
    return 0;
}

int history_set_drive(int drive, int gsensorEvent, int motionEvent) {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_set_drive(%d,%d,%d)", drive, gsensorEvent, motionEvent);
    return Add(gDrive, kDriveInsert, {double(drive), double(gsensorEvent), double(motionEvent)});
}

int history_set_gps(float latitude, float longitude, int drive, int fix, int speed, int north, int east) {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_set_gps(%.4f,%.4f,%d,%d,%d,%d,%d)", static_cast<double>(latitude),
           static_cast<double>(longitude), drive, fix, speed, north, east);
    return Add(gGps, kGpsInsert,
               {double(latitude), double(longitude), double(drive), double(fix), double(speed), double(north),
                double(east)});
}

int history_data_setinfo(const void* info) {
    if (info == nullptr) return -1;
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_data_setinfo()");
    return 0;
}

int history_set_off(int reason) {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_set_off(%d)", reason);
    return Add(gDrive, kOffInsert, {double(reason)});
}

int history_suspend() {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_suspend()");
    Finish(gDrive);
    Finish(gGps);
    gActive = false;
    return 0;
}

int history_restart() {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_restart()");
    gActive = true;
    return 0;
}

int history_terminate() {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_terminate()");
    Finish(gDrive);
    Finish(gGps);
    gActive = false;
    return 0;
}

int history_backup() {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_backup()");
    BoardMkdir(kBackupFolder, 0700);
    int rc = 0;
    for (Db* d : {&gDrive, &gGps}) {
        // The file copied is whole only with no connection left on it.
        Finish(*d);
        struct stat st;
        if (BoardStat(d->path, &st) == 0 && !CopyFile(d->path, BackupOf(d->path))) rc = -1;
    }
    return rc;
}

int history_restore() {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_restore()");
    int rc = 0;
    for (const Db* d : {&gDrive, &gGps}) {
        struct stat st;
        const std::string backup = BackupOf(d->path);
        if (BoardStat(d->path, &st) != 0 && BoardStat(backup.c_str(), &st) == 0 && FolderThere(d->path)) {
            // A log left beside a missing database is not this copy's.
            for (const char* tail : {"-wal", "-shm"}) BoardUnlink((std::string(d->path) + tail).c_str());
            if (!CopyFile(backup, d->path)) rc = -1;
        }
    }
    gActive = true;
    return rc;
}

int history_sync_drive() {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_sync_drive()");
    return Sync(gDrive);
}

int history_sync_gps() {
    std::lock_guard<std::mutex> lock(gMutex);
    Record("history_sync_gps()");
    return Sync(gGps);
}

std::vector<std::string> HistoryCallsTake() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<std::string> out(gCalls.begin(), gCalls.end());
    gCalls.clear();
    return out;
}
