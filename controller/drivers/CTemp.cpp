/*
 * Turns raw zone readings into an averaged temperature and, from that, into events for the
 * controller. The worker hands each reading to Cycle, which fills a ten-entry window and, once
 * that is ready, lets three timers decide when the step changes. Window, timers and step are
 * changed under m_ringLock. Setters on other threads only store atomics, which the next passes
 * pick up, so a changed limit or a reset request takes effect in Cycle and not in the setter.
 */
#include "CTemp.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppUiMsg.h"
#include "BoardPath.h"
#include "SystemMessage.h"
#include "appprocess.h"
#include "bbgpio.h"

namespace {

constexpr const char* kZone0 = "/sys/devices/virtual/thermal/thermal_zone0/temp";
// The order is that of the enum below and of TEMP_LIMIT_INFO, because all three index m_limit; a
// limit added or moved in one place has to follow in the others.
constexpr int32_t kDefaults[9] = {60, 105, 65, 70, 80, 75, 60000, 60000, 60000};
enum { kPowerOn, kPowerOff, kLcdOn, kLcdOff, kClockDown, kClockUp, kTempWait, kLcdWait, kClkWait };
// Held means the unit is hot but the machine still runs: the display-off event is not posted
// again, while power-off can still be reached and cooling leads back to normal.
constexpr int kStepNormal = 0, kStepLcdOff = 1, kStepHeld = 3, kStepPowerOff = 4;

}  // namespace

CTemp::CTemp(int id, const char* name, CMicom* micom, CRtc* rtc, CGsensor* gsensor, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_TEMP", false), m_withThread(thread) {
    (void)micom;
    (void)rtc;
    (void)gsensor;
    // m_limit has no initialiser of its own, so the defaults must be in place before Create starts
    // the worker that reads them.
    for (int i = 0; i < 9; ++i) m_limit[i].store(kDefaults[i]);
    DrvDebug(0,
             "%s, ID:%d, Dbg:%d, powerOn:%d, powerOff:%d, lcdOn:%d, lcdOff:%d, clockDown:%d, clockUp:%d, tempWait:%d, "
             "lcdWait:%d, clkWait:%d\n",
             GetName(), m_id, m_debug.load(), kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],
             kDefaults[5], kDefaults[6], kDefaults[7], kDefaults[8]);
    Create();
}

CTemp::~CTemp() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CTemp::Create() {
    m_resetRequest.store(0);
    m_eventEnable.store(0);
    // Empties the window before the worker starts. The short 20 ms period then lasts until the
    // window has filled, so the first average does not take ten seconds.
    Reset();
    if (!m_withThread) {
        m_period.store(20);
        return CDriverCommon::Create();
    }
    return StartThread(20, &CTemp::TempThreadMain);
}

void CTemp::Reset() {
    std::lock_guard<std::mutex> lock(m_ringLock);
    for (int32_t& s : m_ring) s = 0;
    m_index = 0;
    m_ready.store(0);
    m_average.store(0);
    m_step = kStepNormal;
    m_powerAcc = m_lcdAcc = m_coolAcc = 0;
}

int CTemp::IsReady() { return m_ready.load(); }

int CTemp::GetTemperature() { return m_average.load(); }

int CTemp::GetPowerOffTemp() { return m_limit[kPowerOff].load(); }

