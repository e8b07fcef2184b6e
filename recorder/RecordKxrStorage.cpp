// Card storage: the kind table the engine start reads, the file manager's
// kind entries of each card and its set-up, the newest recording's time,
// the thumbnail database and the storage error check.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "BoardPath.h"
#include "CalendarTime.h"
#include "RecordEvent.h"
#include "RecordIpc.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "qzxfileman.h"
#include "thumb.h"
#include "vflist.h"

namespace {

// The index is the card number used throughout: the same 0 or 1 selects the root, the ratio
// settings in p.sd and the handle in gCards. Log texts add one to it.
constexpr const char* kRoots[2] = {"/mnt/mmc", "/mnt/mmc1"};
// Read by RECORD_KXR_StorageCheck, one status file per card slot.
constexpr const char* kStatusFiles[2] = {"/sys/devices/platform/soc/sdc0/sunxi_identify_sd_status",
                                         "/sys/devices/platform/soc/sdc1/sunxi_identify_sd_status"};
// BuildEntries makes at most six entries, so there is room to spare. A new kind must keep the
// count within this size, since the lambdas there do not check it.
constexpr int kEntriesPerCard = 10;

// The bits are the same ones that rtype and m_recMode carry, so a change here must be matched in
// KindBits, BuildEntries and the kinds given to vflist_open. Both snapshot kinds, 16 and 32, share
// the JPEG folder.
const RECORD_KXR_KIND kKinds[] = {{1, "INF", "INF", "avi"},   {2, "EVENT", "EVT", "avi"}, {4, "PARK", "PRK", "avi"},
                                  {8, "USER", "USR", "avi"},  {16, "JPEG", "EVT", "jpg"}, {32, "JPEG", "USR", "jpg"},
                                  {64, "PEVENT", "", "avi"}};

// The two handles; the engine reads them on its start.
std::mutex gCardMutex;
// A null slot means the card is not open. RECORD_KXR_SD_Init fills the slots and
// RECORD_KXR_FileMan_DeInit empties them, both under gCardMutex.
void* gCards[2] = {nullptr, nullptr};

// One kind entry of a card (card is 0 or 1).
QZX_FILEMAN_ENTRY Entry(int card, int bit, int ratio, bool counted, int fixed, int count, bool fixedEnable) {
    const bool snapshot = bit == 16 || bit == 32;
    QZX_FILEMAN_ENTRY e{};
    // The lookup result is used unchecked, so bit must be one of the single bits listed in kKinds.
    e.m_mainPath = RECORD_KXR_KindOf(bit)->folder;
    e.m_useNewfolder = 0;
    // A kind is sized either by its share of the card (type 1, with m_ratio) or by a number of
    // files (type 2, with m_fileNum); the field of the other method is set to 0.
    e.m_ratio = counted ? 0 : ratio;
    e.m_sizeAllocType = counted ? 2 : 1;
    // Card 2's ratio-sized kinds keep their size only as the minimum free space.
    e.m_fileSize = card == 1 && !counted ? 0 : fixed;
    e.m_fileNum = counted ? count : 0;
    // Snapshots take a constant here instead of their configured size.
    e.m_minFreeSize = snapshot ? 5242880 : fixed;
    e.m_fileNumPerFolder = snapshot ? 50 : 10;
    e.m_useRename = fixedEnable ? 1 : 0;
    e.m_recMode = bit;
    e.m_timePattern = RECORD_KXR_TIME_PATTERN;
    e.m_namePattern = RECORD_KXR_NAME_PATTERN;
    e.m_reservePattern = RECORD_KXR_RESERVE_PATTERN;
    e.m_reserveExt = "SYS";
    e.m_reservePrefixLength = 17;
    e.m_reserveDigits = 4;
    e.m_reservePrefix = RECORD_KXR_RESERVE_PREFIX;
    // Keeps the configured size even where m_fileSize was set to 0 for card 2.
    e.m_kindSize = fixed;
    e.m_enableFileLoggin = 0;
    // Recovery is set for the first card's video kinds; snapshots and the second card get none.
    e.m_recovery = card == 0 && !snapshot ? RECORD_KXR_FileMan_Recovery : nullptr;
    e.m_NoNameFeatureCheck = 0;
    return e;
}

// The entries of one card in the order continuous, event, park, manual,
// event snapshot, manual snapshot; returns their count.
int BuildEntries(int card, const RECORD_FILEMAN_PARAM& p, QZX_FILEMAN_ENTRY entries[kEntriesPerCard]) {
    const CAMWRITER_SD_RATIO& s = p.sd[card];
    const bool fixed = p.fixedEnable > 0;
    // Clears all the slots, including those past the returned count, so nothing in the array is
    // left uninitialised.
    for (int i = 0; i < kEntriesPerCard; ++i) {
        entries[i] = QZX_FILEMAN_ENTRY{};
        entries[i].m_flag179 = 1;
    }
    int n = 0;
    // Writes the entry at position n and moves on only if the ratio is not 0. With drive 70, event
    // 0 and park 30, drive goes to slot 0, event is written to slot 1, park overwrites it there,
    // and n ends at 2. n is captured by reference, so both lambdas advance the same count.
    auto ratioKind = [&](int enable, int bit, int ratio, int size) {
        if (enable <= 0) return;
        entries[n] = Entry(card, bit, ratio, false, size, 0, fixed);
        entries[n].m_flag179 = 1;
        // A ratio of 0 gives no entry: the next kind takes its place.
        if (ratio != 0) ++n;
    };
    // Unlike a ratio kind, an enabled counted kind keeps its entry even with a count of 0.
    auto countedKind = [&](int enable, int bit, int count, int size) {
        if (enable <= 0) return;
        entries[n] = Entry(card, bit, 0, true, size, count, fixed);
        entries[n].m_flag179 = 1;
        ++n;
    };
    // The order of these calls is the order of the entries given to QZX_FileMan_Init. Both
    // snapshot kinds take their size from fixedJpeg.
    ratioKind(s.infEnable, 1, s.ratioDrive, p.fixed.fixedDrv[0]);
    ratioKind(s.evtEnable, 2, s.ratioEvent, p.fixed.fixedEvt[0]);
    ratioKind(s.parkEnable, 4, s.ratioPark, p.fixed.fixedPark[0]);
    countedKind(s.userEnable, 8, s.numManual, p.fixed.fixedUser[0]);
    countedKind(s.ejpegEnable, 16, s.numEventJpeg, p.fixed.fixedJpeg[0]);
    countedKind(s.ujpegEnable, 32, s.numUserJpeg, p.fixed.fixedJpeg[0]);
    // With nothing enabled this is 0, which makes RECORD_KXR_FileMan_Init skip the card.
    return n;
}

void LogEntries(int card, const QZX_FILEMAN_ENTRY* e, int count, const CAMWRITER_SD_RATIO& s) {
    const char* sd = card == 0 ? "SD1" : "SD2";
    for (int i = 0; i < count; ++i) {
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_recMode          - %d\n", sd, i, e[i].m_recMode);
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_mainPath         - %s\n", sd, i, e[i].m_mainPath);
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_ratio            - %d\n", sd, i, e[i].m_ratio);
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_sizeAllocType    - %d\n", sd, i, e[i].m_sizeAllocType);
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_fileSize         - %lld\n", sd, i, static_cast<long long>(e[i].m_fileSize));
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_fileNum          - %lld\n", sd, i, static_cast<long long>(e[i].m_fileNum));
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_minFreeSize      - %lld\n", sd, i,
                       static_cast<long long>(e[i].m_minFreeSize));
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_fileNumPerFolder - %d\n", sd, i, e[i].m_fileNumPerFolder);
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_useRename        - %d\n", sd, i, e[i].m_useRename);
        RECORD_KXR_Log(2, "filemanInfo%s[%d].m_NoNameFeatureCheck-%d\n", sd, i, e[i].m_NoNameFeatureCheck);
    }
    RECORD_KXR_Log(1, "%s Info - Total:%d, Drive:%d, Event:%d, Park:%d, Manual:%d, EJpeg:%d, UJpeg:%d\n", sd, count,
                   s.ratioDrive, s.ratioEvent, s.ratioPark, s.numManual, s.numEventJpeg, s.numUserJpeg);
    RECORD_KXR_Log(1, "File manager set fixed type\n");
}

