/*
 * Decides what happens when the memory card is reported, inserted, removed, faulty or due for a
 * format, and runs the start sequence that leads to recording. AppUiSdStatus turns a card report
 * into one follow-up message: a good card leads to AppUiSystemSdInsert, which looks for an upgrade
 * and a format before it records, a bad one to an error or format handler. The handlers share
 * sdStatus and sdSlot in MAINCTL_INFO and two timers, one for repeated fault prompts and one that
 * starts a waiting format. An insertion, removal or format during recording only requests a stop
 * and returns; the stop report carries on from there.
 */
#include "AppCardEvent.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "AppControlFile.h"
#include "AppDebug.h"
#include "AppFactory.h"
#include "AppInfo.h"
#include "AppIpcSend.h"
#include "AppLogOption.h"
#include "AppParkEvent.h"
#include "AppParkTimeOut.h"
#include "AppPlay.h"
#include "AppPower.h"
#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppShell.h"
#include "AppSleep.h"
#include "AppStopRequest.h"
#include "AppTimer.h"
#include "AppUiMsg.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "DeviceDrv.h"
#include "FWUpgrade.h"
#include "IpcMessage.h"
#include "SdStatusInfo.h"
#include "appprocess.h"
#include "history.h"
#include "setting.h"
#include "timer.h"

