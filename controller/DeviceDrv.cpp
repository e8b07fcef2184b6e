/*
 * Creates the device drivers, publishes them to the rest of the program and takes them down again.
 * Each driver is held twice: in a table by id, which the bulk operations walk, and in a typed
 * global reference, which callers and other threads use. DeviceDrvInit fills both in a fixed
 * order, and teardown must clear both before it deletes. Between these, the functions switch
 * groups of drivers for driving, parking, wake-up, upgrade and power-off. Power control stands
 * apart: it is made at its first use and never enters the table.
 */
#include "DeviceDrv.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcSend.h"
#include "AppShell.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "BoardPath.h"
#include "BoardPower.h"
#include "BoardRunner.h"
#include "appprocess.h"
#include "setting.h"

DrvRef<CAudio> audioDrv;
DrvRef<CBattery> batteryDrv;
DrvRef<CGsensor> gsensorDrv;
DrvRef<CGps> gpsDrv;
DrvRef<CKey> keyDrv;
DrvRef<CLed> ledDrv;
DrvRef<CSDcard> sdcardDrv;
DrvRef<CTemp> tempDrv;
DrvRef<CRtc> rtcDrv;
DrvRef<CWatchdog> watchdogDrv;
DrvRef<CLcd> lcdDrv;
DrvRef<CSpeaker> speakerDrv;
DrvRef<CMic> micDrv;
DrvRef<CRearCam> rearcamDrv;
DrvRef<CUserData> userdataDrv;
DrvRef<CLog> logDrv;
DrvRef<CWifi> wifiDrv;
DrvRef<CPowerCtrl> powerCtrlDrv;
DrvRef<CMicom> micomDrv;

namespace {

constexpr const char* kPmicEnable = "/sys/devices/platform/pmic-watchdog/enable";
constexpr const char* kPmicForce = "/sys/devices/platform/pmic-watchdog/force";
constexpr int kWaitReadyMs = 10000;
constexpr int kWaitPollMs = 100;

// The table owns the drivers: teardown deletes them through these base pointers, and the typed
// references above are only further ways to reach the same objects.
DrvRef<CDriverBase> gTable[DEVICE_DRV_MAX];

// Files the driver under the id it reports itself, with no range check, so that id must be below
// DEVICE_DRV_MAX. Both references are set before the driver is switched on or off.
template <class T>
T* Register(T* drv, DrvRef<T>& ref, bool enable) {
    gTable[drv->GetID()] = drv;
    ref = drv;
    if (enable) {
        drv->Enable();
    } else {
        drv->Disable();
    }
    return drv;
}

// The wall clock in milliseconds, as the wait-ready loops measure it.
int64_t WallMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Seconds and nanoseconds become one number: 12 s and 345678901 ns give 12345.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Asks before it looks at the clock, so a device that is already ready returns 1 without sleeping.
// Otherwise it asks again every 100 ms and gives up with 0 after 10 s, about 100 tries.
template <class Ready>
int WaitReady(const char* tag, Ready ready) {
    printf("%s Wait Ready ...\n", tag);
    const int64_t start = WallMs();
    for (;;) {
        if (ready()) return 1;
        if (WallMs() - start >= kWaitReadyMs) {
            printf("%s Wait Ready...time out.\n", tag);
            return 0;
        }
        usleep(kWaitPollMs * 1000);
    }
}

// A deleted driver leaves no reference behind: other threads then see none.
void ForgetReference(int id) {
    // A new table driver with a global reference needs a case here, or the reference would still
    // point at the object after its deletion. Power control needs none, since DeviceDrvDeinitAll
    // clears it itself.
    switch (id) {
        case DEVICE_DRV_ID_AUDIO: audioDrv = nullptr; break;
        case DEVICE_DRV_ID_BATTERY: batteryDrv = nullptr; break;
        case DEVICE_DRV_ID_GSENSOR: gsensorDrv = nullptr; break;
        case DEVICE_DRV_ID_GPS: gpsDrv = nullptr; break;
        case DEVICE_DRV_ID_KEY: keyDrv = nullptr; break;
        case DEVICE_DRV_ID_LED: ledDrv = nullptr; break;
        case DEVICE_DRV_ID_SDCARD: sdcardDrv = nullptr; break;
        case DEVICE_DRV_ID_TEMP: tempDrv = nullptr; break;
        case DEVICE_DRV_ID_RTC: rtcDrv = nullptr; break;
        case DEVICE_DRV_ID_WATCHDOG: watchdogDrv = nullptr; break;
        case DEVICE_DRV_ID_LCD: lcdDrv = nullptr; break;
        case DEVICE_DRV_ID_SPEAKER: speakerDrv = nullptr; break;
        case DEVICE_DRV_ID_MIC: micDrv = nullptr; break;
        case DEVICE_DRV_ID_REARCAM: rearcamDrv = nullptr; break;
        case DEVICE_DRV_ID_USERDATA: userdataDrv = nullptr; break;
        case DEVICE_DRV_ID_LOG: logDrv = nullptr; break;
        case DEVICE_DRV_ID_WIFI: wifiDrv = nullptr; break;
        default: break;
    }
}

CPowerCtrl* PowerCtrl() {
    // Created on demand, so power can be switched before DeviceDrvInit has run. A call after
    // DeviceDrvDeinitAll makes a new one.
    if (powerCtrlDrv == nullptr) powerCtrlDrv = new CPowerCtrl(DEVICE_DRV_ID_POWERCTRL, "PowerCtrl Driver");
    return powerCtrlDrv;
}

}  // namespace

