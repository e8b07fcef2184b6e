// Engine start: the start record from the information record and the start
// arguments, then the engine start and, once, the network service.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BoardPath.h"
#include "RecordEvent.h"
#include "RecordKxr.h"
#include "RecordNet.h"
#include "RecordShared.h"
#include "vflist.h"

namespace {

// The start record whose address RECORD_KXR_Start passes to the engine. Each start resets it, then
// fills it in steps: mode, cards, time-lapse, start state, display and streaming. FirstCardWith
// and LogStart read it directly, and code elsewhere gets a const reference from
// RECORD_KXR_StartParam. It has static storage, so it outlives the call that hands out its
// address.
QENBB_START_PARAM gStart{};

// snprintf cuts a text that is too long to size - 1 characters and still ends it with a NUL, so
// size must be that of the whole destination array.
void Copy(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src); }

// These three fill the callback slots when vflist_supported returns 2. The slots then hold a real
// function that ignores its arguments and returns 0.
int NoName(void*, int, int, const struct tm*, char*) { return 0; }
int NoDone(void*, int, const char*, int, int) { return 0; }
int NoJpgDone(void*, int, const char*, int, int, int) { return 0; }

// Packs the enabled kinds into the bits used for rtype: 1 continuous, 2 event, 4 park, 8 manual.
// Continuous and park together give 1 | 4 = 5. An enable of zero or below counts as off.
int KindBits(const CAMWRITER_SD_RATIO& r) {
    return (r.infEnable > 0 ? 1 : 0) | (r.evtEnable > 0 ? 2 : 0) | (r.parkEnable > 0 ? 4 : 0) |
           (r.userEnable > 0 ? 8 : 0);
}

// Fills one card slot and marks it enabled. It relies on the reset at the top of RECORD_KXR_Start:
// when vflist_supported returns 3, the callback slots are not written here and keep their null
// values.
void FillCard(QENBB_STORAGE_PARAM& s, int index, const CAMWRITER_INFO& info, void* fileman, int rtype) {
    Copy(s.name, sizeof s.name, index == 0 ? "SD-1" : "SD-2");
    s.index = index;
    s.enable = 1;
    s.infdur = info.durationDrive;
    // Only the first card gets a fallback length; a zero on the second card stays zero.
    if (index == 0 && s.infdur == 0) s.infdur = 60000;
    // Each pair is {pre-time, length}.
    s.prvevt = info.durationEvent[0];
    s.evtdur = info.durationEvent[1];
    s.prvprk = info.durationPark[0];
    s.prkdur = info.durationPark[1];
    s.prvusr = info.durationUser[0];
    s.usrdur = info.durationUser[1];
    s.margin = 10000;
    s.marginLow = 5000;
    s.fileformat = 0;
    // The naming and done callbacks, unless the recording-list library names
    // files itself (2: do-nothing ones) or wants none (3).
    const int list = vflist_supported(nullptr);
    if (list == 2) {
        for (auto& g : s.getname) g = NoName;
        for (auto& g : s.getjpgname) g = NoName;
        for (auto& d : s.done) d = NoDone;
        for (auto& d : s.jpgdone) d = NoJpgDone;
        s.thumbnail = RECORD_KXR_ThumbnailCapture;
    } else if (list != 3) {
        for (auto& g : s.getname) g = RECORD_KXR_FileMan_GetFileName;
        for (auto& g : s.getjpgname) g = RECORD_KXR_FileMan_GetJpgFileName;
        s.thumbnail = RECORD_KXR_ThumbnailCapture;
        for (auto& d : s.done) d = RECORD_KXR_FileMan_RecDone;
        for (auto& d : s.jpgdone) d = RECORD_KXR_FileMan_JpgRecDone;
    }
    s.fileman = fileman;
    s.rtype = rtype;
    // Both cards begin in standby; RECORD_KXR_Start later moves at most one of them to drive or
    // park.
    s.startrtype = QENBB_STATUS_STANDBY;
    s.flag128 = 1;
    s.value164 = 209715200;
    s.nooverfile = 1;
    s.delshortinf = 0;
    Copy(s.maker, sizeof s.maker, "QX&");
    s.storagecheck = RECORD_KXR_StorageCheck;
}