namespace {

constexpr char kCard[] = "/mnt/mmc";
// The index is the card number. Folder emptying goes through both cards, while the format marker
// files are looked for on the first card only.
constexpr char kCards[2][16] = {"/mnt/mmc", "/mnt/mmc1"};
// Ends in a slash, so the paths built with "/format.txt" hold a double slash, which the file
// system treats as one.
constexpr char kProgramDir[] = "/mnt/blackbox/bin/";
constexpr int kAnnounceMs = 20000;
// How long a card that needs a format waits for a cancel before AppTimerNeedFormatWait starts the
// format by itself.
constexpr int kFormatWaitMs = 30000;

// Splits milliseconds into seconds and a padded remainder: 12045 is logged as 12.045sec.
void Elapse(const char* what) {
    const uint64_t ms = Clock_GetSystemElapseMSEC();
    APP_LOG(0, "[Elapse %s] time: %d.%03dsec\n", what, static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
}

// A line between two lines of dashes, at level -1.
void Framed(int dashes, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text beyond 255 characters is cut by vsnprintf. The format needs no newline at its end, because
// the frame adds it.
void Framed(int dashes, const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const std::string line(static_cast<size_t>(dashes), '-');
    APP_LOG(-1, "%s\n%s\n%s\n", line.c_str(), text, line.c_str());
}

void LogMsgSlot(const SystemMessage& msg, int level) {
    // An id without a name gives null, which must not reach %s, so a question mark is logged
    // instead.
    const char* name = AppMsgName(msg.id);
    APP_LOG(level, "app Ui msg : %s - %d\n", name != nullptr ? name : "?", msg.param1);
}

// Called first by the handlers that change the card's state, so that an old fault prompt or a
// pending automatic format does not fire against the new state.
void KillCardTimers() { AppKillTimers({APP_TIMER_ID_ERROR_ANNOUNCE, APP_TIMER_ID_NEED_FORMAT_WAIT}); }

// Status and slot change in one edit because the timer handlers later read them back: the status
// picks the prompt and the slot picks the card to format.
void SetCard(int status, int slot) {
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        i.sdStatus = status;
        i.sdSlot = slot;
    });
}

void SetSlot(int slot) {
    AppRecordStateEdit([&](MAINCTL_INFO& i) { i.sdSlot = slot; });
}

bool Recording() { return AppRecordStateGet().recordStatus == 1; }

// F_OK tests only that the path exists, not that it can be read or written.
bool Exists(const std::string& path) { return BoardAccess(path.c_str(), F_OK) == 0; }

// The settings store tells where it found the settings: 2 the card's own
// copy, 1 only the unit's backup, 0 none (defaults). The start sequence
// reads 0 as a normal start, 1 as a card to format and other values as a
// card without this unit's settings, formatted only when nearly full; a card
// that holds its own copy is a normal start, not one to format.
int FormatCode(int loadCode) {
    switch (loadCode) {
        case 2: return 0;
        case 1: return 2;
        // 0 passes through as a normal start. A negative code passes too, and FormatNeeded then
        // asks for nothing, as it acts only on 0 and on positive codes.
        default: return loadCode;
    }
}

// The firmware check of upgrade mode: 1 with the loop ended, 0 when the
// upgrade was posted.
int UpgradeCheck(AppExitCommand* exit) {
    AppLoopState& st = AppState();
    // Kept in the loop state because AppUiFirmwareupgradeCheckPopup later posts the same type
    // again without a new file check. 0 means no upgrade file was found.
    st.firmwareUpgradeType = FWUpgradeFileCheck();
    if (st.firmwareUpgradeType != 0) {
        APP_LOG(0, "<<< Firmware-Upgrade:%x >>>\n", static_cast<unsigned>(st.firmwareUpgradeType));
        AppUiMsgSendParam(APP_MSG_ID_UI_FIRMWARE_UPGRADE, st.firmwareUpgradeType);
        DeviceDrvPowerOn();
        return 0;
    }
    APP_LOG(-1, "App is upgrade mode. but upgrade file is not exist.\n");
    return AppExitWith(exit, 7, 0);
}

// The format decision of the start sequence: true when a format was asked
// for (the sequence stops there).
bool FormatNeeded(int code) {
    // This file on the card overrules both reasons for a format, the marker files and the settings
    // code.
    const std::string noFormat = std::string(kCard) + "/CONFIG/no_format.txt";
    int formatCode = -1;
    // Marker files count only when the sleep state is 0. A positive settings code is examined in
    // any sleep state.
    if (code == 0 && AppGetSleepState() == 0) {
        const std::string onCard = std::string(kCard) + "/format.txt";
        const std::string inProgram = std::string(kProgramDir) + "/format.txt";
        bool forced = false;
        if (Exists(onCard)) {
            Framed(44, " Force format. Need format(%s). ", onCard.c_str());
            forced = true;
        }
        // Not an else: both markers are checked, so the one in the program directory is used up
        // even if the card has its own, and even if no_format.txt then blocks the format. The
        // card's marker needs no delete, since the format wipes it.
        if (Exists(inProgram)) {
            Framed(44, " Force format. Need format(%s). ", inProgram.c_str());
            forced = true;
            // Deleted before the format, so that it runs once.
            if (BoardUnlink(inProgram.c_str()) == 0) {
                APP_LOG(0, "%s file delete success.\n", inProgram.c_str());
            } else {
                APP_LOG(0, "%s file delete error:%d(%s)\n", inProgram.c_str(), errno, strerror(errno));
            }
            // Syncs the delete before the format and the restart after it; if the delete were
            // lost, the next start would ask for a format again.
            BoardSync(kProgramDir);
        }
        if (forced) {
            if (Exists(noFormat)) {
                Framed(44, " Detect diffrent model config. Need format. But ignore. ");
            } else {
                APP_LOG(-1, "Error code:%d. Free size:%d\n", 1, sdcardDrv->GetFreeRate(0));
                formatCode = 1;
            }
        }
    } else if (code > 0) {
        if (Exists(noFormat)) {
            Framed(44, " Detect diffrent model config. Need format. But ignore. ");
        } else {
            const int free = sdcardDrv->GetFreeRate(0);
            APP_LOG(-1, "Error code:%d. Free size:%d\n", code, free);
            // Load code 1 arrives here as 2. With a free value of 85 the card is formatted; with
            // 95 it is kept and the start goes on to record.
            if (code == 1 || free <= 90) {
                formatCode = code;
            } else {
                APP_LOG(-1, "There is no config in SD-Card(code:%d). But Free size is %d. GO record.\n", code, free);
            }
        }
    }
    // Still -1 when there was no reason for a format, when no_format.txt blocked it, or when
    // enough space was free.
    if (formatCode < 0) return false;
    Framed(44, " Detect diffrent model config. Need format.(%d) ", formatCode);
    AppPlayVoice(64, 0);
    AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    DeviceDrvPowerOn();
    return true;
}

// The card errors: status, LED, prompt and the announcement every 20 s.
int CardError(const SystemMessage& msg, int status, int led, int prompt) {
    LogMsgSlot(msg, 1);
    KillCardTimers();
    SetCard(status, msg.param1);
    if (Recording()) AppRecordStop(1, 1, 1, 0);
    ledDrv->SetStatusMode(led);
    AppPlayVoice(prompt, 0);
    StartTimer(APP_TIMER_ID_ERROR_ANNOUNCE, kAnnounceMs);
    return 0;
}

int RemovedOrBack(const SystemMessage& msg, AppExitCommand* exit, const char* name) {
    LogMsgSlot(msg, 1);
    KillCardTimers();
    // Status 0 is also what AppUiSystemSdInsert looks for: the next insertion then takes the
    // reboot path instead of the start sequence.
    SetCard(0, msg.param1);
    if (Recording()) {
        // Its stop report resets the system.
        AppRecordStop(1, 1, 1, 9);
        return 0;
    }
    // Without a recording there is no stop report to wait for. A result of 1 ends the loop now;
    // with any other result the loop keeps running and the wait is logged.
    if (AppStopDuplicateCheck(msg.id) == 1) return AppExitWith(exit, 7, 0);
    APP_LOG(-1, ">>>>> wait for stopping(%s) <<<<<\n", name);
    return 0;
}

}  // namespace