void DeviceDrvInit() {
    // The slots are emptied without deleting anything, so drivers from an earlier run must have
    // gone through DeviceDrvDeinitAll first.
    for (auto& slot : gTable) slot = nullptr;
    // The order matters: the temperature and log drivers are handed drivers
    // made before them, and the battery's first reading gates the rest.
    CRtc* rtc = Register(new CRtc(DEVICE_DRV_ID_RTC, "RTC Driver"), rtcDrv, true);
    CBattery* battery = Register(new CBattery(DEVICE_DRV_ID_BATTERY, "Battery Driver", nullptr), batteryDrv, true);
    // The result is not used: without a battery reading the start goes on after the 10 s time-out.
    DeviceDrvBatteryWaitReady();
    CGsensor* gsensor = Register(new CGsensor(DEVICE_DRV_ID_GSENSOR, "Gsensor Driver"), gsensorDrv, true);
    CTemp* temp = Register(new CTemp(DEVICE_DRV_ID_TEMP, "Temp Driver", micomDrv, rtc, gsensor), tempDrv, true);
    CLog* log = Register(new CLog(DEVICE_DRV_ID_LOG, "Log Driver", battery, temp), logDrv, false);
    // The log driver needs the temperature driver, which needs the G-sensor, so the G-sensor can
    // get its log only afterwards.
    gsensor->SetLog(log);
    CGps* gps = new CGps(DEVICE_DRV_ID_GPS, "GPS Driver");
    gps->Create();  // the reader thread, so that the enable below is taken
    Register(gps, gpsDrv, true);
    gps->SetLog(log);

    KEY_INFO keys[kKeyTableRows] = {};
    keys[0].keyValue = 2;
    keys[0].keyGpio = 200;
    keys[1].keyValue = 8;
    keys[1].keyGpio = 199;
    keys[2].keyValue = 16;
    keys[2].keyGpio = 201;
    // The initialiser left 0 here, which is itself a GPIO number. The count 3 in this loop and in
    // the CKey call must follow the number of rows filled above.
    for (int i = 0; i < 3; ++i) keys[i].keyGpio2 = -1;
    Register(new CKey(DEVICE_DRV_ID_KEY, "Key Driver", micomDrv, 3, keys), keyDrv, true);

    CLed* led = Register(new CLed(DEVICE_DRV_ID_LED, "Led Driver"), ledDrv, true);
    Register(new CSDcard(DEVICE_DRV_ID_SDCARD, "SDcard Driver", AppGetModelName()), sdcardDrv, true);
    Register(new CWatchdog(DEVICE_DRV_ID_WATCHDOG, "Watchdog Driver"), watchdogDrv, true);
    Register(new CLcd(DEVICE_DRV_ID_LCD, "Lcd Driver"), lcdDrv, true);
    CSpeaker* speaker = Register(new CSpeaker(DEVICE_DRV_ID_SPEAKER, "Speaker Driver"), speakerDrv, true);
    Register(new CMic(DEVICE_DRV_ID_MIC, "Mic Driver"), micDrv, true);
    // The audio driver is handed the speaker, so the speaker has to exist by now.
    Register(new CAudio(DEVICE_DRV_ID_AUDIO, speaker, "Audio Driver"), audioDrv, true);
    Register(new CRearCam(DEVICE_DRV_ID_REARCAM, "RearCam Driver"), rearcamDrv, true);
    Register(new CUserData(DEVICE_DRV_ID_USERDATA, "UserData Driver"), userdataDrv, false);
    Register(new CWifi(DEVICE_DRV_ID_WIFI, "Wifi Driver"), wifiDrv, true);
    led->SetStatusMode(3);
}

