// Card storage and recording names, in their minimal form: one handle per
// card root with its kind folders, time-stamped names with the next free
// second, ".tmp" renamed to ".avi" when a clip is done, and the kind table
// the engine start reads. Reserve files, quotas, rotation, thumbnails and
// repair of unfinished clips belong to the file manager, which replaces the
// card handle here.
#include <dirent.h>
#include <regex.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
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

namespace {

struct Card {
    int index;
    const char* root;
    std::atomic<int> kinds;
};

// The engine keeps a card's handle while it records, and a card set-up may
// run meanwhile (the fixed-file request): handles are these two slots, never
// freed.
Card gSlots[2] = {{0, "/mnt/mmc", {0}}, {1, "/mnt/mmc1", {0}}};
std::mutex gCardMutex;
Card* gCards[2] = {nullptr, nullptr};

constexpr const char* kRoots[2] = {"/mnt/mmc", "/mnt/mmc1"};
constexpr const char* kNamePattern = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
constexpr const char* kStatusFiles[2] = {"/sys/devices/platform/soc/sdc0/sunxi_identify_sd_status",
                                         "/sys/devices/platform/soc/sdc1/sunxi_identify_sd_status"};

struct Kind {
    int bit;
    const char* folder;
    const char* prefix;
};
const Kind kKinds[] = {{1, "INF", "INF"}, {2, "EVENT", "EVT"}, {4, "PARK", "PRK"}, {8, "USER", "USR"},
                       {16, "JPEG", "EVT"}, {32, "JPEG", "USR"}};

const Kind* KindOf(int bit) {
    for (const Kind& k : kKinds) {
        if (k.bit == bit) return &k;
    }
    return nullptr;
}

int KindBits(const CAMWRITER_SD_RATIO& r) {
    return (r.infEnable > 0 ? 1 : 0) | (r.evtEnable > 0 ? 2 : 0) | (r.parkEnable > 0 ? 4 : 0) |
           (r.userEnable > 0 ? 8 : 0) | (r.ejpegEnable > 0 ? 16 : 0) | (r.ujpegEnable > 0 ? 32 : 0);
}

bool Exists(const std::string& path) { return BoardAccess(path.c_str(), F_OK) == 0; }

bool MatchesName(const char* name) {
    static regex_t re;
    static const bool ok = regcomp(&re, kNamePattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) == 0;
    return ok && regexec(&re, name, 0, nullptr, 0) == 0;
}

// Counts the recordings of the card's kind folders; keeps the newest time.
int ScanCard(const Card& c, struct tm* newest, bool* found) {
    int count = 0;
    for (const Kind& k : kKinds) {
        if ((c.kinds & k.bit) == 0) continue;
        const std::string folder = std::string(c.root) + "/" + k.folder;
        DIR* d = BoardOpendir(folder.c_str());
        if (d == nullptr) continue;
        while (dirent* e = readdir(d)) {
            if (!MatchesName(e->d_name)) continue;
            ++count;
            struct tm t {};
            if (strptime(e->d_name, "%Y%m%d_%H%M%S", &t) == nullptr) continue;
            t.tm_isdst = -1;
            struct tm a = *newest, b = t;
            if (!*found || mktime(&b) > mktime(&a)) {
                *newest = t;
                *found = true;
            }
        }
        closedir(d);
    }
    return count;
}

Card* OpenCard(int index, int kinds) {
    const std::string root = kRoots[index];
    if (BoardAccess(root.c_str(), W_OK) != 0) return nullptr;
    for (const Kind& k : kKinds) {
        if ((kinds & k.bit) == 0) continue;
        const std::string folder = root + "/" + k.folder;
        if (BoardMkdir(folder.c_str(), 0755) != 0 && !Exists(folder)) return nullptr;
    }
    gSlots[index].kinds.store(kinds);
    return &gSlots[index];
}

// Only a recording of one of the card's kind folders may be removed or
// renamed by name: a path from outside can reach nothing else.
bool RecordingPath(const char* path) {
    if (path == nullptr || strstr(path, "..") != nullptr) return false;
    const char* base = strrchr(path, '/');
    if (base == nullptr || !MatchesName(base + 1)) return false;
    const std::string dir(path, static_cast<size_t>(base - path));
    for (const char* root : kRoots) {
        for (const Kind& k : kKinds) {
            if (dir == std::string(root) + "/" + k.folder) return true;
        }
    }
    return false;
}

// The done clip's final name: "tmp" becomes the extension, a short one is removed.
std::string Finish(const char* path, const char* ext, int bad) {
    if (!RecordingPath(path)) {
        RECORD_KXR_Log(-1, "finish refused: %s\n", path != nullptr ? path : "(null)");
        return "";
    }
    std::string p = path;
    if (bad > 0) {
        BoardUnlink(p.c_str());
        return p;
    }
    const size_t dot = p.rfind('.');
    if (dot == std::string::npos || strcasecmp(p.c_str() + dot + 1, "tmp") != 0) return p;
    const std::string done = p.substr(0, dot + 1) + ext;
    if (BoardRename(p.c_str(), done.c_str()) != 0) {
        RECORD_KXR_Log(-1, "rename %s failed\n", p.c_str());
        return p;
    }
    return done;
}

int MakeName(const Card& c, const Kind& k, int channel, const struct tm* start, const char* ext, char* out) {
    struct tm t {};
    if (start != nullptr) {
        t = *start;
    } else {
        time_t now = time(nullptr);
        localtime_r(&now, &t);
    }
    const char chr = static_cast<char>('0' + channel);
    // The next free second: neither the unfinished nor the finished name may exist.
    for (int n = 0; n < 3600; ++n) {
        struct tm s = t;
        s.tm_sec += n;
        s.tm_isdst = -1;
        if (s.tm_sec > 59) {
            time_t when = mktime(&s);
            localtime_r(&when, &s);
        }
        char stamp[32];
        snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", s.tm_year + 1900, s.tm_mon + 1, s.tm_mday,
                 s.tm_hour, s.tm_min, s.tm_sec);
        char done[QENBB_PATH_MAX];
        snprintf(done, sizeof done, "%s/%s/%s_%s_%c.%s", c.root, k.folder, stamp, k.prefix, chr,
                 strcmp(ext, "jpg") == 0 ? "jpg" : "avi");
        snprintf(out, QENBB_PATH_MAX, "%s/%s/%s_%s_%c.%s", c.root, k.folder, stamp, k.prefix, chr, ext);
        if (!Exists(done) && !Exists(out)) {
            RECORD_KXR_Log(0, "MAKE NAME: %s\n", out);
            return 0;
        }
    }
    out[0] = '\0';
    return -1;
}

}  // namespace

