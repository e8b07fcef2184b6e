/*
 * Decides which event recordings may start and tracks the one that runs. A trigger is checked
 * against a copy of the shared state, the protections and the recorder's enables; when accepted it
 * sets eventStatus, plays its prompt and calls AppEventStart. The recorder's stopped reports are
 * turned into end messages to the same loop, and these clear the status. Motion takes a longer
 * way: request, wait timer, then a start message that checks again. A manual event may replace a
 * G-sensor or motion event, and a G-sensor event may replace motion.
 */
#include "AppEventRecord.h"

#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppPlay.h"
#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "DeviceDrv.h"
#include "TransferQueue.h"
#include "appprocess.h"
#include "setting.h"
#include "timer.h"

namespace {

// These values are kept in eventStatus of the shared state. MotionAllowed tests them as the range
// 1 to 3 and AppInfoUpdate compares with the plain numbers 1 and 2, so renumbering them needs
// changes there too.
enum EventStatus { kNone = 0, kGsensor = 1, kMotion = 2, kManual = 3 };

// Value of snapshotStatus while a picture is being taken; 0 means idle. The field is separate from
// eventStatus, so a snapshot can be taken during an event.
constexpr int kSnapshotRunning = 4;

// The event enables of the first card, from the recorder's record.
CAMWRITER_SD_RATIO Enables() {
    // Returned as a copy, so callers test the enables without holding the lock while they log.
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    return camwriterInfo.sdRatio[0];
}

int TimelapsePark() {
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    return camwriterInfo.timelapse.timelapsePark;
}

void SetEventStatus(int status) {
    // A handler keeps the copy of the state it took before this call, so its info.eventStatus
    // still shows the event that was running. AppUiGsensor and AppUiManual rely on that to pick
    // the start code.
    AppRecordStateEdit([status](MAINCTL_INFO& i) { i.eventStatus = status; });
}

// The checks a motion request and its start share, in their order; suffix
// names which of the two refused. True when the motion event may go on.
bool MotionAllowed(const MAINCTL_INFO& info, const char* suffix) {
    const AppLoopState& st = AppState();
    if (info.recordStatus == 0) {
        APP_LOG(-1, "[ERROR] Already record is stopped. motion event record reqeust is cancel.%s\n", suffix);
        return false;
    }
    // A running event of any of the three kinds refuses motion, so motion never replaces another
    // event.
    if (info.eventStatus >= kGsensor && info.eventStatus <= kManual) {
        APP_LOG(-1, "[ERROR] Already event(%d) record is started. motion event record reqeust is cancel.%s\n",
                info.eventStatus, suffix);
        return false;
    }
    if (info.recordMode == 0) {
        APP_LOG(-1, "[ERROR] Record mode is Drive. drive record did not support motion event.%s\n", suffix);
        return false;
    }
    const int timelapse = TimelapsePark();
    if (timelapse != 0) {
        APP_LOG(0, "[ERROR] Motion event start error. Timelapse don't support motion(%d).\n", timelapse);
        return false;
    }
    if (st.motionProtect > 0) {
        APP_LOG(-1, "[ERROR] Motion event is protected. motion event record reqeust is cancel.%s\n", suffix);
        return false;
    }
    return true;
}

bool ParkEnabled() {
    if (Enables().parkEnable != 0) return true;
    APP_LOG(-1, "[ERROR] Park is disable. motion event is cancel.\n");
    return false;
}

// The end of an event clip the recorder reported: kind names it in the log.
void EventEnd(const char* kind) {
    const MAINCTL_INFO info = AppRecordStateGet();
    if (info.eventStatus == kNone) {
        APP_LOG(-1, "[ERROR] Already event record is stopped. %s event record stop is cancel.\n", kind);
        return;
    }
    // Cleared before the sleep decision below, so the state no longer shows an event when
    // AppRecordStop runs.
    SetEventStatus(kNone);
    ledDrv->SetStatusMode(info.recordMode == 0 ? 5 : 6);
    // In the parking sleep cycle an event woke the unit: once it is
    // recorded the unit goes back to sleep.
    if (AppGetSleepState() < 1 || info.recordMode != 1 || IsTimerStart(APP_TIMER_ID_PARK_TIMEOUT) > 0) return;
    // Sleep reason 3 with sleep mode 0 and park-off time 0 leaves the recording running; a
    // non-zero value of either setting lets the stop below go ahead.
    if (AppGetSleepReason() == 3 && GetSleepMode() == 0 && GetParkOffTimeValue() == 0) return;
    AppRecordStop(0, 0, 0, 17);
}

// A finished clip's report: the name it carries, logged.
void ClipReport(const SystemMessage& msg, char* name, size_t size, int level) {
    AppMsgText(msg, name, size);
    APP_LOG(level, "app Ui msg : %s(%s)\n", AppMsgName(msg.id), name);
}

// The handling of a report that is only logged.
int Logged(const SystemMessage& msg) {
    AppUiLogMsg(msg, 0);
    return 0;
}

}  // namespace

