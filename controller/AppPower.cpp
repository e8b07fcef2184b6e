/*
 * Decides what follows a finished record stop and carries out power-off, reset and sleep.
 * AppRecordStop leaves a type in pendingStopType; AppRecordStoppedNext turns it into a UI event or
 * an exit command, and AppSystemPowerOff turns such a command into a power mode. AppQuickPowerOff
 * is the short way: while recording it asks for a stop and returns, otherwise it closes the logs
 * and settings and cuts the power itself. The powerStatus field keeps AppSystemPowerOff from
 * running its steps twice.
 */
#include "AppPower.h"

#include <unistd.h>

#include <mutex>

#include "AppDebug.h"
#include "AppLogOption.h"
#include "AppParkEvent.h"
#include "AppPlay.h"
#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppShared.h"
#include "AppShell.h"
#include "AppSleep.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "BoardPower.h"
#include "DeviceDrv.h"
#include "ipcmessage.h"
#include "setting.h"
#include "timer.h"

namespace {

const char kDashLine[] = "--------------------------------------------------\n";

// What a confirmed stop leads to: an event to post, or an exit command.
struct FollowUp {
    // A row of FollowUpOf fills either event or command; both 0 means that nothing follows.
    int event;  // 0 none
    int param;  // -1: the event carries no parameter
    int command;
    int subtype;
};

// Types without a row, such as 35 to 37 or the idle value -1, give all zeros, so the caller posts
// nothing and returns 0.
FollowUp FollowUpOf(int stopType) {
    const int recordMode = AppRecordStateGet().recordMode;
    switch (stopType) {
        case 1:
        case 23: return {APP_MSG_ID_UI_DRIVE_START_3, 1, 0, 0};
        case 3: return {APP_MSG_ID_UI_DRIVE_START, 1, 0, 0};
        // A phone start while parking with a stop pending: parking again.
        case 4: return {APP_MSG_ID_UI_PARK_START, 1, 0, 0};
        case 6: return {APP_MSG_ID_UI_DRIVE_START, 1, 0, 0};
        case 7: return {APP_MSG_ID_UI_PARK_START, 1, 0, 0};
        case 8: return {0, 0, 5, 0};
        case 9: return {0, 0, 7, 0};
        case 10: return {APP_MSG_ID_UI_SETTING_FACTORY_RESET, -1, 0, 0};
        case 11: return {APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0, 0, 0};
        case 12:
        case 13: return {APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 2, 0, 0};
        case 14: return {0, 0, 10, 0};
        case 15: return {0, 0, 8, 0};
        case 16: return {0, 0, 9, 0};
        case 18: return {0, 0, 7, 2};
        case 19:
            // With auto park on and park mode 1, the stop becomes a reset: command 7, subtype 1,
            // which ResetCauseOf maps to record 13 and prompt 27. With auto park off, or a park
            // mode above 1, it is command 6, a plain power-off.
            if (GetAutoParkValue() < 1 || GetParkModeValue() > 1) return {0, 0, 6, 0};
            return {0, 0, 7, 1};
        case 20: return {0, 0, 4, 0};
        case 21: return {0, 0, 7, 3};
        case 22: return {0, 0, 7, 4};
        case 24: return {APP_MSG_ID_UI_PARK_START_3, 1, 0, 0};
        case 25: return {APP_MSG_ID_SYSTEM_SD_INSERT, 0, 0, 0};
        case 26: return {0, 0, 7, 5};
        case 27: return {0, 0, 7, 6};
        case 28: return {0, 0, 7, 7};
        case 29: return {0, 0, 7, 8};
        case 30: return {0, 0, 7, 9};
        case 31: return {APP_MSG_ID_UI_RECORD_ERROR_RESTART, -1, 0, 0};
        case 32: return {0, 0, 7, 10};
        case 34: return {APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0, 0, 0};
        case 38:
        case 39:
        case 40: return {recordMode == 1 ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START, 1, 0, 0};
        default: return {0, 0, 0, 0};
    }
}

// The boot-log record and the prompt of a reset cause (exit command 7).
struct ResetCause {
    int record;  // 16 and 17 write no record
    int prompt;
};

// Subtypes come from the command 7 rows of FollowUpOf. Stop type 26 gives subtype 5, so record 18,
// prompt 2 and, through ResetCode, the start error code.
ResetCause ResetCauseOf(int subtype) {
    switch (subtype) {
        case 1: return {13, 27};
        case 2: return {14, 28};
        case 3: return {16, 2};
        case 4: return {17, 2};
        case 5: return {18, 2};
        case 6: return {19, 2};
        case 7: return {21, 2};
        case 8: return {20, 2};
        case 9: return {22, 2};
        case 10: return {24, 2};
        case 11: return {25, 2};
        default: return {15, 2};
    }
}

// The error code is stored with the boot-log record; causes without one of their own store 0.
int ResetCode(int subtype) {
    const AppLoopState& st = AppState();
    if (subtype == 5) return st.startErrorCode;
    if (subtype == 7 || subtype == 8 || subtype == 10) return st.recorderErrorCode;
    return 0;
}

void BootLog(int close, int type, int code) {
    if (CLog* log = logDrv) log->BootLogPush(close, type, code);
}

// AppSystemPowerOff sets 1 when it begins and 2 when it is done; any value but 0 makes a later
// call return early.
void SetPowerStatus(int status) {
    AppRecordStateEdit([status](MAINCTL_INFO& i) { i.powerStatus = status; });
}

// A missing card driver counts as no card.
bool CardReady() {
    CSDcard* sd = sdcardDrv;
    return sd != nullptr && sd->SDReady(0) > 0;
}

// The boot-log record of a quick power-off type (0: none).
int QuickOffRecord(int type) {
    // The numbers agree with the exit-command way: type 20 leads to command 4, whose record is 4 +
    // 3 = 7. Type 19 takes the record of command 6, even where FollowUpOf would choose the reset.
    switch (type) {
        case 20: return 7;
        case 8: return 8;
        case 19: return 9;
        case 18: return 14;
        default: return 0;
    }
}

}  // namespace