void RECORD_KXR_StorageInit() {
    const CAMWRITER_INFO info = RecordGetInfo();
    RECORD_STORAGE_SETTING& st = RecordVRParam().storage;
    st = RECORD_STORAGE_SETTING{};
    const CAMWRITER_SD_RATIO& sd = info.sdRatio[0];
    struct RowSpec {
        bool enabled;
        int duration, pre, ratio, size, num;
        const char *folder, *ext, *prefix;
    } spec[RECORD_STORAGE_ROWS] = {
        {sd.infEnable > 0, info.durationDrive, 0, sd.ratioDrive, info.fixedSize.fixedDrv[0], 9999, "INF", "avi", "INF"},
        {sd.evtEnable > 0, info.durationEvent[1], info.durationEvent[0], sd.ratioEvent, info.fixedSize.fixedEvt[0],
         9999, "EVENT", "avi", "EVT"},
        {sd.parkEnable > 0, info.durationPark[1], info.durationPark[0], sd.ratioPark, info.fixedSize.fixedPark[0],
         9999, "PARK", "avi", "PRK"},
        {false, 0, 0, 0, 0, 0, "", "", ""},
        {sd.userEnable > 0, info.durationUser[1], info.durationUser[0], 0, info.fixedSize.fixedUser[0],
         sd.numManual, "USER", "avi", "USR"},
        {sd.ujpegEnable > 0, 0, 0, 0, info.fixedSize.fixedJpeg[0], sd.numUserJpeg, "JPEG", "jpg", "JPG"},
        {false, 0, 0, 0, 0, 0, "JPEG", "jpg", "JPG"},
    };
    for (int i = 0; i < RECORD_STORAGE_ROWS; ++i) {
        RECORD_STORAGE_ROW& r = st.row[0][i];
        snprintf(r.mountPath, sizeof r.mountPath, "%s", i == 3 ? "" : "/mnt/mmc");
        snprintf(r.folderName, sizeof r.folderName, "%s", spec[i].folder);
        snprintf(r.extension, sizeof r.extension, "%s", spec[i].ext);
        snprintf(r.prefix, sizeof r.prefix, "%s", spec[i].prefix);
        if (!spec[i].enabled) continue;
        r.enable = 1;
        r.duration = spec[i].duration;
        r.preDuration = spec[i].pre;
        r.ratio = spec[i].ratio;
        r.fileSize[0] = spec[i].size;
        r.fileNum = spec[i].num;
    }
    for (int i = 0; i < 4; ++i) st.drive_timelapse_fps[i] = st.park_timelapse_fps[i] = 15;
    st.syncflush = 1;
    st.flushSize = 209715200;
}

