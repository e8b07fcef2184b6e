/*
 * Turns driver-assistance warning events into LED, voice and log output, and hands new region
 * values to the recorder. Each warning kind is one constant Warning row, and the thin handlers at
 * the end pick a row and call Start or End. One warning at a time is current: Start puts its
 * number into adasStatus of the shared MAINCTL_INFO, and End puts back 0. Start also starts the
 * row's display timer, while End restores the LED mode that fits the event and record state at
 * that moment.
 */
#include "AppAdasEvent.h"

#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppPlay.h"
#include "AppRecordState.h"
#include "AppShared.h"
#include "AppTimer.h"
#include "DeviceDrv.h"
#include "IpcMessage.h"
#include "setting.h"
#include "timer.h"

namespace {

constexpr int kShowMs = 3000;
// A prompt number, not a duration: it goes to AppPlayVoice in the same place as a row's own
// prompt.
constexpr int kBeep = 50;

// One kind of warning: its state in MAINCTL_INFO (also the alarm settings'
// feature index), LED mode, voice prompt, display timer and which of the
// log lines it writes.
struct Warning {
    // Must be unique and not 0: ByState returns the first match, and 0 in adasStatus means that no
    // warning is shown.
    int state;
    const char* name;     // in the refusal lines
    const char* idName;   // in the alarm line
    const char* endName;  // in the end line, null: none
    // Several kinds may share a mode (FCWS, SIGNAL and RCWS all use 15), so the LED mode does not
    // identify the warning.
    int led;
    int prompt;  // -1 none
    int timer;
    // Affects the log only; the warning is dropped while not recording whether this is set or not.
    bool logStopped;  // the refusal while not recording is logged
    bool logPark;     // the refusal in parking is logged
    bool once;        // a second start while shown is skipped
    bool logAlarms;
};

constexpr Warning kLdws{1, "LDWS", "APP_MSG_ID_UI_LDWS", "APP_MSG_ID_UI_LDWS_END", 16, 18, APP_TIMER_ID_LDWS_DISPLAY,
                        true, true, true, true};
constexpr Warning kFcws{2, "FCWS", "APP_MSG_ID_UI_FCWS", "APP_MSG_ID_UI_FCWS_END", 15, 17, APP_TIMER_ID_FCWS_DISPLAY,
                        true, true, true, true};
constexpr Warning kStopGo{3, "STOP&GO", "APP_MSG_ID_UI_STOP_GO", "APP_MSG_ID_UI_STOP_GO_END", 17, 19,
                          APP_TIMER_ID_STOP_GO_DISPLAY, true, true, true, true};
constexpr Warning kSignal{4, "SIGNAL", "APP_MSG_ID_UI_SIGNAL", nullptr, 15, 117, APP_TIMER_ID_SIGNAL_DISPLAY,
                          false, true, true, false};
// The one row with once false: a second start while it is shown plays the prompt and calls
// StartTimer again.
constexpr Warning kRcws{5, "RCWS", "APP_MSG_ID_UI_RCWS", nullptr, 15, 118, APP_TIMER_ID_RCWS_DISPLAY,
                        false, true, false, true};
constexpr Warning kPcws{6, "PCWS", "APP_MSG_ID_UI_PCWS", "APP_MSG_ID_UI_PCWS_END", 18, -1, APP_TIMER_ID_PCWS_DISPLAY,
                        false, false, true, true};
constexpr Warning kPcwsRear{7, "PCWS Rear", "APP_MSG_ID_UI_PCWS_REAR", "APP_MSG_ID_UI_PCWS_REAR_END", 18, -1,
                            APP_TIMER_ID_PCWS_REAR_DISPLAY, false, false, true, true};

// Gives null for 0 and for unknown numbers. A new row must also be listed in kAll, or Start would
// not kill its timer when another warning replaces it.
const Warning* ByState(int state) {
    static const Warning* const kAll[] = {&kLdws, &kFcws, &kStopGo, &kSignal, &kRcws, &kPcws, &kPcwsRear};
    for (const Warning* w : kAll) {
        if (w->state == state) return w;
    }
    return nullptr;
}

// Checks run from cheapest refusal to takeover: not recording, parking, repeat, then replacement
// of another kind. A refusal also returns 0, because no warning ends the event loop.
int Start(const Warning& w, const SystemMessage& msg) {
    const MAINCTL_INFO info = AppRecordStateGet();
    if (info.recordStatus == 0) {
        if (w.logStopped) APP_LOG(-1, "[ERROR] Already record is stopped. %s warning is cancel.\n", w.name);
        return 0;
    }
    if (info.recordMode == 1) {
        if (w.logPark) APP_LOG(-1, "[ERROR] Record mode is Park. park record did not support %s.\n", w.name);
        return 0;
    }
    if (info.adasStatus == w.state && w.once) {
        APP_LOG(-1, "[ERROR] Already %s is started. repeat warning skip.\n", w.name);
        return 0;
    }
    // A newer warning wins over the one shown. If FCWS (2) is up and LDWS (1) arrives, ByState(2)
    // finds kFcws, its timer is killed so it cannot run on into the new warning, and adasStatus
    // becomes 1 below.
    if (info.adasStatus != 0 && info.adasStatus != w.state) {
        if (const Warning* shown = ByState(info.adasStatus)) {
            KillTimer(shown->timer);
            APP_LOG(-1, "[ERROR] %s warning is shown. %s warning replaces it.\n", shown->name, w.name);
        }
    }
    // The alarm settings are indexed by the same number as adasStatus. audio selects 1 voice, 2
    // beep or 3 both; led only counts as on when above 0; display is only logged here.
    const int audio = GetAdasAudioAlarm(w.state);
    const int display = GetAdasDisplayAlarm(w.state);
    const int led = GetAdasLEDAlarm(w.state);
    // One handler serves two LDWS message ids, so the side is told by msg.id: any id other than
    // APP_MSG_ID_UI_LDWS is logged as RIGHT.
    if (w.state == kLdws.state) {
        APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_LDWS_%s audio:%d, display:%d, led:%d\n",
                msg.id == APP_MSG_ID_UI_LDWS ? "LEFT" : "RIGHT", audio, display, led);
    } else if (w.logAlarms) {
        APP_LOG(1, "app Ui msg : %s. audio:%d, display:%d, led:%d\n", w.idName, audio, display, led);
    }
    // Set even when all alarms are switched off, so that the repeat and replacement checks also
    // work for a silent warning.
    AppRecordStateEdit([&](MAINCTL_INFO& i) { i.adasStatus = w.state; });
    if (led > 0) ledDrv->SetStatusMode(w.led);
    if (w.prompt >= 0) {
        switch (audio) {
            case 1: AppPlayVoice(w.prompt, 1); break;
            case 2: AppPlayVoice(kBeep, 1); break;
            // The beep and the voice as one prompt record.
            case 3: AppPlayVoice3(kBeep, w.prompt, -1, 1); break;
            default: break;
        }
    }
    StartTimer(w.timer, kShowMs);
    return 0;
}

