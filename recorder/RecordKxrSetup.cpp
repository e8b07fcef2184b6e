// Engine set-up: the engine handle, channels, media configuration, display
// layouts, bit rates, ISP profile, preview and the capture-side callbacks.
#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "BbLog.h"
#include "BoardPath.h"
#include "RecordEvent.h"
#include "RecordDebug.h"
#include "RecordKxr.h"
#include "RecordShared.h"
#include "qzxutil.h"

namespace {

BB_LOG_TAG(gKxrLog, "[RECORD-KXR] ", "BB_DEBUG_RECORD_KXR");
// While this is false, RECORD_KXR_Log drops its messages, so nothing is logged before
// RECORD_KXR_LogInit or after RECORD_KXR_LogDeinit.
std::atomic<bool> gKxrLogReady{false};

// Read by the IPC thread (per-frame data) while RecordThread makes it.
std::atomic<void*> gHandle{nullptr};
// Held between 1 and 4 once RECORD_KXR_SetChannels has run, and 0 before. The loops over the
// four-entry arrays rely on that upper limit.
int gTotalVideo = 0;
// The recorder's own settings, with the driving and parking bit rates side by side. They outlive a
// mode change, which is how a lowered rate can be restored later.
RECORD_VR_PARAM gVR{};
// The last configuration built for the engine. It is kept because the display set-up reads its
// capture rates and the ISP set-up may send it again. A videonum of 0 means none has been built.
QENBB_MEDIA_PARAM gMedia{};
QENBB_DISPLAY_LAYOUT gLayouts[4]{};   // the layouts as configured
QENBB_DISPLAY_LAYOUT gWorking[4]{};   // what the engine shows now (display on/off)
std::mutex gCapErrMutex;
// Stops with error 67 since the last stop with error 0 or 1.
std::atomic<int> gStop67{0};

constexpr const char* kPipelineReset = "/sys/devices/platform/soc/vind0/vinc0/vin_pipeline_rst_de";
constexpr const char* kOsdFont = "/mnt/blackbox/res/ardeno_wifi_no_lcd/font/osd.ttf";

struct ResolutionClass {
    const char* name;
    int width, height, rank;
};
// kChannelClass refers to these rows by position, so reordering them changes the channels' class.
// The rank is a separate number that falls as the picture grows, from 5 for D1 to 0 for UHD.
const ResolutionClass kClasses[] = {{"FHD", 1920, 1080, 3}, {"HD", 1280, 720, 4},   {"D1", 720, 240, 5},
                                    {"QHD", 2560, 1440, 1}, {"UHD", 3840, 2160, 0}, {"SFHD", 2304, 1296, 2}};
// Channels 0 and 1 are FHD cameras; 2 and 3 have no class.
const int kChannelClass[4] = {0, 0, -1, -1};

// Cuts a source that is too long and always terminates the destination, provided size is not 0.
void Copy(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src); }

int ModeBitrate(const RECORD_VIDEO_SETTING& v, bool drive) { return drive ? v.driveBitrate : v.parkBitrate; }

// A time-lapse encode rate: the byte of the time-lapse block that follows
// the park capture rates, for driving, and the one after it for parking,
// counted from the channel's slot.
int TimelapseEncodeRate(const CAMWRITER_TIMELAPSE& tl, int ch, bool drive) {
    const uint8_t* block = reinterpret_cast<const uint8_t*>(&tl);
    return block[offsetof(CAMWRITER_TIMELAPSE, timelapseDriveEncFPS) + static_cast<size_t>(ch) + (drive ? 0 : 1)];
}

// Frame rates, GOP and P count of channel ch in the mode (steps 2 and 3).
void ChannelRates(const CAMWRITER_INFO& info, int ch, bool drive, RECORD_VIDEO_SETTING& v) {
    // Here ch counts places in the configuration: 0 is the front and 1 to 3 are the rear slots. It
    // is not the video entry, which can be lower when an earlier slot is empty.
    const CAMWRITER_TIMELAPSE& tl = info.timelapse;
    // Driving and parking have separate time-lapse switches, so one mode may run time-lapse while
    // the other records normally.
    const bool lapse = drive ? tl.timelapseDrive != 0 : tl.timelapsePark != 0;
    v.width = info.resolution.captureWidth[ch];
    v.height = info.resolution.captureHeight[ch];
    v.encWidth = drive ? info.resolution.driveEncWidth[ch] : info.resolution.parkEncWidth[ch];
    v.encHeight = drive ? info.resolution.driveEncHeight[ch] : info.resolution.parkEncHeight[ch];
    const int cap = drive ? (lapse ? tl.timelapseDriveCapFPS[ch] : info.fps.driveCapFPS[ch])
                          : (lapse ? tl.timelapseParkCapFPS[ch] : info.fps.parkCapFPS[ch]);
    const int enc = lapse ? TimelapseEncodeRate(tl, ch, drive) : drive ? info.fps.driveEncFPS[ch] : info.fps.parkEncFPS[ch];
    // Just the rates of the requested mode are written. The other mode's pair keeps what an
    // earlier set-up left there.
    if (drive) {
        v.driveFramerate = cap;
        v.driveEncFramerate = enc;
    } else {
        v.parkFramerate = cap;
        v.parkEncFramerate = enc;
    }
    int gop = drive ? tl.timelapseDriveGOP[ch] : tl.timelapseParkGOP[ch];
    int pcnt = drive ? tl.timelapseDrivePCnt[ch] : tl.timelapseParkPCnt[ch];
    // A GOP of 0 means one taken from the capture rate: at 30 frames a second it becomes 30, and a
    // configured P count is discarded.
    if (gop == 0) {
        gop = cap;
        pcnt = 0;
    }
    v.gop = gop;
    v.pcnt = pcnt;
    // Set when there is a P count and the GOP differs from the capture rate: GOP 60 with P count 2
    // at 30 frames gives 60, while GOP 30 at 30 frames gives 0.
    v.gop2 = (pcnt != 0 && gop != cap) ? gop : 0;
}