CDriverBase* DeviceDrvGet(int id) {
    if (id < 0 || id >= DEVICE_DRV_MAX) return nullptr;
    return gTable[id];
}

int DeviceDrvRearCamConnect(int channel) {
    // The reference is read once into a local, so the null check and the call see the same pointer
    // even if another thread clears the reference in between. The other accessors do the same.
    CRearCam* rear = rearcamDrv;
    return rear != nullptr ? rear->GetRearConnect(channel) : 0;
}

int DeviceDrvRearCamCount() {
    int n = 0;
    for (int ch = 0; ch < kRearChannels; ++ch) n += DeviceDrvRearCamConnect(ch);
    return n;
}

int DeviceDrvGetACCRaw() {
    CBattery* battery = batteryDrv;
    return battery != nullptr ? battery->GetACCRaw() : 0;
}

int DeviceDrvBatteryWaitReady() {
    CBattery* battery = batteryDrv;
    // The pointer is fixed before the wait. If there is no driver the condition can never hold,
    // and the call takes the full 10 s before it returns 0.
    const int ok = WaitReady("[Battery]", [battery] { return battery != nullptr && battery->IsReady() > 0; });
    printf("[Battery] Wait Ready Complete(%d).\n", ok);
    return ok;
}

int DeviceDrvRearCamWaitReady() {
    CRearCam* rear = rearcamDrv;
    const int ok = WaitReady("[RearCam]", [rear] { return rear != nullptr && rear->IsReady() > 0; });
    printf("[RearCam] Wait Ready Complete(%d).\n", ok);
    return ok;
}

int DeviceDrvTempWaitReady() {
    CTemp* temp = tempDrv;
    const int ok = WaitReady("[Temp]", [temp] { return temp != nullptr && temp->IsReady() > 0; });
    const int t = temp != nullptr ? temp->GetTemperature() : 0;
    printf("[Temp] Wait Ready Complete(%d). temp:%d\n", ok, t);
    // Readings of 10 and below are reported as 0: 11 gives 11, while 10 and -5 both give 0. The
    // temperature is read even when the wait timed out.
    return t > 10 ? t : 0;
}