int AppUiGsensor(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppLoopState& st = AppState();
    const MAINCTL_INFO info = AppRecordStateGet();
    if (info.recordStatus == 0) {
        APP_LOG(-1, "[ERROR] Already record is stopped. gsensor event record reqeust is cancel.\n");
        return 0;
    }
    // Motion (2) is missing from this test because it does not refuse a G-sensor event but is
    // replaced by it further down.
    if (info.eventStatus == kGsensor || info.eventStatus == kManual) {
        APP_LOG(-1, "[ERROR] Already event(%d) record is started. gsensor event record reqeust is cancel.\n",
                info.eventStatus);
        return 0;
    }
    if (st.gsensorProtect > 0) {
        APP_LOG(-1, "[ERROR] Gsensor event is protected. gsensor event record reqeust is cancel.\n");
        return 0;
    }
    if (st.gsensorMotionProtect > 0) {
        APP_LOG(-1, "[ERROR] Gsensor & Motion event is protected. gsensor event record reqeust is cancel.\n");
        return 0;
    }
    if (Enables().evtEnable == 0) {
        APP_LOG(-1, "[ERROR] Event is disable. gsensor event is cancel.\n");
        return 0;
    }
    if (info.recordMode == 1) {
        // Shortly after the ignition went off without a park delay the car
        // is still being left: recorded, not counted.
        if (st.parkStartDelay == 0) st.parkGsensorCount++;
        APP_LOG(0, "[Park Event] GSENSOR:%d, motion:%d\n", st.parkGsensorCount, st.parkMotionCount);
        // The time is stored even while parkStartDelay is set, so the queue and the counter can
        // differ.
        TimestampQueuePush(&st.parkGsensorTimes, static_cast<int32_t>(Clock_GetSystemTime()));
    }
    // The first argument is 1 for driving and 0 otherwise; the second picks the event kind: 1
    // G-sensor, 2 motion, 3 manual, 4 snapshot. With a value of 0 or less the event starts without
    // its prompt.
    if (GetEventSoundValue(info.recordMode == 0 ? 1 : 0, 1) > 0) AppPlayVoice(50, 0);
    SetEventStatus(kGsensor);
    // Tests the status from before SetEventStatus. With motion running info.eventStatus is 2 and
    // start code 5 is used; with no event it is 0 and code 1 is used.
    if (info.eventStatus == kMotion) {
        APP_LOG(-1, "[WARNING] Gsensor event is occurred During Motion event. Motion event will be stop.\n");
        AppEventStart(5);
    } else {
        AppEventStart(1);
    }
    return 0;
}

