// Recording names and completion: the callbacks the engine and the file
// manager call on their own threads (name makers, done handlers and the
// reports they pass to the record layer, thumbnails, the repair of
// unfinished files, removals).
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "BoardClock.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "RecordEvent.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "qzxcore.h"
#include "qzxfileman.h"
#include "thumb.h"

namespace {

constexpr const char* kProgramDir = "/mnt/blackbox/bin/";
// Joined to kProgramDir for the run, and used alone as the tool's name in messages.
constexpr const char* kRepairTool = "clipmend";

// F_OK asks whether the path exists, not whether it may be read or written.
bool Exists(const char* path) { return BoardAccess(path, F_OK) == 0; }

// The length check keeps n - 4 inside the string. "a.tmp" passes in both modes, "a.TMP" only when
// exactCase is false, and a bare "tmp" never.
bool EndsWithTmp(const char* path, bool exactCase) {
    const size_t n = strlen(path);
    if (n < 4 || path[n - 4] != '.') return false;
    return exactCase ? strcmp(path + n - 3, "tmp") == 0 : strcasecmp(path + n - 3, "tmp") == 0;
}

// The name a finished file has: "tmp" becomes ext unless it was removed.
std::string FinalName(const char* path, const char* ext, int bad, int finished) {
    std::string name = path;
    // A positive bad means the file was removed and a nonzero finished that it did not get its
    // final name; both keep the path as it is. A negative bad still gets the new ending, so
    // "a.tmp" becomes "a.avi".
    if (bad <= 0 && finished == 0 && EndsWithTmp(path, false)) name.replace(name.size() - 3, 3, ext);
    return name;
}

// Only kindBit, channel and name reach RecordFileClose. The mode and bad values serve the log
// line.
int Report(const char* function, int kindBit, int mode, const char* name, int channel, int bad) {
    RECORD_KXR_Log(1, "%s. fast:%d, mode:%d, bad:%d, channel:%d, name:%s\n", function, RECORD_KXR_FastStopFlag(), mode,
                   bad, channel, name);
    RecordFileClose(kindBit, channel, name);
    return 0;
}

// A name of the kind table: video "0" + channel and "TMP" while temporary,
// snapshots "R" for channel 2 and "F" otherwise.
int RowName(const char* function, bool snapshot, int channel, int row, const struct tm* t, char* out, int temp) {
    // Bad input returns 0 just like success and leaves out untouched, so the result does not tell
    // whether a name was written.
    if (out == nullptr || t == nullptr || row < 0 || row >= RECORD_STORAGE_ROWS) return 0;
    const RECORD_STORAGE_ROW& r = RecordVRParam().storage.row[0][row];
    // Channels 0 to 9 give one digit; the sum is a single character and cannot show a larger
    // number.
    const char chr = snapshot ? (channel == 2 ? 'R' : 'F') : static_cast<char>('0' + channel);
    const char* ext = !snapshot && temp > 0 ? "TMP" : r.extension;
    // Gives a bare name without a folder, for example 20240305_081502_EVT_0.TMP for a row whose
    // prefix is EVT. The buffer must hold QENBB_PATH_MAX bytes.
    snprintf(out, QENBB_PATH_MAX, "%04d%02d%02d_%02d%02d%02d_%s_%c.%s", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
             t->tm_hour, t->tm_min, t->tm_sec, r.prefix, chr, ext);
    RECORD_KXR_Log(0, "%s. type:%d, channel:%d, temp:%d, %04d/%02d/%02d - %02d:%02d:%02d\n filename:%s\n", function,
                   row, channel, temp, t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec,
                   out);
    return 0;
}

// The card handle whose root holds a board path; card 1's otherwise.
void* HandleFor(const char* path) {
    // The closing slash is part of the ten characters compared, so "/mnt/mmc10/a.avi" does not
    // match. Without a handle for index 1, index 0 answers for its paths too.
    if (strncmp(path, "/mnt/mmc1/", 10) == 0 && RECORD_KXR_FileManHandle(1) != nullptr) return RECORD_KXR_FileManHandle(1);
    return RECORD_KXR_FileManHandle(0);
}

}  // namespace