int End(const Warning& w) {
    const int display = GetAdasDisplayAlarm(w.state);
    const int led = GetAdasLEDAlarm(w.state);
    if (w.endName != nullptr) APP_LOG(1, "app Ui msg : %s, display:%d, led:%d\n", w.endName, display, led);
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.adasStatus = 0; });
    // Start changed the LED under this same setting, so with the LED alarm off there is nothing to
    // restore.
    if (led > 0) {
        const MAINCTL_INFO info = AppRecordStateGet();
        int mode;
        // A running event takes precedence over the record mode: eventStatus 2 gives mode 12 even
        // in parking. Without an event, recordMode 1 gives 6 and any other mode 5.
        switch (info.eventStatus) {
            case 1: mode = 8; break;
            case 2: mode = 12; break;
            case 3: mode = 10; break;
            default: mode = info.recordMode == 1 ? 6 : 5; break;
        }
        ledDrv->SetStatusMode(mode);
    }
    return 0;
}

// The region's two words go into the recorder information record, which is
// sent with id.
int Region(const SystemMessage& msg, int id) {
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL ver(%d), hori(%d)\n", msg.param1, msg.param2);
    // An id of 0 means there is nothing to send: AppUiAdasRegionSave passes it, so a save is
    // logged and the record stays as it is.
    if (id == 0) return 0;
    {
        // The block limits the lock to the two writes, so this function no longer holds it when it
        // sends.
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        // Both words are stored on each call, so a vertical and a horizon event must each carry
        // both values. Front and rear share these fields; only id tells the receiver which one is
        // meant.
        camwriterInfo.adasParam.ldwsLeftAngle = msg.param1;
        camwriterInfo.adasParam.ldwsRightAngle = msg.param2;
    }
    AppIpcSendRecordInfo(id);
    return 0;
}

}  // namespace