void LogNeedFormat(int card) {
    RECORD_KXR_Log(-1, "----------------------------------------\n");
    RECORD_KXR_Log(-1, " FileMan Init - Error. SD%d need format. \n", card + 1);
    RECORD_KXR_Log(-1, "----------------------------------------\n");
}

// Reads four bytes, lowest first; the caller must make sure that b holds at least four. The
// uint8_t casts stop a byte of 0x80 or above from being sign-extended into the higher bytes, and
// the last byte is widened to uint32_t so that its shift by 24 cannot overflow an int. The bytes
// 82 00 00 00 in hex give 130.
uint32_t Le32(const std::string& b) {
    return static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8 | static_cast<uint8_t>(b[2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24;
}

}  // namespace

// Matches one exact bit: a combination such as 3 gives null. The pointer leads into the constant
// table, so it stays valid and must not be freed.
const RECORD_KXR_KIND* RECORD_KXR_KindOf(int bit) {
    for (const RECORD_KXR_KIND& k : kKinds) {
        if (k.bit == bit) return &k;
    }
    return nullptr;
}

// Rebuilds the table from the current information record, using the first card's settings.
// RECORD_KXR_Start picks rows by position (0 continuous, 2 park), so the row order must not
// change. In the event, park and manual settings, element 0 is the pre-time and element 1 the
// length.
void RECORD_KXR_StorageInit() {
    const CAMWRITER_INFO info = RecordGetInfo();
    RECORD_STORAGE_SETTING& st = RecordVRParam().storage;
    // The reset also drops the time-lapse values an earlier RECORD_KXR_Start wrote, so the
    // time-lapse part has to be applied again after this call.
    st = RECORD_STORAGE_SETTING{};
    const CAMWRITER_SD_RATIO& sd = info.sdRatio[0];
    struct RowSpec {
        bool enabled;
        int duration, pre, ratio, size, num;
        const char *folder, *ext, *prefix;
        RECORD_KXR_RowNameMaker maker;
        RECORD_KXR_RowDoneReporter reporter;
    } rows[RECORD_STORAGE_ROWS] = {
        {sd.infEnable > 0, info.durationDrive, 0, sd.ratioDrive, info.fixedSize.fixedDrv[0], 9999, "INF", "avi", "INF",
         RECORD_KXR_FileMan_InfGetFileName, RECORD_KXR_FileMan_InfRecDone},
        {sd.evtEnable > 0, info.durationEvent[1], info.durationEvent[0], sd.ratioEvent, info.fixedSize.fixedEvt[0],
         9999, "EVENT", "avi", "EVT", RECORD_KXR_FileMan_EvtGetFileName, RECORD_KXR_FileMan_EvtRecDone},
        {sd.parkEnable > 0, info.durationPark[1], info.durationPark[0], sd.ratioPark, info.fixedSize.fixedPark[0],
         9999, "PARK", "avi", "PRK", RECORD_KXR_FileMan_ParkGetFileName, RECORD_KXR_FileMan_ParkRecDone},
        {false, 0, 0, 0, 0, 0, "", "", "", nullptr, nullptr},
        {sd.userEnable > 0, info.durationUser[1], info.durationUser[0], 0, info.fixedSize.fixedUser[0],
         sd.numManual, "USER", "avi", "USR", RECORD_KXR_FileMan_UserGetFileName, RECORD_KXR_FileMan_UserRecDone},
        {sd.ujpegEnable > 0, 0, 0, 0, info.fixedSize.fixedJpeg[0], sd.numUserJpeg, "JPEG", "jpg", "JPG",
         RECORD_KXR_FileMan_UserJpgGetFileName, RECORD_KXR_FileMan_UserJpgRecDone},
        {false, 0, 0, 0, 0, 0, "JPEG", "jpg", "JPG", nullptr, nullptr},
    };
    // Folder, extension and prefix are set for disabled rows too. The remaining fields of such a
    // row stay zero or null, so enable has to be checked before nameMaker or doneReporter is used.
    for (int i = 0; i < RECORD_STORAGE_ROWS; ++i) {
        RECORD_STORAGE_ROW& r = st.row[0][i];
        // Row 3 is a placeholder without a kind, so it gets no mount path.
        snprintf(r.mountPath, sizeof r.mountPath, "%s", i == 3 ? "" : "/mnt/mmc");
        snprintf(r.folderName, sizeof r.folderName, "%s", rows[i].folder);
        snprintf(r.extension, sizeof r.extension, "%s", rows[i].ext);
        snprintf(r.prefix, sizeof r.prefix, "%s", rows[i].prefix);
        if (!rows[i].enabled) continue;
        r.enable = 1;
        r.duration = rows[i].duration;
        r.preDuration = rows[i].pre;
        r.ratio = rows[i].ratio;
        r.fileSize[0] = rows[i].size;
        r.fileNum = rows[i].num;
        r.nameMaker = rows[i].maker;
        r.doneReporter = rows[i].reporter;
    }
    for (int i = 0; i < 4; ++i) st.drive_timelapse_fps[i] = st.park_timelapse_fps[i] = 15;
    st.syncflush = 1;
    st.flushSize = 209715200;
}

RECORD_FILEMAN_PARAM RECORD_KXR_FileManParamOf(const CAMWRITER_INFO& info) {
    RECORD_FILEMAN_PARAM p{};
    p.fixedEnable = info.fixedEnable;
    p.memoryManage = info.memoryManage;
    p.fixed = info.fixedSize;
    p.sd[0] = info.sdRatio[0];
    p.sd[1] = info.sdRatio[1];
    return p;
}

// Opens the cards that have entries and returns 0, or the number (1 or 2) of the first card that
// could not be opened or needs a format. newest works both ways: it comes in as the time to beat
// and goes out as the latest of that time and the cards' last recordings. found says whether a
// card had a last recording at all, even an older one.
int RECORD_KXR_FileMan_Init(int type, void* handles[2], const RECORD_FILEMAN_PARAM& p, struct tm* newest,
                            bool* found, int* fileCount) {
    RECORD_KXR_Log(1, "FileMan Init - Start(0x%x). Manage:%d, Fixed:%d\n", type, p.memoryManage, p.fixedEnable);
    for (int n = 0; n < 2; ++n) {
        const CAMWRITER_SD_RATIO& s = p.sd[n];
        RECORD_KXR_Log(1, "SD%d ratio - Drive:%d, Park:%d, Event:%d, Manual:%d(%d), EJpeg:%d, UJpeg:%d\n", n + 1,
                       s.ratioDrive, s.ratioPark, s.ratioEvent, s.ratioManual, s.numManual, s.numEventJpeg,
                       s.numUserJpeg);
        RECORD_KXR_Log(1, "SD%d enable - Drive:%d, Event:%d, Park:%d, Manual:%d, EJpeg:%d, UJpeg:%d\n", n + 1,
                       s.infEnable, s.evtEnable, s.parkEnable, s.userEnable, s.ejpegEnable, s.ujpegEnable);
    }
    RECORD_KXR_Log(1, "size - Drive:%d, Event:%d, Park:%d, Manual:%d, Jpeg:%d, ParkEvent:%d\n", p.fixed.fixedDrv[0],
                   p.fixed.fixedEvt[0], p.fixed.fixedPark[0], p.fixed.fixedUser[0], p.fixed.fixedJpeg[0], p.fixed.fixedParkEvt[0]);
    *fileCount = 9999;
    *found = false;
    // Cleared first, so that after an early return a null tells the caller that a card was not
    // opened.
    handles[0] = handles[1] = nullptr;
    QZX_FILEMAN_ENTRY entries[2][kEntriesPerCard];
    int counts[2];
    // Both cards' entries are built and logged before either card is opened, so the log shows the
    // full set-up even if card 1 then fails.
    for (int n = 0; n < 2; ++n) {
        counts[n] = BuildEntries(n, p, entries[n]);
        LogEntries(n, entries[n], counts[n], p.sd[n]);
    }
    for (int n = 0; n < 2; ++n) {
        // A card without entries is not an error: its handle stays null and the loop goes on.
        if (counts[n] == 0) {
            RECORD_KXR_Log(1, "QZX_FileMan_Init SD%d Skip. Total:%d\n", n + 1, counts[n]);
            continue;
        }
        uint8_t area[128] = {};
        void* h = QZX_FileMan_Init(kRoots[n], entries[n], counts[n], 0, n == 0 ? area : nullptr);
        if (h == nullptr || QZX_FileMan_IsNeedFormat(h) > 0) {
            if (h == nullptr) {
                RECORD_KXR_Log(-1, "%s", n == 0 ? "QZX_FileMan_Init SD1 Fail!!. check SD card!\n"
                                                : "QZX_FileMan_Init SD2 Fail!!. check SD2 is empty.\n");
            } else {
                // This handle has not been stored in handles yet, so it must be closed here or it
                // would be lost.
                QZX_FileMan_DeInit(h);
            }
            LogNeedFormat(n);
            // Leaves before the removal callback is registered and before files are counted, so
            // fileCount is still 9999.
            return n + 1;
        }
        handles[n] = h;
        const char* latest = QZX_FileMan_GetLatestFilePath(h);
        if (latest == nullptr) {
            RECORD_KXR_Log(1, "SD%d Filemanager last file:NULL\n", n + 1);
            continue;
        }
        RECORD_KXR_Log(1, "SD%d Filemanager last file:%s\n", n + 1, latest);
        // Starts from the given time, so a field that the file name does not supply keeps a
        // sensible value.
        struct tm fileTm = *newest;
        RECORD_KXR_GetFileTime(latest, &fileTm);
        RECORD_KXR_Log(1, "given %04d-%02d-%02d %02d:%02d:%02d, file %04d-%02d-%02d %02d:%02d:%02d\n",
                       newest->tm_year + 1900, newest->tm_mon + 1, newest->tm_mday, newest->tm_hour, newest->tm_min,
                       newest->tm_sec, fileTm.tm_year + 1900, fileTm.tm_mon + 1, fileTm.tm_mday, fileTm.tm_hour,
                       fileTm.tm_min, fileTm.tm_sec);
        *found = true;
        // The result is 1 when newest is not later than the file. Given 10:00:00 and a file of
        // 10:05:00, newest becomes 10:05:00; with a file of 09:55:00 it stays. Across both cards
        // the latest time wins.
        if (RECORD_KXR_TmCompare(newest, &fileTm) == 1) {
            RECORD_KXR_Log(1, "RECORD_KXR_FileMan_Init() TMCompare not zero\n");
            *newest = fileTm;
        } else {
            RECORD_KXR_Log(1, "RECORD_KXR_FileMan_Init() TMCompare is zero\n");
        }
    }
    QZX_FileMan_SetRecFileRemovedCB(RECORD_KXR_FileMan_RemovedCallback);
    if (*found) {
        RECORD_KXR_Log(1, "last file %04d-%02d-%02d %02d:%02d:%02d\n", newest->tm_year + 1900, newest->tm_mon + 1,
                       newest->tm_mday, newest->tm_hour, newest->tm_min, newest->tm_sec);
    }
    // Counts the first card alone, while RECORD_KXR_GetTotalFileNum adds up both. Without a first
    // card the 9999 set above remains.
    if (handles[0] != nullptr) *fileCount = QZX_FileMan_GetTotalFileNum(handles[0], 0);
    RECORD_KXR_Log(1, "FileMan Init - End(fileCount:%d)\n", *fileCount);
    return 0;
}

// Sets up the cards through the recording-list library or the file manager, then the thumbnail
// database. Returns 0, a positive number for the card that needs a format, or a negative value on
// another failure. fileCount is written only when the file manager scans the cards, so the caller
// should give it a value beforehand.
int RECORD_KXR_SD_Init(int type, const CalendarTime& rtcTm, int* fileCount) {
    vflist_supported(nullptr);
    if (vflist_supported(nullptr) != 0) {
        // The recording-list library keeps the cards.
        const RECORD_FILEMAN_PARAM p = RECORD_KXR_FileManParamOf(RecordGetInfo());
        const char* const roots[2] = {kRoots[0], kRoots[1]};
        // The list takes the video kinds, including 64, but neither of the snapshot kinds.
        const VFLIST_KIND kinds[5] = {{1, "INF", p.fixed.fixedDrv[0]},
                                      {2, "EVENT", p.fixed.fixedEvt[0]},
                                      {4, "PARK", p.fixed.fixedPark[0]},
                                      {8, "USER", p.fixed.fixedUser[0]},
                                      {64, "PEVENT", p.fixed.fixedParkEvt[0]}};
        vflist_open(roots, 1, kinds, 5, "avi");
    } else {
        RECORD_KXR_Log(1, "SD Init - Start(0x%x)\n", type);
        void* open[2];
        {
            // The lock is held just to copy the handles, not during the scan, which may take long.
            std::lock_guard<std::mutex> lock(gCardMutex);
            open[0] = gCards[0];
            open[1] = gCards[1];
        }
        // One open card is enough to skip the scan; opening again would overwrite handles that are
        // still in use. RECORD_KXR_FileMan_DeInit has to run before a new scan.
        if (open[0] != nullptr || open[1] != nullptr) return 0;
        const RECORD_FILEMAN_PARAM p = RECORD_KXR_FileManParamOf(RecordGetInfo());
        RECORD_KXR_Log(2, "FileMan param.fixedEnable\t   = %d\n", p.fixedEnable);
        RECORD_KXR_Log(2, "FileMan param.memoryManage\t   = %d\n", p.memoryManage);
        RECORD_KXR_Log(2, "FileMan param.fixedDrv\t   = %d\n", p.fixed.fixedDrv[0]);
        RECORD_KXR_Log(2, "FileMan param.fixedEvt\t   = %d\n", p.fixed.fixedEvt[0]);
        RECORD_KXR_Log(2, "FileMan param.fixedPark\t   = %d\n", p.fixed.fixedPark[0]);
        RECORD_KXR_Log(2, "FileMan param.fixedUser\t   = %d\n", p.fixed.fixedUser[0]);
        RECORD_KXR_Log(2, "FileMan param.fixedJpeg\t   = %d\n", p.fixed.fixedJpeg[0]);
        // The controller's start watch is renewed during a long card scan.
        RecordVpmStart();
        // The clock's time is the starting value, so a recording changes newest only if it is not
        // older than the clock.
        struct tm newest = CalendarTimeToTm(rtcTm);
        bool found = false;
        void* handles[2] = {nullptr, nullptr};
        const int result = RECORD_KXR_FileMan_Init(type, handles, p, &newest, &found, fileCount);
        // Stops the watch before the result is looked at, so the error returns below cannot leave
        // it running.
        RecordVpmStop();
        {
            // The handles are stored before the result is checked, so a card that did open can
            // still be closed by RECORD_KXR_FileMan_DeInit.
            std::lock_guard<std::mutex> lock(gCardMutex);
            gCards[0] = handles[0];
            gCards[1] = handles[1];
        }
        if (found) {
            RECORD_KXR_Log(1, "Last file time : %4d-%02d-%02d %02d:%02d:%02d\n", newest.tm_year + 1900,
                           newest.tm_mon + 1, newest.tm_mday, newest.tm_hour, newest.tm_min, newest.tm_sec);
        }
        // Sent whether or not the scan succeeded. If no recording was later than the clock, this
        // is the time that was passed in.
        RecordIpcSendRtcUpdate(newest);
        if (result > 0) {
            RECORD_KXR_Log(-1, "SD Init - Error. Need Format(%d)\n", result);
            return result;
        }
        if (result < 0) {
            RECORD_KXR_Log(-1, "SD Init - Error. Check SD card(%d)\n", result);
            return result;
        }
        // Reached with a result of 0 when neither card had an entry, so nothing was opened.
        if (handles[0] == nullptr && handles[1] == nullptr) {
            RECORD_KXR_Log(-1, "check out storage\n");
            RECORD_KXR_Log(-1, "SD Error. Check or Format SD\n");
            return -1;
        }
        RECORD_KXR_Log(1, "SD Init - End(fileCount:%d)\n", *fileCount);
    }
    // Both paths come here, but only once the cards are set up; the error returns above leave the
    // thumbnail database as it was.
    thumb_db_close_all();
    void* db = thumb_db_open(0);
    thumb_db_cleanup(db);
    // The count is read from gCards, so the handles must be stored by now. gCardMutex must not be
    // held here, because RECORD_KXR_GetTotalFileNum locks it and a std::mutex cannot be locked
    // twice by one thread.
    thumb_db_inflate(db, RECORD_KXR_GetTotalFileNum(0));
    return 0;
}

// Asks the list library when it is in use, otherwise adds up the open cards; with no card open the
// sum is 0.
int RECORD_KXR_GetTotalFileNum(int kind) {
    if (vflist_supported(nullptr) != 0) return vflist_get_maxfilenum(0, kind);
    std::lock_guard<std::mutex> lock(gCardMutex);
    int n = 0;
    for (void* h : gCards) {
        if (h != nullptr) n += QZX_FileMan_GetTotalFileNum(h, kind);
    }
    return n;
}

// The lock stays held during the library calls, so a card cannot be closed halfway through its
// refresh.
void RECORD_KXR_FileMan_Refresh() {
    std::lock_guard<std::mutex> lock(gCardMutex);
    for (void* h : gCards) {
        if (h != nullptr) QZX_FileMan_Refresh(h);
    }
}

// The loop variable is a reference so that the slot itself is set to null. That makes a second
// call harmless and lets RECORD_KXR_SD_Init scan again.
void RECORD_KXR_FileMan_DeInit() {
    RECORD_KXR_Log(1, "FileMan DeInit - Start\n");
    std::lock_guard<std::mutex> lock(gCardMutex);
    for (void*& h : gCards) {
        if (h != nullptr) QZX_FileMan_DeInit(h);
        h = nullptr;
    }
    RECORD_KXR_Log(1, "FileMan DeInit - End\n");
}

// Returns null for an index other than 0 or 1, or for a card that is not open. The lock covers
// only the read: the handle is good until RECORD_KXR_FileMan_DeInit closes it, so that must not
// run while a caller still uses it.
void* RECORD_KXR_FileManHandle(int card) {
    std::lock_guard<std::mutex> lock(gCardMutex);
    return card >= 0 && card < 2 ? gCards[card] : nullptr;
}

// Set as the storagecheck callback of each card slot that FillCard fills, yet it looks at both
// status files whichever card asks. Returns -1 at the first card in error, otherwise 0.
int RECORD_KXR_StorageCheck() {
    for (const char* path : kStatusFiles) {
        std::string bytes;
        // A status file that cannot be read or is shorter than four bytes is passed over, not
        // treated as an error; the size check also protects Le32.
        if (!BoardReadText(path, &bytes, 4) || bytes.size() < 4) continue;
        const uint32_t v = Le32(bytes);
        if (v == 130) {
            RECORD_KXR_Log(-1, "Storage Error! Checking %s --> %u (ERROR)\n", path, v);
            RECORD_KXR_StopCallback(nullptr, 99, "SD-ERR");
            return -1;
        }
    }
    return 0;
}

// Takes the time from the start of the file name, after the last slash; a name whose time part is
// 101500 gives 10:15:00. Fields that the pattern does not set keep what the caller put in tm, so
// tm must be initialised.
int RECORD_KXR_GetFileTime(const char* path, struct tm* tm) {
    const char* slash = strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    strptime(name, "%Y%m%d_%H%M%S", tm);
    RECORD_KXR_Log(1, "RECORD_KXR_GetFileTime() %s %d-%d-%d %d:%d:%d\n", name, tm->tm_year + 1900, tm->tm_mon + 1,
                   tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
    return 0;
}

// Gives 1 when a is earlier than or equal to b, and 0 when a is later, so it is not a three-way
// comparison. It works on copies because mktime rewrites its argument, and tm_isdst of -1 lets
// mktime work out daylight saving itself.
int RECORD_KXR_TmCompare(const struct tm* a, const struct tm* b) {
    struct tm x = *a, y = *b;
    x.tm_isdst = y.tm_isdst = -1;
    return difftime(mktime(&x), mktime(&y)) <= 0 ? 1 : 0;
}

// Orders two names by the time they begin with: -1 if the first is earlier, 1 if it is later, 0 if
// equal. Text after the seconds plays no part, so two files of the same second compare as equal.
// The names must come without a folder, since parsing starts at their first character.
int RECORD_KXR_file_compare_func(const char* name1, const char* name2) {
    struct tm a {}, b {};
    strptime(name1, "%Y%m%d_%H%M%S", &a);
    strptime(name2, "%Y%m%d_%H%M%S", &b);
    a.tm_isdst = b.tm_isdst = -1;
    const time_t ta = mktime(&a), tb = mktime(&b);
    RECORD_KXR_Log(3, "%s: %s (%u) vs %s (%u)\n", __func__, name1, static_cast<unsigned>(ta), name2,
                   static_cast<unsigned>(tb));
    return ta == tb ? 0 : tb < ta ? 1 : -1;
}