// Accepts exactly one kind, so a combination such as 3 gives -1. The "tmp" ending marks a file in
// progress; RECORD_KXR_FileMan_RecDone reports it under "avi" once it is finished.
int RECORD_KXR_FileMan_GetFileName(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    const char* prefix = kind == 1 ? "INF" : kind == 2 ? "EVT" : kind == 4 ? "PRK" : kind == 8 ? "USR" : nullptr;
    if (prefix == nullptr || path == nullptr) return -1;
    return QZX_FileMan_MakeName(fileman, kind, start, prefix, channel, "tmp", path, RECORD_KXR_MakeName);
}

// Takes the clip's kind, 2 or 8, and asks for the name under the picture's kind, 16 or 32. The
// name ends in "jpg" from the start, so pictures have no temporary stage.
int RECORD_KXR_FileMan_GetJpgFileName(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    if ((kind != 2 && kind != 8) || path == nullptr) return -1;
    const int r = QZX_FileMan_MakeName(fileman, kind == 2 ? 16 : 32, start, kind == 2 ? "EVT" : "USR", channel, "jpg",
                                       path, RECORD_KXR_MakeName);
    if (r == -3) {
        RECORD_KXR_Log(-1, "RECORD_KXR_GetFileName(%d) can not overwrite.\n", kind);
        // Emptied so that the caller cannot go on with a name that must not be used. The -3 is
        // still returned after the stop was announced.
        path[0] = '\0';
        RecordStopOverwrite();
    }
    return r;
}

// Builds the full path for the two name functions above, which pass it to the file manager as a
// callback. The buffer out must hold QENBB_PATH_MAX bytes and is left empty when no name is free.
int RECORD_KXR_MakeName(char* out, const char* folder, const struct tm* start, const char* prefix, int channel,
                        const char* ext) {
    if (out == nullptr || folder == nullptr || prefix == nullptr || ext == nullptr) return -1;
    out[0] = '\0';
    struct tm t {};
    if (start != nullptr) {
        t = *start;
    } else {
        // Without a start time the name takes the board's current time.
        const time_t now = BoardWallTime();
        localtime_r(&now, &t);
    }
    const char chr = static_cast<char>('0' + channel);
    const bool jpg = strcmp(ext, "jpg") == 0;
    // The next free second: neither the finished nor the unfinished name may
    // be taken, so a file still being written is never named twice.
    for (int n = 0; n < 3600; ++n) {
        struct tm s = t;
        s.tm_sec += n;
        // Only a second past 59 needs carrying. From 08:15:58 with n = 3 the field is 61, and
        // mktime turns it into 08:16:01, also across an hour, a day or a year. With tm_isdst at -1
        // the library works out daylight saving itself.
        if (s.tm_sec > 59) {
            s.tm_isdst = -1;
            const time_t when = mktime(&s);
            localtime_r(&when, &s);
        }
        char stamp[32];
        snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", s.tm_year + 1900, s.tm_mon + 1, s.tm_mday,
                 s.tm_hour, s.tm_min, s.tm_sec);
        char done[QENBB_PATH_MAX];
        // With "tmp" the pair checked is the avi and the tmp name of the same second; with "jpg"
        // both strings are equal and one file is checked twice.
        snprintf(done, sizeof done, "%s/%s_%s_%c.%s", folder, stamp, prefix, chr, jpg ? "jpg" : "avi");
        snprintf(out, QENBB_PATH_MAX, "%s/%s_%s_%c.%s", folder, stamp, prefix, chr, ext);
        if (!Exists(done) && !Exists(out)) {
            RECORD_KXR_Log(0, "\033[32mMAKE NAME: %s\033[0m\n", out);
            return 0;
        }
    }
    // Reached when all 3600 seconds from the start time are taken. The last name tried is still in
    // out and must not be mistaken for a result.
    out[0] = '\0';
    return -1;
}

