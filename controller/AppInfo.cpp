/*
 * Collects sensor, supply, GPS and system readings into the shared state block and passes part of
 * them to the history functions. It copies the few fields it needs under the lock, reads the
 * drivers without it, stores the results under it again and then feeds the history. With the
 * factory flag set, a last step adds raw readings and the clock time under one more hold of the
 * lock.
 */
#include "AppInfo.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "AppDebug.h"
#include "AppMonitor.h"
#include "AppShared.h"
#include "AppSleep.h"
#include "DeviceDrv.h"
#include "history.h"
#include "setting.h"

void AppInfoUpdate() {
    int recordMode, eventStatus, gpsStatus, factory;
    {
        // The lock is a plain mutex that one thread must not take twice, so each hold is confined
        // to its own braces and ends before the next begins.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        const MAINCTL_INFO* info = AppGetInfo();
        recordMode = info->recordMode;
        eventStatus = info->eventStatus;
        gpsStatus = info->gpsStatus;
        factory = info->factoryFlag;
    }
    int rearNum = DeviceDrvRearCamCount();
    // While parked with the rear cameras switched off for parking, the count is stored as 0 and
    // rearConnect becomes 0 too, even if cameras were counted.
    if (recordMode == 1 && GetParkRearCameraUseValue() == 0) rearNum = 0;

    // These zeros are what gets stored when a driver object does not exist, because its block
    // below is then skipped.
    float lat = 0, lon = 0, speed = 0, gx = 0, gy = 0, gz = 0;
    int received = 0, distance = 0, maxSpeed = 0, gpsValue = 0, north = 0, east = 0;
    if (CGps* gps = gpsDrv) {
        received = gps->IsReceived();
        gps->GetPosition(&lat, &lon, &speed);
        distance = gps->GetDistance();
        maxSpeed = gps->GetMaxSpeed();
        gpsValue = gps->GetValue();
        north = gps->GetLatitudeDir();
        east = gps->GetLongitudeDir();
    }
    int acc = 0, volType = 0, dc = 0;
    float volt = 0;
    if (CBattery* battery = batteryDrv) {
        acc = battery->GetACCRaw();
        volType = battery->GetVolType();
        volt = battery->GetVoltage();
        dc = battery->GetDCStatus();
    }
    if (CGsensor* g = gsensorDrv) g->GetGValue(&gx, &gy, &gz);
    CTemp* temp = tempDrv;
    const int temperature = temp != nullptr ? temp->GetTemperature() : 0;
    const AppSystemStatus status = AppGetSystemStatus();

    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* info = AppGetInfo();
        info->rearNum = static_cast<uint8_t>(rearNum);
        info->rearConnect = rearNum > 0 ? 1 : 0;
        info->gpsReceived = static_cast<uint8_t>(received);
        info->gpsLatitude = lat;
        info->gpsLongitude = lon;
        info->gpsSpeed = speed;
        info->gpsDistance = distance;
        info->gpsMaxSpeed = static_cast<uint8_t>(maxSpeed);
        info->accStatus = acc;
        info->voltageType = volType;
        info->voltageLevel = volt;
        info->gsensorX = gx;
        info->gsensorY = gy;
        info->gsensorZ = gz;
        info->temperature = temperature;
        info->gpsValue = static_cast<uint8_t>(gpsValue);
        info->memUsedMB = status.memUsedMB;
        info->memTotalMB = status.memTotalMB;
        info->cpuUser = status.cpuUser;
        info->cpuSystem = status.cpuSystem;
        info->sleepCount = AppGetSleepCount();
    }

    // recordMode 0 becomes drive 1. The two event flags stand for G-sensor (1) and motion (2), so
    // a manual event (3) sets neither.
    const int drive = recordMode == 0 ? 1 : 0;
    history_set_drive(drive, eventStatus == 1 ? 1 : 0, eventStatus == 2 ? 1 : 0);
    // The speed loses its fraction here: 59.9 is passed on as 59.
    history_set_gps(lat, lon, drive, gpsStatus == 2 ? 1 : 0, static_cast<int>(speed), north, east);
    uint8_t data[44] = {};
    history_data_setinfo(data);

    if (factory != 0) {
        int32_t rear[kRearChannels] = {};
        if (CRearCam* r = rearcamDrv) {
            for (int ch = 0; ch < kRearChannels; ++ch) rear[ch] = r->GetRearDetect(ch);
        }
        struct tm t;
        memset(&t, 0, sizeof t);
        CRtc* rtc = rtcDrv;
        // A clock chip that cannot be read leaves the last time it gave.
        const bool timeRead = rtc != nullptr && rtc->GetRTCTime(&t) == 1;
        const int rtcType = rtc != nullptr ? rtc->GetRtcType() : 0;
        std::lock_guard<std::mutex> lock(AppInfoLock());
        MAINCTL_INFO* info = AppGetInfo();
        memcpy(info->rawRearStatus, rear, sizeof rear);
        info->rawAccStatus = acc;
        info->rawDcStatus = dc;
        if (timeRead) {
            // struct tm counts years from 1900 and months from 0, so 124 and 0 are stored as 2024
            // and 1.
            info->rtcTime.year = t.tm_year + 1900;
            info->rtcTime.month = static_cast<uint8_t>(t.tm_mon + 1);
            info->rtcTime.day = static_cast<uint8_t>(t.tm_mday);
            info->rtcTime.hour = static_cast<uint8_t>(t.tm_hour);
            info->rtcTime.minute = static_cast<uint8_t>(t.tm_min);
            info->rtcTime.second = static_cast<uint8_t>(t.tm_sec);
        }
        info->rtcType = static_cast<uint8_t>(rtcType);
    }
    APP_LOG(4, "AppInfoUpdate\n");
}