// Writes the values that are the same for front and rear. It touches none of the fields
// ChannelRates fills, so the two can run in either order.
void CommonChannel(RECORD_VIDEO_SETTING& v) {
    v.md = 1;
    v.textoverlay = 1;
    v.jpeg = 1;
    v.wifi = 1;
    v.userdata = v.raw = v.eventjpeg = v.userjpeg = v.jpegText = 0;
    v.mdParam1 = v.mdParam2 = 0;
    v.analysis[0] = 15;
    v.analysis[1] = 176;
    v.analysis[2] = 144;
    v.adas = CAMWRITER_ADAS_PARAM{};
}

// Turns a channel's settings into the engine's form for one mode. ChannelRates must have filled v
// for the same mode, or the rates copied here are stale. Buffers, devices and preview are left to
// the caller.
void MediaChannel(QENBB_VIDEO_PARAM& m, const RECORD_VIDEO_SETTING& v, bool drive, int wdr, int md) {
    m.channel = v.channel;
    Copy(m.pixfmt, sizeof m.pixfmt, "NV21");
    Copy(m.codec, sizeof m.codec, "H264");
    m.capwidth = v.width;
    m.capheight = v.height;
    m.encwidth = v.encWidth;
    m.encheight = v.encHeight;
    // The bit rates do not come from ChannelRates. RECORD_KXR_MediaReconfigBitrate has to store
    // them first; after RECORD_KXR_Init they are 0.
    m.bitrate = ModeBitrate(v, drive);
    m.capfps = drive ? v.driveFramerate : v.parkFramerate;
    m.encfps = drive ? v.driveEncFramerate : v.parkEncFramerate;
    m.gop = v.gop;
    m.pcnt = v.pcnt;
    m.gop2 = v.gop2;
    m.customclk = 510;
    m.wdr = wdr;
    m.md = md;
    Copy(m.fontpath, sizeof m.fontpath, kOsdFont);
    m.fontsize = 20;
    m.fontstyle = 4;
    m.texton = 1;
    // Measured from the capture height, not the encoded one: 1080 gives 1056.
    m.texty = v.height - 24;
    m.motion = RECORD_KXR_MotionCallback;
}

// A rectangle with either side 0 counts as hidden.
bool PipVisible(const CAMWRITER_PIP_RECT& r) { return r.width != 0 && r.height != 0; }

void LogVideo(int i, const RECORD_VIDEO_SETTING& v) {
    RECORD_KXR_Log(3, "recordVRParam.video[%d].channel        : %d\n", i, v.channel);
    RECORD_KXR_Log(3, "recordVRParam.video[%d].devIndex       : %d\n", i, v.devIndex);
    RECORD_KXR_Log(3, "recordVRParam.video[%d].width          : %d\n", i, v.width);
    RECORD_KXR_Log(3, "recordVRParam.video[%d].height         : %d\n", i, v.height);
    RECORD_KXR_Log(3, "recordVRParam.video[%d].driveBitrate   : %d\n", i, v.driveBitrate);
    RECORD_KXR_Log(3, "recordVRParam.video[%d].parkBitrate    : %d\n", i, v.parkBitrate);
    RECORD_KXR_Log(3, "recordVRParam.video[%d].driveFramerate : %d\n", i, v.driveFramerate);
    RECORD_KXR_Log(3, "recordVRParam.video[%d].parkFramerate  : %d\n", i, v.parkFramerate);
}

bool Exists(const char* path) { return BoardAccess(path, F_OK) == 0; }

// Set by the ISP set-up when the card holds the bench's files.
std::atomic<bool> gBench{false};

// The front channel's pictures carry the ISP overlay in the bench mode
// (its statistics are channel 0's), the overlay line otherwise.
void SetBenchOverlay(QENBB_VIDEO_PARAM& front) {
    // RECORD_KXR_SetIsp can set the flag after the media set-up has run, so it calls this again on
    // the stored configuration.
    const bool bench = gBench.load();
    front.ispinfo = bench ? RECORD_KXR_IspInfoCallback : nullptr;
    front.isptext = bench ? RECORD_KXR_IspTextCallback : nullptr;
}

