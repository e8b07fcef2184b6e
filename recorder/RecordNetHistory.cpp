// The drive and GPS histories and the bookmarks for the phone. A history
// download compresses the card's database into a RAM file system made for
// that download alone and answers the gzip file.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "BoardPath.h"
#include "BoardRunner.h"
#include "IpcMessage.h"
#include "RecordNet.h"
#include "RecordNetLocal.h"
#include "history.h"

namespace {

constexpr const char* kRamdisk = "/mnt/ramdisk";
constexpr const char* kZipped = "/mnt/ramdisk/db.gz";
constexpr size_t kCopyBuffer = 524288;

bool Refused() {
    if (NetRecordState().load() == 0) return false;
    NET_TRACE(1, "Recording Now! Stop recording first!\n");
    return true;
}

int mountramdisk(long long size) {
    char cmd[160];
    snprintf(cmd, sizeof cmd, "mkdir -p %s", kRamdisk);
    int ret = BoardShell(cmd);
    if (ret != 0) {
        NET_TRACE(1, "directory(%s) make failed ret(%d)\n", kRamdisk, ret);
        return -1;
    }
    snprintf(cmd, sizeof cmd, "mount -t tmpfs -o size=%lld tmpfs %s", size, kRamdisk);
    ret = BoardShell(cmd);
    if (ret != 0) {
        NET_TRACE(1, "ramdisk mount failed ret(%d)\n", ret);
        return -1;
    }
    return 0;
}

int unmountramdisk() {
    // The compressed file goes first: where the mount is only the board
    // root's folder it would outlive the unmount.
    BoardUnlink(kZipped);
    char cmd[160];
    snprintf(cmd, sizeof cmd, "umount %s", kRamdisk);
    const int ret = BoardShell(cmd);
    if (ret != 0) {
        NET_TRACE(1, "ramdisk unmount(%s) failed ret(%d)\n", kRamdisk, ret);
        return -1;
    }
    return 0;
}

// Bytes read and compressed, or -1. A short write or a failed close of the
// gzip file is a failure: the phone must never get a cut archive.
long long makezippedfile(const char* path) {
    FILE* src = BoardFopen(path, "rb");
    if (src == nullptr) {
        NET_TRACE(1, "src file open fail (%s)\n", path);
        return -1;
    }
    gzFile out = gzopen(BoardPath(kZipped).c_str(), "wb1");
    if (out == nullptr) {
        NET_TRACE(1, "out file open fail (%s)\n", kZipped);
        fclose(src);
        return -1;
    }
    char* buffer = static_cast<char*>(malloc(kCopyBuffer));
    if (buffer == nullptr) {
        NET_TRACE(1, "buffer alloc fail len(%d)\n", static_cast<int>(kCopyBuffer));
        gzclose(out);
        fclose(src);
        return -1;
    }
    long long sum = 0;
    bool ok = true;
    for (;;) {
        const size_t rlen = fread(buffer, 1, kCopyBuffer, src);
        NET_TRACE(2, "read len(%d)\n", static_cast<int>(rlen));
        if (rlen == 0) {
            if (ferror(src)) ok = false;
            NET_TRACE(2, "EOF\n");
            break;
        }
        const int wlen = gzwrite(out, buffer, static_cast<unsigned>(rlen));
        if (wlen != static_cast<int>(rlen)) {
            NET_TRACE(1, "gzopen write error rlen(%d) wlen(%d)\n", static_cast<int>(rlen), wlen);
            ok = false;
            break;
        }
        sum += static_cast<long long>(rlen);
    }
    if (gzclose(out) != Z_OK) {
        NET_TRACE(1, "out file close fail (%s)\n", kZipped);
        ok = false;
    }
    fclose(src);
    free(buffer);
    if (!ok) return -1;
    NET_TRACE(2, "zipped src(%s) dst (%s)\n", path, kZipped);
    if (sum < 1) {
        NET_TRACE(1, "makezippedfile() makes no data!\n");
        return -1;
    }
    return sum;
}

int get_file_contents(char** data, long* size) {
    FILE* f = BoardFopen(kZipped, "rb");
    if (f == nullptr) {
        NET_TRACE(1, "path (%s) open fail\n", kZipped);
        return -1;
    }
    long n = -1;
    if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
    NET_TRACE(2, "size (%d)\n", static_cast<int>(n));
    char* buf = n > 0 && fseek(f, 0, SEEK_SET) == 0 ? static_cast<char*>(malloc(static_cast<size_t>(n))) : nullptr;
    const size_t got = buf != nullptr ? fread(buf, 1, static_cast<size_t>(n), f) : 0;
    fclose(f);
    NET_TRACE(2, "read (%d)\n", static_cast<int>(got));
    if (buf == nullptr || got != static_cast<size_t>(n)) {
        free(buf);
        NET_TRACE(1, "get_file_contents() returns no data!\n");
        return -1;
    }
    NET_TRACE(2, "data(%p) size(%d)\n", static_cast<void*>(buf), static_cast<int>(n));
    *data = buf;
    *size = n;
    return static_cast<int>(n);
}

// Level-1 gzip of incompressible data is slightly larger than the data: the
// RAM file system gets a margin, rounded up to whole 8 KiB pages.
long long RamdiskSize(long long raw) {
    const long long want = raw + raw / 1000 + 65536;
    return (want + 8191) / 8192 * 8192;
}

int Download(void* ctx, const char* path, int (*sync)(), const char* name) {
    if (!NetWaitRecordState(0, 30)) return -1;
    // One download at a time: both share the RAM file system and its file.
    static std::mutex downloads;
    std::lock_guard<std::mutex> lock(downloads);
    // No card, or the controller writing the database right now: refused
    // before anything is mounted.
    if (sync() != 0) {
        NET_TRACE(1, "db filepath(%s) cannot be read now\n", path);
        return -1;
    }
    struct stat st;
    if (BoardStat(path, &st) != 0) {
        NET_TRACE(1, "db filepath(%s) missing\n", path);
        return -1;
    }
    NET_TRACE(2, "db filepath(%s) size(%lld)\n", path, static_cast<long long>(st.st_size));
    char* data = nullptr;
    long size = 0;
    int rc = -1;
    if (mountramdisk(RamdiskSize(static_cast<long long>(st.st_size))) == 0 && makezippedfile(path) > 0 &&
        get_file_contents(&data, &size) > 0) {
        NET_TRACE(2, "send data(%p) size(%d)\n", static_cast<void*>(data), static_cast<int>(size));
        if (QZX_HttpCtxRespondZip(ctx, data, static_cast<int>(size), name) != 0)
            rc = 0;
        else
            NET_TRACE(1, "QZX_HttpCtxRespondZip fail\n");
    }
    unmountramdisk();
    free(data);
    return rc;
}

}  // namespace