int AppUiSdStatus(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    AppKillTimers({APP_TIMER_ID_NEED_FORMAT_WAIT, APP_TIMER_ID_ERROR_ANNOUNCE});
    // A report shorter than the record is as good as none.
    if (msg.data == nullptr || msg.param2 < static_cast<int>(sizeof(SD_STATUS_INFO))) {
        APP_LOG(-1, "app Ui msg : APP_MSG_ID_UI_SD_STATUS - data is invalid.\n");
        return 0;
    }
    SD_STATUS_INFO r{};
    // Copied by bytes, so the payload needs no particular alignment.
    memcpy(&r, msg.data, sizeof r);
    APP_LOG(0, "sd1Status:%d(%x),%dM, sd2Status:%d(%x),%dM\n", r.sd1Status, static_cast<unsigned>(r.sd1Status),
            r.sd1TotalMB, r.sd2Status, static_cast<unsigned>(r.sd2Status), r.sd2TotalMB);
    // Only the first card decides: the second card's values are logged and its size stored, but
    // its status changes nothing below.
    const uint8_t assign = r.sd1Status == 1 ? 1 : 0;
    AppRecordStateEdit([&](MAINCTL_INFO& i) {
        i.sdTotalMB[0] = r.sd1TotalMB;
        i.sdTotalMB[1] = r.sd2TotalMB;
        i.memoryAssignArg = assign;
    });
    APP_LOG(0, "SD OK - %x\n", assign);
    if (r.sd1Status == 1) {
        AppUiMsgSendParam(APP_MSG_ID_SYSTEM_SD_INSERT, 0);
        return 0;
    }
    APP_LOG(-1, "SD0 error. status:%d\n", r.sd1Status);
    CLcd* lcd = lcdDrv;
    if (lcd->IsLcdOff() > 0) lcd->LcdOn();
    int next;
    // Codes without a case of their own, such as 2 or 6, become the general card error. Code 5
    // goes by way of the upgrade check, so that in upgrade mode an upgrade file is looked for
    // before a format is asked for.
    switch (r.sd1Status) {
        case 0: next = APP_MSG_ID_UI_SD_EMPTY; break;
        case 3: next = APP_MSG_ID_UI_SD_MOUNT_ERROR; break;
        case 4: next = APP_MSG_ID_UI_SD_NOT_SUPPORT; break;
        case 5: next = APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK; break;
        case 7: next = APP_MSG_ID_UI_SD_EXFAT; break;
        case 8: next = APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR; break;
        default: next = APP_MSG_ID_UI_SD_ERROR; break;
    }
    AppUiMsgSendParam(next, 0);
    DeviceDrvPowerOn();
    return 0;
}