// The two arguments steer different devices: park chooses the G-sensor and LED modes, drive
// chooses battery mode, rear camera and GPS. With park 1 and drive 1 the LED shows mode 6 while
// the rear camera is powered as in driving. The drivers are used without null checks, so
// DeviceDrvInit must have run.
void DeviceDrvRecordModeSet(int park, int drive) {
    printf("[Device Drv] recordMode:%s, parkMode:%s\n", park != 0 ? "PARK" : "DRIVE", drive > 0 ? "DRIVE" : "PARK");
    int eventEnable;
    {
        // The lock covers only the copy of the flag, so no driver is called while it is held.
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        eventEnable = camwriterInfo.sdRatio[0].evtEnable;
    }
    tempDrv->Enable();
    gsensorDrv->SetRecordMode(park != 0 ? 1 : 0);
    if (eventEnable != 0) {
        gsensorDrv->Enable();
    } else {
        gsensorDrv->Disable();
    }
    ledDrv->SetStatusMode(park != 0 ? 6 : 5);
    ledDrv->SetSecurityMode(GetSecurityLedValue(park != 0 ? 1 : 0));
    ledDrv->SetRecordMode(park != 0 ? 1 : 0);
    if (drive > 0) {
        batteryDrv->SetRecordMode(0);
        batteryDrv->Enable();
        rearcamDrv->SetPower(1);
        rearcamDrv->Enable();
        gpsDrv->SetPower(1, 2, 0);
        return;
    }
    batteryDrv->SetRecordMode(1);
    batteryDrv->Enable();
    if (GetParkRearCameraUseValue() != 0) {
        rearcamDrv->SetPower(1);
        rearcamDrv->Enable();
    } else {
        // The reverse of switching on: the driver is disabled before the camera loses its power,
        // and above it is powered before the driver is enabled.
        rearcamDrv->Disable();
        rearcamDrv->SetPower(0);
    }
}

// The drivers are only disabled and stay registered, so DeviceDrvRecordModeSet can enable them
// again.
void DeviceDrvSensorDisable() {
    if (CGsensor* g = gsensorDrv) g->Disable();
    if (CTemp* t = tempDrv) t->Disable();
    if (CRearCam* r = rearcamDrv) r->Disable();
}

void DeviceDrvFastWakeup() {
    rearcamDrv->SetPower(1);
    rearcamDrv->RequestFirstCheck();
    // Three ways lead on from here. Without a card the status is cleared and the sleep state set.
    // With a card and restored record settings, the fast wake-up flag is raised before the encoder
    // is told to start. With a card but no settings, the flag is cleared and nothing starts. The
    // card status is sent in all three cases.
    if (sdcardDrv->SDInsertCheck(0) <= 0) {
        sdcardDrv->SetSDStatus(0, 0);
        AppSetSleepState(0, 7);
    } else if (AppRestoreWakeupRecordInfo() == 1) {
        APP_LOG(0, "[Wakeup] Fast Wakeup Record start\n");
        AppSetFastWakeup(1);
        AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_START);
    } else {
        AppSetFastWakeup(0);
    }
    sdcardDrv->SendSDStatus();
}

void DeviceDrvPowerOn() { PowerCtrl()->TurnOn(); }

void DeviceDrvPowerOff() {
    PowerCtrl()->TurnOff();
    BoardPowerReleased();
}

void DeviceDrvPowerReady() { PowerCtrl()->Ready(); }

// Objects and references survive this call, unlike in DeviceDrvDeinitAll. The speaker is muted and
// the display turned off ahead of the general loop, and the MICOM driver is left as it is.
void DeviceDrvDisableAll() {
    if (CSpeaker* s = speakerDrv) s->Mute();
    if (CLcd* l = lcdDrv) {
        l->LcdOff();
        l->Destroy();
    }
    if (CGsensor* g = gsensorDrv) g->Stop();
    for (int id = 0; id < DEVICE_DRV_MAX; ++id) {
        if (id == DEVICE_DRV_ID_MICOM) continue;
        if (CDriverBase* d = gTable[id]) d->Disable();
    }
}