int CTemp::SetTemperatureLimit(TEMP_LIMIT_INFO limit) {
    Call("SetTemperatureLimit(%d)", limit.powerOff);
    // Listed in the order of the enum, since the loop stores by index.
    const int32_t v[9] = {limit.powerOn, limit.powerOff, limit.lcdOn,   limit.lcdOff, limit.clockDown,
                          limit.clockUp, limit.tempWait, limit.lcdWait, limit.clkWait};
    for (int i = 0; i < 9; ++i) m_limit[i].store(v[i]);
    DrvDebug(0, "++ Temperature Set ++++++++++++++++++++++++++++++++++++++++++++++++\n");
    DrvDebug(0,
             "powerOn:%d, powerOff:%d, lcdOn:%d, lcdOff:%d, clockDown:%d, clockUp:%d, tempWait:%d, lcdWait:%d "
             "clkWait:%d\n",
             v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    DrvDebug(0, "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n");
    return 0;
}

TEMP_LIMIT_INFO CTemp::GetTemperatureLimit() {
    return TEMP_LIMIT_INFO{m_limit[0].load(), m_limit[1].load(), m_limit[2].load(),
                           m_limit[3].load(), m_limit[4].load(), m_limit[5].load(),
                           m_limit[6].load(), m_limit[7].load(), m_limit[8].load()};
}

void CTemp::SetHighTempEvent(int enable) {
    Call("SetHighTempEvent(%d)", enable);
    Framed(0, "+++++++++++++++++++++++++++++", false, "High Temperature Event Set:%d\n", enable);
    m_eventEnable.store(enable);
    // Set when enabling and when disabling. The next pass of an enabled driver clears the timers,
    // so a wait begun before this call does not count towards an event after it.
    m_resetRequest.store(1);
}

void CTemp::SetRecordMode(int mode) {
    Call("SetRecordMode(%d)", mode);
    m_recordMode.store(mode);
    DrvDebug(0, "Temp Record Mode Set - record:%s. time:%d\n", mode == 0 ? "DRIVE" : "PARK",
             static_cast<int>(Clock_GetSystemElapseSEC()));
}

int CTemp::Wait(int ms) {
    for (int i = 0; i < ms; ++i) {
        if (m_run.load() == 0) return 0;
        usleep(1000);
    }
    return m_run.load() == 0 ? 0 : 1;
}

int CTemp::ReadZone(const char* path) {
    std::string text;
    if (!BoardReadText(path, &text, 128)) return 0;
    const size_t nl = text.find('\n');
    if (nl != std::string::npos) text.resize(nl);
    const int v = atoi(text.c_str());
    // The zone file holds thousandths of a degree: 45678 gives 45. Values below 1000, negative
    // ones and text that is no number give 0.
    return v >= 1000 ? v / 1000 : 0;
}

void* CTemp::TempThreadMain(void* self) {
    static_cast<CTemp*>(self)->TempThread();
    return nullptr;
}

void CTemp::TempThread() {
    BbAdc* adc = bbAdcInit(2);
    DrvDebug(0, "start Thread\n");
    while (PeriodWait()) Cycle(ReadZone(kZone0));
    if (adc != nullptr) bbAdcDeinit(adc);
    DrvDebug(2, "end Thread\n");
}

void CTemp::Refill(int reading) {
    std::lock_guard<std::mutex> lock(m_ringLock);
    if (reading < 0) reading = 0;
    for (int32_t& s : m_ring) s = reading;
    // An index of 10 marks the window as full, so the next Cycle wraps round and replaces entry 0
    // only.
    m_index = 10;
    m_period.store(1000);
    m_ready.store(1);
    m_average.store(reading);
}

void CTemp::Cycle(int reading) {
    std::lock_guard<std::mutex> lock(m_ringLock);
    if (reading < 0) reading = 0;
    // The first ten passes only fill the window. The eleventh finds the index at 10, switches to
    // the 1000 ms period, sets ready and overwrites the oldest entry; later wraps store the same
    // values again.
    if (m_index < 10) {
        m_ring[m_index++] = reading;
    } else {
        m_period.store(1000);
        m_ready.store(1);
        m_ring[0] = reading;
        m_index = 1;
    }
    if (m_ready.load() != 0) {
        int sum = 0;
        for (int32_t s : m_ring) sum += s;
        // Whole degrees, cut off: a sum of 709 gives 70, which does not yet exceed a limit of 70.
        m_average.store(sum / 10);
    }
    const int period = m_period.load();
    const int a = m_average.load();
    const bool events = m_eventEnable.load() > 0;
    auto status = [&] {
        DrvDebug(3, "event:%d, valid:%d, (adc = %d, %dmV, %d C) %d %d %d %d %d %d\n", m_eventEnable.load(),
                 m_ready.load(), reading, 0, a, m_coolAcc, m_lcdAcc, 0, 0, m_powerAcc, m_step);
    };
    // Comes after the window update, so GetTemperature stays current while the driver is disabled;
    // only the step machine stands still, and a reset request waits.
    if (m_enable.load() == 0) return;
    // The exchange takes the request and clears it in one step, so a request arriving at the same
    // moment is not lost.
    if (m_resetRequest.exchange(0) != 0) {
        m_powerAcc = m_lcdAcc = m_coolAcc = 0;
        // Wakes the machine from power-off without returning it to normal, which would let the
        // display-off event go out again while the unit is still hot.
        if (m_step == kStepPowerOff) m_step = kStepHeld;
        DrvDebug(-1, "Reset TEMP step\n");
    }
    if (m_ready.load() == 0) return status();
    // After the power-off event nothing is timed or posted until a reset request or a new Create.
    if (m_step == kStepPowerOff) {
        DrvDebug(3, "Temp Driver is sleep. wait wake-up\n");
        return status();
    }
    const int powerOff = m_limit[kPowerOff].load(), lcdOff = m_limit[kLcdOff].load(), lcdOn = m_limit[kLcdOn].load();
    const int tempWait = m_limit[kTempWait].load(), lcdWait = m_limit[kLcdWait].load();
    const char* kDash47 = "-----------------------------------------------";
    const char* kDash49 = "-------------------------------------------------";
    const char* kDash46 = "----------------------------------------------";
    // A limit of 0 or less switches its branch off; with powerOff 0 even a very hot unit is
    // handled by the display-off branch below.
    if (powerOff > 0 && a > powerOff) {
        // Each pass adds its period. With a wait of 60000 and a period of 1000, 61 passes bring
        // the timer to 61000 and the 62nd acts.
        if (m_powerAcc <= tempWait) {
            m_powerAcc += period;
            // Only one timer runs at a time, so a unit that drops back under powerOff has to sit
            // out the whole display-off wait from zero.
            m_lcdAcc = m_coolAcc = 0;
        } else {
            if (m_step == kStepNormal && events) {
                Framed(-1, kDash47, true, "[EVENT] temp(%d'C) step %d -> TEMP_STEP_LCD_OFF", a, m_step);
                AppUiMsgSend(APP_MSG_ID_UI_TEMP_LCD_OFF);
                if (m_resetRequest.load() != 0) m_step = kStepHeld;
            }
            if (events) {
                Framed(-1, kDash49, true, "[EVENT] temp(%d'C) step %d -> TEMP_STEP_POWER_OFF", a, m_step);
                AppUiMsgSend(APP_MSG_ID_UI_TEMP_POWER_OFF);
                m_step = kStepPowerOff;
            } else {
                // With events off the step must not become power-off, which would put the machine
                // to sleep without the controller having been told.
                m_step = kStepHeld;
            }
            m_powerAcc = m_lcdAcc = m_coolAcc = 0;
        }
    } else if (lcdOff > 0 && a > lcdOff) {
        m_powerAcc = m_coolAcc = 0;
        if (m_lcdAcc <= lcdWait) {
            m_lcdAcc += period;
        } else {
            // Posted only on leaving normal, so a unit that stays hot does not repeat it each time
            // the wait runs out.
            if (m_step == kStepNormal && events) {
                Framed(-1, kDash47, true, "[EVENT] temp(%d'C) step %d -> TEMP_STEP_LCD_OFF", a, m_step);
                AppUiMsgSend(APP_MSG_ID_UI_TEMP_LCD_OFF);
            }
            m_step = kStepLcdOff;
            m_powerAcc = m_lcdAcc = m_coolAcc = 0;
        }
    } else if (lcdOn > 0 && a < lcdOn) {
        // Already normal, so there is nothing to clear and no cooling time to count.
        if (m_step == kStepNormal) {
            m_powerAcc = m_lcdAcc = m_coolAcc = 0;
        } else {
            m_powerAcc = m_lcdAcc = 0;
            if (m_coolAcc <= lcdWait) {
                m_coolAcc += period;
            } else {
                if (events) {
                    Framed(-1, kDash46, true, "[EVENT] temp(%d'C) step %d -> TEMP_STEP_NORMAL", a, m_step);
                    AppUiMsgSend(APP_MSG_ID_UI_TEMP_CLEAR);
                }
                m_step = kStepNormal;
                m_powerAcc = m_lcdAcc = m_coolAcc = 0;
            }
        }
    } else {
        // The band between lcdOn and lcdOff, 65 to 70 with the defaults, both included. The step
        // stays as it is and the waits start over, so a temperature hovering at one limit does not
        // switch the display back and forth.
        m_powerAcc = m_lcdAcc = m_coolAcc = 0;
    }
    status();
}
