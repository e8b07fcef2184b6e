// The driver manager: creates the controller's drivers in a fixed order, keeps
// them in a table by driver id and in one named reference each, switches them
// with the recording mode and stops them at the end. Everything runs on the
// main thread except DeviceDrvGet, DeviceDrvRearCamConnect and
// DeviceDrvRearCamCount, which any thread may call.
#pragma once

#include <atomic>

#include "CAudio.h"
#include "CBattery.h"
#include "CGps.h"
#include "CGsensor.h"
#include "CKey.h"
#include "CLcd.h"
#include "CLed.h"
#include "CLog.h"
#include "CMic.h"
#include "CPowerCtrl.h"
#include "CRearCam.h"
#include "CRtc.h"
#include "CSDcard.h"
#include "CSpeaker.h"
#include "CTemp.h"
#include "CUserData.h"
#include "CWatchdog.h"
#include "CWifi.h"

constexpr int DEVICE_DRV_MAX = 21;

enum DeviceDrvId {
    DEVICE_DRV_ID_AUDIO = 0,
    DEVICE_DRV_ID_BATTERY = 1,
    DEVICE_DRV_ID_GSENSOR = 2,
    DEVICE_DRV_ID_GPS = 3,
    DEVICE_DRV_ID_KEY = 4,
    DEVICE_DRV_ID_LED = 5,
    DEVICE_DRV_ID_MICOM = 6,  // never created in this model
    DEVICE_DRV_ID_SDCARD = 7,
    DEVICE_DRV_ID_TEMP = 8,
    DEVICE_DRV_ID_RTC = 10,
    DEVICE_DRV_ID_WATCHDOG = 11,
    DEVICE_DRV_ID_LCD = 12,
    DEVICE_DRV_ID_SPEAKER = 13,
    DEVICE_DRV_ID_MIC = 14,
    DEVICE_DRV_ID_REARCAM = 15,
    DEVICE_DRV_ID_WIFI = 17,
    DEVICE_DRV_ID_POWERCTRL = 18,  // created on first use, not in the table
    DEVICE_DRV_ID_USERDATA = 19,
    DEVICE_DRV_ID_LOG = 20,
};

// A named reference to one driver: empty before DeviceDrvInit and after the
// driver is deleted, read from any thread.
template <class T>
class DrvRef {
public:
    T* operator->() const { return p_.load(std::memory_order_acquire); }
    operator T*() const { return p_.load(std::memory_order_acquire); }
    DrvRef& operator=(T* p) {
        p_.store(p, std::memory_order_release);
        return *this;
    }

private:
    std::atomic<T*> p_{nullptr};
};

extern DrvRef<CAudio> audioDrv;
extern DrvRef<CBattery> batteryDrv;
extern DrvRef<CGsensor> gsensorDrv;
extern DrvRef<CGps> gpsDrv;
extern DrvRef<CKey> keyDrv;
extern DrvRef<CLed> ledDrv;
extern DrvRef<CSDcard> sdcardDrv;
extern DrvRef<CTemp> tempDrv;
extern DrvRef<CRtc> rtcDrv;
extern DrvRef<CWatchdog> watchdogDrv;
extern DrvRef<CLcd> lcdDrv;
extern DrvRef<CSpeaker> speakerDrv;
extern DrvRef<CMic> micDrv;
extern DrvRef<CRearCam> rearcamDrv;
extern DrvRef<CUserData> userdataDrv;
extern DrvRef<CLog> logDrv;
extern DrvRef<CWifi> wifiDrv;
extern DrvRef<CPowerCtrl> powerCtrlDrv;
// The micro-controller link, never created in this model.
extern DrvRef<CMicom> micomDrv;

// Creates, registers and enables every driver; ends with LED status mode 3.
void DeviceDrvInit();
// The table entry of id; null for ids of 21 or more and for empty slots.
CDriverBase* DeviceDrvGet(int id);
int DeviceDrvRearCamConnect(int channel);
int DeviceDrvRearCamCount();
int DeviceDrvGetACCRaw();
// Wait up to 10 s, polling every 100 ms, for the driver's first reading.
// 1 ready, 0 time-out; the temperature form returns the temperature above
// 10 degrees, else 0.
int DeviceDrvBatteryWaitReady();
int DeviceDrvRearCamWaitReady();
int DeviceDrvTempWaitReady();
void DeviceDrvRecordModeSet(int park, int drive);
void DeviceDrvSensorDisable();
void DeviceDrvFastWakeup();
void DeviceDrvPowerOn();
// Releases the power-hold line: the board loses its supply (host: the
// process ends, see BoardPower.h).
void DeviceDrvPowerOff();
void DeviceDrvPowerReady();
void DeviceDrvDisableAll();
void DeviceDrvUpgradeDeinit();
// Disarms the PMIC watchdog and reboots (host: the process ends). Returns 1.
int DeviceDrvSystemReboot();
int DeviceDrvWatchdogOff();
int DeviceDrvWatchdogPowerOffSet();
int DeviceDrvWatchdogPowerOffSetTime(int seconds);
int DeviceDrvWatchdogPowerOffCancel(int restart);
int DeviceDrvWatchdogRunExt();
// Deletes every driver and empties the table and the references (tests, and
// a process that starts its drivers again).
void DeviceDrvDeinitAll();