// Returns the lowest index of an enabled card that has the kind bit, or -1 if there is none. It
// reads the slots in gStart, so it is of use only after FillCard has run for the cards.
int FirstCardWith(int bit) {
    for (int c = 0; c < QENBB_MAX_STORAGE; ++c) {
        if (gStart.storage[c].enable && (gStart.storage[c].rtype & bit)) return c;
    }
    return -1;
}

void LogStart() {
    RECORD_KXR_Log(2, "Recordparam.usemd                 - %d\n", gStart.usemd);
    for (int c = 0; c < QENBB_MAX_STORAGE; ++c) {
        const QENBB_STORAGE_PARAM& s = gStart.storage[c];
        RECORD_KXR_Log(2, "Recordparam.storage[%d].enable     - %d\n", c, s.enable);
        RECORD_KXR_Log(2, "Recordparam.storage[%d].infdur     - %d\n", c, s.infdur);
        RECORD_KXR_Log(2, "Recordparam.storage[%d].rtype      - %d\n", c, s.rtype);
        RECORD_KXR_Log(2, "Recordparam.storage[%d].startrtype - %d\n", c, s.startrtype);
    }
}

}  // namespace

// Hands out the live record, not a copy: its contents change during the next RECORD_KXR_Start,
// with no lock around them. Before the first start it is all zero.
const QENBB_START_PARAM& RECORD_KXR_StartParam() { return gStart; }

// Gives 0 for wdr 0, and also for wdr 1 when the timer is enabled with the value 2. The other
// cases give 1: wdr 1 with timer value 1, for example, or wdr 2 whatever the timer holds.
int RECORD_KXR_HdrProfile(const CAMWRITER_ISP_SETTING& isp) {
    if (isp.wdr == 1) return isp.HdrTimerEnable && isp.HdrTimerValue == 2 ? 0 : 1;
    return isp.wdr != 0 ? 1 : 0;
}

// Writes the framebuffer fields only after both the open and the ioctl have succeeded, so on -1
// they keep their earlier values. RECORD_KXR_Start does not check the result and goes on to start
// the engine.
int RECORD_KXR_GetFbInfo() {
    const char* dev = "/dev/fb0";
    int fd = BoardOpen(dev, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        RECORD_KXR_Log(1, "open (%s) failed!\n", dev);
        return -1;
    }
    fb_var_screeninfo v{};
    if (ioctl(fd, FBIOGET_VSCREENINFO, &v) != 0) {
        // errno is logged before the close, which could overwrite it.
        RECORD_KXR_Log(-1, "ioctl (FBIOGET_VSCREENINFO) failed! (%d:%s)\n", errno, strerror(errno));
        close(fd);
        return -1;
    }
    close(fd);
    Copy(gStart.fbdev, sizeof gStart.fbdev, dev);
    gStart.fbxres = static_cast<int32_t>(v.xres);
    gStart.fbyres = static_cast<int32_t>(v.yres);
    gStart.fbrotate = static_cast<int32_t>(v.rotate);
    gStart.fbbpp = static_cast<int32_t>(v.bits_per_pixel);
    return 0;
}

