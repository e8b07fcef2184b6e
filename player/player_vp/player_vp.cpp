/*
 * Wraps the QENPLAYER engine behind one handle kept in gLayer. PLAYER_VP_Init creates the handle,
 * and calls that need it fail early without it. A file set goes in through PLAYER_VP_SetMedia, and
 * PLAYER_VP_Play can send the channel layout, taken from a table, before it starts the engine.
 * Engine events come back through PLAYER_VP_EventCallback, which queues some of them as messages
 * for the player's IPC thread. Return values differ: some functions give 1 or 0, others 0 or an
 * error code such as -1.
 */
#include "player_vp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BbLog.h"
#include "IpcMessage.h"
#include "Player.h"
#include "qenbb.h"
#include "qzxcore.h"

namespace {

BB_LOG_TAG(gVpLog, "[PLAYER VP] ", "BB_DEBUG_PLAYER_VP");

// State of the single engine instance; PLAYER_VP_Init resets it to these defaults.
struct Layer {
    // Null before PLAYER_VP_Init, after a failed one and after PLAYER_VP_DeInit.
    void* handle = nullptr;
    int fileCount = 0;
    int still = 0;
    // Passed on for a single file; SetMedia uses 1 instead for two or more files.
    int multidec = 0;
};
Layer gLayer;

// Declared apart from its body because GCC does not accept the attribute after the declarator of a
// definition. It lets the compiler check the arguments against the format.
void VpLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void VpLog(int level, const char* fmt, ...) {
    if (!BbLogEnabled(gVpLog, level)) return;
    char line[1024];  // a longer line is cut
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    BbLogPrint(gVpLog, level, "%s", line);
}

// The guard at the head of the engine calls: it logs a missing handle, and each caller then
// returns its own failure value.
bool Handle() {
    if (gLayer.handle != nullptr) return true;
    VpLog(-1, "No player handle!\n");
    return false;
}

// Full-screen entry, 480x320 at the origin. A higher top lies further in front; enable 0 keeps the
// geometry but takes the channel out of the choice of topmost and largest.
constexpr PlayerDisplayLayout F(int top, int enable = 1) { return {0, 0, 480, 320, enable, 0, top, 0, 0}; }
// Quarter-size entry in the upper right corner: x 240 to 480, y 0 to 160.
constexpr PlayerDisplayLayout S(int top) { return {240, 0, 240, 160, 1, 0, top, 0, 0}; }
constexpr PlayerDisplayLayout None() { return {0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// One arrangement for a pipType and a range of channel counts; the index into entry is the channel
// number.
struct LayoutRow {
    int pipType;
    int minCh;  // rows for chNum minCh..maxCh
    int maxCh;
    PlayerDisplayLayout entry[PLAYER_VP_LAYOUTS];
};

// Layouts of two or more channels; pipTypes without a row use the first one.
constexpr int kAny = 1000;
// The first row must stay first, as it is the fallback. For example, pipType 2 with 3 channels
// gives tops 3, 1 and 2, so channel 0 is in front; pipType 3 with 3 channels puts channel 1 in
// front and disables channel 2.
constexpr LayoutRow kRows[] = {
    {0, 2, kAny, {F(1), S(2), None(), None(), None()}},
    {1, 2, kAny, {S(2), F(1), None(), None(), None()}},
    {5, 2, kAny, {S(2), F(1), None(), None(), None()}},
    {6, 2, kAny, {S(2), F(1), None(), None(), None()}},
    {8, 2, kAny, {S(1), F(2), None(), None(), None()}},
    {11, 2, kAny, {S(1), F(2), None(), None(), None()}},
    {13, 2, kAny, {S(1), F(2), None(), None(), None()}},
    {2, 2, 2, {F(2), F(1), None(), None(), None()}},
    {2, 3, 3, {F(3), F(1), F(2), None(), None()}},
    {2, 4, 4, {F(4), F(1), F(3), F(2), None()}},
    {2, 5, kAny, {F(5), F(1), F(4), F(3), F(2)}},
    {3, 2, 2, {F(1), F(2), None(), None(), None()}},
    {3, 3, 3, {F(1), F(3), F(2, 0), None(), None()}},
    {3, 4, 4, {F(1), F(4), F(2, 0), F(3, 0), None()}},
    {3, 5, kAny, {F(1), F(5), F(2, 0), F(3, 0), F(4, 0)}},
    {7, 2, 3, {F(1), F(2), F(3), None(), None()}},
    {7, 4, 4, {F(1), F(2), F(4), F(3, 0), None()}},
    {7, 5, kAny, {F(1), F(2), F(5), F(3, 0), F(2, 0)}},
    {10, 2, 4, {F(1), F(3), F(2), F(4), None()}},
    {10, 5, kAny, {F(1), F(4), F(3), F(5), F(3)}},
};

// Turns a table entry into the engine's record, adding the fixed 480x320 display size and the
// channel number.
PlayerDisplayDev Record(const PlayerDisplayLayout& l, int channel) {
    PlayerDisplayDev d{};
    d.dispWidth = 480;
    d.dispHeight = 320;
    d.startx = l.startx;
    d.starty = l.starty;
    d.width = l.width;
    d.height = l.height;
    d.top = l.top;
    d.enable = l.enable;
    d.flip = l.flip;
    d.channel = channel;
    return d;
}

// A null source leaves the target as it was, which is empty in a zeroed QENPLAYER_MEDIA. The
// target must hold QENPLAYER_PATH_MAX bytes; a longer path is cut and still terminated.
void CopyPath(char* dst, const char* src) {
    if (src != nullptr) snprintf(dst, QENPLAYER_PATH_MAX, "%s", src);
}

}  // namespace

// Fills all PLAYER_VP_LAYOUTS entries of out. With 6 channels, pipType 2 takes its row for 5 and
// more; pipType 4 has no row and takes the first.
void PlayerGetDisplayLayout(int chNum, int pipType, PlayerDisplayLayout out[PLAYER_VP_LAYOUTS]) {
    for (int i = 0; i < PLAYER_VP_LAYOUTS; ++i) out[i] = None();
    // A single channel, or none, ignores pipType: channel 0 is full screen in front.
    if (chNum <= 1) {
        out[0] = F(2);
        out[1] = F(1);
        return;
    }
    const LayoutRow* row = &kRows[0];
    for (const LayoutRow& r : kRows) {
        if (r.pipType == pipType && chNum >= r.minCh && chNum <= r.maxCh) {
            row = &r;
            break;
        }
    }
    for (int i = 0; i < PLAYER_VP_LAYOUTS; ++i) out[i] = row->entry[i];
}

// Returns 1 on success and 0 when the engine gives no handle. It overwrites the old handle without
// releasing it, so call PLAYER_VP_DeInit before a second init. After a failure DeInit is still the
// way to undo the trace and qen_init, as it accepts a null handle.
int PLAYER_VP_Init() {
    BbLogInit(gVpLog);
    gLayer = Layer{};
    VpLog(3, "Init - Start\n");
    QZX_TraceInit(0);
    QZX_TraceSet(QZX_GetEnv("QZX_TRACE"));
    qen_init(QZX_GetEnv("QEN_PLGCACHE_PATH"));
    gLayer.handle = QENPLAYER_Init(PLAYER_VP_EventCallback, nullptr);
    if (gLayer.handle == nullptr) {
        VpLog(-1, "Player create failed, will be destroy\n");
        VpLog(-1, "Init Error - End\n");
        return 0;
    }
    VpLog(3, "Init - End\n");
    return 1;
}

int PLAYER_VP_DeInit() {
    VpLog(3, "DeInit - Start\n");
    if (gLayer.handle != nullptr) {
        // The engine instance goes before qen_deinit takes down the library under it.
        QENPLAYER_Deinit(gLayer.handle);
        gLayer.handle = nullptr;
    }
    QZX_TraceDeinit();
    qen_deinit();
    VpLog(3, "DeInit - End\n");
    return 1;
}

void* PLAYER_VP_Handle() { return gLayer.handle; }

// Hands one file or a set of files to the engine, with the count held between 0 and
// QENPLAYER_MAX_TRACK. A missing handle gives -1.
int PLAYER_VP_SetMedia(const char* p0, const char* p1, const char* p2, const char* p3, int count, int still) {
    if (!Handle()) return -1;
    if (count > QENPLAYER_MAX_TRACK) {
        VpLog(-1, "filenum(%d) is over than QENPLAYER_MAX_TRACK(%d)\n", count, QENPLAYER_MAX_TRACK);
        count = QENPLAYER_MAX_TRACK;
    }
    if (count < 0) count = 0;
    // There are four path arguments but more tracks, so the remaining slots are null and stay
    // empty in the media record.
    const char* paths[QENPLAYER_MAX_TRACK] = {p0, p1, p2, p3, nullptr};
    for (const char*& p : paths) {
        // Empty and null paths are treated alike from here on, so CopyPath skips both.
        if (p != nullptr && *p == '\0') p = nullptr;
    }
    gLayer.fileCount = count;
    // Values other than 1 count as not still.
    gLayer.still = still == 1 ? 1 : 0;
    QENPLAYER_MEDIA media{};
    if (count <= 1) {
        // A single file is named in every slot, so each track refers to the same file.
        for (auto& slot : media.path) CopyPath(slot, paths[0]);
        media.multidec = gLayer.multidec;
    } else {
        // With several files each slot names its own file.
        media.multidec = 1;
        for (int i = 0; i < count; ++i) CopyPath(media.path[i], paths[i]);
    }
    media.count = count;
    media.still = static_cast<uint8_t>(gLayer.still);
    QENPLAYER_SetMedia(gLayer.handle, &media);
    VpLog(0, "playerParam.media - multidec: %d, reusedec: %d, zoom-support: %d\n", media.multidec, media.reusedec,
          media.zoomSupport);
    return 0;
}

// Returns 1 with the outputs filled, 0 on failure. width and height need room for four entries. A
// failure part way through a set may leave some sizes written while chNum and totalTime are
// untouched.
int PLAYER_VP_GetMediaInfo(int count, int32_t* chNum, int32_t* width, int32_t* height, int32_t* totalTime) {
    if (!Handle()) return 0;
    QENPLAYER_MEDIA_INFO info{};
    if (count <= 1) {
        // One file: its tracks are the channels, and sizes past the fourth are dropped.
        if (QENPLAYER_GetMediaInfo(gLayer.handle, 0, &info) != 0) return 0;
        *chNum = info.tracks;
        for (int i = 0; i < info.tracks && i < 4; ++i) {
            width[i] = info.width[i];
            height[i] = info.height[i];
        }
        *totalTime = static_cast<int32_t>(info.duration);
        return 1;
    }
    // Starts at the largest int32 value, so the result always fits totalTime.
    uint32_t shortest = 2147483647u;
    for (int i = 0; i < count && i < QENPLAYER_MAX_TRACK; ++i) {
        if (QENPLAYER_GetMediaInfo(gLayer.handle, i, &info) != 0) return 0;
        if (i < 4) {
            // In a set each file is one channel, so the size of its first track is used.
            width[i] = info.width[0];
            height[i] = info.height[0];
        }
        if (static_cast<uint32_t>(info.duration) < shortest) shortest = static_cast<uint32_t>(info.duration);
        // Audio can shorten the total as well: videos of 60000 and 60100 with an audio track of
        // 59800 in the first give 59800.
        if (info.hasAudio != 0 && static_cast<uint32_t>(info.audioDuration) < shortest) {
            shortest = static_cast<uint32_t>(info.audioDuration);
        }
    }
    *totalTime = static_cast<int32_t>(shortest);
    *chNum = count;
    return 1;
}

// Sends each channel's place to the engine, the topmost first with flag 1, then the others with
// flag 0. For pipType 0 and 3 channels, channel 1 is topmost and channel 0 largest, so the order
// is 1, 0, 2.
int PLAYER_VP_SetDisplay(int chNum, int pipType) {
    if (!Handle()) return 0;
    PlayerDisplayLayout layout[PLAYER_VP_LAYOUTS];
    PlayerGetDisplayLayout(chNum, pipType, layout);
    int topmost = -1, largest = -1;
    for (int i = 0; i < PLAYER_VP_LAYOUTS; ++i) {
        // Disabled entries cannot become topmost or largest, but their records are still sent
        // below.
        if (layout[i].enable == 0) continue;
        // On equal values the strict comparison keeps the lower channel, here and for the largest.
        if (topmost < 0 || layout[i].top > layout[topmost].top) topmost = i;
        if (largest < 0 || layout[i].width * layout[i].height > layout[largest].width * layout[largest].height) {
            largest = i;
        }
    }
    // More channels than the layout has entries are cut to PLAYER_VP_LAYOUTS, which keeps the
    // index into layout in range.
    const int channels = chNum < PLAYER_VP_LAYOUTS ? chNum : PLAYER_VP_LAYOUTS;
    auto set = [&](int channel, int flag) {
        // A channel the media does not have gets an all-zero record.
        const PlayerDisplayDev d = channel < channels ? Record(layout[channel], channel) : PlayerDisplayDev{};
        QENPLAYER_SetDisplayDev(gLayer.handle, channel, &d, flag);
    };
    if (topmost < 0) return 1;
    set(topmost, 1);
    if (chNum <= 0) return 1;
    if (chNum <= 2) {
        if (topmost != 0) set(0, 0);
        if (chNum == 2 && topmost != 1) set(1, 0);
        return 1;
    }
    // When one channel is both topmost and largest it has already been sent, and sending it again
    // would replace its flag 1 with 0.
    if (largest != topmost) set(largest, 0);
    for (int j = 0; j < channels; ++j) {
        if (j != topmost && j != largest) set(j, 0);
    }
    return 1;
}

// With display above 0 the layout is sent before playback starts; otherwise the engine keeps the
// one it has. Returns the engine's code, or -1 without a handle.
int PLAYER_VP_Play(int chNum, int pipType, int display) {
    if (!Handle()) return -1;
    VpLog(3, "Play - Start(chnum:%d,pip:%d,display:%d)\n", chNum, pipType, display);
    if (display > 0) PLAYER_VP_SetDisplay(chNum, pipType);
    const int rc = QENPLAYER_Play(gLayer.handle);
    if (rc != 0) VpLog(-1, "Play - QENPLAYER_Play error\n");
    VpLog(3, "Play - End(%d)\n", rc);
    return rc;
}

namespace {

// Shared body of stop, pause and resume: guard, start log, engine call, end log. errName completes
// the engine function's name in the error line.
int Simple(const char* name, const char* errName, int (*op)(void*)) {
    if (!Handle()) return -1;
    VpLog(3, "%s - Start\n", name);
    const int rc = op(gLayer.handle);
    if (rc != 0) VpLog(-1, "Play - QENPLAYER_%s error\n", errName);
    VpLog(3, "%s - End(%d)\n", name, rc);
    return rc;
}

}  // namespace

int PLAYER_VP_Stop() {
    // QENPLAYER_Stop takes a second argument, so a lambda fits it to op; it must capture nothing
    // to convert to a plain function pointer.
    return Simple("Stop", "Stop", [](void* h) { return QENPLAYER_Stop(h, 0); });
}

int PLAYER_VP_Pause() { return Simple("Pause", "Pause", QENPLAYER_Pause); }

int PLAYER_VP_Resume() { return Simple("Resume", "Resume", QENPLAYER_Resume); }

void PLAYER_VP_Reset() {
    if (!Handle()) return;
    QENPLAYER_Reset(gLayer.handle);
}

int PLAYER_VP_Seek(int position) {
    if (!Handle()) return -1;
    VpLog(0, "Seek ++ (type:%d, pos:%d)\n", 1, position);
    const int rc = QENPLAYER_Seek(gLayer.handle, 1, static_cast<int64_t>(position));
    if (rc != 0) VpLog(-1, "Play - QENPLAYER_Seek error\n");
    VpLog(0, "Seek --\n");
    return rc;
}

// The function gives the direction, so a negative duration loses its sign: -4 moves forward by 4.
// type and sync are logged and have no other effect.
int PLAYER_VP_FF(int type, int64_t duration, int sync) {
    if (!Handle()) return -1;
    VpLog(0, "FF ++ (type:%d, duration:%lld, sync:%d)\n", type, static_cast<long long>(duration), sync);
    const int64_t step = duration < 0 ? -duration : duration;
    const int rc = QENPLAYER_Forward(gLayer.handle, step);
    if (rc != 0) VpLog(-1, "Play - QENPLAYER_FF error\n");
    VpLog(0, "FF --\n");
    return rc;
}

int PLAYER_VP_Rewind(int type, int64_t duration, int sync) {
    if (!Handle()) return -1;
    VpLog(0, "Rewind ++ (type:%d, duration:%lld, sync:%d)\n", type, static_cast<long long>(duration), sync);
    // As in PLAYER_VP_FF, the sign is dropped: 4 and -4 both go back by 4.
    const int64_t step = duration < 0 ? -duration : duration;
    const int rc = QENPLAYER_Rewind(gLayer.handle, step);
    if (rc != 0) VpLog(-1, "Play - QENPLAYER_Rewind error\n");
    VpLog(0, "Rewind --\n");
    return rc;
}

// Returns 0 with the low 32 bits of the engine's duration in length, or -1 with length untouched.
int PLAYER_VP_GetLen(int32_t* length) {
    if (!Handle()) return -1;
    VpLog(3, "GetLen - Start\n");
    uint64_t v = 0;
    if (QENPLAYER_GetDuration(gLayer.handle, &v) != 0) {
        VpLog(-1, "GetLen Error - End\n");
        return -1;
    }
    *length = static_cast<int32_t>(v & 0xFFFFFFFFu);
    VpLog(3, "GetLen - %llu\n", static_cast<unsigned long long>(v));
    return 0;
}

// Same contract as PLAYER_VP_GetLen, for the play position.
int PLAYER_VP_GetPos(int32_t* position) {
    if (!Handle()) return -1;
    VpLog(4, "GetPos - Start\n");
    uint64_t v = 0;
    if (QENPLAYER_GetPlayPos(gLayer.handle, &v) != 0) {
        VpLog(-1, "GetPos Error - End\n");
        return -1;
    }
    *position = static_cast<int32_t>(v & 0xFFFFFFFFu);
    VpLog(4, "GetPos : %d End\n", *position);
    return 0;
}

// z must hold at least ten words, in the order the log line prints them.
int PLAYER_VP_Zoom(const int32_t* z) {
    if (!Handle()) return 0;
    VpLog(0, "PLAYER_VP_Zoom. step:%d,pip:%d,x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d,lw:%d,lh:%d\n", z[0], z[1], z[2], z[3],
          z[4], z[5], z[6], z[7], z[8], z[9]);
    QENPLAYER_ZOOM rect{};
    // Words 2, 3, 8 and 9 form the rectangle: x 120, y 80, lw 240, lh 160 gives {120, 80, 240,
    // 160}. A step of 0 or less sends an all-zero rectangle instead.
    if (z[0] > 0) rect = QENPLAYER_ZOOM{z[2], z[3], z[8], z[9]};
    QENPLAYER_Zoom(gLayer.handle, &rect);
    return 1;
}

int PLAYER_VP_Capture(const char* path) {
    if (!Handle()) return -1;
    return QENPLAYER_Capture(gLayer.handle, path, 70);
}

// Returns 1 when the frame was extracted and 0 otherwise. The exact size test comes before the
// copy, which reads a whole QENPLAYER_EXTRACT from the request.
int PLAYER_VP_GetThumbnail(const void* request, int size) {
    if (request == nullptr || size != PLAYER_VP_THUMB_SIZE) {
        VpLog(-1, "PLAYER_VP_GetThumbnail: Invalid argsize (%d)\n", size);
        return 0;
    }
    if (!Handle()) return 0;
    QENPLAYER_EXTRACT req;
    memcpy(&req, request, sizeof req);
    // Cleared in the local copy, so whatever the requester put there does not reach the engine.
    req.flag172 = 0;
    return QENPLAYER_ExtractFrame(gLayer.handle, &req) == 0 ? 1 : 0;
}

// Does no player work itself: it logs the event and at most queues a message, so the reaction runs
// on the IPC thread in order with the GUI's requests.
void PLAYER_VP_EventCallback(void* handle, void* user, int64_t param, int event) {
    switch (event) {
        case QEN_EVT_NONE: VpLog(3, "CB - QEN_EVT_NONE\n"); break;
        case QEN_EVT_START:
            VpLog(1, "CB - QEN_EVT_START\n");
            PlayerIpcSendSelf(IPC_MSG_ID_CLIPVIEW_CB_START);
            break;
        case QEN_EVT_STOP: VpLog(1, "CB - QEN_EVT_STOP\n"); break;
        case QEN_EVT_EOS:
            VpLog(1, "CB - QEN_EVT_EOS\n");
            PlayerIpcSendSelf(IPC_MSG_ID_CLIPVIEW_CB_EOS);
            break;
        case QEN_EVT_POS:
            VpLog(1, "CB - QEN_EVT_POS\n");
            PlayerIpcSendSelf(IPC_MSG_ID_CLIPVIEW_PLAYUPDATE);
            break;
        case QEN_EVT_DFLOW: VpLog(1, "CB - QEN_EVT_DFLOW\n"); break;
        case QEN_EVT_ERR:
            VpLog(1, "CB - QEN_EVT_ERR\n");
            PlayerIpcSendSelf(IPC_MSG_ID_CLIPVIEW_PLAYUPDATE);
            break;
        default: VpLog(-1, "CB - Unknown event : %x\n", event); break;
    }
}