// The first "*.bin" file of a folder, as the bench tool leaves it.
std::string FirstBin(const char* folder) {
    // Returns an empty string when the folder cannot be opened or holds no match, and the full
    // path otherwise.
    DIR* d = BoardOpendir(folder);
    if (d == nullptr) return "";
    std::string found;
    while (dirent* e = readdir(d)) {
        // "First" means first in directory order, which is not sorted. With several .bin files the
        // choice is up to the file system.
        if (fnmatch("*.bin", e->d_name, 0) == 0) {
            found = std::string(folder) + "/" + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

// ---- logging --------------------------------------------------------------

void RECORD_KXR_LogInit() {
    // The tag is initialised before the flag is raised, so a thread that sees the flag set finds
    // the log ready to use.
    BbLogInit(gKxrLog);
    gKxrLogReady.store(true);
}

void RECORD_KXR_LogDeinit() { gKxrLogReady.store(false); }

void RECORD_KXR_Log(int level, const char* fmt, ...) {
    if (!gKxrLogReady.load()) return;
    va_list ap;
    va_start(ap, fmt);
    BbLogPrintV(gKxrLog, level, fmt, ap);
    va_end(ap);
}

RECORD_VR_PARAM& RecordVRParam() { return gVR; }
void* RECORD_KXR_Handle() { return gHandle.load(); }
const QENBB_MEDIA_PARAM& RECORD_KXR_MediaParam() { return gMedia; }
int RECORD_KXR_TotalVideo() { return gTotalVideo; }

// Fills width and height for a channel that has a class and returns the class's rank. Channels 0
// and 1 give 1920, 1080 and rank 3.
int RECORD_KXR_GetResolution(int channel, int* width, int* height) {
    const int cls = channel >= 0 && channel < 4 ? kChannelClass[channel] : -1;
    // Also taken for a channel outside 0 to 3. The caller's variables are not written, so they
    // need a value beforehand. The 3 equals the FHD rank, so the result alone does not tell the
    // two cases apart.
    if (cls < 0) return 3;  // "NON": sizes unchanged
    *width = kClasses[cls].width;
    *height = kClasses[cls].height;
    return kClasses[cls].rank;
}

// Returns 1 even when the engine could not be made. That failure shows as a null
// RECORD_KXR_Handle() and in the log.
int RECORD_KXR_Init(int rearTotal, const uint8_t rearIndex[3], const int32_t rearResolution[3]) {
    RECORD_KXR_Log(1, "RECORD_KXR_Init - Start\n");
    // This also clears the stored bit rates, so RECORD_KXR_MediaReconfigBitrate has to follow
    // before the next media set-up. gMedia is left as it was.
    gVR = RECORD_VR_PARAM{};
    memset(gLayouts, 0, sizeof gLayouts);
    memset(gWorking, 0, sizeof gWorking);
    RECORD_KXR_StorageInit();
    qen_init(getenv("QEN_PLGCACHE_PATH"));
    RECORD_KXR_ConfigInit();
    RECORD_KXR_SetChannels(rearTotal, rearIndex, rearResolution);
    // One engine per process: a set-up repeated after a failed card check
    // keeps the engine it made.
    if (gHandle.load() == nullptr) {
        QENBB_INIT_PARAM init{};
        Copy(init.maker, sizeof init.maker, "QX&");
        Copy(init.model, sizeof init.model, "TALO_FHD");
        const CAMWRITER_INFO info = RecordGetInfo();
        // Copies as many bytes as the configuration's version field has, so init.version must be
        // at least that large.
        memcpy(init.version, info.version, sizeof info.version);
        gHandle.store(QENBB_Init(&init));
    }
    if (gHandle.load() == nullptr) {
        RECORD_KXR_Log(-1, "QENBB_Init failed\n");
        RECORD_KXR_Log(-1, "RECORD_KXR_Init Error - End\n");
    } else {
        RECORD_KXR_Log(1, "RECORD_KXR_Init - End\n");
    }
    return 1;
}

int RECORD_KXR_ConfigInit() {
    RECORD_KXR_Log(2, "Config Init - Start\n");
    RECORD_KXR_Log(2, "Config Init - End\n");
    return 0;
}

int RECORD_KXR_SetChannels(int rearTotal, const uint8_t rearIndex[3], const int32_t rearResolution[3]) {
    // The front camera is the one added: two rears make 3. The limits below keep the count inside
    // the four-entry arrays.
    gTotalVideo = rearTotal + 1;
    if (gTotalVideo > 4) gTotalVideo = 4;
    if (gTotalVideo < 1) gTotalVideo = 1;
    for (int i = 0; i < 4; ++i) {
        // The rear arrays have three entries, so the fourth pass logs zeros instead of reading
        // past their end.
        const int idx = i < 3 ? rearIndex[i] : 0;
        const int res = i < 3 ? rearResolution[i] : 0;
        RECORD_KXR_Log(1, "Init Total Channel:%d, rearStatus.rearIndex[%d]:%d,rearResolution[%d]:%d\n", gTotalVideo, i,
                       idx, i, res);
    }
    return 0;
}

// Stores the rates without telling the engine. They take effect through the next
// RECORD_KXR_MediaInit or SetBitrate. The index is the video entry, not the rear slot.
void RECORD_KXR_MediaReconfigBitrate(const int32_t drive[4], const int32_t park[4]) {
    for (int i = 0; i < 4; ++i) {
        gVR.video[i].driveBitrate = drive[i];
        gVR.video[i].parkBitrate = park[i];
        if (i == 0) {
            RECORD_KXR_Log(1, "Media Reconfig - Bitrate ch0:%d(%d)\n", drive[0], park[0]);
        } else {
            RECORD_KXR_Log(1, "Media Reconfig - Bitrate ch%d:%d(%d)\n", i, drive[i], park[i]);
        }
    }
}

// Builds the whole media configuration for one mode and hands it to the engine, whose result it
// returns. Type 1 is driving and any other value is parking. The channel count, the stored bit
// rates and the engine handle must be in place already.
int RECORD_KXR_MediaInit(int type, const CAMWRITER_INFO& info, const RECORD_START_ARGS& args) {
    const bool drive = type == 1;
    const QENBB_START_PARAM& sp = RECORD_KXR_StartParam();
    RECORD_KXR_Log(1, "Media Init - Start. fmd:%d, adas:%d, wdr:%d\n", args.frontMotion, args.adas,
                   info.ispSetting.wdr);
    for (int i = 0; i < 4; ++i) RECORD_KXR_Log(1, "Media Init - Start. rmd%d:%d\n", i, args.rearMotion[i]);
    // The tuning version the bench overlay names (read only in the ISP debug mode).
    RecordReadIspVersion(info.ispSetting.wdr != 0 ? 1 : 0);
    // The per-frame sensor records the controller is asked to send: the recorder's 20 a second.
    RecordSetUserDataRate(20);
    // Built from zero in a local, so video entries beyond the connected cameras, and device names
    // not set below, stay empty rather than keeping values of an earlier set-up.
    QENBB_MEDIA_PARAM m{};

    RECORD_VIDEO_SETTING& front = gVR.video[0];
    front.channel = 0;
    front.devIndex = 0;
    ChannelRates(info, 0, drive, front);
    CommonChannel(front);
    RECORD_KXR_Log(1, "<< FRONT(%dX%d)(%dX%d) FPS:%d(%d) ENC:%d(%d) GOP:%d P:%d >>\n", front.width, front.height,
                   front.encWidth, front.encHeight, front.driveFramerate, front.parkFramerate, front.driveEncFramerate,
                   front.parkEncFramerate, front.gop, front.pcnt);
    QENBB_VIDEO_PARAM& mf = m.video[0];
    MediaChannel(mf, front, drive, info.ispSetting.wdr, args.frontMotion ? 2 : 0);
    Copy(mf.capdev, sizeof mf.capdev, "/dev/video0");
    Copy(mf.dispdev, sizeof mf.dispdev, "/dev/video1");
    mf.preview_en = PipVisible(info.pip.front) ? 1 : 0;
    mf.capencbufs = 6;
    // The front gets one more display buffer while it is previewed: 5 instead of 4.
    mf.capdispbufs = mf.preview_en ? 5 : 4;
    mf.caperr = RECORD_KXR_CapErrCallback;
    mf.osdtext = RECORD_KXR_OsdTextCallback;
    mf.rear = 0;
    SetBenchOverlay(mf);
    const int32_t frontTuning[8] = {800, 480, 30, 3, 50, 45, 70, 1000};
    memcpy(mf.tuning, frontTuning, sizeof frontTuning);

    int count = 1;
    int connected = 0;
    // Counted over the three slots before the loop, because the loop has to know whether a rear is
    // the sole one.
    for (int i = 0; i < 3; ++i) connected += info.rearConnect[i] == 1 ? 1 : 0;
    bool previousPreview = mf.preview_en != 0;
    // slot walks the configuration while entry numbers the engine's channels without gaps. With
    // rearConnect {0, 1, 0}, slot 1 becomes entry 1. Configuration arrays that include the front
    // are read at slot + 1, rear arrays at slot.
    for (int slot = 0; slot < 3 && count < gTotalVideo; ++slot) {
        if (info.rearConnect[slot] != 1) continue;
        const int entry = count;
        RECORD_VIDEO_SETTING& v = gVR.video[entry];
        v.channel = entry;
        v.devIndex = info.rearIndex[slot] + 1;
        ChannelRates(info, slot + 1, drive, v);
        CommonChannel(v);
        RECORD_KXR_Log(1, "<< REAR%d(%dX%d)(%dX%d) FPS:%d(%d) ENC:%d(%d) GOP:%d P:%d >>\n", entry, v.width, v.height,
                       v.encWidth, v.encHeight, v.driveFramerate, v.parkFramerate, v.driveEncFramerate,
                       v.parkEncFramerate, v.gop, v.pcnt);
        QENBB_VIDEO_PARAM& mr = m.video[entry];
        MediaChannel(mr, v, drive, info.ispSetting.wdr, args.rearMotion[slot] ? 2 : 0);
        mr.rear = 1;
        mr.osdtext = RECORD_KXR_OsdTextCallback;
        // The capture device is named here for slot 0 alone. A rear in another slot passes an
        // empty name and is told apart by its channel.
        if (slot == 0) Copy(mr.capdev, sizeof mr.capdev, "/dev/video2");
        // Preview forms a chain: a rear is previewed when its own rectangle is visible and the
        // entry before it is previewed. If the front is hidden, no rear is previewed, whatever its
        // rectangle says.
        const bool preview = previousPreview && PipVisible(info.pip.rear[slot]);
        mr.preview_en = preview ? 1 : 0;
        // A lone rear in slot 0 gets a display device and display buffers of its own. In the other
        // layouts it has neither, and a previewed rear takes one more encode buffer instead, 7
        // rather than 6.
        if (connected == 1 && slot == 0) {
            Copy(mr.dispdev, sizeof mr.dispdev, "/dev/video3");
            mr.capdispbufs = preview ? 4 : 3;
            mr.capencbufs = 6;
        } else {
            mr.capdispbufs = 0;
            mr.capencbufs = preview ? 7 : 6;
        }
        // Comes after the buffer choice because it overrides it: the display device and its
        // buffers are dropped and two encode buffers added, so 6 becomes 8 and 7 becomes 9.
        // preview_en is not changed.
        if (sp.previewuse && sp.parkmode) {
            mr.dispdev[0] = '\0';
            mr.capdispbufs = 0;
            mr.capencbufs += 2;
        }
        const int32_t rearTuning[8] = {800, 480, 30, 3, 50, 45, 80, 0};
        memcpy(mr.tuning, rearTuning, sizeof rearTuning);
        RECORD_KXR_Log(1, "[%d] capencbufs: %d, capdispbufs: %d (dispdev: %s, preview_en: %d)\n", entry,
                       mr.capencbufs, mr.capdispbufs, mr.dispdev[0] != '\0' ? mr.dispdev : "NULL", mr.preview_en);
        RECORD_KXR_Log(1, "recordMediaParam.vparam[%d].customclk = %d\n", entry, mr.customclk);
        // Carries this entry's result to the next connected rear. Skipped slots do not reach this
        // line, so they do not break the chain.
        previousPreview = preview;
        ++count;
    }
    // Can be below gTotalVideo when fewer rears are connected than were announced.
    m.videonum = count;
    // Nothing else hands the engine the motion parameters of the settings,
    // so the set-up that has them passes them here, before any motion
    // detection of the period starts: the front pair and each connected
    // rear's pair in the order of its video entry.
    int32_t rearParam[3][2] = {};
    // Must skip slots exactly as the loop above does, or a camera would get another one's motion
    // parameters. The bound count - 1 stops it at the rears that really got an entry.
    for (int slot = 0, entry = 0; slot < 3 && entry < count - 1; ++slot) {
        if (info.rearConnect[slot] != 1) continue;
        rearParam[entry][0] = info.motion.rearMotionParam[slot][0];
        rearParam[entry][1] = info.motion.rearMotionParam[slot][1];
        ++entry;
    }
    RECORD_KXR_Set_MD_Param(info.motion.frontMotionParam, rearParam);
    gVR.audio = RECORD_AUDIO_SETTING{0, 16, 16000, args.volume, args.mute};
    m.audio.channels = 1;
    m.audio.bits = 16;
    m.audio.samplerate = 16000;
    m.audio.volume = args.volume;
    m.audio.mute = args.mute;
    // 16000 samples of 16 bits are 32000 bytes a second, times 8 gives 256000 bits a second for
    // the one channel.
    m.audio.bitrate = 1 * (16000 * 16 / 8) * 8;
    Copy(m.audio.device, sizeof m.audio.device, "default");
    const int32_t audioTuning[5] = {2400, 20, 11520, 1, 0};
    memcpy(m.audio.tuning, audioTuning, sizeof audioTuning);
    m.audio.dump = RECORD_KXR_AudioDumpCallBack;
    m.alive = RecordGetAliveStatus();
    for (int i = 0; i < count; ++i) LogVideo(i, gVR.video[i]);
    RECORD_KXR_Log(3, "recordVRParam.audio.samplerate        : %d\n", gVR.audio.samplerate);
    // Stored before the call so the engine is given the lasting copy, not the local that ends with
    // this function. It is stored even if the call then fails.
    gMedia = m;
    const int r = QENBB_SetMedia(gHandle.load(), &gMedia);
    if (r != 0) RECORD_KXR_Log(-1, "QENBB_SetMedia failed ret(%d)\n", r);
    RECORD_KXR_Log(1, "Media Init - End\n");
    return r;
}

// The reconfiguration goes first because RECORD_KXR_DisplayInit logs the settings it loads. The
// value of set is just logged, and the result is 0 even when the engine refuses the layouts; that
// shows in the log.
int RECORD_KXR_SetDisplay(int set) {
    RECORD_KXR_Log(1, "SetDisplay - Start.set:%d\n", set);
    RECORD_KXR_DisplayReconfig();
    RECORD_KXR_DisplayInit();
    RECORD_KXR_Log(1, "SetDisplay - End\n");
    return 0;
}

int RECORD_KXR_DisplayReconfig() {
    // A local copy of the configuration. The rects pointers lead into it, so it has to live as
    // long as they are used.
    const CAMWRITER_INFO info = RecordGetInfo();
    const CAMWRITER_PIP_RECT* rects[4] = {&info.pip.front, &info.pip.rear[0], &info.pip.rear[1], &info.pip.rear[2]};
    for (int i = 0; i < 4; ++i) {
        const CAMWRITER_PIP_RECT& p = *rects[i];
        RECORD_DISPLAY_SETTING& d = gVR.display[i];
        // The values are matched by position, so their order must follow the fields of
        // RECORD_DISPLAY_SETTING. The third is the channel index, not something from the
        // rectangle.
        d = RECORD_DISPLAY_SETTING{p.enable, p.top, i, p.flip, p.startx, p.starty, p.width, p.height, p.lr, p.zoom};
        if (i == 0) {
            RECORD_KXR_Log(1,
                           "Display Reconfig 0 - enable:%d, toporder:%d, startx:%d, starty:%d, width:%d, height:%d, "
                           "flip:%d, lr:%d, zoom:%d\n",
                           d.enable, d.toporder, d.startx, d.starty, d.width, d.height, d.flip, d.lr, d.zoom);
        } else {
            RECORD_KXR_Log(1,
                           "Display Reconfig %d - enable:%d, toporder:%d, startx:%d, starty:%d, width:%d, height:%d, "
                           "flip:%d, lr:%d, zoom:%d\n",
                           i, d.enable, d.toporder, d.startx, d.starty, d.width, d.height, d.flip, d.lr, d.zoom);
        }
        // All four layouts are filled, though the engine is handed just the first gTotalVideo of
        // them.
        QENBB_DISPLAY_LAYOUT& l = gLayouts[i];
        l = QENBB_DISPLAY_LAYOUT{};
        l.word2 = 1;
        l.startx = d.startx;
        l.starty = d.starty;
        l.width = d.width;
        l.height = d.height;
        l.toporder = d.toporder;
        l.enable = d.enable;
        l.flip = d.flip;
        l.channel = i;
        // Taken from the stored media configuration, so the media set-up has to come first;
        // without it this is 0.
        l.fps = gMedia.video[i].capfps;
        l.word17 = 2;
    }
    // A new configuration replaces the on/off state as well: a display switched off by
    // RECORD_KXR_DisplayOnOff comes back as configured.
    memcpy(gWorking, gLayouts, sizeof gLayouts);
    const int r = QENBB_SetDisplay(gHandle.load(), gLayouts, gTotalVideo);
    if (r != 0) RECORD_KXR_Log(-1, "QENBB_SetDisplay failed ret(%d)\n", r);
    return r;
}

int RECORD_KXR_DisplayInit() {
    RECORD_KXR_Log(2, "Display Init - Start. totalvideo:%d\n", gTotalVideo);
    for (int i = 0; i < gTotalVideo; ++i) {
        const RECORD_DISPLAY_SETTING& d = gVR.display[i];
        RECORD_KXR_Log(3, "recordVRParam.display[%d].enable   : %d\n", i, d.enable);
        RECORD_KXR_Log(3, "recordVRParam.display[%d].toporder : %d\n", i, d.toporder);
        RECORD_KXR_Log(3, "recordVRParam.display[%d].startx   : %d\n", i, d.startx);
        RECORD_KXR_Log(3, "recordVRParam.display[%d].width    : %d\n", i, d.width);
    }
    RECORD_KXR_Log(2, "Display Init - End\n");
    return 0;
}

// A nonzero argument switches the display off and 0 switches it on. Off clears the enable flags in
// gWorking alone, so gLayouts still knows which channels to show again.
int RECORD_KXR_DisplayOnOff(int off) {
    if (gTotalVideo == 0) return 0;
    if (off != 0) {
        bool anyOn = false;
        for (int i = 0; i < gTotalVideo; ++i) anyOn = anyOn || gLayouts[i].enable != 0;
        // With no channel enabled in the configuration there is nothing to hide, and the engine is
        // not called.
        if (!anyOn) return 0;
        for (int i = 0; i < gTotalVideo; ++i) gWorking[i].enable = 0;
        return QENBB_SetDisplay(gHandle.load(), gWorking, gTotalVideo);
    }
    bool anyOff = false;
    // A channel that is disabled in the configuration counts as off too. With such a channel, each
    // request to switch on sends the layouts again.
    for (int i = 0; i < gTotalVideo; ++i) anyOff = anyOff || gWorking[i].enable == 0;
    if (!anyOff) return 0;
    memcpy(gWorking, gLayouts, sizeof gLayouts);
    return QENBB_SetDisplay(gHandle.load(), gLayouts, gTotalVideo);
}

int RECORD_KXR_SetDisplayReverse(int value) { return QENBB_SetDisplayReverse(gHandle.load(), 1, value); }

// Mode 1 means parking here, the opposite of the type argument of RECORD_KXR_MediaInit, where 1 is
// driving.
int SetBitrate(int recordMode) {
    RECORD_KXR_Log(1, "SetBitrate - Start(recordMode:%d)\n", recordMode);
    int r = 0;
    for (int ch = 0; ch < gTotalVideo; ++ch) {
        const int rate = recordMode == 1 ? gVR.video[ch].parkBitrate : gVR.video[ch].driveBitrate;
        // Kept in gMedia too, so that a later resend of the media configuration carries this rate
        // and not the earlier one.
        gMedia.video[ch].bitrate = rate;
        // A failing channel is logged and the loop goes on. The value returned is that of the last
        // channel, so an earlier failure is visible just in the log.
        r = QENBB_SetVBitRate(gHandle.load(), ch, rate, 0);
        if (r != 0) RECORD_KXR_Log(-1, "QENBB_SetVBRate (%d)ch failed ret(%d)\n", ch, r);
    }
    RECORD_KXR_Log(1, "SetBitrate - End\n");
    return r;
}

// Flag 1 lowers the bit rate of the FHD channels to 4000000; any other value gives all channels
// their driving rate again, whatever the mode. gVR is not changed by the lowering, which is what
// makes the way back possible.
int RECORD_KXR_SetBitrateMode(int flag) {
    RECORD_KXR_Log(1, "RECORD_KXR_SetBitrateMode - Start(flag:%d)\n", flag);
    RECORD_KXR_Log(1, "%d %d %d %d\n", kChannelClass[0], kChannelClass[1], kChannelClass[2], kChannelClass[3]);
    int r = 0;
    for (int ch = 0; ch < gTotalVideo; ++ch) {
        int rate;
        if (flag == 1) {
            if (kChannelClass[ch] != 0) continue;  // only the FHD channels go down
            rate = 4000000;
        } else {
            rate = gVR.video[ch].driveBitrate;
        }
        RECORD_KXR_Log(1, "i : %d , bitrate : %d\n", ch, rate);
        gMedia.video[ch].bitrate = rate;
        r = QENBB_SetVBitRate(gHandle.load(), ch, rate, 0);
    }
    RECORD_KXR_Log(1, "SetBitrate - End\n");
    return r;
}

// Picks the ISP data by a fixed order: a .bin file in the card's apifile folder, then the card's
// test ini, then the profile's entry for pictureType. A higher source hides the lower ones.
int RECORD_KXR_SetIsp(int pictureType, int profile) {
    static const char* const kProfiles[] = {
        "/mnt/blackbox/bin/isp-ini/linear/isp-config.ini", "/mnt/blackbox/bin/isp-ini/wdr/isp-config.ini",
        "/mnt/blackbox/bin/isp-ini/license-plate/isp-config.ini",
        "/mnt/blackbox/bin/isp-ini/ultra-night/isp-config.ini"};
    // Indexed by pictureType together with kTypeNames, so the two lists must keep the same order:
    // 2 reads the key "NORMAL_NV" and is logged as "night".
    static const char* const kTypeKeys[4] = {"NORMAL", "TIMELAPSE", "NORMAL_NV", "TIMELAPSE_NV"};
    static const char* const kTypeNames[4] = {"normal", "timelapse", "night", "night timelapse"};
    // An unknown profile falls back to the linear one, which also keeps the index below inside the
    // table.
    if (profile < 0 || profile > 3) {
        RECORD_KXR_Log(-1, "Unknown type of ISP! (%d)%s\n", profile, kProfiles[0]);
        profile = 0;
    }
    // Starts empty, so if the profile cannot be opened, the data and OPD taken from it are empty
    // and reach the engine as null.
    char entries[4][128] = {};
    char opd[128] = "";
    if (QZXUTIL_INI* ini = QZXUtil_INIOpen(kProfiles[profile])) {
        for (int t = 0; t < 4; ++t) QZXUtil_INIParseLine(ini, kTypeKeys[t], entries[t], sizeof entries[t]);
        QZXUtil_INIParseLine(ini, "OPD", opd, sizeof opd);
        QZXUtil_INIClose(ini);
    }
    std::string data = FirstBin("/mnt/mmc/apifile");
    int debug = 0;
    // The config.ini alone also turns the bench mode on. In that case data is still empty and the
    // ISP data comes from the sources below.
    gBench.store(!data.empty() || Exists("/mnt/mmc/apifile/config.ini"));
    if (gBench.load()) {
        // Bench mode: the ISP debug mode 8, and the media configuration goes
        // again with the ISP overlay.
        RecordSetIspDebugMode(8);
        debug = RecordGetIspDebugMode();
        SetBenchOverlay(gMedia.video[0]);
        // Sent again just when a configuration exists. Before the first media set-up nothing is
        // lost, because that set-up reads gBench itself.
        if (gMedia.videonum > 0) QENBB_SetMedia(gHandle.load(), &gMedia);
    }
    if (data.empty()) {
        if (Exists("/mnt/mmc/isp_config/v5_qx_normal_isp_data.ini")) {
            data = "/mnt/mmc/isp_config/v5_qx_normal_isp_data.ini";
        } else if (pictureType >= 0 && pictureType <= 3) {
            data = entries[pictureType];
        } else {
            RECORD_KXR_Log(-1, "ISP Data: Unknown Type (%d)\n", pictureType);
        }
    }
    RECORD_KXR_Log(1, "ISP[%d] Data : %s (%s)\n", 0, data.empty() ? "NONE" : data.c_str(),
                   pictureType >= 0 && pictureType <= 3 ? kTypeNames[pictureType] : "?");
    // The card's optimisation test file takes the profile's place.
    const std::string opdTest = RecordGetIspOpdFile();
    if (!opdTest.empty()) snprintf(opd, sizeof opd, "%s", opdTest.c_str());
    RECORD_KXR_Log(1, "ISP Set OPD: %s\n", opd);
    // Empty strings are passed as null. The others point into data and opd, which last until this
    // function returns.
    QENBB_ISP_PARAM isp{data.empty() ? nullptr : data.c_str(), 0, debug, opd[0] != '\0' ? opd : nullptr};
    return QENBB_SetISP(gHandle.load(), &isp);
}

int RECORD_KXR_PreviewStart() {
    // Preview can be asked for before any recording set-up. A driving configuration is then built
    // from the current settings, with the motion flags left at 0.
    if (gMedia.videonum == 0) {
        const CAMWRITER_INFO info = RecordGetInfo();
        RECORD_START_ARGS args{};
        args.timelapse = info.timelapse;
        args.volume = info.micVolume;
        args.mute = info.micMute;
        RECORD_KXR_MediaInit(1, info, args);
    }
    // Follows the media set-up because the layouts take their frame rates from it.
    RECORD_KXR_SetDisplay(0);
    return QENBB_PreviewStart(gHandle.load());
}

int RECORD_KXR_DeInit() {
    // The handle is swapped for null before the engine is taken down, so a thread calling
    // RECORD_KXR_Handle() meanwhile gets null rather than an engine that is going away. The next
    // RECORD_KXR_Init then makes a new one.
    QENBB_Deinit(gHandle.exchange(nullptr));
    // Sets videonum back to 0, which makes RECORD_KXR_PreviewStart build a fresh configuration.
    gMedia = QENBB_MEDIA_PARAM{};
    qen_deinit();
    RECORD_KXR_FileMan_DeInit();
    // Asks the system to write out buffered file data, after the file manager has shut down.
    sync();
    return 0;
}

int RECORD_KXR_MotionCallback(void* engine, int channel, int state) {
    (void)engine;
    return RecordMotionDetected(channel, state);
}

int RECORD_KXR_CapErrCallback(int channel, int error) {
    // Lets one capture error at a time through, so the log lines and resets of two channels do not
    // mix.
    std::lock_guard<std::mutex> lock(gCapErrMutex);
    RECORD_KXR_Log(-1, "%s(ch:%d, err:%d)\n", __func__, channel, error);
    // The reset attribute takes the number as text: written as a file, not
    // through a shell.
    if (Exists(kPipelineReset)) {
        RECORD_KXR_Log(0, "cmd: echo %d > %s\n", error, kPipelineReset);
        BoardWriteText(kPipelineReset, std::to_string(error) + "\n");
    }
    return 0;
}

// Returns 0 when the stop is absorbed here and 1 when it has been passed on to StopCallBack.
int RECORD_KXR_StopCallback(void* engine, int error, const char* text) {
    (void)engine;
    RECORD_KXR_Log(-1, "%s(err:%d)\n", __func__, error);
    if (error == 67) {
        // fetch_add gives the old count, so adding 1 makes it include this stop. The first four
        // are absorbed; the fifth and later ones are passed on until a stop with error 0 or 1
        // clears the count.
        if (gStop67.fetch_add(1) + 1 <= 4) return 0;
    } else if (error == 0 || error == 1) {
        gStop67.store(0);
        // Puts 0 into the attribute where RECORD_KXR_CapErrCallback writes its error number.
        if (Exists(kPipelineReset)) BoardWriteText(kPipelineReset, "0\n");
        return 0;
    }
    StopCallBack(error, text);
    return 1;
}

