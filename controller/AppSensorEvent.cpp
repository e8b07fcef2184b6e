/*
 * Turns temperature, battery, GPS, rear camera and clock events into stops, exits and updates of
 * the shared record. The protections and a changed rear camera branch on a copy of MAINCTL_INFO:
 * while recording they ask for a stop with a stop type and return 0, while stopped they write the
 * exit command and return 1 unless another stop is pending. GPS events copy the driver's position
 * into the record, and a time fix can also set the clock. A synced flag makes later fixes leave
 * the clock alone until it is cleared, as a clock change does.
 */
#include "AppSensorEvent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppPlay.h"
#include "AppPower.h"
#include "AppRecord.h"
#include "AppRecordInfo.h"
#include "AppRecordState.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "AppStopRequest.h"
#include "AppTimer.h"
#include "DeviceDrv.h"
#include "GpsRmcInfo.h"
#include "appprocess.h"
#include "setting.h"
#include "timer.h"

namespace {

// Nonzero once a time fix has been taken up, even if the option or the year check then left the
// clock as it was.
std::atomic<int> gGpsTimeSynced{0};

// Both ends are inclusive. 2037 is the last full year that a signed 32-bit time_t can hold.
constexpr int kYearFirst = 2025;
constexpr int kYearLast = 2037;
constexpr const char* kLine85 =
    "=====================================================================================\n";

bool Recording(const MAINCTL_INFO& info) { return info.recordStatus == 1; }

bool Parking(const MAINCTL_INFO& info) { return info.recordMode == 1; }

// The three protections (high temperature, low voltage, parking time-out)
// end recording the same way: while recording a stop whose report ends the
// loop later; while stopped the exit at once, unless a pending stop decides.
struct Protection {
    int offReason;  // 0: none (the parking time-out in the sleep cycle)
    int prompt;     // -1: none
    // Used while recording; command is used while stopped, so one event never applies both.
    int stopType;
    int command;
    const char* waitLine;
};

// Branches on one copy of the record. While recording it returns 0 and leaves the end of the loop
// to the report of the stop; p.command takes effect only on the stopped path.
int ProtectionOff(const SystemMessage& msg, AppExitCommand* exit, const Protection& p) {
    const MAINCTL_INFO info = AppRecordStateGet();
    if (Recording(info)) {
        // The time-out in the sleep cycle passes 0 and -1, which skips both this block and the
        // prompt: the stop then happens with no change to the off reason or the LCD.
        if (p.offReason > 0) {
            SetRecordOffReason(p.offReason);
            if (CLcd* lcd = lcdDrv) lcd->LcdOff();
        }
        if (p.prompt >= 0) {
            // Outside the sleep cycle a motion clip keeps the moments before the stop.
            if (AppGetSleepState() == 0) {
                AppEventStart(2);
                AppPlayVoice(p.prompt, 0);
                AppPlayStopWait(0);
            } else {
                AppPlayVoice(p.prompt, 0);
            }
        }
        AppRecordStop(0, 0, 0, p.stopType);
        return 0;
    }
    AppExitPlayAndSetting(1);
    if (p.prompt >= 0) AppPlayVoice(p.prompt, 0);
    // Only a result of 1 lets this event end the loop. Otherwise the event is just logged and the
    // loop goes on.
    if (AppStopDuplicateCheck(msg.id) == 1) return AppExitWith(exit, p.command, 0);
    APP_LOG(-1, "%s", p.waitLine);
    return 0;
}

// The position fields of MAINCTL_INFO from the GPS driver, with its status.
void GpsRefresh(int status) {
    // Without a GPS driver these zeros still go into the record and replace the last position.
    float lat = 0, lon = 0, speed = 0;
    if (CGps* gps = gpsDrv) gps->GetPosition(&lat, &lon, &speed);
    {
        // The driver is asked before the lock is taken and the LED is set after it is released, so
        // the lock covers just the copying.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* info = AppGetInfo();
        // A negative status means position only: AppUiGpsTimeSync passes -1, which leaves both
        // gpsStatus and the LED alone.
        if (status >= 0) info->gpsStatus = status;
        info->gpsLatitude = lat;
        info->gpsLongitude = lon;
        info->gpsSpeed = speed;
    }
    if (status >= 0) {
        if (CLed* led = ledDrv) led->SetGpsStatus(status);
    }
}

int YearOf(const struct tm& tm) { return tm.tm_year + 1900; }

// A zeroed tm counts as 1900 and so falls out of range, which lets callers use it for "no time
// yet".
bool YearInRange(const struct tm& tm) { return YearOf(tm) >= kYearFirst && YearOf(tm) <= kYearLast; }

// The events that are only logged.
int LogOnly(const SystemMessage& msg) {
    AppUiLogMsg(msg, 1);
    return 0;
}

// Restarts recording by way of a stop when the rear camera comes or goes. It has no exit path, so
// it returns 0 in each case, also while stopped.
int RearChange(const SystemMessage& msg, bool in) {
    AppLoopState& st = AppState();
    const MAINCTL_INFO info = AppRecordStateGet();
    // Set before the factory check, so it applies in factory mode too.
    if (!Parking(info)) st.wifiStartSkip = 1;
    if (st.factoryMode != 0) {
        APP_LOG(0, in ? "APP_MSG_ID_UI_REAR_IN - Factory Mode\n" : "APP_MSG_ID_UI_REAR_OUT - Factory Mode\n");
        if (CRearCam* rear = rearcamDrv) rear->Enable();
        return 0;
    }
    const int stopType = Parking(info) ? 24 : 23;
    if (Recording(info)) {
        APP_LOG(0, in ? "Rear IN. Record Restart!!!...........\n" : "Rear Out. Record Restart!!!...........\n");
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START);
        AppPlayVoice(in ? 24 : 25, 0);
        // Only an arriving camera leaves a boot log entry and off reason 9; a removal stops with
        // the same stop type but without them.
        if (in) {
            if (CLog* log = logDrv) log->BootLogPush(0, 5, 0);
            SetRecordOffReason(9);
        }
        AppRecordStop(0, 0, 0, stopType);
        return 0;
    }
    // While stopped on the play or setting screen the change is only logged. Elsewhere a stop that
    // is already pending (type other than -1) takes over the rear stop type, and with none pending
    // nothing happens.
    if (info.playEnter > 0 || info.settingEnter > 0) {
        APP_LOG(0, in ? "Rear IN. Don't care. Already Stop!!!(play:%d, setting:%d)\n"
                      : "Rear Out. Don't care. Already Stop!!!(play:%d, setting:%d)\n",
                info.playEnter, info.settingEnter);
    } else if (st.pendingStopType != -1) {
        AppStopRequestTypeChange(stopType);
    }
    (void)msg;
    return 0;
}

}  // namespace

