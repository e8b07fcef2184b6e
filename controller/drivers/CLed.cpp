/*
 * Keeps the LEDs in step with a few atomic words. The setters store what the controller reports;
 * Cycle, once per 100 ms period, reads it, lets BlinkStep set the three GPIO LEDs when a step is
 * due, and then writes the dimming mode file if the security value has changed. BlinkStep feeds
 * that second half: it raises the security value to 255 for an event flash or puts the setting
 * back. Create opens the slots before the worker starts, and Destroy runs the base class's part
 * before closing them.
 */
#include "CLed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "BoardPath.h"
#include "bbgpio.h"

namespace {

constexpr int kSlotMic = 5;
constexpr int kSlotRecord = 6;
constexpr int kSlotWifi = 7;

bool IsEventMode(int mode) { return mode == 8 || mode == 10 || mode == 12 || (mode >= 14 && mode <= 17); }

}  // namespace

CLed::CLed(int id, const char* name, bool thread) : CDriverCommon(id, name, "BB_DEBUG_LED"), m_withThread(thread) {
    m_slots[0].path = "/sys/devices/platform/led_dimming/mode";
    m_slots[kSlotMic].gpioNumber = 204;
    m_slots[kSlotRecord].gpioNumber = 205;
    m_slots[kSlotWifi].gpioNumber = 203;
    Create();
}

CLed::~CLed() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CLed::Create() {
    for (int i = 0; i < LED_SLOT_MAX; ++i) {
        Slot& s = m_slots[i];
        // A slot without a usable path falls back to its GPIO; slots 1 to 4 have neither and stay
        // inert, as does slot 0 on a system lacking the file.
        if (s.path.empty() || BoardAccess(s.path.c_str(), F_OK) != 0) {
            s.type = 0;
            if (s.gpioNumber >= 0) {
                s.gpio = bbGpioInit(s.gpioNumber);
                if (s.gpio == nullptr || bbGpioDirection(s.gpio, 1, 1) < 0) {
                    DrvDebug(-1, "LED%d gpio(%d) open error.\n", i, s.gpioNumber);
                }
            }
        } else {
            s.type = 1;
            // The descriptor only marks the slot as usable; the writes go by path through
            // BoardWriteText.
            s.fd = BoardOpen(s.path.c_str(), O_RDWR);
            if (s.fd < 0) DrvDebug(-1, "LED%d file(%s) open error.\n", i, s.path.c_str());
        }
        DrvDebug(0, "LED%d type is %d(%s)\n", i, s.type, s.path.c_str());
    }
    m_period.store(100);
    m_blinkInterval.store(500);
    m_secondInterval.store(1000);
    LEDDimmingMode(0, 7);
    if (!m_withThread) return CDriverCommon::Create();
    return StartThread(100, &CLed::ThreadMain);
}

int CLed::Destroy() {
    CDriverCommon::Destroy();
    for (Slot& s : m_slots) {
        if (s.fd >= 0) close(s.fd);
        s.fd = -1;
        if (s.gpio != nullptr) bbGpioDeinit(s.gpio);
        s.gpio = nullptr;
    }
    return 1;
}

void* CLed::ThreadMain(void* self) {
    auto* led = static_cast<CLed*>(self);
    led->CycleStart();
    while (led->PeriodWait()) led->Cycle();
    led->LedOnOff(kSlotMic, 0);
    led->LedOnOff(kSlotRecord, 0);
    led->LedOnOff(kSlotWifi, 0);
    led->DrvDebug(2, "end Thread\n");
    return nullptr;
}

void CLed::SetStatusMode(int mode) {
    Call("SetStatusMode(%d)", mode);
    m_mode.store(mode);
    // Setting an event mode again re-arms the flash, and any other mode drops one not yet started.
    m_flashArmed.store(IsEventMode(mode));
    m_blinkInterval.store(500);
    m_secondInterval.store(1000);
    DrvDebug(0, "SetStatusMode - %d\n", mode);
}

void CLed::SetSecurityMode(int value) {
    Call("SetSecurityMode(%d)", value);
    m_securityMode.store(value);
    m_securityValue.store(value);
    // Written from the caller's thread without waiting for the next cycle. m_lastApplied belongs
    // to the worker, so after a change from 1 to 2 Cycle writes the same dimming mode 5 once more.
    ApplySecurity(value);
    DrvDebug(0, "SetSecurityMode - %d\n", value);
}

void CLed::SetRecordMode(int park) {
    Call("SetRecordMode(%d)", park);
    m_park.store(park);
    ApplySecurity(m_securityValue.load());
}

void CLed::SetGpsStatus(int status) {
    Call("SetGpsStatus(%d)", status);
    m_gps.store(status);
    DrvDebug(0, "SetGpsStatus - %d\n", status);
}

void CLed::SetWifiStatus(int status) {
    Call("SetWifiStatus(%d)", status);
    m_wifi.store(status);
    DrvDebug(0, "SetWifiStatus - %d\n", status);
}

void CLed::SetMicStatus(int status) {
    Call("SetMicStatus(%d)", status);
    m_mic.store(status);
    DrvDebug(0, "SetMicStatus - %d\n", status);
}

void CLed::ParkDone() {}

