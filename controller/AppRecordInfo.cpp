/*
 * Fills camwriterInfo from the settings store, the device drivers and the loop state, so that the
 * recorder can be configured with one record. AppRecordInfoUpdate does the full rebuild: it copies
 * the controller's mode out of MAINCTL_INFO, scans the rear cameras, then derives sizes,
 * durations, picture layout and image settings, some of them from values stored a few steps
 * earlier. AppHdrTimerCheck decides gHdrState, which the next rebuild turns into the HDR fields.
 * The record lock is taken again by helpers the rebuild calls, so it has to stay recursive; where
 * both locks are held, the info lock is the inner one.
 */
#include "AppRecordInfo.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppShared.h"
#include "AppUiThread.h"
#include "DeviceDrv.h"
#include "appprocess.h"
#include "history.h"
#include "setting.h"

namespace {

// Bounds the loop in FillChannels; the log lines print channels 0 to 2 and leave out the fourth.
constexpr int kChannels = 4;

// 0 none, 1 HDR, 2 linear; kept across rebuilds. App Ui thread.
int gHdrState = 0;

using Lock = std::lock_guard<std::recursive_mutex>;

// Takes no lock itself: the functions here hold AppRecordInfoLock() for as long as they use the
// reference.
CAMWRITER_INFO& R() { return camwriterInfo; }

// Puts the table in the state AppRearCamInfoUpdate counts up from. A width of -1 stands for none
// known, and index 0 for not connected, since connected cameras are numbered from 1.
void ClearRearTable() {
    R().rearTotal = 0;
    for (int ch = 0; ch < kRearChannels; ++ch) {
        R().rearConnect[ch] = 0;
        R().rearIndex[ch] = 0;
        R().rearResolution[ch] = -1;
    }
}

// The four outputs of a frame-rate getter into the channel's entries.
void Fps(int (*getter)(int, int*, int*, int*, int*), int ch, uint8_t* cap, uint8_t* enc, uint8_t* lapseCap,
         uint8_t* lapseEnc) {
    // Zeroed first, so an output the getter leaves alone is stored as 0. The casts below keep the
    // low eight bits: a rate of 300 would be stored as 44.
    int a = 0, b = 0, c = 0, d = 0;
    getter(ch, &a, &b, &c, &d);
    cap[ch] = static_cast<uint8_t>(a);
    enc[ch] = static_cast<uint8_t>(b);
    lapseCap[ch] = static_cast<uint8_t>(c);
    lapseEnc[ch] = static_cast<uint8_t>(d);
}

// Narrows to eight bits in the same way as Fps, so both values have to stay within 0 to 255.
void Gop(int (*getter)(int, int*, int*), int ch, uint8_t* gop, uint8_t* count) {
    int g = 0, p = 0;
    getter(ch, &g, &p);
    gop[ch] = static_cast<uint8_t>(g);
    count[ch] = static_cast<uint8_t>(p);
}

// Fills each channel without asking whether a camera is plugged in; that is told by the rear
// table.
void FillChannels() {
    CAMWRITER_INFO& r = R();
    for (int ch = 0; ch < kChannels; ++ch) {
        int cw = 0, chh = 0, dw = 0, dh = 0, pw = 0, ph = 0;
        GetCameraResolution(ch, &cw, &chh, &dw, &dh, &pw, &ph);
        r.resolution.captureWidth[ch] = cw;
        r.resolution.captureHeight[ch] = chh;
        r.resolution.driveEncWidth[ch] = dw;
        r.resolution.driveEncHeight[ch] = dh;
        r.resolution.parkEncWidth[ch] = pw;
        r.resolution.parkEncHeight[ch] = ph;
        Fps(GetDriveFPSValue, ch, r.fps.driveCapFPS, r.fps.driveEncFPS, r.timelapse.timelapseDriveCapFPS,
            r.timelapse.timelapseDriveEncFPS);
        Fps(GetParkFPSValue, ch, r.fps.parkCapFPS, r.fps.parkEncFPS, r.timelapse.timelapseParkCapFPS,
            r.timelapse.timelapseParkEncFPS);
        r.timelapse.timelapseDrivePlayFPS[ch] = static_cast<uint8_t>(GetDriveTimelapsePlayFPSValue(ch));
        r.timelapse.timelapseParkPlayFPS[ch] = static_cast<uint8_t>(GetParkTimelapsePlayFPSValue(ch));
        Gop(GetDriveTimelapseGOP_P_Value, ch, r.timelapse.timelapseDriveGOP, r.timelapse.timelapseDrivePCnt);
        Gop(GetParkTimelapseGOP_P_Value, ch, r.timelapse.timelapseParkGOP, r.timelapse.timelapseParkPCnt);
    }
}

void LogTimelapse(const char* mode, int on, int duration, const uint8_t* cap, const uint8_t* enc, const uint8_t* play,
                  const uint8_t* gop, const uint8_t* pcnt) {
    APP_LOG(0,
            "timelapse %s(%d,%dsec) capfps:%d/%d/%d,encfps:%d/%d/%d,playfps:%d/%d/%d,gop:%d/%d/%d,"
            "pcnt:%d/%d/%d\n",
            mode, on, duration, cap[0], cap[1], cap[2], enc[0], enc[1], enc[2], play[0], play[1], play[2], gop[0],
            gop[1], gop[2], pcnt[0], pcnt[1], pcnt[2]);
}

void LogBuild() {
    const CAMWRITER_INFO& r = R();
    const CAMWRITER_RESOLUTION& s = r.resolution;
    APP_LOG(0,
            "resolution Cap(%dX%d)Drv(%dX%d)Prk(%dX%d) Cap(%dX%d)Drv(%dX%d)Prk(%dX%d) "
            "Cap(%dX%d)Drv(%dX%d)Prk(%dX%d)\n",
            s.captureWidth[0], s.captureHeight[0], s.driveEncWidth[0], s.driveEncHeight[0], s.parkEncWidth[0],
            s.parkEncHeight[0], s.captureWidth[1], s.captureHeight[1], s.driveEncWidth[1], s.driveEncHeight[1],
            s.parkEncWidth[1], s.parkEncHeight[1], s.captureWidth[2], s.captureHeight[2], s.driveEncWidth[2],
            s.driveEncHeight[2], s.parkEncWidth[2], s.parkEncHeight[2]);
    const CAMWRITER_FPS& f = r.fps;
    APP_LOG(0, "fps DRIVE capfps:%d/%d/%d,encfps:%d/%d/%d PARK capfps:%d/%d/%d,encfps:%d/%d/%d\n", f.driveCapFPS[0],
            f.driveCapFPS[1], f.driveCapFPS[2], f.driveEncFPS[0], f.driveEncFPS[1], f.driveEncFPS[2], f.parkCapFPS[0],
            f.parkCapFPS[1], f.parkCapFPS[2], f.parkEncFPS[0], f.parkEncFPS[1], f.parkEncFPS[2]);
    // The durations are kept in milliseconds and the division drops the rest: 1500 prints as 1sec.
    APP_LOG(0, "duration DRIVE(%dsec),EVENT(%dsec,%dsec),PARK(%dsec,%dsec),USER(%dsec,%dsec),PARKEVENT(%dsec,%dsec)\n",
            r.durationDrive / 1000, r.durationEvent[0] / 1000, r.durationEvent[1] / 1000, r.durationPark[0] / 1000,
            r.durationPark[1] / 1000, r.durationUser[0] / 1000, r.durationUser[1] / 1000,
            r.durationParkEvent[0] / 1000, r.durationParkEvent[1] / 1000);
    const CAMWRITER_TIMELAPSE& t = r.timelapse;
    LogTimelapse("DRIVE", t.timelapseDrive, t.timelapseDriveDuration, t.timelapseDriveCapFPS, t.timelapseDriveEncFPS,
                 t.timelapseDrivePlayFPS, t.timelapseDriveGOP, t.timelapseDrivePCnt);
    LogTimelapse("PARK", t.timelapsePark, t.timelapseParkDuration, t.timelapseParkCapFPS, t.timelapseParkEncFPS,
                 t.timelapseParkPlayFPS, t.timelapseParkGOP, t.timelapseParkPCnt);
    for (int sd = 0; sd < 2; ++sd) {
        const CAMWRITER_SD_RATIO& q = r.sdRatio[sd];
        APP_LOG(0, "SD%d ratio - Drive:%d, Event:%d, Park:%d, Manual:%d/%d, EJpeg:%d, UJpeg:%d\n", sd, q.ratioDrive,
                q.ratioEvent, q.ratioPark, q.ratioManual, q.numManual, q.numEventJpeg, q.numUserJpeg);
        APP_LOG(0, "SD%d enable - Drive:%d, Event:%d, Park:%d, Manual:%d, EJpeg:%d, UJpeg:%d\n", sd, q.infEnable,
                q.evtEnable, q.parkEnable, q.userEnable, q.ejpegEnable, q.ujpegEnable);
    }
}

// Image settings: the HDR timer, or the card's HDR switch when it set one.
uint8_t ImageSettings(int hdrOverride) {
    CAMWRITER_ISP_SETTING& isp = R().ispSetting;
    // A negative override means that the card set no switch. Otherwise 1 gives HDR and any other
    // value none, and the timer fields keep what the previous build left in them.
    if (hdrOverride >= 0) return hdrOverride == 1 ? 1 : 0;
    uint8_t wdr;
    isp.HdrTimerEnable = static_cast<uint8_t>(GetHdrTimer());
    // The all-day setting goes before the timer: even with the timer enabled, wdr then comes from
    // the front camera setting and the timer value is 0.
    if (GetHdrAlwaysTime() == 1) {
        isp.HdrTimerValue = 0;
        isp.hdrAlways = 1;
        wdr = static_cast<uint8_t>(GetFrontWDRValue());
    } else {
        isp.hdrAlways = 0;
        if (isp.HdrTimerEnable != 0) {
            isp.HdrTimerValue = static_cast<uint8_t>(gHdrState);
            // Only state 2 (linear) turns HDR off. State 0, nothing chosen yet, gives a timer
            // value of 0 but still wdr 1.
            wdr = gHdrState == 2 ? 0 : 1;
        } else {
            isp.HdrTimerValue = 0;
            wdr = static_cast<uint8_t>(GetFrontWDRValue());
        }
    }
    APP_LOG(0, "HdrTimerEnable : %d, HdrTimerValue : %d\n", isp.HdrTimerEnable, isp.HdrTimerValue);
    return wdr;
}

uint8_t NightVision(int recordMode, int forced) {
    // The forced value wins in both modes. Without it, driving gives 0 and parking takes the
    // fourth sensor setting of channel 0.
    if (forced != 0) return 1;
    // Changes the wording of the log and not the result. It reads the timelapse fields, which the
    // rebuild must have stored before this call.
    const bool timelapse = recordMode == 0 ? R().timelapse.timelapseDrive > 0 : R().timelapse.timelapsePark > 0;
    const char* kind = timelapse ? "timelapse" : "normal";
    if (recordMode == 0) {
        APP_LOG(0, "[%s night vision off in driving!!]\n", kind);
        return 0;
    }
    uint8_t sensor[4] = {};
    GetSensorSettingValue(0, sensor);
    APP_LOG(0, "[%s night vision %s in parking!!]\n", kind, sensor[3] != 0 ? "on" : "off");
    return sensor[3];
}

void ReadClock() {
    struct tm t;
    memset(&t, 0, sizeof t);
    CRtc* rtc = rtcDrv;
    // The system time stands in when there is no clock driver or its read does not report 1.
    if (rtc == nullptr || rtc->GetTime(&t) != 1) Clock_GetSystemTimeTM(&t);
    R().rtcTm = CalendarTimeFromTm(t);
}

}  // namespace