// Runs when a clip is closed: it logs trouble, has the file manager finish the file, works out the
// name it has now and passes that on to the handler of its kind. The answer is 0 on every path.
int RECORD_KXR_FileMan_RecDone(void* fileman, int kind, const char* path, int channel, int bad) {
    if (path == nullptr) return 0;
    const int fast = RECORD_KXR_FastStopFlag();
    if (bad > 0) {
        // Of the positive values, 2 has its own message; the others count as too short. Both
        // formats take the same two arguments.
        RECORD_KXR_Log(-1, bad == 2 ? "\033[31mRecDone(%d) error: %s (shorter than event prevsec, remove)\033[0m\n"
                                    : "\033[31mRecDone(%d) error: %s (too short, remove)\033[0m\n",
                       fast, path);
    } else if (bad < 0) {
        RECORD_KXR_Log(-1, "\033[31mRecDone(%d) error: %s (file size over)\033[0m\n", fast, path);
    }
    // Other kinds are logged at most: they are neither finished nor reported.
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8) return 0;
    // Must run before the name is worked out, because its result decides between the two endings.
    // A kind 2 clip ending in "_EVT_0.tmp" with bad 0 and result 0 is reported as "_EVT_0.avi".
    const int finished = QZX_FileMan_Finish(fileman, kind, path, "avi", channel, bad);
    const std::string name = FinalName(path, "avi", bad, finished);
    // A clip cut at its file's fixed size is still a whole, shorter clip
    // under its final name: its event is reported like any other, or the
    // controller would wait for it and refuse every later event.
    switch (kind) {
        case 1:
            RECORD_KXR_FileMan_InfRecDone(fileman, kind, name.c_str(), channel, bad);
            break;
        case 2:
            RECORD_KXR_FileMan_EvtRecDone(fileman, kind, name.c_str(), channel, bad);
            break;
        case 4:
            RECORD_KXR_FileMan_ParkRecDone(fileman, kind, name.c_str(), channel, bad);
            break;
        case 8:
            RECORD_KXR_FileMan_UserRecDone(fileman, kind, name.c_str(), channel, bad);
            break;
    }
    return 0;
}

int RECORD_KXR_FileMan_JpgRecDone(void* fileman, int kind, const char* path, int channel, int size, int bad) {
    (void)size;
    if (path == nullptr) return 0;
    // An event picture is kind 16 and a manual one kind 32 on the card. The
    // record layer takes a picture under its clip's kind for no end of that
    // clip's event; the snapshot report is the kind 16 one.
    if (kind == 2) {
        QZX_FileMan_Finish(fileman, 16, path, "jpg", channel, bad);
        // A kind 2 picture is reported twice: here with bit 4 instead of the event clip's bit 2,
        // and at the end with bit 16.
        RECORD_KXR_FileMan_ParkRecDone(fileman, kind, path, channel, bad);
    } else if (kind == 8) {
        QZX_FileMan_Finish(fileman, 32, path, "jpg", channel, bad);
        // The manual picture is reported with bit 8 here and again with bit 16 below.
        RECORD_KXR_FileMan_UserRecDone(fileman, kind, path, channel, bad);
    }
    // Runs for all kinds, so one that is neither 2 nor 8 gets this report without being finished.
    return RECORD_KXR_FileMan_EventJpgRecDone(fileman, 16, path, channel, bad);
}

// In this group of handlers the function called fixes the bit given to RecordFileClose; kind
// appears in the log only. Passing a different kind therefore does not change what is reported.
int RECORD_KXR_FileMan_InfRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 1, kind, name, channel, bad);
}
int RECORD_KXR_FileMan_EvtRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 2, kind, name, channel, bad);
}
int RECORD_KXR_FileMan_ParkRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 4, kind, name, channel, bad);
}
int RECORD_KXR_FileMan_UserRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 8, kind, name, channel, bad);
}
// The three picture handlers all report bit 16, so RecordFileClose cannot tell them apart by the
// bit.
int RECORD_KXR_FileMan_UserJpgRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 16, kind, name, channel, bad);
}
int RECORD_KXR_FileMan_EventJpgRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 16, kind, name, channel, bad);
}
int RECORD_KXR_FileMan_ParkEventJpgRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 16, kind, name, channel, bad);
}
// This 32 is a bit for RecordFileClose. In the calls to QZX_FileMan_Finish the same number stands
// for a manual picture.
int RECORD_KXR_FileMan_ParkEvtRecDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    return Report(__func__, 32, kind, name, channel, bad);
}