void DeviceDrvUpgradeDeinit() {
    if (CSpeaker* s = speakerDrv) s->Mute();
    // The drivers named here keep running, with their references valid, throughout the upgrade.
    // Both loops must use the same list, or a driver could be deleted without having been
    // disabled.
    auto kept = [](int id) {
        return id == DEVICE_DRV_ID_AUDIO || id == DEVICE_DRV_ID_LED || id == DEVICE_DRV_ID_MICOM ||
               id == DEVICE_DRV_ID_WATCHDOG || id == DEVICE_DRV_ID_LCD;
    };
    for (int id = 0; id < DEVICE_DRV_MAX; ++id) {
        if (kept(id)) continue;
        if (CDriverBase* d = gTable[id]) d->Disable();
    }
    // Drivers read from and push into one another, so all of them are disabled and given a second
    // before the first one is deleted.
    sleep(1);
    for (int id = 0; id < DEVICE_DRV_MAX; ++id) {
        if (kept(id)) continue;
        CDriverBase* d = gTable[id];
        if (d == nullptr) continue;
        // Table slot and reference are emptied before the delete, so a lookup from now on finds
        // null and not a deleted object.
        gTable[id] = nullptr;
        ForgetReference(id);
        delete d;
    }
}

int DeviceDrvSystemReboot() {
    if (BoardAccess(kPmicEnable, W_OK) == 0) {
        printf("[System Reboot] %s > 0\n", kPmicEnable);
        BoardWriteText(kPmicEnable, "0");
        sleep(2);
    }
    printf("[System Reboot] reboot -nf\n");
    // With -n nothing is synced and with -f the init system is bypassed, so data that must survive
    // has to be written out before this function is called.
    BoardShell("reboot -nf");
    BoardRebooted();
    return 1;
}

int DeviceDrvWatchdogOff() {
    if (CWatchdog* w = watchdogDrv) {
        APP_LOG(0, "[Watchdog Stop]\n");
        w->RefreshStop();
    }
    return 1;
}

int DeviceDrvWatchdogPowerOffSet() {
    if (CWatchdog* w = watchdogDrv) {
        APP_LOG(0, "[Watchdog PowerOffSet : DeviceDrvWatchdogPowerOffSet]\n");
        // The interval is in seconds, as the variant with a time argument shows, and it is set
        // before refreshing stops.
        w->SetInterval(20);
        w->RefreshStop();
    }
    return 1;
}

int DeviceDrvWatchdogPowerOffSetTime(int seconds) {
    if (CWatchdog* w = watchdogDrv) {
        APP_LOG(0, "[Watchdog PowerOffSet time : %d]\n", seconds);
        w->SetInterval(seconds);
        w->RefreshStop();
    }
    return 1;
}

int DeviceDrvWatchdogPowerOffCancel(int restart) {
    if (CWatchdog* w = watchdogDrv) {
        APP_LOG(0, "[Watchdog PowerOffSet : DeviceDrvWatchdogPowerOffCancel]\n");
        w->SetInterval(20);
        // The interval is back at 20 either way. A restart of 1 resumes refreshing, while 0 or a
        // negative value leaves it stopped.
        if (restart > 0) {
            w->RefreshStart();
        } else {
            w->RefreshStop();
        }
    }
    return 1;
}

int DeviceDrvWatchdogRunExt() {
    APP_LOG(0, "[Watchdog Run Ext WDG]\n");
    BoardWriteText(kPmicForce, "2000");
    return 1;
}

void DeviceDrvDeinitAll() {
    // Every thread stops before any driver goes: the user-data, log, GPS and
    // G-sensor threads read or push into other drivers.
    for (int id = 0; id < DEVICE_DRV_MAX; ++id) {
        if (CDriverBase* d = gTable[id]) d->Destroy();
    }
    for (int id = 0; id < DEVICE_DRV_MAX; ++id) {
        CDriverBase* d = gTable[id];
        gTable[id] = nullptr;
        ForgetReference(id);
        delete d;
    }
    // The loops above do not reach power control, so it is released here, last. If it was never
    // created the pointer is null and the delete does nothing.
    CPowerCtrl* p = powerCtrlDrv;
    powerCtrlDrv = nullptr;
    delete p;
}