// Builds the record but sends nothing; the caller sends the command that carries it. Drivers that
// may be absent are skipped, and their fields keep the values of the previous build.
void AppRecordInfoUpdate(int init, int liveOnly) {
    int recordMode, tempOn, memoryAssign;
    {
        // Copied out in one go and released before the record lock is taken. Holding it on would
        // reverse the lock order used further down and could deadlock.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        recordMode = AppGetInfo()->recordMode;
        tempOn = AppGetInfo()->tempOn;
        memoryAssign = AppGetInfo()->memoryAssignArg;
    }
    Lock lock(AppRecordInfoLock());
    CAMWRITER_INFO& r = R();
    if (CSDcard* sd = sdcardDrv) sd->GetDiskInfo(0, r.sdDiskInfo);
    r.recordMode = recordMode;
    AppRearCamInfoUpdate();
    // Has to follow the scan, which would fill the table again, and come before the first use of
    // rearTotal. With the table cleared, the fixed size is asked for one camera and, unless
    // live-only, the default picture layout is used.
    if (recordMode == 1 && GetParkRearCameraUseValue() == 0) {
        APP_LOG(0, "Park Rear Cam Disable.\n");
        AppRearCamInfoDump(0);
        ClearRearTable();
        std::lock_guard<std::mutex> infoLock(AppInfoLock());
        for (int ch = 0; ch < kRearChannels; ++ch) AppGetInfo()->rearResolution[ch] = 0;
    }
    // Stored before LogBuild and NightVision, which both read them.
    r.timelapse.timelapseDrive = static_cast<uint8_t>(GetDriveTypeValue());
    r.timelapse.timelapsePark = static_cast<uint8_t>(GetParkTypeValue());
    FillChannels();
    AppMotionInfoUpdate();
    r.memoryManage = 0;
    GetRecordVideoBitrateValue(&r.bitrate);
    // The front camera is the added one: two rear cameras ask for the size of 3 channels.
    GetRecordFixedSize(r.fixedSizeMode, r.rearTotal + 1, &r.fixedSize, &r.durationDrive);
    GetMemorySpaceAssignRatio(memoryAssign, r.sdRatio);
    // Both timelapse getters take the address of durationDrive, which GetRecordFixedSize was given
    // too, so changing the order of these calls may change the duration the recorder gets.
    r.timelapse.timelapseDriveDuration = GetDriveTimelapseDurationValue(&r.durationDrive);
    r.timelapse.timelapseParkDuration = GetParkTimelapseDurationValue(&r.durationDrive);
    LogBuild();
    r.fixedEnable = 1;

    r.pip.pipType = static_cast<uint8_t>(GetPIPTypeValue(r.rearTotal));
    r.pip.pipPosition = static_cast<uint8_t>(GetPIPPosValue());
    // Live-only goes first and replaces the picture type read from the settings just above; the
    // position setting stays as it was read.
    if (liveOnly > 0) {
        GetPipLiveOnlyPositionValue(liveOnly, &r.pip.front, r.pip.rear);
        r.pip.pipType = 2;
    } else if (r.rearTotal > 0) {
        GetPipPositionValue(r.rearTotal, &r.pip.front, r.pip.rear, recordMode);
    } else {
        GetPipDefaultPositionValue(r.rearTotal, &r.pip.front, r.pip.rear);
    }

    r.adasParam.bonnetY = 0;
    r.adasParam.centerX = 0;
    r.tempOn = static_cast<uint8_t>(tempOn);
    r.adas = 0;
    r.adasParam.ldwsLeftAngle = 0;
    r.adasParam.ldwsRightAngle = 0;
    r.adasParam.heightOffset_init = 0;
    r.adasParam.vertex_box_vgap = 0;
    r.adasParam.vertex_box_hgap = 0;
    r.adasParam.ldwsDebug = 0;
    r.adasParam.stopngoDebug = 0;
    // Each rebuild drops the stop reason, so SetRecordOffReason has to come after the last rebuild
    // before a stop.
    r.offReason = 0;

    if (CMic* mic = micDrv) {
        r.micVolume = static_cast<uint8_t>(mic->GetVolume());
        r.micMute = static_cast<uint8_t>(mic->GetMute());
    }
    r.speedUnit = static_cast<uint8_t>(GetGpsSpeedTypeValue());

    const AppLoopState& state = AppState();
    r.ispSetting.wdr = ImageSettings(state.hdrOverride);
    r.ispSetting.nightVision = NightVision(recordMode, state.forcedNightVision);
    r.ispSetting.reserved1 = 0;
    APP_LOG(0, "init:%d,liveOnly:%d,pipType:%d,pipPosition:%d,tempOn:%d,adas:%d,offReason:%d,wdr:%d\n", init,
            liveOnly, r.pip.pipType, r.pip.pipPosition, r.tempOn, r.adas, r.offReason, r.ispSetting.wdr);
    AppRearCamInfoDump(0);
    // With any other init, rtcTm keeps the time of an earlier build.
    if (init == 1) ReadClock();
}