// The order matters: reasons to restart or upgrade come first, then the settings, then the format
// decision, and only after those the steps that lead to recording. Each early return leaves the
// rest of the sequence undone.
int AppUiSystemSdInsert(const SystemMessage& msg, AppExitCommand* exit) {
    APP_LOG(1, "app Ui msg : APP_MSG_ID_SYSTEM_SD%d_INSERT\n", msg.param1);
    Elapse("Insert");
    KillCardTimers();
    if (Recording()) {
        // Its stop report resets the system.
        AppRecordStop(1, 1, 1, 9);
        return 0;
    }
    // 0 is the status stored for an empty or removed card, which tells a late insertion from the
    // one at start-up.
    if (AppRecordStateGet().sdStatus == 0) {
        // A card put in after start-up reboots the unit.
        AppRecordStateEdit([](MAINCTL_INFO& i) {
            i.realParkMode = 0;
            i.adasStatus = 0;
            i.recordStatus = 0;
            i.eventStatus = 0;
        });
        return AppExitWith(exit, 7, 0);
    }
    AppLoopState& st = AppState();
    st.firmwareUpgradeType = 0;
    if (AppGetUpgradeMode() > 0) return UpgradeCheck(exit);

    Elapse("Start");
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.firstIspSet = 1; });
    // Must come before FormatNeeded, because where the settings were found is the input of the
    // format decision.
    const int code = FormatCode(AppRecordSettingLoad(1));
    AppHdrTimeCheck();
    AppRunWlanlink();
    Elapse("1");
    // The format is posted as a message and handled after this return. recordStatus is not 1 yet,
    // so AppUiSdFormatByGui formats at once instead of first stopping a recording.
    if (FormatNeeded(code)) return 0;

    Elapse("2");
    if (AppGetSleepState() == 0 && AppGetSleepType() != 2) AppPlayVoice(0, 0);
    Elapse("3");
    Elapse("4");
    AppControlFileCheck();
    Elapse("5");
    AppInfoUpdate();
    Elapse("6");
    AppLogPowerOnTime();
    Elapse("7");
    Elapse("8");
    Elapse("Middle");

    // Set only now, when neither an upgrade nor a format has cut the sequence short.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.sdStatus = 1; });
    if (st.bootLogPending >= 0) {
        CLog* log = logDrv;
        // Only values 27 to 30 go into the boot log. The pending value is reset to -1 either way,
        // so a missing or unready log means the entry is dropped, not retried.
        if (log != nullptr && log->IsBootLogReady() > 0 && st.bootLogPending >= 27 && st.bootLogPending <= 30) {
            log->BootLogPush(0, st.bootLogPending, 0);
        }
        st.bootLogPending = -1;
    }
    const int mode = AppRecordStateGet().recordMode;
    // Stays behind the format decision and the start prompt: both read the sleep state and would
    // take a unit just woken for a normal start if it were cleared earlier.
    if (AppGetSleepState() > 0 && mode == 0) {
        AppSetSleepState(0, 0);
        AppSetSleepWakeupFlag(0);
    }
    if (mode == 1 && (GetAutoParkValue() == 0 || GetParkModeValue() > 1)) {
        AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordStatus = 0; });
        // Without parking recording the unit powers off here; an answer that
        // leaves the command unset means at once.
        exit->command = 0;
        exit->subtype = 0;
        // Anything but 1 is returned as 0, so the loop ends only when the power-off answer says
        // so.
        return AppQuickPowerOff(1, 0, 19, exit) == 1 ? 1 : 0;
    }
    // Checked before recordStatus becomes 1, so factory mode never counts as recording, which
    // would make a later card event ask for a stop.
    if (st.factoryMode != 0) {
        AppFactoryStart();
        return 0;
    }
    // Set before AppRecordStart, so that card events arriving from now on find a recording to
    // stop.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordStatus = 1; });
    AppParkEventLoad(mode);
    AppParkTimeOutSet(mode);
    switch (AppGetStartType()) {
        case 0: AppRecordStart(0, 0); break;
        case 1:
            AppIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_ENTER_PLAY);
            DeviceDrvPowerOn();
            break;
        default: DeviceDrvPowerOn(); break;
    }
    return 0;
}