// Type 1 starts driving, type 4 parking. The order matters: the kind table gets its time-lapse
// lengths first, the card slots are filled next, and only then can time-lapse and start state be
// given to a card that records the kind. A kind without a card is logged and the start goes on; a
// failing QENBB_Start ends it, and its code is returned.
int RECORD_KXR_Start(int type, const RECORD_START_ARGS& args) {
    const CAMWRITER_INFO info = RecordGetInfo();
    const CAMWRITER_TIMELAPSE& tl = args.timelapse;
    // Clears what an earlier start left behind, such as the time-lapse flags, which are set
    // further down but not cleared there.
    gStart = QENBB_START_PARAM{};
    RECORD_KXR_ClearFastStop();
    RECORD_KXR_Log(1,
                   "Start(%d) - type:%d,timelapseDrive:%d,timelapsePark:%d,fmd:%d,adas:%d,fBit:%d(%d M)/%d(%d M),"
                   "memory:%d,volume:%d,mute:%d\n",
                   type, type, tl.timelapseDrive, tl.timelapsePark, args.frontMotion, args.adas, args.driveBitrate[0],
                   args.driveBitrate[0] / 1000000, args.parkBitrate[0], args.parkBitrate[0] / 1000000,
                   args.memoryManage, args.volume, args.mute);
    for (int i = 0; i < 4; ++i) {
        RECORD_KXR_Log(1, "Start - rmd%d:%d,r%dBit:%d(%d M)/%d(%d M)\n", i, args.rearMotion[i], i,
                       args.driveBitrate[i], args.driveBitrate[i] / 1000000, args.parkBitrate[i],
                       args.parkBitrate[i] / 1000000);
    }

    // Time-lapse in the kind table.
    RECORD_STORAGE_SETTING& st = RecordVRParam().storage;
    // The first card's rows as RECORD_KXR_StorageInit lays them out: 0 is continuous, 2 is park.
    RECORD_STORAGE_ROW* rows = st.row[0];
    // The table outlives a start, so flags and frame rates go back to their defaults before the
    // new settings are applied.
    st.drive_timelapse = st.park_timelapse = 0;
    for (int i = 0; i < 4; ++i) st.drive_timelapse_fps[i] = st.park_timelapse_fps[i] = 15;
    if (tl.timelapseDrive && rows[0].enable) {
        // A setting of 60 is stored as 60000. The card slot's timeinfdur is copied from this field
        // later.
        rows[0].timelapseDuration = tl.timelapseDriveDuration * 1000;
        st.drive_timelapse = 1;
        for (int i = 0; i < 4; ++i) st.drive_timelapse_fps[i] = tl.timelapseDrivePlayFPS[i];
        RECORD_KXR_Log(1, "KXR SD0 Set Drive Timelapse(fps:%d, dur:%d)\n", tl.timelapseDrivePlayFPS[0],
                       rows[0].timelapseDuration);
    }
    if (tl.timelapsePark && rows[2].enable) {
        rows[2].timelapseDuration = tl.timelapseParkDuration * 1000;
        st.park_timelapse = 1;
        for (int i = 0; i < 4; ++i) st.park_timelapse_fps[i] = tl.timelapseParkPlayFPS[i];
        RECORD_KXR_Log(1, "KXR SD0 Set Park Timelapse(fps:%d, dur:%d)\n", tl.timelapseParkPlayFPS[0],
                       rows[2].timelapseDuration);
    }
    // This check only writes to the log; the start state is chosen once the card slots are filled.
    if (type == 1 && rows[0].enable) {
        RECORD_KXR_Log(1, "KXR SD0 Start Drive\n");
    } else if (type == 4 && rows[2].enable) {
        RECORD_KXR_Log(1, "KXR SD0 Start Park\n");
    } else {
        RECORD_KXR_Log(-1, type == 1 ? "[ERROR] KXR Start Drive Error\n" : "[ERROR] KXR Start Park Error\n");
    }

    // ISP profile for the started mode.
    const bool lapse = type == 1 ? tl.timelapseDrive != 0 : tl.timelapsePark != 0;
    // The first argument is 0 for neither, 1 for time-lapse, 2 for night vision and 3 for both.
    RECORD_KXR_SetIsp((info.ispSetting.nightVision ? 2 : 0) + (lapse ? 1 : 0), RECORD_KXR_HdrProfile(info.ispSetting));

    // Media.
    gStart.parkmode = info.recordMode == 1 ? 1 : 0;
    gStart.previewuse = 1;
    RECORD_KXR_MediaReconfigBitrate(args.driveBitrate, args.parkBitrate);
    RECORD_KXR_MediaInit(type, info, args);
    RECORD_KXR_Log(1, "KXR Start initdropms:%d\n", 0);

    // Cards: a kind on both cards is recorded on card 1.
    const int card1Bits = KindBits(info.sdRatio[0]);
    FillCard(gStart.storage[0], 0, info, RECORD_KXR_FileManHandle(0), card1Bits);
    // Without a handle for the second card its slot stays off, and FirstCardWith passes over it.
    if (void* fm2 = RECORD_KXR_FileManHandle(1)) {
        // With card 1 at 7 (continuous, event, park) and card 2 set to 12 (park, manual), 12 & ~7
        // leaves 8, so card 2 records manual files alone.
        FillCard(gStart.storage[1], 1, info, fm2, KindBits(info.sdRatio[1]) & ~card1Bits);
    } else {
        gStart.storage[1].enable = 0;
    }
    // The parking time-lapse setting turns this off even when the start type is driving.
    gStart.usemd = tl.timelapsePark ? 0 : 1;
    gStart.stopcb = RECORD_KXR_StopCallback;
    gStart.handle = RECORD_KXR_Handle();
    gStart.integrity = 0;

    if (tl.timelapseDrive) {
        const int c = FirstCardWith(1);
        if (c >= 0) {
            QENBB_STORAGE_PARAM& s = gStart.storage[c];
            s.inf_timelapse = 1;
            s.inf_timelapse_fps = tl.timelapseDrivePlayFPS[0];
            s.inf_timelapse_pcnt = tl.timelapseDrivePCnt[0];
            s.timeinfdur = rows[0].timelapseDuration;
            RECORD_KXR_Log(1, c == 0 ? "KXR SD0 Set Timelapse(%d)\n" : "KXR SD1 Set Timelapse(%d)\n", s.timeinfdur);
        }
    }
    if (tl.timelapsePark) {
        const int c = FirstCardWith(4);
        if (c >= 0) {
            QENBB_STORAGE_PARAM& s = gStart.storage[c];
            s.timelapse = 1;
            s.timelapse_fps = tl.timelapseParkPlayFPS[0];
            s.timelapse_pcnt = tl.timelapseParkPCnt[0];
            s.timelapse_dur = rows[2].timelapseDuration;
            s.prvprk = 0;  // time-lapse parking has no pre-recording
        }
    }
    if (type == 1) {
        const int c = FirstCardWith(1);
        if (c >= 0) {
            gStart.storage[c].startrtype = QENBB_STATUS_DRIVE;
            RECORD_KXR_Log(1, c == 0 ? "KXR SD0 Start Drive\n" : "KXR SD1 Start Drive\n");
        } else {
            RECORD_KXR_Log(-1, "[ERROR] KXR Start Drive Error\n");
        }
    } else if (type == 4) {
        const int c = FirstCardWith(4);
        if (c < 0) {
            RECORD_KXR_Log(-1, tl.timelapsePark ? "[ERROR] KXR Start Timelapse Error\n" : "[ERROR] KXR Start Motion Error\n");
        } else if (tl.timelapsePark) {
            gStart.storage[c].startrtype = QENBB_STATUS_PARK;
            RECORD_KXR_Log(1, c == 0 ? "KXR SD0 Set Timelapse(%d)\n" : "KXR SD1 Set Timelapse(%d)\n",
                           gStart.storage[c].timelapse_dur);
        } else {
            // Parking without time-lapse leaves the card in standby; QENBB_STATUS_PARK is used for
            // time-lapse parking.
            gStart.storage[c].startrtype = QENBB_STATUS_STANDBY;
            RECORD_KXR_Log(1, c == 0 ? "KXR SD0 Start Motion\n" : "KXR SD1 Start Motion\n");
        }
    }
    Copy(gStart.maker, sizeof gStart.maker, "QX&");
    gStart.value596 = 1;
    gStart.flag617 = 1;
    gStart.flag755 = 1;
    gStart.flag757 = 1;
    gStart.flag758 = 1;
    LogStart();

    RECORD_KXR_SetDisplay(0);
    RECORD_KXR_GetFbInfo();
    RECORD_KXR_FileMan_Refresh();
    gStart.streaming = RecordVRParam().video[0].wifi;
    memcpy(gStart.streamcodec, "H264", 4);  // a fourcc, no NUL
    gStart.streamwidth = 960;
    gStart.streamheight = 540;
    gStart.streambitrate = 2097152;

    const int r = QENBB_Start(RECORD_KXR_Handle(), &gStart);
    // A failed start is reported and returned here, before the network service is touched.
    if (r != 0) {
        RECORD_KXR_Log(-1, "QENBB_Start failed ret(%d)\n", r);
        ErrorReport(-1);
        return r;
    }
    // Comes after the engine start because the stream is started on the engine's handle. The HTTP
    // service is started first, then the stream.
    if (gStart.streaming) {
        QZX_HTTP_PARAM http{};
        http.port = 80;
        http.sessionTimeMs = 60000;
        http.root = "/mnt/mmc";
        http.request = RECORD_NET_HttpContextProc;
        http.sessionTimeout = RECORD_NET_SessionTimeout;
        RECORD_NET_HttpStart(&http);
        RECORD_NET_StreamStart(RECORD_KXR_Handle());
    }
    RECORD_KXR_Log(1, "Start - End\n");
    return r;
}