int CLed::LedOnOff(int slot, int on) {
    if (slot < 0 || slot >= LED_SLOT_MAX) return 0;
    Slot& s = m_slots[slot];
    if (s.type == 0) {
        if (s.gpio != nullptr) bbGpioSetValue(s.gpio, on > 0 ? 1 : 0);
    } else if (s.fd >= 0) {
        if (!BoardWriteText(s.path.c_str(), on > 0 ? "1" : "0")) DrvDebug(-1, "LED%d onoff(%d) error.\n", slot, on);
    }
    return 0;
}

void CLed::LEDDimmingMode(int slot, int mode) {
    DrvDebug(0, "LEDDimmingMode: index: %d, mode: %d\n", slot, mode);
    if (slot < 0 || slot >= LED_SLOT_MAX) return;
    Slot& s = m_slots[slot];
    if (s.type != 1 || s.fd < 0) return;
    // Through the board's attribute write: on a host a reader never sees it
    // half written, and the journal keeps when the LED was told.
    if (!BoardWriteText(s.path.c_str(), std::to_string(mode)))
        DrvDebug(-1, "LED%d Dimming Mode(%d) error.\n", slot, mode);
}

void CLed::ApplySecurity(int value) { LEDDimmingMode(0, value == 0 ? 7 : (value == 255 ? 10 : 5)); }

void CLed::CycleStart() {
    DrvDebug(0, "start Thread\n");
    m_securityValue.store(m_securityMode.load());
    m_lastApplied = m_securityMode.load();
    m_phase = 1;
    m_elapsed = 0;
    m_flash = 0;
}

void CLed::Cycle() {
    const int period = m_period.load();
    // Counted even while disabled, so after a pause of 500 ms or more a blink step is due in the
    // first enabled cycle.
    m_elapsed += period;
    if (m_enable.load() == 0) return;
    const int mode = m_mode.load();
    const bool park = m_park.load() != 0;
    if (m_elapsed >= m_blinkInterval.load()) {
        BlinkStep(mode, park);
        // Mode 0 is applied every cycle once due.
        if (mode != 0) m_elapsed = 0;
    }
    if (m_securityValue.load() == 255 && park) {
        m_flash += period;
        // Thirty cycles of 100 ms bring m_flash to 3000, past 2999, and the setting returns.
        if (m_flash > 2999) m_securityValue.store(m_securityMode.load());
    }
    const int value = m_securityValue.load();
    // The file is written only on a change, not ten times a second; with a setting of 0 an event
    // flash does not reach it.
    if (m_securityMode.load() > 0 && value != m_lastApplied) {
        ApplySecurity(value);
        m_lastApplied = value;
    }
}

void CLed::BlinkStep(int mode, bool park) {
    const int mic = m_mic.load() > 0 ? 1 : 0;
    const int wifi = m_wifi.load() > 0 ? 1 : 0;
    auto levels = [this](int a, int b, int c) {
        LedOnOff(kSlotMic, a);
        LedOnOff(kSlotRecord, b);
        LedOnOff(kSlotWifi, c);
    };
    auto fromSetting = [this] { m_securityValue.store(m_securityMode.load()); };
    const bool blinks = mode == 2 || mode == 5 || IsEventMode(mode) || (mode >= 19 && mode <= 23) || mode == 26 ||
                        mode == 27 || mode == 30;
    // Flipped before use: starting from phase 1, the first step shows 0. With 500 ms per step a
    // full off and on takes 1 s.
    if (blinks) m_phase = m_phase != 0 ? 0 : 1;
    const int p = m_phase;
    if (mode == 0 || mode == 4) {
        levels(0, 0, 0);
    } else if (mode == 1 || mode == 3) {
        levels(1, 1, 1);
    } else if (mode == 2) {
        levels(p, p, p);
    } else if (mode == 5) {
        levels(mic, 1, wifi);
        // Leaving an event for this mode cuts a running flash short: the 255 is replaced at the
        // next step, even before its 3 s are up.
        fromSetting();
    } else if (mode == 6) {
        levels(mic, 0, wifi);
        fromSetting();
    } else if (IsEventMode(mode)) {
        levels(mic, p, wifi);
        // Once per event: flashing again at every step would hold the LED
        // for the whole event instead of its 3 s.
        if (park && m_flashArmed.exchange(false)) {
            m_securityValue.store(255);
            m_flash = 0;
        }
    } else if (mode >= 19 && mode <= 21) {
        levels(p, p, wifi);
        fromSetting();
    } else if (mode == 22 || mode == 23 || mode == 30) {
        levels(p, p, p);
        fromSetting();
    } else if (mode == 26 || mode == 27) {
        levels(0, p, p);
        fromSetting();
    } else if (mode == 28) {
        // The factory pattern: the microphone LED alone, then the other two.
        if (m_phase == 0) {
            // Mode 28 turns the phase itself, so it is kept out of blinks; flipping twice per step
            // would freeze the pattern.
            levels(1, 0, 0);
            m_phase = 1;
        } else {
            levels(0, 1, 1);
            m_phase = 0;
        }
    } else {
        // Modes 7, 9, 11, 13, 18, 24, 25 and 29 end here, as does any number outside 0 to 30.
        levels(1, 0, 0);
    }
}