// The stop is answered, so its watch timers go first. exit is zeroed before anything else is
// decided, so a return of 0 leaves no old command in it.
int AppRecordStoppedNext(AppExitCommand* exit) {
    AppKillTimers({APP_TIMER_ID_START_WATCH, APP_TIMER_ID_ALIVE_WATCH, APP_TIMER_ID_STOP_WATCH});
    exit->command = 0;
    exit->subtype = 0;
    AppLoopState& st = AppState();
    const int type = st.pendingStopType;
    // The park events are counted or loaded before the drive or park start is posted below.
    if (type == 3) AppParkEventCount();
    if (type == 6 || type == 7) AppParkEventLoad(1);
    const FollowUp next = FollowUpOf(type);
    // These types have no follow-up, so the LED mode is all they lead to.
    if (type >= 35 && type <= 37) ledDrv->SetStatusMode(21);
    if (next.event != 0) {
        if (next.param < 0) {
            AppUiMsgSend(next.event);
        } else {
            AppUiMsgSendParam(next.event, next.param);
        }
    }
    // Frees the slot: AppRecordStop refuses a new stop while this holds anything but -1.
    st.pendingStopType = -1;
    if (next.command == 0) return 0;
    exit->command = next.command;
    exit->subtype = next.subtype;
    return 1;
}

int AppSystemPowerOff(int command, int subtype) {
    APP_LOG(-1, "AppSystemPowerOff - command:%d, subtype:%d\n", command, subtype);
    CLcd* lcd = lcdDrv;
    // In a quick power-off the screen is kept dark. Otherwise a dark screen is lit again for the
    // closing steps, but only while ACC is on.
    if (AppGetQuickPowerOff() != 0) {
        lcd->LcdOff();
    } else if (lcd->IsLcdOff() != 0 && batteryDrv->GetACC() > 0) {
        lcd->LcdOn();
    }
    const int status = AppRecordStateGet().powerStatus;
    // A second call ends here with mode 1 and writes no record, plays no prompt and closes nothing
    // again.
    if (status != 0) {
        APP_LOG(-1, "AppSystemPowerOff - power status error : %d\n", status);
        return 1;
    }
    const int sleep = GetSleepMode();
    if (sleep > 0 && command == 10) {
        // With sleep on, the heat ends parking as its time-out would.
        APP_LOG(-1, "AppSystemPowerOff - MICOM_CMD_HITH_TEMP_OFF => MICOM_CMD_PARK_TIME_OUT\n");
        command = 9;
    }
    SetPowerStatus(1);
    ledDrv->SetStatusMode(4);
    int mode = 1;
    switch (command) {
        case 4:
        case 5:
        case 6:
            // Commands 4, 5 and 6 give records 7, 8 and 9.
            BootLog(1, command + 3, 0);
            AppPlayVoice(1, 0);
            break;
        case 8:
            BootLog(1, 10, 0);
            // For 8 this clears the sleep state even with sleep on and returns 0, so the mode
            // stays 1, power off.
            AppSleepOffCheck(8);
            break;
        case 9:
            // SLEEP IN keeps the boot log open for the records after the wake.
            if (sleep < 1) {
                BootLog(1, 11, 0);
            } else {
                BootLog(0, 31, 0);
            }
            // The answer is 1 only with sleep on; then the mode is 3 and the unit sleeps rather
            // than powers off.
            if (AppSleepOffCheck(9) == 1) {
                int reason = 2;
                if (GetHighTempStatus() != 0) {
                    // The heat flag is used up here, so a later sleep is not given reason 3 for
                    // the same event.
                    SetHighTempStatus(0);
                    reason = 3;
                }
                AppSetSleepReason(reason);
                mode = 3;
            }
            break;
        case 10:
            BootLog(1, 12, 0);
            // A command 10 with sleep on was changed to 9 above, so this call finds sleep off and
            // just logs.
            AppSleepOffCheck(10);
            break;
        case 7: {
            const ResetCause cause = ResetCauseOf(subtype);
            BootLog(1, cause.record, ResetCode(subtype));
            AppPlayVoice(cause.prompt, 0);
            mode = 2;
            break;
        }
        default:
            APP_LOG(-1, "AppSystemPowerOff - command error : %d\n", command);
            return 1;
    }
    // The prompt queued above is played out before the log is closed and the screen goes dark.
    AppPlayStopWait(1);
    if (CardReady()) {
        AppLogClose(1, 0);
        AppParkEventSave();
    }
    lcd->LcdOff();
    SetPowerStatus(2);
    return mode;
}

