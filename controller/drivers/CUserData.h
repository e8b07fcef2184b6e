// Per-frame user data driver (id 19): samples the other drivers' last
// values (supply, ignition, G-sensor, temperature, GPS, microphone) at its
// rate and hands each sample as one 54-byte USERDATA_INFO record to the
// callback the controller registered, which sends it to the recorder. It
// owns no device; disabled, its thread only waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "CDriverCommon.h"
#include "UserdataInfo.h"

using UserDataCallback = int (*)(const void* record, int n);

// Records per second and the night-vision byte.
struct USERDATA_SET_INFO {
    int32_t rate;
    int32_t nightVision;
};

// The drivers' values one record is made of.
struct USERDATA_SAMPLE {
    int32_t sec, usec;
    int temperature;
    float volts, lowVolts;
    int acc, dc, gpsStatus;
    float x, y, z;  // g
    float latitude, longitude, latitudeDeg, longitudeDeg, speed;
    int north, east;
    int micMute;
};

class CUserData : public CDriverCommon {
public:
    // thread false: no worker thread; a test calls Build itself.
    CUserData(int id, const char* name, bool thread = true);
    ~CUserData() override;

    int Create() override;
    void SetCallback(UserDataCallback callback);
    void SetInfo(USERDATA_SET_INFO info);
    int Rate() const { return m_rate.load(); }
    // Waits ms rounded down to the thread's steps (10 ms from 10 ms on, else
    // 1 ms): 0 as soon as the run flag is clear, else 1.
    int Wait(int ms);

    // One sample of the drivers as they are now, and its record.
    static USERDATA_SAMPLE Sample();
    static USERDATA_INFO Pack(const USERDATA_SAMPLE& s);
    static USERDATA_INFO Build() { return Pack(Sample()); }
    // One pass after the wait: builds, logs and hands over a record while enabled.
    void Cycle();

private:
    static void* UserDataThreadMain(void* self);
    void UserDataThread();

    bool m_withThread;
    std::atomic<UserDataCallback> m_callback{nullptr};
    std::atomic<int> m_rate{1};
    std::atomic<int> m_nightVision{0};
};