int AppUiSdRemove(const SystemMessage& msg, AppExitCommand* exit) {
    return RemovedOrBack(msg, exit, "APP_MSG_ID_UI_SD_REMOVE");
}

int AppUiSdReInsert(const SystemMessage& msg, AppExitCommand* exit) {
    return RemovedOrBack(msg, exit, "APP_MSG_ID_UI_SD_RE_INSERT");
}

int AppUiSdEmpty(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return CardError(msg, 0, 22, 8);
}

int AppUiSdError(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return CardError(msg, 2, 23, 10);
}

int AppUiSdMountError(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return CardError(msg, 3, 23, 10);
}

int AppUiSdNotSupport(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return CardError(msg, 4, 23, 9);
}

int AppUiSdReverseInsert(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return CardError(msg, 6, 23, 31);
}

// In parking there is no LED change, spoken prompt or repeat timer, since the loop ends right
// away. In other modes it is an ordinary card error with status 8.
int AppUiSdWriteProtectError(const SystemMessage& msg, AppExitCommand* exit) {
    if (AppRecordStateGet().recordMode == 1) {
        // Parking on a card that takes nothing: the unit powers off.
        LogMsgSlot(msg, 1);
        KillCardTimers();
        SetCard(8, msg.param1);
        return AppExitWith(exit, 6, 0);
    }
    return CardError(msg, 8, 23, 10);
}

int AppUiSdFormatCancel(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    LogMsgSlot(msg, 1);
    KillTimer(APP_TIMER_ID_NEED_FORMAT_WAIT);
    // Only the slot is written: a cancel leaves the card status as the earlier handler stored it.
    SetSlot(msg.param1);
    if (Recording()) AppRecordStop(1, 1, 1, 0);
    ledDrv->SetStatusMode(23);
    AppPlayVoice(10, 0);
    StartTimer(APP_TIMER_ID_ERROR_ANNOUNCE, kAnnounceMs);
    return 0;
}

int AppUiSdNeedFormat(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    LogMsgSlot(msg, 1);
    KillCardTimers();
    SetCard(5, msg.param1);
    ledDrv->SetStatusMode(26);
    AppPlayVoice(11, 0);
    // From here either AppUiSdFormatCancel kills the timer or the format starts by itself after 30
    // seconds.
    StartTimer(APP_TIMER_ID_NEED_FORMAT_WAIT, kFormatWaitMs);
    return 0;
}

int AppTimerNeedFormatWait(int id, AppExitCommand* exit) {
    (void)exit;
    // Killed first so that the format is requested once. The slot comes from the shared state
    // because a timer event carries only its id.
    KillTimer(id);
    const int slot = AppRecordStateGet().sdSlot;
    const std::string stars(60, '*');
    APP_LOG(-1, "%s\n Need Format Wait timer is expired. start SD%d Format. \n%s\n", stars.c_str(), slot,
            stars.c_str());
    AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, slot);
    return 0;
}