// The end of encoding is only logged; RecordFileClose is called from the record done handlers, not
// from here.
int RECORD_KXR_FileMan_EvtEncDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    RECORD_KXR_Log(1, "RECORD_KXR_FileMan_EvtEncDone. mode:%d, bad:%d, channel:%d, name:%s\n", kind, bad, channel, name);
    return 0;
}
int RECORD_KXR_FileMan_UserEncDone(void* fileman, int kind, const char* name, int channel, int bad) {
    (void)fileman;
    RECORD_KXR_Log(1, "RECORD_KXR_FileMan_UserEncDone. mode:%d, bad:%d, channel:%d, name:%s\n", kind, bad, channel,
                   name);
    return 0;
}

// The video name makers differ only in the function name they log. The row alone picks prefix and
// extension, and a positive temp replaces the extension with TMP.
int RECORD_KXR_FileMan_InfGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp) {
    (void)fileman;
    return RowName(__func__, false, channel, row, t, out, temp);
}
int RECORD_KXR_FileMan_EvtGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp) {
    (void)fileman;
    return RowName(__func__, false, channel, row, t, out, temp);
}
int RECORD_KXR_FileMan_ParkGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp) {
    (void)fileman;
    return RowName(__func__, false, channel, row, t, out, temp);
}
int RECORD_KXR_FileMan_UserGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out, int temp) {
    (void)fileman;
    return RowName(__func__, false, channel, row, t, out, temp);
}
int RECORD_KXR_FileMan_ParkEvtGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                          int temp) {
    (void)fileman;
    return RowName(__func__, false, channel, row, t, out, temp);
}
// The picture variants pass true, so the camera shows as a letter and temp affects the log line
// but not the name.
int RECORD_KXR_FileMan_UserJpgGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                          int temp) {
    (void)fileman;
    return RowName(__func__, true, channel, row, t, out, temp);
}
int RECORD_KXR_FileMan_EventJpgGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                           int temp) {
    (void)fileman;
    return RowName(__func__, true, channel, row, t, out, temp);
}
int RECORD_KXR_FileMan_ParkEventJpgGetFileName(void* fileman, int channel, int row, const struct tm* t, char* out,
                                               int temp) {
    (void)fileman;
    return RowName(__func__, true, channel, row, t, out, temp);
}

// Asks for a 320 by 180 picture with a size limit of 16384 bytes. The path travels in the request,
// from which RECORD_KXR_ThumbnailDone takes it as the name of the entry.
int RECORD_KXR_ThumbnailCapture(void* fileman, int channel, const char* path) {
    (void)fileman;
    (void)channel;
    if (path == nullptr) return -1;
    QENBB_JPEG_REQUEST req{};
    req.width = 320;
    req.height = 180;
    req.quality = 50;
    req.maxsize = 16384;
    // Cuts a path that is too long and still ends it with a zero.
    snprintf(req.path, sizeof req.path, "%s", path);
    req.done = RECORD_KXR_ThumbnailDone;
    return QENBB_CaptureJpegCustom(RECORD_KXR_Handle(), 0, &req);
}

int RECORD_KXR_ThumbnailDone(int db, const uint8_t* data, int size, void* request) {
    const auto* req = static_cast<const QENBB_JPEG_REQUEST*>(request);
    void* d = thumb_db_open(db);
    // A missing database, a missing request or a fast stop drops the thumbnail without an error,
    // so a stop is not held up by inserts.
    if (d == nullptr || req == nullptr || RECORD_KXR_FastStopFlag() != 0) return 0;
    // The entry points at the request's path and the picture data instead of holding copies, so
    // both must stay valid until the insert returns.
    const THUMB_DB_ENTRY entry{req->path, db, 0, data, size};
    thumb_db_insert(d, &entry);
    return 0;
}