int AppUiManual(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const MAINCTL_INFO info = AppRecordStateGet();
    if (info.recordStatus == 0) {
        // Unlike the other refusals in this handler, a manual request without a running recording
        // is answered by a voice prompt as well as the log line.
        AppPlayVoice(54, 0);
        APP_LOG(-1, "[ERROR] Already record is stopped. manual event record reqeust is cancel.\n");
        return 0;
    }
    if (info.eventStatus == kManual) {
        APP_LOG(-1, "[ERROR] Already manual event(%d) record is started. manual event record reqeust is cancel.\n",
                info.eventStatus);
        return 0;
    }
    if (Enables().userEnable == 0) {
        APP_LOG(-1, "[ERROR] Manual is disable. manual event is cancel.\n");
        return 0;
    }
    if (GetEventSoundValue(info.recordMode == 0 ? 1 : 0, 3) > 0) AppPlayVoice(60, 0);
    SetEventStatus(kManual);
    // Code 6 takes over from a running G-sensor or motion event, code 3 starts from no event. For
    // example, an old status of 1 gives 6 and 0 gives 3.
    AppEventStart(info.eventStatus == kGsensor || info.eventStatus == kMotion ? 6 : 3);
    return 0;
}

int AppUiMotion(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const MAINCTL_INFO info = AppRecordStateGet();
    if (!MotionAllowed(info, "(1)")) return 0;
    if (AppState().gsensorMotionProtect > 0) {
        APP_LOG(-1, "[ERROR] Gsensor & Motion event is protected. motion event record reqeust is cancel.\n");
        return 0;
    }
    if (!ParkEnabled()) return 0;
    // A request that arrives during the wait is dropped and does not restart the timer, so a
    // stream of requests cannot push the start further away.
    if (IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT) > 0) {
        APP_LOG(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT timer is running. wait for timer is stopped. <<<<<\n");
        return 0;
    }
    APP_LOG(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT start <<<<<\n");
    // eventStatus is left alone during the wait, so a G-sensor or manual event can still start in
    // these 2000 ms; AppUiMotionStart then refuses the motion.
    StartTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT, 2000);
    return 0;
}

int AppTimerMotionWaitTimeout(int id, AppExitCommand* exit) {
    (void)exit;
    // Until the timer is killed AppUiMotion sees it running and drops new requests, so it has to
    // go before the next motion can be armed.
    KillTimer(id);
    APP_LOG(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT end <<<<<\n");
    AppUiMsgSend(APP_MSG_ID_UI_MOTION_START);
    return 0;
}

int AppUiMotionStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppLoopState& st = AppState();
    const MAINCTL_INFO info = AppRecordStateGet();
    // The state may have changed during the wait, for example because recording stopped or another
    // event began, so the checks of AppUiMotion are repeated on a fresh copy.
    if (!MotionAllowed(info, "(2)") || !ParkEnabled()) return 0;
    if (st.motionSkip != 0) {
        APP_LOG(-1, "[ERROR] Motion event skip(for a moment). motion event is cancel.\n");
        return 0;
    }
    // Counted after the last check, so a refused start does not raise the count.
    st.parkMotionCount++;
    APP_LOG(0, "[Park Event] gsensor:%d, MOTION:%d\n", st.parkGsensorCount, st.parkMotionCount);
    SetEventStatus(kMotion);
    if (GetEventSoundValue(info.recordMode == 0 ? 1 : 0, 2) > 0) AppPlayVoice(50, 0);
    AppEventStart(2);
    return 0;
}

int AppTimerMotionSkip(int id, AppExitCommand* exit) {
    (void)exit;
    APP_LOG(1, "APP_TIMER_ID_MOTION_SKIP\n");
    KillTimer(id);
    // Lets motion events through again, since AppUiMotionStart refuses them while this flag is not
    // 0.
    AppState().motionSkip = 0;
    return 0;
}