int AppQuickPowerOff(int notice, int recording, int type, AppExitCommand* exit) {
    APP_LOG(0, "Quick Power Off - Noti:%d, Record:%d, Type:%d\n", notice, recording, type);
    if (CGsensor* g = gsensorDrv) g->Disable();
    if (type == 14) {
        DeviceDrvWatchdogPowerOffSetTime(10);
    } else {
        DeviceDrvWatchdogPowerOffSet();
    }
    // Can take up to 2 s, one for each state that was active.
    AppExitPlayAndSetting(0);
    CLcd* lcd = lcdDrv;
    if (notice > 0) {
        lcd->LcdOff();
        // Clears older prompts so that the ring does not queue behind them. The ring must be
        // queued before AppSetQuickPowerOff(1), after which AppPlayWav skips every request.
        AppPlayStopNoWait(0);
        AppPlayVoice(52, 0);
        audioDrv->SetPowerOff(1);
        // From here on no prompt plays: the power-off ring is the last.
        AppSetQuickPowerOff(1);
        // While recording, this wait is put off until the stop has been sent, so the recorder
        // closes its files while the ring plays.
        if (recording == 0) AppPowerOffPlayStopWait(0);
    }
    rearcamDrv->SetPower(0);
    gpsDrv->SetPower(0, 0, 1);
    ledDrv->SetSecurityMode(0);
    ledDrv->SetStatusMode(4);
    const int record = QuickOffRecord(type);
    const bool factory = AppState().factoryMode != 0;
    // A type without a boot-log record, such as 14, ends here when nothing records: the devices
    // above are off, but the power is not cut and exit is untouched.
    if (record == 0 && recording == 0) return 1;
    if (record != 0 && !factory) BootLog(1, record, 0);
    if (recording != 0) {
        // The recorder closes its files first; its stop report ends the loop.
        if (CardReady()) CloseSetting(1);
        if (notice > 0) {
            AppRecordStop(0, 0, 1, type);
            AppPowerOffPlayStopWait(0);
        } else {
            AppRecordStop(0, 0, 0, type);
        }
        // Tells the caller to keep running; type then waits in pendingStopType for
        // AppRecordStoppedNext.
        return 0;
    }
    AppLoopState& st = AppState();
    if (st.pendingStopType != -1) {
        APP_LOG(-1, "Encoder stop is not finished. But power off is first. Goto power off.\n");
    }
    // A stop report that still arrives finds -1, for which FollowUpOf has no follow-up.
    st.pendingStopType = -1;
    APP_LOG(-1, "\n%s", kDashLine);
    APP_LOG(-1, "\t  End Of Blackbox Application(Quick Off-%d)\t\n", type);
    APP_LOG(-1, "%s\n", kDashLine);
    const bool card = CardReady();
    if (!factory) {
        BootLog(1, record, 0);
        if (card) {
            CloseSetting(1);
            AppLogClose(1, 1);
            AppParkEventSave();
        }
    }
    // Writes out the file system's buffers, in factory mode too, as the power goes next.
    if (card) sync();
    DeviceDrvPowerReady();
    if (lcd->IsLcdOff() > 0) lcd->Destroy();
    DeviceDrvWatchdogRunExt();
    AppPlayStopNoWait(1);
    APP_LOG(-1, "Bye-Bye\n");
    usleep(500 * 1000);
    // On a host the cut ends this process at once; the queue, which a board
    // loses with its power, goes with it once the other programs are ended.
    BoardSetPowerLossHook([] { IPCMessageRemove(); });
    DeviceDrvPowerOff();
    // Still here: the supply holds the board up; the shell powers off.
    if (exit != nullptr) {
        exit->command = 4;
        exit->subtype = 0;
    }
    return 1;
}

int AppExitPlayAndSetting(int delay) {
    const char* kinds[2] = {"play", "setting"};
    for (int k = 0; k < 2; ++k) {
        bool entered;
        {
            // The lock covers just the test and reset of the flag; the one-second sleep below runs
            // without it, so other threads are not held up.
            std::lock_guard<std::mutex> lock(AppInfoLock());
            int32_t& flag = k == 0 ? AppGetInfo()->playEnter : AppGetInfo()->settingEnter;
            entered = flag > 0;
            if (entered) flag = 0;
        }
        if (!entered) continue;
        APP_LOG(0, "Gui status is %s(delay:%d). Exit %s.\n", kinds[k], delay, kinds[k]);
        if (CAudio* audio = audioDrv) audio->SetPlayStatusEnable(1);
        sleep(1);
    }
    return 1;
}
