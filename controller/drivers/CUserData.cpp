#include "CUserData.h"

#include <sys/time.h>
#include <unistd.h>

#include "BoardClock.h"
#include "CBattery.h"
#include "CGps.h"
#include "CGsensor.h"
#include "CMic.h"
#include "CTemp.h"
#include "DeviceDrv.h"

CUserData::CUserData(int id, const char* name, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_USERDATA"), m_withThread(thread) {
    Create();
}

CUserData::~CUserData() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CUserData::Create() {
    if (!m_withThread) {
        m_period.store(1000);
        return CDriverCommon::Create();
    }
    return StartThread(1000, &CUserData::UserDataThreadMain);
}

void CUserData::SetCallback(UserDataCallback callback) {
    Call("SetCallback(%s)", callback != nullptr ? "set" : "none");
    m_callback.store(callback);
}

void CUserData::SetInfo(USERDATA_SET_INFO info) {
    Call("SetInfo(%d,%d)", info.rate, info.nightVision);
    const int rate = info.rate > 0 ? info.rate : 1;
    m_rate.store(rate);
    m_nightVision.store(info.nightVision);
    m_period.store(1000 / rate);
    DrvDebug(0, "SetInfo - rate:%d/%d, nightVision:%d\n", rate, m_period.load(), info.nightVision);
}

int CUserData::Wait(int ms) {
    // 10 ms steps from 10 ms on (55 ms waits 50), else 1 ms steps.
    const int steps = ms >= 10 ? ms / 10 : ms;
    const int step = ms >= 10 ? 10000 : 1000;
    for (int i = 0; i < steps; ++i) {
        if (m_run.load() == 0) return 0;
        usleep(static_cast<useconds_t>(step));
    }
    return m_run.load() != 0 ? 1 : 0;
}

USERDATA_INFO CUserData::Build() {
    USERDATA_INFO r{};
    r.reserved0 = 0;
    r.size = sizeof(USERDATA_INFO);
    r.status = 0;
    // The board's wall clock, with the host's microseconds.
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    r.sec = static_cast<int32_t>(BoardWallTime());
    r.usec = static_cast<int32_t>(tv.tv_usec);
    CTemp* temp = tempDrv;
    r.temperature = static_cast<uint8_t>(temp != nullptr ? temp->GetTemperature() & 0xff : 0);
    uint8_t status = 0;
    if (CBattery* battery = batteryDrv) {
        r.voltage = static_cast<uint16_t>(battery->GetVoltage() * 10);
        r.lowVoltage = static_cast<uint16_t>(battery->GetLowVoltageLimit() * 10);
        if (battery->GetACCRaw() > 0) status |= 1;
        if (battery->GetDCStatus() > 0) status |= 2;
    }
    CGps* gps = gpsDrv;
    if (gps != nullptr && gps->GetStatus() > 0) status |= 4;
    r.status = status;
    float x = 0, y = 0, z = 0;
    if (CGsensor* g = gsensorDrv) g->GetGValue(&x, &y, &z);
    r.gsensorX = x;
    r.gsensorY = y;
    r.gsensorZ = z + 1.0f <= 2.0f ? z + 1.0f : 2.0f;
    if (gps != nullptr) {
        float lat = 0, lon = 0, speed = 0, latDeg = 0, lonDeg = 0;
        int north = 0, east = 0;
        gps->GetPositionEx(&lat, &lon, &speed, &north, &east);
        gps->GetPositionDeg(&latDeg, &lonDeg);
        r.gpsLatitude = lat;
        r.gpsLongitude = lon;
        r.gpsNorth = static_cast<uint8_t>(north);
        r.gpsEast = static_cast<uint8_t>(east);
        r.gpsLatitudeDeg = latDeg;
        r.gpsLongitudeDeg = lonDeg;
        r.gpsSpeed = static_cast<uint8_t>(static_cast<unsigned>(speed >= 0 && speed < 4e9f ? speed : 0) & 0xff);
    }
    if (CMic* mic = micDrv) r.micMute = static_cast<uint8_t>(mic->GetMute());
    return r;
}

void CUserData::Cycle() {
    if (m_enable.load() == 0) return;
    const USERDATA_INFO r = Build();
    const float x = r.gsensorX, y = r.gsensorY, z = r.gsensorZ, lat = r.gpsLatitude, lon = r.gpsLongitude;
    DrvDebug(3,
             "[UDATA] %d.%03dsec, %d volt, %03d`C, Status=%d, X:%1.3f, Y:%1.3f, Z:%1.3f, LAT:%3.5f, LON:%3.5f, "
             "SPD:%d, MIC:%d\n",
             static_cast<int>(r.sec), static_cast<int>(r.usec / 1000), r.voltage, r.temperature, r.status,
             static_cast<double>(x), static_cast<double>(y), static_cast<double>(z), static_cast<double>(lat),
             static_cast<double>(lon), r.gpsSpeed, r.micMute);
    if (UserDataCallback cb = m_callback.load()) cb(&r, static_cast<int>(sizeof r));
}

void* CUserData::UserDataThreadMain(void* self) {
    static_cast<CUserData*>(self)->UserDataThread();
    return nullptr;
}

void CUserData::UserDataThread() {
    DrvDebug(0, "start Thread\n");
    while (Wait(m_period.load()) != 0) Cycle();
    DrvDebug(2, "end Thread\n");
}