// Does not kill its timer, so the prompt can repeat until a card handler does. Statuses 2, 3 and 8
// share prompt 10, as their handlers do, and a status without a case stays silent.
int AppTimerErrorAnnounce(int id, AppExitCommand* exit) {
    (void)id;
    (void)exit;
    const int status = AppRecordStateGet().sdStatus;
    APP_LOG(-1, ">>>>> APP_TIMER_ID_ERROR_ANNOUNCE %d <<<<<\n", status);
    switch (status) {
        case 0: AppPlayVoice(8, 0); break;
        case 4: AppPlayVoice(9, 0); break;
        case 6: AppPlayVoice(31, 0); break;
        case 2:
        case 3:
        case 8: AppPlayVoice(10, 0); break;
        default: break;
    }
    return 0;
}

int AppUiSdExfat(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    KillCardTimers();
    // In upgrade mode the upgrade file is looked for first, and without one the loop ends. The
    // format is asked for only outside upgrade mode.
    if (AppGetUpgradeMode() > 0) return UpgradeCheck(exit);
    AppState().firmwareUpgradeType = 0;
    AppUiMsgSendParam(APP_MSG_ID_UI_SD_NEED_FORMAT, 0);
    return 0;
}

int AppUiSdNeedFormatUpgradeCheck(const SystemMessage& msg, AppExitCommand* exit) { return AppUiSdExfat(msg, exit); }

// While recording it only requests a stop, and the format comes back as a new message. Otherwise
// the log is closed and the history backed up before the card is wiped, and a good format ends the
// loop.
int AppUiSdFormatByGui(const SystemMessage& msg, AppExitCommand* exit) {
    LogMsgSlot(msg, 1);
    KillCardTimers();
    ledDrv->SetStatusMode(26);
    if (Recording()) {
        // The stop report posts the format again.
        AppRecordStop(1, 0, 0, msg.param1 == 0 ? 11 : 13);
        return 0;
    }
    AppPlayVoice(12, 0);
    AppLogClose(1, 0);
    AppLogOptionReset();
    history_terminate();
    history_backup();
    // Slot 2 is treated as slot 0; 0 and 1 are passed on unchanged.
    const int slot = msg.param1 == 2 ? 0 : msg.param1;
    // 0 and negative results both mean failure. The history is restored on this path too, and the
    // loop goes on with a mount error.
    if (sdcardDrv->SDFormat(slot) <= 0) {
        AppUiMsgSendParam(APP_MSG_ID_UI_SD_MOUNT_ERROR, 0);
        history_restore();
        return 0;
    }
    APP_LOG(0, "Format OK\n");
    history_restore();
    // The format erased any settings copy on the card, so they are saved again once the card is
    // ready. A card with its own copy gives load code 2 at the next start, which FormatCode turns
    // into a normal start.
    if (sdcardDrv->SDReady(0) > 0) SettingSave(1);
    return AppExitWith(exit, 7, 11);
}

int AppUiSdFormatNotiByGui(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppPlayVoice(64, 0);
    return 0;
}

int AppUiSdWaitFormat(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    return 0;
}

int AppUiFolderEmptyByGui(const SystemMessage& msg, AppExitCommand* exit) {
    LogMsgSlot(msg, 1);
    static const char* const kFolders[] = {"INF", "EVENT", "USER", "PARK"};
    static const char* const kWords[] = {"Drive", "Event", "Manual", "Park"};
    const int index = msg.param1;
    // The bound matches the four entries of both tables, which must stay in the same order: index
    // 1 deletes EVENT and logs it as Event.
    if (index >= 0 && index < 4) {
        for (int card = 0; card < 2; ++card) {
            const std::string path = std::string(kCards[card]) + "/" + kFolders[index];
            if (Exists(path)) {
                // The folder's path as one argument, no shell.
                BoardRun({"rm", "-rf", path});
                BoardSync(kCards[card]);
                APP_LOG(0, "SD%d %s Folder Empty(%s)\n", card, kWords[index], path.c_str());
            } else {
                APP_LOG(0, "There is no SD%d %s Folder(%s)\n", card, kWords[index], path.c_str());
            }
        }
    } else if (index != 4) {
        APP_LOG(-1, "Folder Empty Error. Folder index is invalid(%d)\n", index);
    }
    return AppExitWith(exit, 7, 0);
}