int getdriverecord(void* ctx) { return Download(ctx, kHistoryDrivePath, history_sync_drive, "history-drive.db.gz"); }

int getgpsrecord(void* ctx) { return Download(ctx, kHistoryGpsPath, history_sync_gps, "history-gps.db.gz"); }

int deldrvrecdbrange(void* ctx) {
    if (Refused()) return -1;
    int start = 0, end = 0;
    if (!NetInt(ctx, "start", &start)) {
        NET_TRACE(1, "No 'start' value given!\n");
        return -1;
    }
    if (!NetInt(ctx, "end", &end)) {
        NET_TRACE(1, "No 'end' value given!\n");
        return -1;
    }
    NET_TRACE(2, "del drive db range(start : %d, end : %d\n", start, end);
    return 0;
}

int setbookmark(void* ctx) {
    if (Refused()) return -1;
    char name[128], path[128];
    if (!NetStr(ctx, "name", name)) {
        NET_TRACE(1, "No 'name' value given!\n");
        return -1;
    }
    if (!NetStr(ctx, "path", path)) {
        NET_TRACE(1, "No 'path' value given!\n");
        return -1;
    }
    // Nothing of the request has a field of its own in the record.
    const BOOKMARK_INFO mark{};
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_BOOKMARK_START, sizeof mark, &mark);
    return 0;
}

int getbookmarkstat(void* ctx) {
    if (Refused()) return 0;
    NetJson j;
    j.Int("wholefiles", 0);
    j.Int("bookmarks", 0);
    j.Int("wholesize", 0);
    j.Int("bookmarksize", 0);
    j.Int("done", 0);
    j.Int("cancel", 0);
    return j.Answer(ctx);
}

int bookmarkcancel(void*) {
    Refused();
    return 0;
}