// The path is input and output: after a rename it holds the new name, so the buffer must have
// QZX_FILEMAN_PATH_MAX bytes. A repaired file that cannot be renamed keeps its old name and still
// counts as success.
int RECORD_KXR_FileMan_Recovery(char* path) {
    RECORD_KXR_Log(-1, "RECORD_KXR_FileMan_Recovery. path:%s Start\n", path);
    // The path comes from the card: it is one argument, never a shell's text.
    const int code = BoardRun({std::string(kProgramDir) + kRepairTool, path});
    int result = 0;
    if (code == 0) {
        // Only a lower case "tmp" is renamed. A repaired file ending in "TMP" keeps its name but
        // is synced all the same.
        if (EndsWithTmp(path, true)) {
            std::string done = path;
            done.replace(done.size() - 3, 3, "avi");
            printf("changed name (%s)\n", done.c_str());
            fflush(stdout);
            // A finished recording of the same name is never overwritten.
            if (!Exists(done.c_str()) && BoardRename(path, done.c_str()) == 0) {
                // Written only after the rename succeeded; until then path must still name the old
                // file.
                snprintf(path, QZX_FILEMAN_PATH_MAX, "%s", done.c_str());
            } else {
                RECORD_KXR_Log(-1, "%s kept: %s cannot take its place\n", path, done.c_str());
            }
        }
        // Comes after the rename, so path names the file as it is now.
        BoardSync(path);
    } else if (code == 127 || code < 0) {
        printf("[%s] can't execute /bin/sh!\n", kRepairTool);
        fflush(stdout);
        // A tool that could not be started gives 1, which stays distinct from its own exit codes
        // because those are shifted up below.
        result = 1;
    } else {
        // For example, code 139 gives 11 and code 2 gives 512. Code 128 itself is not above the
        // limit and is shifted as well, to 32768.
        RECORD_KXR_Log(-1, "\033[33m[%s] %s failed!\033[0m\n", kRepairTool, path);
        // The wait status of the run: a signal number, or the exit code above the low byte.
        result = code > 128 ? code - 128 : code << 8;
    }
    RECORD_KXR_Log(-1, "RECORD_KXR_FileMan_Recovery. path:%s End\n", path);
    return result;
}

// Removes the thumbnail of a deleted recording. If QZX_strtrim cannot fill the 64 byte buffer with
// a base name, no database is opened.
void RECORD_KXR_FileMan_RemovedCallback(const char* path, int db) {
    char base[64];
    if (path == nullptr || QZX_strtrim(path, "/", ".", base, sizeof base) != 0) return;
    if (void* d = thumb_db_open(db)) thumb_db_delete(d, base);
}

int RECORD_KXR_RecRemove(const FILE_REMOVE_INFO& info) {
    // One byte longer than the field and filled with zeros, so the copy ends properly even when
    // info.path uses all its bytes.
    char path[sizeof info.path + 1] = {};
    memcpy(path, info.path, sizeof info.path);
    RECORD_KXR_Log(1, "RECORD_KXR_RecRemove(%d) type:%d, ch:%d, path:%s\n", RECORD_KXR_FastStopFlag(), info.type,
                   info.channel, path);
    // The last argument is bad = 1, the value that stands for a removed clip in
    // RECORD_KXR_FileMan_RecDone. The handle must match the card in the path, hence HandleFor.
    QZX_FileMan_Finish(HandleFor(path), info.type, path, info.type == 32 ? "jpg" : "avi", info.channel, 1);
    return 0;
}

// Expects a bare name that starts with the date; a leading folder makes the first number fail and
// gives -1. Only the six numbers are required, so "20240305_081502" is enough and the three texts
// stay empty.
int GetTimeFromFilename(const char* name, struct tm* tm) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Each buffer holds the 15 characters the format allows plus the ending zero.
    char prefix[16] = "", channel[16] = "", ext[16] = "";
    if (name == nullptr || tm == nullptr ||
        sscanf(name, "%04d%02d%02d_%02d%02d%02d_%15[^_]_%15[^.].%15s", &y, &mo, &d, &h, &mi, &s, prefix, channel,
               ext) < 6) {
        return -1;
    }
    // Only these six fields are written. Others, such as tm_isdst, keep what the caller had, so
    // they need a value before the result goes to mktime.
    tm->tm_sec = s;
    tm->tm_min = mi;
    tm->tm_hour = h;
    tm->tm_mday = d;
    // struct tm counts months from 0 and years from 1900: March 2024 is stored as 2 and 124.
    tm->tm_mon = mo - 1;
    tm->tm_year = y - 1900;
    RECORD_KXR_Log(1, "GetTimeFromFilename %04d-%02d-%02d %02d:%02d:%02d, prefix:%s, channel:%s, extension:%s\n", y, mo,
                   d, h, mi, s, prefix, channel, ext);
    return 0;
}
