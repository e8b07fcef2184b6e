// LED driver (id 5): the security LED behind the dimming mode file and three
// GPIO LEDs (204 microphone, 205 recording, 203 Wi-Fi). The controller sets a
// status mode and reports the microphone, Wi-Fi and GPS states; the driver's
// thread turns them into steady or blinking patterns, one step every 500 ms,
// and flashes the security LED for 3 s on an event while parked. The
// controller's threads write the words the thread reads each cycle.
#pragma once

#include <string>

#include "CDriverCommon.h"

struct BbGpio;

constexpr int LED_SLOT_MAX = 8;

class CLed : public CDriverCommon {
public:
    // thread false leaves the thread out: a test runs Cycle itself.
    CLed(int id, const char* name, bool thread = true);
    ~CLed() override;

    int Create() override;
    int Destroy() override;

    // LED status modes 0 to 30 (3 start-up, 4 off, 5 drive, 6 parking, ...).
    void SetStatusMode(int mode);
    // The security-LED setting: shown at once as a dimming mode.
    void SetSecurityMode(int value);
    void SetRecordMode(int park);
    void SetGpsStatus(int status);
    void SetWifiStatus(int status);
    void SetMicStatus(int status);
    void ParkDone();
    int GetStatusMode() const { return m_mode.load(); }
    int GetSecurityMode() const { return m_securityMode.load(); }
    int GetGpsStatus() const { return m_gps.load(); }
    int GetWifiStatus() const { return m_wifi.load(); }
    int GetMicStatus() const { return m_mic.load(); }

    // GPIO level or "%d" of (on > 0) into the slot's file. Returns 0.
    int LedOnOff(int slot, int on);
    // "%d" of mode into a file slot; GPIO slots ignore it.
    void LEDDimmingMode(int slot, int mode);
    // 0 -> dimming mode 7, 255 -> 10, anything else -> 5.
    void ApplySecurity(int value);

    // The thread's start (values from the security mode, phase 1) and one
    // cycle of one period: the blink step when due, then the security LED.
    void CycleStart();
    void Cycle();

private:
    struct Slot {
        int type = 0;  // 1 file, 0 GPIO
        BbGpio* gpio = nullptr;
        int fd = -1;
        std::string path;
        int gpioNumber = -1;
    };
    static void* ThreadMain(void* self);
    void BlinkStep(int mode, bool park);

    bool m_withThread;
    std::atomic<int> m_blinkInterval{500};
    std::atomic<int> m_secondInterval{1000};
    std::atomic<int> m_mode{1};
    std::atomic<int> m_securityMode{1};
    std::atomic<int> m_securityValue{1};
    std::atomic<int> m_gps{0};
    std::atomic<int> m_wifi{0};
    std::atomic<int> m_mic{0};
    std::atomic<int> m_park{0};
    std::atomic<bool> m_flashArmed{false};  // an event mode was set: flash once
    Slot m_slots[LED_SLOT_MAX];
    // The thread's own state.
    int m_lastApplied = 1;
    int m_phase = 1;
    int m_elapsed = 0;
    int m_flash = 0;
};