int RECORD_KXR_SD_Init(int type, const CalendarTime& rtcTm, int* fileCount) {
    RECORD_KXR_Log(1, "SD Init - Start(0x%x)\n", type);
    {
        std::lock_guard<std::mutex> lock(gCardMutex);
        if (gCards[0] != nullptr || gCards[1] != nullptr) return 0;
    }
    const CAMWRITER_INFO info = RecordGetInfo();
    RecordVpmStart();
    int result = 0;
    Card* cards[2] = {nullptr, nullptr};
    struct tm newest = CalendarTimeToTm(rtcTm);
    bool found = false;
    *fileCount = 9999;
    for (int n = 0; n < 2 && result == 0; ++n) {
        const int kinds = KindBits(info.sdRatio[n]);
        if (kinds == 0) {
            RECORD_KXR_Log(1, "QZX_FileMan_Init SD%d Skip. Total:%d\n", n + 1, 0);
            continue;
        }
        cards[n] = OpenCard(n, kinds);
        if (cards[n] == nullptr) {
            RECORD_KXR_Log(-1, n == 0 ? "QZX_FileMan_Init SD1 Fail!!. check SD card!\n"
                                      : "QZX_FileMan_Init SD2 Fail!!. check SD2 is empty.\n");
            RECORD_KXR_Log(-1, "----------------------------------------\n");
            RECORD_KXR_Log(-1, " FileMan Init - Error. SD%d need format. \n", n + 1);
            RECORD_KXR_Log(-1, "----------------------------------------\n");
            result = n + 1;
            continue;
        }
        const int count = ScanCard(*cards[n], &newest, &found);
        if (n == 0) *fileCount = count;
    }
    RecordVpmStop();
    if (result == 0) {
        std::lock_guard<std::mutex> lock(gCardMutex);
        gCards[0] = cards[0];
        gCards[1] = cards[1];
    }
    if (found) {
        RECORD_KXR_Log(1, "Last file time : %4d-%02d-%02d %02d:%02d:%02d\n", newest.tm_year + 1900,
                       newest.tm_mon + 1, newest.tm_mday, newest.tm_hour, newest.tm_min, newest.tm_sec);
    }
    RecordIpcSendRtcUpdate(newest);
    if (result > 0) {
        RECORD_KXR_Log(-1, "SD Init - Error. Need Format(%d)\n", result);
        return result;
    }
    if (cards[0] == nullptr && cards[1] == nullptr) {
        RECORD_KXR_Log(-1, "check out storage\n");
        RECORD_KXR_Log(-1, "SD Error. Check or Format SD\n");
        return -1;
    }
    RECORD_KXR_Log(1, "SD Init - End(fileCount:%d)\n", *fileCount);
    return 0;
}

void RECORD_KXR_FileMan_Refresh() {}

void RECORD_KXR_FileMan_DeInit() {
    RECORD_KXR_Log(1, "FileMan DeInit - Start\n");
    std::lock_guard<std::mutex> lock(gCardMutex);
    for (Card*& c : gCards) c = nullptr;
    RECORD_KXR_Log(1, "FileMan DeInit - End\n");
}