int AppUiLdws(const SystemMessage& msg, AppExitCommand*) { return Start(kLdws, msg); }

int AppUiLdwsEnd(const SystemMessage&, AppExitCommand*) { return End(kLdws); }

int AppUiFcws(const SystemMessage& msg, AppExitCommand*) { return Start(kFcws, msg); }

int AppUiFcwsEnd(const SystemMessage&, AppExitCommand*) { return End(kFcws); }

int AppUiStopGo(const SystemMessage& msg, AppExitCommand*) { return Start(kStopGo, msg); }

int AppUiStopGoEnd(const SystemMessage&, AppExitCommand*) { return End(kStopGo); }

int AppUiRcws(const SystemMessage& msg, AppExitCommand*) { return Start(kRcws, msg); }

int AppUiRcwsEnd(const SystemMessage&, AppExitCommand*) { return End(kRcws); }

int AppUiPcws(const SystemMessage& msg, AppExitCommand*) { return Start(kPcws, msg); }

int AppUiPcwsEnd(const SystemMessage&, AppExitCommand*) { return End(kPcws); }

int AppUiPcwsRear(const SystemMessage& msg, AppExitCommand*) { return Start(kPcwsRear, msg); }

int AppUiPcwsRearEnd(const SystemMessage&, AppExitCommand*) { return End(kPcwsRear); }

int AppUiSignalEnd(const SystemMessage&, AppExitCommand*) { return End(kSignal); }

int AppUiSignal(const SystemMessage& msg, AppExitCommand*) { return Start(kSignal, msg); }

int AppUiLdwsAngleTest(const SystemMessage& msg, AppExitCommand*) {
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_LDWS_ANGLE_TEST - %x\n", static_cast<unsigned>(msg.param1));
    return 0;
}

int AppUiNetworkAdasSetUpdate(const SystemMessage& msg, AppExitCommand*) {
    AppUiLogMsg(msg, 1);
    return 0;
}

int AppUiKeyEnable(const SystemMessage& msg, AppExitCommand*) {
    AppUiLogMsg(msg, 1);
    // The global pointer is read once into a local, so the null check and the call use the same
    // object.
    if (CKey* key = keyDrv) key->Enable();
    return 0;
}

int AppUiAdasFrontRegionVertical(const SystemMessage& msg, AppExitCommand*) {
    return Region(msg, IPC_MSG_ID_CAMWRITER_ADAS_FRONT_REGION);
}

int AppUiAdasFrontRegionHorizon(const SystemMessage& msg, AppExitCommand*) {
    return Region(msg, IPC_MSG_ID_CAMWRITER_ADAS_FRONT_REGION);
}

int AppUiAdasRearRegionVertical(const SystemMessage& msg, AppExitCommand*) {
    return Region(msg, IPC_MSG_ID_CAMWRITER_ADAS_REAR_REGION);
}

int AppUiAdasRearRegionHorizon(const SystemMessage& msg, AppExitCommand*) {
    return Region(msg, IPC_MSG_ID_CAMWRITER_ADAS_REAR_REGION);
}

int AppUiAdasRegionSave(const SystemMessage& msg, AppExitCommand*) { return Region(msg, 0); }