// Numbers the connected cameras in channel order, without gaps. If only the second channel is
// connected, rearTotal is 1 and that channel's rearIndex is 1, not 2. The widths are also copied
// to MAINCTL_INFO.
void AppRearCamInfoUpdate() {
    Lock lock(AppRecordInfoLock());
    ClearRearTable();
    CRearCam* rear = rearcamDrv;
    for (int ch = 0; ch < kRearChannels; ++ch) {
        const int connected = DeviceDrvRearCamConnect(ch);
        R().rearConnect[ch] = static_cast<uint8_t>(connected);
        // A connected camera without a driver to ask gets the width -1 but is still counted in
        // rearTotal.
        const int width = connected != 0 && rear != nullptr ? rear->GetRearResolution(ch) : -1;
        if (connected == 0) {
            // An unplugged camera leaves no width behind in either record.
            std::lock_guard<std::mutex> infoLock(AppInfoLock());
            AppGetInfo()->rearResolution[ch] = -1;
            continue;
        }
        R().rearResolution[ch] = width;
        {
            std::lock_guard<std::mutex> infoLock(AppInfoLock());
            AppGetInfo()->rearResolution[ch] = width;
        }
        R().rearTotal = static_cast<uint8_t>(R().rearTotal + 1);
        R().rearIndex[ch] = R().rearTotal;
    }
}