void* RECORD_KXR_FileManHandle(int card) {
    std::lock_guard<std::mutex> lock(gCardMutex);
    return card >= 0 && card < 2 ? gCards[card] : nullptr;
}

int RECORD_KXR_StorageCheck() {
    for (const char* path : kStatusFiles) {
        std::string text;
        if (!BoardReadText(path, &text, 4) || text.size() < 4) continue;
        const uint32_t v = static_cast<uint8_t>(text[0]) | static_cast<uint8_t>(text[1]) << 8 |
                           static_cast<uint8_t>(text[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
        if (v == 130) {
            RECORD_KXR_Log(-1, "Storage Error! Checking %s --> %u (ERROR)\n", path, v);
            RECORD_KXR_StopCallback(nullptr, 99, "SD-ERR");
            return -1;
        }
    }
    return 0;
}

int RECORD_KXR_FileMan_GetFileName(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    const Kind* k = KindOf(kind);
    if (fileman == nullptr || path == nullptr || k == nullptr || kind > 8) return -1;
    return MakeName(*static_cast<Card*>(fileman), *k, channel, start, "tmp", path);
}

int RECORD_KXR_FileMan_GetJpgFileName(void* fileman, int channel, int kind, const struct tm* start, char* path) {
    if (fileman == nullptr || path == nullptr) return -1;
    const Kind* k = KindOf(kind == 2 ? 16 : kind == 8 ? 32 : 0);
    if (k == nullptr) return -1;
    return MakeName(*static_cast<Card*>(fileman), *k, channel, start, "jpg", path);
}

int RECORD_KXR_FileMan_RecDone(void* fileman, int kind, const char* path, int channel, int bad) {
    (void)fileman;
    const int fast = RECORD_KXR_FastStopFlag();
    if (bad > 0) {
        RECORD_KXR_Log(-1, bad == 2 ? "\033[31mRecDone(%d) error: %s (shorter than event prevsec, remove)\033[0m\n"
                                    : "\033[31mRecDone(%d) error: %s (too short, remove)\033[0m\n",
                       fast, path);
    } else if (bad < 0) {
        RECORD_KXR_Log(-1, "\033[31mRecDone(%d) error: %s (file size over)\033[0m\n", fast, path);
    }
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8) return 0;
    const std::string name = Finish(path, "avi", bad);
    if (name.empty()) return 0;
    const bool timelapsePark = RecordEditInfo([](CAMWRITER_INFO& r) { return r.timelapse.timelapsePark != 0; });
    const bool skip = (kind == 2 || kind == 8) ? bad < 0 : kind == 4 ? (bad < 0 && !timelapsePark) : false;
    if (skip) {
        RECORD_KXR_Log(1, "%s skip : %s\n", kind == 2 ? "EvtRecDone" : kind == 4 ? "ParkRecDone" : "UserRecDone",
                       name.c_str());
        return 0;
    }
    RECORD_KXR_Log(1, "RecDone. fast:%d, mode:%d, bad:%d, channel:%d, name:%s\n", fast, kind, bad, channel,
                   name.c_str());
    RecordFileClose(kind, channel, name.c_str());
    return 0;
}

int RECORD_KXR_FileMan_JpgRecDone(void* fileman, int kind, const char* path, int channel, int size, int bad) {
    (void)fileman;
    (void)kind;
    (void)size;
    const std::string name = Finish(path, "jpg", bad);
    if (name.empty()) return 0;
    RecordFileClose(16, channel, name.c_str());
    return 0;
}

int RECORD_KXR_ThumbnailCapture(void* fileman, int channel, const char* path) {
    (void)fileman;
    (void)channel;
    (void)path;
    return 0;
}

int RECORD_KXR_RecRemove(const FILE_REMOVE_INFO& info) {
    char path[sizeof info.path + 1] = {};
    memcpy(path, info.path, sizeof info.path);
    RECORD_KXR_Log(1, "RECORD_KXR_RecRemove(%d) type:%d, ch:%d, path:%s\n", RECORD_KXR_FastStopFlag(), info.type,
                   info.channel, path);
    Finish(path, info.type == 32 ? "jpg" : "avi", 1);
    return 0;
}