int AppUiFirmwareUpgrade(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    // A type of 0 means no upgrade file, so the request is dropped and the loop goes on.
    if (msg.param1 == 0) return 0;
    // Cleared before the upgrade starts, so the shared state no longer shows a recording, an event
    // or a warning.
    AppRecordStateEdit([](MAINCTL_INFO& i) {
        i.recordStatus = 0;
        i.eventStatus = 0;
        i.adasStatus = 0;
    });
    ledDrv->SetStatusMode(27);
    FWUpgradeStart(msg.param1);
    return AppExitWith(exit, 7, 0);
}

int AppUiFirmwareupgradeCheckPopup(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const int type = AppState().firmwareUpgradeType;
    APP_LOG(0, "<<< Firmware-Upgrade:%x >>>\n", static_cast<unsigned>(type));
    // If no upgrade was found earlier the type is 0, and AppUiFirmwareUpgrade ignores the message.
    AppUiMsgSendParam(APP_MSG_ID_UI_FIRMWARE_UPGRADE, type);
    return 0;
}

int AppUiEncodingSd1NeedFormat(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    DeviceDrvPowerOn();
    // The state is cleared and the watch timers are killed before the loop gets to the posted
    // message, so the format wait starts without a recording or a watch still pending.
    AppRecordStateClear();
    history_terminate();
    AppKillTimers({APP_TIMER_ID_START_WATCH, APP_TIMER_ID_ALIVE_WATCH, APP_TIMER_ID_STOP_WATCH});
    AppUiMsgSendParam(APP_MSG_ID_UI_SD_NEED_FORMAT, 0);
    return 0;
}

// Unlike the first card's event, this one asks for no format and leaves the record state alone.
int AppUiEncodingSd2NeedFormat(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 0);
    DeviceDrvPowerOn();
    return 0;
}

int AppUiEncodingSdAllNeedFormat(const SystemMessage& msg, AppExitCommand* exit) {
    return AppUiEncodingSd2NeedFormat(msg, exit);
}

int AppUi1chRecordCheckPopup(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    if (msg.param1 > 0) {
        AppRecordStateEdit([](MAINCTL_INFO& i) {
            i.recordStatus = 1;
            i.eventStatus = 0;
            i.adasStatus = 0;
        });
        AppRecordStart(0, 0);
        return 0;
    }
    // Blocks the event loop for a second, so no other event is handled before the exit.
    sleep(1);
    return AppExitWith(exit, 7, 0);
}

int AppUiNonformatfreeFormatCheckPopup(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    if (msg.param1 > 0) {
        AppUiMsgSendParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
        return 0;
    }
    // Refusing the format still ends the loop; the card's status is set to 2 before that.
    sdcardDrv->SetSDStatus(0, 2);
    sleep(1);
    return AppExitWith(exit, 7, 0);
}

int AppUiFormatSuccessCheckPopup(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    sleep(1);
    // Subtype 11 is the one AppUiSdFormatByGui uses after a good format; the failure handler below
    // uses 0.
    return AppExitWith(exit, 7, 11);
}

int AppUiFormatFailCheckPopup(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    sleep(1);
    return AppExitWith(exit, 7, 0);
}

int AppUiCalibrationDone(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    sdcardDrv->SendSDStatus();
    return 0;
}

int AppUiCalibrationDoneRecordStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // Posted rather than called, so the start runs as its own event after this one.
    AppUiMsgSend(APP_MSG_ID_UI_RECORD_START_BY_GUI);
    return 0;
}

int AppUiFormatAlarm(const SystemMessage& msg, AppExitCommand* exit) { return AppUiSdWaitFormat(msg, exit); }
