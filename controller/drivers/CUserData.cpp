/*
 * Collects the other drivers' latest values at a set rate and delivers them as one packed record.
 * Each pass of the worker waits one period, then Sample reads the drivers, Pack scales and narrows
 * the values into the record, and Cycle logs it and calls the callback. SetInfo and SetCallback
 * may be used while the worker runs, because it loads period and callback afresh on each pass.
 */
#include "CUserData.h"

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
    // Whole milliseconds: rate 30 gives 33. A rate of 0 or less has become 1 above, which keeps
    // the division valid.
    m_period.store(1000 / rate);
    DrvDebug(0, "SetInfo - rate:%d/%d, nightVision:%d\n", rate, m_period.load(), info.nightVision);
}

int CUserData::Wait(int ms) { return StepWait(ms) ? 1 : 0; }

USERDATA_SAMPLE CUserData::Sample() {
    USERDATA_SAMPLE s{};
    // Seconds and microseconds of one reading of the board's wall clock.
    const int64_t us = BoardWallTimeUs();
    // Rounds down for times before 1970 too, so that usec stays within 0 to 999999: -1 us becomes
    // second -1 and 999999 us.
    const int64_t sec = us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
    s.sec = static_cast<int32_t>(sec);
    s.usec = static_cast<int32_t>(us - sec * 1000000);
    // Each driver pointer is copied once, so the test and the call use the same value. A driver
    // that is absent leaves its fields at 0.
    if (CTemp* temp = tempDrv) s.temperature = temp->GetTemperature();
    if (CBattery* battery = batteryDrv) {
        s.volts = battery->GetVoltage();
        s.lowVolts = battery->GetLowVoltageLimit();
        s.acc = battery->GetACCRaw();
        s.dc = battery->GetDCStatus();
    }
    if (CGsensor* g = gsensorDrv) g->GetGValue(&s.x, &s.y, &s.z);
    if (CGps* gps = gpsDrv) {
        s.gpsStatus = gps->GetPositionEx(&s.latitude, &s.longitude, &s.speed, &s.north, &s.east);
        gps->GetPositionDeg(&s.latitudeDeg, &s.longitudeDeg);
    }
    if (CMic* mic = micDrv) s.micMute = mic->GetMute();
    return s;
}

USERDATA_INFO CUserData::Pack(const USERDATA_SAMPLE& s) {
    USERDATA_INFO r{};
    r.size = sizeof(USERDATA_INFO);
    r.sec = s.sec;
    r.usec = s.usec;
    r.temperature = static_cast<uint8_t>(s.temperature & 0xff);
    // Tenths of a volt, cut off: 12.58 V is stored as 125. Zero and negative readings give 0. The
    // log line in Cycle prints these tenths as they are.
    r.voltage = static_cast<uint16_t>(s.volts > 0 ? static_cast<unsigned>(s.volts * 10) : 0u);
    r.lowVoltage = static_cast<uint16_t>(s.lowVolts > 0 ? static_cast<unsigned>(s.lowVolts * 10) : 0u);
    // Bit 0 is acc, bit 1 dc and bit 2 a positive GPS status; acc and GPS without dc give 5.
    r.status = static_cast<uint8_t>((s.acc > 0 ? 1 : 0) | (s.dc > 0 ? 2 : 0) | (s.gpsStatus > 0 ? 4 : 0));
    r.gsensorX = s.x;
    r.gsensorY = s.y;
    // Shifted up by 1 and capped at 2: -1 is stored as 0 and 1.5 as 2. A NaN fails the comparison
    // and is stored as 2 as well.
    r.gsensorZ = s.z + 1.0f <= 2.0f ? s.z + 1.0f : 2.0f;
    r.gpsLatitude = s.latitude;
    r.gpsLongitude = s.longitude;
    r.gpsNorth = static_cast<uint8_t>(s.north);
    r.gpsEast = static_cast<uint8_t>(s.east);
    r.gpsLatitudeDeg = s.latitudeDeg;
    r.gpsLongitudeDeg = s.longitudeDeg;
    // The range test comes first because converting a negative, NaN or too large float to unsigned
    // is undefined; those give 0. Only the low byte is kept, so 300 becomes 44.
    r.gpsSpeed = static_cast<uint8_t>((s.speed > 0 && s.speed < 4e9f ? static_cast<unsigned>(s.speed) : 0u) & 0xff);
    r.micMute = static_cast<uint8_t>(s.micMute);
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
    // Runs on the worker's thread, and the record lives on this stack frame, so a callback that
    // needs it later must copy it. The single load keeps a concurrent SetCallback(nullptr) from
    // slipping in between test and call.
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