void AppMotionInfoUpdate() {
    Lock lock(AppRecordInfoLock());
    CAMWRITER_MOTION& m = R().motion;
    memset(&m, 0, sizeof m);
    // With any other park mode the cleared block stays as it is, so motion is off for the front
    // and each rear channel.
    if (GetParkModeValue() == 0) GetMotionThresoldValue(&m);
    APP_LOG(0, "+++++++++++++++++++++++++++++++++++++++++++++++++\n");
    APP_LOG(0, "Front(%d/%d) Motion Event %s\n", m.frontMotionParam[0], m.frontMotionParam[1],
            m.frontMotionSense != 0 ? "Enable" : "Disable");
    for (int ch = 0; ch < kRearChannels; ++ch) {
        APP_LOG(0, "Rear[%d](%d/%d) Motion Event %s\n", ch, m.rearMotionParam[ch][0], m.rearMotionParam[ch][1],
                m.rearMotionSense[ch] != 0 ? "Enable" : "Disable");
    }
    APP_LOG(0, "+++++++++++++++++++++++++++++++++++++++++++++++++\n");
}

// With init 0 this is the running check, which may restart the recording; a non-zero init only
// settles gHdrState for the build that follows.
void AppHdrTimerCheck(int init, int acc) {
    const int timer = GetHdrTimer();
    const int sunrise = GetSunriseTIme();
    const int sunset = GetSunsetTIme();
    const int always = GetHdrAlwaysTime();
    const int wdr = GetFrontWDRValue();
    // HDR all day needs no look at the clock; the state is set without a rebuild or restart.
    if (always == 1) {
        gHdrState = 1;
        return;
    }
    if (wdr != 1 || always != 0) return;
    int recordStatus, recordMode, eventStatus;
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        recordStatus = AppGetInfo()->recordStatus;
        recordMode = AppGetInfo()->recordMode;
        eventStatus = AppGetInfo()->eventStatus;
    }
    // The running check needs the timer on and a recording to restart; the check with a non-zero
    // init passes without either.
    if (init == 0 && !(timer == 1 && recordStatus != 0)) return;
    struct tm now;
    memset(&now, 0, sizeof now);
    Clock_GetSystemTimeTM(&now);
    int value;
    {
        Lock lock(AppRecordInfoLock());
        value = R().ispSetting.HdrTimerValue;
    }
    APP_LOG(0, "hdr timer : %d, %d ~ %d, drive_sip : %d\n", timer, sunrise, sunset, 1);
    APP_LOG(0, "Current Time - %04d/%02d/%02d - %02d:%02d:%02d\n", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
            now.tm_hour, now.tm_min, now.tm_sec);
    APP_LOG(0, "hdrValue : %d, camwriterInfo.ispSetting.HdrTimerValue  : %d ", gHdrState, value);
    // Switching is held back with the ignition off, in parking and during an event, so the restart
    // below does not cut into an event recording.
    if (!(acc == 1 && recordMode == 0 && eventStatus == 0)) {
        APP_LOG(0, "HDR TImer Skip - 2\n");
        return;
    }
    // Compares whole hours and expects sunrise before sunset. With 6 and 18, hours 0 to 5 and 18
    // to 23 are night, and 6 to 17 are day.
    const bool night = now.tm_hour < sunrise || now.tm_hour >= sunset;
    // Acts only when the wanted state differs from the current one; state 0 differs from both, so
    // the first check that gets here makes a choice.
    if (night ? (gHdrState == 0 || gHdrState == 2) : (gHdrState == 0 || gHdrState == 1)) {
        APP_LOG(0, night ? "Go to HDR Mode\n" : "Go to Linear Mode\n");
        gHdrState = night ? 1 : 2;
    } else {
        APP_LOG(0, "HDR TImer Skip - 1\n");
        return;
    }
    if (init != 0) return;
    Lock lock(AppRecordInfoLock());
    // ImageSettings reads gHdrState in this rebuild, so the new state must be set by now. The lock
    // is kept until the command is sent, so that no other change slips into the record.
    AppRecordInfoUpdate(0, 0);
    DeviceDrvSensorDisable();
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART);
}

int AppGetHdrState() { return gHdrState; }

// Takes effect with the next rebuild; nothing is sent to the recorder here.
void AppSetHdrState(int state) { gHdrState = state; }

int AppGetRearConnect() {
    std::lock_guard<std::mutex> lock(AppInfoLock());
    return AppGetInfo()->rearConnect;
}

void AppRearCamInfoDump(int level) {
    Lock lock(AppRecordInfoLock());
    const CAMWRITER_INFO& r = R();
    for (int ch = 0; ch < kRearChannels; ++ch) {
        APP_LOG(level, "Total:%d,rearConnect[%d]:%d,rearIndex[%d]:%d,rearResolution[%d]:%d\n", r.rearTotal, ch,
                r.rearConnect[ch], ch, r.rearIndex[ch], ch, r.rearResolution[ch]);
    }
}

void SetRecordOffReason(int reason) {
    {
        Lock lock(AppRecordInfoLock());
        R().offReason = static_cast<uint8_t>(reason);
        APP_LOG(0, "SetRecordOffReason:%d\n", reason);
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_OFFREASON_UPDATE);
    }
    // Called after the record lock is released, so the history call does not hold up users of
    // camwriterInfo.
    history_set_off(reason);
}