int AppUiSnapshot(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const MAINCTL_INFO info = AppRecordStateGet();
    if (info.recordStatus == 0) {
        APP_LOG(-1, "[ERROR] Already record is stopped. snapshot event record reqeust is cancel.\n");
        return 0;
    }
    if (info.snapshotStatus == kSnapshotRunning) {
        APP_LOG(-1, "[ERROR] Already snapshot event record is started. snapshot event record reqeust is cancel.\n");
        return 0;
    }
    if (Enables().ujpegEnable == 0) {
        APP_LOG(-1, "[ERROR] Snapshot is disable. snapshot is cancel.\n");
        return 0;
    }
    // Marked as running before the recorder is asked, so further requests are refused until
    // AppUiSnapshotEnd sets the status back to 0.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.snapshotStatus = kSnapshotRunning; });
    if (GetEventSoundValue(info.recordMode == 0 ? 1 : 0, 4) > 0) AppPlayVoice(51, 0);
    // The prompt says a picture is taken: the recorder takes it, and its
    // snapshot stop report ends the snapshot here.
    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_SNAPSHOT);
    return 0;
}

int AppUiSnapshotEnd(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    if (AppRecordStateGet().snapshotStatus == 0) {
        APP_LOG(-1, "[ERROR] Already snapshot event record is stopped. snapshot event record stop is cancel.\n");
        return 0;
    }
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.snapshotStatus = 0; });
    return 0;
}

int AppUiGsensorEnd(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    EventEnd("gsensor");
    return 0;
}

int AppUiManualEnd(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    EventEnd("manual");
    return 0;
}

int AppUiMotionEnd(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    EventEnd("motion");
    return 0;
}

int AppUiEncodingGsensorStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg);
}

int AppUiEncodingGsensorStopped(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    char name[800];
    ClipReport(msg, name, sizeof name, 0);
    // The status is not changed here: the end message brings the loop to AppUiGsensorEnd, which
    // does it. The manual, motion and snapshot reports follow the same pattern.
    AppUiMsgSend(APP_MSG_ID_UI_GSENSOR_END);
    return 0;
}

int AppUiEncodingManualStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg);
}

int AppUiEncodingManualStopped(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    TransferEntry entry{};
    const bool whole = AppMsgText(msg, entry.path, sizeof entry.path);
    APP_LOG(0, "app Ui msg : %s(%s)\n", AppMsgName(msg.id), entry.path);
    if (!whole) {
        // A cut path names another file, or none: it is not sent.
        APP_LOG(-1, "[Transfer Queue] File name is too long. not queued.\n");
    } else if (entry.path[0] != '\0') {
        entry.fileType = 8;
        TransferQueuePush(entry);
    }
    AppUiMsgSend(APP_MSG_ID_UI_MANUAL_END);
    const MAINCTL_INFO info = AppRecordStateGet();
    // Runs whether or not this clip was queued, and needs recording on and both the network and
    // the server connected.
    if (info.recordStatus == 1 && info.networkConnected == 1 && info.serverConnected == 1) TransferQueueSend();
    return 0;
}

int AppUiEncodingMotionRequest(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 4);
    // The recorder's detection is passed on as an ordinary motion request, so the checks and the
    // wait in AppUiMotion apply to it.
    AppUiMsgSend(APP_MSG_ID_UI_MOTION);
    return 0;
}

int AppUiEncodingMotionStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg);
}

int AppUiEncodingMotionStopped(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    char name[800];
    ClipReport(msg, name, sizeof name, 0);
    AppUiMsgSend(APP_MSG_ID_UI_MOTION_END);
    AppCoreVoltageStep();
    return 0;
}

int AppUiEncodingSnapshotStarted(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return Logged(msg);
}

int AppUiEncodingSnapshotStopped(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    char name[800];
    ClipReport(msg, name, sizeof name, 0);
    AppUiMsgSend(APP_MSG_ID_UI_SNAPSHOT_END);
    return 0;
}

int AppUiEncodingParkTimelapseStopped(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    char name[800];
    // No end message is posted, unlike in the event reports, because a finished timelapse clip
    // leaves eventStatus as it is.
    ClipReport(msg, name, sizeof name, 0);
    AppCoreVoltageStep();
    return 0;
}

int AppUiEncodingInfRecDone(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    char name[800];
    ClipReport(msg, name, sizeof name, 1);
    AppCoreVoltageStep();
    return 0;
}