void AppSetGpsTimeSynced(int synced) { gGpsTimeSynced.store(synced); }

int AppGetGpsTimeSynced() { return gGpsTimeSynced.load(); }

int AppUiTempClear(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    const MAINCTL_INFO info = AppRecordStateGet();
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_TEMP_CLEAR(lcdOn:%d)\n", info.lcdAlwaysOn);
    // AppUiTempLcdOff turns the LCD off only when lcdAlwaysOn is 0, so the same test guards
    // turning it on again. Parking mode leaves it as it is.
    if (info.lcdAlwaysOn == 0 && !Parking(info)) {
        if (CLcd* lcd = lcdDrv) lcd->LcdOn();
    }
    return 0;
}

int AppUiTempLcdOff(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    const MAINCTL_INFO info = AppRecordStateGet();
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_TEMP_LCD_OFF(lcdOn:%d)\n", info.lcdAlwaysOn);
    if (info.lcdAlwaysOn == 0) {
        if (CLcd* lcd = lcdDrv) lcd->LcdOff();
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP);
    }
    return 0;
}

int AppUiTempLcdOffLcdOnSkip(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiTempLcdOffNoti(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiTempPowerOff(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    SetHighTempStatus(1);
    if (CLcd* lcd = lcdDrv) lcd->LcdOn();
    // In field order: off reason 5, prompt 20, stop type 14 while recording, exit command 10 while
    // stopped.
    return ProtectionOff(msg, exit, {5, 20, 14, 10, ">>>>> wait for stopping(APP_MSG_ID_UI_TEMP_POWER_OFF) <<<<<\n"});
}

int AppUiTempPowerOn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiTempAutoLcdOffEnable(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiTempAutoLcdOffDisable(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiBatteryLowVoltage(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    return ProtectionOff(msg, exit, {4, 21, 15, 8, ">>>>> wait for stopping(APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE) <<<<<\n"});
}

int AppUiBatteryParkTimeout(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    const MAINCTL_INFO info = AppRecordStateGet();
    const int stopType = GetSleepMode() <= 0 ? 16 : 17;
    const char* wait = ">>>>> wait for stopping(APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT) <<<<<\n";
    if (Recording(info) && AppGetSleepState() >= 1) {
        // In the sleep cycle the time-out only leads back to sleep, never over an event.
        if (info.eventStatus >= 1 && info.eventStatus <= 3) {
            // An event status from 1 to 3 drops this time-out altogether; no stop is left pending
            // for it.
            APP_LOG(-1, ">>>>> skip (APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT) <<<<<\n");
            return 0;
        }
        return ProtectionOff(msg, exit, {0, -1, stopType, 9, wait});
    }
    // Also reached in the sleep cycle when recording has already stopped; prompt 21 is then played
    // before the exit check.
    return ProtectionOff(msg, exit, {6, 21, stopType, 9, wait});
}

int AppUiBatteryDcOut(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    APP_LOG(1, "app Ui msg : APP_MSG_ID_UI_BATTERY_DC_OUT(quick:%d)\n", 1);
    SetRecordOffReason(1);
    const MAINCTL_INFO info = AppRecordStateGet();
    // Any result other than 1 becomes 0, because a return of 1 ends the loop.
    return AppQuickPowerOff(1, info.recordStatus, 20, exit) == 1 ? 1 : 0;
}

int AppUiBatteryDcIn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiGpsConnect(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // The GPS handlers store 0 for disconnected or powered off, 1 for connected and 2 for
    // receiving.
    GpsRefresh(1);
    return 0;
}

int AppUiGpsDisconnect(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    // Lets prompt 22 play again at the next reception after this loss.
    AppState().gpsPromptPlayed = 0;
    if (!Parking(AppRecordStateGet())) AppPlayVoice(23, 0);
    GpsRefresh(0);
    return 0;
}

int AppUiGpsPoweroff(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    GpsRefresh(0);
    return 0;
}

int AppUiGpsReceiveOk(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    GpsRefresh(2);
    const MAINCTL_INFO info = AppRecordStateGet();
    int recorderStatus;
    {
        // The recorder's status has a lock of its own. It is copied out so that the lock is free
        // again before the prompt is played.
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        recorderStatus = camwriterInfo.recordStatus;
    }
    AppLoopState& st = AppState();
    // Both the record and the recorder must report recording; otherwise the flag stays 0 and a
    // later reception event tries again. In parking mode the flag is set without a prompt, so a
    // later change to driving does not bring it up by itself.
    if (Recording(info) && recorderStatus > 0 && st.gpsPromptPlayed == 0) {
        st.gpsPromptPlayed = 1;
        if (!Parking(info)) AppPlayVoice(22, 0);
    }
    return 0;
}

int AppUiGpsTimeSync(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    if (msg.data == nullptr) {
        APP_LOG(-1, "app Ui msg : APP_MSG_ID_UI_GPS_TIME_SYNC - data is invalid.\n");
        return 0;
    }
    GPS_RMC_INFO rmc{};
    // Copies no more than the struct holds; a shorter payload leaves the remaining fields zero. A
    // negative param2 must become 0 here, since the cast to size_t would turn it into a huge
    // length.
    const int n = msg.param2 > 0 ? std::min<int>(msg.param2, static_cast<int>(sizeof rmc)) : 0;
    memcpy(&rmc, msg.data, static_cast<size_t>(n));
    const int option = GetGPSTimeSyncValue();
    APP_LOG(0, "%s", kLine85);
    APP_LOG(0, "app Ui msg : APP_MSG_ID_UI_GPS_TIME_SYNC(%d, %d)\n", option, AppGetGpsTimeSynced());
    APP_LOG(0, "RMC %02d/%02d/%02d-%02d:%02d:%02d\n", rmc.year, rmc.month, rmc.day, rmc.hour, rmc.minute, rmc.second);
    // Comes before the synced check, so repeated fixes still refresh the position.
    GpsRefresh(-1);
    if (AppGetGpsTimeSynced() != 0) {
        APP_LOG(0, "Already GPS time is synched.\n");
        APP_LOG(0, "%s", kLine85);
        return 0;
    }
    // Set before the option is tested: a fix that arrives with the option off uses up the turn,
    // and switching the option on later has no effect until the flag is cleared.
    AppSetGpsTimeSynced(1);
    if (option < 1) {
        APP_LOG(0, "GPS Time Sync is cancel because option is disable.(%d)\n", option);
        APP_LOG(0, "%s", kLine85);
        return 0;
    }
    const time_t now = Clock_GetSystemTime();
    CGps* gps = gpsDrv;
    struct tm old {};
    struct tm utc {};
    if (gps != nullptr) {
        gps->GetGPSTime(&old);
        gps->ConvertRMCTime2TM(&rmc, &utc);
        // The old time serves only the log line below. If its year is out of range the new time
        // stands in for it, and the log shows no jump.
        if (!YearInRange(old)) gps->ConvertRMCTime2TM(&rmc, &old);
    }
    APP_LOG(0, "GPS Time. Old:%04d/%02d/%02d-%02d:%02d:%02d -> New:%04d/%02d/%02d-%02d:%02d:%02d\n", YearOf(old),
            old.tm_mon + 1, old.tm_mday, old.tm_hour, old.tm_min, old.tm_sec, YearOf(utc), utc.tm_mon + 1, utc.tm_mday,
            utc.tm_hour, utc.tm_min, utc.tm_sec);
    // The fix is UTC and the board keeps its clock in UTC: taken as such
    // whatever time zone the process runs in.
    const time_t t = timegm(&utc) + GetTimeZoneValue();
    struct tm local {};
    // The zone offset is already in t, so gmtime_r must split it; localtime_r would add the
    // process's zone on top. With an offset of 32400, 20:00 UTC on 31 December becomes 05:00 on 1
    // January.
    gmtime_r(&t, &local);
    struct tm chip {};
    CRtc* rtc = rtcDrv;
    if (rtc != nullptr) rtc->GetRTCTime(&chip);
    APP_LOG(0, "GPS Time Sync. curr:%ld, gps:%ld, diff:%f\n", static_cast<long>(now), static_cast<long>(t),
            static_cast<double>(t - now));
    // Tests the year after the offset: 20:00 UTC on 31 December 2024 passes with an offset of
    // 32400, as it is 2025 locally. Without a GPS driver utc stays zeroed, its date lies far
    // before 2025, and the clock is not touched.
    if (!YearInRange(local)) {
        APP_LOG(0, "%s", kLine85);
        APP_LOG(0, "GPS Time Sync. but mainctl skip it.\n");
        APP_LOG(0, "Year(%d) is out of range(%d~%d)\n", YearOf(local), kYearFirst, kYearLast);
        APP_LOG(0, "%s", kLine85);
    } else {
        if (rtc != nullptr) {
            rtc->SetSystemRtcTime(&local, 1);
            rtc->ClearResetStatus();
        }
        APP_LOG(0, "GPS Time Update. GMT:%04d/%02d/%02d-%02d:%02d:%02d -> LocalTime:%04d/%02d/%02d-%02d:%02d:%02d\n",
                YearOf(utc), utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, YearOf(local),
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        // Started only when the year was accepted, so a rejected fix leaves this timer as it was.
        StartTimer(APP_TIMER_ID_TIME_ADJUST, 14400000);
        if (CBattery* battery = batteryDrv) battery->SetLowVoltageLimit();
    }
    APP_LOG(0, "%s", kLine85);
    return 0;
}

int AppUiRearGearOn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    const int count = DeviceDrvRearCamCount();
    if (count < 1) {
        APP_LOG(-1, "[ERROR] Can't change front pip.(%d, %d)\n", Recording(AppRecordStateGet()) ? 1 : 0, count);
    }
    return 0;
}

int AppUiRearGearOff(const SystemMessage& msg, AppExitCommand* exit) { return AppUiRearGearOn(msg, exit); }

int AppUiRearIn(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    return RearChange(msg, true);
}

int AppUiRearOut(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    return RearChange(msg, false);
}

int AppUiRearDifferent(const SystemMessage& msg, AppExitCommand* exit) {
    AppUiLogMsg(msg, 1);
    if (Recording(AppRecordStateGet())) {
        AppPlayVoice(24, 0);
        SetRecordOffReason(9);
        // Unlike the other stops here, this one passes 1 for the first three arguments.
        AppRecordStop(1, 1, 1, 21);
        return 0;
    }
    AppPlayVoice(24, 0);
    AppExitPlayAndSetting(1);
    // A stopped recorder does not keep this event waiting as in RearChange: the loop ends with
    // command 7, subtype 4, unless another stop is pending.
    if (AppStopDuplicateCheck(msg.id) == 1) return AppExitWith(exit, 7, 4);
    APP_LOG(-1, ">>>>> wait for stopping(APP_MSG_ID_UI_REAR_DIFFERENT) <<<<<\n");
    return 0;
}

int AppUiTimeChange(const SystemMessage& msg, AppExitCommand* exit) {
    (void)msg;
    (void)exit;
    const time_t now = Clock_GetSystemTime();
    struct tm tm {};
    gmtime_r(&now, &tm);
    if (CRtc* rtc = rtcDrv) {
        // The system clock is the source here and the RTC follows it, whereas AppUiGpsTimeSync
        // sets the time from the fix.
        rtc->SetTime(&tm, 1);
        rtc->ClearResetStatus();
    }
    if (CBattery* battery = batteryDrv) battery->SetLowVoltageLimit();
    APP_LOG(-1, "APP_MSG_ID_UI_TIME_CHANGE GPS Time Sync Retry. System Time is changed\n");
    // Without this, AppUiGpsTimeSync would return at its "already" check and the next fix could
    // not correct the changed clock. The GPS driver's own sync state is cleared along with it.
    AppSetGpsTimeSynced(0);
    if (CGps* gps = gpsDrv) gps->ClearTimeSync();
    return 0;
}

int AppUiGpsColdStart(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    return LogOnly(msg);
}

int AppUiBatCutVoltUnlimitNoti(const SystemMessage& msg, AppExitCommand* exit) {
    (void)exit;
    AppUiLogMsg(msg, 1);
    AppPlayVoice(19, 0);
    return 0;
}
