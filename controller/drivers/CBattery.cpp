/*
 * Samples the supply voltage and the ignition input from sysfs and turns them into debounced
 * decisions and UI messages. The worker runs ThreadStart once, then Cycle per period: fill a
 * window of 20 readings, filter and average it, test for low voltage and supply loss, then test
 * the ignition. After a supply loss or low voltage Cycle disables itself, and Enable makes its
 * next pass re-arm the checks. Callers and worker share atomics; the supply-loss window has its
 * own mutex because CheckDC refills it on the caller's thread.
 */
#include "CBattery.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AppRecordInfo.h"
#include "AppUiMsg.h"
#include "BoardPath.h"
#include "CRearCam.h"
#include "DeviceDrv.h"
#include "SystemMessage.h"
#include "appprocess.h"
#include "setting.h"

namespace {

constexpr const char* kSupplyAdc = "/sys/devices/platform/gpadc_iio/gp1data";
constexpr const char* kAccRaw = "/sys/devices/platform/soc/gpiokey/acc_raw";
constexpr int kReadBytes = 128;
// Time the supercapacitor must charge before a supply dip may be ridden out; Cycle adds it up from
// its own periods.
constexpr int kChargeFullMs = 120000;
constexpr int kAccOnHoldMs = 9000;
constexpr int kAccOffHoldMs = 2000;
constexpr int kLowHoldMs = 60000;
constexpr int kDcOutMv = 6100;
constexpr int kDcPresentSum = 30504;
constexpr int kNoiseMv = 500;
constexpr const char* kPlus = "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";
constexpr const char* kDash = "------------------------------------------------------------";

// One text reading of at most 128 bytes: its value (missing or empty: 0,
// clamped to int) and the text.
int ReadNumber(const char* path, std::string* text) {
    // Its first line, as fgets would take it, without a stream to make and
    // free at every sample.
    char buf[kReadBytes] = "";
    const int fd = BoardOpen(path, O_RDONLY);
    if (fd >= 0) {
        // One byte is held back for the terminator, so at most 127 bytes are read; a failed or
        // empty read leaves an empty string, which converts to 0.
        const ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        buf[n > 0 ? n : 0] = '\0';
        // The newline stays in the text and the cut comes after it; nl[1] is at the latest the
        // terminator just written, so it is inside the buffer.
        if (char* nl = strchr(buf, '\n')) nl[1] = '\0';
    }
    if (text != nullptr) *text = buf;
    errno = 0;
    const long v = strtol(buf, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Clamps before the cast, because converting a double outside the int range is undefined.
int Truncate(double v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

CBattery::CBattery(int id, const char* name, CMicom* micom, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_BATTERY"), m_withThread(thread) {
    (void)micom;
    // The members already have their initial values here, so the thread that Create may start can
    // use them.
    Create();
}

CBattery::~CBattery() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CBattery::Create() {
    m_monitorInterval = 500;
    m_monitorFlag.store(1);
    m_count = 0;
    m_full = false;
    {
        std::lock_guard<std::mutex> lock(m_dcMutex);
        m_dcCount = 0;
        m_dcFull = false;
    }
    // Without a thread the run flag and period are set by hand; Enable and Monitor refuse to work
    // while m_run is 0.
    if (!m_withThread) {
        m_period.store(10);
        m_run.store(1);
        return 1;
    }
    return StartThread(10, &CBattery::BatteryThreadMain);
}

int CBattery::Enable() {
    Call("Enable()");
    if (m_run.load() == 0) {
        DrvDebug(-1, "thread enable error - already destroy\n");
        return 0;
    }
    m_enable.store(1);
    m_accCheck.store(1);
    // Cleared even if the driver is already enabled, so a repeated Enable also sends the next
    // Cycle through its re-arm branch.
    m_seenEnabled.store(0);
    DrvDebug(0, "thread enable\n");
    return 1;
}

int CBattery::Disable() {
    Call("Disable()");
    DisableSelf();
    return 1;
}

// Shared by Disable and by Cycle after an event. It does not cut the running cycle short: the
// ignition step still follows, and the idle return takes effect on the next pass.
void CBattery::DisableSelf() {
    m_enable.store(0);
    m_seenEnabled.store(0);
    DrvDebug(0, "thread disable\n");
}

int CBattery::IsReady() { return m_ready.load(); }

int CBattery::GetVolType() { return m_volType.load(); }

float CBattery::GetVoltage() { return m_voltage.load(); }

float CBattery::GetLowVoltageLimit() { return m_lowLimit.load(); }

float CBattery::SetLowVoltageLimit() {
    Call("SetLowVoltageLimit()");
    return LoadLowVoltageLimit();
}

// Needs m_volType to be decided first. A limit of 0 or less switches the low-voltage test in Cycle
// off, even while the event is enabled.
float CBattery::LoadLowVoltageLimit() {
    const float limit = GetLowBatteryVoltageValue(m_volType.load());
    m_lowLimit.store(limit);
    if (limit <= 0.0f) Framed(0, kPlus, false, "Low Voltage Event Disable\n");
    DrvDebug(0, "Set Low Voltage Limit:%2.1f\n", limit);
    return limit;
}

void CBattery::SetLowVoltageEvent(int on) {
    Call("SetLowVoltageEvent(%d)", on);
    Framed(0, kPlus, false, "Low Voltage Event Set:%d, Volt:%2.1f\n", on, m_lowLimit.load());
    m_lowEventEnable.store(on);
}

void CBattery::SetRecordMode(int park) {
    Call("SetRecordMode(%d)", park);
    m_park.store(park);
}

void CBattery::MonitorEnable() {
    Call("MonitorEnable()");
    Monitor(true);
}

void CBattery::MonitorDisable() {
    Call("MonitorDisable()");
    Monitor(false);
}

void CBattery::Monitor(bool on) {
    if (m_run.load() == 0) {
        DrvDebug(-1, "thread %s error - already destroy\n", on ? "enable" : "disable");
        return;
    }
    m_monitorTime.store(on ? 60000 : 0);
    m_monitorElapsed = 0;
    // exchange returns the old flag, so the change is logged only when the state really flips.
    if (m_monitorFlag.exchange(on ? 1 : 0) == (on ? 0 : 1)) {
        if (on) {
            Framed(0, kPlus, false, "Battery Monitor Enable(%d)\n", 60000);
        } else {
            Framed(0, kPlus, false, "Battery Monitor Disable\n");
        }
    }
}

void CBattery::MonitorRefresh() {}

void CBattery::SetACC(int v) {
    Call("SetACC(%d)", v);
    // Sets only the decision. The reference that Cycle compares readings with follows it at the
    // next re-arm, not at once.
    m_accDecision.store(v > 0 ? 1 : 0);
}

int CBattery::GetACC() { return m_accDecision.load(); }

int CBattery::GetACCRaw() { return m_accReading.load(); }

int CBattery::GetDCStatus() { return m_dcStatus.load(); }

int CBattery::GetDC() { return m_dcDecision.load(); }

int CBattery::IsParkAvailable() { return 1; }

// The ignition input reads 0 or less while the ignition is on.
int CBattery::ReadAccRaw() { return ReadNumber(kAccRaw, nullptr) > 0 ? 0 : 1; }

int CBattery::ReadAdc() {
    std::string text;
    const int v = ReadNumber(kSupplyAdc, &text);
    // The file is read before the lock is taken; the mutex only covers the text shared with
    // GetAdcText.
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_adcText = text;
    return v;
}

std::string CBattery::GetAdcText() {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_adcText;
}

// Three straight segments. 630 gives 6000 mV and 1080 gives 9000; 1915 gives 14964 while 1916
// starts the last segment at 15007. A reading of 0 still gives 1800 mV, so a failed read can't be
// recognised from the millivolts.
int CBattery::AdcToMilliVolt(int adc) {
    const double a = adc;
    if (adc <= 1080) return Truncate(static_cast<float>((a - 630) * 100) / 15.0f + 6000.0f);
    if (adc <= 1915) return Truncate(static_cast<float>((a - 1080) * 100) / 14.0f + 9000.0f);
    return Truncate(static_cast<float>((a - 1915) * 100) / 13.5f + 15000.0f);
}

int CBattery::CorrectVoltage(int mv) { return Correct(mv, AppGetRearConnect()); }

// Takes the rear camera state as an argument so that callers can fetch it before locking
// m_dcMutex. With rearConnect 0, 18000 becomes 17500 and 12000 becomes 11650. Results up to 99
// return before the further 100 is taken off.
int CBattery::Correct(int mv, int rearConnect) {
    int v;
    if (mv > 17999) {
        v = mv - 400;
    } else {
        v = mv - 250;
        if (v <= 99) return v < 0 ? 0 : v;
    }
    if (rearConnect == 0) v -= 100;
    return v < 0 ? 0 : v;
}

int CBattery::AdcToSupply(int adc) {
    const int v = CorrectVoltage(AdcToMilliVolt(adc));
    return v < 0 ? 0 : v;
}

void CBattery::ReadVoltage(int* adc, int* mv) {
    const int reading = ReadAdc();
    const int raw = AdcToMilliVolt(reading);
    // While the supply counts as present, a raw value below 6100 mV (ADC below 645) is treated as
    // a bad sample; once it counts as lost, low values pass. Cycle keeps its last good reading
    // when it gets 0.
    if (reading <= 0 || (m_dcStatus.load() == 1 && raw < kDcOutMv)) {
        DrvDebug(0, "====================== Battery ADC error(ADC:%d,VOLT:%d,DC:%d) ======================\n", reading,
                 raw, m_dcStatus.load());
        *adc = 0;
        *mv = 0;
        return;
    }
    *adc = reading;
    *mv = CorrectVoltage(raw);
}

void CBattery::DecideVolType() {
    long long sum = 0;
    for (int i = 0; i < 3; ++i) sum += ReadAdc();
    // The limit applies after correction: with a rear camera connected, a mean ADC of 2374 gives
    // 18400 - 400 = 18000, so 24 V, while 2373 gives 17992, so 12 V. Failed reads count as 0 and
    // pull towards 12 V.
    m_volType.store(CorrectVoltage(AdcToMilliVolt(static_cast<int>(sum / 3))) > 17999 ? 24 : 12);
}

// Keeps the last five readings in a ring. After a reset the first five calls only fill it and
// report present; the sixth overwrites slot 0 and is the first to be judged.
int CBattery::CheckDCOut(int park, int acc, int rearConnect) {
    const int adc = ReadAdc();
    if (adc < 0) return 1;
    int v = Correct(AdcToMilliVolt(adc), rearConnect);
    if (v < 0) v = 0;
    if (v <= kDcOutMv) {
        DrvDebug(3, "DC Out detect(%d,%d).(acc:%d, adc:%d, voltage:%d mV)\n", m_dcCount, m_dcFull ? 1 : 0, acc, adc, v);
    }
    if (m_dcCount == kDcWindow) {
        m_dcWin[0] = v;
        m_dcCount = 1;
        m_dcFull = true;
    } else {
        m_dcWin[m_dcCount++] = v;
        if (!m_dcFull) {
            m_lastDc = v;
            return 1;
        }
    }
    // The start value -1 compares as the largest unsigned value: never a quick loss.
    if (park == 0 && acc == 0 && static_cast<unsigned>(m_lastDc) <= kDcOutMv && v <= kDcOutMv) {
        DrvDebug(0, "Drive Quick DC Out checked.(adc:%d, voltage:(%d mV, %d mV)\n", adc, v, v);
        m_lastDc = v;
        return 0;
    }
    long long sum = 0;
    for (int w : m_dcWin) sum += w;
    m_lastDc = v;
    // The sum delays the verdict: after steady 12000 mV, readings of 1550 give 49550, 39100 and
    // then 28650, so the third one reports the loss.
    if (sum > kDcPresentSum) return 1;
    DrvDebug(3, "DC Out checked.(adc:%d, average voltage:%d mV)\n", adc, static_cast<int>(sum / 1000));
    return 0;
}

int CBattery::CheckDC() {
    const int rear = AppGetRearConnect();
    std::lock_guard<std::mutex> lock(m_dcMutex);
    // Restarting the window makes all stale values get overwritten. Six passes are needed, as the
    // first five cannot report a loss. The worker goes on from this refilled window.
    m_dcCount = 0;
    m_dcFull = false;
    int r = 1;
    for (int i = 0; i < 6; ++i) r = CheckDCOut(1, 0, rear);
    return r;
}

void CBattery::RearPower(int on, const char* why) {
    auto* rear = dynamic_cast<CRearCam*>(DeviceDrvGet(DEVICE_DRV_ID_REARCAM));
    // dynamic_cast also yields null for a driver of another type. Acting only on a difference lets
    // Cycle call this on every pass without repeating the switch or its log.
    if (rear == nullptr || (rear->GetPower() > 0) == (on > 0)) return;
    Framed(0, kDash, false, "%s", why);
    rear->SetPower(on);
}

// Clears all three flags behind Reported(), which lets events be raised again.
void CBattery::ResetChecks() {
    m_accTimer = 0;
    m_accReported = false;
    m_lowTimer = 0;
    m_lowReported = false;
    m_dcOut = false;
    m_dcTimer = 0;
}

void CBattery::ThreadStart(uint64_t nowMs) {
    (void)nowMs;
    DrvDebug(0, "start Thread\n");
    const int acc = ReadAccRaw();
    m_accDecision.store(acc > 0 ? 1 : 0);
    DrvDebug(0, "ACC : %d, decision : %d\n", acc, acc);
    m_dcDecision.store(1);
    DrvDebug(0, "DC : %d, decision : %d\n", 1, 1);
    // Must come before the limit is loaded, since the limit is looked up by voltage type.
    DecideVolType();
    const float limit = LoadLowVoltageLimit();
    DrvDebug(0, "System voltage decision - %d, low voltage:%02.1f\n", m_volType.load(), limit);
    m_count = 0;
    m_full = false;
    {
        std::lock_guard<std::mutex> lock(m_dcMutex);
        m_dcCount = 0;
        m_dcFull = false;
    }
    m_voltage.store(0.0f);
    m_prevAcc = acc;
    ResetChecks();
    m_latestAdc = 0;
    m_latestMv = 0;
    m_prevMv = -1;
    m_olderMv = -1;
    m_seenEnabled.store(m_enable.load());
    // Set last, so that a caller who sees IsReady return 1 also sees the decisions stored above.
    m_ready.store(1);
}

void CBattery::Cycle(uint64_t nowMs) {
    int period = m_period.load();
    // The supercapacitor charges while the driver idles too.
    if (m_chargeTime < kChargeFullMs) {
        // Counts nominal periods, not clock time: at 10 ms, 12000 passes reach the full charge.
        m_chargeTime += period;
        if (m_chargeTime > kChargeFullMs - 1) {
            m_capFull = 1;
            DrvDebug(0, "[[[ Supercap is fully charged.(charge time:%d msec, full:%d) ]]]\n", m_chargeTime, m_capFull);
        }
    }
    if (m_enable.load() == 0) {
        m_seenEnabled.store(0);
        return;
    }

    bool read = true;      // a new reading this cycle (else the latest again)
    bool store = true;     // the window-store step runs (else straight to the noise filter)
    bool monitor = false;  // the reading of the monitor interval
    if (m_seenEnabled.load() == 0) {
        DrvDebug(0, "Battery Re-Enable(voltype:%d, dc:%d, acc:%d)\n", m_volType.load(), 1, m_accDecision.load());
        m_period.store(10);
        m_accCheck.store(1);
        m_seenEnabled.store(1);
        // Emptying the window holds back voltage decisions until 20 readings at 10 ms are in,
        // about 200 ms.
        m_count = 0;
        m_full = false;
        // The decision becomes the reference, so an ignition change that happened while disabled
        // shows up as a difference and starts its hold time.
        m_prevAcc = m_accDecision.load();
        m_accReading.store(m_prevAcc);
        m_accDecision.store(m_prevAcc > 0 ? 1 : 0);
        m_dcDecision.store(1);
        m_dcStatus.store(1);
        ResetChecks();
    } else if (m_full) {
        m_period.store(50);
        // Once the window is full, ten passes of 50 ms reuse the latest reading and the eleventh
        // takes a new one, if the monitor is on.
        if (m_monitorElapsed >= m_monitorInterval) {
            m_monitorElapsed = 0;
            read = monitor = m_monitorFlag.load() != 0;
            if (!read) DrvDebug(4, "Battery monitor disable:%d\n", m_monitorTime.load());
        } else {
            m_monitorElapsed += 50;
            if (m_count == kWindow) {
                m_count = 0;
                m_full = true;
            }
            // Only the read and the fill step are skipped; the filter below still runs and stores
            // the latest reading again.
            read = false;
            store = false;
        }
    }
    // The timers below count the period this cycle runs at.
    period = m_period.load();
    if (read) {
        int adc = 0, mv = 0;
        ReadVoltage(&adc, &mv);
        if (adc > 0) {
            m_latestAdc = adc;
            m_latestMv = mv;
        }
        if (monitor) DrvDebug(4, "Battery update adc:%d, volt:%d\n", adc, mv);
    }

    bool decide = true;
    if (store) {
        if (m_count == kWindow) {
            m_count = 0;
            m_full = true;
        }
        if (!m_full) {
            m_voltWin[m_count] = m_latestMv;
            m_adcWin[m_count] = m_latestAdc;
            ++m_count;
            decide = false;
        }
    }

    if (decide) {
        // A single spike is dropped: the reading must lie near the two before it.
        const bool zeros = m_latestMv == 0 && m_prevMv == 0 && m_olderMv == 0;
        const int mean = (m_prevMv + m_olderMv) / 2;
        // A real step gets through after a few passes, as reused readings also enter the history:
        // from 12000 to 10000 the mean is 12000, then 11000, then 10000, and the third pass
        // accepts it. Three zeros in a row are let in as a real zero.
        if (zeros || (m_latestMv > 0 && abs(m_latestMv - mean) <= kNoiseMv)) {
            if (m_count < kWindow) {
                m_voltWin[m_count] = m_latestMv;
                m_adcWin[m_count] = m_latestAdc;
                ++m_count;
            }
        } else {
            DrvDebug(3, "Battery Noise Detect : %d -> %d -> %d\n", m_olderMv, m_prevMv, m_latestMv);
        }

        long long sum = 0;
        for (int a : m_adcWin) sum += a;
        m_meanAdc = static_cast<int>(sum / kWindow);
        m_meanMv = CorrectVoltage(AdcToMilliVolt(m_meanAdc));
        const float voltage = static_cast<float>(m_meanMv / 1000.0);
        m_voltage.store(voltage);

        // Runs only when the reference ignition state is off and no event is pending. At 50 ms the
        // timer passes 60000 on the 1201st low pass; one voltage above the limit restarts it.
        if (m_lowEventEnable.load() != 0 && m_prevAcc == 0 && !Reported()) {
            const float limit = m_lowLimit.load();
            if (limit > 0.0f && voltage <= limit) {
                if (m_lowTimer == 0) Framed(-1, kPlus, false, "[EVENT] Low Voltage Detected : %02.1f\n", voltage);
                m_lowTimer += period;
                if (m_lowTimer > kLowHoldMs) {
                    Framed(-1, kDash, true, "[EVENT] Low Voltage : %02.1f\n", voltage);
                    m_lowReported = true;
                    AppUiMsgSend(APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE);
                    DisableSelf();
                }
            } else {
                m_lowTimer = 0;
            }
        }

        if (!m_lowReported && !m_dcOut) {
            int present;
            {
                const int rear = AppGetRearConnect();
                std::lock_guard<std::mutex> lock(m_dcMutex);
                // Takes its own fresh reading on each deciding pass, so loss detection does not
                // depend on the monitor interval. The ignition value is the one from the previous
                // pass.
                present = CheckDCOut(m_park.load(), m_accReading.load(), rear);
            }
            if (present != 0) {
                if (m_dcStatus.load() == 0 && m_capFull != 0) {
                    DrvDebug(0, "[[[ Supercap is discharged. Try to charge again.(charge time:%d msec, full:%d) ]]]\n",
                             m_chargeTime, m_capFull);
                    // The dip used the stored charge, so the next one is not ridden out until a
                    // full charge time has passed again.
                    m_chargeTime = 0;
                    m_capFull = 0;
                }
                m_dcOut = false;
                m_dcDecision.store(1);
                m_dcStatus.store(1);
                m_dcTimer = 0;
                m_lowReported = false;
            } else {
                m_dcStatus.store(0);
                // A zero timer marks the first lost pass, which fixes the start time. The ride-out
                // is measured by the clock: passes at 0 and 50 ms wait, one at 100 ms reports.
                if (m_dcTimer == 0) m_dcLostAt = nowMs;
                const uint64_t lostFor = nowMs - m_dcLostAt;
                m_dcTimer += period;
                m_lowReported = false;
                const int park = m_park.load();
                // With a charged supercapacitor a drive rides out a dip of 100 ms.
                if (m_capFull == 0 || park != 0 || lostFor > 99) {
                    RearPower(0, " DC OUT. Rear Camera Power Off. \n");
                    m_dcDecision.store(0);
                    Framed(-1, kDash, true, "[EVENT] DC - OUT(%s). %02.1fV, Charge(%d)\n", park != 0 ? "PARK" : "DRIVE",
                           voltage, m_capFull);
                    AppUiMsgSend(APP_MSG_ID_UI_BATTERY_DC_OUT);
                    DisableSelf();
                    m_dcOut = true;
                }
            }
        }
    }

    // Stands outside the voltage decision, so the ignition is also watched while the window fills.
    if (m_accCheck.load() != 0) {
        const int acc = ReadAccRaw();
        // A reading back at the reference clears the timer, so a bounce has to start its whole
        // hold time again.
        if (acc == m_prevAcc) {
            m_accTimer = 0;
        } else if (acc == 1) {
            // The camera is powered at the first differing reading, without waiting for the hold
            // time to confirm the ignition.
            RearPower(1, " ACC IN. Park To Drive. Rear Camera Power On. \n");
            if (!Reported()) {
                m_accTimer += period;
                // The comparison is strict: at 50 ms, 180 passes make exactly 9000 and the 181st
                // reports.
                if (m_accTimer > kAccOnHoldMs) {
                    m_accDecision.store(1);
                    Framed(-1, kDash, true, "[EVENT] ACC - IN \n");
                    m_accReported = true;
                    AppUiMsgSend(APP_MSG_ID_UI_BATTERY_ACC_IN);
                    m_accCheck.store(0);
                }
            }
        } else if (!Reported()) {
            m_accTimer += period;
            if (m_accTimer > kAccOffHoldMs) {
                m_accReported = true;
                m_accDecision.store(0);
                Framed(-1, kDash, true, "[EVENT] ACC - OUT\n");
                AppUiMsgSend(APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY);
                m_accCheck.store(0);
            }
        }
        m_accReading.store(acc);
    }

    DrvDebug(3,
             "type=%d(C:%d,Idx:%d),ADC=%d(%d),Volt=%d(%d)mV, %02.1f(%02.1f)/%d(%d) ACC-%d/%d/%d, DC-%d/%d/%d, LV "
             "enable:%d\n",
             m_volType.load(), 1, 0, m_latestAdc, m_meanAdc, m_latestMv, m_meanMv, m_voltage.load(), m_voltage.load(),
             m_lowTimer, m_lowReported ? 1 : 0, m_accReading.load(), m_accTimer, m_accReported ? 1 : 0, 1, m_dcTimer,
             m_dcOut ? 1 : 0, m_lowEventEnable.load());
    // Shifted on every enabled pass, including the filling ones, so the filter has real history
    // when it first runs.
    m_olderMv = m_prevMv;
    m_prevMv = m_latestMv;
}

void* CBattery::BatteryThreadMain(void* self) {
    static_cast<CBattery*>(self)->BatteryThread();
    pthread_exit(nullptr);
}

void CBattery::BatteryThread() {
    // Runs on the worker itself, before the first Cycle, which relies on the references and timers
    // set there.
    ThreadStart(Clock_GetSystemElapseMSEC());
    while (DeadlineWait()) Cycle(Clock_GetSystemElapseMSEC());
    DrvDebug(2, "end Thread\n");
}
